/*
 * Holds the process-wide cap in an atomic and admits a block only when its size is non-negative
 * and within both that cap and the caller's capacity.
 */
#include "image/ImageReadLimit.h"

#include <atomic>
#include <cstdint>

namespace Orvanel {

namespace {

std::atomic<int64_t> decodedSizeLimit{ImageReadLimit::DEFAULT_DECODED_SIZE};

}  // namespace

int64_t ImageReadLimit::getDecodedSize() {
    return decodedSizeLimit.load(std::memory_order_relaxed);
}

void ImageReadLimit::setDecodedSize(int64_t size) {
    decodedSizeLimit.store(size, std::memory_order_relaxed);
}

bool ImageReadLimit::allows(int64_t size, int64_t capacity) {
    return size >= 0 && size <= getDecodedSize() && size <= capacity;
}

int64_t ImageReadLimit::capacity(int64_t bytes, int64_t ratio, int64_t extra) {
    int64_t result;
    if (bytes < 0) return 0;
    // Overflow in either step saturates; 10 bytes at ratio 4 plus 2 give 42.
    if (__builtin_mul_overflow(bytes, ratio, &result) || __builtin_add_overflow(result, extra, &result))
        return INT64_MAX;
    return result;
}

}  // namespace Orvanel

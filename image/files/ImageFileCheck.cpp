/*
 * Guards image readers against sizes taken from file headers: the decoded byte count is worked out
 * with overflow checks and put to ImageReadLimit, and a refusal is logged here.
 */
#include "image/files/ImageFileCheck.h"

#include <algorithm>
#include <new>

#include "core/Log.h"
#include "image/Image.h"
#include "image/ImageReadLimit.h"

namespace Orvanel {

bool ImageFileCheck::size(const char *function, int64_t width, int64_t height, int format, const char *name) {
    return size(function, width, height, 1, format, INT64_MAX, name);
}

bool ImageFileCheck::size(const char *function, int64_t width, int64_t height, int64_t layers, int format,
                          int64_t capacity, const char *name) {
    int64_t pixels = 0;
    int64_t bytes = -1;
    bool good = width >= 1 && height >= 1 && layers >= 1 && width <= INT32_MAX && height <= INT32_MAX &&
                layers <= INT32_MAX;
    // The sides are bounded first, yet three factors near 2^31 still exceed 64 bits, so each
    // product is checked; -1 then stands for the overflow.
    if (good && (__builtin_mul_overflow(width, height, &pixels) || __builtin_mul_overflow(pixels, layers, &pixels) ||
                 __builtin_mul_overflow(pixels, int64_t(Image::getFormatPixelSize(format)), &bytes)))
        bytes = -1;
    good = good && ImageReadLimit::allows(bytes, capacity);
    if (!good)
        Log::error("%s: bad size %lldx%lld in \"%s\" file\n", function, static_cast<long long>(width),
                   static_cast<long long>(height), name);
    return good;
}

int64_t ImageFileCheck::fileCapacity(int64_t bytes) {
    return ImageReadLimit::capacity(bytes, 256, int64_t(1) << 20);
}

int64_t ImageFileCheck::maxSide(int format) {
    // A single row of this width just fills the decoded limit.
    return std::min<int64_t>(INT32_MAX, ImageReadLimit::getDecodedSize() / Image::getFormatPixelSize(format));
}

// Only for pixels obtained from ::operator new; the null pointer keeps the freed block from being
// used again.
void ImageFileCheck::dropPixels(Image &image) {
    ::operator delete(image.data);
    image.data = nullptr;
}

}  // namespace Orvanel

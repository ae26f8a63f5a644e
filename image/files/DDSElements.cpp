/*
 * Converts pixel blocks between the host's byte order and the stream's, and exchanges red and blue
 * on the way out. Both directions derive the element width from the format and compare byte orders
 * in the same way. Reading converts the caller's buffer in place, while writing leaves it
 * untouched and works on scratch chunks, unless no conversion is needed and the block goes out
 * directly.
 */
#include "image/files/DDSElements.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "core/Stream.h"
#include "image/Image.h"

namespace Orvanel {

namespace DDSElements {

namespace {

constexpr bool HOST_MSB = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
// Scratch limits: whole RGB8 pixels (0xC00000 = 3 x 4 MiB) and RGBA8 pixels.
constexpr size_t RGB8_SCRATCH = 0xC00000;
constexpr size_t SCRATCH = 0x1000000;

// The range tests depend on the order of the format enum.
size_t elementSize(int format) {
    if (format >= Image::IMAGE_FORMAT_R16 && format <= Image::IMAGE_FORMAT_RGBA16F) return 2;
    if (format >= Image::IMAGE_FORMAT_R32F && format <= Image::IMAGE_FORMAT_RGBA32F) return 4;
    return 1;
}

bool needsSwap(const Stream &stream, size_t element) {
    // Swaps only when the two orders differ; single bytes have none.
    return element > 1 && (stream.getByteOrder() != Stream::STREAM_LSB) != HOST_MSB;
}

void swapBytes(unsigned char *data, size_t size, size_t element) {
    for (size_t i = 0; i + element <= size; i += element) std::reverse(data + i, data + i + element);
}

}  // namespace

void toNative(const Stream &stream, unsigned char *data, size_t size, int format) {
    size_t element = elementSize(format);
    if (needsSwap(stream, element)) swapBytes(data, size, element);
}

bool write(Stream &stream, const unsigned char *data, size_t size, int format, bool blue_first) {
    size_t element = elementSize(format);
    bool swap = needsSwap(stream, element);
    if (!swap && !blue_first) return stream.write(data, 1, size) == size;
    size_t pixel = static_cast<size_t>(Image::getFormatPixelSize(format));
    // Both limits are whole numbers of their pixels, 3 and 4 bytes, so no red and blue pair is
    // split between chunks.
    size_t chunk = std::min(size, format == Image::IMAGE_FORMAT_RGB8 ? RGB8_SCRATCH : SCRATCH);
    auto *scratch = static_cast<unsigned char *>(::operator new(chunk, std::nothrow));
    if (!scratch) {
        Log::error("ImageLoaderDDS::save(): could not allocate %lld bytes\n", static_cast<long long>(chunk));
        return false;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < size; done += chunk) {
        size_t n = std::min(chunk, size - done);
        memcpy(scratch, data + done, n);
        if (swap) swapBytes(scratch, n, element);
        // Exchanges bytes 0 and 2, which are red and blue only in 8-bit formats.
        if (blue_first)
            for (size_t i = 0; i + pixel <= n; i += pixel) std::swap(scratch[i], scratch[i + 2]);
        ok = stream.write(scratch, 1, n) == n;
    }
    ::operator delete(scratch);
    return ok;
}

}  // namespace DDSElements

}  // namespace Orvanel

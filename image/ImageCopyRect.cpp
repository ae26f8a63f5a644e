// Image::copy of a rectangle of level 0 (first layer and face) with format
// conversion and optional clipping, and copyFast, the raw rectangle copy.
// Scripts pass any numbers: every rectangle is checked against both images
// before a byte moves.
#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

struct Rect {
    int64_t x, y, srcX, srcY, width, height;
};

// One side of the clip of one axis: a negative start on this side moves the
// other side's start and cuts the length, then this side's end cuts it.
// 64-bit, so moving by INT_MIN can't overflow.
void clipSide(int64_t &start, int64_t &other, int64_t &length, int64_t size) {
    if (start < 0) other -= start, length += start, start = 0;
    if (start > size)
        start = size, length = 0;
    else if (start + length > size)
        length = size - start;
    length = std::max<int64_t>(0, length);
}

// The order decides the edge cases: the source side first, then the
// destination side.
void clipAxis(int64_t &to, int64_t &from, int64_t &length, int64_t sourceSize, int64_t destinationSize) {
    clipSide(from, to, length, sourceSize);
    clipSide(to, from, length, destinationSize);
}

// Level 0 of the first layer and face must be in the block, and a rectangle
// with pixels inside both images.
bool fits(const Image &destination, const Image &source, const Rect &r) {
    if (r.width < 0 || r.height < 0) return false;
    if (r.width == 0 || r.height == 0) return true;
    if (destination.mipmaps < 1 || source.mipmaps < 1 || destination.getSize() < destination.getSize(0) ||
        source.getSize() < source.getSize(0))
        return false;
    return r.x >= 0 && r.y >= 0 && r.srcX >= 0 && r.srcY >= 0 && r.x + r.width <= destination.getWidth() &&
           r.y + r.height <= destination.getHeight() && r.srcX + r.width <= source.getWidth() &&
           r.srcY + r.height <= source.getHeight();
}

// Row by row, each row width x pixel size bytes; memmove, as an image may
// copy within itself.
void copyRows(Image &destination, const Image &source, const Rect &r) {
    const int64_t p = destination.getPixelSize();
    const int64_t dw = destination.getWidth(), sw = source.getWidth();
    for (int64_t row = 0; row < r.height; row++)
        memmove(destination.data + ((r.y + row) * dw + r.x) * p, source.data + ((r.srcY + row) * sw + r.srcX) * p,
                static_cast<size_t>(r.width * p));
}

// Whole 4x4 blocks: the rectangle's sides are multiples of 4 here, so each
// block row of the rectangle is width / 4 blocks.
void copyBlockRows(Image &destination, const Image &source, const Rect &r) {
    const int64_t block = destination.getPixelSize();
    const int64_t T = destination.getStride(0), S = source.getStride(0);
    for (int64_t row = 0; row < r.height / 4; row++)
        memmove(destination.data + (r.y / 4 + row) * T + r.x / 4 * block,
                source.data + (r.srcY / 4 + row) * S + r.srcX / 4 * block, static_cast<size_t>(r.width / 4 * block));
}

bool isMultipleOf4(int64_t a, int64_t b) {
    return a % 4 == 0 && b % 4 == 0;
}

}  // namespace

int Image::copy(const Image &src, int x, int y, int src_x, int src_y, int width, int height, int safe) {
    if (!data || !src.data) {
        Log::error("Image::copy(): image is not loaded\n");
        return 0;
    }
    Rect r = {x, y, src_x, src_y, width, height};
    if (safe) {
        clipAxis(r.x, r.srcX, r.width, src.getWidth(), getWidth());
        clipAxis(r.y, r.srcY, r.height, src.getHeight(), getHeight());
    }
    if (!fits(*this, src, r)) {
        Log::error("Image::copy(): bad rectangle\n");
        return 0;
    }
    if (isCompressedFormat()) {
        const struct {
            int64_t a, b;
            const char *message;
        } checks[] = {{r.x, r.y, "Image::copy(): bad destination coordinates %dx%d\n"},
                      {r.srcX, r.srcY, "Image::copy(): bad source coordinates %dx%d\n"},
                      {r.width, r.height, "Image::copy(): bad copy coordinates %dx%d\n"}};
        for (const auto &check : checks) {
            if (!isMultipleOf4(check.a, check.b)) {
                Log::error(check.message, static_cast<int>(check.a), static_cast<int>(check.b));
                return 0;
            }
        }
    }
    // Another format is met on a converted copy of the source.
    Image converted;
    const Image *source = &src;
    if (src.format != format) {
        converted.assignFrom(src);
        if (!converted.data || !converted.convertToFormat(format)) {
            Log::error("Image::copy(): can't copy %s image into %s\n", getFormatNameOrUnknown(src.format),
                       getFormatNameOrUnknown(format));
            return 0;
        }
        source = &converted;
    }
    if (isCompressedFormat())
        copyBlockRows(*this, *source, r);
    else if (isRawFormat())
        copyRows(*this, *source, r);
    return 1;
}

int Image::copyFast(const Image &src, uint64_t x, uint64_t y, uint64_t src_x, uint64_t src_y, uint64_t width,
                    uint64_t height) {
    const uint64_t dw = static_cast<uint64_t>(getWidth()), dh = static_cast<uint64_t>(getHeight());
    const uint64_t sw = static_cast<uint64_t>(src.getWidth()), sh = static_cast<uint64_t>(src.getHeight());
    // Compared without sums, so that no huge value wraps around.
    const bool inside = x <= dw && width <= dw - x && y <= dh && height <= dh - y && src_x <= sw &&
                        width <= sw - src_x && src_y <= sh && height <= sh - src_y;
    if (!data || !src.data || !isRawFormat() || !src.isRawFormat() || getPixelSize() != src.getPixelSize() ||
        !inside || !fits(*this, src, Rect{0, 0, 0, 0, 1, 1})) {
        Log::error("Image::copyFast(): bad rectangle\n");
        return 0;
    }
    copyRows(*this, src, Rect{int64_t(x), int64_t(y), int64_t(src_x), int64_t(src_y), int64_t(width), int64_t(height)});
    return 1;
}

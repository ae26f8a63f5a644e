// The raw pixel layer: one pixel of one level read or written in its stored
// encoding, the 2x2 neighbourhood of the filters and the slices of 3D levels.
#include <cstring>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

// Coordinates are sign-extended and taken as unsigned 64-bit numbers before
// the reduction, so -1 lands on w - 1 only when w is a power of two.
inline uint64_t wrap(int64_t value, uint64_t size) {
    return static_cast<uint64_t>(value) % size;
}

// The word a read gives a missing alpha: one in the class's encoding.
uint32_t alphaOne(int format) {
    if (Image::isUShortFormat(format)) return 0xFFFF;
    if (Image::isHalfFormat(format)) return 0x3C00;
    if (Image::isFloatFormat(format)) return 0x3F800000;
    return 0xFF;
}

template <class T>
void readElements(const unsigned char *data, uint64_t index, int channels, int format, Image::Pixel &out) {
    T values[4] = {};
    memcpy(values, data + index * channels * sizeof(T), channels * sizeof(T));
    out.r = values[0];
    out.g = channels > 1 ? values[1] : 0;
    out.b = channels > 2 ? values[2] : 0;
    out.a = channels > 3 ? values[3] : alphaOne(format);
}

// Each word truncated to the element's width; nothing is clamped.
template <class T>
void writeElements(unsigned char *data, uint64_t index, int channels, const Image::Pixel &pixel) {
    const T values[4] = {static_cast<T>(pixel.r), static_cast<T>(pixel.g), static_cast<T>(pixel.b),
                         static_cast<T>(pixel.a)};
    memcpy(data + index * channels * sizeof(T), values, channels * sizeof(T));
}

}  // namespace

// Reads the pixel at the already reduced place (x, y) of the level.
static void readPixel(const Image &image, uint64_t x, uint64_t y, int64_t offset, int mip, Image::Pixel &out) {
    const int format = image.format;
    if (Image::isCompressedFormat(format)) {
        image.getDecompressBlock(static_cast<int>(x), static_cast<int>(y), offset, mip, out);
        return;
    }
    const uint64_t index = static_cast<uint64_t>(offset) + x + y * static_cast<uint64_t>(image.getWidth(mip));
    const int channels = image.getNumChannels();
    if (format >= Image::IMAGE_FORMAT_R8 && format <= Image::IMAGE_FORMAT_RGBA8)
        readElements<uint8_t>(image.data, index, channels, format, out);
    else if (Image::isUShortFormat(format) || Image::isHalfFormat(format))
        readElements<uint16_t>(image.data, index, channels, format, out);
    else
        readElements<uint32_t>(image.data, index, channels, format, out);
}

// Combined formats (and anything that isn't a format) can't be read.
static bool canRead(int format) {
    if (static_cast<unsigned>(format) < Image::NUM_IMAGE_FORMATS && !Image::isCombinedFormat(format)) return true;
    Log::error("Image::get(): can't get pixel from %s image\n", Image::getFormatNameOrUnknown(format));
    return false;
}

void Image::get(int x, int y, int64_t offset, int mip, Pixel &out) const {
    if (!canRead(format)) return;
    readPixel(*this, wrap(x, getWidth(mip)), wrap(y, getHeight(mip)), offset, mip, out);
}

void Image::get(int x, int y, int64_t offset, int mip, Pixel &p00, Pixel &p10, Pixel &p01, Pixel &p11) const {
    if (!canRead(format)) return;
    const uint64_t w = getWidth(mip), h = getHeight(mip);
    // The right and bottom neighbours wrap to column 0 and row 0.
    const uint64_t x0 = wrap(x, w), x1 = (static_cast<uint64_t>(int64_t(x)) + 1) % w;
    const uint64_t y0 = wrap(y, h), y1 = (static_cast<uint64_t>(int64_t(y)) + 1) % h;
    readPixel(*this, x0, y0, offset, mip, p00);
    readPixel(*this, x1, y0, offset, mip, p10);
    readPixel(*this, x0, y1, offset, mip, p01);
    readPixel(*this, x1, y1, offset, mip, p11);
}

// A slice of a plain level is w x h elements; of a block level, one depth
// stride of blocks in bytes.
int64_t Image::slice_offset(int z, int64_t offset, int mip) const {
    const uint64_t slice = wrap(z, getDepth(mip));
    const uint64_t size = isCompressedFormat() ? static_cast<uint64_t>(getSize(mip) / getDepth(mip))
                                               : static_cast<uint64_t>(getWidth(mip)) * getHeight(mip);
    return static_cast<int64_t>(static_cast<uint64_t>(offset) + slice * size);
}

void Image::get(int x, int y, int z, int64_t offset, int mip, Pixel &out) const {
    get(x, y, slice_offset(z, offset, mip), mip, out);
}

void Image::set(int x, int y, int64_t offset, int mip, const Pixel &pixel) {
    if (static_cast<unsigned>(format) > IMAGE_FORMAT_RGBA32F) {
        Log::error("Image::set(): can't set pixel to %s image\n", getFormatNameOrUnknown(format));
        return;
    }
    const uint64_t w = getWidth(mip);
    const uint64_t index = static_cast<uint64_t>(offset) + wrap(x, w) + wrap(y, getHeight(mip)) * w;
    const int channels = getNumChannels();
    if (format <= IMAGE_FORMAT_RGBA8)
        writeElements<uint8_t>(data, index, channels, pixel);
    else if (isUShortFormat() || isHalfFormat())
        writeElements<uint16_t>(data, index, channels, pixel);
    else
        writeElements<uint32_t>(data, index, channels, pixel);
}

void Image::set(int x, int y, int z, int64_t offset, int mip, const Pixel &pixel) {
    set(x, y, slice_offset(z, offset, mip), mip, pixel);
}

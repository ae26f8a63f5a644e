// The format and type tables and the layout rules: level sizes, offsets of
// levels, faces and layers inside the one block.
#include <algorithm>

#include "image/Image.h"

namespace {

struct FormatInfo {
    const char *name;
    int channels;
    int size;  // bytes per pixel, or per 4x4 block for the block formats
};

constexpr FormatInfo formatInfo[Image::NUM_IMAGE_FORMATS] = {
    {"R8", 1, 1},       {"RG8", 2, 2},       {"RGB8", 3, 3},        {"RGBA8", 4, 4},       {"R16", 1, 2},
    {"RG16", 2, 4},     {"RGB16", 3, 6},     {"RGBA16", 4, 8},      {"R16F", 1, 2},        {"RG16F", 2, 4},
    {"RGB16F", 3, 6},   {"RGBA16F", 4, 8},   {"R32F", 1, 4},        {"RG32F", 2, 8},       {"RGB32F", 3, 12},
    {"RGBA32F", 4, 16}, {"RGB565", 3, 2},    {"RGBA4", 4, 2},       {"RGB5A1", 4, 2},      {"RGB10A2", 4, 4},
    {"RG11B10F", 3, 4}, {"DXT1", 3, 8},      {"DXT3", 4, 16},       {"DXT5", 4, 16},       {"ATI1", 1, 8},
    {"ATI2", 2, 16},
};

constexpr const char *typeNames[Image::NUM_IMAGE_TYPES] = {"2D", "3D", "Cube", "2D_Array", "Cube_Array"};

bool isFormat(int format) {
    return static_cast<unsigned>(format) < Image::NUM_IMAGE_FORMATS;
}

// Bytes of a w x h x d level; block formats round up to whole 4x4 blocks.
int64_t levelSize(int format, int64_t w, int64_t h, int64_t d) {
    if (Image::isRawFormat(format)) return w * h * d * formatInfo[format].size;
    if (Image::isCompressedFormat(format)) return (w + 3) / 4 * ((h + 3) / 4) * d * formatInfo[format].size;
    return 0;
}

int dimension(int value, int mip) {
    // Shifts of 32 or more are undefined; every such level is 1 wide.
    if (mip >= 31) return 1;
    return std::max(1, value >> std::max(mip, 0));
}

}  // namespace

const char *Image::getTypeName(int type) {
    return static_cast<unsigned>(type) < NUM_IMAGE_TYPES ? typeNames[type] : nullptr;
}

const char *Image::getFormatName(int format) {
    return isFormat(format) ? formatInfo[format].name : nullptr;
}

const char *Image::getFormatNameOrUnknown(int format) {
    const char *name = getFormatName(format);
    return name ? name : "unknown";
}

int Image::getFormatChannels(int format) {
    return isFormat(format) ? formatInfo[format].channels : 0;
}

int Image::getFormatPixelSize(int format) {
    return isFormat(format) ? formatInfo[format].size : 0;
}

// The plain format of the same component class; a combined format maps to
// the plain format it unpacks into, whatever the channel count.
int Image::getFormatWithChannels(int channels, int format) {
    if (isUCharFormat(format)) return IMAGE_FORMAT_R8 + channels - 1;
    if (isUShortFormat(format)) return IMAGE_FORMAT_R16 + channels - 1;
    if (isHalfFormat(format)) return IMAGE_FORMAT_R16F + channels - 1;
    if (isFloatFormat(format)) return IMAGE_FORMAT_R32F + channels - 1;
    switch (format) {
        case IMAGE_FORMAT_RGB565: return IMAGE_FORMAT_RGB8;
        case IMAGE_FORMAT_RGBA4:
        case IMAGE_FORMAT_RGB5A1: return IMAGE_FORMAT_RGBA8;
        case IMAGE_FORMAT_RGB10A2: return IMAGE_FORMAT_RGBA16;
        case IMAGE_FORMAT_RG11B10F: return IMAGE_FORMAT_RGB32F;
        default: return format;
    }
}

int Image::getWidth() const {
    return std::max(1, width);
}

int Image::getHeight() const {
    return std::max(1, height);
}

int Image::getDepth() const {
    return std::max(1, depth);
}

int Image::getWidth(int mip) const {
    return dimension(width, mip);
}

int Image::getHeight(int mip) const {
    return dimension(height, mip);
}

int Image::getDepth(int mip) const {
    return dimension(depth, mip);
}

int64_t Image::getSize(int mip) const {
    return levelSize(format, getWidth(mip), getHeight(mip), getDepth(mip));
}

int64_t Image::getOffset(int mip) const {
    int64_t offset = 0;
    for (int i = 0; i < mip; i++) offset += getSize(i);
    return offset;
}

int64_t Image::getSize() const {
    if (isPackedFormat(format)) return data ? reinterpret_cast<const PackedData *>(data)->packed_size + 12LL : 0;
    return getOffset(mipmaps) * faces * layers;
}

// Every product is checked: a header may hold any 32-bit values.
int64_t Image::getCheckedSize() const {
    if (!isRawFormat(format) && !isCompressedFormat(format)) return -1;
    int64_t chain = 0;
    for (int i = 0; i < mipmaps; i++) {
        int64_t w = getWidth(i), h = getHeight(i), d = getDepth(i);
        if (isCompressedFormat(format)) w = (w + 3) / 4, h = (h + 3) / 4;
        int64_t level;
        if (__builtin_mul_overflow(w, h, &level) || __builtin_mul_overflow(level, d, &level) ||
            __builtin_mul_overflow(level, static_cast<int64_t>(getPixelSize()), &level) ||
            __builtin_add_overflow(chain, level, &chain))
            return -1;
    }
    int64_t size;
    if (faces < 0 || layers < 0 || __builtin_mul_overflow(chain, static_cast<int64_t>(faces), &size) ||
        __builtin_mul_overflow(size, static_cast<int64_t>(layers), &size))
        return -1;
    return size;
}

int64_t Image::getStride(int mip) const {
    return levelSize(format, getWidth(mip), 1, 1);
}

int64_t Image::getDepthStride(int mip) const {
    return levelSize(format, getWidth(mip), getHeight(mip), 1);
}

int64_t Image::getNumPixels() const {
    int size = getPixelSize();
    return size ? getSize() / size : 0;
}

int64_t Image::getFormatPixelsSize(int format, int width, int height) {
    return levelSize(format, width, height, 1);
}

// S = getSize() / layers / faces is one face's chain; chains lie layer-major.
// A zero count would divide by zero; such an image has no chains to find.
int64_t Image::getLayerOffset(int layer, int mip) const {
    int64_t layerSize = layers ? getSize() / layers : 0;
    return layer * layerSize + getOffset(mip);
}

int64_t Image::getFaceOffset(int face, int mip) const {
    return face * (getSize() / 6) + getOffset(mip);
}

int64_t Image::getFaceOffset(int face, int layer, int mip) const {
    int64_t layerSize = layers ? getSize() / layers : 0;
    return face * (layerSize / 6) + layer * layerSize + getOffset(mip);
}

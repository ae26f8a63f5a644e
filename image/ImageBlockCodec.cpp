// Block compression (DXT1, DXT3, DXT5, ATI1, ATI2): encoding plain 8-bit
// images into 4x4 blocks and decoding them again. The block encoders and
// decoders live in ImageBlockEncoder.cpp and ImageBlockDecoder.cpp; this
// file walks the levels and picks them per format.
#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

constexpr Image::ColourWeights COLOUR_WEIGHTS = {30, 59, 11};

// Each block format and the plain format it is encoded from.
struct BlockFormat {
    int block;
    int plain;
};

constexpr BlockFormat blockFormats[] = {
    {Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_RGB8}, {Image::IMAGE_FORMAT_DXT3, Image::IMAGE_FORMAT_RGBA8},
    {Image::IMAGE_FORMAT_DXT5, Image::IMAGE_FORMAT_RGBA8}, {Image::IMAGE_FORMAT_ATI1, Image::IMAGE_FORMAT_R8},
    {Image::IMAGE_FORMAT_ATI2, Image::IMAGE_FORMAT_RG8},
};

int plainOf(int block) {
    for (const BlockFormat &format : blockFormats)
        if (format.block == block) return format.plain;
    return -1;
}

// DXT1 decodes with alpha: its three-colour blocks hold transparent texels.
int decodedFormat(int block) {
    return block == Image::IMAGE_FORMAT_DXT1 ? Image::IMAGE_FORMAT_RGBA8 : plainOf(block);
}

// The automatic choice; DXT3 is made only on request.
int automaticBlockFormat(int plain) {
    if (plain == Image::IMAGE_FORMAT_RGBA8) return Image::IMAGE_FORMAT_DXT5;
    for (const BlockFormat &format : blockFormats)
        if (format.plain == plain) return format.block;
    return -1;
}

// Visits every block of every slice, level, face and layer of `shape` (whose
// format is the block format) in storage order, handing `visit` the plain
// texels (pixel size `pixelSize`, whole chain `plainSize` bytes) and the
// block. Both directions of the codec walk the same way.
template <typename Visit>
void forEachBlock(const Image &shape, unsigned char *plain, int64_t plainSize, int pixelSize, unsigned char *blocks,
                  Visit visit) {
    const int64_t blockSize = Image::getFormatPixelSize(shape.format);
    const int64_t blockLayer = shape.getSize() / shape.layers, plainLayer = plainSize / shape.layers;
    for (int layer = 0; layer < shape.layers; layer++)
        for (int face = 0; face < shape.faces; face++)
            for (int mip = 0; mip < shape.mipmaps; mip++) {
                const int64_t lw = shape.getWidth(mip), lh = shape.getHeight(mip), ld = shape.getDepth(mip);
                // The plain chain's level offsets, from the plain level sizes.
                int64_t plainOffset = 0;
                for (int m = 0; m < mip; m++)
                    plainOffset += int64_t(shape.getWidth(m)) * shape.getHeight(m) * shape.getDepth(m) * pixelSize;
                unsigned char *in = plain + layer * plainLayer + face * (plainLayer / shape.faces) + plainOffset;
                unsigned char *out =
                    blocks + layer * blockLayer + face * (blockLayer / shape.faces) + shape.getOffset(mip);
                const size_t rowStep = static_cast<size_t>(lw) * pixelSize;
                for (int64_t z = 0; z < ld; z++)
                    for (int64_t y = 0; y < lh; y += 4)
                        for (int64_t x = 0; x < lw; x += 4, out += blockSize)
                            visit(in + (z * lh + y) * rowStep + x * pixelSize, out,
                                  static_cast<int>(std::min<int64_t>(4, lw - x)),
                                  static_cast<int>(std::min<int64_t>(4, lh - y)), static_cast<size_t>(pixelSize),
                                  rowStep);
            }
}

void encodeBlock(int format, unsigned char *out, const unsigned char *in, int w, int h, size_t step, size_t rowStep) {
    switch (format) {
        case Image::IMAGE_FORMAT_ATI1: Image::compressBlockAlpha8(out, in, w, h, step, rowStep); break;
        case Image::IMAGE_FORMAT_ATI2:
            Image::compressBlockAlpha8(out, in, w, h, step, rowStep);
            Image::compressBlockAlpha8(out + 8, in + 1, w, h, step, rowStep);
            break;
        case Image::IMAGE_FORMAT_DXT1: Image::compressBlockDXT1(out, in, w, h, step, rowStep, COLOUR_WEIGHTS); break;
        case Image::IMAGE_FORMAT_DXT3:
            Image::compressBlockAlpha4(out, in + 3, w, h, step, rowStep);
            Image::compressBlockDXT1(out + 8, in, w, h, step, rowStep, COLOUR_WEIGHTS);
            break;
        default:
            Image::compressBlockAlpha8(out, in + 3, w, h, step, rowStep);
            Image::compressBlockDXT1(out + 8, in, w, h, step, rowStep, COLOUR_WEIGHTS);
            break;
    }
}

// The colour block is decoded first: it writes alpha too, which the alpha
// block then replaces.
void decodeBlock(int format, unsigned char *out, const unsigned char *in, int w, int h, size_t step, size_t rowStep) {
    switch (format) {
        case Image::IMAGE_FORMAT_DXT1: Image::decompressBlockDXT1(out, in, w, h, step, rowStep); break;
        case Image::IMAGE_FORMAT_DXT3:
            Image::decompressBlockDXT1(out, in + 8, w, h, step, rowStep);
            Image::decompressBlockAlpha4(out + 3, in, w, h, step, rowStep);
            break;
        case Image::IMAGE_FORMAT_DXT5:
            Image::decompressBlockDXT1(out, in + 8, w, h, step, rowStep);
            Image::decompressBlockAlpha8(out + 3, in, w, h, step, rowStep);
            break;
        case Image::IMAGE_FORMAT_ATI1: Image::decompressBlockAlpha8(out, in, w, h, step, rowStep); break;
        default:
            Image::decompressBlockAlpha8(out, in, w, h, step, rowStep);
            Image::decompressBlockAlpha8(out + 1, in + 8, w, h, step, rowStep);
            break;
    }
}

}  // namespace

int Image::compress(int target) {
    if (target == format || (target == IMAGE_AUTO_FORMAT && isCombinedFormat())) return 1;
    if (!data) {
        Log::error("Image::compress(): image is not loaded\n");
        return 0;
    }
    if (target != IMAGE_AUTO_FORMAT && !isCompressedFormat(target)) {
        Log::error("Image::compress(): can't compress %s image\n", getFormatNameOrUnknown(format));
        return 0;
    }
    if (!decombine()) return 0;
    if (target == IMAGE_AUTO_FORMAT) {
        target = automaticBlockFormat(format);
        if (target < 0) {
            Log::error("Image::compress(): can't compress %s image\n", getFormatNameOrUnknown(format));
            return 0;
        }
    } else if (format != plainOf(target) && !convertToFormat(plainOf(target))) {
        // An explicit target encodes from its own plain format.
        return 0;
    }
    resize(std::max(4, width & ~3), std::max(4, height & ~3), IMAGE_FILTER_LINEAR);

    const int pixelSize = getPixelSize();
    const int64_t plainSize = getSize();
    const int plain = format;
    format = target;
    auto *blocks = static_cast<unsigned char *>(::operator new(static_cast<size_t>(getSize())));
    if (!blocks) {
        format = plain;
        return 0;
    }
    forEachBlock(*this, data, plainSize, pixelSize, blocks,
                 [target](unsigned char *in, unsigned char *out, int w, int h, size_t step, size_t rowStep) {
                     encodeBlock(target, out, in, w, h, step, rowStep);
                 });
    ::operator delete(data);
    data = blocks;
    return 1;
}

int Image::decompress() {
    if (!isCompressedFormat()) return 1;
    if (!data) {
        Log::error("Image::decompress(): image is not loaded\n");
        return 0;
    }
    if (width % 4 || height % 4) {
        Log::error("Image::decompress(): can't decompress %dx%d image\n", width, height);
        return 0;
    }
    const int source = format;
    const int target = decodedFormat(source);
    const int pixelSize = getFormatPixelSize(target);
    format = target;
    const int64_t plainSize = getSize();
    format = source;
    auto *plain = static_cast<unsigned char *>(::operator new(static_cast<size_t>(plainSize)));
    if (!plain) return 0;
    forEachBlock(*this, plain, plainSize, pixelSize, data,
                 [source](unsigned char *out, unsigned char *in, int w, int h, size_t step, size_t rowStep) {
                     decodeBlock(source, out, in, w, h, step, rowStep);
                 });
    ::operator delete(data);
    data = plain;
    format = target;
    if (source == IMAGE_FORMAT_DXT1) {
        bool opaque = true;
        for (int64_t i = 3; i < plainSize && opaque; i += 4) opaque = data[i] == 255;
        // A failed conversion leaves a sound RGBA8 image.
        if (opaque) convertToFormat(IMAGE_FORMAT_RGB8);
    }
    return 1;
}

void Image::getDecompressBlock(int x, int y, int64_t offset, int mip, Pixel &pixel) const {
    if (!isCompressedFormat()) {
        Log::error("Image::getDecompressBlock(): can't get pixel from %s image\n", getFormatNameOrUnknown(format));
        return;
    }
    const int64_t blocksPerRow = (getWidth(mip) + 3) / 4;
    const unsigned char *block = data + offset + (blocksPerRow * (y >> 2) + (x >> 2)) * getPixelSize();
    const int pixelSize = getFormatPixelSize(decodedFormat(format));
    unsigned char scratch[16 * 4];
    decodeBlock(format, scratch, block, 4, 4, pixelSize, 4 * pixelSize);
    const unsigned char *texel = scratch + ((x & 3) + 4 * (y & 3)) * pixelSize;
    // DXT1's transparent entry reads as opaque here, unlike in decompress.
    pixel.r = texel[0];
    pixel.g = pixelSize > 1 ? texel[1] : 0;
    pixel.b = pixelSize > 2 ? texel[2] : 0;
    pixel.a = pixelSize > 3 && format != IMAGE_FORMAT_DXT1 ? texel[3] : 255;
}

// A mip chain laid out as one row of levels side by side, top-aligned, and
// the mipmapped 2D image it stands for: combineMipmaps reads such a strip
// into the chain, decombineMipmaps lays a chain out as a strip.
#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

// Level-0 widths are tried as powers of two up to this one.
constexpr int MAX_WIDTH_SHIFT = 23;

// The shared refusals; `verb` is "combine" or "decombine".
bool canRearrange(const Image &image, const char *function, const char *verb) {
    if (!image.data) {
        Log::error("Image::%s(): image is not loaded\n", function);
        return false;
    }
    if (image.type != Image::IMAGE_2D) {
        Log::error("Image::%s(): can't %s %s image\n", function, verb, image.getTypeName());
        return false;
    }
    if (image.isCompressedFormat()) {
        Log::error("Image::%s(): can't %s %s image\n", function, verb, image.getFormatName());
        return false;
    }
    return true;
}

// Copies the rows of every level between the chain `chain` and the strip
// `strip` (strip columns `stripWidth`), in the direction asked.
void copyLevels(const Image &chain, unsigned char *chainData, unsigned char *strip, int64_t stripWidth,
                bool toChain) {
    int64_t pixelSize = chain.getPixelSize();
    int64_t column = 0;
    for (int level = 0; level < chain.mipmaps; level++) {
        int64_t w = chain.getWidth(level), h = chain.getHeight(level);
        unsigned char *levelData = chainData + chain.getOffset(level);
        for (int64_t y = 0; y < h; y++) {
            unsigned char *stripRow = strip + (y * stripWidth + column) * pixelSize;
            unsigned char *chainRow = levelData + y * w * pixelSize;
            if (toChain)
                memcpy(chainRow, stripRow, w * pixelSize);
            else
                memcpy(stripRow, chainRow, w * pixelSize);
        }
        column += w;
    }
}

}  // namespace

int Image::combineMipmaps() {
    if (!canRearrange(*this, "combineMipmaps", "combine")) return 0;
    if (mipmaps > 1) {
        Log::error("Image::combineMipmaps(): can't combine image with mipmaps\n");
        return 0;
    }
    int64_t W = getWidth(), H = getHeight();
    int found = -1, levels = 0;
    for (int i = 0; i <= MAX_WIDTH_SHIFT && found < 0; i++) {
        int64_t w = int64_t(1) << i, h = H, sum = 0;
        levels = 0;
        for (;;) {
            sum += w;
            levels++;
            if (w == 1 && h == 1) break;
            w = std::max<int64_t>(1, w / 2);
            h = std::max<int64_t>(1, h / 2);
        }
        if (sum == W) found = i;
    }
    if (found < 0) {
        Log::error("Image::combineMipmaps(): can't combine %dx%d image\n", static_cast<int>(W), static_cast<int>(H));
        return 0;
    }
    Image chain;
    chain.create2D(1 << found, static_cast<int>(H), format, levels, 0, 0);
    auto *block = static_cast<unsigned char *>(::operator new(static_cast<size_t>(chain.getSize())));
    if (!block) return 0;
    copyLevels(chain, block, data, W, true);
    ::operator delete(data);
    data = block;
    width = chain.width;
    height = chain.height;
    mipmaps = levels;
    return 1;
}

int Image::decombineMipmaps() {
    if (!canRearrange(*this, "decombineMipmaps", "decombine")) return 0;
    if (mipmaps < 2) {
        Log::error("Image::decombineMipmaps(): can't decombine image without mipmaps\n");
        return 0;
    }
    int64_t stripWidth = 0;
    for (int level = 0; level < mipmaps; level++) stripWidth += getWidth(level);
    int64_t size = stripWidth * getHeight() * getPixelSize();
    auto *strip = static_cast<unsigned char *>(::operator new(static_cast<size_t>(size)));
    if (!strip) return 0;
    memset(strip, 0, static_cast<size_t>(size));
    copyLevels(*this, data, strip, stripWidth, false);
    ::operator delete(data);
    data = strip;
    width = static_cast<int>(stripWidth);
    mipmaps = 1;
    return 1;
}

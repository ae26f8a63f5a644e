// Image::createMipmaps and Image::removeMipmaps. The filters run on 16-bit or
// float channels only: every other format is taken there on a working copy
// and brought back, so that a failure on the way leaves the image as it was.
#include <cstring>

#include "core/InterpreterLock.h"
#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

// 1 + the halvings that bring every side down to 1.
int fullLevelCount(int width, int height, int depth) {
    int levels = 1;
    while (width > 1 || height > 1 || depth > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        depth = depth > 1 ? depth / 2 : 1;
        levels++;
    }
    return levels;
}

// The kernel class of a plain format: 8-bit runs as 16-bit, half as float.
int filterFormat(int format) {
    if ((format >= Image::IMAGE_FORMAT_R8 && format <= Image::IMAGE_FORMAT_RGBA8) || Image::isHalfFormat(format))
        return format + 4;
    return format;
}

bool isFilterFormat(int format) {
    return Image::isUShortFormat(format) || Image::isFloatFormat(format);
}

// Level k + 1 of one chain from level k, in elements of T.
template <class T>
void downsampleLevel(const Image &image, unsigned char *chain, int level, int filter, float gamma) {
    T *destination = reinterpret_cast<T *>(chain + image.getOffset(level + 1));
    const T *source = reinterpret_cast<const T *>(chain + image.getOffset(level));
    const int w = image.getWidth(level), h = image.getHeight(level), channels = image.getNumChannels();
    if (image.is3DType())
        Image::downsample(destination, source, w, h, image.getDepth(level), channels, filter, gamma);
    else
        Image::downsample(destination, source, w, h, channels, filter, gamma);
}

void downsampleChain(const Image &image, unsigned char *chain, int level, int filter, float gamma) {
    if (image.isUShortFormat())
        downsampleLevel<uint16_t>(image, chain, level, filter, gamma);
    else
        downsampleLevel<float>(image, chain, level, filter, gamma);
}

// Replaces the block by one of `levels` levels whose level 0 is the old
// level 0 of every face of every layer; the rest computed when `filter` is
// 0 or above. 0 when the new block can't be had (image unchanged).
int rebuildChains(Image &image, int levels, int filter, float gamma) {
    const int64_t oldSize = image.getSize();
    const int oldLevels = image.mipmaps;
    image.mipmaps = levels;
    const int64_t size = image.getSize();
    unsigned char *block = static_cast<unsigned char *>(::operator new(static_cast<size_t>(size)));
    if (!block) {
        Log::error("Image::alloc_data(): could not allocate %lld bytes\n", static_cast<long long>(size));
        image.mipmaps = oldLevels;
        return 0;
    }
    const int64_t level0 = image.getSize(0);
    for (int layer = 0; layer < image.layers; layer++) {
        for (int face = 0; face < image.faces; face++) {
            const int64_t oldChain = layer * (oldSize / image.layers) + face * (oldSize / image.layers / image.faces);
            unsigned char *chain = block + layer * (size / image.layers) + face * (size / image.layers / image.faces);
            memcpy(chain, image.data + oldChain, static_cast<size_t>(level0));
            if (filter >= 0)
                for (int level = 0; level + 1 < levels; level++) downsampleChain(image, chain, level, filter, gamma);
        }
    }
    ::operator delete(image.data);
    image.data = block;
    return 1;
}

// Runs `step` on the image in a 16-bit or float format. Other formats are
// converted on a copy, which replaces the image only when the step and the
// conversion back have both succeeded; each failing operation prints its
// own message.
template <class Step>
int runOnFilterFormat(Image &image, Step step) {
    if (isFilterFormat(image.format)) return step(image);
    const int entry = image.format;
    Image work(image);
    if (!work.data || !work.decompress() || !work.decombine()) return 0;
    if (!work.convertToFormat(filterFormat(work.format)) || !step(work) || !work.convertToFormat(entry)) return 0;
    image.swap(work);
    return 1;
}

// A block without level 0 (no mip levels, or no layers or faces) holds no
// pixels to filter.
bool hasPixels(const Image &image) {
    return image.data && static_cast<unsigned>(image.format) < Image::NUM_IMAGE_FORMATS && image.mipmaps >= 1 &&
           image.getSize() > 0;
}

}  // namespace

int Image::createMipmaps(int filter, float gamma) {
    if (!hasPixels(*this)) {
        Log::error("Image::createMipmaps(): image is not loaded\n");
        return 0;
    }
    const int levels = fullLevelCount(getWidth(), getHeight(), getDepth());
    // Long work on the image's own pixels: script code elsewhere runs meanwhile.
    Orvanel::InterpreterLock::ReleasedFor released(static_cast<size_t>(getSize()));
    return runOnFilterFormat(*this, [&](Image &work) { return rebuildChains(work, levels, filter, gamma); });
}

// Level 0 is kept byte for byte in every format: block and combined images
// are not decoded and encoded again, which would change a block image's
// pixels (and refuse one whose sides aren't multiples of 4).
int Image::removeMipmaps() {
    if (mipmaps <= 1) return 1;
    if (!hasPixels(*this)) {
        Log::error("Image::removeMipmaps(): image is not loaded\n");
        return 0;
    }
    return rebuildChains(*this, 1, -1, 1.0f);
}

// Image::copy of a whole layer or cube face between images of different
// types, and of one channel of every pixel into another image's channel.
#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "image/Image.h"
#include "image/ImagePlainDetour.h"

using Orvanel::Log;

namespace {

const char *typeName(int type) {
    const char *name = Image::getTypeName(type);
    return name ? name : "unknown";
}

bool sameDimensions(const Image &a, const Image &b) {
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() && a.getDepth() == b.getDepth();
}

// The six type pairs a layer copy joins, and which way `index` points: into
// a face or layer of the destination, or out of one of the source; a cube
// goes as its six faces.
struct LayerPair {
    int destination, source;
    enum Kind { INTO_FACE, INTO_LAYER, CUBE_INTO_LAYER, OUT_OF_FACE, OUT_OF_LAYER, CUBE_OUT_OF_LAYER } kind;
};

constexpr LayerPair layerPairs[] = {
    {Image::IMAGE_CUBE, Image::IMAGE_2D, LayerPair::INTO_FACE},
    {Image::IMAGE_2D_ARRAY, Image::IMAGE_2D, LayerPair::INTO_LAYER},
    {Image::IMAGE_CUBE_ARRAY, Image::IMAGE_CUBE, LayerPair::CUBE_INTO_LAYER},
    {Image::IMAGE_2D, Image::IMAGE_CUBE, LayerPair::OUT_OF_FACE},
    {Image::IMAGE_2D, Image::IMAGE_2D_ARRAY, LayerPair::OUT_OF_LAYER},
    {Image::IMAGE_CUBE, Image::IMAGE_CUBE_ARRAY, LayerPair::CUBE_OUT_OF_LAYER},
};

// The number of faces or layers `index` picks from.
int indexCount(LayerPair::Kind kind, const Image &destination, const Image &source) {
    switch (kind) {
        case LayerPair::INTO_FACE:
        case LayerPair::OUT_OF_FACE: return 6;
        case LayerPair::INTO_LAYER:
        case LayerPair::CUBE_INTO_LAYER: return destination.layers;
        default: return source.layers;
    }
}

int elementSize(int format) {
    return Orvanel::plainElementSize(format);
}

bool sameClass(int a, int b) {
    return elementSize(a) == elementSize(b) && Image::isHalfFormat(a) == Image::isHalfFormat(b);
}

// A copy of `source` in `format` held in `temporary`; null when the copy or
// the conversion fails (the failing operation has spoken).
const Image *convertedCopy(Image &temporary, const Image &source, int format) {
    temporary.assignFrom(source);
    if (!temporary.data || !temporary.convertToFormat(format)) return nullptr;
    return &temporary;
}

// The channel copy proper, on a plain destination. The temporaries free
// themselves on every path.
int copyChannel(Image &destination, const Image &src, int destChannel, int srcChannel) {
    Image converted, chained, other;
    const Image *source = &src;
    if (source->isCompressedFormat() || source->isCombinedFormat()) {
        source = convertedCopy(converted, *source,
                               Image::getFormatWithChannels(source->getNumChannels(), destination.format));
        if (!source) return 0;
    }
    if (source->mipmaps < destination.mipmaps) {
        chained.assignFrom(*source);
        if (!chained.data || !chained.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f)) return 0;
        source = &chained;
    }
    if (destChannel < 0 || destChannel >= destination.getNumChannels()) {
        Log::error("Image::copy(): can't copy %d channel in %s image\n", destChannel,
                   Image::getFormatNameOrUnknown(destination.format));
        return 0;
    }
    if (srcChannel < 0 || srcChannel >= source->getNumChannels()) {
        Log::error("Image::copy(): can't copy %d channel in %s image\n", srcChannel,
                   Image::getFormatNameOrUnknown(source->format));
        return 0;
    }
    if (!sameClass(source->format, destination.format)) {
        source = convertedCopy(other, *source,
                               Image::getFormatWithChannels(source->getNumChannels(), destination.format));
        if (!source) return 0;
    }
    const int64_t size = elementSize(destination.format);
    const int64_t destStep = destination.getPixelSize(), srcStep = source->getPixelSize();
    // The walk covers the destination's block; a source with fewer pixels
    // (a 2D image beside a cube of the same size) ends it early.
    const int64_t pixels = std::min(destination.getSize() / destStep, source->getSize() / srcStep);
    unsigned char *to = destination.data + destChannel * size;
    const unsigned char *from = source->data + srcChannel * size;
    for (int64_t i = 0; i < pixels; i++) memcpy(to + i * destStep, from + i * srcStep, static_cast<size_t>(size));
    return 1;
}

}  // namespace

int Image::copy(const Image &src, int index) {
    if (!data || !src.data) {
        Log::error("Image::copy(): image is not loaded\n");
        return 0;
    }
    if (format != src.format) {
        Log::error("Image::copy(): can't copy layer between different format images\n");
        return 0;
    }
    if (!sameDimensions(*this, src) || mipmaps != src.mipmaps) {
        Log::error("Image::copy(): can't copy layer between different dimension images\n");
        return 0;
    }
    const LayerPair *pair = nullptr;
    for (const LayerPair &candidate : layerPairs)
        if (candidate.destination == type && candidate.source == src.type) pair = &candidate;
    if (!pair) {
        Log::error("Image::copy(): can't copy layers between %s and %s images\n", typeName(type), typeName(src.type));
        return 0;
    }
    if (index < 0 || index >= indexCount(pair->kind, *this, src)) {
        Log::error("Image::copy(): bad index %d\n", index);
        return 0;
    }
    for (int mip = 0; mip < mipmaps; mip++) {
        const size_t size = static_cast<size_t>(src.getSize(mip));
        switch (pair->kind) {
            case LayerPair::INTO_FACE: memcpy(getFaceMipData(index, mip), src.getMipData(mip), size); break;
            case LayerPair::INTO_LAYER: memcpy(getLayerMipData(index, mip), src.getMipData(mip), size); break;
            case LayerPair::OUT_OF_FACE: memcpy(getMipData(mip), src.getFaceMipData(index, mip), size); break;
            case LayerPair::OUT_OF_LAYER: memcpy(getMipData(mip), src.getLayerMipData(index, mip), size); break;
            case LayerPair::CUBE_INTO_LAYER:
                for (int face = 0; face < 6; face++)
                    memcpy(getFaceMipData(face, index, mip), src.getFaceMipData(face, mip), size);
                break;
            case LayerPair::CUBE_OUT_OF_LAYER:
                for (int face = 0; face < 6; face++)
                    memcpy(getFaceMipData(face, mip), src.getFaceMipData(face, index, mip), size);
                break;
        }
    }
    return 1;
}

int Image::copy(const Image &src, int dest_channel, int src_channel) {
    if (!data || !src.data) {
        Log::error("Image::copy(): image is not loaded\n");
        return 0;
    }
    if (!sameDimensions(*this, src) || layers != src.layers) {
        Log::error("Image::copy(): can't copy channel in different dimension images\n");
        return 0;
    }
    // A block destination that can't be decoded answers 0 untouched.
    return Orvanel::runOnPlainFormat(*this, [&]() { return copyChannel(*this, src, dest_channel, src_channel); });
}

// Image::calcRange, Image::changeRange and Image::normalizeRange: the value
// range measured and remapped through the normalised pixel accessors.
#include <algorithm>
#include <new>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Math::dvec2;
using Orvanel::Math::dvec4;

namespace {

dvec2 makeRange(double low, double high) {
    dvec2 range;
    range.x = low;
    range.y = high;
    return range;
}

// Calls visit(pixel) for every pixel of level 0 of every face and layer in
// a plain format. Block, combined or mipmapped images are measured on a
// decoded one-level copy; the image itself never changes. Without data, or
// when the copy can't be had or decoded, nothing is visited.
template <class Visit>
bool visitLevelZero(const Image &image, Visit visit) {
    if (!image.isLoaded()) return false;
    const Image *source = &image;
    Image copy;
    if (image.isCompressedFormat() || image.isCombinedFormat() || image.hasMipmaps()) {
        copy.assignFrom(image);
        if (!copy.isLoaded() || !copy.decompress() || !copy.decombine() || !copy.removeMipmaps()) return false;
        // A copy that stayed blocks (sides not multiples of 4) has no pixels.
        if (copy.isCompressedFormat() || copy.isCombinedFormat()) return false;
        source = &copy;
    }
    const int64_t pixels = source->getNumPixels();
    dvec4 value;
    for (int64_t i = 0; i < pixels; i++) {
        source->get(static_cast<int>(i), value);
        visit(i, value);
    }
    return pixels > 0;
}

// The one mapping of every range operation: [x, y] onto [z, w]; an empty
// source range leaves the value alone.
double mapValue(double v, const dvec4 &range) {
    if (range.y == range.x) return v;
    return range.z + (v - range.x) * (range.w - range.z) / (range.y - range.x);
}

}  // namespace

void Image::calcRange(dvec2 &range) const {
    range = makeRange(0.0, 0.0);
    const int channels = getNumChannels();
    visitLevelZero(*this, [&](int64_t i, const dvec4 &value) {
        if (i == 0) range = makeRange(value[0], value[0]);
        for (int c = 0; c < channels; c++) {
            range.x = std::min(range.x, value[c]);
            range.y = std::max(range.y, value[c]);
        }
    });
}

void Image::calcRange(dvec2 &r, dvec2 &g, dvec2 &b, dvec2 &a) const {
    dvec2 *ranges[4] = {&r, &g, &b, &a};
    for (dvec2 *range : ranges) *range = makeRange(0.0, 0.0);
    const int channels = getNumChannels();
    visitLevelZero(*this, [&](int64_t i, const dvec4 &value) {
        for (int c = 0; c < channels && c < 4; c++) {
            dvec2 &range = *ranges[c];
            if (i == 0) range = makeRange(value[c], value[c]);
            range.x = std::min(range.x, value[c]);
            range.y = std::max(range.y, value[c]);
        }
    });
}

void Image::changeRange(const dvec4 &range) {
    changeRange(range, range, range, range);
}

// Every pixel of the whole block (all levels, faces and layers) is remapped;
// a block image that can't be decoded is left as it was.
void Image::changeRange(const dvec4 &r, const dvec4 &g, const dvec4 &b, const dvec4 &a) {
    if (!isLoaded()) return;
    const int entry = format;
    if (isCompressedFormat(entry) || isCombinedFormat(entry)) {
        if (!decompress() || !decombine() || isCompressedFormat() || isCombinedFormat()) return;
    }
    const dvec4 *ranges[4] = {&r, &g, &b, &a};
    const int channels = getNumChannels();
    const int64_t pixels = getNumPixels();
    dvec4 value;
    for (int64_t i = 0; i < pixels; i++) {
        get(static_cast<int>(i), value);
        for (int c = 0; c < channels && c < 4; c++) value[c] = mapValue(value[c], *ranges[c]);
        set(static_cast<int>(i), value);
    }
    if (format != entry) convertToFormat(entry);
}

void Image::normalizeRange(int per_channel) {
    dvec4 ranges[4];
    dvec2 measured[4];
    if (per_channel) {
        calcRange(measured[0], measured[1], measured[2], measured[3]);
    } else {
        calcRange(measured[0]);
        for (int c = 1; c < 4; c++) measured[c] = measured[0];
    }
    for (int c = 0; c < 4; c++) {
        ranges[c].x = measured[c].x;
        ranges[c].y = measured[c].y;
        ranges[c].z = 0.0;
        ranges[c].w = 1.0;
    }
    changeRange(ranges[0], ranges[1], ranges[2], ranges[3]);
}

// Image::extrude: the colour of the most opaque pixels spreads into fully
// transparent neighbours, one pixel per pass.
#include <cstdint>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

// One pass over a w x h RGBA level of T from `in` to `out`; answers whether
// any pixel changed, so a long run of passes stops once nothing moves.
template <typename T>
bool extrudePass(T *out, const T *in, int64_t w, int64_t h) {
    bool changed = false;
    for (int64_t y = 0; y < h; y++) {
        for (int64_t x = 0; x < w; x++) {
            const T *pixel = in + (y * w + x) * 4;
            T *target = out + (y * w + x) * 4;
            memcpy(target, pixel, 4 * sizeof(T));
            if (pixel[3] != 0) continue;
            // Candidates: the pixel and its neighbours inside the level.
            uint32_t best = 0;
            for (int64_t dy = -1; dy <= 1; dy++) {
                for (int64_t dx = -1; dx <= 1; dx++) {
                    const int64_t X = x + dx, Y = y + dy;
                    if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
                    const uint32_t alpha = in[(Y * w + X) * 4 + 3];
                    if (alpha > best) best = alpha;
                }
            }
            if (best == 0) continue;
            uint64_t sum[3] = {0, 0, 0};
            uint64_t count = 0;
            for (int64_t dy = -1; dy <= 1; dy++) {
                for (int64_t dx = -1; dx <= 1; dx++) {
                    const int64_t X = x + dx, Y = y + dy;
                    if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
                    const T *candidate = in + (Y * w + X) * 4;
                    if (candidate[3] != best) continue;
                    for (int c = 0; c < 3; c++) sum[c] += candidate[c];
                    count++;
                }
            }
            for (int c = 0; c < 3; c++) target[c] = static_cast<T>(sum[c] / count);
            target[3] = static_cast<T>(best);
            changed = true;
        }
    }
    return changed;
}

template <typename T>
void runPasses(unsigned char *&data, unsigned char *&other, int64_t w, int64_t h, int passes) {
    for (int pass = 0; pass < passes; pass++) {
        const bool changed =
            extrudePass<T>(reinterpret_cast<T *>(other), reinterpret_cast<const T *>(data), w, h);
        std::swap(data, other);
        if (!changed) break;
    }
}

}  // namespace

int Image::extrude(int passes) {
    if (!isLoaded()) {
        Log::error("Image::extrude(): image is not loaded\n");
        return 0;
    }
    if (type != IMAGE_2D) {
        Log::error("Image::extrude(): can't extrude %s image\n", getTypeName(type) ? getTypeName(type) : "unknown");
        return 0;
    }
    if (passes == 0) return 1;
    const int entry = format;
    if (isCompressedFormat(entry) || isCombinedFormat(entry)) {
        if (!(isCompressedFormat(entry) ? decompress() : decombine())) return 0;
        const int result = extrude(passes);
        convertToFormat(entry);
        return result;
    }
    if (entry != IMAGE_FORMAT_RGBA8 && entry != IMAGE_FORMAT_RGBA16) {
        Log::error("Image::extrude(): can't extrude %s image\n", getFormatNameOrUnknown(entry));
        return 0;
    }
    // The second buffer comes first: when it can't be had the image keeps
    // its levels and pixels.
    const int64_t level = getSize(0);
    unsigned char *other = static_cast<unsigned char *>(::operator new(static_cast<size_t>(level), std::nothrow));
    if (!other) {
        Log::error("Image::extrude(): could not allocate %lld bytes\n", static_cast<long long>(level));
        return 0;
    }
    if (mipmaps > 1) {
        // Level 0 sits first in the block; the smaller levels are dropped.
        unsigned char *first = static_cast<unsigned char *>(::operator new(static_cast<size_t>(level), std::nothrow));
        if (!first) {
            ::operator delete(other);
            Log::error("Image::extrude(): could not allocate %lld bytes\n", static_cast<long long>(level));
            return 0;
        }
        memcpy(first, data, static_cast<size_t>(level));
        ::operator delete(data);
        data = first;
        mipmaps = 1;
    }
    const int64_t w = width > 1 ? width : 1, h = height > 1 ? height : 1;
    if (entry == IMAGE_FORMAT_RGBA8) {
        runPasses<uint8_t>(data, other, w, h, passes);
    } else {
        runPasses<uint16_t>(data, other, w, h, passes);
    }
    ::operator delete(other);
    return 1;
}

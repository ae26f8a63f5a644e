// Resampling: resize changes an image's width and height, resizeFrom fills
// a 2D image's level 0 from another image; both end in resample, which
// scales one level of interleaved channels with the point, linear or min
// filter.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <type_traits>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

// Box sums: 64-bit for the integer types, so that no box can overflow.
template <typename T>
using Sum = std::conditional_t<std::is_floating_point_v<T>, float, int64_t>;

// Starting value of a box minimum. For the integer types it lies above any 8-bit or 16-bit
// element, so the first pixel of a box replaces it.
template <typename T>
constexpr Sum<T> minimumStart = std::is_floating_point_v<T> ? FLT_MAX : 0x7FFFFFFF;

// Stores a blended value. An 8-bit blend of 1 and 2 in equal parts is 1.5 and is stored as 1.
template <typename T>
T fromDouble(double value) {
    return static_cast<T>(value);  // integers truncate toward zero, floats round
}

// Callers must pass a count above 0. The integer element types are unsigned, so the sum is never
// negative and the cast keeps its value; the division drops the remainder, so a sum of 10 over 4
// pixels gives 2.
template <typename T>
T boxMean(Sum<T> sum, uint64_t count) {
    if constexpr (std::is_floating_point_v<T>)
        return sum * (1.0f / static_cast<float>(count));
    else
        return static_cast<T>(static_cast<uint64_t>(sum) / count);
}

// Enlarging, or keeping the size, in at least one direction.
template <typename T>
void resampleUp(T *out, const T *in, uint64_t W, uint64_t H, uint64_t w, uint64_t h, uint64_t C, int filter, double sx,
                double sy) {
    // There is no box to search on this path, so the min filter takes the nearest pixel just as
    // the point filter does.
    const bool nearest = filter == Image::IMAGE_FILTER_POINT || filter == Image::IMAGE_FILTER_MIN;
    for (uint64_t y = 0; y < h; y++) {
        for (uint64_t x = 0; x < w; x++, out += C) {
            if (nearest) {
                // Adding 0.5 before the cast rounds to the nearest column. With W = 3 and w = 5,
                // sx is 0.5, so x = 3 gives 1.5 + 0.5 and reads column 2. The min keeps the read
                // inside the row.
                uint64_t column = std::min(W - 1, static_cast<uint64_t>(x * sx + 0.5));
                uint64_t row = std::min(H - 1, static_cast<uint64_t>(y * sy + 0.5));
                memcpy(out, in + (row * W + column) * C, C * sizeof(T));
                continue;
            }
            // The whole part of the position picks the pixel and the fraction is the weight of its
            // neighbour. With W = 3 and w = 5, x = 3 lies at 1.5, so columns 1 and 2 count half
            // each. A direction that shrinks while the other grows is sampled the same way,
            // without averaging the pixels between.
            double fy = y * sy, fx = x * sx;
            auto iy = static_cast<uint64_t>(fy), ix = static_cast<uint64_t>(fx);
            double ty = fy - iy, tx = fx - ix;
            iy = std::min(iy, H - 1);
            ix = std::min(ix, W - 1);
            const T *p = in + (iy * W + ix) * C;
            const T *right = p + C, *below = p + W * C, *belowRight = below + C;
            for (uint64_t c = 0; c < C; c++) {
                double value;
                // Neighbours are read only where they exist. In the last column the blend is
                // vertical only, in the last row horizontal only, and the corner pixel is copied
                // as it is.
                if (ix < W - 1 && iy < H - 1)
                    value = below[c] * (1 - tx) * ty + p[c] * (1 - ty) * (1 - tx) + right[c] * (1 - ty) * tx +
                            belowRight[c] * tx * ty;
                else if (ix < W - 1)
                    value = right[c] * tx + p[c] * (1 - tx);
                else if (iy < H - 1)
                    value = below[c] * ty + p[c] * (1 - ty);
                else
                    value = p[c];
                out[c] = fromDouble<T>(value);
            }
        }
    }
}

// Shrinking in both directions with the point filter: rounding step
// accumulators pick one source pixel per destination pixel.
template <typename T>
void shrinkPoint(T *out, const T *in, uint64_t W, uint64_t H, uint64_t w, uint64_t h, uint64_t C, double sx,
                 double sy) {
    // The accumulator carries the rounding error from one row to the next, so the whole-number
    // steps do not drift away from the true scale.
    double ay = 0.0;
    uint64_t r = 0;
    for (uint64_t y = 0; y < h; y++) {
        auto stepY = static_cast<uint64_t>(ay + sy + 0.5);
        ay = ay + sy - stepY;
        double ax = 0.0;
        uint64_t c = 0;
        for (uint64_t x = 0; x < w; x++, out += C) {
            // The remainder may be negative after rounding up, but sx is above 1 here, so the sum
            // stays positive and the cast to unsigned is valid. With W = 6 and w = 3, sx is 2.5:
            // the steps are 3 and 2, and columns 0, 3 and 5 are picked.
            auto stepX = static_cast<uint64_t>(ax + sx + 0.5);
            ax = ax + sx - stepX;
            // The copy comes before the step, so the first destination pixel reads column 0.
            memcpy(out, in + (r * W + c) * C, C * sizeof(T));
            // The step after the last pixel can pass the edge; the clamp keeps the column valid.
            c = std::min(W - 1, c + stepX);
        }
        r = std::min(H - 1, r + stepY);
    }
}

// Shrinking in both directions with boxes whose steps truncate; the last box
// of a row or column is cut at the edge.
template <typename T>
void shrinkBoxes(T *out, const T *in, uint64_t W, uint64_t H, uint64_t w, uint64_t h, uint64_t C, bool minimum,
                 double sx, double sy) {
    // Size of the per-pixel totals below. resampleLevel turns away larger channel counts before
    // calling, and a higher limit there needs a higher one here.
    constexpr uint64_t MAX_CHANNELS = 4;
    double ay = 0.0;
    uint64_t r0 = 0;
    for (uint64_t y = 0; y < h; y++) {
        // The step is truncated and its fraction carried over, so neighbouring boxes touch without
        // a gap or overlap.
        auto ny = static_cast<uint64_t>(ay + sy);
        ay = ay + sy - ny;
        const uint64_t r1 = std::min(H, r0 + ny);
        double ax = 0.0;
        uint64_t c0 = 0;
        for (uint64_t x = 0; x < w; x++, out += C) {
            // With W = 6 and w = 3, sx is 2.5 and the steps are 2, 3 and 2. The boxes cover
            // columns 0-1, 2-4 and 5, the last one cut from 5-6 by the min below.
            auto nx = static_cast<uint64_t>(ax + sx);
            ax = ax + sx - nx;
            const uint64_t c1 = std::min(W, c0 + nx);
            Sum<T> values[MAX_CHANNELS];
            // Totals start afresh for each destination pixel: from the high starting value for a
            // minimum, from 0 for a sum.
            std::fill(values, values + C, minimum ? minimumStart<T> : Sum<T>(0));
            for (uint64_t row = r0; row < r1; row++)
                for (uint64_t column = c0; column < c1; column++) {
                    const T *pixel = in + (row * W + column) * C;
                    for (uint64_t c = 0; c < C; c++)
                        values[c] = minimum ? std::min<Sum<T>>(values[c], pixel[c]) : values[c] + pixel[c];
                }
            // An empty box (never met for sx, sy > 1) writes 0 rather than
            // dividing by zero.
            const uint64_t count = (r1 > r0 && c1 > c0) ? (r1 - r0) * (c1 - c0) : 0;
            for (uint64_t c = 0; c < C; c++)
                out[c] = count == 0 ? T(0) : minimum ? static_cast<T>(values[c]) : boxMean<T>(values[c], count);
            // Advances by the uncut step. This can pass W only after the last box of the row,
            // where c0 is not used again.
            c0 += nx;
        }
        r0 += ny;
    }
}

// Chooses the method from the two scale factors. Zero sizes must return first, because W - 1 and H
// - 1 are unsigned and would wrap; in that case, and for more than 4 channels, out is left
// unwritten.
template <typename T>
void resampleLevel(T *out, const T *in, uint64_t W, uint64_t H, uint64_t w, uint64_t h, uint64_t C, int filter) {
    if (!W || !H || !w || !h || !C || C > 4) return;
    // Maps the first and last destination pixels onto the first and last source pixels. A single
    // destination column has no such span, so it takes the full width as its step: W = 5 shrunk to
    // w = 1 in both-way shrinking gives one box of 5 columns.
    const double sx = w >= 2 ? double(W - 1) / double(w - 1) : double(W);
    const double sy = h >= 2 ? double(H - 1) / double(h - 1) : double(H);
    // The shrinking functions need both factors above 1, so that a truncated step is at least 1
    // pixel. One factor at or below 1 sends the whole level to resampleUp.
    if (sx <= 1.0 || sy <= 1.0)
        resampleUp(out, in, W, H, w, h, C, filter, sx, sy);
    else if (filter == Image::IMAGE_FILTER_POINT)
        shrinkPoint(out, in, W, H, w, h, C, sx, sy);
    else
        shrinkBoxes(out, in, W, H, w, h, C, filter == Image::IMAGE_FILTER_MIN, sx, sy);
}

// Resamples level 0 of chain `in` (W x H) into `out` (w x h) with the member
// of the format's element type.
void resampleFormat(int format, unsigned char *out, const unsigned char *in, uint64_t W, uint64_t H, uint64_t w,
                    uint64_t h, int filter) {
    const uint64_t C = Image::getFormatChannels(format);
    // Whatever is neither uchar nor ushort is treated as 32-bit float, so callers must bring half,
    // combined and block formats to a plain one first.
    if (Image::isUCharFormat(format))
        Image::resample(out, in, W, H, w, h, C, filter);
    else if (Image::isUShortFormat(format))
        Image::resample(reinterpret_cast<uint16_t *>(out), reinterpret_cast<const uint16_t *>(in), W, H, w, h, C,
                        filter);
    else
        Image::resample(reinterpret_cast<float *>(out), reinterpret_cast<const float *>(in), W, H, w, h, C, filter);
}

// Brings a combined, block or half image to the plain format resampling
// works in. 0 when a step fails.
int toResampleFormat(Image &image) {
    // The two steps run in this order, and a failed decompress skips decombine.
    if (!image.decompress() || !image.decombine()) return 0;
    // resample has no overload for half elements, so they are widened to float with the same
    // number of channels.
    if (image.isHalfFormat())
        return image.convertToFormat(Image::getFormatWithChannels(image.getNumChannels(), Image::IMAGE_FORMAT_R32F));
    return 1;
}

}  // namespace

// The three overloads differ only in element type. in must hold W * H * C elements and out must
// have room for w * h * C; the two must not overlap.
void Image::resample(uint8_t *out, const uint8_t *in, uint64_t W, uint64_t H, uint64_t w, uint64_t h, uint64_t C,
                     int filter) {
    resampleLevel(out, in, W, H, w, h, C, filter);
}

void Image::resample(uint16_t *out, const uint16_t *in, uint64_t W, uint64_t H, uint64_t w, uint64_t h, uint64_t C,
                     int filter) {
    resampleLevel(out, in, W, H, w, h, C, filter);
}

void Image::resample(float *out, const float *in, uint64_t W, uint64_t H, uint64_t w, uint64_t h, uint64_t C,
                     int filter) {
    resampleLevel(out, in, W, H, w, h, C, filter);
}

// Tries the cheapest way first: nothing to do, then reusing an existing mip level, and only then
// resampling through a plain format and converting back. The resampled image has a single level.
int Image::resize(int new_width, int new_height, int filter) {
    if (new_width == width && new_height == height) return 1;
    // A level below 1 pixel has no room for what resample writes.
    if (new_width < 1 || new_height < 1) {
        Log::error("Image::resize(): bad size %dx%d\n", new_width, new_height);
        return 0;
    }
    if (!data) {
        Log::error("Image::resize(): image is not loaded\n");
        return 0;
    }
    if (!isRawFormat() && !isCompressedFormat()) {
        Log::error("Image::resize(): can't resize %s image\n", getFormatNameOrUnknown(format));
        return 0;
    }

    // A level of the chain that already has the size is kept with the
    // smaller ones, byte for byte, for every type and format.
    for (int level = 0; level < mipmaps; level++) {
        if (getWidth(level) != new_width || getHeight(level) != new_height) continue;
        // A header without pixels, filled in so that getSize can work out the new block's size
        // before this image is changed.
        Image kept;
        kept.type = type;
        kept.format = format;
        kept.width = new_width;
        kept.height = new_height;
        kept.depth = getDepth(level);
        kept.mipmaps = mipmaps - level;
        kept.layers = layers;
        kept.faces = faces;
        // A chain is the mip levels of one face of one layer. For an 8x8 image with one byte per
        // pixel and 4 levels, a chain is 64 + 16 + 4 + 1 = 85 bytes; resizing to 4x4 skips 64 and
        // keeps 21.
        const int64_t keptSize = kept.getSize(), oldChain = getSize() / layers / faces;
        const int64_t keptChain = keptSize / layers / faces, skipped = getOffset(level);
        auto *block = static_cast<unsigned char *>(::operator new(static_cast<size_t>(keptSize)));
        if (!block) return 0;
        // The kept levels lie together at the end of each chain.
        for (int64_t chain = 0; chain < int64_t(layers) * faces; chain++)
            memcpy(block + chain * keptChain, data + chain * oldChain + skipped, static_cast<size_t>(keptChain));
        ::operator delete(data);
        data = block;
        width = kept.width;
        height = kept.height;
        depth = kept.depth;
        mipmaps = kept.mipmaps;
        return 1;
    }

    // Checked only after the search above, so a 3D image can still be cut down to one of its own
    // levels.
    if (type == IMAGE_3D) {
        Log::error("Image::resize(): can't resize %s image\n", getTypeName());
        return 0;
    }
    // Remembered because the steps below may change the format; the result is converted back to it
    // at the end.
    const int entry = format;
    if (!decompress()) {
        Log::error("Image::resize(): bad size %dx%d for %s decompression, must be aligned by 4\n", getWidth(),
                   getHeight(), getFormatNameOrUnknown(format));
        return 0;
    }
    if (!toResampleFormat(*this)) return 0;

    // Measured after the conversion, since the chain's byte size depends on the plain format, and
    // before the new size is set, since getSize works from the current fields.
    const uint64_t oldWidth = getWidth(), oldHeight = getHeight();
    const int64_t oldChain = getSize() / layers / faces;
    const int oldWidthField = width, oldHeightField = height, oldMipmaps = mipmaps;
    // From here getSize describes the new block while data still holds the old one.
    width = new_width;
    height = new_height;
    mipmaps = 1;
    const int64_t newChain = getSize() / layers / faces;
    auto *block = static_cast<unsigned char *>(::operator new(static_cast<size_t>(getSize())));
    if (!block) {
        width = oldWidthField;
        height = oldHeightField;
        mipmaps = oldMipmaps;
        convertToFormat(entry);
        return 0;
    }
    // Only level 0 of each old chain is read; stepping by oldChain passes over its smaller levels.
    // An image with 2 layers and 6 faces makes 12 rounds.
    for (int64_t chain = 0; chain < int64_t(layers) * faces; chain++)
        resampleFormat(format, block + chain * newChain, data + chain * oldChain, oldWidth, oldHeight,
                       static_cast<uint64_t>(new_width), static_cast<uint64_t>(new_height), filter);
    ::operator delete(data);
    data = block;
    if (format != entry) return convertToFormat(entry);
    return 1;
}

// This image keeps its own size and format and the source is scaled to fit. Differing formats are
// settled by converting and calling itself again, until both sides share one plain format.
int Image::resizeFrom(const Image &source, int filter) {
    if (!data) {
        Log::error("Image::resize(): image is not loaded\n");
        return 0;
    }
    // Without this check an empty source would be read, or converted again
    // and again.
    if (!source.data) {
        Log::error("Image::resizeFrom(): image is not loaded\n");
        return 0;
    }
    // Also keeps the memcpy below from being given the same block twice.
    if (&source == this) return 1;
    // With the same layout the whole block is copied, all mip levels, layers and faces included.
    // This comes before the type check, so it also serves images that are not 2D.
    if (type == source.type && format == source.format && width == source.width && height == source.height &&
        depth == source.depth && mipmaps == source.mipmaps && layers == source.layers && faces == source.faces) {
        memcpy(data, source.data, static_cast<size_t>(getSize()));
        return 1;
    }
    if (type != IMAGE_2D) {
        Log::error("Image::resize(): can't resize %s image\n", getTypeName());
        return 0;
    }
    if (!isRawFormat() && !isCompressedFormat()) {
        Log::error("Image::resize(): can't resize %s image\n", getFormatNameOrUnknown(format));
        return 0;
    }
    // Works on this image in a plain format and then restores the entry format, even when the
    // inner call fails. The inner call does not come back here, because toResampleFormat has
    // removed all three conditions.
    if (isCompressedFormat() || isCombinedFormat() || isHalfFormat()) {
        const int entry = format;
        if (!toResampleFormat(*this)) return 0;
        int result = resizeFrom(source, filter);
        convertToFormat(entry);
        return result;
    }
    // The source is const, so a copy is converted instead. The next call then finds equal formats
    // and goes on to the copy or the resampling.
    if (source.format != format) {
        Image copy;
        copy.assignFrom(source);
        if (!copy.data || !copy.convertToFormat(format)) return 0;
        return resizeFrom(copy, filter);
    }
    // Writes level 0 only; this image's smaller mip levels keep their old contents.
    resampleFormat(format, data, source.data, static_cast<uint64_t>(source.getWidth()),
                   static_cast<uint64_t>(source.getHeight()), static_cast<uint64_t>(getWidth()),
                   static_cast<uint64_t>(getHeight()), filter);
    return 1;
}

// Image::blend and Image::compare: a rectangle of another image mixed into,
// or tested against, this image's first level.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

// The element class of a plain format: 1 uchar, 2 ushort, 4 float, 0 none.
int elementClass(int format) {
    // The range test relies on the enumeration placing the 8-bit formats next to each other from
    // R8 to RGBA8.
    if (format >= Image::IMAGE_FORMAT_R8 && format <= Image::IMAGE_FORMAT_RGBA8) return 1;
    if (Image::isUShortFormat(format)) return 2;
    if (Image::isFloatFormat(format)) return 4;
    return 0;
}

template <typename T>
struct Element {
    // Alpha scale: stored units to 0..1.
    static constexpr float k = 1.0f / 255.0f;
    static constexpr float top = 255.0f;
    // Truncated toward zero and clamped, in floating point first so that
    // NaN (stored as 0) and infinities never reach an integer conversion.
    static T store(float value) {
        // The negated comparison sends NaN here as well as zero and negatives, since every
        // comparison with NaN is false.
        if (!(value > 0.0f)) return 0;
        // For uint8_t, 300.0 is stored as 255 and 12.9 as 12.
        return static_cast<T>(value >= top ? top : value);
    }
};

template <>
struct Element<uint16_t> {
    static constexpr float k = 1.0f / 65535.0f;
    static constexpr float top = 65535.0f;
    static uint16_t store(float value) {
        if (!(value > 0.0f)) return 0;
        return static_cast<uint16_t>(value >= top ? top : value);
    }
};

// Floats are stored untouched, so negatives, values above 1 and NaN all pass through. There is no
// top here, so code using it must stay out of float instantiations.
template <>
struct Element<float> {
    static constexpr float k = 1.0f;
    static float store(float value) { return value; }
};

using RowKernel = void (*)(unsigned char *, const unsigned char *, int64_t, float);

// Same format, 1..3 channels: the weighted source added. Integers truncate
// the weighted source alone, then add and clamp.
template <typename T, int C>
void blendAdd(unsigned char *destination, const unsigned char *source, int64_t pixels, float weight) {
    T *d = reinterpret_cast<T *>(destination);
    const T *s = reinterpret_cast<const T *>(source);
    for (int64_t i = 0; i < pixels * C; i++) {
        const float scaled = float(s[i]) * weight;
        if constexpr (std::is_same_v<T, float>) {
            // Float sums aren't clamped and can leave 0..1.
            d[i] = scaled + d[i];
        } else {
            const float top = Element<T>::top;
            // NaN counts as adding nothing, which keeps the destination value; passed on to
            // store() it would become 0. Clamping first turns infinities into plus or minus top,
            // and loses nothing because such a sum saturates anyway. With s 51, d 100 and weight
            // -0.5, -25.5 truncates to -25 and 75 is stored, where truncating the sum would give
            // 74.
            const float added = scaled != scaled ? 0.0f : std::trunc(std::clamp(scaled, -top, top));
            d[i] = Element<T>::store(added + float(d[i]));
        }
    }
}

// Same RGBA format: composited by the source alpha; alpha keeps the larger
// of this image's and the scaled source's.
template <typename T>
void blendOver(unsigned char *destination, const unsigned char *source, int64_t pixels, float weight) {
    T *d = reinterpret_cast<T *>(destination);
    const T *s = reinterpret_cast<const T *>(source);
    for (int64_t i = 0; i < pixels; i++, d += 4, s += 4) {
        // A weight outside 0..1 can push a outside that range too; store() then clamps the integer
        // results, while floats extrapolate.
        const float a = float(s[3]) * weight * Element<T>::k;
        for (int c = 0; c < 3; c++) d[c] = Element<T>::store(float(s[c]) * a + float(d[c]) * (1.0f - a));
        // The source alpha is scaled by a, which already contains it, so it counts twice: with
        // 8-bit alpha 128 and weight 1, a is about 0.502 and the candidate is about 64, not 128. A
        // destination alpha of 50 becomes 64, and one of 200 stays.
        d[3] = Element<T>::store(std::max(float(s[3]) * a, float(d[3])));
    }
}

// Source with one channel more: mixed by that channel.
template <typename T, int C>
void blendAlpha(unsigned char *destination, const unsigned char *source, int64_t pixels, float weight) {
    T *d = reinterpret_cast<T *>(destination);
    const T *s = reinterpret_cast<const T *>(source);
    // The strides differ: the source steps over its extra channel, which is read as alpha and
    // never written to the destination.
    for (int64_t i = 0; i < pixels; i++, d += C, s += C + 1) {
        const float a = float(s[C]) * weight * Element<T>::k;
        for (int c = 0; c < C; c++) d[c] = Element<T>::store(float(s[c]) * a + float(d[c]) * (1.0f - a));
    }
}

// The channel counts alone pick the rule. Two equal 2-channel images are added, not composited;
// only 4 onto 4 uses its own last channel as alpha. A source with fewer channels, or with two or
// more extra, falls through to null.
template <typename T>
RowKernel kernelFor(int channels, int source_channels) {
    if (source_channels == channels) {
        switch (channels) {
            case 1: return blendAdd<T, 1>;
            case 2: return blendAdd<T, 2>;
            case 3: return blendAdd<T, 3>;
            case 4: return blendOver<T>;
        }
    } else if (source_channels == channels + 1) {
        switch (channels) {
            case 1: return blendAlpha<T, 1>;
            case 2: return blendAlpha<T, 2>;
            case 3: return blendAlpha<T, 3>;
        }
    }
    return nullptr;
}

// The kernel for a pair of plain formats, or null when the rules have none.
RowKernel chooseKernel(int format, int source_format) {
    const int element = elementClass(format);
    // Both sides must share an element class because the kernels cast both pointers to the same T.
    // A source of class 0 is refused here too, as it can't equal a nonzero class.
    if (!element || elementClass(source_format) != element) return nullptr;
    const int channels = Image::getFormatChannels(format);
    const int source_channels = Image::getFormatChannels(source_format);
    if (element == 1) return kernelFor<uint8_t>(channels, source_channels);
    if (element == 2) return kernelFor<uint16_t>(channels, source_channels);
    return kernelFor<float>(channels, source_channels);
}

// An empty rectangle touches nothing; any other must lie inside both first
// levels, so that no row is read or written outside a block.
bool rectangleFits(const Image &image, const Image &src, int64_t x, int64_t y, int64_t src_x, int64_t src_y,
                   int64_t width, int64_t height) {
    // Negative sizes are refused before the empty test, so 0 by -1 fails while 0 by 5 passes at
    // any offset.
    if (width < 0 || height < 0) return false;
    if (width == 0 || height == 0) return true;
    return x >= 0 && y >= 0 && x + width <= image.width && y + height <= image.height && src_x >= 0 &&
           src_y >= 0 && src_x + width <= src.width && src_y + height <= src.height;
}

// The safe mode's clip, against the source and then this image. In 64 bits
// so that extreme arguments can't overflow.
void clipRectangle(const Image &image, const Image &src, int64_t &x, int64_t &y, int64_t &src_x, int64_t &src_y,
                   int64_t &width, int64_t &height) {
    // Both rectangles move together, and src_x is reset last because the other two steps need its
    // old value. With x 10, src_x -3 and width 8, the result is x 13, src_x 0 and width 5.
    if (src_x < 0) x -= src_x, width += src_x, src_x = 0;
    if (src_y < 0) y -= src_y, height += src_y, src_y = 0;
    if (src_x > src.width) src_x = src.width, width = 0;
    if (src_y > src.height) src_y = src.height, height = 0;
    // A width driven negative by the steps above becomes 0, so the result is an empty rectangle
    // and not a bad one.
    width = std::max<int64_t>(std::min<int64_t>(width, src.width - src_x), 0);
    height = std::max<int64_t>(std::min<int64_t>(height, src.height - src_y), 0);
    // The mirror case: x -4, src_x 0 and width 8 give x 0, src_x 4 and width 4. The source's right
    // edge stays where it was, so the source limits needn't be tested again.
    if (x < 0) src_x -= x, width += x, x = 0;
    if (y < 0) src_y -= y, height += y, y = 0;
    if (x > image.width) x = image.width, width = 0;
    if (y > image.height) y = image.height, height = 0;
    width = std::max<int64_t>(std::min<int64_t>(width, image.width - x), 0);
    height = std::max<int64_t>(std::min<int64_t>(height, image.height - y), 0);
}

template <typename T, int C>
bool rowsMatch(const unsigned char *a, const unsigned char *b, int64_t pixels, int threshold) {
    const T *p = reinterpret_cast<const T *>(a);
    const T *q = reinterpret_cast<const T *>(b);
    for (int64_t i = 0; i < pixels * C; i++) {
        // Widening to int keeps the sign of the difference for both unsigned types.
        const int difference = int(p[i]) - int(q[i]);
        // The threshold is inclusive: with 2, the values 10 and 12 match and 10 and 13 don't. A
        // negative threshold fails even equal values.
        if (difference > threshold || difference < -threshold) return false;
    }
    return true;
}

using RowTest = bool (*)(const unsigned char *, const unsigned char *, int64_t, int);

// Indexed directly by the format value, so the order must follow the enumeration from R8 to
// RGBA16, with R8 as 0.
constexpr RowTest rowTests[8] = {
    rowsMatch<uint8_t, 1>,  rowsMatch<uint8_t, 2>,  rowsMatch<uint8_t, 3>,  rowsMatch<uint8_t, 4>,
    rowsMatch<uint16_t, 1>, rowsMatch<uint16_t, 2>, rowsMatch<uint16_t, 3>, rowsMatch<uint16_t, 4>,
};

}  // namespace

// Half, compressed and combined images are first brought to a plain format, this image in place
// and the source in a copy, and the call then repeats itself on the result. Only the plain case
// reaches the kernels. Returns 1 on success, including for an empty rectangle, and 0 after logging
// an error.
int Image::blend(const Image &src, int x, int y, int src_x, int src_y, int width, int height, float weight,
                 int safe) {
    if (!isLoaded() || !src.isLoaded()) {
        Log::error("Image::blend(): image is not loaded\n");
        return 0;
    }
    // Kept because the conversions below change format, and it is needed to convert back.
    const int entry = format;
    if (isHalfFormat(entry) || isCompressedFormat(entry) || isCombinedFormat(entry)) {
        // The fixed offset maps each half format to the float format with the same channels, which
        // needs both groups to be listed in the same order.
        if (isHalfFormat(entry) && !convertToFormat(entry + (IMAGE_FORMAT_R32F - IMAGE_FORMAT_R16F))) {
            Log::error("Image::blend(): image can't be converted for blending\n");
            return 0;
        }
        // A block image whose sides aren't multiples of 4 stays blocks.
        if (isCompressedFormat(entry) && (!decompress() || isCompressedFormat())) {
            Log::error("Image::blend(): image can't be decompessed for blending\n");
            return 0;
        }
        if (isCombinedFormat(entry) && !decombine()) {
            Log::error("Image::blend(): image can't be decombined for blending\n");
            return 0;
        }
        const int result = blend(src, x, y, src_x, src_y, width, height, weight, safe);
        // Runs even when the inner blend failed, and takes the whole image back, not just the
        // rectangle. The result reports the blend alone.
        convertToFormat(entry);
        return result;
    }
    if (src.isHalfFormat() || src.isCompressedFormat() || src.isCombinedFormat()) {
        Image copy;
        copy.assignFrom(src);
        // Keeping the source's own channel count lets a source with an extra alpha channel still
        // reach blendAlpha. The copy must end up plain, or the call below would enter this branch
        // again without end. Plain sources of another element class aren't converted and fail at
        // the kernel choice.
        if (!copy.isLoaded() || !copy.convertToFormat(getFormatWithChannels(src.getNumChannels(), format)) ||
            copy.isCompressedFormat() || copy.isCombinedFormat() || copy.isHalfFormat()) {
            Log::error("Image::blend(): image can't be converted for blending\n");
            return 0;
        }
        return blend(copy, x, y, src_x, src_y, width, height, weight, safe);
    }
    int64_t X = x, Y = y, SX = src_x, SY = src_y, W = width, H = height;
    // After clipping, the rectangle check below can't fail; without it, a rectangle reaching
    // outside either image is an error.
    if (safe) clipRectangle(*this, src, X, Y, SX, SY, W, H);
    // Chosen before the empty test, so an unsupported pair of formats fails even when nothing is
    // left to blend.
    const RowKernel kernel = chooseKernel(format, src.format);
    if (!kernel) {
        Log::error("Image::blend(): can't blend %s and %s images\n", getFormatNameOrUnknown(format),
                   getFormatNameOrUnknown(src.format));
        return 0;
    }
    if (!rectangleFits(*this, src, X, Y, SX, SY, W, H)) {
        Log::error("Image::blend(): bad rectangle\n");
        return 0;
    }
    if (W == 0 || H == 0) return 1;
    // Two sizes are needed, as the source pixel is larger when it carries the extra alpha channel.
    const int64_t pixel = getPixelSize(), source_pixel = src.getPixelSize();
    for (int64_t row = 0; row < H; row++) {
        // In an image 64 pixels wide, X 3, Y 2 and row 1 start at pixel 3 * 64 + 3 = 195.
        kernel(data + ((Y + row) * int64_t(this->width) + X) * pixel,
               src.data + ((SY + row) * int64_t(src.width) + SX) * source_pixel, W, weight);
    }
    return 1;
}

// Unlike blend, this converts and clips nothing: the formats must be identical and the rectangle
// must fit as given. A 0 means either a mismatch or an error, and only the log tells them apart.
int Image::compare(const Image &src, int x, int y, int src_x, int src_y, int width, int height,
                   int threshold) const {
    if (!isLoaded() || !src.isLoaded()) {
        Log::error("Image::compare(): image is not loaded\n");
        return 0;
    }
    // This also keeps the format within the bounds of rowTests.
    if (format < IMAGE_FORMAT_R8 || format > IMAGE_FORMAT_RGBA16) {
        Log::error("Image::compare(): can't compare %s image\n", getFormatNameOrUnknown(format));
        return 0;
    }
    if (src.format != format) {
        Log::error("Image::compare(): can't compare %s and %s images\n", getFormatNameOrUnknown(format),
                   getFormatNameOrUnknown(src.format));
        return 0;
    }
    if (!rectangleFits(*this, src, x, y, src_x, src_y, width, height)) {
        Log::error("Image::compare(): bad rectangle\n");
        return 0;
    }
    const RowTest test = rowTests[format];
    const int64_t pixel = getPixelSize();
    for (int64_t row = 0; row < height; row++) {
        // The first row that differs ends the search. An empty rectangle has no values to differ,
        // so it compares as equal.
        if (!test(data + ((y + row) * int64_t(this->width) + x) * pixel,
                  src.data + ((src_y + row) * int64_t(src.width) + src_x) * pixel, width, threshold))
            return 0;
    }
    return 1;
}

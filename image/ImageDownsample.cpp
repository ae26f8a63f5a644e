// Image::downsample: one mip level from the one above it, a 2x2 (2x2x2 in
// 3D) footprint per destination pixel. The kernels only ever see unsigned
// 16-bit or float channels; createMipmaps brings every format to one of them.
#include <cmath>
#include <cstdint>

#include "image/Image.h"

namespace {

enum class Mode { POINT, LINEAR, GAMMA };

// A gamma sample: the channel in 0..1 (16-bit) or as stored (float), never
// below 0, raised to the gamma.
inline float toLinear(uint16_t value, float gamma) {
    return std::pow(static_cast<float>(value) * (1.0f / 65535.0f), gamma);
}
inline float toLinear(float value, float gamma) {
    return std::pow(std::fmax(value, 0.0f), gamma);
}

// Back from the mean of the powers. The 16-bit store clamps in floating
// point first (NaN to 0), so no value converts out of range.
inline void fromLinear(float mean, float inverse, uint16_t &out) {
    const float value = std::pow(std::fmax(mean, 0.0f), inverse) * 65535.0f;
    out = !(value > 0.0f) ? 0 : value >= 65535.0f ? 65535 : static_cast<uint16_t>(value);
}
inline void fromLinear(float mean, float inverse, float &out) {
    out = std::pow(std::fmax(mean, 0.0f), inverse);
}

// The samples of one destination pixel in the kernel's order: (x+1, y),
// (x, y), (x, y+1), (x+1, y+1), then the same four one slice further.
template <class T, bool VOLUME, Mode MODE>
void downsampleLevel(T *dst, const T *src, int64_t w, int64_t h, int64_t d, int64_t C, float gamma) {
    const int64_t dw = w > 1 ? w >> 1 : 1, dh = h > 1 ? h >> 1 : 1, dd = VOLUME && d > 1 ? d >> 1 : 1;
    // A side of 1 takes the pixel itself as its neighbour.
    const int64_t ox = w > 1 ? C : 0, oy = h > 1 ? w * C : 0, oz = VOLUME && d > 1 ? w * h * C : 0;
    const int64_t offsets[8] = {ox, 0, oy, ox + oy, ox + oz, oz, oy + oz, ox + oy + oz};
    constexpr int N = VOLUME ? 8 : 4;
    const float inverse = 1.0f / gamma;
    for (int64_t z = 0; z < dd; z++) {
        for (int64_t y = 0; y < dh; y++) {
            const T *row = src + ((2 * z * h + 2 * y) * w) * C;
            for (int64_t x = 0; x < dw; x++, dst += C) {
                const T *s = row + 2 * x * C;
                for (int64_t c = 0; c < C; c++) {
                    if constexpr (MODE == Mode::POINT) {
                        dst[c] = s[c];
                    } else if constexpr (MODE == Mode::GAMMA) {
                        float sum = 0.0f;
                        for (int i = 0; i < N; i++) sum += toLinear(s[offsets[i] + c], gamma);
                        fromLinear(sum * (VOLUME ? 0.125f : 0.25f), inverse, dst[c]);
                    } else if constexpr (sizeof(T) == 2) {
                        uint32_t sum = 0;
                        for (int i = 0; i < N; i++) sum += s[offsets[i] + c];
                        dst[c] = static_cast<T>(sum >> (VOLUME ? 3 : 2));
                    } else {
                        float sum = s[offsets[0] + c];
                        for (int i = 1; i < N; i++) sum += s[offsets[i] + c];
                        dst[c] = sum * (VOLUME ? 0.125f : 0.25f);
                    }
                }
            }
        }
    }
}

// Gamma exactly 1 (or not a number) takes the plain average.
template <class T, bool VOLUME>
void downsampleAny(T *dst, const T *src, int w, int h, int d, int C, int filter, float gamma) {
    if (w < 1 || h < 1 || d < 1 || C < 1) return;
    if (filter == Image::IMAGE_FILTER_POINT)
        downsampleLevel<T, VOLUME, Mode::POINT>(dst, src, w, h, d, C, gamma);
    else if (gamma == 1.0f || std::isnan(gamma))
        downsampleLevel<T, VOLUME, Mode::LINEAR>(dst, src, w, h, d, C, gamma);
    else
        downsampleLevel<T, VOLUME, Mode::GAMMA>(dst, src, w, h, d, C, gamma);
}

}  // namespace

void Image::downsample(uint16_t *destination, const uint16_t *source, int width, int height, int channels,
                       int filter, float gamma) {
    downsampleAny<uint16_t, false>(destination, source, width, height, 1, channels, filter, gamma);
}

void Image::downsample(float *destination, const float *source, int width, int height, int channels, int filter,
                       float gamma) {
    downsampleAny<float, false>(destination, source, width, height, 1, channels, filter, gamma);
}

void Image::downsample(uint16_t *destination, const uint16_t *source, int width, int height, int depth,
                       int channels, int filter, float gamma) {
    downsampleAny<uint16_t, true>(destination, source, width, height, depth, channels, filter, gamma);
}

void Image::downsample(float *destination, const float *source, int width, int height, int depth, int channels,
                       int filter, float gamma) {
    downsampleAny<float, true>(destination, source, width, height, depth, channels, filter, gamma);
}

// Image::apply_kernel: the k x k convolution behind Image::sharpen. Each tap
// is a bilinear read of the level at a float position clamped to the level,
// optionally in a gamma domain; with only_lightness the result keeps the hue
// and saturation of the unfiltered pixel and takes only its lightness.
#include <cmath>
#include <type_traits>
#include <vector>

#include "image/Image.h"

using Orvanel::Math::dvec4;
using Orvanel::Math::vec4;

namespace {

// Clamps with NaN going to the lower bound, so a NaN radius or intensity
// gives defined positions and stores.
inline float clampf(float v, float lo, float hi) {
    return v > lo ? (v < hi ? v : hi) : lo;
}

struct Hsl {
    float h, s, l;
};

// Hue, saturation and lightness of a colour in 0..1. The small epsilon
// keeps grey (chroma 0) from dividing by zero.
Hsl toHsl(float r, float g, float b) {
    const float eps = 1e-6f;
    vec4 p, q;
    if (g < b) p.x = b, p.y = g, p.z = -1.0f, p.w = 2.0f / 3.0f;
    else p.x = g, p.y = b, p.z = 0.0f, p.w = -1.0f / 3.0f;
    if (r < p.x) q.x = p.x, q.y = p.y, q.z = p.w, q.w = r;
    else q.x = r, q.y = p.y, q.z = p.z, q.w = p.x;
    const float c = q.x - std::fmin(q.w, q.y);
    Hsl out;
    out.h = std::fabs((q.w - q.y) / (6.0f * c + eps) + q.z);
    out.l = q.x - c / 2.0f;
    // The float nearest to 1 + 1e-6.
    out.s = c / (1.0000009536743164f - std::fabs(2.0f * out.l - 1.0f));
    return out;
}

// The filtered colour's lightness with the unfiltered colour's hue and
// saturation, written back into acc's red, green and blue.
void keepLightnessOnly(vec4 &acc, const dvec4 &unfiltered) {
    auto unit = [](double v) { return static_cast<float>(v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0); };
    const Hsl before = toHsl(unit(unfiltered.x), unit(unfiltered.y), unit(unfiltered.z));
    const Hsl after = toHsl(clampf(acc.x, 0.0f, 1.0f), clampf(acc.y, 0.0f, 1.0f), clampf(acc.z, 0.0f, 1.0f));
    const float h = clampf(before.h, 0.0f, 1.0f), s = clampf(before.s, 0.0f, 1.0f);
    const float l = clampf(after.l, 0.0f, 1.0f);
    const float t[3] = {clampf(std::fabs(6.0f * h - 3.0f) - 1.0f, 0.0f, 1.0f),
                        clampf(2.0f - std::fabs(6.0f * h - 2.0f), 0.0f, 1.0f),
                        clampf(2.0f - std::fabs(6.0f * h - 4.0f), 0.0f, 1.0f)};
    const float chroma = 1.0f - std::fabs(2.0f * l - 1.0f);
    for (int i = 0; i < 3; i++) acc[i] = (t[i] - 0.5f) * chroma * s + l;
}

// Level-wide constants of one apply_kernel call.
struct KernelRun {
    int w, h, half, channels;
    float step, centreWeight, otherWeight, gamma;
    int centre;
    int64_t pixelOffset;  // where the level starts, in pixels
};

// One tap position along an axis: the two pixels the bilinear read blends
// (the second wraps to 0 past the last one, where its weight is 0) and the
// fraction between them.
struct Tap {
    int i0, i1;
    float f;
};

// The taps of every position 0..n-1 along an axis, clamped in float to the
// level (NaN to 0): position p's taps start at p * (2 half + 1).
std::vector<Tap> tapsAlong(int n, const KernelRun &run) {
    const int count = 2 * run.half + 1;
    const float top = static_cast<float>(n - 1);
    std::vector<Tap> taps(static_cast<size_t>(n) * count);
    for (int p = 0; p < n; p++)
        for (int k = -run.half; k <= run.half; k++) {
            const float s = clampf(static_cast<float>(p) + static_cast<float>(k) * run.step, 0.0f, top);
            Tap &tap = taps[static_cast<size_t>(p) * count + (k + run.half)];
            tap.i0 = static_cast<int>(floorf(s));
            tap.i1 = tap.i0 + 1 < n ? tap.i0 + 1 : 0;
            tap.f = s - static_cast<float>(tap.i0);
        }
    return taps;
}

// The level's values as the image's pixel reads give them: the 2x2 blend of
// the raw elements in float, integers rounded to the nearest, ties to even
// (adding and taking away 2^23 does that for 0..2^23 in the default
// rounding mode, and blends of 0..65535 with weights in 0..1 stay there),
// and then normalised (uchar and ushort times 1/255 or 1/65535).
template <class S>
struct LevelReader {
    const S *level;
    int w, C;
    float scale;
    // Channels 0..C-1 into out.
    void read(const Tap &tx, const Tap &ty, float *out) const {
        const float wx = tx.f, wy = ty.f;
        const float weights[4] = {(1.0f - wx) * (1.0f - wy), wx * (1.0f - wy), (1.0f - wx) * wy, wx * wy};
        const int64_t r0 = int64_t(ty.i0) * w, r1 = int64_t(ty.i1) * w;
        const S *p00 = level + (r0 + tx.i0) * C, *p10 = level + (r0 + tx.i1) * C;
        const S *p01 = level + (r1 + tx.i0) * C, *p11 = level + (r1 + tx.i1) * C;
        for (int c = 0; c < C; c++) {
            float sum = static_cast<float>(p00[c]) * weights[0];
            sum += static_cast<float>(p10[c]) * weights[1];
            sum += static_cast<float>(p01[c]) * weights[2];
            sum += static_cast<float>(p11[c]) * weights[3];
            if constexpr (std::is_same_v<S, float>) out[c] = sum;
            else {
                const float top = std::is_same_v<S, uint8_t> ? 255.0f : 65535.0f;
                const float rounded = (sum + 0x1p23f) - 0x1p23f;
                out[c] = (rounded < top ? rounded : top) * scale;
            }
        }
    }
};

template <class T, class S, class Unfiltered>
void convolve(T *dst, const KernelRun &run, const LevelReader<S> &reader, int only_lightness,
              const Unfiltered &unfiltered) {
    const bool gamma = run.gamma != 1.0f;
    const int count = 2 * run.half + 1;
    const std::vector<Tap> xs = tapsAlong(run.w, run), ys = tapsAlong(run.h, run);
    // Channels the format lacks read as the pixel reads give them: colour 0,
    // alpha one.
    const float one = std::is_same_v<S, float> ? 1.0f : (std::is_same_v<S, uint8_t> ? 255.0f : 65535.0f) * reader.scale;
    const float missing[4] = {0.0f, 0.0f, 0.0f, one};
    float lacking[4];
    for (int i = 0; i < 4; i++) lacking[i] = gamma ? powf(missing[i], run.gamma) : missing[i];
    for (int y = 0; y < run.h; y++) {
        for (int x = 0; x < run.w; x++) {
            vec4 acc;
            for (int ky = 0; ky < count; ky++) {
                const Tap &ty = ys[static_cast<size_t>(y) * count + ky];
                for (int kx = 0; kx < count; kx++) {
                    const Tap &tx = xs[static_cast<size_t>(x) * count + kx];
                    const float weight = kx == run.centre && ky == run.centre ? run.centreWeight : run.otherWeight;
                    float v[4] = {lacking[0], lacking[1], lacking[2], lacking[3]};
                    reader.read(tx, ty, v);
                    if (gamma)
                        for (int i = 0; i < reader.C; i++) v[i] = powf(v[i] > 0.0f ? v[i] : 0.0f, run.gamma);
                    for (int i = 0; i < 4; i++) acc[i] += weight * v[i];
                }
            }
            if (gamma)
                for (int i = 0; i < 4; i++) acc[i] = powf(acc[i] > 0.0f ? acc[i] : 0.0f, 1.0f / run.gamma);
            if (only_lightness) keepLightnessOnly(acc, unfiltered(run.pixelOffset + int64_t(y) * run.w + x));
            T *out = dst + (int64_t(y) * run.w + x) * run.channels;
            for (int i = 0; i < run.channels; i++) {
                const float a = clampf(acc[i], 0.0f, 1.0f);
                if constexpr (std::is_same_v<T, uint8_t>) out[i] = static_cast<T>(a * 255.0f);
                else if constexpr (std::is_same_v<T, uint16_t>) out[i] = static_cast<T>(a * 65535.0f);
                else out[i] = a;
            }
        }
    }
}

}  // namespace

// Level-wide constants from the arguments, then the convolution with the
// reader of the image's element type. Only uchar, ushort and float images
// are read (the filter driver converts every other format first); for any
// other format dst is left as it is.
template <class T>
static int kernelOn(const Image &image, T *dst, int mipmap, int layer, const Image::KernelDescription &kernel,
                    int k, float radius, float gamma, int only_lightness) {
    KernelRun run;
    run.w = image.getWidth(mipmap), run.h = image.getHeight(mipmap), run.half = k > 1 ? k / 2 : 0;
    run.channels = image.getNumChannels();
    run.step = run.half ? radius / static_cast<float>(run.half) : 0.0f;
    run.centreWeight = kernel.strength + 1.0f;
    run.otherWeight = kernel.taps > 1 ? -kernel.strength / static_cast<float>(kernel.taps - 1) : 0.0f;
    run.centre = kernel.centre, run.gamma = gamma;
    run.pixelOffset = image.getLayerOffset(layer, mipmap) / image.getPixelSize();
    const unsigned char *level = image.data + image.getLayerOffset(layer, mipmap);
    auto unfiltered = [&](int64_t index) {
        dvec4 value;
        image.get(static_cast<int>(index), value);
        return value;
    };
    const int C = run.channels;
    if (image.isUCharFormat() && !image.isCompressedFormat())
        convolve(dst, run, LevelReader<uint8_t>{level, run.w, C, 1.0f / 255.0f}, only_lightness, unfiltered);
    else if (image.isUShortFormat())
        convolve(dst, run, LevelReader<uint16_t>{reinterpret_cast<const uint16_t *>(level), run.w, C,
                                                 1.0f / 65535.0f},
                 only_lightness, unfiltered);
    else if (image.isFloatFormat())
        convolve(dst, run, LevelReader<float>{reinterpret_cast<const float *>(level), run.w, C, 1.0f},
                 only_lightness, unfiltered);
    return 1;
}

int Image::apply_kernel(uint8_t *dst, int mipmap, int layer, const KernelDescription &kernel, int k, float radius,
                        float gamma, int only_lightness) const {
    return kernelOn(*this, dst, mipmap, layer, kernel, k, radius, gamma, only_lightness);
}
int Image::apply_kernel(uint16_t *dst, int mipmap, int layer, const KernelDescription &kernel, int k, float radius,
                        float gamma, int only_lightness) const {
    return kernelOn(*this, dst, mipmap, layer, kernel, k, radius, gamma, only_lightness);
}
int Image::apply_kernel(float *dst, int mipmap, int layer, const KernelDescription &kernel, int k, float radius,
                        float gamma, int only_lightness) const {
    return kernelOn(*this, dst, mipmap, layer, kernel, k, radius, gamma, only_lightness);
}

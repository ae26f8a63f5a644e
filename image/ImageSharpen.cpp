// Image::apply_kernel: the k x k convolution behind Image::sharpen. Each tap
// is a bilinear read of the level at a float position clamped to the level,
// optionally in a gamma domain; with only_lightness the result keeps the hue
// and saturation of the unfiltered pixel and takes only its lightness.
#include <cmath>
#include <type_traits>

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

template <class T, class Sample, class Unfiltered>
void convolve(T *dst, const KernelRun &run, int format, int only_lightness, const Sample &sample,
              const Unfiltered &unfiltered) {
    const bool gamma = run.gamma != 1.0f;
    const float maxX = static_cast<float>(run.w - 1), maxY = static_cast<float>(run.h - 1);
    for (int y = 0; y < run.h; y++) {
        for (int x = 0; x < run.w; x++) {
            vec4 acc;
            for (int ky = -run.half; ky <= run.half; ky++) {
                const float sy = clampf(static_cast<float>(y) + static_cast<float>(ky) * run.step, 0.0f, maxY);
                for (int kx = -run.half; kx <= run.half; kx++) {
                    const float sx = clampf(static_cast<float>(x) + static_cast<float>(kx) * run.step, 0.0f, maxX);
                    const bool centre = kx + run.half == run.centre && ky + run.half == run.centre;
                    const float weight = centre ? run.centreWeight : run.otherWeight;
                    vec4 v = Image::unpack_pixel(format, sample(sx, sy));
                    for (int i = 0; i < 4; i++) {
                        if (gamma) v[i] = powf(v[i] > 0.0f ? v[i] : 0.0f, run.gamma);
                        acc[i] += weight * v[i];
                    }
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

// Level-wide constants from the arguments, then the convolution. `sample`
// is the pixel layer's bilinear read (in float on the raw words, integers
// rounded ties to even), which only a member can reach.
template <class T, class Sample>
int kernelOn(const Image &image, T *dst, int mipmap, int layer, const Image::KernelDescription &kernel, int k,
             float radius, float gamma, int only_lightness, const Sample &sample) {
    KernelRun run;
    run.w = image.getWidth(mipmap), run.h = image.getHeight(mipmap), run.half = k / 2;
    run.channels = image.getNumChannels();
    run.step = run.half ? radius / static_cast<float>(run.half) : 0.0f;
    run.centreWeight = kernel.strength + 1.0f;
    run.otherWeight = kernel.taps > 1 ? -kernel.strength / static_cast<float>(kernel.taps - 1) : 0.0f;
    run.centre = kernel.centre, run.gamma = gamma;
    run.pixelOffset = image.getLayerOffset(layer, mipmap) / image.getPixelSize();
    convolve(
        dst, run, image.format, only_lightness, [&](float sx, float sy) { return sample(sx, sy, run.pixelOffset); },
        [&](int64_t index) {
            dvec4 value;
            image.get(static_cast<int>(index), value);
            return value;
        });
    return 1;
}

}  // namespace

int Image::apply_kernel(uint8_t *dst, int mipmap, int layer, const KernelDescription &kernel, int k, float radius,
                        float gamma, int only_lightness) const {
    return kernelOn(*this, dst, mipmap, layer, kernel, k, radius, gamma, only_lightness,
                    [&](float x, float y, int64_t offset) { return bilinear(x, y, offset, mipmap); });
}
int Image::apply_kernel(uint16_t *dst, int mipmap, int layer, const KernelDescription &kernel, int k, float radius,
                        float gamma, int only_lightness) const {
    return kernelOn(*this, dst, mipmap, layer, kernel, k, radius, gamma, only_lightness,
                    [&](float x, float y, int64_t offset) { return bilinear(x, y, offset, mipmap); });
}
int Image::apply_kernel(float *dst, int mipmap, int layer, const KernelDescription &kernel, int k, float radius,
                        float gamma, int only_lightness) const {
    return kernelOn(*this, dst, mipmap, layer, kernel, k, radius, gamma, only_lightness,
                    [&](float x, float y, int64_t offset) { return bilinear(x, y, offset, mipmap); });
}

// The box passes of Image::blur: a clamp-to-edge running sum along rows
// (box_blur_x) or columns (box_blur_y), linear when gamma is 1.0f and in a
// gamma-linearised domain otherwise. Each pass costs the same per pixel
// whatever the radius.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "image/Image.h"

namespace {

template <typename T>
struct Element;
template <>
struct Element<uint8_t> {
    using Sum = int64_t;
    static constexpr double scale = 1.0 / 255.0;
    static constexpr double top = 255.0;
};
template <>
struct Element<uint16_t> {
    using Sum = int64_t;
    static constexpr double scale = 1.0 / 65535.0;
    static constexpr double top = 65535.0;
};
template <>
struct Element<float> {
    using Sum = float;
    static constexpr double scale = 1.0;
    static constexpr double top = 1.0;
};

// Linear domain: 64-bit integer sums (32 bits overflow for 16-bit data past
// radius 16383; wherever they sufficed the results are the same) or float sums.
template <typename T>
struct Linear {
    using Sum = typename Element<T>::Sum;
    Sum divisor;
    float inverse;
    explicit Linear(int64_t r) : divisor(Sum(2 * r + 1)), inverse(1.0f / float(2 * r + 1)) {}
    Sum in(T v) const { return Sum(v); }
    T out(Sum sum) const {
        if constexpr (std::is_same_v<T, float>) return sum * inverse;
        else return T(sum / divisor);
    }
};

// Gamma domain in doubles. The conversion back is guarded so that gamma 0,
// negative or NaN (infinite or NaN results) cannot convert out of range.
template <typename T>
struct Gamma {
    using Sum = double;
    double gamma, inverse_gamma, inverse;
    Gamma(int64_t r, float g) : gamma(g), inverse_gamma(1.0 / double(g)), inverse(1.0 / double(2 * r + 1)) {}
    double in(T v) const {
        double x = double(v) * Element<T>::scale;
        return pow(x > 0.0 ? x : 0.0, gamma);
    }
    T out(double sum) const {
        double a = sum * inverse;
        double p = pow(a > 0.0 ? a : 0.0, inverse_gamma);
        if constexpr (std::is_same_v<T, float>) return float(p);
        else {
            double v = p * Element<T>::top;
            if (!(v >= 0.0)) return 0;
            if (v >= Element<T>::top) return T(Element<T>::top);
            return T(v);
        }
    }
};

// One line of n pixels, `step` elements apart, for each of `channels`.
template <typename T, typename Domain>
void passLine(T *dst, const T *src, int64_t n, int64_t step, int channels, int64_t r, const Domain &domain) {
    using Sum = typename Domain::Sum;
    for (int c = 0; c < channels; c++) {
        auto at = [&](int64_t i) { return domain.in(src[i * step + c]); };
        int64_t m = r < n - 1 ? r : n - 1;
        Sum sum = Sum(r + 1) * at(0);
        for (int64_t k = 1; k <= m; k++) sum += at(k);
        sum += Sum(r - m) * at(n - 1);
        Sum leaving = at(0);
        dst[c] = domain.out(sum);
        for (int64_t i = 1; i < n; i++) {
            sum += at(i + r < n - 1 ? i + r : n - 1);
            sum -= leaving;
            leaving = at(i - r > 0 ? i - r : 0);
            dst[i * step + c] = domain.out(sum);
        }
    }
}

template <typename T, typename Domain>
void pass(T *dst, const T *src, int width, int height, int channels, bool vertical, const Domain &domain, int64_t r) {
    int64_t row = int64_t(width) * channels;
    if (vertical) {
        for (int x = 0; x < width; x++)
            passLine(dst + int64_t(x) * channels, src + int64_t(x) * channels, height, row, channels, r, domain);
    } else {
        for (int y = 0; y < height; y++) passLine(dst + y * row, src + y * row, width, channels, channels, r, domain);
    }
}

template <typename T>
void boxPass(T *dst, const T *src, int width, int height, int radius, int channels, float gamma, bool vertical) {
    if (width < 1 || height < 1 || channels < 1 || radius < 0) return;
    if (gamma == 1.0f) pass(dst, src, width, height, channels, vertical, Linear<T>(radius), radius);
    else pass(dst, src, width, height, channels, vertical, Gamma<T>(radius, gamma), radius);
}

}  // namespace

void Image::box_blur_y(uint8_t *d, const uint8_t *s, int w, int h, int r, int c, float g) { boxPass(d, s, w, h, r, c, g, true); }
void Image::box_blur_y(uint16_t *d, const uint16_t *s, int w, int h, int r, int c, float g) { boxPass(d, s, w, h, r, c, g, true); }
void Image::box_blur_y(float *d, const float *s, int w, int h, int r, int c, float g) { boxPass(d, s, w, h, r, c, g, true); }
void Image::box_blur_x(uint8_t *d, const uint8_t *s, int w, int h, int r, int c, float g) { boxPass(d, s, w, h, r, c, g, false); }
void Image::box_blur_x(uint16_t *d, const uint16_t *s, int w, int h, int r, int c, float g) { boxPass(d, s, w, h, r, c, g, false); }
void Image::box_blur_x(float *d, const float *s, int w, int h, int r, int c, float g) { boxPass(d, s, w, h, r, c, g, false); }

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
// The integer quotient is truncated; it comes from a multiplication by the
// reciprocal corrected by one either way, which is exact for sums below
// 2^53 (they stay below 65535 x 2^32) and much cheaper than a division.
template <typename T>
struct Linear {
    using Sum = typename Element<T>::Sum;
    Sum divisor;
    float inverse;
    double reciprocal;
    explicit Linear(int64_t r)
        : divisor(Sum(2 * r + 1)), inverse(1.0f / float(2 * r + 1)), reciprocal(1.0 / double(2 * r + 1)) {}
    Sum in(T v) const { return Sum(v); }
    T out(Sum sum) const {
        if constexpr (std::is_same_v<T, float>) return sum * inverse;
        else {
            Sum q = Sum(double(sum) * reciprocal);
            if (q * divisor > sum) q--;
            else if ((q + 1) * divisor <= sum) q++;
            return T(q);
        }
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

// Channels c0 .. c0 + K - 1 of one row of n pixels of `channels` elements,
// all K running sums side by side so the row is read once, in order.
template <int K, typename T, typename Domain>
void passRow(T *dst, const T *src, int64_t n, int channels, int c0, int64_t r, const Domain &domain) {
    using Sum = typename Domain::Sum;
    auto at = [&](int64_t i, int c) { return domain.in(src[i * channels + c0 + c]); };
    const int64_t m = r < n - 1 ? r : n - 1;
    Sum sum[K], leaving[K];
    for (int c = 0; c < K; c++) {
        sum[c] = Sum(r + 1) * at(0, c);
        for (int64_t k = 1; k <= m; k++) sum[c] += at(k, c);
        sum[c] += Sum(r - m) * at(n - 1, c);
        leaving[c] = at(0, c);
        dst[c0 + c] = domain.out(sum[c]);
    }
    for (int64_t i = 1; i < n; i++) {
        const int64_t entering = i + r < n - 1 ? i + r : n - 1, next = i - r > 0 ? i - r : 0;
        for (int c = 0; c < K; c++) {
            sum[c] += at(entering, c);
            sum[c] -= leaving[c];
            leaving[c] = at(next, c);
            dst[i * channels + c0 + c] = domain.out(sum[c]);
        }
    }
}

// A row in groups of at most four channels, each with its sums fixed in
// number so the compiler can keep them in registers.
template <typename T, typename Domain>
void passLine(T *dst, const T *src, int64_t n, int channels, int64_t r, const Domain &domain) {
    for (int c0 = 0; c0 < channels; c0 += 4) {
        switch (channels - c0 < 4 ? channels - c0 : 4) {
            case 1: passRow<1>(dst, src, n, channels, c0, r, domain); break;
            case 2: passRow<2>(dst, src, n, channels, c0, r, domain); break;
            case 3: passRow<3>(dst, src, n, channels, c0, r, domain); break;
            default: passRow<4>(dst, src, n, channels, c0, r, domain); break;
        }
    }
}

// Columns walked row by row: the sums of up to CHUNK elements of a row at a
// time live on the stack, so the pass reads memory in order instead of one
// column at a time. Per element the arithmetic is that of passRow.
constexpr int64_t CHUNK = 512;

template <typename T, typename Domain>
void passColumns(T *dst, const T *src, int64_t n, int64_t row, int64_t r, const Domain &domain) {
    using Sum = typename Domain::Sum;
    Sum sums[CHUNK], leaving[CHUNK];
    const int64_t m = r < n - 1 ? r : n - 1;
    for (int64_t first = 0; first < row; first += CHUNK) {
        const int64_t count = row - first < CHUNK ? row - first : CHUNK;
        const T *top = src + first, *bottom = src + (n - 1) * row + first;
        for (int64_t e = 0; e < count; e++) sums[e] = Sum(r + 1) * domain.in(top[e]);
        for (int64_t k = 1; k <= m; k++)
            for (int64_t e = 0; e < count; e++) sums[e] += domain.in(top[k * row + e]);
        for (int64_t e = 0; e < count; e++) {
            sums[e] += Sum(r - m) * domain.in(bottom[e]);
            leaving[e] = domain.in(top[e]);
            dst[first + e] = domain.out(sums[e]);
        }
        for (int64_t i = 1; i < n; i++) {
            const T *entering = src + (i + r < n - 1 ? i + r : n - 1) * row + first;
            const T *next = src + (i - r > 0 ? i - r : 0) * row + first;
            T *out = dst + i * row + first;
            for (int64_t e = 0; e < count; e++) {
                sums[e] += domain.in(entering[e]);
                sums[e] -= leaving[e];
                leaving[e] = domain.in(next[e]);
                out[e] = domain.out(sums[e]);
            }
        }
    }
}

template <typename T, typename Domain>
void pass(T *dst, const T *src, int width, int height, int channels, bool vertical, const Domain &domain, int64_t r) {
    int64_t row = int64_t(width) * channels;
    if (vertical) passColumns(dst, src, height, row, r, domain);
    else
        for (int y = 0; y < height; y++) passLine(dst + y * row, src + y * row, width, channels, r, domain);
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

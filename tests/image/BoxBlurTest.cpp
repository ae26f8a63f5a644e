// The box passes against a brute-force clamped-window average: exact for the
// integer linear kernels, within one unit for gamma kernels and float sums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "image/Image.h"

namespace {

// Full scale of a component type: integer values are divided by it before the gamma curve and
// multiplied by it afterwards, while float already counts 1.0 as full.
template <typename T>
double top() {
    return std::is_same_v<T, uint8_t> ? 255.0 : std::is_same_v<T, uint16_t> ? 65535.0 : 1.0;
}

// Output at (x, y, c) of the pass straight from its definition.
template <typename T>
double reference(const std::vector<T> &src, int w, int h, int C, int r, float gamma, bool vertical, int x, int y,
                 int c) {
    int n = vertical ? h : w;
    int at = vertical ? y : x;
    double sum = 0;
    long long isum = 0;
    for (int k = at - r; k <= at + r; k++) {
        // A position past either end reads the edge pixel again. For {0, 255} with radius 1 the
        // window at 0 reads 0, 0, 255, whose average is 85.
        int i = k < 0 ? 0 : k > n - 1 ? n - 1 : k;
        T v = src[((vertical ? i : y) * w + (vertical ? x : i)) * C + c];
        // The integer total keeps the linear average exact; it is read only for the integer types.
        isum += (long long)v;
        double lin = double(v) / (std::is_same_v<T, float> ? 1.0 : top<T>());
        // Negative floats count as 0 here, since a fractional power of a negative number is NaN.
        sum += gamma == 1.0f ? double(v) : pow(lin > 0 ? lin : 0, double(gamma));
    }
    if (gamma == 1.0f) {
        if constexpr (std::is_same_v<T, float>) return sum / (2 * r + 1);
        else return double(isum / (2 * r + 1));
    }
    double p = pow(sum / (2 * r + 1), 1.0 / gamma);
    // Integers are cut, not rounded: {0, 255} with radius 1 and gamma 2 averages 1/3 at the first
    // pixel, and sqrt(1/3) x 255 = 147.2 gives 147.
    return std::is_same_v<T, float> ? p : trunc(p * top<T>());
}

template <typename T>
void checkRandomLines(std::mt19937 &rng) {
    for (int round = 0; round < 300; round++) {
        // The radius goes up to 50 but a line has at most 40 pixels, so some windows hang over
        // both ends at once.
        int n = 1 + int(rng() % 40), lines = 1 + int(rng() % 3), C = 1 + int(rng() % 6), r = int(rng() % 51);
        float gamma = round % 3 == 0 ? 2.2f : round % 3 == 1 ? 1.0f : 0.5f;
        for (bool vertical : {false, true}) {
            int w = vertical ? lines : n, h = vertical ? n : lines;
            std::vector<T> src(size_t(w) * h * C), dst(src.size());
            // The modulus is formed in 32 bits, where 65535 + 1 does not wrap to 0, so integers
            // cover their whole range.
            for (T &v : src) v = std::is_same_v<T, float> ? T((rng() % 1000) / 999.0) : T(rng() % (uint32_t(top<T>()) + 1));
            if (vertical) Image::box_blur_y(dst.data(), src.data(), w, h, r, C, gamma);
            else Image::box_blur_x(dst.data(), src.data(), w, h, r, C, gamma);
            // With gamma, a tiny difference before the cut can move an integer result by one whole
            // step.
            double unit = std::is_same_v<T, float> ? 1e-5 : 1.0;
            bool exact = gamma == 1.0f && !std::is_same_v<T, float>;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    for (int c = 0; c < C; c++) {
                        double want = reference(src, w, h, C, r, gamma, vertical, x, y, c);
                        double got = double(dst[(size_t(y) * w + x) * C + c]);
                        if (exact) ASSERT_EQ(got, want) << n << " " << r << " " << C;
                        else ASSERT_NEAR(got, want, unit) << n << " " << r << " " << C << " " << gamma;
                    }
        }
    }
}

// The seed is fixed and one generator feeds the three types in turn, so changing the draws of one
// type changes the data of those after it.
TEST(BoxBlurTest, RunningSumsEqualBruteForceWindows) {
    std::mt19937 rng(12345);
    checkRandomLines<uint8_t>(rng);
    checkRandomLines<uint16_t>(rng);
    checkRandomLines<float>(rng);
}

// Rows longer than the vertical pass's chunk of column sums, and more than
// four channels for the horizontal one.
TEST(BoxBlurTest, WideLevels) {
    std::mt19937 rng(99);
    const int w = 300, h = 7, C = 3;
    std::vector<uint16_t> src(size_t(w) * h * C), dst(src.size());
    for (uint16_t &v : src) v = uint16_t(rng());
    for (int r : {0, 2, 9})
        for (bool vertical : {false, true}) {
            if (vertical) Image::box_blur_y(dst.data(), src.data(), w, h, r, C, 1.0f);
            else Image::box_blur_x(dst.data(), src.data(), w, h, r, C, 1.0f);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    for (int c = 0; c < C; c++)
                        ASSERT_EQ(dst[(size_t(y) * w + x) * C + c], reference(src, w, h, C, r, 1.0f, vertical, x, y, c))
                            << r << " " << vertical << " " << x << " " << y;
        }
}

TEST(BoxBlurTest, WorkedExamples) {
    const struct {
        std::vector<uint8_t> in;
        int radius;
        float gamma;
        std::vector<uint8_t> out;
    } cases[] = {
        {{0, 255, 0}, 1, 1.0f, {85, 85, 85}},
        {{0, 0, 1}, 1, 1.0f, {0, 0, 0}},
        {{0, 255}, 1, 2.0f, {147, 208}},
        {{0, 255}, 1, 1.0f, {85, 170}},
        {{0, 255}, 10, 1.0f, {121, 133}},
        {{9}, 5, 1.0f, {9}},
    };
    // Each line runs once as a row and once as a column and must give the same result. For {0,
    // 255} with radius 10, the first window holds 11 zeros and 10 times 255: 2550 / 21 = 121.
    for (const auto &c : cases) {
        std::vector<uint8_t> out(c.in.size());
        Image::box_blur_x(out.data(), c.in.data(), int(c.in.size()), 1, c.radius, 1, c.gamma);
        EXPECT_EQ(out, c.out) << c.radius << " " << c.gamma;
        Image::box_blur_y(out.data(), c.in.data(), 1, int(c.in.size()), c.radius, 1, c.gamma);
        EXPECT_EQ(out, c.out) << c.radius << " " << c.gamma;
    }
}

// The window has 80001 samples, so its sum is 80001 x 65535 = 5242865535, more than 32 bits can
// hold.
TEST(BoxBlurTest, SixteenBitSumsDoNotOverflowForHugeRadii) {
    std::vector<uint16_t> in(5, 65535), out(5);
    Image::box_blur_x(out.data(), in.data(), 5, 1, 40000, 1, 1.0f);
    for (uint16_t v : out) EXPECT_EQ(v, 65535);
}

}  // namespace

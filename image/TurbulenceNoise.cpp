// The noise state and its two evaluations. All arithmetic is single
// precision in a fixed order so textures are the same on every machine.
#include "image/TurbulenceNoise.h"

#include <cmath>
#include <climits>
#include <utility>

namespace Orvanel {

namespace {

// (int)t as the x86 conversion gives it, without the undefined behaviour of
// an out-of-range or NaN float: huge scales reach here from scripts.
int truncToInt(float t) {
    // The lower bound is the first float below -2^31, so -2^31 itself still converts. NaN fails
    // both comparisons and gives INT_MIN.
    if (t > -2147483904.0f && t < 2147483648.0f) return static_cast<int>(t);
    return INT_MIN;
}

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without a visible crease.
float fade(float t) { return ((6.0f * t - 15.0f) * t + 10.0f) * (t * t * t); }

float lerp(float t, float a, float b) { return a + t * (b - a); }

float dot(const float *g, float x, float y, float z) { return x * g[0] + y * g[1] + z * g[2]; }

struct Lattice {
    int b0, b1;
    float r0, r1;
    explicit Lattice(float c) {
        // 4096 is a multiple of 256, so the shift leaves the table index unchanged while making
        // truncation act as floor for c above -4096. For c = -0.25, t is 4095.75, b0 is 255, b1
        // wraps to 0, r0 is 0.75 and r1 is -0.25.
        float t = c + 4096.0f;
        int whole = truncToInt(t);
        b0 = whole & 255;
        b1 = (b0 + 1) & 255;
        r0 = t - static_cast<float>(whole);
        r1 = r0 - 1.0f;
    }
};

}  // namespace

// All tables come from one generator, so the order of the draws decides the texture: reordering
// them changes the result for every seed.
TurbulenceNoise::TurbulenceNoise(int32_t initial) : seed(initial ? initial : 1) {
    for (int i = 0; i < SIZE; i++) {
        permutation[i] = i;
        gradients1[i] = draw();
        for (float &g : gradients2[i]) g = draw();
        for (float &g : gradients3[i]) g = draw();
        float *g2 = gradients2[i];
        float scale2 = 1.0f / sqrtf(g2[0] * g2[0] + g2[1] * g2[1]);
        g2[0] *= scale2;
        g2[1] *= scale2;
        float *g3 = gradients3[i];
        float scale3 = 1.0f / sqrtf(g3[0] * g3[0] + g3[1] * g3[1] + g3[2] * g3[2]);
        for (int k = 0; k < 3; k++) g3[k] *= scale3;
    }
    for (int i = 0; i < SIZE; i++) {
        // The state is never negative, so the shift simply brings down bits 16 to 23. Swapping
        // keeps each index present exactly once.
        int j = (next() >> 16) & 255;
        std::swap(permutation[i], permutation[j]);
    }
    // The last two passes read entries 256 and 257, which the first two have already filled.
    for (int i = 0; i < SIZE + 2; i++) {
        permutation[SIZE + i] = permutation[i];
        gradients1[SIZE + i] = gradients1[i];
        for (int k = 0; k < 2; k++) gradients2[SIZE + i][k] = gradients2[i][k];
        for (int k = 0; k < 3; k++) gradients3[SIZE + i][k] = gradients3[i][k];
    }
}

int32_t TurbulenceNoise::next() {
    uint32_t s = static_cast<uint32_t>(seed) * 1664525u + 1013904223u;
    seed = static_cast<int32_t>(s & 0x7fffffffu);
    return seed;
}

float TurbulenceNoise::draw() {
    return static_cast<float>(next()) * (1.0f / 2147483648.0f) * 2.0f - 1.0f;
}

// Hashes the x and y corners once, adds the z corner when picking a gradient, then interpolates
// along x, y and finally z.
float TurbulenceNoise::noise(float x, float y, float z) const {
    Lattice lx(x), ly(y), lz(z);
    int i = permutation[lx.b0];
    int j = permutation[lx.b1];
    int b00 = permutation[i + ly.b0];
    int b10 = permutation[j + ly.b0];
    int b01 = permutation[i + ly.b1];
    int b11 = permutation[j + ly.b1];
    float sx = fade(lx.r0), sy = fade(ly.r0), sz = fade(lz.r0);
    float planes[2];
    const int bz[2] = {lz.b0, lz.b1};
    const float rz[2] = {lz.r0, lz.r1};
    for (int k = 0; k < 2; k++) {
        float a = lerp(sx, dot(gradients3[b00 + bz[k]], lx.r0, ly.r0, rz[k]),
                       dot(gradients3[b10 + bz[k]], lx.r1, ly.r0, rz[k]));
        float b = lerp(sx, dot(gradients3[b01 + bz[k]], lx.r0, ly.r1, rz[k]),
                       dot(gradients3[b11 + bz[k]], lx.r1, ly.r1, rz[k]));
        planes[k] = lerp(sy, a, b);
    }
    return lerp(sz, planes[0], planes[1]);
}

namespace {

float wrap(float c, float period) {
    // The remainder takes the sign of c, hence the added period: with period 4, 9 becomes 1 and -1
    // becomes 3.
    c = c - truncf(c / period) * period;
    if (!(c >= 0.0f)) c += period;
    return c;
}

}  // namespace

float TurbulenceNoise::tileable(float x, float y, float z, float w, float h, float d) const {
    x = wrap(x, w);
    y = wrap(y, h);
    z = wrap(z, d);
    float a = noise(x, y, z), b = noise(x - w, y, z), c = noise(x, y - h, z), e0 = noise(x - w, y - h, z);
    float e = noise(x, y, z - d), f = noise(x - w, y, z - d), g = noise(x, y - h, z - d);
    float hh = noise(x - w, y - h, z - d);
    // The eight weights add up to w * h * d. At x = 0 only the unshifted samples count, and
    // towards x = w only those shifted by w, which approach the same lattice point, so opposite
    // faces meet.
    return (((a * (w - x) + b * x) * (h - y) + c * (w - x) * y + e0 * x * y) * (d - z) + e * (w - x) * (h - y) * z +
            f * x * (h - y) * z + g * (w - x) * y * z + hh * x * y * z) /
           (w * h * d);
}

}  // namespace Orvanel

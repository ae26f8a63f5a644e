// GGX importance sampling pieces; see GgxSampling.h.
#include "image/GgxSampling.h"

#include <cmath>

namespace Orvanel::Ggx {

using Math::vec3;

float radicalInverse(uint32_t m) {
    // The halves swap first, then neighbouring bits, pairs, nibbles and bytes trade places; m = 1
    // ends as 0x80000000 and gives 0.5, m = 3 gives 0.75.
    m = (m << 16) | (m >> 16);
    m = ((m & 0x55555555u) << 1) | ((m & 0xAAAAAAAAu) >> 1);
    m = ((m & 0x33333333u) << 2) | ((m & 0xCCCCCCCCu) >> 2);
    m = ((m & 0x0F0F0F0Fu) << 4) | ((m & 0xF0F0F0F0u) >> 4);
    m = ((m & 0x00FF00FFu) << 8) | ((m & 0xFF00FF00u) >> 8);
    return static_cast<float>(m) * 0x1p-32f;
}

int sampleCount(int quality) {
    const int q = quality < 0 ? 0 : quality > 3 ? 3 : quality;
    // Qualities 0 to 3 give 5, 10, 15 and 20.
    return static_cast<int>((q + 1.0) * 5.0);
}

vec3 normalized(const vec3 &v) {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // A zero vector stays zero here instead of becoming NaN through a division by zero.
    const float scale = squared >= 1e-18f ? 1.0f / sqrtf(squared) : 1e9f;
    vec3 out;
    out.x = v.x * scale, out.y = v.y * scale, out.z = v.z * scale;
    return out;
}

vec3 cross(const vec3 &a, const vec3 &b) {
    vec3 out;
    out.x = a.y * b.z - a.z * b.y;
    out.y = a.z * b.x - a.x * b.z;
    out.z = a.x * b.y - a.y * b.x;
    return out;
}

float dot(const vec3 &a, const vec3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Frame frameAround(const vec3 &n) {
    vec3 up;
    if (std::fabs(n.z) >= 0.999f) up.x = 1.0f;
    else up.z = 1.0f;
    Frame frame;
    frame.t = normalized(cross(up, n));
    // Needs no normalising while n has unit length, since t is perpendicular to it; n = (0, 0, 1)
    // gives t = (0, -1, 0) and b = (1, 0, 0).
    frame.b = cross(n, frame.t);
    return frame;
}

float roughness(int level, int mipmaps) {
    // Also keeps the divisor below positive; with 9 mipmaps level 3 gives 0.5 and levels from 6 on
    // give 1.
    if (mipmaps <= 3) return 1.0f;
    const float r = static_cast<float>(level) / static_cast<float>(mipmaps - 3);
    return r < 0.0f ? 0.0f : r > 1.0f ? 1.0f : r;
}

float sampleLevel(float h, float k, float alpha, int maxLevel) {
    const float h2 = h * h;
    // 1.442695 is about 1 / ln 2 and turns the natural logarithm into log2; h = 1 and k = 16 give
    // 2.
    const float lambda = logf(h2 * h2 * k / expf((h2 - 1.0f) * h2 / alpha)) * 1.442695f * 0.5f;
    const float top = static_cast<float>(maxLevel);
    // NaN fails the first comparison, so that test must stay outermost.
    return lambda > 0.0f ? (lambda < top ? lambda : top) : 0.0f;
}

}  // namespace Orvanel::Ggx

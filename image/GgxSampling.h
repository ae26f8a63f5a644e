#pragma once
// The pieces of GGX importance sampling that Image::createMipmapsCubeGGX
// combines: Hammersley points, the tangent frame around a normal, the
// roughness of a level and the level a sample reads. All single precision.
#include <cstdint>

#include "core/math/Math.h"

namespace Orvanel::Ggx {

// The bits of m reversed in a 32-bit word, times 2^-32.
float radicalInverse(uint32_t m);

// Samples per texel for a quality, which is clamped to 0..3 first (a
// negative quality would give no sample and a zero weight sum).
int sampleCount(int quality);

// v times 1 / sqrt of its squared length, or times 1e9 when that is below
// 1e-18 (the direction is then as good as zero anyway).
Math::vec3 normalized(const Math::vec3 &v);
Math::vec3 cross(const Math::vec3 &a, const Math::vec3 &b);
float dot(const Math::vec3 &a, const Math::vec3 &b);

// T and B around N: the up vector is the x axis when N lies within
// |N.z| >= 0.999 of the z axis (where the cross product with z degenerates).
struct Frame {
    Math::vec3 t, b;
};
Frame frameAround(const Math::vec3 &n);

// Roughness i / (mipmaps - 3) clamped to 0..1; chains of 3 or fewer levels
// use 1 for every level, never 0 (alpha 0 makes every level NaN).
float roughness(int level, int mipmaps);

// 0.5 log2(h^4 K / exp((h^2 - 1) h^2 / alpha)) clamped as a float to
// 0..maxLevel, NaN to 0: the level a sample reads between floor and ceil.
float sampleLevel(float h, float k, float alpha, int maxLevel);

}  // namespace Orvanel::Ggx

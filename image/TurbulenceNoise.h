#pragma once
// Tileable 3D lattice gradient noise: one state per seed, a 256-entry
// permutation with a quintic fade, made periodic by blending eight shifted
// evaluations. Image::create3DTurbulence sums octaves of it per channel.
#include <cstdint>

namespace Orvanel {

struct TurbulenceNoise {
    // Tables run to 514 so that lookups of i + 1 and p[i] + j + 1 need no wrap.
    enum { SIZE = 256, TABLE = SIZE + SIZE + 2 };

    int32_t seed;
    int32_t permutation[TABLE];
    float gradients1[TABLE];
    float gradients2[TABLE][2];
    float gradients3[TABLE][3];

    // Builds the tables for a seed (0 counts as 1).
    explicit TurbulenceNoise(int32_t seed);

    // Advances the generator: 32-bit unsigned step, bit 31 cleared, so no
    // signed overflow; answers the new state.
    int32_t next();
    // The new state as a float in [-1, 1).
    float draw();

    float noise(float x, float y, float z) const;
    // Noise of period (w, h, d) in each direction.
    float tileable(float x, float y, float z, float w, float h, float d) const;
};

}  // namespace Orvanel

#include "image/CubeFaces.h"

namespace Orvanel {

namespace {

// The single-precision residues that quarter-turn rotations leave where an
// exact rotation has zeros. They are kept, not rounded away, so that the
// conversions sample exactly where they always have.
constexpr float E1 = 1.21679644e-08f;
constexpr float E2 = 2.43359288e-08f;
constexpr float E3 = 2.96118721e-16f;

// Columns 0 to 2 as (x, y, z); the fourth row is 0 and the fourth column (0, 0, 0, 1).
constexpr Math::mat4 face(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2) {
    Math::mat4 m;
    const float columns[3][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}};
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++) m.m[4 * c + r] = columns[c][r];
        m.m[4 * c + 3] = 0.0f;
    }
    m.m[12] = 0.0f, m.m[13] = 0.0f, m.m[14] = 0.0f, m.m[15] = 1.0f;
    return m;
}

}  // namespace

const Math::mat4 cubeFaceTransforms[NUM_CUBE_FACES] = {
    face(E1, 0, -1, E2, -1, E3, -1, -E2, -E1),   // +X
    face(E1, 0, 1, -E2, -1, E3, 1, -E2, -E1),    // -X
    face(1, 0, 0, 0, E1, 1, 0, -1, E1),          // +Y
    face(1, 0, 0, 0, E1, -1, 0, 1, E1),          // -Y
    face(1, 0, 0, 0, -1, E2, 0, -E2, -1),        // +Z
    face(-1, E2, 0, -E2, -1, 0, 0, 0, 1),        // -Z
};

}  // namespace Orvanel

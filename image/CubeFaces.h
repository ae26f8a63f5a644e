#pragma once
// The orientation of each cube-map face as a rotation matrix, for the faces
// +X, -X, +Y, -Y, +Z, -Z in that order. Image type conversion between cube
// maps and other layouts samples through them.
#include "core/math/Math.h"

namespace Orvanel {

constexpr int NUM_CUBE_FACES = 6;

// Static data, in place before the program's entry; never written.
extern const Math::mat4 cubeFaceTransforms[NUM_CUBE_FACES];

}  // namespace Orvanel

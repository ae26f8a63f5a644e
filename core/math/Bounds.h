#pragma once
// Bounding volumes. A new volume is empty: a box whose min lies above its max,
// a sphere whose radius is negative. Both are stored in 4-float slots.
#include "core/math/Math.h"

namespace Orvanel {
namespace Math {

// Axis-aligned box.
struct BoundBox {
    vec3 min = {{{1e9f, 1e9f, 1e9f, 0.0f}}};
    vec3 max = {{{-1e9f, -1e9f, -1e9f, 0.0f}}};
};

// The radius shares the centre's slot as its fourth float.
struct alignas(16) BoundSphere {
    float center[3] = {0.0f, 0.0f, 0.0f};
    float radius = -1.0f;
};

static_assert(sizeof(BoundBox) == 32 && sizeof(BoundSphere) == 16);

}  // namespace Math
}  // namespace Orvanel

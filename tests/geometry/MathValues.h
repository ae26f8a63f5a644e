#pragma once
// Math values from their components, for the geometry tests' tables.
#include "core/math/Math.h"

namespace OrvanelTest {

inline Orvanel::Math::vec2 v2(float x, float y) {
    Orvanel::Math::vec2 v;
    v.x = x;
    v.y = y;
    return v;
}

}  // namespace OrvanelTest

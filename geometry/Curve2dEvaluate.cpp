// Curve2d::evaluate: the repeat modes, the segment search and the inversion
// of a segment's x by bisection, all in single precision.
#include <cmath>

#include "geometry/Curve2d.h"

namespace Orvanel {

namespace {

// f minus its floor, the floor taken through an int32. An f outside the
// int32 range has no such floor and gives 0 (converting it would be
// undefined); a NaN stays NaN.
float fraction(float f) {
    if (std::isnan(f)) return f;
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return 0.0f;
    int whole = int(f);
    if (f < 0.0f && float(whole) != f) whole -= 1;
    return f - float(whole);
}

// One coordinate of the cubic Bezier at s, in this order of operations so
// that the results match bit for bit wherever the curve is evaluated.
float bezier(float p0, float p1, float p2, float p3, float s) {
    const float u = 1.0f - s;
    const float s2 = s * s;
    const float u2 = u * u;
    return ((s2 * p2) * u + (u2 * p1) * s) * 3.0f + (u2 * p0) * u + (s2 * p3) * s;
}

Math::vec2 sum(const Math::vec2 &a, const Math::vec2 &b) {
    Math::vec2 result;
    result.x = a.x + b.x;
    result.y = a.y + b.y;
    return result;
}

}  // namespace

// The boundary keys are the first and the last in list order, sorted or not.
float Curve2d::evaluate(float x) const {
    const int n = keys.size();
    if (n == 0) return 0.0f;
    if (n == 1) return keys[0].point.y;

    const float x0 = keys[0].point.x;
    const float xn = keys[n - 1].point.x;
    int mode = -1;
    const Key *boundary = nullptr;
    if (x < x0) {
        mode = repeat_mode_start;
        boundary = &keys[0];
    } else if (x > xn) {
        mode = repeat_mode_end;
        boundary = &keys[n - 1];
    }
    if (boundary) {
        const float range = xn - x0;
        if (mode == CURVE2D_REPEAT_MODE_CLAMP) {
            return boundary->point.y;
        } else if (mode == CURVE2D_REPEAT_MODE_LOOP) {
            x = fraction((x - x0) / range) * range + x0;
        } else if (mode == CURVE2D_REPEAT_MODE_PING_PONG) {
            const float f = fraction((x - x0) / (range + range));
            x = (1.0f - std::fabs(2.0f * f - 1.0f)) * range + x0;
        }
    }

    // A NaN x matches the first key, as an x equal to it would.
    if (std::isnan(x)) return keys[0].point.y;
    int segment = 0;
    for (int i = 0; i + 1 < n; i++) {
        if (x == keys[i].point.x) return keys[i].point.y;
        if (keys[i + 1].point.x == x) return keys[i + 1].point.y;
        if (keys[i + 1].point.x > x) {
            segment = i;
            break;
        }
    }

    const Key &a = keys[segment];
    const Key &b = keys[segment + 1];
    const Math::vec2 p0 = a.point;
    const Math::vec2 p1 = sum(a.point, a.right_tangent);
    const Math::vec2 p2 = sum(b.point, b.left_tangent);
    const Math::vec2 p3 = b.point;
    if (std::fabs(p3.x - x) < 1e-6f) return p3.y;
    if (std::fabs(p0.x - x) < 1e-6f) return p0.y;
    if ((p0.x - x) * (p3.x - x) > 0.0f) return p0.y;

    // Bisection on s: the side whose x difference has the sign of the
    // start's keeps moving up.
    float lo = 0.0f;
    float hi = 1.0f;
    float r = p0.x - x;
    for (int round = 0; round < 20; round++) {
        const float s = (hi + lo) * 0.5f;
        const float d = bezier(p0.x, p1.x, p2.x, p3.x, s) - x;
        const float sign = d * r;
        if (sign > 0.0f) {
            lo = s;
            r = d;
        } else if (sign == 0.0f) {
            return bezier(p0.y, p1.y, p2.y, p3.y, s);
        } else {
            hi = s;
        }
    }
    return bezier(p0.y, p1.y, p2.y, p3.y, (hi + lo) * 0.5f);
}

}  // namespace Orvanel

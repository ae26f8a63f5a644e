// Projection matrices for a right-handed view space that looks along -Z,
// mapping depth to -1 at the near plane and +1 at the far plane. All
// arithmetic is single precision.
#include "script/library/BuiltinProjection.h"

#include <cmath>

#include "core/math/MatrixFormulas.h"

namespace Orvanel {
namespace Builtin {

namespace {

// Limit: extents below 1e-6 are floored to it so that a degenerate box never
// divides by zero.
constexpr float EPS = 1e-6f;

// A width or height that keeps its sign but is at least EPS in size.
float safeExtent(float extent) { return std::fabs(extent) < EPS ? std::copysign(EPS, extent) : extent; }

// The depth extent has no absolute value: a far plane not beyond the near
// plane by at least EPS gives EPS.
float atLeastEps(float value) { return value > EPS ? value : EPS; }

Math::mat4 zeros() {
    Math::mat4 m;
    for (float &e : m.m) e = 0.0f;
    return m;
}

}  // namespace

void ortho(Variable &result, float left, float right, float bottom, float top, float near, float far) {
    const float w = safeExtent(right - left);
    const float h = safeExtent(top - bottom);
    const float d = atLeastEps(far - near);
    Math::mat4 m = zeros();
    m[0] = 2.0f * (1.0f / w);
    m[5] = 2.0f * (1.0f / h);
    m[10] = -2.0f / d;
    m[12] = (left + right) * (-1.0f / w);
    m[13] = (bottom + top) * (-1.0f / h);
    m[14] = (near + far) * (-1.0f / d);
    m[15] = 1.0f;
    result.setMat4(m);
}

void frustum(Variable &result, float left, float right, float bottom, float top, float near, float far) {
    const float w = safeExtent(right - left);
    const float h = safeExtent(top - bottom);
    const float d = atLeastEps(far - near);
    const float near2 = near + near;
    Math::mat4 m = zeros();
    m[0] = near2 * (1.0f / w);
    m[5] = near2 * (1.0f / h);
    m[8] = (left + right) * (1.0f / w);
    m[9] = (bottom + top) * (1.0f / h);
    m[10] = (near + far) * (-1.0f / d);
    m[11] = -1.0f;
    m[14] = far * -2.0f * near / d;
    result.setMat4(m);
}

// Within 1e-6 of 90 degrees the half-angle tangent is taken as exactly 1, so
// the common square frustum carries no rounding.
void perspective(Variable &result, float fov, float aspect, float near, float far) {
    float e = 1.0f, a = aspect;
    if (std::fabs(fov - 90.0f) >= EPS) {
        e = atLeastEps(std::tan(fov * MatrixFormulas::HALF_DEG2RAD));
        a = atLeastEps(e * aspect);
    }
    const float d = atLeastEps(far - near);
    Math::mat4 m = zeros();
    m[0] = 1.0f / a;
    m[5] = 1.0f / e;
    m[10] = (near + far) * (-1.0f / d);
    m[11] = -1.0f;
    m[14] = far * -2.0f * near / d;
    result.setMat4(m);
}

// The plane goes into clip space through the inverse projection; row 2 of
// the result is chosen so that the plane maps to depth -1 while rows 0, 1
// and 3 (the side planes and w) stay.
void obliqueProjection(Variable &result, const Math::mat4 &projection, const Math::vec4 &plane) {
    const Math::mat4 inverse = MatrixFormulas::inverse4x4(projection);
    float C[4];
    for (int k = 0; k < 4; k++)
        C[k] = inverse(0, k) * plane.x + inverse(1, k) * plane.y + inverse(2, k) * plane.z + inverse(3, k) * plane.w;
    if (std::fabs(C[2]) > 1.0f) {
        const float k = 1.0f / std::fabs(C[2]);
        for (float &c : C) c *= k;
    }
    float N[4] = {C[0], C[1], C[2], C[3] - 1.0f};
    if (C[2] < 0.0f)
        for (float &n : N) n = -n;
    Math::mat4 m = projection;
    for (int c = 0; c < 4; c++)
        m(2, c) = N[0] * projection(0, c) + N[1] * projection(1, c) + N[2] * projection(2, c) +
                  N[3] * projection(3, c);
    result.setMat4(m);
}

// Elements 5 and 9 of an off-centre frustum encode top / near and
// bottom / near, elements 0 and 8 right / near and left / near; the centred
// frustum takes the larger of each pair.
void symmetryProjection(Variable &result, const Math::mat4 &projection) {
    const Math::mat4 &P = projection;
    const float g = (P[9] + 1.0f) * (1.0f / P[5]);
    const float k = (P[8] + 1.0f) * (1.0f / P[0]);
    Math::mat4 m = zeros();
    m[5] = 1.0f / std::fmax(std::fabs(g - 2.0f * (1.0f / P[5])), std::fabs(g));
    m[0] = 1.0f / std::fmax(std::fabs(k - 2.0f * (1.0f / P[0])), std::fabs(k));
    m[10] = P[10];
    m[14] = P[14];
    m[11] = -1.0f;
    result.setMat4(m);
}

}  // namespace Builtin
}  // namespace Orvanel

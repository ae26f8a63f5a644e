// Tangent frame helpers shared by the mesh operations.
#include "geometry/MeshFrame.h"

#include <cmath>

#include "core/math/MatrixFormulas.h"

namespace Orvanel::MeshFrame {

using namespace MatrixFormulas;

vec3 faceNormal(const vec3 &p0, const vec3 &p1, const vec3 &p2) {
    return normalized(cross3(difference(p1, p0), difference(p2, p0)));
}

bool sameNormal(const vec3 &a, const vec3 &b) {
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

quat frameQuat(const vec3 &x, const vec3 &y, const vec3 &z) { return blockQuat(blockOfColumns(x, y, z)); }

// Since q and -q are the same rotation, the sign of w is free to carry the mirroring. The raise
// comes before the negation, so w = 0 with mirrored set is stored as -0.001, not as a zero without
// a usable sign.
quat storedTangent(quat q, bool mirrored) {
    if (q.w < 0.0f) q.x = -q.x, q.y = -q.y, q.z = -q.z, q.w = -q.w;
    if (q.w < MIN_TANGENT_W) q.w = MIN_TANGENT_W;
    if (mirrored) q.x = -q.x, q.y = -q.y, q.z = -q.z, q.w = -q.w;
    return q;
}

// The sign of w in the product says nothing about handedness, so it is taken from q before the
// multiplication.
quat rotateTangent(const quat &r, const quat &q) { return storedTangent(quatProduct(r, q), q.w < 0.0f); }

vec3 tangentNormal(const quat &q) {
    // Each product pairs two components, so a quaternion negated for mirroring gives the same
    // normal.
    return makeVec3(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}

vec3 defaultTangent(const vec3 &n) {
    if (std::fabs(n.z) > 0.7f) return scaled(makeVec3(0.0f, -n.z, n.y), guardedRsqrt(n.y * n.y + n.z * n.z));
    return scaled(makeVec3(-n.y, n.x, 0.0f), guardedRsqrt(n.x * n.x + n.y * n.y));
}

// Limits: below a squared length of 1e-6, or a vote sum below 1e-6, the
// accumulated direction says nothing and the axis fallback decides.
quat vertexTangent(const vec3 &n, const vec4 &sum) {
    const vec3 a = makeVec3(sum.x, sum.y, sum.z);
    vec3 t, b;
    bool mirrored = false;
    if (dot3(a, a) >= 1e-6f && std::fabs(sum.w) >= 1e-6f) {
        // Both forms equal a * dot(n, n) - n * dot(n, a), the part of a perpendicular to n.
        t = sum.w > 0.0f ? cross3(cross3(n, a), n) : cross3(n, cross3(a, n));
        b = cross3(n, t);
        mirrored = !(sum.w > 0.0f);
    } else {
        // The axis is chosen so that it can't be parallel to a unit n: n = (0, 0, 1) takes x,
        // giving b = (0, 1, 0) and t = (1, 0, 0).
        const vec3 axis = std::fabs(n.z) >= 0.5f ? makeVec3(1.0f, 0.0f, 0.0f) : makeVec3(0.0f, 0.0f, 1.0f);
        b = cross3(n, axis);
        t = cross3(b, n);
    }
    return storedTangent(frameQuat(normalized(t), normalized(b), n), mirrored);
}

}  // namespace Orvanel::MeshFrame

/*
 * Builds, converts, inverts and interpolates rotations and affine transforms held as quaternions,
 * 4x4 float matrices and 3x4 double matrices. Small scalar and vector helpers feed the
 * conversions, and a matrix passes through a row-indexed 3x3 block when its rotation is read out
 * as a quaternion. Matrix interpolation splits both inputs into position, rotation and scale,
 * blends those and multiplies the scaled rotation back out; the double form carries only its
 * translation in double precision. Matrices act on column vectors, so a product applies its right
 * factor first. Nothing here keeps state between calls.
 */
#include "core/math/MatrixFormulas.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Orvanel::MatrixFormulas {

// Values beyond the float range become infinities before the cast, because converting an
// out-of-range double to float is undefined in C++. NaN fails both comparisons and stays NaN.
float toFloat(double value) {
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Limit: below 1e-18 the squared length counts as zero; the factor 1e9 then
// keeps a zero vector zero while a tiny non-zero one still grows.
float guardedRsqrt(float squaredLength) {
    // The two cases meet at the limit: a length of 1e-9 squares to 1e-18, and its reciprocal is
    // 1e9. A length of 1e-12 is therefore scaled to 1e-3, not to 1. NaN fails the comparison and
    // also gets 1e9.
    return squaredLength >= 1e-18f ? 1.0f / std::sqrt(squaredLength) : 1e9f;
}

double guardedRsqrt(double squaredLength) { return squaredLength >= 1e-18 ? 1.0 / std::sqrt(squaredLength) : 1e9; }

float dot3(const Math::vec3 &a, const Math::vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Math::vec3 makeVec3(float x, float y, float z) {
    Math::vec3 v;
    v.x = x, v.y = y, v.z = z;
    return v;
}

// Right-handed: x cross y gives z. decompose depends on this order for its axes.
Math::vec3 cross3(const Math::vec3 &a, const Math::vec3 &b) {
    return makeVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Math::vec3 scaled(const Math::vec3 &a, float k) { return makeVec3(a.x * k, a.y * k, a.z * k); }

Math::vec3 difference(const Math::vec3 &a, const Math::vec3 &b) { return makeVec3(a.x - b.x, a.y - b.y, a.z - b.z); }

Math::vec3 normalized(const Math::vec3 &a) { return scaled(a, guardedRsqrt(dot3(a, a))); }

// Rodrigues' formula after scaling the axis to unit length. 90 degrees about z has c = 0 and s =
// 1, so m[1] = 1 and m[4] = -1: x turns into y. A zero axis stays zero and leaves just the cosine
// on the diagonal, which is not a rotation in general.
Math::mat4 axisAngleMatrix(float x, float y, float z, float degrees) {
    const float radians = degrees * DEG2RAD;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    const float t = 1.0f - c;
    const float k = guardedRsqrt(x * x + y * y + z * z);
    x *= k, y *= k, z *= k;
    Math::mat4 m;
    m[0] = x * x * t + c;
    m[1] = y * x * t + z * s;
    m[2] = z * x * t - y * s;
    m[4] = y * x * t - z * s;
    m[5] = y * y * t + c;
    m[6] = z * y * t + x * s;
    m[8] = z * x * t + y * s;
    m[9] = z * y * t - x * s;
    m[10] = z * z * t + c;
    return m;
}

// Expects a unit quaternion and does not normalise it: (0, 0, 1, 1) would put -1 in m[0] and 2 in
// m[1], which is no rotation.
Math::mat4 quatMatrix(const Math::quat &q) {
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    Math::mat4 m;
    m[0] = 1.0f - q.y * y2 - q.z * z2;
    m[1] = q.x * y2 + q.w * z2;
    m[2] = q.x * z2 - q.w * y2;
    m[4] = q.x * y2 - q.w * z2;
    m[5] = 1.0f - q.x * x2 - q.z * z2;
    m[6] = q.y * z2 + q.w * x2;
    m[8] = q.x * z2 + q.w * y2;
    m[9] = q.y * z2 - q.w * x2;
    m[10] = 1.0f - q.x * x2 - q.y * y2;
    return m;
}

// The largest of the trace and the three diagonal elements picks the
// component computed from a square root, so the division never goes through
// a small number. Comparisons are strict: ties fall through to later branches.
Math::quat blockQuat(const Block3 &block) {
    const auto &R = block.r;
    Math::quat q;
    const float d = R[1][1] + R[0][0] + R[2][2];
    if (d > 0.0f) {
        // For a rotation the trace is 4w^2 - 1, so s is 2w and f is 1 / (4w), while each
        // off-diagonal difference is 4w times one component. The identity has trace 3, giving s =
        // 2 and w = 1.
        const float s = std::sqrt(d + 1.0f);
        q.w = s * 0.5f;
        const float f = 0.5f / s;
        q.x = (R[2][1] - R[1][2]) * f;
        q.y = (R[0][2] - R[2][0]) * f;
        q.z = (R[1][0] - R[0][1]) * f;
    } else if (R[0][0] > R[1][1] && R[0][0] > R[2][2]) {
        // Here s is 2x: sums of mirrored elements give y and z, and the difference gives w. A half
        // turn about x has the diagonal (1, -1, -1) and trace -1, so s = 2, x = 1 and w = 0.
        const float s = std::sqrt(R[0][0] - R[1][1] - R[2][2] + 1.0f);
        q.x = s * 0.5f;
        const float f = 0.5f / s;
        q.y = (R[0][1] + R[1][0]) * f;
        q.z = (R[0][2] + R[2][0]) * f;
        q.w = (R[2][1] - R[1][2]) * f;
    } else if (R[1][1] > R[2][2]) {
        // A tie of the first two elements can land here: a half turn about the xy diagonal has the
        // diagonal (0, 0, -1), so s = 1.414, y = 0.707 and x = (1 + 1) * f = 0.707.
        const float s = std::sqrt(R[1][1] - R[0][0] - R[2][2] + 1.0f);
        q.y = s * 0.5f;
        const float f = 0.5f / s;
        q.x = (R[0][1] + R[1][0]) * f;
        q.z = (R[1][2] + R[2][1]) * f;
        q.w = (R[0][2] - R[2][0]) * f;
    } else {
        // An all-zero block also ends here, with s = 1 and the result (0, 0, 0.5, 0), which is not
        // unit length. decompose produces such a block when the first matrix column is zero.
        const float s = std::sqrt(R[2][2] - R[0][0] - R[1][1] + 1.0f);
        q.z = s * 0.5f;
        const float f = 0.5f / s;
        q.x = (R[0][2] + R[2][0]) * f;
        q.y = (R[1][2] + R[2][1]) * f;
        q.w = (R[1][0] - R[0][1]) * f;
    }
    return q;
}

// The quaternion holds the half angle: 90 degrees about z gives (0, 0, 0.707, 0.707). The axis
// need not be unit length, but a zero axis leaves (0, 0, 0, cos h).
Math::quat axisAngleQuat(float x, float y, float z, float degrees) {
    const float h = degrees * HALF_DEG2RAD;
    const float s = std::sin(h);
    const float c = std::cos(h);
    const float k = guardedRsqrt(x * x + y * y + z * z);
    Math::quat q;
    q.x = x * k * s;
    q.y = y * k * s;
    q.z = z * k * s;
    q.w = c;
    return q;
}

// The block is indexed row first although the matrix stores columns. Translation and the fourth
// row are left out.
Block3 blockOf(const Math::mat4 &m) {
    Block3 block;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) block.r[r][c] = m(r, c);
    return block;
}

Block3 blockOf(const Math::dmat4 &m) {
    Block3 block;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) block.r[r][c] = toFloat(m(r, c));
    return block;
}

Block3 blockOfColumns(const Math::vec3 &x, const Math::vec3 &y, const Math::vec3 &z) {
    const Math::vec3 *columns[3] = {&x, &y, &z};
    Block3 block;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) block.r[r][c] = (*columns[c])[r];
    return block;
}

// Stops at row 2 because dmat4 stores no fourth row: writing result(3, 0) would hit the first
// element of column 1. A projective matrix loses its bottom row here.
Math::dmat4 widen(const Math::mat4 &m) {
    Math::dmat4 result;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 3; r++) result(r, c) = m(r, c);
    return result;
}

Math::mat4 translation(float x, float y, float z) {
    Math::mat4 m;
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

// Columns are three values long in this type, so the translation starts at 9 instead of 12.
Math::dmat4 translation(double x, double y, double z) {
    Math::dmat4 m;
    m[9] = x, m[10] = y, m[11] = z;
    return m;
}

// Transposed cofactors over the determinant. Unlike affineInverse it uses the bottom row, so
// projections can be inverted. Because of the transposition a[4], at row 0 and column 1, is the
// cofactor of m[1], at row 1 and column 0.
Math::mat4 inverse4x4(const Math::mat4 &source) {
    const float *m = source.m;
    float a[16];
    a[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    a[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    a[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    a[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    a[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    a[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    a[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    a[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    a[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    a[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    a[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    a[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    a[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    a[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    a[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    a[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first column of m, whose cofactors already sit in the top row of a. Zero
    // is not tested for: it makes k infinite and the elements infinite or NaN.
    const float det = m[0] * a[0] + m[1] * a[4] + m[2] * a[8] + m[3] * a[12];
    const float k = 1.0f / det;
    Math::mat4 result;
    for (int i = 0; i < 16; i++) result[i] = a[i] * k;
    return result;
}

namespace {

float dot4(const Math::quat &a, const Math::quat &b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

}  // namespace

float clampedAcos(float e) {
    // The negated test catches NaN along with values below -1, so NaN yields pi. Without the
    // clamp, a dot product rounded to just above 1 would make acos return NaN.
    if (!(e >= -1.0f)) e = -1.0f;
    if (e > 1.0f) e = 1.0f;
    return std::acos(e);
}

// Only a is normalised, so b must already be unit length. The dot product is the cosine of half
// the angle. A quaternion and its negative are the same rotation, so results over 180 fold back: a
// dot of -0.5 gives 2 * 120 = 240 and returns 120, as 0.5 does.
float quatAngle(const Math::quat &a, const Math::quat &b) {
    const float k = guardedRsqrt(dot4(a, a));
    Math::quat n;
    n.x = a.x * k, n.y = a.y * k, n.z = a.z * k, n.w = a.w * k;
    const float g = clampedAcos(dot4(n, b)) * 2.0f * RAD2DEG;
    return g > 180.0f ? 360.0f - g : g;
}

namespace {

// Limit: above a cosine of 0.999999 the sine of the arc is too small to
// divide by, and the linear weights are as good. The quotient form divides
// each sine by sin(th); the other multiplies by one reciprocal.
Math::quat slerpWith(const Math::quat &a, const Math::quat &b, float t, bool quotient) {
    const float c = dot4(a, b);
    // The absolute value keeps th between 0 and 90 degrees, which selects the shorter arc once the
    // weight of b takes the sign of c below.
    const float d = std::fabs(c);
    float s0, s1;
    // NaN and values above 1 fail this test and take the linear weights, so neither reaches acos.
    if (d < SLERP_LINEAR_LIMIT) {
        const float th = std::acos(d);
        // The two forms can differ in the last bits, so they are not interchangeable where results
        // must repeat exactly. With d = 0.5 and t = 0.5, th is 60 degrees and both weights are sin
        // 30 / sin 60 = 0.577.
        if (quotient) {
            const float sine = std::sin(th);
            s0 = std::sin((1.0f - t) * th) / sine;
            s1 = std::sin(t * th) / sine;
        } else {
            const float inv = 1.0f / std::sin(th);
            s0 = inv * std::sin((1.0f - t) * th);
            s1 = inv * std::sin(t * th);
        }
    } else {
        s0 = 1.0f - t;
        s1 = t;
    }
    // Blends toward -b, the same rotation on the near side of a. At t = 1 the result is then -b,
    // not b.
    if (c < 0.0f) s1 = -s1;
    Math::quat q;
    q.x = s0 * a.x + s1 * b.x;
    q.y = s0 * a.y + s1 * b.y;
    q.z = s0 * a.z + s1 * b.z;
    q.w = s0 * a.w + s1 * b.w;
    return q;
}

}  // namespace

// t is not clamped: values outside 0 to 1 continue past the ends.
Math::quat slerp(const Math::quat &a, const Math::quat &b, float t) { return slerpWith(a, b, t, false); }

// The ends come back unchanged, sign included, where slerp may return -b. A NaN k fails the first
// test and gives a.
Math::quat boundedSlerp(const Math::quat &a, const Math::quat &b, float k) {
    if (!(k > 0.0f)) return a;
    if (k >= 1.0f) return b;
    return slerpWith(a, b, k, false);
}

Math::quat boundedQuotientSlerp(const Math::quat &a, const Math::quat &b, float k) {
    if (!(k > 0.0f)) return a;
    if (k >= 1.0f) return b;
    return slerpWith(a, b, k, true);
}

// Hamilton product, i * j = k. For unit quaternions the result turns by b first and then by a,
// matching the order of matrixProduct.
Math::quat quatProduct(const Math::quat &a, const Math::quat &b) {
    Math::quat q;
    q.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    q.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    q.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    q.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    return q;
}

// Equals the inverse only for a unit quaternion.
Math::quat conjugate(const Math::quat &q) {
    Math::quat r;
    r.x = -q.x, r.y = -q.y, r.z = -q.z, r.w = q.w;
    return r;
}

Math::quat normalized(const Math::quat &q) {
    const float k = guardedRsqrt(dot4(q, q));
    Math::quat r;
    r.x = q.x * k, r.y = q.y * k, r.z = q.z * k, r.w = q.w * k;
    return r;
}

// Translation times rotation times scale: each column gets its own factor, so scaling happens
// along the local axes before the turn. The rotation must be unit length. The bottom row keeps its
// default (0, 0, 0, 1).
Math::mat4 trsMatrix(const TransformParts &parts) {
    const Math::quat &q = parts.rotation;
    const Math::vec3 &s = parts.scale;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Math::mat4 m;
    m[0] = (1.0f - 2.0f * (y * y + z * z)) * s.x;
    m[1] = 2.0f * (x * y + w * z) * s.x;
    m[2] = 2.0f * (x * z - w * y) * s.x;
    m[4] = 2.0f * (x * y - w * z) * s.y;
    m[5] = (1.0f - 2.0f * (x * x + z * z)) * s.y;
    m[6] = 2.0f * (y * z + w * x) * s.y;
    m[8] = 2.0f * (x * z + w * y) * s.z;
    m[9] = 2.0f * (y * z - w * x) * s.z;
    m[10] = (1.0f - 2.0f * (x * x + y * y)) * s.z;
    for (int r = 0; r < 3; r++) m[12 + r] = parts.position[r];
    return m;
}

namespace {

// Exact inverse square roots: an estimate would differ between processors.
TransformParts decompose(const Math::vec3 &c0, const Math::vec3 &c1, const Math::vec3 &c2, const Math::vec3 &c3) {
    // Keeps the direction of c0, takes z perpendicular to c0 and c1, then y perpendicular to both,
    // so the axes are right-handed even for a mirrored matrix. Shear is dropped: c0 = (1, 0, 0)
    // and c1 = (1, 1, 0) give y = (0, 1, 0).
    const Math::vec3 z = cross3(c0, c1);
    const Math::vec3 y = cross3(z, c0);
    Math::vec3 axes[3] = {c0, y, z};
    for (Math::vec3 &axis : axes) axis = normalized(axis);
    TransformParts d;
    d.position = makeVec3(c3.x, c3.y, c3.z);
    // Projections onto the axes, not column lengths, so a mirrored matrix shows up as a negative z
    // scale: columns x, y, -z give (1, 1, -1).
    d.scale = makeVec3(dot3(c0, axes[0]), dot3(c1, axes[1]), dot3(c2, axes[2]));
    d.rotation = blockQuat(blockOfColumns(axes[0], axes[1], axes[2]));
    return d;
}

// Rotation and scale of a at k toward b; translation is left to the caller,
// which may keep it in double precision. Scale extrapolates, the rotation
// stops at a and b.
TransformParts blend(const TransformParts &a, const TransformParts &b, float k) {
    TransformParts r;
    for (int i = 0; i < 3; i++) {
        r.position[i] = a.position[i] + (b.position[i] - a.position[i]) * k;
        r.scale[i] = a.scale[i] + (b.scale[i] - a.scale[i]) * k;
    }
    // At k = 2 a scale going from 1 to 3 reaches 5, while the rotation is exactly that of b.
    r.rotation = boundedSlerp(a.rotation, b.rotation, k);
    return r;
}

// Column c, row r of the scaled rotation.
void composeBasis(const TransformParts &d, float out[3][3]) {
    const Math::mat4 rotation = quatMatrix(d.rotation);
    // out is indexed column first, the reverse of Block3.
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) out[c][r] = rotation.m[4 * c + r] * d.scale[c];
}

// Rotation and scale in single precision; the translation column is read as
// zero here and interpolated in double by the caller.
TransformParts decomposeDMat4(const Math::dmat4 &m) {
    Math::vec3 c[4];
    for (int col = 0; col < 3; col++)
        for (int r = 0; r < 3; r++) c[col].v[r] = toFloat(m.m[3 * col + r]);
    return decompose(c[0], c[1], c[2], c[3]);
}

}  // namespace

Math::mat4 matrixProduct(const Math::mat4 &a, const Math::mat4 &b) {
    Math::mat4 m;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) m(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c) + a(r, 3) * b(3, c);
    return m;
}

// The bottom row of m is not read and the result's stays (0, 0, 0, 1), so a projection needs
// inverse4x4.
Math::mat4 affineInverse(const Math::mat4 &m) {
    float in[3][4], out[3][4];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) in[r][c] = m(r, c);
    affineInverse(in, out);
    Math::mat4 result;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) result(r, c) = out[r][c];
    return result;
}

// Counterpart of trsMatrix, which can rebuild m only if its first three columns are perpendicular,
// since decompose drops shear.
TransformParts splitMatrix(const Math::mat4 &m) {
    Math::vec3 c[4];
    for (int col = 0; col < 4; col++)
        for (int r = 0; r < 3; r++) c[col].v[r] = m.m[4 * col + r];
    return decompose(c[0], c[1], c[2], c[3]);
}

// Even at k = 0 the result is recomposed from parts, so it may differ from a by rounding and has
// lost any shear.
Math::mat4 lerpAffine(const Math::mat4 &a, const Math::mat4 &b, float k) {
    const TransformParts d = blend(splitMatrix(a), splitMatrix(b), k);
    float basis[3][3];
    composeBasis(d, basis);
    Math::mat4 m;
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++) m.m[4 * c + r] = basis[c][r];
        m.m[4 * c + 3] = 0.0f;
    }
    for (int r = 0; r < 3; r++) m.m[12 + r] = d.position[r];
    m.m[15] = 1.0f;
    return m;
}

Math::dmat4 lerpAffine(const Math::dmat4 &a, const Math::dmat4 &b, double k) {
    const TransformParts d = blend(decomposeDMat4(a), decomposeDMat4(b), toFloat(k));
    float basis[3][3];
    composeBasis(d, basis);
    Math::dmat4 m;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) m.m[3 * c + r] = basis[c][r];
    // Works from the original double columns, since d.position is zero here. Floats near 1e8 are 8
    // apart, so blending in single precision would make distant objects jump.
    for (int r = 0; r < 3; r++) m.m[9 + r] = a.m[9 + r] + (b.m[9 + r] - a.m[9 + r]) * k;
    return m;
}

// k is 16.16 fixed point, 65536 standing for 1. From 10 to 20 at k = 32768 the product is 327680,
// which shifts down to 5 and gives 15.
int fixedLerp(int a, int b, int k) {
    // Unsigned arithmetic makes overflow wrap instead of being undefined. The result is a true
    // blend only while the difference times k fits in 32 signed bits: at k = 65536 the difference
    // must lie in -32768 to 32767.
    const uint32_t diff = static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
    const int32_t product = static_cast<int32_t>(diff * static_cast<uint32_t>(k));
    // The shift works on the signed product so that a negative step stays negative; it rounds
    // down, so 0 to -1 at k = 32768 gives -1.
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(product >> 16));
}

}  // namespace Orvanel::MatrixFormulas

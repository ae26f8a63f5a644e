/*
 * Builds rotations and translations as matrices or quaternions, converts between the two, inverts
 * matrices and blends or compares quaternions. Matrices are stored column by column, with four
 * elements a column in mat4 and three in dmat4. Either kind is reduced to a Block3, indexed row
 * first, before blockQuat turns it into a quaternion. Axis inputs are normalized here, while
 * quaternions are mostly expected to have unit length already. The functions keep no state.
 */
#include "script/library/MatrixFormulas.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace Orvanel::MatrixFormulas {

// Converting a double outside the float range is undefined in C++, so such values become
// infinities first: 1e39 gives infinity. A non-number fails both tests and stays one through the
// cast.
float toFloat(double value) {
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Limit: below 1e-18 the squared length counts as zero; the factor 1e9 then
// keeps a zero vector zero while a tiny non-zero one still grows.
float guardedRsqrt(float squaredLength) {
    // At the limit both branches agree, as 1 / sqrt(1e-18) is 1e9, so the factor does not jump
    // there.
    return squaredLength >= 1e-18f ? 1.0f / std::sqrt(squaredLength) : 1e9f;
}

double guardedRsqrt(double squaredLength) { return squaredLength >= 1e-18 ? 1.0 / std::sqrt(squaredLength) : 1e9; }

float dot3(const Math::vec3 &a, const Math::vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Math::vec3 makeVec3(float x, float y, float z) {
    Math::vec3 v;
    v.x = x, v.y = y, v.z = z;
    return v;
}

// The order of the arguments matters: x cross y gives +z, and swapping them flips the sign.
Math::vec3 cross3(const Math::vec3 &a, const Math::vec3 &b) {
    return makeVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Math::vec3 scaled(const Math::vec3 &a, float k) { return makeVec3(a.x * k, a.y * k, a.z * k); }

Math::vec3 difference(const Math::vec3 &a, const Math::vec3 &b) { return makeVec3(a.x - b.x, a.y - b.y, a.z - b.z); }

// Vectors shorter than 1e-9 do not reach unit length: (1e-10,0,0) is only scaled to (0.1,0,0).
Math::vec3 normalized(const Math::vec3 &a) { return scaled(a, guardedRsqrt(dot3(a, a))); }

// Elements not written here keep their default values, which must be those of the identity for the
// result to be a pure rotation. For the axis (0,0,1) and 90 degrees, s is 1 and c is 0, so m[1] is
// 1 and m[4] is -1: the x axis turns onto y.
Math::mat4 axisAngleMatrix(float x, float y, float z, float degrees) {
    const float radians = degrees * DEG2RAD;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    const float t = 1.0f - c;
    const float k = guardedRsqrt(x * x + y * y + z * z);
    // The terms below hold only for a unit axis. A zero axis stays zero and leaves just the cosine
    // on the diagonal.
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

// Needs a unit quaternion, since nothing is normalized here. With z and w both 0.7071, z2 is
// 1.4142, so m[0] is 0 and m[1] is 1: the quarter turn about z that axisAngleMatrix gives.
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
    // For a rotation, the trace plus 1 is four times w squared, so s is 2w and f is 1/(4w). The
    // identity has d = 3, s = 2 and w = 1. The block must be free of scale, or these relations
    // fail.
    if (d > 0.0f) {
        const float s = std::sqrt(d + 1.0f);
        q.w = s * 0.5f;
        const float f = 0.5f / s;
        q.x = (R[2][1] - R[1][2]) * f;
        q.y = (R[0][2] - R[2][0]) * f;
        q.z = (R[1][0] - R[0][1]) * f;
    } else if (R[0][0] > R[1][1] && R[0][0] > R[2][2]) {
        const float s = std::sqrt(R[0][0] - R[1][1] - R[2][2] + 1.0f);
        q.x = s * 0.5f;
        const float f = 0.5f / s;
        q.y = (R[0][1] + R[1][0]) * f;
        q.z = (R[0][2] + R[2][0]) * f;
        q.w = (R[2][1] - R[1][2]) * f;
    } else if (R[1][1] > R[2][2]) {
        const float s = std::sqrt(R[1][1] - R[0][0] - R[2][2] + 1.0f);
        q.y = s * 0.5f;
        const float f = 0.5f / s;
        q.x = (R[0][1] + R[1][0]) * f;
        q.z = (R[1][2] + R[2][1]) * f;
        q.w = (R[0][2] - R[2][0]) * f;
    } else {
        // Also takes the ties. The turn that cycles the axes x to y to z has a zero diagonal, so s
        // is 1, f is 0.5 and all four components come out as 0.5.
        const float s = std::sqrt(R[2][2] - R[0][0] - R[1][1] + 1.0f);
        q.z = s * 0.5f;
        const float f = 0.5f / s;
        q.x = (R[0][2] + R[2][0]) * f;
        q.y = (R[1][2] + R[2][1]) * f;
        q.w = (R[1][0] - R[0][1]) * f;
    }
    return q;
}

// A quaternion carries half the angle: 90 degrees about z gives z and w of 0.7071 each.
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

Block3 blockOf(const Math::mat4 &m) {
    Block3 block;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) block.r[r][c] = m(r, c);
    return block;
}

// Narrows through toFloat, so an element beyond the float range becomes an infinity.
Block3 blockOf(const Math::dmat4 &m) {
    Block3 block;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) block.r[r][c] = toFloat(m(r, c));
    return block;
}

// Each vector becomes a column, so x is where the block sends the x axis.
Block3 blockOfColumns(const Math::vec3 &x, const Math::vec3 &y, const Math::vec3 &z) {
    const Math::vec3 *columns[3] = {&x, &y, &z};
    Block3 block;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) block.r[r][c] = (*columns[c])[r];
    return block;
}

// Only three rows are copied; the bottom row of the source is dropped, so a projection does not
// survive.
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

// The fourth column starts at 9 here, against 12 in mat4, because a column has three elements.
Math::dmat4 translation(double x, double y, double z) {
    Math::dmat4 m;
    m[9] = x, m[10] = y, m[11] = z;
    return m;
}

// Fills a with the transposed cofactors, then divides by the determinant. For the diagonal
// (2,2,2,1), a[0] is 4 and det is 8, so result[0] is 0.5.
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
    const float det = m[0] * a[0] + m[1] * a[4] + m[2] * a[8] + m[3] * a[12];
    // There is no test for a singular matrix: a det of 0 makes k infinite and the result
    // infinities or non-numbers.
    const float k = 1.0f / det;
    Math::mat4 result;
    for (int i = 0; i < 16; i++) result[i] = a[i] * k;
    return result;
}

namespace {

float dot4(const Math::quat &a, const Math::quat &b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// acos of a cosine pushed back into [-1, 1]; a non-number counts as -1.
float clampedAcos(float e) {
    // Written as a negated test because a non-number fails every comparison and would slip past e
    // < -1.
    if (!(e >= -1.0f)) e = -1.0f;
    if (e > 1.0f) e = 1.0f;
    return std::acos(e);
}

}  // namespace

// Only a is normalized, so b must have unit length. The dot product is the cosine of half the
// angle, hence the factor 2. As q and -q are the same rotation, results above 180 are folded back:
// a dot of -0.5 gives 240, returned as 120.
float quatAngle(const Math::quat &a, const Math::quat &b) {
    const float k = guardedRsqrt(dot4(a, a));
    Math::quat n;
    n.x = a.x * k, n.y = a.y * k, n.z = a.z * k, n.w = a.w * k;
    const float g = clampedAcos(dot4(n, b)) * 2.0f * RAD2DEG;
    return g > 180.0f ? 360.0f - g : g;
}

// Limit: above a cosine of 0.999999 the sine of the arc is too small to
// divide by, and the linear weights are as good.
Math::quat slerp(const Math::quat &a, const Math::quat &b, float t) {
    const float c = dot4(a, b);
    const float d = std::fabs(c);
    float s0, s1;
    // The weights come from the absolute cosine, so th is at most 90 degrees. At 90 degrees and t
    // = 0.5 both weights are 0.7071.
    if (d < 0.999999f) {
        const float th = std::acos(d);
        const float inv = 1.0f / std::sin(th);
        s0 = inv * std::sin((1.0f - t) * th);
        s1 = inv * std::sin(t * th);
    } else {
        s0 = 1.0f - t;
        s1 = t;
    }
    // Negating b's weight keeps the blend on the shorter arc, as -b is the same rotation. With a
    // negative cosine, t = 1 therefore ends at -b.
    if (c < 0.0f) s1 = -s1;
    Math::quat q;
    q.x = s0 * a.x + s1 * b.x;
    q.y = s0 * a.y + s1 * b.y;
    q.z = s0 * a.z + s1 * b.z;
    q.w = s0 * a.w + s1 * b.w;
    return q;
}

}  // namespace Orvanel::MatrixFormulas

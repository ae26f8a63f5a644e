#pragma once
// The arithmetic shared by the matrix, quaternion, projection, transform and
// interpolation built-ins and the array method "lerp". Everything here is single precision unless a template or a name
// says otherwise: scripts compare results bit for bit between runs, so each
// formula keeps one fixed order of operations.
//
// Conventions: a mat4 element 4c + r is row r of column c, a dmat4 element
// 3c + r with the fourth row (0, 0, 0, 1) implied; quaternions are (x, y, z, w)
// with the rotation by a about n as (n sin(a/2), cos(a/2)); angles given in
// degrees; rotations right-handed.
#include "core/math/Math.h"

namespace Orvanel::MatrixFormulas {

// Degrees to radians, degrees to half-angle radians and radians to degrees,
// each the float nearest to the exact ratio.
constexpr float DEG2RAD = 0.017453292f;
constexpr float HALF_DEG2RAD = 0.008726646f;
constexpr float RAD2DEG = 57.295776f;

// A plain 3x3 float block, r[row][column].
struct Block3 {
    float r[3][3];
};

// Narrowing that saturates to infinity instead of leaving the float range
// undefined.
float toFloat(double value);

// 1 / sqrt(l) for a squared length l, and 1e9 below 1e-18: normalising by it
// leaves a zero vector zero instead of dividing by zero.
float guardedRsqrt(float squaredLength);
double guardedRsqrt(double squaredLength);

// Three-component helpers over the x, y, z parts; the fourth slot of a
// result is 0.
float dot3(const Math::vec3 &a, const Math::vec3 &b);
Math::vec3 cross3(const Math::vec3 &a, const Math::vec3 &b);
Math::vec3 scaled(const Math::vec3 &a, float k);
Math::vec3 difference(const Math::vec3 &a, const Math::vec3 &b);
// a times the guarded inverse square root of its squared length.
Math::vec3 normalized(const Math::vec3 &a);
Math::vec3 makeVec3(float x, float y, float z);

// The rotation by the angle (degrees) about the axis, normalised first.
Math::mat4 axisAngleMatrix(float x, float y, float z, float degrees);
// The rotation matrix of the quaternion as it is (not normalised first);
// translation 0.
Math::mat4 quatMatrix(const Math::quat &q);
// The quaternion of a rotation block, not normalised; no check that the
// block is a rotation.
Math::quat blockQuat(const Block3 &block);
// The rotation by the angle (degrees) about the axis, normalised first.
Math::quat axisAngleQuat(float x, float y, float z, float degrees);
// The Hamilton product a b: the rotation b followed by a.
Math::quat quatProduct(const Math::quat &a, const Math::quat &b);
// (-x, -y, -z, w).
Math::quat conjugate(const Math::quat &q);
// a times the guarded inverse square root of its squared length.
Math::quat normalized(const Math::quat &q);

// A transform as translation, rotation and per-axis scale.
struct TransformParts {
    Math::vec3 position;
    Math::quat rotation;
    Math::vec3 scale;
};

// T R S: columns 0 to 2 are the rotation matrix of the quaternion as it is,
// each written 1 - 2(y y + z z), 2(x y + w z) ... and then times its scale
// component; column 3 is (position, 1).
Math::mat4 trsMatrix(const TransformParts &parts);
// The split of a matrix into T R S: the basis keeps the direction of c0 and
// the plane of c0 and c1, each axis scaled by the guarded inverse square root
// (a degenerate axis stays zero); c2 only gives the sign and size of the
// third scale, so shear is dropped and a mirror shows as a negative z scale.
TransformParts splitMatrix(const Math::mat4 &m);

// Upper-left 3x3 blocks.
Block3 blockOf(const Math::mat4 &m);
Block3 blockOf(const Math::dmat4 &m);
// The block whose columns are the three axes.
Block3 blockOfColumns(const Math::vec3 &x, const Math::vec3 &y, const Math::vec3 &z);

// A copy of a float matrix widened into a dmat4 (row 3 dropped).
Math::dmat4 widen(const Math::mat4 &m);
// A translation by (x, y, z).
Math::mat4 translation(float x, float y, float z);
Math::dmat4 translation(double x, double y, double z);

// The general 4x4 inverse: the adjugate times the reciprocal of the
// determinant. A singular matrix gives infinities or non-numbers.
Math::mat4 inverse4x4(const Math::mat4 &m);

// The affine inverse of the block R and the translation t: R^-1 from the
// transposed cofactors times one reciprocal of det R, translation -(R^-1 t).
// T is float or double; in[3][4] holds rows 0 to 2, out likewise.
template <class T>
void affineInverse(const T in[3][4], T out[3][4]) {
    const T det = in[0][0] * (in[1][1] * in[2][2] - in[2][1] * in[1][2]) -
                  in[0][1] * (in[1][0] * in[2][2] - in[2][0] * in[1][2]) +
                  in[0][2] * (in[1][0] * in[2][1] - in[2][0] * in[1][1]);
    const T k = T(1) / det;
    out[0][0] = (in[1][1] * in[2][2] - in[2][1] * in[1][2]) * k;
    out[0][1] = (in[0][2] * in[2][1] - in[0][1] * in[2][2]) * k;
    out[0][2] = (in[0][1] * in[1][2] - in[0][2] * in[1][1]) * k;
    out[1][0] = (in[1][2] * in[2][0] - in[1][0] * in[2][2]) * k;
    out[1][1] = (in[0][0] * in[2][2] - in[0][2] * in[2][0]) * k;
    out[1][2] = (in[0][2] * in[1][0] - in[0][0] * in[1][2]) * k;
    out[2][0] = (in[1][0] * in[2][1] - in[1][1] * in[2][0]) * k;
    out[2][1] = (in[0][1] * in[2][0] - in[0][0] * in[2][1]) * k;
    out[2][2] = (in[0][0] * in[1][1] - in[0][1] * in[1][0]) * k;
    for (int r = 0; r < 3; r++) out[r][3] = -(out[r][0] * in[0][3] + out[r][1] * in[1][3] + out[r][2] * in[2][3]);
}

// The product a b of two 4x4 matrices (b applied first); each element sums
// its four terms in row-of-a order.
Math::mat4 matrixProduct(const Math::mat4 &a, const Math::mat4 &b);
// affineInverse of a mat4 taken as affine (its last row ignored); the result
// has the last row (0, 0, 0, 1). A singular block gives non-finite values.
Math::mat4 affineInverse(const Math::mat4 &m);

// acos of a cosine pushed back into [-1, 1], so that a rounded dot product
// of unit vectors gives an angle; a non-number counts as -1.
float clampedAcos(float cosine);
// The angle in degrees, within [0, 180], between two quaternions: a is
// normalised, b is not; a quaternion and its negation are 0 apart.
float quatAngle(const Math::quat &a, const Math::quat &b);
// Above this cosine (0.999999, bits 0x3F7FFFEF) slerp weighs linearly.
constexpr float SLERP_LINEAR_LIMIT = 0.999999f;

// Spherical interpolation from a to b at t along the shorter arc, not
// normalised; nearly equal quaternions interpolate linearly.
Math::quat slerp(const Math::quat &a, const Math::quat &b, float t);
// slerp that stops at the ends: k <= 0 (or NaN) gives a and k >= 1 gives b
// exactly as they are.
Math::quat boundedSlerp(const Math::quat &a, const Math::quat &b, float k);
// boundedSlerp whose sine weights are the quotients sin(k th) / sin(th)
// rather than products with one reciprocal: the timed-frame interpolation
// of paths, whose results differ from slerp's in the last bit.
Math::quat boundedQuotientSlerp(const Math::quat &a, const Math::quat &b, float k);

// Interpolation of affine matrices taken apart into translation, rotation
// and per-axis scale: translation and scale linear in k (and beyond), the
// rotation by boundedSlerp, then put together again. The rotation and scale
// are single precision; a dmat4 keeps its translation in double.
Math::mat4 lerpAffine(const Math::mat4 &a, const Math::mat4 &b, float k);
Math::dmat4 lerpAffine(const Math::dmat4 &a, const Math::dmat4 &b, double k);

// a + (((b - a) * k) >> 16) with k a 16.16 fraction, every step in 32 bits
// that wrap; the shift is arithmetic, so it rounds toward negative infinity.
int fixedLerp(int a, int b, int k);

}  // namespace Orvanel::MatrixFormulas

// Operations on matrices and quaternions: orthonormalisation, rotation
// parts, transposes, inverses, conjugates, angles, turning toward a target,
// and the one-dimensional cubic Bezier curve. Every argument is read before
// the result is written: the result is the stack slot of the last argument.
#include "script/library/BuiltinMatrixOperations.h"

#include <cmath>

#include "core/math/MatrixFormulas.h"
#include "script/library/MathArguments.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace Builtin {

using namespace MatrixFormulas;
using MathArguments::unknownType;
using MathArguments::unknownTypes;

namespace {

bool bothOfType(const Variable &a, const Variable &b, Variable::Type type) {
    return a.getType() == type && b.getType() == type;
}

// Columns 0 to 2 from X and Y: Z = X x Y, Y' = Z x X, each scaled by the
// reciprocal length; a degenerate column gives non-numbers.
Math::mat4 orthonormalized(const Math::mat4 &m) {
    const Math::vec3 x = makeVec3(m[0], m[1], m[2]);
    const Math::vec3 z = cross3(x, makeVec3(m[4], m[5], m[6]));
    const Math::vec3 y = cross3(z, x);
    const float rx = 1.0f / std::sqrt(dot3(x, x));
    const float ry = 1.0f / std::sqrt(dot3(y, y));
    const float rz = 1.0f / std::sqrt(dot3(z, z));
    Math::mat4 result = m;
    for (int r = 0; r < 3; r++) {
        result(r, 0) = x[r] * rx;
        result(r, 1) = y[r] * ry;
        result(r, 2) = z[r] * rz;
    }
    result[3] = m[3] * rx;
    result[7] = 0.0f;
    result[11] = 0.0f;
    return result;
}

// The same in double, with the guarded factor: parallel first columns give
// zero columns 1 and 2.
Math::dmat4 orthonormalized(const Math::dmat4 &m) {
    const double x[3] = {m[0], m[1], m[2]};
    const double y0[3] = {m[3], m[4], m[5]};
    const double z[3] = {x[1] * y0[2] - x[2] * y0[1], x[2] * y0[0] - x[0] * y0[2], x[0] * y0[1] - x[1] * y0[0]};
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    const double *columns[3] = {x, y, z};
    Math::dmat4 result = m;
    for (int c = 0; c < 3; c++) {
        const double *v = columns[c];
        const double k = guardedRsqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int r = 0; r < 3; r++) result(r, c) = v[r] * k;
    }
    return result;
}

Math::mat4 affineInverse(const Math::mat4 &m) {
    float in[3][4], out[3][4];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) in[r][c] = m(r, c);
    MatrixFormulas::affineInverse(in, out);
    Math::mat4 result;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) result(r, c) = out[r][c];
    return result;
}

Math::dmat4 affineInverse(const Math::dmat4 &m) {
    double in[3][4], out[3][4];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) in[r][c] = m(r, c);
    MatrixFormulas::affineInverse(in, out);
    Math::dmat4 result;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) result(r, c) = out[r][c];
    return result;
}

// acos of a cosine pushed into [-1, 1], a non-number counting as -1, in degrees.
float degreesOfCosine(float e) {
    if (!(e >= -1.0f)) e = -1.0f;
    if (e > 1.0f) e = 1.0f;
    return std::acos(e) * RAD2DEG;
}

// Without a guard: a zero vector gives a non-number, which reads as 180.
float vectorAngle(const Math::vec3 &a, const Math::vec3 &b) {
    const float e = dot3(a, b) / (std::sqrt(dot3(b, b)) * std::sqrt(dot3(a, a)));
    return degreesOfCosine(e);
}

// The signed angle in degrees from a to b about the axis n (normalised here).
float signedAngle(const Math::vec3 &a, const Math::vec3 &b, const Math::vec3 &axis) {
    const Math::vec3 n = normalized(axis);
    return std::atan2(dot3(n, cross3(a, b)), dot3(a, b)) * RAD2DEG;
}

Math::vec3 transformed(const Math::mat4 &m, const Math::vec3 &v) {
    return makeVec3(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                    m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

// Limit: axes shorter than 1e-6 are too short to turn about; the fallbacks
// pick an axis perpendicular to a.
Math::vec3 towardsVector(const Math::vec3 &a, const Math::vec3 &b, float angle) {
    if (std::fabs(angle) < 1e-6f) return a;
    const Math::vec3 f = std::signbit(angle) ? scaled(b, -1.0f) : b;
    Math::vec3 axis = cross3(a, f);
    if (std::sqrt(dot3(axis, axis)) < 1e-6f) {
        axis = cross3(a, makeVec3(0.0f, 0.0f, 1.0f));
        if (std::sqrt(dot3(axis, axis)) < 1e-6f) axis = cross3(a, makeVec3(0.0f, -1.0f, 0.0f));
    }
    const float step = std::fabs(angle);
    if (signedAngle(a, f, axis) >= step) return transformed(quatMatrix(axisAngleQuat(axis.x, axis.y, axis.z, step)), a);
    return f;
}

Math::quat towardsQuat(const Math::quat &a, const Math::quat &b, float angle) {
    if (!(angle > 0.0f)) return a;
    const float m = quatAngle(a, b);
    if (m < angle) return b;
    const float t = angle / m;
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    return slerp(a, b, t);
}

// The cubic Bernstein form at t, in the fixed order scripts rely on.
template <class T>
T bernstein(T p0, T p1, T p2, T p3, T t) {
    const T u = T(1) - t;
    return T(3) * (t * t * p2 * u + u * u * p1 * t) + u * u * p0 * u + t * t * p3 * t;
}

// Limit: abscissas closer than 1e-6 count as equal. The bisection runs at
// most 20 rounds, which resolves t to about one part in a million.
float bezierParameter(const Math::vec4 &xs, float x, bool &atEnd, bool &atStart) {
    atEnd = atStart = false;
    if (std::fabs(xs.w - x) < 1e-6f) {
        atEnd = true;
        return 1.0f;
    }
    float d = xs.x - x;
    if (std::fabs(d) < 1e-6f || d * (xs.w - x) > 0.0f) {
        atStart = true;
        return 0.0f;
    }
    float lo = 0.0f, hi = 1.0f;
    for (int round = 0; round < 20; round++) {
        const float t = (hi + lo) * 0.5f;
        const float h = bernstein(xs.x, xs.y, xs.z, xs.w, t) - x;
        const float side = h * d;
        if (side < 0.0f) {
            hi = t;
        } else if (side > 0.0f) {
            lo = t;
            d = h;
        } else {
            return t;
        }
    }
    return (hi + lo) * 0.5f;
}

}  // namespace

void bezier(Variable &result, const Math::vec4 &xs, const Variable &ys, float x) {
    const Variable::Type type = ys.getType();
    if (type != Variable::VEC4 && type != Variable::DVEC4) unknownType("bezier", ys);
    bool atEnd, atStart;
    const float t = bezierParameter(xs, x, atEnd, atStart);
    if (type == Variable::VEC4) {
        const Math::vec4 y = ys.payload.v4;
        result.setFloat(atEnd ? y.w : atStart ? y.x : bernstein(y.x, y.y, y.z, y.w, t));
    } else {
        const Math::dvec4 y = ys.getDVec4Safe();
        result.setDouble(atEnd ? y.w : atStart ? y.x : bernstein(y.x, y.y, y.z, y.w, static_cast<double>(t)));
    }
}

void orthonormalize(Variable &result, const Variable &m) {
    switch (m.getType()) {
        case Variable::MAT4: result.setMat4(orthonormalized(m.getMat4Safe())); break;
        case Variable::DMAT4: result.setDMat4(orthonormalized(m.getDMat4Safe())); break;
        default: unknownType("orthonormalize", m);
    }
}

void rotation(Variable &result, const Variable &m) {
    switch (m.getType()) {
        case Variable::MAT4: {
            Math::mat4 r = m.getMat4Safe();
            r[3] = r[7] = r[11] = r[12] = r[13] = r[14] = 0.0f;
            r[15] = 1.0f;
            result.setMat4(r);
            break;
        }
        case Variable::DMAT4: {
            Math::dmat4 r = m.getDMat4Safe();
            r[9] = r[10] = r[11] = 0.0;
            result.setDMat4(r);
            break;
        }
        case Variable::QUAT: result.setMat4(quatMatrix(m.getQuatSafe())); break;
        default: unknownType("rotation", m);
    }
}

void transpose(Variable &result, const Math::mat4 &m) {
    Math::mat4 t;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) t(r, c) = m(c, r);
    result.setMat4(t);
}

void transpose3(Variable &result, const Math::mat4 &m) {
    Math::mat4 t = m;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) t(r, c) = m(c, r);
    result.setMat4(t);
}

void inverse(Variable &result, const Variable &m) {
    switch (m.getType()) {
        case Variable::MAT4: result.setMat4(inverse4x4(m.getMat4Safe())); break;
        case Variable::DMAT4: result.setDMat4(affineInverse(m.getDMat4Safe())); break;
        case Variable::QUAT: {
            // The inverse of the normalised quaternion: exact for unit ones.
            const Math::quat q = m.getQuatSafe();
            const float k = guardedRsqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            Math::quat r;
            r.x = -q.x * k, r.y = -q.y * k, r.z = -q.z * k, r.w = q.w * k;
            result.setQuat(r);
            break;
        }
        default: unknownType("inverse", m);
    }
}

void conjugate(Variable &result, const Variable &q) {
    if (q.getType() != Variable::QUAT) unknownType("conjugate", q);
    Math::quat r = q.getQuatSafe();
    r.x = -r.x, r.y = -r.y, r.z = -r.z;
    result.setQuat(r);
}

// Row 3 of the argument is never read: the result is affine by construction.
void inverse4(Variable &result, const Math::mat4 &m) { result.setMat4(affineInverse(m)); }

void getAngle_2(Variable &result, const Variable &a, const Variable &b) {
    float angle = 0.0f;
    if (bothOfType(a, b, Variable::VEC3))
        angle = vectorAngle(a.payload.v3, b.payload.v3);
    else if (bothOfType(a, b, Variable::QUAT))
        angle = quatAngle(a.payload.q, b.payload.q);
    else
        unknownTypes("getAngle", a, b);
    result.setFloat(angle);
}

void getAngle_3(Variable &result, const Variable &a, const Variable &b, const Variable &axis) {
    if (!bothOfType(a, b, Variable::VEC3) || axis.getType() != Variable::VEC3)
        throwError("getAngle(): unknown type of arguments (%s,%s,%s)\n", a.getTypeName().get(),
                   b.getTypeName().get(), axis.getTypeName().get());
    result.setFloat(signedAngle(a.payload.v3, b.payload.v3, axis.payload.v3));
}

void rotateTowards(Variable &result, const Variable &a, const Variable &b, float angle) {
    if (bothOfType(a, b, Variable::VEC3))
        result.setVec3(towardsVector(a.payload.v3, b.payload.v3, angle));
    else if (bothOfType(a, b, Variable::QUAT))
        result.setQuat(towardsQuat(a.payload.q, b.payload.q, angle));
    else
        throwError("rotateTowards(): unknown type of arguments (%s,%s, float)\n", a.getTypeName().get(),
                   b.getTypeName().get());
}

}  // namespace Builtin
}  // namespace Orvanel

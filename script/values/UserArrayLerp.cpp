// Script arrays: "lerp", element-wise interpolation between two vectors with
// one rule per element type: linear for numbers and vectors, 16.16 fixed
// point for int vectors, spherical for quaternions, and through translation,
// rotation and scale for matrices.
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

float bitsFloat(uint32_t bits) {
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

// 0.999999 as the nearest float.
const float UserArray::SLERP_LINEAR_LIMIT = bitsFloat(0x3F7FFFEFu);

namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 cross(const Vec3 &a, const Vec3 &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A fast reciprocal square root estimate refined by one Newton step.
float inverseSqrt(float value) {
#if defined(__SSE__)
    float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(value)));
#else
    float estimate = 1.0f / std::sqrt(value);
#endif
    return 0.5f * estimate * (3.0f - value * estimate * estimate);
}

Vec3 normalize(const Vec3 &v) {
    float r = inverseSqrt(dot(v, v));
    return {v.x * r, v.y * r, v.z * r};
}

Math::quat slerp(const Math::quat &q1, const Math::quat &q2, float k) {
    if (k <= 0.0f) return q1;
    if (k >= 1.0f) return q2;
    float d = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    float c = std::fabs(d);
    float w1, w2;
    if (c >= UserArray::SLERP_LINEAR_LIMIT) {
        w1 = 1.0f - k;
        w2 = k;
    } else {
        float t = std::acos(c);
        float s = std::sin(t);
        w1 = std::sin((1.0f - k) * t) / s;
        w2 = std::sin(k * t) / s;
    }
    if (d < 0.0f) w2 = -w2;
    Math::quat result;
    for (int i = 0; i < 4; i++) result.q[i] = w1 * q1.q[i] + w2 * q2.q[i];
    return result;
}

// The 3x3 part of a matrix, columns c0 to c2, as rotation and scale.
struct Transform {
    Math::quat rotation;
    Vec3 scale;
};

Transform decompose(const Vec3 &c0, const Vec3 &c1, const Vec3 &c2) {
    Vec3 x = normalize(c0);
    Vec3 z = normalize(cross(c0, c1));
    Vec3 y = normalize(cross(cross(c0, c1), c0));
    Transform result;
    result.scale = {dot(c0, x), dot(c1, y), dot(c2, z)};
    // m[r][c]: row r of column c of the rotation with columns x, y, z.
    float m[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    Math::quat &q = result.rotation;
    float t = m[0][0] + m[1][1] + m[2][2];
    if (t > 0.0f) {
        float s = std::sqrt(t + 1.0f), f = 0.5f / s;
        q.w = s * 0.5f;
        q.x = (m[2][1] - m[1][2]) * f;
        q.y = (m[0][2] - m[2][0]) * f;
        q.z = (m[1][0] - m[0][1]) * f;
    } else if (m[1][1] < m[0][0] && m[0][0] > m[2][2]) {
        float s = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f), f = 0.5f / s;
        q.x = s * 0.5f;
        q.y = (m[0][1] + m[1][0]) * f;
        q.z = (m[0][2] + m[2][0]) * f;
        q.w = (m[2][1] - m[1][2]) * f;
    } else if (m[1][1] > m[2][2]) {
        float s = std::sqrt(m[1][1] - m[0][0] - m[2][2] + 1.0f), f = 0.5f / s;
        q.y = s * 0.5f;
        q.x = (m[0][1] + m[1][0]) * f;
        q.z = (m[1][2] + m[2][1]) * f;
        q.w = (m[0][2] - m[2][0]) * f;
    } else {
        float s = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f), f = 0.5f / s;
        q.z = s * 0.5f;
        q.x = (m[0][2] + m[2][0]) * f;
        q.y = (m[1][2] + m[2][1]) * f;
        q.w = (m[1][0] - m[0][1]) * f;
    }
    return result;
}

// Rotation and scale interpolated; out receives the three columns.
void blend(const Transform &a, const Transform &b, float k, Vec3 out[3]) {
    Math::quat q = slerp(a.rotation, b.rotation, k);
    Vec3 s = {(b.scale.x - a.scale.x) * k + a.scale.x, (b.scale.y - a.scale.y) * k + a.scale.y,
              (b.scale.z - a.scale.z) * k + a.scale.z};
    float x = q.x, y = q.y, z = q.z, w = q.w;
    out[0] = {(1 - 2 * y * y - 2 * z * z) * s.x, (2 * x * y + 2 * z * w) * s.x, (2 * x * z - 2 * y * w) * s.x};
    out[1] = {(2 * x * y - 2 * z * w) * s.y, (1 - 2 * x * x - 2 * z * z) * s.y, (2 * y * z + 2 * x * w) * s.y};
    out[2] = {(2 * x * z + 2 * y * w) * s.z, (2 * y * z - 2 * x * w) * s.z, (1 - 2 * x * x - 2 * y * y) * s.z};
}

Math::mat4 lerpMat4(const Math::mat4 &a, const Math::mat4 &b, float k) {
    auto column = [](const Math::mat4 &m, int c) { return Vec3{m(0, c), m(1, c), m(2, c)}; };
    Vec3 columns[3];
    blend(decompose(column(a, 0), column(a, 1), column(a, 2)), decompose(column(b, 0), column(b, 1), column(b, 2)),
          k, columns);
    Math::mat4 result;
    for (int c = 0; c < 3; c++) {
        result(0, c) = columns[c].x;
        result(1, c) = columns[c].y;
        result(2, c) = columns[c].z;
        result(3, c) = 0.0f;
    }
    for (int r = 0; r < 3; r++) result(r, 3) = (b(r, 3) - a(r, 3)) * k + a(r, 3);
    result(3, 3) = 1.0f;
    return result;
}

// The 3x3 part goes through float; the translation stays in double.
Math::dmat4 lerpDMat4(const Math::dmat4 &a, const Math::dmat4 &b, double k) {
    auto column = [](const Math::dmat4 &m, int c) {
        return Vec3{static_cast<float>(m(0, c)), static_cast<float>(m(1, c)), static_cast<float>(m(2, c))};
    };
    Vec3 columns[3];
    blend(decompose(column(a, 0), column(a, 1), column(a, 2)), decompose(column(b, 0), column(b, 1), column(b, 2)),
          static_cast<float>(k), columns);
    Math::dmat4 result;
    for (int c = 0; c < 3; c++) {
        result(0, c) = columns[c].x;
        result(1, c) = columns[c].y;
        result(2, c) = columns[c].z;
    }
    for (int r = 0; r < 3; r++) result(r, 3) = (b(r, 3) - a(r, 3)) * k + a(r, 3);
    return result;
}

// a + ((b - a) * k >> 16) in wrapping 32-bit arithmetic.
int fixedLerp(int a, int b, int k) {
    int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
    int32_t product = static_cast<int32_t>(static_cast<uint32_t>(difference) * static_cast<uint32_t>(k));
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(product >> 16));
}

template <class V>
V lerpComponents(const V &a, const V &b, auto k, int count) {
    V result;
    for (int i = 0; i < count; i++) result[i] = (b[i] - a[i]) * k + a[i];
    return result;
}

template <class V>
V lerpFixed(const V &a, const V &b, int k, int count) {
    V result;
    for (int i = 0; i < count; i++) result[i] = fixedLerp(a[i], b[i], k);
    return result;
}

}  // namespace

// This array's elements become the blends of A's and B's; the rule is chosen
// once by A's first element. The sources are read through copies: the
// converting getters may leave their conversion in the value they read.
void UserArray::lerp(int idA, int idB, const Variable &factor) {
    if (type != VECTOR) unknownType("lerp");
    Vector<Variable> &A = otherVector(idA);
    Vector<Variable> &B = otherVector(idB);
    if (vector.size() != A.size() || vector.size() != B.size())
        throwError("UserArray::lerp(): bad array sizes %d and %d\n", A.size(), B.size());
    if (vector.size() == 0) return;
    Variable::Type rule = A[0].getType();
    if (rule < 0 || rule > Variable::QUAT)
        throwError("UserArray::lerp(): unknown type of argument (%s)\n", A[0].getTypeName().get());
    for (int i = 0; i < vector.size(); i++) {
        Variable a(A[i]), b(B[i]);
        Variable &out = vector[i];
        switch (rule) {
            case Variable::INT:
            case Variable::LONG:
            case Variable::FLOAT: {
                float k = factor.getFloatSafe(), fa = a.getFloatSafe(), fb = b.getFloatSafe();
                out.setFloat((fb - fa) * k + fa);
                break;
            }
            case Variable::DOUBLE: {
                double k = factor.getDoubleSafe(), da = a.getDoubleSafe(), db = b.getDoubleSafe();
                out.setDouble((db - da) * k + da);
                break;
            }
            case Variable::VEC2: out.setVec2(lerpComponents(a.getVec2Safe(), b.getVec2Safe(), factor.getFloatSafe(), 2)); break;
            case Variable::VEC3: out.setVec3(lerpComponents(a.getVec3Safe(), b.getVec3Safe(), factor.getFloatSafe(), 3)); break;
            case Variable::VEC4: out.setVec4(lerpComponents(a.getVec4Safe(), b.getVec4Safe(), factor.getFloatSafe(), 4)); break;
            case Variable::DVEC2:
                out.setDVec2(lerpComponents(a.getDVec2Safe(), b.getDVec2Safe(), factor.getDoubleSafe(), 2));
                break;
            case Variable::DVEC3:
                out.setDVec3(lerpComponents(a.getDVec3Safe(), b.getDVec3Safe(), factor.getDoubleSafe(), 3));
                break;
            case Variable::DVEC4:
                out.setDVec4(lerpComponents(a.getDVec4Safe(), b.getDVec4Safe(), factor.getDoubleSafe(), 4));
                break;
            case Variable::IVEC2: out.setIVec2(lerpFixed(a.getIVec2Safe(), b.getIVec2Safe(), factor.getIntSafe(), 2)); break;
            case Variable::IVEC3: out.setIVec3(lerpFixed(a.getIVec3Safe(), b.getIVec3Safe(), factor.getIntSafe(), 3)); break;
            case Variable::IVEC4: out.setIVec4(lerpFixed(a.getIVec4Safe(), b.getIVec4Safe(), factor.getIntSafe(), 4)); break;
            case Variable::QUAT: out.setQuat(slerp(a.getQuatSafe(), b.getQuatSafe(), factor.getFloatSafe())); break;
            case Variable::MAT4: out.setMat4(lerpMat4(a.getMat4Safe(), b.getMat4Safe(), factor.getFloatSafe())); break;
            case Variable::DMAT4:
                out.setDMat4(lerpDMat4(a.getDMat4Safe(), b.getDMat4Safe(), factor.getDoubleSafe()));
                break;
            default: break;
        }
    }
}

}  // namespace Orvanel

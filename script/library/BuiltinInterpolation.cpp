// Interpolation built-ins: lerp over numbers, vectors, fixed-point integer
// vectors, quaternions and affine matrices, its clamped inverse, the smooth
// step polynomials and a four-point band.
#include "script/library/BuiltinInterpolation.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "script/library/MatrixFormulas.h"
#include "script/library/MathLanes.h"

namespace Orvanel {
namespace Builtin {

using namespace MathLanes;
using MathArguments::unknownType;

namespace {

// Into [0, 1]; NaN gives 0.
template <class T>
T unitClamp(T t) {
    if (!(t >= 0)) return T(0);
    return t < T(1) ? t : T(1);
}

template <class T>
T smoothPolynomial(T x) {
    return (T(3) - T(2) * x) * x * x;
}

template <class T>
T smootherPolynomial(T x) {
    return ((T(6) * x - T(15)) * x + T(10)) * x * x * x;
}

// An affine transform taken apart: translation, rotation and per-axis scale.
struct Decomposed {
    float p[3];
    Math::quat q;
    float s[3];
};

// The basis keeps the direction of c0 and the plane of c0 and c1; c2 only
// gives the sign and size of the third scale, so shear is dropped and a
// mirrored matrix keeps its mirroring as a negative z scale.
Decomposed decompose(const Math::vec3 &c0, const Math::vec3 &c1, const Math::vec3 &c2, const Math::vec3 &c3) {
    using namespace MatrixFormulas;
    const Math::vec3 z = cross3(c0, c1);
    const Math::vec3 y = cross3(z, c0);
    Math::vec3 axes[3] = {c0, y, z};
    for (Math::vec3 &axis : axes) axis = scaled(axis, 1.0f / std::sqrt(dot3(axis, axis)));
    Decomposed d;
    for (int i = 0; i < 3; i++) d.p[i] = c3.v[i];
    d.s[0] = dot3(c0, axes[0]);
    d.s[1] = dot3(c1, axes[1]);
    d.s[2] = dot3(c2, axes[2]);
    d.q = blockQuat(blockOfColumns(axes[0], axes[1], axes[2]));
    return d;
}

// Shorter-arc interpolation that stops at the ends: k <= 0 (or NaN) gives a
// and k >= 1 gives b exactly as they are.
Math::quat boundedSlerp(const Math::quat &a, const Math::quat &b, float k) {
    if (!(k > 0.0f)) return a;
    if (k >= 1.0f) return b;
    return MatrixFormulas::slerp(a, b, k);
}

// Rotation and scale of a at k toward b; translation is left to the caller,
// which may keep it in double precision. Scale extrapolates, the rotation
// stops at a and b.
Decomposed blend(const Decomposed &a, const Decomposed &b, float k) {
    Decomposed r;
    for (int i = 0; i < 3; i++) {
        r.p[i] = a.p[i] + (b.p[i] - a.p[i]) * k;
        r.s[i] = a.s[i] + (b.s[i] - a.s[i]) * k;
    }
    r.q = boundedSlerp(a.q, b.q, k);
    return r;
}

// Column c, row r of the scaled rotation.
void composeBasis(const Decomposed &d, float out[3][3]) {
    const Math::mat4 rotation = MatrixFormulas::quatMatrix(d.q);
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) out[c][r] = rotation.m[4 * c + r] * d.s[c];
}

Decomposed decomposeMat4(const Math::mat4 &m) {
    Math::vec3 c[4];
    for (int col = 0; col < 4; col++)
        for (int r = 0; r < 3; r++) c[col].v[r] = m.m[4 * col + r];
    return decompose(c[0], c[1], c[2], c[3]);
}

// Rotation and scale in single precision; the translation column is read as
// zero here and interpolated in double by the caller.
Decomposed decomposeDMat4(const Math::dmat4 &m) {
    Math::vec3 c[4];
    for (int col = 0; col < 3; col++)
        for (int r = 0; r < 3; r++) c[col].v[r] = MatrixFormulas::toFloat(m.m[3 * col + r]);
    return decompose(c[0], c[1], c[2], c[3]);
}

void lerpMat4(Variable &result, const Math::mat4 &a, const Math::mat4 &b, float k) {
    const Decomposed d = blend(decomposeMat4(a), decomposeMat4(b), k);
    float basis[3][3];
    composeBasis(d, basis);
    Math::mat4 m;
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++) m.m[4 * c + r] = basis[c][r];
        m.m[4 * c + 3] = 0.0f;
    }
    for (int r = 0; r < 3; r++) m.m[12 + r] = d.p[r];
    m.m[15] = 1.0f;
    result.setMat4(m);
}

void lerpDMat4(Variable &result, const Math::dmat4 &a, const Math::dmat4 &b, double k) {
    const Decomposed d = blend(decomposeDMat4(a), decomposeDMat4(b), MatrixFormulas::toFloat(k));
    float basis[3][3];
    composeBasis(d, basis);
    Math::dmat4 m;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) m.m[3 * c + r] = basis[c][r];
    for (int r = 0; r < 3; r++) m.m[9 + r] = a.m[9 + r] + (b.m[9 + r] - a.m[9 + r]) * k;
    result.setDMat4(m);
}

// a + (((b - a) * k) >> 16) with k a 16.16 fraction, every step in 32 bits
// that wrap; the shift is arithmetic, so it rounds toward negative infinity.
int fixedLerp(int a, int b, int k) {
    const uint32_t diff = static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
    const int32_t product = static_cast<int32_t>(diff * static_cast<uint32_t>(k));
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(product >> 16));
}

}  // namespace

void lerp(Variable &result, const Variable &a, const Variable &b, const Variable &k) {
    switch (a.getType()) {
        case Variable::MAT4: {
            const float weight = k.getFloatSafe();
            lerpMat4(result, a.getMat4Safe(), b.getMat4Safe(), weight);
            return;
        }
        case Variable::DMAT4: {
            const double weight = k.getDoubleSafe();
            lerpDMat4(result, a.getDMat4Safe(), b.getDMat4Safe(), weight);
            return;
        }
        case Variable::QUAT: {
            const float weight = k.getFloatSafe();
            const Math::quat qb = b.getQuatSafe();
            result.setQuat(boundedSlerp(a.getQuatSafe(), qb, weight));
            return;
        }
        default: break;
    }
    dispatch<PROMOTE_INTEGERS | REALS | REAL_VECTORS | INT_VECTORS>(a, "lerp", [&](auto first) {
        using T = std::remove_reference_t<decltype(first.v[0])>;
        const T weight = partnerOf<T>(k, 0).v[0];
        const Lanes<T> second = partnerOf<T>(b, first.n);
        for (int i = 0; i < first.count(); i++) {
            const T from = first.v[i], to = second.v[i];
            if constexpr (std::is_same_v<T, int>)
                first.v[i] = fixedLerp(from, to, weight);
            else if (first.n == 0)
                first.v[i] = from + (to - from) * weight;
            else
                first.v[i] = (to - from) * weight + from;
        }
        store(result, first);
    });
}

void inverseLerp(Variable &result, const Variable &a, const Variable &b, const Variable &x) {
    dispatch<REALS | REAL_VECTORS>(a, "inverseLerp", [&](auto first) {
        using T = std::remove_reference_t<decltype(first.v[0])>;
        const Lanes<T> at = partnerOf<T>(x, first.n);
        const Lanes<T> to = partnerOf<T>(b, first.n);
        for (int i = 0; i < first.count(); i++)
            first.v[i] = unitClamp((at.v[i] - first.v[i]) / (to.v[i] - first.v[i]));
        store(result, first);
    });
}

void smoothstep_1(Variable &result, const Variable &x) {
    dispatch<REALS>(x, "smoothstep",
                    [&](auto first) { store(result, map(first, [](auto v) { return smoothPolynomial(v); })); });
}

void smootherstep_1(Variable &result, const Variable &x) {
    dispatch<REALS>(x, "smootherstep",
                    [&](auto first) { store(result, map(first, [](auto v) { return smootherPolynomial(v); })); });
}

namespace {

// t = (x - a) / (b - a) clamped to [0, 1], then the polynomial.
template <class Polynomial>
void steps(Variable &result, const Variable &a, const Variable &b, const Variable &x, const char *name,
           Polynomial polynomial) {
    dispatch<REALS>(a, name, [&](auto first) {
        using T = std::remove_reference_t<decltype(first.v[0])>;
        const T at = partnerOf<T>(x, 0).v[0];
        const T to = partnerOf<T>(b, 0).v[0];
        first.v[0] = polynomial(unitClamp((at - first.v[0]) / (to - first.v[0])));
        store(result, first);
    });
}

}  // namespace

void smoothstep_3(Variable &result, const Variable &a, const Variable &b, const Variable &x) {
    steps(result, a, b, x, "smoothstep", [](auto t) { return smoothPolynomial(t); });
}

void smootherstep_3(Variable &result, const Variable &a, const Variable &b, const Variable &x) {
    steps(result, a, b, x, "smootherstep", [](auto t) { return smootherPolynomial(t); });
}

// 0 below g.x, rising smoothly to 1 at g.y, 1 up to g.z, falling back to 0
// at g.w.
void gradient4(Variable &result, const Variable &x, const Variable &g) {
    const Math::vec4 band = MathArguments::vec4Of(g);
    const float v = x.getFloatSafe();
    const float rise = unitClamp((v - band.x) / (band.y - band.x));
    const float fall = unitClamp((v - band.z) / (band.w - band.z));
    result.setFloat(smoothPolynomial(rise) - smoothPolynomial(fall));
}

}  // namespace Builtin
}  // namespace Orvanel

// Interpolation built-ins: lerp over numbers, vectors, fixed-point integer
// vectors, quaternions and affine matrices, its clamped inverse, the smooth
// step polynomials and a four-point band.
#include "script/library/BuiltinInterpolation.h"

#include <cmath>
#include <type_traits>

#include "core/math/MatrixFormulas.h"
#include "script/library/MathLanes.h"

namespace Orvanel {
namespace Builtin {

using namespace MathLanes;
using MathArguments::unknownType;

namespace {

// Into [0, 1]; NaN gives 0.
template <class T>
T unitClamp(T t) {
    // The test is negated so that NaN, which fails every comparison, takes this branch. Written as
    // t < 0, NaN would reach the next line, fail there too and come out as 1.
    if (!(t >= 0)) return T(0);
    return t < T(1) ? t : T(1);
}

// 3x^2 - 2x^3, flat at both ends: 0 gives 0, 0.5 gives 0.5, 1 gives 1. It does not clamp, so
// callers that need [0, 1] must do so first.
template <class T>
T smoothPolynomial(T x) {
    return (T(3) - T(2) * x) * x * x;
}

// 6x^5 - 15x^4 + 10x^3, whose first and second derivatives are both zero at 0 and 1. For 0.5 the
// bracket is (3 - 15) * 0.5 + 10 = 4, and 4 * 0.125 gives 0.5.
template <class T>
T smootherPolynomial(T x) {
    return ((T(6) * x - T(15)) * x + T(10)) * x * x * x;
}

}  // namespace

// The type of a alone picks the formula; b and k are read as whatever that type needs.
void lerp(Variable &result, const Variable &a, const Variable &b, const Variable &k) {
    switch (a.getType()) {
        case Variable::MAT4: {
            const float weight = k.getFloatSafe();
            result.setMat4(MatrixFormulas::lerpAffine(a.getMat4Safe(), b.getMat4Safe(), weight));
            return;
        }
        case Variable::DMAT4: {
            const double weight = k.getDoubleSafe();
            result.setDMat4(MatrixFormulas::lerpAffine(a.getDMat4Safe(), b.getDMat4Safe(), weight));
            return;
        }
        case Variable::QUAT: {
            const float weight = k.getFloatSafe();
            const Math::quat qb = b.getQuatSafe();
            result.setQuat(MatrixFormulas::boundedSlerp(a.getQuatSafe(), qb, weight));
            return;
        }
        default: break;
    }
    dispatch<PROMOTE_INTEGERS | REALS | REAL_VECTORS | INT_VECTORS>(a, "lerp", [&](auto first) {
        using T = std::remove_reference_t<decltype(first.v[0])>;
        // A lane count of 0 asks for a scalar. The weight takes the lane type too, so for integer
        // vectors it is an int handed to fixedLerp.
        const T weight = partnerOf<T>(k, 0).v[0];
        const Lanes<T> second = partnerOf<T>(b, first.n);
        for (int i = 0; i < first.count(); i++) {
            const T from = first.v[i], to = second.v[i];
            // The real formula leaves the weight unclamped: from 2 to 6 with weight 1.5 gives 4 *
            // 1.5 + 2 = 8.
            if constexpr (std::is_same_v<T, int>)
                first.v[i] = MatrixFormulas::fixedLerp(from, to, weight);
            else if (first.n == 0)
                first.v[i] = from + (to - from) * weight;
            else
                first.v[i] = (to - from) * weight + from;
        }
        store(result, first);
    });
}

// Works lane by lane: a = 10, b = 20, x = 15 gives 0.5. Where a equals b the division gives an
// infinity or NaN, which unitClamp turns into 1 for x above a and 0 otherwise.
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

// No clamp here, unlike the three-argument form: x = 2 gives (3 - 4) * 4 = -4.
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
    // The type of a sets the precision, and b and x are converted to it. Reversed edges give a
    // falling step: a = 1, b = 0, x = 0.25 makes t = 0.75.
    dispatch<REALS>(a, name, [&](auto first) {
        using T = std::remove_reference_t<decltype(first.v[0])>;
        const T at = partnerOf<T>(x, 0).v[0];
        const T to = partnerOf<T>(b, 0).v[0];
        first.v[0] = polynomial(unitClamp((at - first.v[0]) / (to - first.v[0])));
        store(result, first);
    });
}

}  // namespace

// The generic lambda is needed because the type of t is known only inside the dispatch, and a
// function template cannot be passed by name alone.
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
    // For the band (0, 1, 2, 4) and v = 3, rise is 1 and fall is 0.5, so the result is 1 - 0.5 =
    // 0.5. The edges must ascend: a fall that comes before the rise makes the difference negative.
    const float rise = unitClamp((v - band.x) / (band.y - band.x));
    const float fall = unitClamp((v - band.z) / (band.w - band.z));
    result.setFloat(smoothPolynomial(rise) - smoothPolynomial(fall));
}

}  // namespace Builtin
}  // namespace Orvanel

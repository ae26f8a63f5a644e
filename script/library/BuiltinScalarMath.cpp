// Scalar math built-ins over numbers and, component by component, over
// vectors. The first argument's type decides; int and long read as float in
// the element-wise family, float vectors work in single precision and double
// vectors in double precision throughout.
#include "script/library/BuiltinScalarMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/math/MatrixFormulas.h"
#include "script/library/MathLanes.h"

namespace Orvanel {
namespace Builtin {

using namespace MathLanes;
using MathArguments::unknownType;

namespace {

template <class T>
using WideInt = std::conditional_t<std::is_same_v<T, float>, int32_t, int64_t>;

// Magnitude from which every value of T is integral and no longer fits the
// integer that truncates it.
template <class T>
constexpr T integralLimit = std::is_same_v<T, float> ? T(2147483648.0) : T(9223372036854775808.0);

// Rounds by truncating to an integer and stepping once: up (for ceil) or down
// when the truncation moved the value the other way. Large values, infinities
// and NaN come back as they are, since they do not fit the integer.
template <class T>
T roundToward(T x, bool up) {
    if (!(std::fabs(x) < integralLimit<T>)) return x;
    T r = static_cast<T>(static_cast<WideInt<T>>(x));
    if (r != x) {
        if (up && x > 0) r += 1;
        if (!up && x < 0) r -= 1;
    }
    return r;
}

float signOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    bits = (bits & 0xBF800000u) | 0x3F800000u;
    float r;
    std::memcpy(&r, &bits, sizeof(r));
    return r;
}
double signOf(double x) { return x < 0 ? -1.0 : 1.0; }

// Magnitude with the sign bit cleared; integers as two's complement, so the
// most negative value comes back unchanged instead of overflowing.
template <class T>
T magnitude(T x) {
    if constexpr (std::is_integral_v<T>) {
        using U = std::make_unsigned_t<T>;
        return x < 0 ? static_cast<T>(U(0) - static_cast<U>(x)) : x;
    } else {
        return std::copysign(x, T(1));
    }
}

// Into [0, 1]; NaN gives 0.
template <class T>
T saturated(T x) {
    if constexpr (std::is_integral_v<T>) {
        return x < 0 ? T(0) : (x > 1 ? T(1) : x);
    } else {
        if (!(x >= 0)) return T(0);
        return x < T(1) ? x : T(1);
    }
}

// The element-wise family: int and long as float, then op per component.
template <class Op>
void elementwise(Variable &result, const Variable &x, const char *name, Op op) {
    dispatch<PROMOTE_INTEGERS | REALS | REAL_VECTORS>(x, name,
             [&](auto first) { store(result, map(first, op)); });
}

// Two-argument functions whose integer inputs read as float: atan2, pow.
template <class Op>
void realPair(Variable &result, const Variable &a, const Variable &b, const char *name, Op op) {
    dispatch<PROMOTE_INTEGERS | REALS | REAL_VECTORS>(a, name, [&](auto first) {
        using T = std::remove_reference_t<decltype(first.v[0])>;
        store(result, zip(first, partnerOf<T>(b, first.n), op));
    });
}

// min and max keep every numeric type of the first argument.
template <class Op>
void integralPair(Variable &result, const Variable &a, const Variable &b, const char *name, Op op) {
    dispatch<INTEGERS | REALS | REAL_VECTORS | INT_VECTORS>(a, name, [&](auto first) {
        using T = std::remove_reference_t<decltype(first.v[0])>;
        store(result, zip(first, partnerOf<T>(b, first.n), op));
    });
}

// True when every pair of the first count elements differs by less than eps.
template <class T>
bool allWithin(const T *a, const T *b, int count, T eps) {
    for (int i = 0; i < count; i++)
        if (!(std::fabs(a[i] - b[i]) < eps)) return false;
    return true;
}

}  // namespace

void sign(Variable &result, const Variable &x) {
    elementwise(result, x, "sign_func", [](auto v) { return signOf(v); });
}

void round(Variable &result, const Variable &x) {
    elementwise(result, x, "round_func", [](auto v) { return std::round(v); });
}

void ceil(Variable &result, const Variable &x) {
    elementwise(result, x, "ceil_func", [](auto v) { return roundToward(v, true); });
}

void floor(Variable &result, const Variable &x) {
    elementwise(result, x, "floor_func", [](auto v) { return roundToward(v, false); });
}

void frac(Variable &result, const Variable &x) {
    elementwise(result, x, "frac_func", [](auto v) { return v - roundToward(v, false); });
}

// No guard: negative arguments give NaN.
void sqrt(Variable &result, const Variable &x) {
    elementwise(result, x, "sqrt_func", [](auto v) { return std::sqrt(v); });
}

void rcp(Variable &result, const Variable &x) {
    elementwise(result, x, "rcp_func", [](auto v) { return decltype(v)(1) / v; });
}

void rsqrt(Variable &result, const Variable &x) {
    elementwise(result, x, "rsqrt_func", [](auto v) { return MatrixFormulas::guardedRsqrt(v); });
}

void exp(Variable &result, const Variable &x) {
    elementwise(result, x, "exp_func", [](auto v) { return std::exp(v); });
}

void log(Variable &result, const Variable &x) {
    elementwise(result, x, "log_func", [](auto v) { return std::log(v); });
}

// The natural logarithm scaled by constants a little below 1 / ln 10, so
// log10(100) is just under 2; scripts depend on these exact values.
void log10(Variable &result, const Variable &x) {
    elementwise(result, x, "log10_func", [](auto v) {
        if constexpr (std::is_same_v<decltype(v), float>)
            return std::log(v) * 0.43429446f;
        else
            return std::log(v) * 0.4342944758723105;
    });
}

void sin(Variable &result, const Variable &x) {
    elementwise(result, x, "sin_func", [](auto v) { return std::sin(v); });
}

void cos(Variable &result, const Variable &x) {
    elementwise(result, x, "cos_func", [](auto v) { return std::cos(v); });
}

void tan(Variable &result, const Variable &x) {
    elementwise(result, x, "tan_func", [](auto v) { return std::tan(v); });
}

void asin(Variable &result, const Variable &x) {
    elementwise(result, x, "asin_func", [](auto v) { return std::asin(v); });
}

void acos(Variable &result, const Variable &x) {
    elementwise(result, x, "acos_func", [](auto v) { return std::acos(v); });
}

void atan(Variable &result, const Variable &x) {
    elementwise(result, x, "atan_func", [](auto v) { return std::atan(v); });
}

void atan2(Variable &result, const Variable &y, const Variable &x) {
    realPair(result, y, x, "atan2", [](auto a, auto b) { return std::atan2(a, b); });
}

// A vector exponent of the same type raises component by component; any
// other exponent is one number for every component.
void pow(Variable &result, const Variable &x, const Variable &y) {
    if (y.getType() != x.getType() || MathArguments::componentCount(x.getType()) == 0) {
        dispatch<PROMOTE_INTEGERS | REALS | REAL_VECTORS>(x, "pow", [&](auto first) {
            using T = std::remove_reference_t<decltype(first.v[0])>;
            const T e = partnerOf<T>(y, 0).v[0];
            store(result, map(first, [e](T v) { return std::pow(v, e); }));
        });
        return;
    }
    realPair(result, x, y, "pow", [](auto a, auto b) { return std::pow(a, b); });
}

void abs(Variable &result, const Variable &x) {
    dispatch<INTEGERS | REALS | REAL_VECTORS>(x, "abs",
             [&](auto first) { store(result, map(first, [](auto v) { return magnitude(v); })); });
}

void min(Variable &result, const Variable &a, const Variable &b) {
    integralPair(result, a, b, "min", [](auto p, auto q) { return q < p ? q : p; });
}

void max(Variable &result, const Variable &a, const Variable &b) {
    integralPair(result, a, b, "max", [](auto p, auto q) { return q > p ? q : p; });
}

// hi is read before lo, so when both fail the message names hi's reading.
// Below lo (or NaN) gives lo, else the smaller of x and hi: with lo > hi
// every x from lo up comes out as hi.
void clamp(Variable &result, const Variable &x, const Variable &lo, const Variable &hi) {
    dispatch<INTEGERS | REALS | REAL_VECTORS | INT_VECTORS>(x, "clamp", [&](auto first) {
        using T = std::remove_reference_t<decltype(first.v[0])>;
        const Lanes<T> high = partnerOf<T>(hi, first.n);
        const Lanes<T> low = partnerOf<T>(lo, first.n);
        for (int i = 0; i < first.count(); i++) {
            const T v = first.v[i];
            first.v[i] = !(v >= low.v[i]) ? low.v[i] : (v < high.v[i] ? v : high.v[i]);
        }
        store(result, first);
    });
}

void saturate(Variable &result, const Variable &x) {
    dispatch<INTEGERS | REALS | REAL_VECTORS>(x, "saturate",
             [&](auto first) { store(result, map(first, [](auto v) { return saturated(v); })); });
}

void compare(Variable &result, const Variable &a, const Variable &b, const Variable &epsilon) {
    int equal = 0;
    switch (a.getType()) {
        case Variable::MAT4: {
            const float eps = epsilon.getFloatSafe();
            equal = allWithin(a.getMat4Safe().m, b.getMat4Safe().m, 16, eps);
            break;
        }
        case Variable::DMAT4: {
            const double eps = epsilon.getFloatSafe();
            equal = allWithin(a.getDMat4Safe().m, b.getDMat4Safe().m, 12, eps);
            break;
        }
        case Variable::QUAT: {
            const float eps = epsilon.getFloatSafe();
            equal = allWithin(a.getQuatSafe().q, b.getQuatSafe().q, 4, eps);
            break;
        }
        default:
            dispatch<REALS | REAL_VECTORS>(a, "compare", [&](auto first) {
                using T = std::remove_reference_t<decltype(first.v[0])>;
                const T eps = partnerOf<T>(epsilon, 0).v[0];
                const Lanes<T> second = partnerOf<T>(b, first.n);
                equal = allWithin(first.v, second.v, first.count(), eps);
            });
            break;
    }
    result.setInt(equal);
}

}  // namespace Builtin
}  // namespace Orvanel

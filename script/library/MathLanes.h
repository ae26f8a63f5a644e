#pragma once
// Component-wise dispatch of the math built-ins. The first argument's tag
// picks the number type T and the component count; a body written once as a
// generic lambda over Lanes<T> then serves scalars and vectors of every
// accepted family alike. Further arguments are read by partnerOf<T>, which
// applies the getter that belongs to the first argument's type.
#include <cstdint>

#include "script/library/MathArguments.h"

namespace Orvanel::Builtin::MathLanes {

// n == 0: a scalar in v[0]; otherwise the n components of a vector.
template <class T>
struct Lanes {
    T v[4] = {};
    int n = 0;
    int count() const { return n == 0 ? 1 : n; }
};

// Families the first argument may belong to.
enum Accept : unsigned {
    INTEGERS = 1,          // int and long keep their type
    PROMOTE_INTEGERS = 2,  // int and long are read as float
    REALS = 4,             // float, double
    REAL_VECTORS = 8,      // vec2-vec4, dvec2-dvec4
    INT_VECTORS = 16,      // ivec2-ivec4
};

template <class T>
Lanes<T> partnerOf(const Variable &value, int n);

template <>
inline Lanes<int> partnerOf<int>(const Variable &value, int n) {
    Lanes<int> r;
    r.n = n;
    if (n == 0)
        r.v[0] = value.getIntSafe();
    else
        MathArguments::intPartner(value, n, r.v);
    return r;
}

template <>
inline Lanes<int64_t> partnerOf<int64_t>(const Variable &value, int) {
    Lanes<int64_t> r;
    r.v[0] = value.getLongSafe();
    return r;
}

template <>
inline Lanes<float> partnerOf<float>(const Variable &value, int n) {
    Lanes<float> r;
    r.n = n;
    if (n == 0)
        r.v[0] = value.getFloatSafe();
    else
        MathArguments::floatPartner(value, n, r.v);
    return r;
}

template <>
inline Lanes<double> partnerOf<double>(const Variable &value, int n) {
    Lanes<double> r;
    r.n = n;
    if (n == 0)
        r.v[0] = value.getDoubleSafe();
    else
        MathArguments::doublePartner(value, n, r.v);
    return r;
}

inline void store(Variable &result, const Lanes<int> &x) {
    if (x.n == 0)
        result.setInt(x.v[0]);
    else
        MathArguments::storeInts(result, x.n, x.v);
}
inline void store(Variable &result, const Lanes<int64_t> &x) { result.setLong(x.v[0]); }
inline void store(Variable &result, const Lanes<float> &x) {
    if (x.n == 0)
        result.setFloat(x.v[0]);
    else
        MathArguments::storeFloats(result, x.n, x.v);
}
inline void store(Variable &result, const Lanes<double> &x) {
    if (x.n == 0)
        result.setDouble(x.v[0]);
    else
        MathArguments::storeDoubles(result, x.n, x.v);
}

template <class T>
Lanes<T> scalar(T value) {
    Lanes<T> r;
    r.v[0] = value;
    return r;
}

// Runs body(first) with first the value of x as Lanes of its number type, or
// throws the unknown-type message of name when x is outside accept. The
// families are a compile-time choice, so body is only instantiated for the
// number types it can meet.
template <unsigned accept, class Body>
void dispatch(const Variable &x, const char *name, Body &&body) {
    using namespace MathArguments;
    const Variable::Type type = x.getType();
    switch (type) {
        case Variable::INT:
            if constexpr ((accept & INTEGERS) != 0) return body(scalar<int>(x.scalar.i));
            if constexpr ((accept & PROMOTE_INTEGERS) != 0) return body(scalar<float>(static_cast<float>(x.scalar.i)));
            break;
        case Variable::LONG:
            if constexpr ((accept & INTEGERS) != 0) return body(scalar<int64_t>(x.payload.l));
            if constexpr ((accept & PROMOTE_INTEGERS) != 0)
                return body(scalar<float>(static_cast<float>(x.payload.l)));
            break;
        case Variable::FLOAT:
            if constexpr ((accept & REALS) != 0) return body(scalar<float>(x.scalar.f));
            break;
        case Variable::DOUBLE:
            if constexpr ((accept & REALS) != 0) return body(scalar<double>(x.payload.d));
            break;
        default:
            if constexpr ((accept & REAL_VECTORS) != 0) {
                if (isFloatVector(type)) {
                    Lanes<float> r;
                    r.n = componentCount(type);
                    floatComponents(x, r.v);
                    return body(r);
                }
                if (isDoubleVector(type)) {
                    Lanes<double> r;
                    r.n = componentCount(type);
                    doubleComponents(x, r.v);
                    return body(r);
                }
            }
            if constexpr ((accept & INT_VECTORS) != 0) {
                if (isIntVector(type)) {
                    Lanes<int> r;
                    r.n = componentCount(type);
                    intComponents(x, r.v);
                    return body(r);
                }
            }
            break;
    }
    unknownType(name, x);
}

// first with op applied to each component.
template <class T, class Op>
Lanes<T> map(Lanes<T> first, Op op) {
    for (int i = 0; i < first.count(); i++) first.v[i] = op(first.v[i]);
    return first;
}

// first with op applied to each pair of components of first and second.
template <class T, class Op>
Lanes<T> zip(Lanes<T> first, const Lanes<T> &second, Op op) {
    for (int i = 0; i < first.count(); i++) first.v[i] = op(first.v[i], second.v[i]);
    return first;
}

}  // namespace Orvanel::Builtin::MathLanes

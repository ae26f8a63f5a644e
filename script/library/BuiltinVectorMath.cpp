// Vector math built-ins: lengths, normalisation, dot and cross products and
// the reflection of a vector about a normal. Sums of three or four float
// products of same-sized vectors are formed pairwise, (x x' + y y') +
// (z z' + w w'), as a four-wide register adds them; every other sum runs
// from x to w. Integer vectors wrap at 32 bits.
#include "script/library/BuiltinVectorMath.h"

#include <cmath>
#include <cstdint>

#include "core/math/MatrixFormulas.h"
#include "script/library/MathArguments.h"

namespace Orvanel {
namespace Builtin {

using namespace MathArguments;

namespace {

// (x x' + y y') + (z z' + w w'): the register order for three or four floats.
float pairwiseDot(const float a[4], const float b[4], int count) {
    const float zw = count == 4 ? a[2] * b[2] + a[3] * b[3] : a[2] * b[2];
    return (a[0] * b[0] + a[1] * b[1]) + zw;
}

// x to w in order; count of 2 adds only the first two products.
template <class T>
T sequentialDot(const T a[4], const T b[4], int count) {
    T sum = a[0] * b[0];
    for (int i = 1; i < count; i++) sum += a[i] * b[i];
    return sum;
}

float floatDot(const float a[4], const float b[4], int count) {
    return count == 2 ? sequentialDot(a, b, 2) : pairwiseDot(a, b, count);
}

int wrappingDot(const int a[4], const int b[4], int count) {
    uint32_t sum = 0;
    for (int i = 0; i < count; i++) sum += static_cast<uint32_t>(a[i]) * static_cast<uint32_t>(b[i]);
    return static_cast<int>(sum);
}

// Sum of squares with the type of the vector: float, double or (wrapping) int.
// False when v is no vector that length2 accepts.
bool squaredLength(Variable &result, const Variable &v, bool intsAllowed) {
    const Variable::Type type = v.getType();
    const int n = componentCount(type);
    if (isFloatVector(type)) {
        float c[4];
        floatComponents(v, c);
        result.setFloat(floatDot(c, c, n));
    } else if (isDoubleVector(type)) {
        double c[4];
        doubleComponents(v, c);
        result.setDouble(sequentialDot(c, c, n));
    } else if (intsAllowed && isIntVector(type)) {
        int c[4];
        intComponents(v, c);
        result.setInt(wrappingDot(c, c, n));
    } else {
        return false;
    }
    return true;
}

}  // namespace

void length2(Variable &result, const Variable &v) {
    if (!squaredLength(result, v, true)) unknownType("length2", v);
}

void length(Variable &result, const Variable &v) {
    Variable squared;
    if (!squaredLength(squared, v, false)) unknownType("length", v);
    if (squared.getType() == Variable::FLOAT)
        result.setFloat(std::sqrt(squared.scalar.f));
    else
        result.setDouble(std::sqrt(squared.payload.d));
}

// Multiplied by the guarded inverse length: a zero vector stays zero, a
// very short one grows by 1e9 rather than reaching unit length.
void normalize(Variable &result, const Variable &v) {
    const Variable::Type type = v.getType();
    const int n = componentCount(type);
    if (isFloatVector(type)) {
        float c[4];
        floatComponents(v, c);
        const float inv = MatrixFormulas::guardedRsqrt(floatDot(c, c, n));
        for (int i = 0; i < n; i++) c[i] *= inv;
        storeFloats(result, n, c);
    } else if (isDoubleVector(type)) {
        double c[4];
        doubleComponents(v, c);
        const double inv = MatrixFormulas::guardedRsqrt(sequentialDot(c, c, n));
        for (int i = 0; i < n; i++) c[i] *= inv;
        storeDoubles(result, n, c);
    } else if (type == Variable::QUAT) {
        Math::quat q = v.getQuatSafe();
        const float inv = MatrixFormulas::guardedRsqrt(sequentialDot(q.q, q.q, 4));
        for (float &e : q.q) e *= inv;
        result.setQuat(q);
    } else {
        unknownType("normalize", v);
    }
}

// x, y and z brought to unit length together; w is kept as it is.
void normalize3(Variable &result, const Variable &v) {
    if (v.getType() == Variable::VEC4) {
        float c[4];
        floatComponents(v, c);
        const float inv = MatrixFormulas::guardedRsqrt(pairwiseDot(c, c, 3));
        for (int i = 0; i < 3; i++) c[i] *= inv;
        storeFloats(result, 4, c);
    } else if (v.getType() == Variable::DVEC4) {
        double c[4];
        doubleComponents(v, c);
        const double inv = MatrixFormulas::guardedRsqrt(sequentialDot(c, c, 3));
        for (int i = 0; i < 3; i++) c[i] *= inv;
        storeDoubles(result, 4, c);
    } else {
        unknownType("normalize3", v);
    }
}

// Same-sized vectors multiply component by component. A vector one shorter
// than its partner counts as if a last coordinate 1 were appended, so a
// point meets a line or plane equation: dot(vec3 p, vec4 plane) is the
// plane's value at p.
void dot(Variable &result, const Variable &a, const Variable &b) {
    const Variable::Type ta = a.getType(), tb = b.getType();
    const int na = componentCount(ta), nb = componentCount(tb);
    const bool floats = isFloatVector(ta) && isFloatVector(tb);
    const bool doubles = isDoubleVector(ta) && isDoubleVector(tb);
    if ((floats || doubles) && (na == nb || na - nb == 1 || nb - na == 1)) {
        const int n = na < nb ? na : nb;
        if (floats) {
            float x[4], y[4];
            floatComponents(a, x);
            floatComponents(b, y);
            float sum = na == nb ? floatDot(x, y, n) : sequentialDot(x, y, n);
            if (nb > na) sum += y[n];
            if (na > nb) sum += x[n];
            result.setFloat(sum);
        } else {
            double x[4], y[4];
            doubleComponents(a, x);
            doubleComponents(b, y);
            double sum = sequentialDot(x, y, n);
            if (nb > na) sum += y[n];
            if (na > nb) sum += x[n];
            result.setDouble(sum);
        }
    } else if (isIntVector(ta) && ta == tb) {
        int x[4], y[4];
        intComponents(a, x);
        intComponents(b, y);
        result.setInt(wrappingDot(x, y, na));
    } else if (ta == Variable::QUAT && tb == Variable::QUAT) {
        result.setFloat(sequentialDot(a.getQuatSafe().q, b.getQuatSafe().q, 4));
    } else {
        unknownTypes("dot", a, b);
    }
}

// x, y and z only, of three- or four-component vectors of one precision.
void dot3(Variable &result, const Variable &a, const Variable &b) {
    const Variable::Type ta = a.getType(), tb = b.getType();
    const bool wide = componentCount(ta) >= 3 && componentCount(tb) >= 3;
    if (wide && isFloatVector(ta) && isFloatVector(tb)) {
        float x[4], y[4];
        floatComponents(a, x);
        floatComponents(b, y);
        result.setFloat(pairwiseDot(x, y, 3));
    } else if (wide && isDoubleVector(ta) && isDoubleVector(tb)) {
        double x[4], y[4];
        doubleComponents(a, x);
        doubleComponents(b, y);
        result.setDouble(sequentialDot(x, y, 3));
    } else {
        unknownTypes("dot3", a, b);
    }
}

namespace {

template <class T>
void crossOf(const T a[4], const T b[4], T out[4]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
    out[3] = 0;
}

}  // namespace

void cross(Variable &result, const Variable &a, const Variable &b) {
    switch (a.getType()) {
        case Variable::VEC3: {
            float x[4], y[4], r[4];
            floatComponents(a, x);
            floatPartner(b, 3, y);
            crossOf(x, y, r);
            storeFloats(result, 3, r);
            break;
        }
        case Variable::DVEC3: {
            double x[4], y[4], r[4];
            doubleComponents(a, x);
            doublePartner(b, 3, y);
            crossOf(x, y, r);
            storeDoubles(result, 3, r);
            break;
        }
        case Variable::IVEC3: {
            // Unsigned, so the products and differences wrap without overflow.
            int x[4], y[4];
            intComponents(a, x);
            intPartner(b, 3, y);
            uint32_t u[4], v[4];
            for (int i = 0; i < 4; i++) u[i] = static_cast<uint32_t>(x[i]), v[i] = static_cast<uint32_t>(y[i]);
            uint32_t w[4];
            crossOf(u, v, w);
            int r[4];
            for (int i = 0; i < 4; i++) r[i] = static_cast<int>(w[i]);
            storeInts(result, 3, r);
            break;
        }
        default: unknownTypes("cross", a, b);
    }
}

// v - 2 (v . n) n over x, y and z; n is used as given, not normalised.
void reflect_2(Variable &result, const Variable &v, const Variable &n) {
    if (v.getType() == Variable::VEC3) {
        float x[4], y[4];
        floatComponents(v, x);
        floatPartner(n, 3, y);
        const float d2 = 2.0f * pairwiseDot(x, y, 3);
        for (int i = 0; i < 3; i++) x[i] -= d2 * y[i];
        storeFloats(result, 3, x);
    } else if (v.getType() == Variable::DVEC3) {
        double x[4], y[4];
        doubleComponents(v, x);
        doublePartner(n, 3, y);
        const double d2 = 2.0 * sequentialDot(x, y, 3);
        for (int i = 0; i < 3; i++) x[i] -= d2 * y[i];
        storeDoubles(result, 3, x);
    } else {
        unknownTypes("reflect", v, n);
    }
}

}  // namespace Builtin
}  // namespace Orvanel

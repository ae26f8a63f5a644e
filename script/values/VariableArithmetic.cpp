// Arithmetic in place: + - * / % on pairs of values, the string append of +,
// and the unary operators. Every check comes before the first store, so a
// failure leaves the left value as it was; results are computed into
// temporaries first, as the right value may be the left one itself.
//
// Integer + - * and negation run in unsigned arithmetic: the results wrap in
// two's complement and no signed overflow is ever evaluated.
#include <cmath>

#include "core/DecimalText.h"
#include "script/runtime/ThrowError.h"
#include "script/values/NumberArithmetic.h"
#include "script/values/VariableOperators.h"

namespace Orvanel {

using namespace VariableOperators;
using namespace NumberArithmetic;

namespace {

template <Op op>
constexpr const char *methodName() {
    if constexpr (op == Op::ADD) return "add";
    if constexpr (op == Op::SUB) return "sub";
    if constexpr (op == Op::MUL) return "mul";
    return "div";
}

template <Op op>
constexpr int userOperator() {
    if constexpr (op == Op::ADD) return USER_ADD;
    if constexpr (op == Op::SUB) return USER_SUB;
    if constexpr (op == Op::MUL) return USER_MUL;
    return USER_DIV;
}

// Dividing a vector, matrix or quaternion by a scalar multiplies by the
// reciprocal instead.
template <Op op>
constexpr Op scalarOp() {
    return op == Op::DIV ? Op::MUL : op;
}

[[noreturn]] void divisionByZero(const char *method) {
    throwError("Variable::%s(): division by zero\n", method);
}

// Both tags int to double: the operation runs in the higher of the two types.
// A scalar holds no reference and no side storage, so the result's tag and
// payload are written directly.
template <Op op>
void scalarArithmetic(Variable &left, const Variable &right) {
    if (!scalarPair<op>(left, right)) divisionByZero("div");
}

// vec2 .. vec4 on the left. A double scalar or double vector makes the
// result a double vector.
template <Op op>
bool floatVectorArithmetic(Variable &left, const Variable &right) {
    int n = vectorSize(left.type);
    float *a = left.payload.v4.v;
    int rightType = right.type;
    if (rightType == Variable::DOUBLE) {
        double s = op == Op::DIV ? 1.0 / right.payload.d : right.payload.d;
        double result[4];
        for (int i = 0; i < n; i++) result[i] = combine<scalarOp<op>()>(static_cast<double>(a[i]), s);
        setDoubleVector(left, n, result);
        return true;
    }
    if (isScalar(rightType)) {
        float s = scalarAsFloat(right);
        if (op == Op::DIV) s = 1.0f / s;
        for (int i = 0; i < n; i++) a[i] = combine<scalarOp<op>()>(a[i], s);
        return true;
    }
    if (rightType == left.type) {
        const float *b = right.payload.v4.v;
        for (int i = 0; i < n; i++) a[i] = combine<op>(a[i], b[i]);
        return true;
    }
    if (isDoubleVector(rightType) && vectorSize(rightType) == n) {
        const double *b = doubleComponents(right);
        double result[4];
        for (int i = 0; i < n; i++) result[i] = combine<op>(static_cast<double>(a[i]), b[i]);
        setDoubleVector(left, n, result);
        return true;
    }
    if constexpr (op == Op::MUL) return multiplyProduct(left, right);
    return false;
}

// dvec2 .. dvec4 on the left: everything in double, the type stays.
template <Op op>
bool doubleVectorArithmetic(Variable &left, const Variable &right) {
    int n = vectorSize(left.type);
    double *a = doubleComponents(left);
    int rightType = right.type;
    if (isScalar(rightType)) {
        double s = scalarAsDouble(right);
        if (op == Op::DIV) s = 1.0 / s;
        for (int i = 0; i < n; i++) a[i] = combine<scalarOp<op>()>(a[i], s);
        return true;
    }
    if (rightType == left.type) {
        const double *b = doubleComponents(right);
        for (int i = 0; i < n; i++) a[i] = combine<op>(a[i], b[i]);
        return true;
    }
    if (isFloatVector(rightType) && vectorSize(rightType) == n) {
        const float *b = right.payload.v4.v;
        for (int i = 0; i < n; i++) a[i] = combine<op>(a[i], static_cast<double>(b[i]));
        return true;
    }
    if constexpr (op == Op::MUL) return multiplyProduct(left, right);
    return false;
}

// ivec2 .. ivec4 with an int or the same type, 32-bit and wrapping. Every
// divisor component is checked before the first store.
template <Op op>
bool intVectorArithmetic(Variable &left, const Variable &right) {
    int n = vectorSize(left.type);
    int32_t *a = left.payload.iv4.v;
    if (right.type == Variable::INT) {
        int32_t s = right.scalar.i;
        if (op == Op::DIV && s == 0) divisionByZero("div");
        for (int i = 0; i < n; i++) a[i] = combineInt<op>(a[i], s);
        return true;
    }
    if (right.type != left.type) return false;
    const int32_t *b = right.payload.iv4.v;
    if (op == Op::DIV)
        for (int i = 0; i < n; i++)
            if (b[i] == 0) divisionByZero("div");
    for (int i = 0; i < n; i++) a[i] = combineInt<op>(a[i], b[i]);
    return true;
}

// mat4 and quat: + and - with the same type element by element; * and / by
// a scalar in float, the type staying (a double is rounded to float first,
// its reciprocal taken in double).
template <Op op>
bool floatMatrixArithmetic(Variable &left, const Variable &right) {
    int n = left.type == Variable::MAT4 ? 16 : 4;
    float *a = floatComponents(left);
    if constexpr (op == Op::ADD || op == Op::SUB) {
        if (right.type != left.type) return false;
        const float *b = floatComponents(right);
        for (int i = 0; i < n; i++) a[i] = combine<op>(a[i], b[i]);
        return true;
    } else {
        if (isScalar(right.type)) {
            float s;
            if (right.type == Variable::DOUBLE)
                s = narrowToFloat(op == Op::DIV ? 1.0 / right.payload.d : right.payload.d);
            else
                s = op == Op::DIV ? 1.0f / scalarAsFloat(right) : scalarAsFloat(right);
            for (int i = 0; i < n; i++) a[i] *= s;
            return true;
        }
        if constexpr (op == Op::MUL) return multiplyProduct(left, right);
        return false;
    }
}

// dmat4: + and - with a dmat4 over the 12 stored doubles; * and / by a
// scalar. An int, long or float factor passes through float, and so does the
// reciprocal of one; a double is used as it is.
template <Op op>
bool doubleMatrixArithmetic(Variable &left, const Variable &right) {
    double *a = doubleComponents(left);
    if constexpr (op == Op::ADD || op == Op::SUB) {
        if (right.type != Variable::DMAT4) return false;
        const double *b = doubleComponents(right);
        for (int i = 0; i < 12; i++) a[i] = combine<op>(a[i], b[i]);
        return true;
    } else {
        if (isScalar(right.type)) {
            double s;
            if (right.type == Variable::DOUBLE)
                s = op == Op::DIV ? 1.0 / right.payload.d : right.payload.d;
            else
                s = op == Op::DIV ? static_cast<double>(1.0f / scalarAsFloat(right)) : scalarAsFloat(right);
            for (int i = 0; i < 12; i++) a[i] *= s;
            return true;
        }
        if constexpr (op == Op::MUL) return multiplyProduct(left, right);
        return false;
    }
}

// string + value: the value's text is appended; a string is appended whole,
// embedded NULs included. A dmat4 prints its implied fourth row too.
bool concatenate(Variable &left, const Variable &right) {
    VariableText &text = *left.string;
    const Variable::Payload &p = right.payload;
    StringStack<256> rendered;
    switch (right.type) {
        case Variable::STRING: text.add(right.string->get(), right.string->size()); return true;
        case Variable::INT:
        case Variable::LONG: {
            // Numbers are the common case of a text built piece by piece: no format parse, no buffer copy.
            char digits[DECIMAL_TEXT_BYTES];
            text.add(digits, decimalText(right.type == Variable::INT ? right.scalar.i : p.l, digits));
            return true;
        }
        case Variable::FLOAT: rendered = String::format("%g", static_cast<double>(right.scalar.f)); break;
        case Variable::DOUBLE: rendered = String::format("%g", p.d); break;
        case Variable::VEC2: rendered = String::format("%g %g", double(p.v2.x), double(p.v2.y)); break;
        case Variable::VEC3:
            rendered = String::format("%g %g %g", double(p.v3.x), double(p.v3.y), double(p.v3.z));
            break;
        case Variable::VEC4:
        case Variable::QUAT:
            rendered = String::format("%g %g %g %g", double(p.v4.x), double(p.v4.y), double(p.v4.z), double(p.v4.w));
            break;
        case Variable::IVEC2: rendered = String::format("%d %d", p.iv2.x, p.iv2.y); break;
        case Variable::IVEC3: rendered = String::format("%d %d %d", p.iv3.x, p.iv3.y, p.iv3.z); break;
        case Variable::IVEC4: rendered = String::format("%d %d %d %d", p.iv4.x, p.iv4.y, p.iv4.z, p.iv4.w); break;
        case Variable::DVEC2:
        case Variable::DVEC3:
        case Variable::DVEC4: {
            const double *d = doubleComponents(right);
            int n = vectorSize(right.type);
            for (int i = 0; i < n; i++) rendered.append(String::format(i ? " %g" : "%g", d[i]));
            break;
        }
        case Variable::MAT4: {
            const float *m = cellOf<float>(right);
            for (int i = 0; i < 16; i++) rendered.append(String::format(i ? " %g" : "%g", double(m[i])));
            break;
        }
        case Variable::DMAT4: {
            const Math::dmat4 &m = *cellOf<Math::dmat4>(right);
            for (int i = 0; i < 16; i++) rendered.append(String::format(i ? " %g" : "%g", m(i % 4, i / 4)));
            break;
        }
        default: return false;
    }
    text.add(rendered.get(), rendered.size());
    return true;
}

// The pairs beyond two scalars, by the left type.
template <Op op>
bool pairArithmetic(Variable &left, const Variable &right) {
    switch (left.type) {
        case Variable::VEC2:
        case Variable::VEC3:
        case Variable::VEC4: return floatVectorArithmetic<op>(left, right);
        case Variable::DVEC2:
        case Variable::DVEC3:
        case Variable::DVEC4: return doubleVectorArithmetic<op>(left, right);
        case Variable::IVEC2:
        case Variable::IVEC3:
        case Variable::IVEC4: return intVectorArithmetic<op>(left, right);
        case Variable::MAT4:
        case Variable::QUAT: return floatMatrixArithmetic<op>(left, right);
        case Variable::DMAT4: return doubleMatrixArithmetic<op>(left, right);
        case Variable::STRING: return op == Op::ADD && concatenate(left, right);
        default: return false;
    }
}

// Two scalars, then the pair table, then a script class's operator.
template <Op op>
void arithmetic(Variable &left, const Variable &right) {
    if (isScalar(left.type) && isScalar(right.type)) {
        scalarArithmetic<op>(left, right);
        return;
    }
    if (pairArithmetic<op>(left, right)) return;
    userOperatorOrBadOperands(left, right, userOperator<op>(), methodName<op>());
}

[[noreturn]] void badOperand(const char *method, const Variable &value) {
    throwError("Variable::%s(): bad operand %s\n", method, Variable::typeNameOf(value.type));
}

}  // namespace

void Variable::add(const Variable &right) {
    arithmetic<Op::ADD>(*this, right);
}

void Variable::sub(const Variable &right) {
    arithmetic<Op::SUB>(*this, right);
}

void Variable::mul(const Variable &right) {
    arithmetic<Op::MUL>(*this, right);
}

void Variable::div(const Variable &right) {
    arithmetic<Op::DIV>(*this, right);
}

// Integers keep the left type (NumberArithmetic::integerRemainder, whose
// int case the machine runs inline); floats use fmod in the wider of the
// two float types. An integer by a float type is no pair.
void Variable::mod(const Variable &right) {
    if (NumberArithmetic::integers(*this, right)) {
        if (!NumberArithmetic::integerRemainder(*this, *this, right)) divisionByZero("mod");
        return;
    }
    if (isScalar(type) && isScalar(right.type)) {
        switch (type) {
            case INT:
            case LONG: break;
            case FLOAT:
                if (right.type == DOUBLE)
                    setDouble(std::fmod(static_cast<double>(scalar.f), right.payload.d));
                else
                    scalar.f = std::fmod(scalar.f, scalarAsFloat(right));
                return;
            default: setDouble(std::fmod(payload.d, scalarAsDouble(right))); return;
        }
    }
    userOperatorOrBadOperands(*this, right, USER_MOD, "mod");
}

// Integers wrap (the most negative value stays itself); floating values and
// every component flip their sign, 0.0 becoming -0.0.
void Variable::neg() {
    switch (type) {
        case INT: scalar.i = static_cast<int32_t>(0u - static_cast<uint32_t>(scalar.i)); return;
        case LONG: payload.l = static_cast<int64_t>(uint64_t(0) - static_cast<uint64_t>(payload.l)); return;
        case FLOAT: scalar.f = -scalar.f; return;
        case DOUBLE: payload.d = -payload.d; return;
        case VEC2:
        case VEC3:
        case VEC4:
        case QUAT:
        case MAT4: {
            int n = type == MAT4 ? 16 : type == QUAT ? 4 : vectorSize(type);
            float *a = floatComponents(*this);
            for (int i = 0; i < n; i++) a[i] = -a[i];
            return;
        }
        case DVEC2:
        case DVEC3:
        case DVEC4:
        case DMAT4: {
            int n = type == DMAT4 ? 12 : vectorSize(type);
            double *a = doubleComponents(*this);
            for (int i = 0; i < n; i++) a[i] = -a[i];
            return;
        }
        case IVEC2:
        case IVEC3:
        case IVEC4: {
            int32_t *a = payload.iv4.v;
            for (int i = 0; i < vectorSize(type); i++) a[i] = static_cast<int32_t>(0u - static_cast<uint32_t>(a[i]));
            return;
        }
        default: badOperand("neg", *this);
    }
}

// Plus or minus one in the value's own type; integers wrap.
namespace {

template <Op op>
void step(Variable &value, const char *method) {
    switch (value.type) {
        case Variable::INT: value.scalar.i = combineInt<op>(value.scalar.i, 1); return;
        case Variable::LONG: value.payload.l = combineLong<op>(value.payload.l, 1); return;
        case Variable::FLOAT: value.scalar.f = combine<op>(value.scalar.f, 1.0f); return;
        case Variable::DOUBLE: value.payload.d = combine<op>(value.payload.d, 1.0); return;
        default: badOperand(method, value);
    }
}

}  // namespace

void Variable::inc() {
    step<Op::ADD>(*this, "inc");
}

void Variable::dec() {
    step<Op::SUB>(*this, "dec");
}

void Variable::inv() {
    switch (type) {
        case INT: scalar.i = scalar.i == 0; return;
        case LONG: payload.l = payload.l == 0; return;
        default: badOperand("inv", *this);
    }
}

void Variable::one() {
    switch (type) {
        case INT: scalar.i = ~scalar.i; return;
        case LONG: payload.l = ~payload.l; return;
        default: badOperand("one", *this);
    }
}

}  // namespace Orvanel

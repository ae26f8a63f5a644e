#pragma once
// Helpers shared by the value operators (arithmetic, bitwise, products,
// elements, comparisons): the bad-operands message, the hand-over to the
// operator functions of script classes, typed access to a value's cell and
// the vector families. Used by the values' own sources, and by the
// machine's comparison handlers for the equality tests they take inline.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "script/values/Variable.h"

namespace Orvanel::VariableOperators {

// Numbers of a script class's operator table.
enum UserOperator {
    USER_MUL = 0,
    USER_DIV = 1,
    USER_MOD = 2,
    USER_ADD = 3,
    USER_SUB = 4,
    USER_EQUAL = 7,
    USER_NOT_EQUAL = 8,
    USER_LESS_EQUAL = 9,
    USER_GREATER_EQUAL = 10,
    USER_LESS = 11,
    USER_GREATER = 12,
    USER_SET = 13,
    USER_GET = 14,
};

// The tolerance of floating equality: 1e-6 as a float.
constexpr float EPSILON_F = std::bit_cast<float>(0x358637BDu);
// The float tolerance widened, not the double nearest to 1e-6.
constexpr double EPSILON_D = EPSILON_F;

// Exactly equal values are within any tolerance: an infinity equals itself,
// which the difference alone (NaN) would deny. Inline, since the machine
// tests two doubles for equality without the value operator.
inline bool withinF(float a, float b) {
    return a == b || std::fabs(a - b) < EPSILON_F;
}
inline bool withinD(double a, double b) {
    return a == b || std::fabs(a - b) < EPSILON_D;
}

// Texts of different sizes differ without a look at their bytes. Inline,
// since the machine tests two texts for equality without the value
// operator.
inline bool sameText(const String &a, const String &b) {
    return a.size() == b.size() && memcmp(a.get(), b.get(), static_cast<size_t>(a.size())) == 0;
}

// "Variable::<method>(): bad operands <left> and <right>\n".
[[noreturn]] void badOperands(const char *method, const Variable &left, const Variable &right);

// 1 when the value is an object of a class whose table lists the operator.
bool hasUserOperator(const Variable &value, int op);
// Runs the operator function of the value's class; false when the value is
// no object of a class or no runtime is bound to run it. A class without the
// function throws from the runtime.
bool runUserOperator(Variable &result, const Variable &left, int op, const Variable &right);
bool runUserOperator(Variable &result, const Variable &object, int op, const Variable &index,
                     const Variable &value);
// The last step of every arithmetic operator: a script object on the left
// runs its class's operator and takes its result; anything else, and an
// error text on either side, is bad operands.
void userOperatorOrBadOperands(Variable &left, const Variable &right, int op, const char *method);

// The vector, matrix and quaternion products of mul; false for other pairs.
bool multiplyProduct(Variable &left, const Variable &right);

inline bool isScalar(int type) { return static_cast<unsigned>(type) <= Variable::DOUBLE; }
inline bool isFloatVector(int type) { return type >= Variable::VEC2 && type <= Variable::VEC4; }
inline bool isDoubleVector(int type) { return type >= Variable::DVEC2 && type <= Variable::DVEC4; }
inline bool isIntVector(int type) { return type >= Variable::IVEC2 && type <= Variable::IVEC4; }
// Components of a vector of any of the three families.
inline int vectorSize(int type) { return (type - Variable::VEC2) % 3 + 2; }

// The cell read as the payload of the value's tag.
template <class T>
T *cellOf(const Variable &value) {
    return reinterpret_cast<T *>(value.data->bytes);
}

// Float and double components of a value of one of the floating families,
// whichever storage holds them.
inline float *floatComponents(Variable &value) {
    return value.type == Variable::MAT4 ? cellOf<float>(value) : value.payload.v4.v;
}
inline const float *floatComponents(const Variable &value) {
    return value.type == Variable::MAT4 ? cellOf<float>(value) : value.payload.v4.v;
}
inline double *doubleComponents(const Variable &value) { return cellOf<double>(value); }

// Scalars read in the types of the promotion order int < long < float < double.
inline int64_t scalarAsLong(const Variable &value) {
    return value.type == Variable::INT ? value.scalar.i : value.payload.l;
}
inline float scalarAsFloat(const Variable &value) {
    switch (value.type) {
        case Variable::INT: return static_cast<float>(value.scalar.i);
        case Variable::LONG: return static_cast<float>(value.payload.l);
        default: return value.scalar.f;
    }
}
inline double scalarAsDouble(const Variable &value) {
    switch (value.type) {
        case Variable::INT: return value.scalar.i;
        case Variable::LONG: return static_cast<double>(value.payload.l);
        case Variable::FLOAT: return value.scalar.f;
        default: return value.payload.d;
    }
}

// Nearest float; beyond the float range an infinity, since a plain cast of
// such a double is undefined.
inline float narrowToFloat(double value) {
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Stores n doubles as the double vector of that size (the value takes or
// reuses its cell).
inline void setDoubleVector(Variable &value, int n, const double *components) {
    if (n == 2) {
        Math::dvec2 v;
        for (int i = 0; i < 2; i++) v.v[i] = components[i];
        value.setDVec2(v);
    } else if (n == 3) {
        Math::dvec3 v;
        for (int i = 0; i < 3; i++) v.v[i] = components[i];
        value.setDVec3(v);
    } else {
        Math::dvec4 v;
        for (int i = 0; i < 4; i++) v.v[i] = components[i];
        value.setDVec4(v);
    }
}

// Stores n floats as the float vector of that size.
inline void setFloatVector(Variable &value, int n, const float *components) {
    if (n == 2) {
        Math::vec2 v;
        for (int i = 0; i < 2; i++) v.v[i] = components[i];
        value.setVec2(v);
    } else if (n == 3) {
        Math::vec3 v;
        for (int i = 0; i < 3; i++) v.v[i] = components[i];
        value.setVec3(v);
    } else {
        Math::vec4 v;
        for (int i = 0; i < 4; i++) v.v[i] = components[i];
        value.setVec4(v);
    }
}

}  // namespace Orvanel::VariableOperators

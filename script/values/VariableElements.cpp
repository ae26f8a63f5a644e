// Element access by index and component access by swizzle code.
//
// Element index i of a matrix is row i % 4 of column i / 4; a dmat4 stores
// rows 0 to 2 only, so its row 3 reads as (0, 0, 0, 1) and ignores writes.
// A swizzle code holds the count in bits 0-5 and one 6-bit selector per
// component from bit 6 on; in reads, selector 16 is the constant 0 and 32
// the constant 1. Writes check and convert everything before the first
// store, so a failed write changes nothing.
#include "script/runtime/ThrowError.h"
#include "script/values/VariableOperators.h"

namespace Orvanel {

using namespace VariableOperators;

namespace {

constexpr int ZERO_SELECTOR = 16;
constexpr int ONE_SELECTOR = 32;

// Elements of a type: 0 for types without elements (strings go by length).
int elementLimit(int type) {
    if (isFloatVector(type) || isDoubleVector(type) || isIntVector(type)) return vectorSize(type);
    switch (type) {
        case Variable::QUAT: return 4;
        case Variable::MAT4:
        case Variable::DMAT4: return 16;
        default: return 0;
    }
}

enum class Family { FLOAT, DOUBLE, INT };

Family familyOf(int type) {
    if (isDoubleVector(type) || type == Variable::DMAT4) return Family::DOUBLE;
    if (isIntVector(type)) return Family::INT;
    return Family::FLOAT;
}

// Tags that have components: vec2 to quat.
bool hasComponents(int type) {
    return type >= Variable::VEC2 && type <= Variable::QUAT;
}

bool isDMat4Row3(int type, int index) {
    return type == Variable::DMAT4 && index % 4 == 3;
}

// One component of a vector, matrix or quat; the index is below the limit.
double readComponent(const Variable &value, int index) {
    switch (familyOf(value.type)) {
        case Family::INT: return value.payload.iv4.v[index];
        case Family::FLOAT: return floatComponents(value)[index];
        default:
            if (value.type == Variable::DMAT4) {
                const Math::dmat4 &m = *cellOf<Math::dmat4>(value);
                return m(index % 4, index / 4);  // row 3 reads the implied (0, 0, 0, 1)
            }
            return doubleComponents(value)[index];
    }
}

// The component read as a value of the family's scalar type.
void setComponentValue(Variable &result, Family family, double component) {
    switch (family) {
        case Family::INT: result.setInt(static_cast<int>(component)); break;
        case Family::FLOAT: result.setFloat(static_cast<float>(component)); break;
        default: result.setDouble(component); break;
    }
}

// Writes one already converted component; dmat4 row 3 is not stored.
void writeComponent(Variable &target, int index, double component) {
    switch (familyOf(target.type)) {
        case Family::INT: target.payload.iv4.v[index] = static_cast<int>(component); break;
        case Family::FLOAT: floatComponents(target)[index] = static_cast<float>(component); break;
        default:
            if (isDMat4Row3(target.type, index)) break;
            if (target.type == Variable::DMAT4)
                (*cellOf<Math::dmat4>(target))(index % 4, index / 4) = component;
            else
                doubleComponents(target)[index] = component;
            break;
    }
}

int selectorOf(int code, int k) {
    return (code >> (6 + 6 * k)) & 63;
}

// "bad component(s) ... for <type> variable"; in reads with more than one
// component the constants print as -1.
[[noreturn]] void badComponents(const char *method, int code, int count, const Variable &value, bool constants) {
    int s[4];
    for (int k = 0; k < count; k++) {
        s[k] = selectorOf(code, k);
        if (constants && s[k] >= ZERO_SELECTOR) s[k] = -1;
    }
    const char *name = Variable::typeNameOf(value.type);
    switch (count) {
        case 1: throwError("Variable::%s(): bad component %d for %s variable\n", method, s[0], name);
        case 2: throwError("Variable::%s(): bad components %d %d for %s variable\n", method, s[0], s[1], name);
        case 3:
            throwError("Variable::%s(): bad components %d %d %d for %s variable\n", method, s[0], s[1], s[2], name);
        default:
            throwError("Variable::%s(): bad components %d %d %d %d for %s variable\n", method, s[0], s[1], s[2], s[3],
                       name);
    }
}

// The new value of an n-component write, read by the target's family with
// the converting getters; a double target widens a float vector of the
// needed size directly.
void convertComponents(Variable &value, Family family, int targetType, int n, double out[4]) {
    if (n == 1) {
        out[0] = family == Family::INT     ? value.getIntSafe()
                 : family == Family::FLOAT ? value.getFloatSafe()
                                           : value.getDoubleSafe();
        return;
    }
    if (family == Family::INT) {
        const int *c = n == 2 ? value.getIVec2Safe().v : n == 3 ? value.getIVec3Safe().v : value.getIVec4Safe().v;
        for (int i = 0; i < n; i++) out[i] = c[i];
        return;
    }
    if (family == Family::FLOAT) {
        const float *c = n == 2 ? value.getVec2Safe().v : n == 3 ? value.getVec3Safe().v : value.getVec4Safe().v;
        for (int i = 0; i < n; i++) out[i] = c[i];
        return;
    }
    // A float vector of the needed size (for two components a vec2 for a
    // dvec2 target, a vec3 for the larger targets) is widened directly. For
    // two components every float or int vector is: the dvec2 getter can
    // convert only in a value that happens to own a cell, and a write must not
    // depend on that.
    int direct = n == 2 ? (targetType == Variable::DVEC2 ? Variable::VEC2 : Variable::VEC3) : Variable::VEC2 + n - 2;
    if (value.type == direct || (n == 2 && isFloatVector(value.type))) {
        for (int i = 0; i < n; i++) out[i] = value.payload.v4.v[i];
        return;
    }
    if (n == 2 && isIntVector(value.type)) {
        for (int i = 0; i < n; i++) out[i] = value.payload.iv4.v[i];
        return;
    }
    const double *c = n == 2 ? value.getDVec2Safe().v : n == 3 ? value.getDVec3Safe().v : value.getDVec4Safe().v;
    for (int i = 0; i < n; i++) out[i] = c[i];
}

}  // namespace

void Variable::getElement(Variable &result, const Variable &index) const {
    if (index.type == INT && index.scalar.i >= 0) {
        int i = index.scalar.i;
        if (type == STRING && i < string->size()) {
            result.setInt(static_cast<signed char>((*string)[i]));
            return;
        }
        if (i < elementLimit(type)) {
            setComponentValue(result, familyOf(type), readComponent(*this, i));
            return;
        }
    }
    Variable returned;
    if (runUserOperator(returned, *this, USER_GET, index)) {
        result.set(returned);
        return;
    }
    throwError("Variable::getElement(): can't get %s element from %s variable\n", typeNameOf(index.type),
               typeNameOf(type));
}

// The new value is converted before anything is stored; a string takes the
// low byte of the value's int reading.
void Variable::setElement(const Variable &index, const Variable &value) {
    if (index.type == INT && index.scalar.i >= 0) {
        int i = index.scalar.i;
        if (type == STRING && i < string->size()) {
            string->setByte(i, static_cast<char>(value.getIntSafe() & 0xFF));
            return;
        }
        if (i < elementLimit(type)) {
            Family family = familyOf(type);
            double component = family == Family::INT     ? value.getIntSafe()
                               : family == Family::FLOAT ? value.getFloatSafe()
                                                         : value.getDoubleSafe();
            writeComponent(*this, i, component);
            return;
        }
    }
    Variable returned;
    if (runUserOperator(returned, *this, USER_SET, index, value)) return;
    throwError("Variable::setElement(): can't set %s element for %s variable\n", typeNameOf(index.type),
               typeNameOf(type));
}

void Variable::getSwizzle(Variable &result, int code) const {
    int count = code & 63;
    if (count < 1 || count > 4)
        throwError("Variable::getSwizzle(): can't get %d components from %s variable\n", count, typeNameOf(type));
    int limit = hasComponents(type) ? elementLimit(type) : 0;
    if (count == 1) {
        int s = selectorOf(code, 0);
        if (s == ZERO_SELECTOR || s == ONE_SELECTOR) {
            result.setFloat(s == ONE_SELECTOR ? 1.0f : 0.0f);
            return;
        }
        if (s >= limit) badComponents("getSwizzle", code, 1, *this, false);
        setComponentValue(result, familyOf(type), readComponent(*this, s));
        return;
    }
    double c[4];
    for (int k = 0; k < count; k++) {
        int s = selectorOf(code, k);
        if (!limit || (s < ZERO_SELECTOR && s >= limit)) badComponents("getSwizzle", code, count, *this, true);
        c[k] = s >= ZERO_SELECTOR ? (s == ONE_SELECTOR ? 1.0 : 0.0) : readComponent(*this, s);
    }
    switch (familyOf(type)) {
        case Family::INT: {
            if (count == 2) {
                Math::ivec2 v;
                for (int k = 0; k < 2; k++) v.v[k] = static_cast<int>(c[k]);
                result.setIVec2(v);
            } else if (count == 3) {
                Math::ivec3 v;
                for (int k = 0; k < 3; k++) v.v[k] = static_cast<int>(c[k]);
                result.setIVec3(v);
            } else {
                Math::ivec4 v;
                for (int k = 0; k < 4; k++) v.v[k] = static_cast<int>(c[k]);
                result.setIVec4(v);
            }
            break;
        }
        case Family::FLOAT: {
            float f[4];
            for (int k = 0; k < count; k++) f[k] = static_cast<float>(c[k]);
            setFloatVector(result, count, f);
            break;
        }
        default: setDoubleVector(result, count, c); break;
    }
}

void Variable::setSwizzle(int code, Variable &value) {
    int count = code & 63;
    if (count < 1 || count > 4)
        throwError("Variable::setSwizzle(): can't set %d components for %s variable\n", count, typeNameOf(type));
    int limit = hasComponents(type) ? elementLimit(type) : 0;
    for (int k = 0; k < count; k++)
        if (selectorOf(code, k) >= limit) badComponents("setSwizzle", code, count, *this, false);
    double c[4];
    convertComponents(value, familyOf(type), type, count, c);
    for (int k = 0; k < count; k++) writeComponent(*this, selectorOf(code, k), c[k]);
}

}  // namespace Orvanel

// Comparisons of values (1 or 0, or a script operator's int result) and the
// exact identity test of the constant pool.
//
// Two numbers compare in the higher of their two types (int < long < float <
// double). Floating equality holds within a tolerance, 1e-6 as a float, whose
// difference and magnitude are computed in the tolerance's type; orderings
// are the plain comparisons, so two numbers closer than the tolerance can be
// both equal and less. NaN operands get what these formulas give.
#include <cmath>
#include <cstring>

#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/VariableOperators.h"

namespace Orvanel {

using namespace VariableOperators;

namespace {

enum class Order { LESS, LESS_EQUAL, GREATER, GREATER_EQUAL };

template <Order o, class T>
inline bool holds(T a, T b) {
    if constexpr (o == Order::LESS) return a < b;
    if constexpr (o == Order::LESS_EQUAL) return a <= b;
    if constexpr (o == Order::GREATER) return a > b;
    return a >= b;
}

template <Order o>
constexpr const char *methodName() {
    if constexpr (o == Order::LESS) return "operator<";
    if constexpr (o == Order::LESS_EQUAL) return "operator<=";
    if constexpr (o == Order::GREATER) return "operator>";
    return "operator>=";
}

template <Order o>
constexpr int userOperator() {
    if constexpr (o == Order::LESS) return USER_LESS;
    if constexpr (o == Order::LESS_EQUAL) return USER_LESS_EQUAL;
    if constexpr (o == Order::GREATER) return USER_GREATER;
    return USER_GREATER_EQUAL;
}

bool numbersEqual(const Variable &a, const Variable &b) {
    switch (a.type > b.type ? a.type : b.type) {
        case Variable::INT: return a.scalar.i == b.scalar.i;
        case Variable::LONG: return scalarAsLong(a) == scalarAsLong(b);
        case Variable::FLOAT: return withinF(scalarAsFloat(a), scalarAsFloat(b));
        default: return withinD(scalarAsDouble(a), scalarAsDouble(b));
    }
}

template <Order o>
bool numbersOrdered(const Variable &a, const Variable &b) {
    switch (a.type > b.type ? a.type : b.type) {
        case Variable::INT: return holds<o>(a.scalar.i, b.scalar.i);
        case Variable::LONG: return holds<o>(scalarAsLong(a), scalarAsLong(b));
        case Variable::FLOAT: return holds<o>(scalarAsFloat(a), scalarAsFloat(b));
        default: return holds<o>(scalarAsDouble(a), scalarAsDouble(b));
    }
}

// The object a reference names: null for a null reference, a deleted object
// or a stale handle.
const void *objectOf(const Variable &value) {
    // A user-class handle of no object names nothing, whatever its class.
    if (value.type == Variable::USER_CLASS && (value.payload.handle.object == -1 || value.payload.handle.classID < 0))
        return nullptr;
    Interpreter *interpreter = Interpreter::current();
    if (value.type == Variable::USER_CLASS) return value.getUserClassObject(interpreter);
    return value.getExternClassObject(interpreter);
}

// Identifiers order by (w1:w0, w3:w2, w4).
int guidOrder(const OGUID &a, const OGUID &b) {
    const uint32_t *x = a.getWords();
    const uint32_t *y = b.getWords();
    uint64_t kx[3] = {(uint64_t(x[1]) << 32) | x[0], (uint64_t(x[3]) << 32) | x[2], x[4]};
    uint64_t ky[3] = {(uint64_t(y[1]) << 32) | y[0], (uint64_t(y[3]) << 32) | y[2], y[4]};
    for (int i = 0; i < 3; i++)
        if (kx[i] != ky[i]) return kx[i] < ky[i] ? -1 : 1;
    return 0;
}

// Equality of the pairs beyond two numbers: 1 or 0, -1 for a pair without a
// rule (including the int rows with an int other than 0).
int equality(const Variable &a, const Variable &b) {
    int l = a.type;
    int r = b.type;
    if (l == r) {
        switch (l) {
            case Variable::VEC2:
            case Variable::VEC3:
            case Variable::VEC4:
            case Variable::QUAT:
            case Variable::MAT4: {
                int n = l == Variable::MAT4 ? 16 : l == Variable::QUAT ? 4 : vectorSize(l);
                const float *x = floatComponents(a);
                const float *y = floatComponents(b);
                for (int i = 0; i < n; i++)
                    if (!withinF(x[i], y[i])) return 0;
                return 1;
            }
            case Variable::DVEC2:
            case Variable::DVEC3:
            case Variable::DVEC4:
            case Variable::DMAT4: {
                int n = l == Variable::DMAT4 ? 12 : vectorSize(l);
                const double *x = doubleComponents(a);
                const double *y = doubleComponents(b);
                for (int i = 0; i < n; i++)
                    if (!withinD(x[i], y[i])) return 0;
                return 1;
            }
            case Variable::IVEC2:
            case Variable::IVEC3:
            case Variable::IVEC4:
                return memcmp(a.payload.iv4.v, b.payload.iv4.v, sizeof(int32_t) * vectorSize(l)) == 0;
            case Variable::STRING: return sameText(*a.string, *b.string);
            case Variable::GUID:
                return memcmp(cellOf<OGUID>(a)->getWords(), cellOf<OGUID>(b)->getWords(), 5 * sizeof(uint32_t)) == 0;
            case Variable::USER_CLASS:
            case Variable::EXTERN_CLASS: return objectOf(a) == objectOf(b);
            default: return -1;
        }
    }
    // A float vector against a double vector of the same size, in double.
    if ((isFloatVector(l) && isDoubleVector(r)) || (isDoubleVector(l) && isFloatVector(r))) {
        if (vectorSize(l) != vectorSize(r)) return -1;
        const Variable &f = isFloatVector(l) ? a : b;
        const Variable &d = isFloatVector(l) ? b : a;
        for (int i = 0; i < vectorSize(l); i++)
            if (!withinD(static_cast<double>(f.payload.v4.v[i]), doubleComponents(d)[i])) return 0;
        return 1;
    }
    // The int 0 stands for the empty text and for no object.
    const Variable *number = l == Variable::INT ? &a : r == Variable::INT ? &b : nullptr;
    if (!number || number->scalar.i != 0) return -1;
    const Variable &other = number == &a ? b : a;
    if (other.type == Variable::STRING) return other.string->size() == 0;
    if (other.type == Variable::USER_CLASS || other.type == Variable::EXTERN_CLASS)
        return objectOf(other) == nullptr;
    return -1;
}

// The script operator of the left value's class, when it has one and a
// runtime runs it: its result as an int in answer.
bool userComparison(const Variable &left, int op, const Variable &right, int *answer) {
    if (!hasUserOperator(left, op)) return false;
    Variable result;
    if (!runUserOperator(result, left, op, right)) return false;
    *answer = result.getIntSafe();
    return true;
}

// Vectors need the comparison to hold for every component; only a scalar of
// the family's own type may stand on the right.
template <Order o>
int ordering(const Variable &a, const Variable &b) {
    int l = a.type;
    int r = b.type;
    if (isScalar(l) && isScalar(r)) return numbersOrdered<o>(a, b);
    if (l == Variable::STRING && r == Variable::STRING) return holds<o>(Variable::textOrder(*a.string, *b.string), 0);
    if (isFloatVector(l) && (r == l || r == Variable::FLOAT)) {
        for (int i = 0; i < vectorSize(l); i++)
            if (!holds<o>(a.payload.v4.v[i], r == l ? b.payload.v4.v[i] : b.scalar.f)) return 0;
        return 1;
    }
    if (isDoubleVector(l) && (r == l || r == Variable::DOUBLE)) {
        for (int i = 0; i < vectorSize(l); i++)
            if (!holds<o>(doubleComponents(a)[i], r == l ? doubleComponents(b)[i] : b.payload.d)) return 0;
        return 1;
    }
    if (isIntVector(l) && (r == l || r == Variable::INT)) {
        for (int i = 0; i < vectorSize(l); i++)
            if (!holds<o>(a.payload.iv4.v[i], r == l ? b.payload.iv4.v[i] : b.scalar.i)) return 0;
        return 1;
    }
    if (l == r) {
        switch (l) {
            case Variable::STRING: return holds<o>(Variable::textOrder(*a.string, *b.string), 0);
            case Variable::GUID: return holds<o>(guidOrder(*cellOf<OGUID>(a), *cellOf<OGUID>(b)), 0);
            case Variable::USER_CLASS: {
                int answer;
                if (userComparison(a, userOperator<o>(), b, &answer)) return answer;
                [[fallthrough]];
            }
            case Variable::EXTERN_CLASS:
                return holds<o>(reinterpret_cast<uintptr_t>(objectOf(a)), reinterpret_cast<uintptr_t>(objectOf(b)));
            default: break;
        }
    }
    badOperands(methodName<o>(), a, b);
}

}  // namespace

// Texts order by unsigned bytes; of two texts where one begins with the
// other, the shorter is less. Answers <0, 0 or >0.
int Variable::textOrder(const String &a, const String &b) {
    int common = a.size() < b.size() ? a.size() : b.size();
    int c = memcmp(a.get(), b.get(), static_cast<size_t>(common));
    if (c) return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int Variable::operator==(const Variable &other) const {
    if (isScalar(type) && isScalar(other.type)) return numbersEqual(*this, other);
    if (type == STRING && other.type == STRING) return sameText(*string, *other.string);
    int answer;
    if (userComparison(*this, USER_EQUAL, other, &answer)) return answer;
    return equality(*this, other) == 1;
}

int Variable::operator!=(const Variable &other) const {
    if (isScalar(type) && isScalar(other.type)) return !numbersEqual(*this, other);
    if (type == STRING && other.type == STRING) return !sameText(*string, *other.string);
    int answer;
    if (userComparison(*this, USER_NOT_EQUAL, other, &answer)) return answer;
    int equal = equality(*this, other);
    if (equal < 0) badOperands("operator!=", *this, other);
    return !equal;
}

int Variable::operator<(const Variable &other) const {
    return ordering<Order::LESS>(*this, other);
}

int Variable::operator<=(const Variable &other) const {
    return ordering<Order::LESS_EQUAL>(*this, other);
}

int Variable::operator>(const Variable &other) const {
    return ordering<Order::GREATER>(*this, other);
}

int Variable::operator>=(const Variable &other) const {
    return ordering<Order::GREATER_EQUAL>(*this, other);
}

// Interning must never merge distinct literals, so every floating payload
// compares by its bits: -0.0 differs from 0.0 and a NaN matches only the
// same bits. Objects compare by handle, not by the object named.
int Variable::compare(const Variable &other) const {
    if (type != other.type) return 0;
    switch (type) {
        case INT:
        case FLOAT: return scalar.i == other.scalar.i;
        case LONG:
        case DOUBLE: return payload.l == other.payload.l;
        case VEC2:
        case VEC3:
        case VEC4:
        case IVEC2:
        case IVEC3:
        case IVEC4:
        case QUAT: {
            int n = type == QUAT ? 4 : vectorSize(type);
            return memcmp(payload.words, other.payload.words, sizeof(int32_t) * n) == 0;
        }
        case DVEC2:
        case DVEC3:
        case DVEC4:
            return memcmp(data->bytes, other.data->bytes, sizeof(double) * vectorSize(type)) == 0;
        case MAT4: return memcmp(data->bytes, other.data->bytes, sizeof(Math::mat4)) == 0;
        case DMAT4: return memcmp(data->bytes, other.data->bytes, sizeof(Math::dmat4)) == 0;
        case STRING: return Variable::textOrder(*string, *other.string) == 0;
        case GUID: return memcmp(cellOf<OGUID>(*this)->getWords(), cellOf<OGUID>(other)->getWords(), 20) == 0;
        case USER_CLASS:
        case EXTERN_CLASS:
            return payload.handle.classID == other.payload.handle.classID &&
                   payload.handle.object == other.payload.handle.object &&
                   payload.handle.instance == other.payload.handle.instance;
        default: throwError("Variable::compare(): unknown type of Variable\n");
    }
}

}  // namespace Orvanel

#pragma once
// Number arithmetic shared by the value operators and the machine: the
// combining rules (integers wrap through their unsigned type; the most
// negative value divided by -1 gives itself) and the inline fast paths the
// machine runs for the commonest pairs, two ints and two doubles. A pair
// the fast paths do not take (other types, int division with its zero test
// and message) answers false and goes to the Variable operator, which uses
// the same rules, so results never depend on the path.
#include <cstdint>

#include "script/values/Variable.h"

namespace Orvanel::NumberArithmetic {

enum class Op { ADD, SUB, MUL, DIV };

template <Op op, class T>
inline T combine(T a, T b) {
    if constexpr (op == Op::ADD) return a + b;
    if constexpr (op == Op::SUB) return a - b;
    if constexpr (op == Op::MUL) return a * b;
    return a / b;
}

// Integers of width T through the unsigned type U. Division truncates; the
// most negative value divided by -1 wraps to itself. The divisor is nonzero.
template <Op op, class T, class U>
inline T combineWrapped(T a, T b) {
    U ua = static_cast<U>(a);
    U ub = static_cast<U>(b);
    if constexpr (op == Op::ADD) return static_cast<T>(ua + ub);
    if constexpr (op == Op::SUB) return static_cast<T>(ua - ub);
    if constexpr (op == Op::MUL) return static_cast<T>(ua * ub);
    return b == -1 ? static_cast<T>(U(0) - ua) : a / b;
}

template <Op op>
inline int32_t combineInt(int32_t a, int32_t b) {
    return combineWrapped<op, int32_t, uint32_t>(a, b);
}
template <Op op>
inline int64_t combineLong(int64_t a, int64_t b) {
    return combineWrapped<op, int64_t, uint64_t>(a, b);
}

// left = left op right for two ints (not divided) or two doubles; false for
// every other pair, left untouched.
template <Op op>
inline bool fastPair(Variable &left, const Variable &right) {
    if (left.type == Variable::INT && right.type == Variable::INT && op != Op::DIV) {
        left.scalar.i = combineInt<op>(left.scalar.i, right.scalar.i);
        return true;
    }
    if (left.type == Variable::DOUBLE && right.type == Variable::DOUBLE) {
        left.payload.d = combine<op>(left.payload.d, right.payload.d);
        return true;
    }
    return false;
}

// The machine's entry points, named after the Variable operators.
inline bool add(Variable &left, const Variable &right) { return fastPair<Op::ADD>(left, right); }
inline bool sub(Variable &left, const Variable &right) { return fastPair<Op::SUB>(left, right); }
inline bool mul(Variable &left, const Variable &right) { return fastPair<Op::MUL>(left, right); }
inline bool div(Variable &left, const Variable &right) { return fastPair<Op::DIV>(left, right); }
// Remainders, shifts and bitwise operations always take the operator.
inline bool mod(Variable &, const Variable &) { return false; }
inline bool shl(Variable &, const Variable &) { return false; }
inline bool shr(Variable &, const Variable &) { return false; }
inline bool band(Variable &, const Variable &) { return false; }
inline bool bxor(Variable &, const Variable &) { return false; }
inline bool bor(Variable &, const Variable &) { return false; }

// Two ints order and compare by the plain relation (no tolerance applies
// to ints), which the machine then evaluates itself.
inline bool bothInts(const Variable &left, const Variable &right) {
    return left.type == Variable::INT && right.type == Variable::INT;
}

// ++ and -- of an int, wrapping.
template <Op op>
inline bool stepInt(Variable &value) {
    if (value.type != Variable::INT) return false;
    value.scalar.i = combineInt<op>(value.scalar.i, 1);
    return true;
}

}  // namespace Orvanel::NumberArithmetic

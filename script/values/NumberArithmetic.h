#pragma once
// Number arithmetic shared by the value operators and the machine: the
// combining rules (integers wrap through their unsigned type; the most
// negative value divided by -1 gives itself) and the inline fast paths the
// machine runs for numbers and integer bit operations. A pair the fast paths
// do not take (other types, an integer division by zero with its message)
// answers false and goes to the Variable operator, which uses
// the same rules, so results never depend on the path.
#include <cstdint>

#include "script/values/Variable.h"
#include "script/values/VariableOperators.h"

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

// The remainder of a nonzero divisor; by -1 it is 0 (the quotient of the
// most negative value would not fit).
template <class T>
inline T remainder(T a, T b) {
    return b == -1 ? 0 : a % b;
}

// left = left op right for two numbers: the pair promotes to the wider of
// the two types (int, long, float, double). An integer division by zero
// answers false with left untouched; the operator reports it.
template <Op op>
inline bool scalarPair(Variable &left, const Variable &right) {
    using VariableOperators::scalarAsDouble;
    using VariableOperators::scalarAsFloat;
    using VariableOperators::scalarAsLong;
    const int type = left.type > right.type ? left.type : right.type;
    switch (type) {
        case Variable::INT:
            if (op == Op::DIV && right.scalar.i == 0) return false;
            left.scalar.i = combineInt<op>(left.scalar.i, right.scalar.i);
            return true;
        case Variable::LONG: {
            const int64_t b = scalarAsLong(right);
            if (op == Op::DIV && b == 0) return false;
            left.payload.l = combineLong<op>(scalarAsLong(left), b);
            break;
        }
        case Variable::FLOAT:
            // Two floats, the common case, skip the conversions.
            if (left.type == right.type) {
                left.scalar.f = combine<op>(left.scalar.f, right.scalar.f);
                return true;
            }
            left.scalar.f = combine<op>(scalarAsFloat(left), scalarAsFloat(right));
            break;
        default: left.payload.d = combine<op>(scalarAsDouble(left), scalarAsDouble(right)); break;
    }
    left.type = static_cast<Variable::Type>(type);
    return true;
}

// An int or a long on each side: the pair the integer rules below cover
// (INT and LONG are the two lowest tags).
[[gnu::always_inline]] inline bool integers(const Variable &left, const Variable &right) {
    return (static_cast<uint32_t>(left.type) | static_cast<uint32_t>(right.type)) <= Variable::LONG;
}

// An integer pair with a long in it: the int is sign-extended and the result
// is a long, written into out (which may be left itself) as the tag and the
// number. A division by zero answers false with out untouched.
template <Op op>
[[gnu::always_inline]] inline bool longPair(Variable &out, const Variable &left, const Variable &right) {
    const int64_t b = VariableOperators::scalarAsLong(right);
    if (op == Op::DIV && b == 0) return false;
    const int64_t result = combineLong<op>(VariableOperators::scalarAsLong(left), b);
    out.type = Variable::LONG;
    out.payload.l = result;
    return true;
}

// The rarer pairs of fastPair, out of line so that the machine's handlers,
// which inline the common ones, stay small.
template <Op op>
[[gnu::noinline]] bool otherPair(Variable &left, const Variable &right) {
    // Two longs, or an int with a long, the commonest of these.
    if (integers(left, right)) return longPair<op>(left, left, right);
    if (!VariableOperators::isScalar(left.type) || !VariableOperators::isScalar(right.type)) return false;
    return scalarPair<op>(left, right);
}

// The machine's form: two numbers combine inline; every other pair, and an
// integer division by zero, answers false with left untouched.
template <Op op>
[[gnu::always_inline]] inline bool fastPair(Variable &left, const Variable &right) {
    // Two ints and two doubles, the commonest pairs, are tested first.
    if (left.type == right.type) {
        if (left.type == Variable::INT) {
            if (op == Op::DIV && right.scalar.i == 0) return false;
            left.scalar.i = combineInt<op>(left.scalar.i, right.scalar.i);
            return true;
        }
        if (left.type == Variable::DOUBLE) {
            left.payload.d = combine<op>(left.payload.d, right.payload.d);
            return true;
        }
    }
    // A long or a double with an int on the right, as in a long sum of int
    // terms or a double over an int count, skips the promotion switch.
    if (right.type == Variable::INT) {
        if (left.type == Variable::LONG) {
            if (op == Op::DIV && right.scalar.i == 0) return false;
            left.payload.l = combineLong<op>(left.payload.l, right.scalar.i);
            return true;
        }
        if (left.type == Variable::DOUBLE) {
            left.payload.d = combine<op>(left.payload.d, static_cast<double>(right.scalar.i));
            return true;
        }
    }
    return otherPair<op>(left, right);
}

// out = left op right for two ints or two doubles, the commonest pairs,
// written as the copy of left into out followed by fastPair leaves them: the
// tag and the number, the other words as they were. Every other pair, and an
// integer division by zero, answers false with out untouched. (Longs are
// left to those two steps: handling them here costs the double loops more,
// through the machine's register allocation, than it saves.)
template <Op op>
[[gnu::always_inline]] inline bool intoPair(Variable &out, const Variable &left, const Variable &right) {
    if (left.type != right.type) return false;
    if (left.type == Variable::INT) {
        if (op == Op::DIV && right.scalar.i == 0) return false;
        const int32_t result = combineInt<op>(left.scalar.i, right.scalar.i);
        out.type = Variable::INT;
        out.scalar.i = result;
        return true;
    }
    if (left.type != Variable::DOUBLE) return false;
    const double result = combine<op>(left.payload.d, right.payload.d);
    out.type = Variable::DOUBLE;
    out.payload.d = result;
    return true;
}

// Bitwise operations and shifts of integers of width T. A 32-bit quantity
// shifts by the count's low 5 bits, a 64-bit one by its low 6 bits, so no
// count is ever out of range. Left shifts run unsigned; right shifts copy
// the sign bit.
enum class Bit { AND, OR, XOR, SHL, SHR };
template <Bit op, class T, class U>
inline T combineBits(T a, T b) {
    constexpr int mask = sizeof(T) * 8 - 1;
    if constexpr (op == Bit::AND) return a & b;
    if constexpr (op == Bit::OR) return a | b;
    if constexpr (op == Bit::XOR) return a ^ b;
    if constexpr (op == Bit::SHL) return static_cast<T>(static_cast<U>(a) << (b & mask));
    return a >> (b & mask);
}
// Two ints stay an int; with a long on either side the int is sign-extended
// and the result is a long, written into out (which may be left itself) as
// the tag and the number. Every other pair answers false with out untouched.
// The Variable operators run this too, so the rules live here alone.
template <Bit op>
[[gnu::always_inline]] inline bool intoBits(Variable &out, const Variable &left, const Variable &right) {
    // One test takes every integer pair: the two tags ored are INT for two
    // ints, LONG for a pair with a long in it.
    const uint32_t tags = static_cast<uint32_t>(left.type) | static_cast<uint32_t>(right.type);
    if (tags == Variable::INT) {
        const int32_t result = combineBits<op, int32_t, uint32_t>(left.scalar.i, right.scalar.i);
        out.type = Variable::INT;
        out.scalar.i = result;
        return true;
    }
    if (tags != Variable::LONG) return false;
    const int64_t result = combineBits<op, int64_t, uint64_t>(VariableOperators::scalarAsLong(left),
                                                               VariableOperators::scalarAsLong(right));
    out.type = Variable::LONG;
    out.payload.l = result;
    return true;
}
template <Bit op>
[[gnu::always_inline]] inline bool fastBits(Variable &left, const Variable &right) {
    return intoBits<op>(left, left, right);
}

// The machine's entry points, named after the Variable operators: always
// inline, as the machine's one large function would otherwise soon outgrow
// the compiler's inlining budget and call them.
[[gnu::always_inline]] inline bool add(Variable &left, const Variable &right) { return fastPair<Op::ADD>(left, right); }
[[gnu::always_inline]] inline bool sub(Variable &left, const Variable &right) { return fastPair<Op::SUB>(left, right); }
[[gnu::always_inline]] inline bool mul(Variable &left, const Variable &right) { return fastPair<Op::MUL>(left, right); }
[[gnu::always_inline]] inline bool div(Variable &left, const Variable &right) { return fastPair<Op::DIV>(left, right); }
[[gnu::always_inline]] inline bool shl(Variable &left, const Variable &right) { return fastBits<Bit::SHL>(left, right); }
[[gnu::always_inline]] inline bool shr(Variable &left, const Variable &right) { return fastBits<Bit::SHR>(left, right); }
[[gnu::always_inline]] inline bool band(Variable &left, const Variable &right) { return fastBits<Bit::AND>(left, right); }
[[gnu::always_inline]] inline bool bxor(Variable &left, const Variable &right) { return fastBits<Bit::XOR>(left, right); }
[[gnu::always_inline]] inline bool bor(Variable &left, const Variable &right) { return fastBits<Bit::OR>(left, right); }
// The remainder of two integers by a nonzero divisor into out (which may be
// left itself): an integer keeps the left type (int % long stays an int,
// the remainder being no larger than the int). Every other pair, and a
// division by zero with its message, answers false with out untouched.
// (Two ints give the int remainder: the 64-bit one of two ints is the same.)
inline bool integerRemainder(Variable &out, const Variable &left, const Variable &right) {
    if (!integers(left, right)) return false;
    const int64_t b = VariableOperators::scalarAsLong(right);
    if (b == 0) return false;
    const int64_t result = remainder<int64_t>(VariableOperators::scalarAsLong(left), b);
    if (left.type == Variable::INT) {
        out.type = Variable::INT;
        out.scalar.i = static_cast<int32_t>(result);
    } else {
        out.type = Variable::LONG;
        out.payload.l = result;
    }
    return true;
}
// The machine's remainder: two ints with a nonzero divisor inline, like
// integerRemainder; every other pair takes the operator, which runs
// integerRemainder.
[[gnu::always_inline]] inline bool modInto(Variable &out, const Variable &left, const Variable &right) {
    if (left.type == Variable::INT && right.type == Variable::INT) {
        if (right.scalar.i == 0) return false;
        const int32_t result = remainder<int32_t>(left.scalar.i, right.scalar.i);
        out.type = Variable::INT;
        out.scalar.i = result;
        return true;
    }
    return false;
}
[[gnu::always_inline]] inline bool mod(Variable &left, const Variable &right) { return modInto(left, left, right); }

// The same operations into a third value (see intoPair and intoBits).
[[gnu::always_inline]] inline bool addInto(Variable &out, const Variable &left, const Variable &right) { return intoPair<Op::ADD>(out, left, right); }
[[gnu::always_inline]] inline bool subInto(Variable &out, const Variable &left, const Variable &right) { return intoPair<Op::SUB>(out, left, right); }
[[gnu::always_inline]] inline bool mulInto(Variable &out, const Variable &left, const Variable &right) { return intoPair<Op::MUL>(out, left, right); }
[[gnu::always_inline]] inline bool divInto(Variable &out, const Variable &left, const Variable &right) { return intoPair<Op::DIV>(out, left, right); }
[[gnu::always_inline]] inline bool shlInto(Variable &out, const Variable &left, const Variable &right) { return intoBits<Bit::SHL>(out, left, right); }
[[gnu::always_inline]] inline bool shrInto(Variable &out, const Variable &left, const Variable &right) { return intoBits<Bit::SHR>(out, left, right); }
[[gnu::always_inline]] inline bool bandInto(Variable &out, const Variable &left, const Variable &right) { return intoBits<Bit::AND>(out, left, right); }
[[gnu::always_inline]] inline bool bxorInto(Variable &out, const Variable &left, const Variable &right) { return intoBits<Bit::XOR>(out, left, right); }
[[gnu::always_inline]] inline bool borInto(Variable &out, const Variable &left, const Variable &right) { return intoBits<Bit::OR>(out, left, right); }

// Two ints order and compare by the plain relation (no tolerance applies
// to ints), which the machine then evaluates itself.
// The int tag is 0: the two tags are tested together, with one branch.
[[gnu::always_inline]] inline bool bothInts(const Variable &left, const Variable &right) {
    static_assert(Variable::INT == 0, "two int tags are told by their bits together");
    return (static_cast<uint32_t>(left.type) | static_cast<uint32_t>(right.type)) == 0;
}

// A pair whose wider number is a double, the other a double or an int:
// both as doubles, which is how the Variable comparisons order such a pair
// (the plain relation; only equality has a tolerance). False for every
// other pair.
[[gnu::always_inline]] inline bool asDoubles(const Variable &left, const Variable &right, double &a, double &b) {
    if (left.type == Variable::DOUBLE) {
        a = left.payload.d;
        if (right.type == Variable::DOUBLE) {
            b = right.payload.d;
            return true;
        }
        if (right.type != Variable::INT) return false;
        b = right.scalar.i;
        return true;
    }
    if (left.type != Variable::INT || right.type != Variable::DOUBLE) return false;
    a = left.scalar.i;
    b = right.payload.d;
    return true;
}

// ++ and -- of an int, wrapping.
template <Op op>
[[gnu::always_inline]] inline bool stepInt(Variable &value) {
    if (value.type != Variable::INT) return false;
    value.scalar.i = combineInt<op>(value.scalar.i, 1);
    return true;
}

}  // namespace Orvanel::NumberArithmetic

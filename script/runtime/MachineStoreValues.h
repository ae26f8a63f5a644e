#pragma once
// Where a member store that runs without entering its object keeps the
// value it computes (see MemberStore): the stack slots above the handle, or
// registers when every operand is a double.
#include <cstdint>

#include "script/runtime/MachineActivation.h"
#include "script/runtime/MachineObjects.h"
#include "script/values/NumberArithmetic.h"

namespace Orvanel {

namespace MachineObjects {

// The most values a computation here holds at once: the caller checks that
// this many slots above the handle exist.
constexpr int STORE_DEPTH = 8;

// The slot a push writes next, depth above the handle, is one of those and
// holds no value whose overwrite releases something: the computation's
// operations would write it, so what it holds must not be an object whose
// destructor's moment that write decides.
[[gnu::always_inline]] inline bool slotWritable(const Variable *base, int depth) {
    return depth < STORE_DEPTH && base[depth].type <= Variable::PALETTE;
}

[[gnu::always_inline]] inline bool isNumber(const Variable *value) {
    return value && static_cast<uint32_t>(value->type) <= Variable::DOUBLE;
}

// The values of the computation as the machine's operations leave them: in
// the slots above the handle, any number combined by the machine's own
// rules. The family of an operation is its distance from mul (mul, div,
// mod, add, sub). Each answer false for what the machine hands to the
// value operator instead: other types, an integer division by zero (its
// message), a remainder of non-integers.
class SlotValues {
public:
    SlotValues(Variable *base, Interpreter *interpreter) : base(base), interpreter(interpreter) {}

    [[gnu::always_inline]] bool push(const Variable *value) {
        if (!isNumber(value) || !slotWritable(base, depth)) return false;
        MachineActivation::copyNumber(base[depth++], *value, interpreter);
        return true;
    }
    // The top combined with right.
    [[gnu::always_inline]] bool combine(int family, const Variable *right) {
        return isNumber(right) && combine(family, base[depth - 1], *right);
    }
    // The two on top combined into the lower.
    [[gnu::always_inline]] bool combineTop(int family) {
        depth--;
        return combine(family, base[depth - 1], base[depth]);
    }
    // The one value left stored into target, as `popvar` stores it.
    void store(Variable &target) { MachineActivation::copyNumber(target, base[0], interpreter); }

    int depth = 0;

private:
    static bool combine(int family, Variable &left, const Variable &right) {
        switch (family) {
            case 0: return NumberArithmetic::mul(left, right);
            case 1: return NumberArithmetic::div(left, right);
            case 2: return NumberArithmetic::mod(left, right);
            case 3: return NumberArithmetic::add(left, right);
            default: return NumberArithmetic::sub(left, right);
        }
    }

    Variable *base;
    Interpreter *interpreter;
};

// The commonest computation, doubles only, in registers: the slots are
// checked as the pushes would write them but left as they are, since
// numbers there are seen by nothing. Anything else (an int, a remainder)
// answers false and the computation runs again as
// SlotValues.
class DoubleValues {
public:
    explicit DoubleValues(const Variable *base) : base(base) {}

    [[gnu::always_inline]] bool push(const Variable *value) {
        if (!value || value->type != Variable::DOUBLE || !slotWritable(base, depth)) return false;
        values[depth++] = value->payload.d;
        return true;
    }
    [[gnu::always_inline]] bool combine(int family, const Variable *right) {
        return right && right->type == Variable::DOUBLE && combineDoubles(family, values[depth - 1], right->payload.d);
    }
    [[gnu::always_inline]] bool combineTop(int family) {
        depth--;
        return combineDoubles(family, values[depth - 1], values[depth]);
    }
    // As `popvar` stores a double into a value that holds no object.
    void store(Variable &target) {
        target.type = Variable::DOUBLE;
        target.payload.d = values[0];
    }

    int depth = 0;

private:
    const Variable *base;
    double values[STORE_DEPTH];
};

}  // namespace MachineObjects

}  // namespace Orvanel

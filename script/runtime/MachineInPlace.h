#pragma once
// Compound assignment in place. `x op= y` compiles to `opvv x, y; popvar x`
// (or `opvc x, k; popvar x`), unoptimised to `pushvar x; pushvar y; op;
// popvar x`: each copies x into a stack slot and back, which makes building
// a string by appends quadratic. The machine, on seeing exactly one of these
// sequences, may run the operation on the variable itself instead. It does
// so only where nothing can tell the difference:
// - the pair runs no script code (no script-class operator) and touches no
//   reference: two numbers, or a string with a number, vector, matrix,
//   quaternion or string appended to it;
// - the stack slots the sequence would have written hold no object, since
//   overwriting such a dead slot is what releases the object (and decides
//   when a pending destructor runs), and they fit on the stack (else the
//   push reports the overflow as before).
// A failing operation leaves the variable as it was, the same as it leaves
// the copy; the slots are raised around it, so a failure sees the stack top
// that the copying sequence would have had.
#include "script/runtime/Opcodes.h"
#include "script/runtime/Stack.h"
#include "script/values/Variable.h"

namespace Orvanel::MachineInPlace {

inline bool isNumber(int type) { return static_cast<unsigned>(type) <= Variable::DOUBLE; }

// Whether `left op= right` may run on left; `append` is the + family.
inline bool operandsFit(const Variable &left, const Variable &right, bool append) {
    if (isNumber(left.type)) return isNumber(right.type);
    return append && left.type == Variable::STRING && right.type >= Variable::INT && right.type <= Variable::STRING;
}

// Whether the count slots above the top exist and hold no object.
template <class S>
inline bool slotsFree(S &stack, int count) {
    if (!stack.hasRoom(count)) return false;
    for (int i = 1; i <= count; i++) {
        // A negative depth reaches above the top.
        const int type = stack.get(-i).type;
        if (type == Variable::USER_CLASS || type == Variable::EXTERN_CLASS) return false;
    }
    return true;
}

// The second instruction of an optimised pair: `popvar target`.
inline bool storesBack(const int *next, int target) { return opcodeOf(next[0]) == OP_POPVAR && next[1] == target; }

// Runs left.method(right) in place with count slots raised around it.
template <class S>
inline void apply(S &stack, int count, Variable &left, void (Variable::*method)(const Variable &),
                  const Variable &right) {
    stack.drop(-count);
    (left.*method)(right);
    stack.drop(count);
}

}  // namespace Orvanel::MachineInPlace

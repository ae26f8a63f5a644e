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
#include "script/compiler/NameSpace.h"
#include "script/runtime/MachineBudget.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Stack.h"
#include "script/values/NumberArithmetic.h"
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
// Always inline: the stack may be a local copy of the top (Stack::Local),
// which a call that took it by reference would pin to memory in the
// caller's loop.
template <class S>
[[gnu::always_inline]] inline void apply(S &stack, int count, Variable &left, void (Variable::*method)(const Variable &),
                  const Variable &right) {
    stack.drop(-count);
    (left.*method)(right);
    stack.drop(count);
}

// A counted loop whose whole body is one compound assignment,
// `for (...; i < n; i++) x op= y;`, compiles to
//     test: jltvv/jltvc i, n, body; jmp end
//     body: opvv/opvc x, y; popvar x; incvar i; jmp test
// Once the machine has seen that shape (and the dead slot the assignment
// would push to is free, see above), spin runs body, step and test round
// after round for as long as each takes its inline number path: nothing else
// runs meanwhile (no script code, no reference, no stack slot), so the
// variables stay where they are and every value is read afresh each round,
// which keeps x, y, i and n aliasing one another exact. It answers where the
// machine goes on: after the loop, or at the instruction whose own handler
// must run (a pair of other types, a division by zero, a counter or bound
// that is no longer an int), with everything before it done.
enum class Stop { END, BODY, STEP, TEST };

// The number operation of such a body, or -1 for any other instruction.
inline int spinOperation(int op) {
    switch (op) {
        case OP_ADDVV: case OP_ADDVC: return static_cast<int>(NumberArithmetic::Op::ADD);
        case OP_SUBVV: case OP_SUBVC: return static_cast<int>(NumberArithmetic::Op::SUB);
        case OP_MULVV: case OP_MULVC: return static_cast<int>(NumberArithmetic::Op::MUL);
        case OP_DIVVV: case OP_DIVVC: return static_cast<int>(NumberArithmetic::Op::DIV);
        default: return -1;
    }
}

// Whether its right operand is a constant.
inline bool constantRight(int op) {
    return op == OP_ADDVC || op == OP_SUBVC || op == OP_MULVC || op == OP_DIVVC;
}

template <NumberArithmetic::Op op>
Stop spinAs(Variable &target, const Variable &source, Variable &counter, const Variable &bound) {
    for (;;) {
        // A round dispatches nothing: the fuzz targets' bound counts it here.
        ORVANEL_SPEND_STEP();
        if (!NumberArithmetic::fastPair<op>(target, source)) return Stop::BODY;
        if (!NumberArithmetic::stepInt<NumberArithmetic::Op::ADD>(counter)) return Stop::STEP;
        if (bound.type != Variable::INT) return Stop::TEST;
        if (counter.scalar.i >= bound.scalar.i) return Stop::END;
    }
}

inline Stop spin(int operation, Variable &target, const Variable &source, Variable &counter, const Variable &bound) {
    using NumberArithmetic::Op;
    switch (static_cast<Op>(operation)) {
        case Op::ADD: return spinAs<Op::ADD>(target, source, counter, bound);
        case Op::SUB: return spinAs<Op::SUB>(target, source, counter, bound);
        case Op::MUL: return spinAs<Op::MUL>(target, source, counter, bound);
        default: return spinAs<Op::DIV>(target, source, counter, bound);
    }
}

// Runs the loop at test whose body starts at body and ends in the step of
// counter, whose int bound the test has just found above it. Answers where
// the machine goes on, or null where the body is not of that shape (or
// its values are not numbers) and its handlers run it. Out of line: entered
// once per loop, its rounds get registers of their own.
template <class S>
[[gnu::noinline]] const int *spinLoop(S &stack, const int *test, const int *body, Variable &counter,
                                      const Variable &bound, Variable **variables, const Variable *constants) {
    const int bodyOp = opcodeOf(body[0]);
    const int operation = spinOperation(bodyOp);
    if (operation < 0 || !storesBack(body + 3, body[1]) || !slotsFree(stack, 1)) return nullptr;
    auto variable = [variables](int id) -> Variable & {
        return variables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
    };
    Variable &target = variable(body[1]);
    const Variable &source = constantRight(bodyOp) ? constants[body[2]] : variable(body[2]);
    // Other values would only come back at once.
    if (!isNumber(target.type) || !isNumber(source.type)) return nullptr;
    switch (spin(operation, target, source, counter, bound)) {
        case Stop::END: return test + 4;
        case Stop::BODY: return body;
        case Stop::STEP: return body + 5;
        default: return test;
    }
}

}  // namespace Orvanel::MachineInPlace

// The collapse of functions that only hand their arguments on: a body that
// pops its parameters, pushes them back in the same order, calls and
// returns that call's result is reduced to the call and its return, and the
// caller's arguments reach the callee as they lie on the stack.
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Optimizer.h"

namespace Orvanel {

namespace {

// The call-and-return endings a forwarding body may have; operands are
// free. A zero ends a row.
constexpr int MAX_TAIL = 3;
constexpr int TAILS[][MAX_TAIL] = {
    {OP_CALLF, OP_RET},
    {OP_CALLEF, OP_RET},
    {OP_CALLAF, OP_RET},
    {OP_CALLTHISV, OP_RET},
    {OP_CALLEFP, OP_RET0},
    {OP_CALLAFP, OP_RET0},
    {OP_CALLEFP, OP_RETC},
    {OP_CALLAFP, OP_RETC},
    {OP_CALLF, OP_POP, OP_RET0},
    {OP_CALLTHISV, OP_POP, OP_RET0},
    {OP_CALLF, OP_POP, OP_RETC},
    {OP_CALLTHISV, OP_POP, OP_RETC},
    {OP_PUSHVAR, OP_CALLECF, OP_RET},
    {OP_PUSHVAR, OP_CALLECFP, OP_RET0},
    {OP_PUSHVAR, OP_CALLECFP, OP_RETC},
    {OP_ARRAYGET, OP_RET},
};

}  // namespace

void Optimizer::optimize_functions(int start) {
    for (int s = 0; s < interpreter->nameSpaces.size(); s++) {
        NameSpace *scope = interpreter->nameSpaces[s];
        if (!scope) continue;
        for (int i = 0; i < scope->functions.size(); i++) {
            const NameSpace::FunctionEntry &function = scope->functions[i];
            if (function.start < start) continue;
            // The caller copies by-reference arguments back from the
            // parameter variables, which a collapsed body never sets.
            bool reference = false;
            for (const NameSpace::Argument &argument : function.arguments) reference |= argument.reference != 0;
            if (!reference) optimize_function(function.start, function.end);
        }
    }
}

void Optimizer::optimize_function(int begin, int end) {
    Vector<int> &code = interpreter->code;
    if (begin < 0 || end > code.size() || begin >= end) return;
    // The operation at address when a whole instruction lies there inside the body.
    auto opAt = [&](int address) {
        const int size = instructionAt(address);
        return size && address + size <= end ? opcodeOf(code[address]) : -1;
    };

    // The prologue: parameters popped first parameter first, the last one
    // merged with its push into setvar.
    VectorStack<int, 128> popped;
    int p = begin;
    while (opAt(p) == OP_POPVAR) {
        popped.append(code[p + 1]);
        p += 2;
    }
    if (popped.size() > 0) {
        if (opAt(p) != OP_SETVAR) return;
        p += 2;
    } else if (opAt(p) == OP_SETVAR) {
        p += 2;
    }
    // The pushes, last parameter first: the mirror of the pops.
    while (opAt(p) == OP_PUSHVAR && popped.size() > 0) {
        if (code[p + 1] != popped[popped.size() - 1]) break;
        popped.resize(popped.size() - 1);
        p += 2;
    }
    if (popped.size() > 0) return;

    int length = 0;
    for (const auto &tail : TAILS) {
        int at = p;
        bool matches = true;
        for (int i = 0; i < MAX_TAIL && tail[i] != 0 && matches; i++) {
            matches = opAt(at) == tail[i];
            if (matches) at += instructionSize(tail[i]);
        }
        if (matches) {
            length = at - p;
            break;
        }
    }
    if (length == 0) return;
    clearWords(begin, p);

    // One default return after the call goes too.
    const int c = p + length;
    if (c + 2 < end && code[c] == OP_PUSHCONST && code[c + 2] == OP_RET)
        clearWords(c, c + 3);
    else if (c + 1 < end && code[c] == OP_RETC)
        clearWords(c, c + 2);
    else if (c < end && code[c] == OP_RET0)
        clearWords(c, c + 1);
}

}  // namespace Orvanel

#pragma once
// A method of a member array called through a handle, `o.items.append(x)`,
// `p.needs.remove(0)`, `reg.byName.check(k, NULL)`: the compiler enters the
// object, pushes the arguments, calls the row and leaves again. Entering
// and leaving cost more than most rows themselves, and nothing of the
// entry is seen by a row that runs no script code: the arguments are read
// where the entered code would read them, the array is the one the entry
// would install, and the handle below the arguments keeps the object alive
// through the row as the entry does. So those calls run here without the
// entry, with the same pushes, the same row and the same stack afterwards.
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/MachineMapEntries.h"
#include "script/runtime/MachineObjects.h"
#include "script/runtime/Opcodes.h"
#include "script/values/HandleCounts.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace MachineArrayCalls {

// Rows by their place in UserArray::functions; those the machine answers
// elsewhere too are named where they are.
enum Row : int {
    SIZE = UserArray::SIZE_ROW,
    CLEAR = 4,
    APPEND1 = 7,
    APPEND2 = 8,
    REMOVE0 = 10,
    REMOVE1 = 11,
    REMOVE2 = 12,
    REMOVE_FAST = 13,
    TAKE = 14,
    SET = 15,
    GET = 16,
    KEY = 17,
    CHECK1 = UserArray::CHECK_ROW,
    CHECK2 = MachineMapEntries::CHECK_OR_DEFAULT_ROW,
};

// Whether the row runs no script code and reads no array id from its
// arguments, so that it runs the same outside the object: rows that
// compare elements (find, left, sort) may ask a script operator, and rows
// that name another array take it by id. A map's search by key asks no
// script operator only where the key searches plainly (see keyedOnMap).
constexpr bool runsPlainly(int row) {
    switch (row) {
    case SIZE: case CLEAR: case APPEND1: case APPEND2: case REMOVE0: case REMOVE1: case REMOVE2:
    case REMOVE_FAST: case TAKE: case SET: case GET: case KEY: case CHECK1: case CHECK2:
        return true;
    default:
        return false;
    }
}

// Whether the row searches a map for its first argument as a key.
constexpr bool keyedOnMap(int row) {
    return row == APPEND1 || row == APPEND2 || row == REMOVE1 || row == TAKE || row == CHECK1 || row == CHECK2;
}

// The most arguments a row above takes.
constexpr int MOST_ARGUMENTS = 2;

// The arguments' pushes at code word pc, as the entered code runs them:
// variables outside class bodies (a class body's variable is the entered
// object's own, left to the entry) and constants, at most MOST_ARGUMENTS.
// Answers the words they take, or -1 for any other code before the call.
[[gnu::always_inline]] inline int readArguments(Interpreter *interpreter, const int *pc, Variable **variables,
                                                const Variable *constants, const Variable **arguments, int &count) {
    const auto variable = [&](int id) -> const Variable * {
        if (!MachineMapEntries::outsideClasses(interpreter, id)) return nullptr;
        return &variables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
    };
    count = 0;
    const int *at = pc;
    for (;;) {
        const int op = opcodeOf(at[0]);
        if (op == OP_PUSHVAR || op == OP_PUSHCONST) {
            if (count == MOST_ARGUMENTS) return -1;
            arguments[count] = op == OP_PUSHVAR ? variable(at[1]) : &constants[at[1]];
            if (!arguments[count++]) return -1;
            at += 2;
        } else if (op == OP_PUSHVARVAR || op == OP_PUSHCONSTCONST) {
            if (count + 2 > MOST_ARGUMENTS) return -1;
            for (int i = 1; i <= 2; i++) {
                arguments[count] = op == OP_PUSHVARVAR ? variable(at[i]) : &constants[at[i]];
                if (!arguments[count++]) return -1;
            }
            at += 3;
        } else {
            return static_cast<int>(at - pc);
        }
    }
}

// Whether the code after enterobject's operand at pc is up to two plain
// pushes and an array call: a cheap test, so that the member stores and
// method calls that also begin with the entry pay no more for this way.
// Each word is read only once the one before shows that it exists.
[[gnu::always_inline]] inline bool callsArray(const int *pc) {
    const auto single = [](int op) { return op == OP_PUSHVAR || op == OP_PUSHCONST; };
    const int first = opcodeOf(pc[1]);
    if (first == OP_CALLAF) return true;
    if (first == OP_PUSHVARVAR || first == OP_PUSHCONSTCONST) return opcodeOf(pc[4]) == OP_CALLAF;
    if (!single(first)) return false;
    const int second = opcodeOf(pc[3]);
    return second == OP_CALLAF || (single(second) && opcodeOf(pc[5]) == OP_CALLAF);
}

// `<object> enterobject c; <arguments>; callaf m, row; leaveobjectkeep c`
// (or leaveobjectdrop), pc at enterobject's operand: runs the row on the
// member array through the handle on top and leaves the stack as the
// operations leave it. Answers the words run, or 0, with nothing changed,
// for every other case (a null, stale or deleted handle, another row or
// argument, a map key searched through script operators), which the
// operations take with their messages.
[[gnu::noinline]] inline int callThrough(Interpreter *interpreter, VariableStack &stack, const int *pc,
                                         Variable **variables, const Variable *constants) {
    const Variable *arguments[MOST_ARGUMENTS];
    int count;
    const int words = readArguments(interpreter, pc + 1, variables, constants, arguments, count);
    if (words < 0) return 0;
    const int *call = pc + 1 + words;
    const int leave = opcodeOf(call[3]);
    if (opcodeOf(call[0]) != OP_CALLAF || !runsPlainly(call[2]) || call[4] != pc[0] ||
        (leave != OP_LEAVEOBJECTKEEP && leave != OP_LEAVEOBJECTDROP) ||
        UserArray::functions[call[2]].numArgs != count || !stack.hasRoom(count + 1))
        return 0;
    Variable &holder = stack.top();
    UserClass *record = nullptr;
    const int id = MachineObjects::arrayThrough(holder, interpreter, pc[0], call[1], record);
    UserArray *array = interpreter->getUserArray(id);
    // The first argument is pushed last: a map's key is on top.
    if (!array ||
        (array->type == UserArray::MAP && keyedOnMap(call[2]) && !array->map().searchesPlainly(*arguments[count - 1])))
        return 0;
    const auto push = [&](const Variable &argument) {
        Variable &slot = stack.push();
        if (!HandleCounts::copyOnto(slot, argument, interpreter))
            MachineActivation::copyNumber(slot, argument, interpreter);
    };
    int pushed = 0;
    bool answered = false;
    // check(k, d): the default's push, then the key read in place.
    if (call[2] == CHECK2) {
        push(*arguments[pushed++]);
        answered = MachineMapEntries::checkOrDefault(interpreter, stack, id, *arguments[1]);
    }
    if (!answered) {
        while (pushed < count) push(*arguments[pushed++]);
        array->runFunction(id, call[2], stack);
    }
    // The leave: the result over the handle, or both gone.
    if (leave == OP_LEAVEOBJECTDROP) {
        stack.drop(2);
    } else {
        const Variable &result = stack.top();
        stack.drop(1);
        Variable &slot = stack.top();
        MachineObjects::releaseShared(interpreter, slot, record);
        MachineActivation::copyNumber(slot, result, interpreter);
    }
    return words + 6;
}

}  // namespace MachineArrayCalls

}  // namespace Orvanel

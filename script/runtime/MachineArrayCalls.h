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

// The answer of size() on a vector and of check(k) on a map, the calls
// most often made through a handle, found in place: -1 for every other row
// or array, which runs the row. A map's key searches plainly here (see
// callThrough).
[[gnu::always_inline]] inline int answerInPlace(const UserArray &array, int row, const Variable *const *arguments) {
    if (row == SIZE && array.type == UserArray::VECTOR) return array.vectorSize();
    if (row == CHECK1 && array.type == UserArray::MAP) return array.map().findAlike(*arguments[0]) != nullptr;
    return -1;
}

// The push of an int onto a dead slot that releases nothing when written
// over.
[[gnu::always_inline]] inline void pushInt(VariableStack &stack, int value) {
    Variable &slot = stack.above();
    slot.type = Variable::INT;
    slot.scalar.i = value;
    stack.raiseOnto();
}

// Where the handle's push is left out (callThrough), the slot it would
// have been pushed to takes an int 0, which holds nothing, and is made the
// top: the row's answer replaces it as it would replace the handle. The
// slot must release nothing when written over; a loop finds the same handle
// there as often as not, whose part is at hand. False, with the stack as it
// was, where the slot holds any other object that releasing could end.
template <bool pushed>
[[gnu::always_inline]] inline bool holderSlot(Interpreter *interpreter, VariableStack &stack, const Variable &holder,
                                              const MachineObjects::MemberArray &found) {
    if constexpr (!pushed) {
        Variable &slot = stack.above();
        if (UserArray::sameHandle(slot, holder) ? !MachineObjects::releaseHolder(interpreter, slot, found)
                                                : !MachineObjects::deadSlotFree(interpreter, slot))
            return false;
        pushInt(stack, 0);
    }
    return true;
}

// The answer of a call through holder (see callThrough) over the handle's
// slot, as the operations leave it: the handle's release must only lower a
// count (the object keeps other references), so that no destructor runs,
// and the dead slot above, where the row would push its answer, must
// release nothing when left as it is. False, with nothing changed, where
// either does not hold.
template <bool pushed>
[[gnu::always_inline]] inline bool answerOver(Interpreter *interpreter, VariableStack &stack, const Variable &holder,
                                              const MachineObjects::MemberArray &found, int answer) {
    if (!MachineObjects::deadSlotFree(interpreter, stack.get(pushed ? -1 : -2))) return false;
    Variable &slot = pushed ? stack.top() : stack.above();
    if (pushed ? !MachineObjects::releaseHolder(interpreter, slot, found)
               : !holderSlot<pushed>(interpreter, stack, holder, found))
        return false;
    slot.scalar.i = answer;
    return true;
}

// `<object> enterobject c; callaf m, size; leaveobjectkeep c`, as
// `o.items.size()` compiles, pc at enterobject's operand, the commonest
// call through a handle (a loop's test): the size of a vector replaces the
// handle (answerOver), in fewer steps than callThrough's. holder is as
// callThrough's. False, with nothing changed, for every other case (a null
// or stale handle, a map, a last reference), which callThrough or the
// operations take.
template <bool pushed>
[[gnu::noinline]] bool sizeThrough(Interpreter *interpreter, VariableStack &stack, const int *pc,
                                   const Variable &holder) {
    if (pc[3] != SIZE || opcodeOf(pc[4]) != OP_LEAVEOBJECTKEEP || pc[5] != pc[0] ||
        !stack.hasRoom(pushed ? 1 : 2))
        return false;
    const MachineObjects::MemberArray found = MachineObjects::memberArray(holder, interpreter, pc[0], pc[2]);
    return found.array && found.array->type == UserArray::VECTOR &&
           answerOver<pushed>(interpreter, stack, holder, found, found.array->vectorSize());
}

// Whether the code after enterobject's operand at pc is one push of a
// variable or a constant and an array call, as checkThrough's begins: each
// word is read only once the one before shows that it exists.
[[gnu::always_inline]] inline bool pushesKey(const int *pc) {
    const int push = opcodeOf(pc[1]);
    return (push == OP_PUSHVAR || push == OP_PUSHCONST) && opcodeOf(pc[3]) == OP_CALLAF;
}

// Whether the code after a check at pc (as checkThrough's, from `pushvar o`)
// is `jz L; pushvarvar o, k; pushmemberarray c, m` of the same holder
// variable, key variable, class and member array, as `if (o.vars.check(k))
// return o.vars[k];` compiles: the read of the key just found. Each word is
// read only once the one before shows that it exists.
[[gnu::always_inline]] inline bool readsChecked(const int *pc) {
    return opcodeOf(pc[1]) == OP_PUSHVAR && opcodeOf(pc[8]) == OP_JZ && opcodeOf(pc[10]) == OP_PUSHVARVAR &&
           pc[11] == pc[-2] && pc[12] == pc[2] && opcodeOf(pc[13]) == OP_PUSHMEMBERARRAY && pc[14] == pc[0] &&
           NameSpace::indexOf(pc[15]) == NameSpace::indexOf(pc[4]);
}

// `<object> enterobject c; pushvar k (or pushconst k); callaf m, check;
// leaveobjectkeep c`, as `o.vars.check(k)` compiles, pc at enterobject's
// operand: the answer of a map that searches the key in place replaces the
// handle (answerOver), without the key's copy. The key is read where the
// entered code would read it: a variable of a class body is left to the
// entry. Answers the words run from pc, or 0, with nothing changed, for
// every other case. After `pushvar o`, a found key that the code then reads
// (readsChecked) is read from the entry the search found, as the read
// leaves it: its value over the answer (the jz would not jump), and the
// key's copy in the dead slot above where that slot would release anything.
template <bool pushed>
[[gnu::noinline]] int checkThrough(Interpreter *interpreter, VariableStack &stack, const int *pc,
                                   Variable **variables, const Variable *constants, const Variable &holder) {
    constexpr int CHECK_WORDS = 8;
    constexpr int READ_WORDS = 16;
    const int push = opcodeOf(pc[1]);
    if (!pushesKey(pc) || pc[5] != CHECK1 ||
        opcodeOf(pc[6]) != OP_LEAVEOBJECTKEEP || pc[7] != pc[0] ||
        (push == OP_PUSHVAR && !MachineMapEntries::outsideClasses(interpreter, pc[2])) ||
        !stack.hasRoom(pushed ? 1 : 2))
        return 0;
    const Variable &key =
        push == OP_PUSHVAR ? variables[NameSpace::scopeOf(pc[2])][NameSpace::indexOf(pc[2])] : constants[pc[2]];
    const MachineObjects::MemberArray found = MachineObjects::memberArray(holder, interpreter, pc[0], pc[4]);
    const UserArray *map = MachineMapEntries::plainMap(found.array, key);
    if (!map) return 0;
    const VariableMap::Node *node = map->map().findAlike(key);
    if (!answerOver<pushed>(interpreter, stack, holder, found, node != nullptr)) return 0;
    if constexpr (!pushed) {
        if (node && readsChecked(pc)) {
            MachineActivation::copyValue(stack.top(), node->value, interpreter);
            if (!MachineObjects::deadSlotFree(interpreter, stack.above()))
                MachineActivation::copyNumber(stack.above(), key, interpreter);
            return READ_WORDS;
        }
    }
    return CHECK_WORDS;
}

// `<object> enterobject c; <arguments>; callaf m, row; leaveobjectkeep c`
// (or leaveobjectdrop), pc at enterobject's operand: runs the row on the
// member array through holder and leaves the stack as the operations leave
// it. holder is the handle on top where pushed; else it is the variable of
// a `pushvar o` before the entry, whose push is left out: the handle's copy
// would only be counted and released again, and the variable keeps the
// object through a row that runs no script code. Its slot then takes an
// int, which holds nothing, and must release nothing when written over.
// size() and check(k) push their answer without the row (answerInPlace),
// where the slot it goes to releases nothing either. Answers the words run
// from pc, or 0, with nothing changed, for every other case (a null, stale
// or deleted handle, another row or argument, a map key searched through
// script operators), which the operations take with their messages.
template <bool pushed>
[[gnu::noinline]] int callThrough(Interpreter *interpreter, VariableStack &stack, const int *pc, Variable **variables,
                                  const Variable *constants, const Variable &holder) {
    const Variable *arguments[MOST_ARGUMENTS];
    int count;
    const int words = readArguments(interpreter, pc + 1, variables, constants, arguments, count);
    if (words < 0) return 0;
    const int *call = pc + 1 + words;
    const int leave = opcodeOf(call[3]);
    const int row = call[2];
    if (opcodeOf(call[0]) != OP_CALLAF || !runsPlainly(row) || call[4] != pc[0] ||
        (leave != OP_LEAVEOBJECTKEEP && leave != OP_LEAVEOBJECTDROP) || UserArray::functions[row].numArgs != count ||
        !stack.hasRoom(count + (pushed ? 1 : 2)))
        return 0;
    const MachineObjects::MemberArray found = MachineObjects::memberArray(holder, interpreter, pc[0], call[1]);
    UserArray *array = found.array;
    // The first argument is pushed last: a map's key is on top.
    if (!array ||
        (array->type == UserArray::MAP && keyedOnMap(row) && !array->map().searchesPlainly(*arguments[count - 1])))
        return 0;
    if (!holderSlot<pushed>(interpreter, stack, holder, found)) return 0;
    const auto push = [&](const Variable &argument) {
        Variable &slot = stack.push();
        if (!HandleCounts::copyOnto(slot, argument, interpreter))
            MachineActivation::copyNumber(slot, argument, interpreter);
    };
    int given = 0;
    bool answered = false;
    const int answer = answerInPlace(*array, row, arguments);
    if (answer >= 0 && MachineObjects::deadSlotFree(interpreter, stack.above())) {
        pushInt(stack, answer);
        answered = true;
    }
    // check(k, d): the default's push, then the key read in place.
    if (row == CHECK2) {
        push(*arguments[given++]);
        answered = MachineMapEntries::checkOrDefault(interpreter, stack, array, *arguments[1]);
    }
    if (!answered) {
        while (given < count) push(*arguments[given++]);
        array->runFunction(found.id, row, stack);
    }
    // The leave: the result over the handle, or both gone.
    if (leave == OP_LEAVEOBJECTDROP) {
        stack.drop(2);
    } else {
        const Variable &result = stack.top();
        stack.drop(1);
        Variable &slot = stack.top();
        if constexpr (pushed) MachineObjects::releaseHolder(interpreter, slot, found);
        MachineActivation::copyNumber(slot, result, interpreter);
    }
    return words + 6;
}

}  // namespace MachineArrayCalls

}  // namespace Orvanel

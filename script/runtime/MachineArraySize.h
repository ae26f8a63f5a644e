#pragma once
// size() of an array in the machine's handlers, answered without the method
// table where the array is a vector: `a.size()` in a loop condition runs
// every round, for a local or global array or a method's own member array
// alike (one reached through a handle, `o.items.size()`, is answered with
// the other calls through one, in MachineArrayCalls, and here where it is a
// loop's test). Maps and arrays of no kind take the table's row, with its
// messages.
#include "script/runtime/Interpreter.h"
#include "script/runtime/MachineObjects.h"
#include "script/runtime/Opcodes.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace MachineArraySize {

// Whether code at pc is `callaf a, size`, the size() call of any array.
[[gnu::always_inline]] inline bool isSizeCall(const int *pc) {
    return opcodeOf(pc[0]) == OP_CALLAF && pc[2] == UserArray::SIZE_ROW;
}

// The vector array with that id, null for any other id or kind.
[[gnu::always_inline]] inline UserArray *vectorArray(Interpreter *interpreter, int id) {
    UserArray *array = interpreter->getUserArray(id);
    return array && array->type == UserArray::VECTOR ? array : nullptr;
}

// Whether the dead slot depth places above the top holds no object
// (MachineObjects::deadSlotFree). Dead slots keep what was popped until a
// push writes over them, so a shortcut that leaves out pushes may do so
// only where those pushes would have released nothing more: an object kept
// there would live on past its moment.
[[gnu::always_inline]] inline bool deadSlotFree(Interpreter *interpreter, VariableStack &stack, int depth) {
    return stack.hasRoom(depth) && MachineObjects::deadSlotFree(interpreter, stack.get(-depth));
}

// Whether code at next (after the operand of a `pushvar i`) is `callaf a,
// size; lt; jz E`, the rest of a loop's test `i < a.size()`. Each word is
// read only once the one before shows that it exists.
[[gnu::always_inline]] inline bool isSizeTest(const int *next) {
    return isSizeCall(next) && opcodeOf(next[3]) == OP_LT && opcodeOf(next[4]) == OP_JZ;
}

// Where the test of isSizeTest goes on for the int counter against the
// vector array arrayID: its body right after the jz, or E. The two pushes
// are left out, so the dead slots they would write over must release
// nothing. Null for a counter of another type or any other array, which
// runs the operations with their messages.
[[gnu::always_inline]] inline const int *sizeTestTarget(Interpreter *interpreter, VariableStack &stack,
                                                        const int *code, const int *next, const Variable &counter,
                                                        int arrayID) {
    if (counter.type != Variable::INT || !deadSlotFree(interpreter, stack, 1) ||
        !deadSlotFree(interpreter, stack, 2))
        return nullptr;
    const UserArray *array = vectorArray(interpreter, arrayID);
    if (!array) return nullptr;
    return counter.scalar.i < array->vectorSize() ? next + 6 : code + next[5];
}

// `pushvarvar i, o; enterobject c; callaf m, size; leaveobjectkeep c; lt;
// jz E`, test at the pushvarvar's first operand: the test `i < o.items.size()`
// of a loop over a member array through a handle in a variable. Where it
// goes on, as sizeTestTarget answers, for a vector member of a live object;
// neither the handle nor the counter is pushed, so nothing is counted and
// no object is entered. Null for every other case (another shape, a null or
// stale handle, a map), which the operations take.
[[gnu::always_inline]] inline const int *memberSizeTestTarget(Interpreter *interpreter, VariableStack &stack,
                                                              const int *code, const int *test,
                                                              const Variable &counter, const Variable &holder) {
    if (opcodeOf(test[2]) != OP_ENTEROBJECT || !isSizeCall(test + 4) || opcodeOf(test[7]) != OP_LEAVEOBJECTKEEP ||
        test[8] != test[3] || opcodeOf(test[9]) != OP_LT || opcodeOf(test[10]) != OP_JZ ||
        counter.type != Variable::INT ||
        holder.type != Variable::USER_CLASS || !deadSlotFree(interpreter, stack, 1) ||
        !deadSlotFree(interpreter, stack, 2))
        return nullptr;
    const MachineObjects::MemberArray found = MachineObjects::memberArray(holder, interpreter, test[3], test[5]);
    if (!found.array || found.array->type != UserArray::VECTOR) return nullptr;
    return counter.scalar.i < found.array->vectorSize() ? test + 12 : code + test[11];
}

}  // namespace MachineArraySize

}  // namespace Orvanel

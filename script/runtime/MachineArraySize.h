#pragma once
// size() of an array in the machine's handlers, answered without the method
// table where the array is a vector: `a.size()` in a loop condition runs
// every round, for a local or global array or a method's own member array
// alike (one reached through a handle, `o.items.size()`, is answered with
// the other calls through one, in MachineArrayCalls). Maps and arrays of no
// kind take the table's row, with its messages.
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

}  // namespace MachineArraySize

}  // namespace Orvanel

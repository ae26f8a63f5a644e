// The machine object itself, and the one step of a method call that the
// loop runs out of line and that no test program replaces by a double.
#include "script/runtime/Machine.h"

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/MachineObjects.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassEntry.h"
#include "script/values/HandleCounts.h"

namespace Orvanel {

Machine::Machine(Interpreter *owner) : interpreter(owner) {}

Machine::~Machine() {}

// The result over the object's slot lets the object's handle go first, as
// the copy of any value over it does. Where that only lowers the counts of
// the parts just left, it is done here with the class and part the leave
// found, rather than by a copy that would look both up again; the result
// then goes over a slot that holds no reference.
// The result and the object are checked there once; the result then goes
// into the object's slot, which stays on the stack.
void Machine::leaveKeeping(int classID, VariableStack &stack, ExecutionContext *context) {
    if (!stack.holds(2)) [[unlikely]]
        StackErrorHandlerThrow::underflow();
    Variable &result = stack.top();
    Variable &slot = stack.get(1);
    const Variable::Handle handle = slot.payload.handle;
    UserClass *record = objectClass(slot, classID, true);
    UserClass::Object *left = record->leave(handle.object, handle.instance, context);
    stack.drop(1);
    const HandleCounts::CountedParts held = HandleCounts::partsOf(record, left);
    if (held.count && held.shared() && NameSpace::scopeOf(handle.classID) < interpreter->nameSpaces.size()) {
        held.add(-1);
        slot.type = Variable::INT;
    }
    MachineActivation::copyNumber(slot, result, interpreter);
}

}  // namespace Orvanel

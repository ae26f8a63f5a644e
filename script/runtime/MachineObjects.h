#pragma once
// User-class objects in the machine's handlers: the object of an operation,
// found from its handle inline (the object and method handlers run it once
// or twice per method call) with the refusals, which build a description of
// the value, out of line; and the push of an object whose handle the slot
// already holds.
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Stack.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

namespace MachineObjects {

// Throws "Machine::<handler>(): "<value>" is <what>".
[[noreturn, gnu::cold]] void refuse(const char *handler, const Variable &value, const char *what);

// Whether the slot just above the top holds the very handle of the
// user-class value: the same class, object and generation. Both that slot
// and the value count as references of the object, so its count is at
// least two and releasing one of them never makes it pending.
inline bool sameObjectAbove(VariableStack &stack, const Variable &value) {
    if (!stack.hasRoom(1)) return false;
    const Variable &slot = stack[stack.getTop() + 1];
    const Variable::Handle &a = slot.payload.handle, &b = value.payload.handle;
    return slot.type == Variable::USER_CLASS && a.classID == b.classID && a.object == b.object &&
           a.instance == b.instance && a.unused == b.unused;
}

}  // namespace MachineObjects

inline UserClass *Machine::objectClass(const Variable &value, int classID, bool checkClass) {
    UserClass *record = value.type == Variable::USER_CLASS ? findUserClass(interpreter, value.payload.handle.classID)
                                                           : nullptr;
    if (!record) MachineObjects::refuse("run", value, "not a user class");
    // By the value's class alone: a freed or null object of a fitting class
    // goes on to the entry or the leave, which name it with their own messages.
    if (checkClass && !record->derivesFrom(classID)) MachineObjects::refuse("run", value, "not a suitable user class");
    return record;
}

}  // namespace Orvanel

#pragma once
// The user-class object of a machine operation, found from its handle:
// inline for the object and method handlers, which run it once or twice per
// method call, with the refusals (which build a description of the value)
// out of line.
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Machine.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

namespace MachineObjects {

// Throws "Machine::<handler>(): "<value>" is <what>".
[[noreturn, gnu::cold]] void refuse(const char *handler, const Variable &value, const char *what);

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

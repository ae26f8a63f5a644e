#pragma once
// Where a script class id leads: the class entry in its declaring scope, and
// the class record. Both are read on every object operation of the machine,
// so they are inline; they read the scope table as it stands now, so no
// change of scopes, classes or the class table can leave them stale.
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"

namespace Orvanel {

// The entry of the class with that symbol id; null for a negative id or one
// whose scope or entry does not exist (ids may come from stale handles).
inline NameSpace::ClassEntry *findClassEntry(Interpreter *interpreter, int classID) {
    if (!interpreter || classID < 0) return nullptr;
    const int scope = NameSpace::scopeOf(classID), index = NameSpace::indexOf(classID);
    if (scope >= interpreter->nameSpaces.size()) return nullptr;
    NameSpace *declaring = interpreter->nameSpaces[scope];
    if (!declaring || index >= declaring->classes.size()) return nullptr;
    return &declaring->classes[index];
}

// The record of the class with that symbol id; null when none.
inline UserClass *findUserClass(Interpreter *interpreter, int classID) {
    NameSpace::ClassEntry *entry = findClassEntry(interpreter, classID);
    if (!entry || entry->userClass < 0 || entry->userClass >= interpreter->userClasses.size()) return nullptr;
    return interpreter->userClasses[entry->userClass];
}

}  // namespace Orvanel

// Script classes by id: the record, an object's part and the printable name.
#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

// Handles keep their class id after the program is cleared or replaced, so
// an id is checked against the scopes that exist now.
UserClass *Interpreter::get_user_class(int classID) { return findUserClass(this, classID); }

UserClass::Object *Interpreter::get_user_class_object(int classID, int index, int generation) {
    UserClass *userClass = get_user_class(classID);
    return userClass ? userClass->getObjectPointer(classID, index, generation) : nullptr;
}

StringStack<256> Interpreter::get_user_class_name(int classID) {
    StringStack<256> name;
    NameSpace::ClassEntry *entry = findClassEntry(this, classID);
    if (!entry) return name;
    name = nameSpaces[NameSpace::scopeOf(classID)]->getFullName();
    name += entry->name.get();
    return name;
}

}  // namespace Orvanel

#pragma once
// The script engine object: registrations, scopes, user classes and the
// binding of operating-system threads to it.
#include "core/String.h"
#include "core/Vector.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

class ExternClassBase;
class NameSpace;
class UserClass;
struct ExternTypeId;

class Interpreter {
public:
    // The Interpreter bound to the calling thread, null when none.
    static Interpreter *current();

    // User classes by class id.
    UserClass *get_user_class(int classID);
    // Null for object index -1 or an empty or stale slot.
    UserClass::Object *get_user_class_object(int classID, int index, int generation);
    // The declaring scope's full name followed by the class name.
    StringStack<256> get_user_class_name(int classID);

    // Extern classes by index; out of range prints a message and gives null.
    ExternClassBase *getExternClass(int index);
    const char *getExternClassName(int index);
    int getNumExternClasses();
    // Class index by any of a class's identities, or by exact name; -1 when none.
    int findExternClass(const ExternTypeId &type);
    int findExternClass(const char *name);
    // Class index by name (a leading "::" ignored); throws for an unknown name.
    int get_extern_class(const char *name);

    // Every scope by scope id; empty before a load and after a clear.
    Vector<NameSpace *> nameSpaces;
};

}  // namespace Orvanel

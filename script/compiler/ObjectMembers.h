#pragma once
// Member access on an object whatever its class kind: script classes go to
// the member compiler, native classes to the two halves of a native call
// around the object push. Shared by statements, expressions and the member
// compiler itself (chains on members and on returned objects).
#include <functional>

namespace Orvanel {

class Interpreter;
class NameSpace;

namespace ObjectMembers {

// The object class of a declared type name: (19, class id) for a script
// class, (20, extern class index) for a native one; false for other types.
bool classOfType(Interpreter *interpreter, NameSpace *scope, const char *type, int &tag, int &classID);
// The object class of a variable's declared value or of an array's elements.
bool classOfVariable(Interpreter *interpreter, int id, int &tag, int &classID);
bool classOfArray(Interpreter *interpreter, int id, int &tag, int &classID);

// The member text (after the object's '.') on an object that push emits.
// A statement drops the result (50, or 66 for a native method), an
// expression keeps it (49 / 65).
void onPushed(Interpreter *interpreter, int tag, int classID, bool statement, const char *text, NameSpace *scope,
              const std::function<void()> &push);
// The same on an object already on top of the stack (a call's result); a
// native object waits in a hidden variable of its own.
void onTop(Interpreter *interpreter, int tag, int classID, bool statement, const char *text, NameSpace *scope);

}  // namespace ObjectMembers
}  // namespace Orvanel

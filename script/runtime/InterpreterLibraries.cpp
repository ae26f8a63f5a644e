#include "script/runtime/Interpreter.h"

#include "corelib/CoreLibrary.h"
#include "script/binding/ExternClassRecord.h"
#include "script/library/BuiltinLibrary.h"

namespace Orvanel {

// The built-in functions, variables and classes (class indices 0 to 2) go
// here, registered through the extern tables in their library's order.
void Interpreter::addBuiltinLibrary() {
    Builtin::addFunctions(this);
    Builtin::addClasses(this);
}

// The core classes (class indices from 3 on) and their global functions,
// registered after the built-in library.
void Interpreter::addCoreLibrary() { CoreLibrary::add(this); }

}  // namespace Orvanel

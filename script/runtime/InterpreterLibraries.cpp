#include "script/runtime/Interpreter.h"

#include "corelib/CoreLibrary.h"
#include "corelib/PendingCoreClass.h"
#include "script/binding/ExternClassRecord.h"
#include "script/library/BuiltinLibrary.h"

namespace Orvanel {

// The built-in functions and variables, then the built-in classes at class
// indices 0 to 2, registered through the extern tables in their library's
// order.
void Interpreter::addBuiltinLibrary() {
    Builtin::addFunctions(this);
    // ---- Expression (0), Reflection (1), Async (2) block ----
    addExternClass("Expression", new ExternClass<PendingCoreClass<0>>());
    addExternClass("Reflection", new ExternClass<PendingCoreClass<1>>());
    addExternClass("Async", new ExternClass<PendingCoreClass<2>>());
    // ---- end of the Expression, Reflection and Async block ----
}

// The core classes (class indices from 3 on) and their global functions,
// registered after the built-in library.
void Interpreter::addCoreLibrary() { CoreLibrary::add(this); }

}  // namespace Orvanel

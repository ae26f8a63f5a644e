/*
 * Hands the core-class wrappers the calling thread's Interpreter and turns a thread that has none
 * into a thrown error.
 */
#include "corelib/CoreSupport.h"

#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace CoreSupport {

Interpreter *interpreter() {
    Interpreter *current = Interpreter::current();
    if (!current) throwError("Interpreter::getStack(): unknown thread\n");
    return current;
}

}  // namespace CoreSupport
}  // namespace Orvanel

#include "script/runtime/UserClass.h"

#include "script/runtime/Interpreter.h"

namespace Orvanel {

UserClass::UserClass() : interpreter(Interpreter::current()) {}

}  // namespace Orvanel

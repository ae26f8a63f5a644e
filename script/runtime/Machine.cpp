// The machine object itself.
#include "script/runtime/Machine.h"

namespace Orvanel {

Machine::Machine(Interpreter *owner) : interpreter(owner) {}

Machine::~Machine() {}

}  // namespace Orvanel

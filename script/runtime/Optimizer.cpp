#include "script/runtime/Optimizer.h"

namespace Orvanel {

Optimizer::Optimizer(Interpreter *owner) : interpreter(owner) {}

Optimizer::~Optimizer() {}

}  // namespace Orvanel

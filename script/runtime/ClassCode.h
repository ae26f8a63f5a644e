#pragma once
// Running some of a script class's code (an operator function, a
// destructor, a constructor) from native code, as a call.
#include "script/compiler/NameSpace.h"

namespace Orvanel {

class Interpreter;
class UserClass;
struct ExecutionContext;

// The method of record's class or of one of its primary bases whose default
// entry address is address; null when none is.
NameSpace::FunctionEntry *findClassFunction(UserClass *record, int address);

// Runs the code at address with the numArgs values on top of the context's
// stack as its arguments and leaves its result on top. When the code is a
// method, the run counts as an active call of it: a method that is already
// running (an operator using itself, a base constructor building its own
// class) has its locals spilled below the arguments and restored after.
void runClassCode(Interpreter *interpreter, UserClass *record, int address, int numArgs, ExecutionContext *context);

}  // namespace Orvanel

// The handlers of the calls chosen at run time and of the user-class method
// calls whose own sources are not written yet. Until a handler's source
// replaces its line here, its operation reads as unknown: the run stops with
// the unknown-operation message instead of doing something half.
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

// The operation word is the one before the first operand.
[[noreturn]] void unknownOperation(Interpreter *interpreter, int position) {
    const int at = position - 1;
    throwError("Machine::run(): unknown opcode 0x%02x at 0x%08x address %d\n", interpreter->code[at], at, at);
}

}  // namespace

void Machine::do_callfd(int position, CallStack &, ExecutionContext *) { unknownOperation(interpreter, position); }
void Machine::do_callft(int position, CallStack &, ExecutionContext *) { unknownOperation(interpreter, position); }
void Machine::do_callucf(int position, CallStack &, ExecutionContext *) { unknownOperation(interpreter, position); }
void Machine::do_callucfv(int position, CallStack &, ExecutionContext *) { unknownOperation(interpreter, position); }
void Machine::do_callthisv(int position, CallStack &, ExecutionContext *) { unknownOperation(interpreter, position); }
void Machine::do_callccd(int position, CallStack &, ExecutionContext *) { unknownOperation(interpreter, position); }
void Machine::do_callcfd(int position, CallStack &, ExecutionContext *) { unknownOperation(interpreter, position); }
void Machine::do_callcd(int position, CallStack &, ExecutionContext *) { unknownOperation(interpreter, position); }
void Machine::do_gotod(int position, CallStack &, ExecutionContext *) { unknownOperation(interpreter, position); }

}  // namespace Orvanel

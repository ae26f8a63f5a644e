// Script functions that native code runs to their end, inside the native
// call that needs their result (the array method "call"), and the count of
// runs nested on one thread.
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

thread_local int Machine::nestedRuns = 0;

void Machine::tooManyNestedRuns() { throwError("Machine::run(): too many nested runs\n"); }

// The code of a class without member initialisers is a lone return (or a
// jump to one): a run of it would only count itself and return.
void Machine::runUnlessEmpty(int address, ExecutionContext *context) {
    const int size = interpreter->code.size();
    const int *code = interpreter->code.get();
    int at = address;
    if (at >= 0 && at < size && opcodeOf(code[at]) == OP_JMP && at + 1 < size) at = code[at + 1];
    if (at < 0 || at >= size || opcodeOf(code[at]) != OP_RET) {
        run(address, context);
        return;
    }
    if (nestedRuns >= MAX_NESTED_RUNS) tooManyNestedRuns();
}

// Nothing unwinds a nested run that fails: without the restore, the function
// would count as running for good and its outer activation would go on with
// the inner one's locals.
void Machine::runFunction(int functionID, int address, int numArguments, ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    NameSpace::FunctionEntry &function = getFunction(functionID);
    const bool spilled = function.depth > 0;
    try {
        enterFunction(function, numArguments, stack);
    } catch (...) {
        function.depth--;
        throw;
    }
    const int spillTop = stack.getTop() - numArguments;
    try {
        run(address, context);
        leaveFunction(function, 1, stack);
    } catch (...) {
        if (function.depth > 0) function.depth--;
        if (spilled && stack.getTop() >= spillTop) {
            stack.setTop(spillTop);
            function.space->popArrays(stack);
            function.space->popVariables(stack);
        }
        throw;
    }
}

}  // namespace Orvanel

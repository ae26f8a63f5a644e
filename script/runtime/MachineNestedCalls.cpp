// Script functions that native code runs to their end, inside the native
// call that needs their result (the array method "call").
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Machine.h"

namespace Orvanel {

// Nothing unwinds a nested run that fails: without the restore, the function
// would count as running for good and its outer activation would go on with
// the inner one's locals.
void Machine::runFunction(int functionID, int address, int numArguments, ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    NameSpace::FunctionEntry &function = getFunction(functionID);
    const bool spilled = function.depth > 0;
    // A spill that does not fit throws after the counter went up, a call
    // refused for another thread's run before: either way it comes back.
    const int depth = function.depth;
    try {
        enterFunction(function, numArguments, stack);
    } catch (...) {
        function.depth = depth;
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

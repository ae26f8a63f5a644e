// The machine's calls of functions that a script names at run time, by a
// name string or a function id (call), the start of a script thread on one
// (thread), and the jump to a label named at run time (goto with a value).
//
// Ids and counts come from script values: each is checked before it indexes
// a table or lets a callee pop values that are not its arguments.
#include <cstring>

#include "script/binding/ExternAdapters.h"
#include "script/runtime/DynamicCalls.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserThread.h"

namespace Orvanel {

namespace {

// Names from scripts may carry the global scope's "::".
const char *bareName(const char *name) { return name[0] == ':' && name[1] == ':' ? name + 2 : name; }

// The native function of that name, from the first index of the name on,
// that takes numArgs pushed values: the one of exactly that count, else the
// first variadic one that takes them; -1 when none does.
int findExternFunction(Interpreter *interpreter, const char *name, int first, int numArgs) {
    int variadic = -1;
    for (int i = first; i < interpreter->externFunctions.size(); i++) {
        const Interpreter::ExternFunctionEntry &entry = interpreter->externFunctions[i];
        if (strcmp(entry.name.get(), name) != 0) continue;
        const int expected = entry.function->get_num_args();
        if (expected == numArgs) return i;
        if (variadic == -1 && takesArguments(numArgs, expected, entry.function->get_defaults())) variadic = i;
    }
    return variadic;
}

// The argument count operand: -1 (one array) or what the stack holds.
void checkCount(int numArgs, const VariableStack &stack, const char *handler) {
    if (numArgs < -1 || numArgs > stack.size()) throwError("Machine::%s(): bad number of arguments\n", handler);
}

// The scope operand S of the instruction.
NameSpace *compiledScope(Interpreter *interpreter, int scopeID, const char *handler) {
    NameSpace *scope = scopeByID(interpreter, scopeID);
    if (!scope) throwError("Machine::%s(): bad scope id %d\n", handler, scopeID);
    return scope;
}

}  // namespace

// The function value lies on top, its arguments (or one array id) below.
// A name of a native function wins over a script function of the same name.
void Machine::do_callfd(int position, CallStack &calls, ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    const int scopeID = interpreter->code[position];
    int numArgs = interpreter->code[position + 1];
    // The popped slot stays valid until the next push: the name is read
    // there, and every push below comes after its last use.
    const Variable &value = stack.pop();
    checkCount(numArgs, stack, "do_callfd");

    int functionID;
    if (value.getType() == Variable::STRING) {
        const char *name = value.getStringSafe();
        const auto *externName = interpreter->externFunctionNames.find(StringStack<256>(bareName(name)));
        if (externName) {
            const int count = numArgs == -1 ? interpreter->getArrayVector(stack.top().getIntSafe()).size() : numArgs;
            const int index = findExternFunction(interpreter, bareName(name), externName->value, count);
            // The native table's own lookup message: the name is known, the count is not.
            if (index == -1)
                throwError("Interpreter::get_extern_function(): can't find \"%s\" function with %d arguments\n",
                           name, count);
            if (numArgs == -1) numArgs = pushArrayArguments(interpreter, stack);
            const PushedCount pushed(context, numArgs);
            interpreter->externFunctions[index].function->run(interpreter, stack);
            return;
        }
        NameSpace *scope = compiledScope(interpreter, scopeID, "do_callfd");
        if (numArgs != -1) {
            const int id = findScriptFunction(scope, name, numArgs);
            if (id == -1)
                throwError("Machine::do_callfd(): can't find \"%s\" function with %d arguments\n", name, numArgs);
            callFunction(calls, id, stack);
            return;
        }
        if (!scope->isFunction(name))
            throwError("Machine::do_callfd(): can't find \"%s\" function with %d arguments\n", name, numArgs);
        const int size = interpreter->getArrayVector(stack.top().getIntSafe()).size();
        functionID = findScriptFunction(scope, name, size);
        if (functionID == -1)
            throwError("Machine::do_callfd(): can't find \"%s\" function with %d arguments\n", name, size);
    } else {
        const int id = value.getIntSafe();
        if (id < 0) {
            if (~id >= interpreter->externFunctions.size())
                throwError("Machine::do_callfd(): bad function id %d\n", id);
            ExternFunctionBase *function = interpreter->externFunctions[~id].function;
            if (numArgs == -1) numArgs = pushArrayArguments(interpreter, stack);
            if (!takesArguments(numArgs, function->get_num_args(), function->get_defaults()))
                throwError("Machine::do_callfd(): bad number of arguments\n");
            const PushedCount pushed(context, numArgs);
            function->run(interpreter, stack);
            return;
        }
        NameSpace::FunctionEntry *function = scriptFunction(interpreter, id - 1);
        if (!function) throwError("Machine::do_callfd(): bad function id %d\n", id);
        const int count = numArgs == -1 ? interpreter->getArrayVector(stack.top().getIntSafe()).size() : numArgs;
        if (count != function->arguments.size()) throwError("Machine::do_callfd(): bad number of arguments\n");
        if (numArgs != -1) {
            callFunction(calls, id - 1, stack);
            return;
        }
        functionID = id - 1;
    }
    // One array of arguments for a script function: the running call's
    // locals are spilled before the elements are pushed, so the elements end
    // on top as the callee's arguments.
    if (calls.depth + 1 >= MAX_FRAMES) throwError("Machine::run(): too many nested calls\n");
    NameSpace::FunctionEntry &function = getFunction(functionID);
    const int arrayID = stack.pop().getIntSafe();
    enterFunction(function, 0, stack);
    stack.push().setInt(arrayID);
    try {
        pushArrayArguments(interpreter, stack);
    } catch (...) {
        stack.pop();
        leaveFunction(function, 0, stack);
        throw;
    }
    pushFrame(calls, &function, getEntryAddress(functionID));
}

// No script code runs here: the new thread first runs when the runtime
// steps the threads. Native functions cannot run as threads.
void Machine::do_callft(int position, CallStack &, ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    const int scopeID = interpreter->code[position];
    const int numArgs = interpreter->code[position + 1];
    const Variable value(stack.pop());
    checkCount(numArgs, stack, "do_callft");

    int functionID;
    if (value.getType() == Variable::STRING) {
        const char *name = value.getStringSafe();
        NameSpace *scope = compiledScope(interpreter, scopeID, "do_callft");
        int count = numArgs;
        if (numArgs == -1 && scope->isFunction(name))
            count = interpreter->getArrayVector(stack.top().getIntSafe()).size();
        functionID = count == -1 ? -1 : findScriptFunction(scope, name, count);
        if (functionID == -1)
            throwError("Machine::do_callft(): can't find \"%s\" function with %d arguments\n", name, count);
    } else {
        const int id = value.getIntSafe();
        NameSpace::FunctionEntry *function = id >= 1 ? scriptFunction(interpreter, id - 1) : nullptr;
        if (!function) throwError("Machine::do_callft(): bad function id %d\n", id);
        const int count = numArgs == -1 ? interpreter->getArrayVector(stack.top().getIntSafe()).size() : numArgs;
        if (count != function->arguments.size()) throwError("Machine::do_callft(): bad number of arguments\n");
        functionID = id - 1;
    }
    if (numArgs == -1) pushArrayArguments(interpreter, stack);
    UserThread *thread = new UserThread(functionID, stack);
    int index;
    try {
        index = interpreter->addUserThread(thread);
    } catch (...) {
        delete thread;
        throw;
    }
    stack.push().setInt(index);
}

// The jump keeps the frames and the stack: only where the current level
// continues changes, even when the label lies in another function.
void Machine::do_gotod(int, CallStack &calls, ExecutionContext *context) {
    const Variable value(context->stack->pop());
    const char *label = value.getStringSafe();
    const auto *node = interpreter->labels.find(StringStack<256>(label));
    if (!node) throwError("Machine::do_gotod(): can't find \"%s\" label\n", label);
    calls.frames[calls.depth].address = node->value;
}

}  // namespace Orvanel

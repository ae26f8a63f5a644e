// Script threads: creation from a call's arguments, the swap of the
// function's locals around each step, and the step itself.
#include "script/runtime/UserThread.h"

#include "script/compiler/NameSpace.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

// The record of a compiled script function; ids come from script values,
// so one that names nothing (or a function without body) is refused.
NameSpace::FunctionEntry &functionEntry(Interpreter *interpreter, int functionID, const char *operation) {
    const int scopeID = NameSpace::scopeOf(functionID), index = NameSpace::indexOf(functionID);
    NameSpace *scope = interpreter && functionID >= 0 && scopeID < interpreter->nameSpaces.size()
                           ? interpreter->nameSpaces[scopeID]
                           : nullptr;
    if (!scope || index >= scope->functions.size() || scope->functions[index].start < 0 ||
        !scope->functions[index].space)
        throwError("UserThread::%s(): bad function id %d\n", operation, functionID + 1);
    return scope->functions[index];
}

}  // namespace

UserThread::UserThread(int functionID, VariableStack &stack) : owner(Interpreter::current()), function(functionID) {
    if (!owner) throwError("UserThread::UserThread(): unknown thread\n");
    NameSpace::FunctionEntry &entry = functionEntry(owner, functionID, "UserThread");
    const int numArgs = entry.arguments.size();
    if (stack.size() < numArgs) throwError("UserThread::UserThread(): bad number of arguments\n");
    address = entry.start;
    popInto(arguments, numArgs, stack);
    // The thread starts from the values the function's variables hold now.
    const int top = stack.getTop();
    entry.space->pushVariables(stack);
    popInto(locals, stack.getTop() - top, stack);
}

UserThread::UserThread() : owner(Interpreter::current()) {}

UserThread::~UserThread() {}

NameSpace *UserThread::scope() {
    if (function == -1) throwError("UserThread::run(): thread has no function\n");
    // The function may have gone with a removed expression since.
    return functionEntry(owner, function, "run").space;
}

void UserThread::popInto(Vector<Variable, int16_t> &values, int count, VariableStack &stack) {
    values.resize(count);
    for (int i = count - 1; i >= 0; i--) values[i].set(stack.pop());
}

// The count is checked against what the scope pushes: a thread whose locals
// do not match the scope's layout would shift every value.
void UserThread::loadLocals(VariableStack &stack) {
    NameSpace *space = scope();
    const int top = stack.getTop();
    space->pushVariables(stack);
    if (stack.getTop() - top != locals.size() || !stack.hasRoom(locals.size())) {
        stack.setTop(top);
        throwError("UserThread::loadLocals(): bad number of locals\n");
    }
    for (const Variable &value : locals) stack.push(value);
    space->popVariables(stack);
}

void UserThread::saveLocals(VariableStack &stack) {
    NameSpace *space = scope();
    const int top = stack.getTop();
    space->pushVariables(stack);
    popInto(locals, stack.getTop() - top, stack);
    space->popVariables(stack);
}

// The step's value is popped and the locals swapped back before the answer,
// so neither stays on the stack nor in the scope whatever the step did. An
// error leaves the thread spent (no address) and the scope's values restored.
// A thread that its own step killed has left the table already: it is
// deleted here, once nothing of it is used any more, and answers "keep" so
// that the stepping loop frees nothing (the slot may hold a new thread).
int UserThread::run(int index, ExecutionContext *context) {
    if (address == -1) return 1;
    VariableStack &stack = *context->stack;
    loadLocals(stack);
    const int underneath = stack.getTop();
    const int start = address;
    address = -1;
    running++;
    try {
        if (!stack.hasRoom(arguments.size())) throwError("Stack::push(): stack overflow\n");
        for (const Variable &argument : arguments) stack.push(argument);
        arguments.clear();
        context->thread = index;
        context->wait = 0;
        owner->machine->run(start, context);
        context->thread = -1;
        if (stack.getTop() != underneath + 1) throwError("UserThread::run(): depth of stack is not zero\n");
        stack.pop();
        saveLocals(stack);
    } catch (...) {
        context->thread = -1;
        running--;
        if (stack.getTop() >= underneath) {
            stack.setTop(underneath);
            scope()->popVariables(stack);
        }
        if (killed && running == 0) delete this;
        throw;
    }
    running--;
    const int waiting = context->wait;
    if (waiting) context->waits->append(-1);
    if (killed && running == 0) {
        delete this;
        return 1;
    }
    return waiting ? 1 : 0;
}

}  // namespace Orvanel

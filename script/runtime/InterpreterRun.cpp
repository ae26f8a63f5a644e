// Running loaded code from native code: one function with arguments, the
// call chains stopped at wait, and one step of the script threads. Each entry
// binds the calling thread, notes the stack tops it found and puts them back
// exactly, also after an error, so an entry nested in a running script leaves
// the outer run its operands.
#include "core/Log.h"
#include "script/binding/ExternAdapters.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassCurrents.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserThread.h"

namespace Orvanel {

namespace {

constexpr int NO_SPILL = -2;

// The stack tops an entry found, and how to put them back. An entry nested
// in code that runs on objects notes the current objects too, for an error
// to put back (see reportError); at the outermost entry none is current.
struct NotedTops {
    int stack;
    int instance;
    int ints;
    ClassCurrents currents;

    NotedTops(Interpreter *interpreter, const ExecutionContext *context)
        : stack(context->stack->getTop()), instance(context->instanceStack->top), ints(context->intStack->size()) {
        if (instance >= 0) currents.save(interpreter);
    }

    void check(const ExecutionContext *context, const char *operation) const {
        if (context->stack->getTop() != stack) throwError("Interpreter::%s(): depth of stack is not zero\n", operation);
        if (context->instanceStack->top != instance)
            throwError("Interpreter::%s(): depth of instance is not zero\n", operation);
    }
    // Lowers what a successful run left above; an error path has already
    // set every top back through reportError.
    void lower(ExecutionContext *context) const {
        if (context->stack->getTop() > stack) context->stack->setTop(stack);
        if (context->instanceStack->top > instance) context->instanceStack->top = static_cast<short>(instance);
    }
};

// Copies of the arguments, the last one first, so the first is on top. The
// room is checked first: nothing is pushed when they do not all fit.
void pushArguments(VariableStack &stack, int numArgs, const Variable *args) {
    if (numArgs < 0 || (numArgs > 0 && !args)) throwError("Interpreter::runFunction(): bad arguments\n");
    if (!stack.hasRoom(numArgs)) throwError("Stack::push(): stack overflow\n");
    for (int i = numArgs - 1; i >= 0; i--) stack.push(args[i]);
}

// The machine does not unwind on an error. The counter this call raised
// comes down, or the function would count as running for good, and the
// locals of the call it interrupted come back from the slots above the
// noted top where they were spilled (an error only moves the top).
void restoreRaised(NameSpace::FunctionEntry *raised, int spillTop, VariableStack &stack) {
    if (!raised) return;
    if (raised->depth > 0) raised->depth--;
    if (spillTop == NO_SPILL) return;
    try {
        stack.setTop(spillTop);
        raised->space->popArrays(stack);
        raised->space->popVariables(stack);
    } catch (const char *message) {
        Log::error("%s", message);
    }
}

// How often a thread took slot index (0 for a slot never filled through
// addUserThread).
unsigned fillCount(const Interpreter *interpreter, int index) {
    return index < interpreter->userThreadStarts.size() ? interpreter->userThreadStarts[index] : 0;
}

// Resumes one level of script thread `index` at address: the thread's
// locals are swapped in around the run and out again after it, with the
// level's value kept on top for the level outside it. The swap parks the
// scope's current values on the stack, so a value that the level inside
// passed (incoming) is lifted over them first: the level continues after a
// call and finds the callee's value on top. A thread killed while it ran
// left the table then; it is deleted once nothing of it runs.
void resumeThreadLevel(Interpreter *interpreter, UserThread *thread, int index, int address, bool incoming,
                       ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    Variable passed;
    if (incoming) passed = stack.pop();
    thread->loadLocals(stack);
    const int underneath = stack.getTop();  // the parked values end here
    if (incoming) stack.push() = std::move(passed);
    thread->running++;
    try {
        context->thread = index;
        context->wait = 0;
        interpreter->machine->run(address, context);
        if (stack.getTop() != underneath + 1) throwError("Interpreter::runWaits(): depth of stack is not zero\n");
        Variable value(stack.pop());
        thread->saveLocals(stack);
        stack.push() = std::move(value);
    } catch (...) {
        thread->running--;
        // The values that were current before the swap go back into the scope.
        if (stack.getTop() >= underneath) {
            stack.setTop(underneath);
            interpreter->machine->getFunction(thread->function).space->popVariables(stack);
        }
        if (thread->killed && thread->running == 0) delete thread;
        throw;
    }
    thread->running--;
    if (thread->killed && thread->running == 0) delete thread;
}

}  // namespace

Variable &Interpreter::runFunctionByName(Variable &result, const char *name, int numArgs, const Variable *args) {
    return runFunction(result, getFunction(name, numArgs), numArgs, args);
}

// An extern function runs its adapter on the pushed copies. A script
// function runs from its entry on the machine; when it is already running
// (native code called from it calls it again), the running call's locals
// are spilled to the stack and come back afterwards. A step of the script
// threads, the depth checks and the pending destructors follow every call
// of a script function.
Variable &Interpreter::runFunction(Variable &result, int id, int numArgs, const Variable *args) {
    result.setInt(-1);
    ExecutionContext *context = tryEnterContext();
    if (!context) return result;
    VariableStack &stack = *context->stack;
    const NotedTops tops(this, context);
    const int callerArgs = context->numArgs;
    NameSpace::FunctionEntry *raised = nullptr;  // the function whose counter this call raised
    int spillTop = NO_SPILL;                     // top after a spill of its running call's locals
    try {
        if (!globalNameSpace) throwError("Interpreter::runFunction(): global namespace is NULL\n");
        if (id < 0) {
            if (~id >= externFunctions.size()) throwError("Interpreter::runFunction(): bad function id %d\n", id);
            ExternFunctionBase *function = externFunctions[~id].function;
            pushArguments(stack, numArgs, args);
            // Only what was pushed here is the call's: a formatter must not
            // reach below it into the caller's operands.
            context->numArgs = numArgs;
            function->run(this, stack);
            context->numArgs = callerArgs;
            if (context->wait) context->waits->append(-1);
            if (stack.getTop() <= tops.stack) throwError("Interpreter::runFunction(): depth of stack is not zero\n");
            result = stack.pop();
            tops.check(context, "runFunction");
        } else {
            const int scopeID = NameSpace::scopeOf(id - 1), index = NameSpace::indexOf(id - 1);
            NameSpace *scope = id >= 1 && scopeID < nameSpaces.size() ? nameSpaces[scopeID] : nullptr;
            if (!scope || index >= scope->functions.size() || scope->functionAddressData[index] < 0)
                throwError("Interpreter::runFunction(): bad function id %d\n", id);
            NameSpace::FunctionEntry &function = scope->functions[index];
            // A wrong count would take the caller's values as arguments.
            if (numArgs != function.arguments.size())
                throwError("Interpreter::runFunction(): bad number of arguments %d for \"%s\" function\n", numArgs,
                           function.name.get());
            if (!stack.hasRoom(numArgs)) throwError("Stack::push(): stack overflow\n");
            // A spill that does not fit throws after the counter went up,
            // a call refused for another thread's run before: either way
            // the counter comes back to what it was.
            const bool running = function.depth > 0;
            const int depth = function.depth;
            try {
                machine->enterFunction(function, 0, stack);
            } catch (...) {
                function.depth = depth;
                throw;
            }
            raised = &function;
            if (running) spillTop = stack.getTop();
            pushArguments(stack, numArgs, args);
            machine->run(scope->functionAddressData[index], context);
            if (stack.getTop() <= tops.stack) throwError("Interpreter::runFunction(): depth of stack is not zero\n");
            raised = nullptr;
            machine->leaveFunction(function, 1, stack);
            result = stack.pop();
            if (context->wait) context->waits->append(-1);
            runThreads(context);
            tops.check(context, "runFunction");
            runDestructors(context);
        }
    } catch (const char *message) {
        context->numArgs = callerArgs;
        reportError(message, context, tops.stack, tops.instance, tops.ints, &tops.currents);
        restoreRaised(raised, spillTop, stack);
    }
    tops.lower(context);
    leaveContext();
    return result;
}

// Each stopped chain is a run of (address, thread) pairs, innermost level
// first, ended by -1. Resuming a level leaves its value on the stack for the
// next one out; the outermost value is dropped at the chain's -1.
int Interpreter::runWaits() {
    ExecutionContext *context = tryEnterContext();
    if (!context) return 0;
    VectorStack<int, 128> chains;
    int result = 0;
    const NotedTops tops(this, context);
    try {
        chains = *context->waits;
        context->waits->clear();
        // A slot killed and filled again during this pass holds a new thread:
        // the chains copied above belong to the one that was there.
        VectorStack<unsigned, 128> passStarts;
        for (int k = 0; k < userThreads.size(); k++) passStarts.append(fillCount(this, k));
        VariableStack &stack = *context->stack;
        int i = 0;
        bool innermost = true;  // no level inside this one left a value
        while (i < chains.size()) {
            const int address = chains[i];
            if (address == -1) {
                if (!stack.empty()) stack.pop();
                i++;
                innermost = true;
                continue;
            }
            if (i + 1 >= chains.size()) throwError("Interpreter::runWaits(): bad waits list\n");
            const int thread = chains[i + 1];
            // A level of a thread that is gone has nothing to resume, and
            // nothing of it was pushed: the rest of its chain, -1 included,
            // is passed over without touching the stack.
            if (thread != -1 && (thread < 0 || thread >= userThreads.size() || !userThreads[thread] ||
                                 thread >= passStarts.size() || fillCount(this, thread) != passStarts[thread])) {
                while (i < chains.size() && chains[i] != -1) i += 2;
                i++;
                innermost = true;
                continue;
            }
            context->thread = thread;
            context->wait = 0;
            if (thread == -1) {
                machine->run(address, context);
            } else {
                // Its start count tells whether the slot still holds this
                // thread when the level is done.
                const unsigned start = fillCount(this, thread);
                resumeThreadLevel(this, userThreads[thread], thread, address, !innermost, context);
                context->thread = thread;
                if (!(thread < userThreads.size() && userThreads[thread] && fillCount(this, thread) == start))
                    context->thread = -1;
            }
            i += 2;
            innermost = false;
            if (context->wait) {
                // The level waited again: the rest of this chain follows the
                // pairs the new wait appended, and the value it passed on is dropped.
                int end = i;
                while (end < chains.size() && chains[end] != -1) end += 2;
                for (int k = i; k < end && k < chains.size(); k++) context->waits->append(chains[k]);
                context->waits->append(-1);
                if (!stack.empty()) stack.pop();
                i = end + 1;
                innermost = true;
            } else if (context->thread != -1 && (i >= chains.size() || chains[i] == -1)) {
                // The thread's outermost level returned: the thread is done.
                removeUserThread(context->thread);
            }
        }
        context->thread = -1;
        runThreads(context);
        tops.check(context, "runWaits");
        runDestructors(context);
        result = 1;
    } catch (const char *message) {
        reportError(message, context, tops.stack, tops.instance, tops.ints, &tops.currents);
        result = 0;
    }
    tops.lower(context);
    leaveContext();
    return result;
}

// Walks a copy of the table, so threads started during the pass first run
// in the next one. A thread killed by an earlier step of the same pass, or
// replaced by a new thread in its reused slot, is not stepped: the slot
// must still hold a thread with the fill count copied at the start.
void Interpreter::runThreads(ExecutionContext *context) {
    const int count = userThreads.size();
    if (count == 0) return;
    VectorStack<UserThread *, 128> threads;
    VectorStack<unsigned, 128> starts;
    for (int i = 0; i < count; i++) {
        threads.append(userThreads[i]);
        starts.append(fillCount(this, i));
    }
    for (int i = 0; i < count; i++) {
        if (!threads[i]) continue;
        const bool live = i < userThreads.size() && userThreads[i] == threads[i] && fillCount(this, i) == starts[i];
        if (!live) continue;
        if (!threads[i]->run(i, context)) removeUserThread(i);
    }
}

}  // namespace Orvanel

#include "script/runtime/ThreadHandOver.h"

#include <mutex>
#include <utility>

#include "core/InterpreterLock.h"
#include "core/Log.h"
#include "core/Vector.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassCurrents.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassInline.h"

namespace Orvanel {

namespace {

// A method this thread was inside: its counter, and its values from first
// to count in push order (its variables, then its array ids).
struct Parked {
    NameSpace::FunctionEntry *function;
    int depth;
    int first;
    int count;
};

// The calling thread's saved state.
struct Saved {
    Interpreter *interpreter = nullptr;
    VariableStack *stack = nullptr;
    ClassCurrents currents;
    Vector<Parked> methods;
    Vector<Variable> values;
};
thread_local Saved saved;

// The stack of the thread's running context, which runs its methods; null
// for a thread between jobs.
VariableStack *ownStack(Interpreter *interpreter) {
    if (!interpreter) return nullptr;
    ExecutionContext *context = Interpreter::get_context();
    return context && context->interpreter == interpreter ? context->stack : nullptr;
}

// The values go through the thread's own stack, as a spill parks them, and
// on into the saved list: the stack is left as it was. The methods are the
// functions of the class scopes.
void parkMethods(Interpreter *interpreter, VariableStack &stack) {
    for (UserClass *record : interpreter->userClasses) {
        NameSpace *scope = record ? UserClassScopes::bodyScope(record) : nullptr;
        if (!scope) continue;
        for (NameSpace::FunctionEntry &function : scope->functions) {
            if (function.depth <= 0 || function.runner != &stack || !function.space) continue;
            const int top = stack.getTop();
            try {
                function.space->pushVariables(stack);
                function.space->pushArrays(stack);
            } catch (const char *message) {
                // No room left on the stack: the method stays running here,
                // and another thread's call of it is refused.
                stack.setTop(top);
                Log::error("%s", message);
                continue;
            }
            const int count = stack.getTop() - top;
            const int first = saved.values.size();
            saved.values.resize(first + count);
            for (int i = count - 1; i >= 0; i--) saved.values[first + i] = std::move(stack.pop());
            saved.methods.append(Parked{&function, function.depth, first, count});
            function.depth = 0;
            function.runner = nullptr;
        }
    }
}

// A parked method is not entered by anyone now: every other thread parks
// its own when it lets the lock go.
void unparkMethods(VariableStack &stack) {
    for (const Parked &parked : saved.methods) {
        NameSpace::FunctionEntry &function = *parked.function;
        if (!stack.hasRoom(parked.count)) {
            Log::error("Stack::push(): stack overflow\n");
            continue;
        }
        for (int i = 0; i < parked.count; i++) stack.push() = std::move(saved.values[parked.first + i]);
        function.space->popArrays(stack);
        function.space->popVariables(stack);
        function.depth = parked.depth;
        function.runner = &stack;
    }
    saved.methods.clear();
    saved.values.clear();
}

void save() {
    Interpreter *interpreter = Interpreter::current();
    saved.interpreter = interpreter;
    saved.stack = ownStack(interpreter);
    saved.methods.clear();
    saved.values.clear();
    if (!interpreter) return;
    if (saved.stack) parkMethods(interpreter, *saved.stack);
    saved.currents.save(interpreter);
}

void restore() {
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter || interpreter != saved.interpreter) return;
    saved.currents.restore(interpreter);
    VariableStack *stack = ownStack(interpreter);
    if (stack && stack == saved.stack) unparkMethods(*stack);
}

}  // namespace

void ThreadHandOver::install() {
    static std::once_flag once;
    std::call_once(once, [] { InterpreterLock::setHooks(save, restore); });
}

}  // namespace Orvanel

// The machine's calls of script-class methods whose callee depends on the
// object (plain, virtual, and virtual through the current object of base-class
// code), and the deletion of an object by the script.
#include "script/binding/ExternClass.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/MachineMethodCalls.h"
#include "script/runtime/MachineObjects.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

int Machine::do_callucf(int position, CallStack &calls, ExecutionContext *context) {
    return MachineMethods::call(interpreter, interpreter->code.get() + position, calls, context, false, "do_callucf",
                                *context->stack);
}

int Machine::do_callucfv(int position, CallStack &calls, ExecutionContext *context) {
    return MachineMethods::call(interpreter, interpreter->code.get() + position, calls, context, true, "do_callucfv",
                                *context->stack);
}

// Code compiled in a base class names only its own class; the most-derived
// links lead to the class whose object is current as a whole, and that
// class's override is the one that runs. The walk is bounded by the depth a
// base chain can have, so a corrupt link cycle cannot hang the run. The
// call is made as every other script call is (bound): its arguments move
// into the parameters, so that no dead slot above the top keeps a counted
// copy of an object argument, which nothing would push over once the
// recursion unwinds below it. Answers where the callee goes on, past
// the binding, which runs here to keep it out of the run loop.
int Machine::do_callthisv(int position, CallStack &calls, ExecutionContext *context) {
    const int classID = interpreter->code[position];
    UserClass *record = interpreter->get_user_class(classID);
    if (!record) throwError("Machine::run(): can't find user class %d\n", classID);
    for (int seen = 0; record->mostDerivedClass != -1 && seen <= InstanceStack::CAPACITY; seen++) {
        UserClass *derived = interpreter->get_user_class(record->mostDerivedClass);
        if (!derived) break;
        record = derived;
    }
    VariableStack &stack = *context->stack;
    const int target = MachineActivation::call<true>(
        interpreter, calls, MachineMethods::resolveVirtual(record, interpreter->code[position + 1]), stack);
    return MachineActivation::bindFrame(interpreter, calls.frames[calls.depth], interpreter->code.get(), target,
                                        interpreter->nameSpaceVariables.get(), stack);
}

// A script object goes at once, whatever its count: its destructors run and
// every other handle of it turns stale. An extern object goes through its
// class, which refuses one the script did not make. A null handle (no
// class, or no object) and the int 0 name nothing to delete.
void Machine::do_callcd(int, CallStack &, ExecutionContext *context) {
    const Variable value(context->stack->pop());
    const Variable::Handle handle = value.payload.handle;
    if (value.type == Variable::INT && value.scalar.i == 0) return;
    if (value.type == Variable::USER_CLASS) {
        if (handle.classID == -1 || handle.object == -1) return;
        if (UserClass *record = interpreter->get_user_class(handle.classID)) {
            record->runDestructor(handle.object, handle.instance, context);
            return;
        }
    } else if (value.type == Variable::EXTERN_CLASS) {
        if (handle.classID == -1 || handle.object == -1) return;
        if (handle.classID >= 0 && handle.classID < interpreter->externClasses.size()) {
            interpreter->externClasses[handle.classID].record->destructor(handle.object, handle.instance, interpreter);
            return;
        }
    }
    throwError("Machine::do_callcd(): \"%s\" is not a suitable class\n", value.getTypeInfo().get());
}

}  // namespace Orvanel

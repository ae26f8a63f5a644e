// The machine's calls of script-class methods whose callee depends on the
// object (plain, virtual, and virtual through the current object of base-class
// code), and the deletion of an object by the script.
#include "script/binding/ExternClass.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/MachineObjects.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

namespace {

// The method that overrides functionID in record's class, or functionID
// itself when the class keeps the inherited one.
int resolveVirtual(UserClass *record, int functionID) {
    if (const auto *override = record->overrides.find(functionID)) return override->value;
    return functionID;
}

// The object below the method's arguments, checked against the class the
// call was compiled for. A stale handle is left to the entry, which names it
// as a NULL object of its class rather than as an unsuitable one.
inline UserClass *methodObjectClass(Interpreter *interpreter, const Variable &object, int classID, const char *handler) {
    UserClass *record =
        object.type == Variable::USER_CLASS ? findUserClass(interpreter, object.payload.handle.classID) : nullptr;
    if (!record) MachineObjects::refuse(handler, object, "not a user class");
    const Variable::Handle &handle = object.payload.handle;
    if (record->getObjectPointer(handle.classID, handle.object, handle.instance) && !record->derivesFrom(classID))
        MachineObjects::refuse(handler, object, "not a suitable user class");
    return record;
}

// The object stays below the arguments; the code after the call leaves it
// (operations 48 to 50). A call that finds no free frame leaves the object
// again, so that a failed call changes no current object. Answers the
// callee's code address, as a call of a plain function does.
int callMethod(Interpreter *interpreter, int position, Machine::CallStack &calls,
                ExecutionContext *context, bool isVirtual, const char *handler) {
    const int classID = interpreter->code[position];
    const int numArgs = interpreter->code[position + 2];
    VariableStack &stack = *context->stack;
    // The object and the arguments above it must all be on the stack.
    if (numArgs < 0 || numArgs >= VariableStack::CAPACITY || !stack.holds(numArgs + 1))
        throwError("Machine::%s(): bad number of arguments\n", handler);
    const Variable &object = stack.get(numArgs);
    UserClass *record = methodObjectClass(interpreter, object, classID, handler);
    int functionID = interpreter->code[position + 1];
    if (isVirtual) functionID = resolveVirtual(record, functionID);
    const int index = object.payload.handle.object, generation = object.payload.handle.instance;
    record->enterObject(index, generation, context);
    try {
        return MachineActivation::call(interpreter, calls, functionID, stack);
    } catch (...) {
        record->get_object(index, generation, context);
        throw;
    }
}

}  // namespace

int Machine::do_callucf(int position, CallStack &calls, ExecutionContext *context) {
    return callMethod(interpreter, position, calls, context, false, "do_callucf");
}

int Machine::do_callucfv(int position, CallStack &calls, ExecutionContext *context) {
    return callMethod(interpreter, position, calls, context, true, "do_callucfv");
}

// Code compiled in a base class names only its own class; the most-derived
// links lead to the class whose object is current as a whole, and that
// class's override is the one that runs. The walk is bounded by the depth a
// base chain can have, so a corrupt link cycle cannot hang the run.
void Machine::do_callthisv(int position, CallStack &calls, ExecutionContext *context) {
    const int classID = interpreter->code[position];
    UserClass *record = interpreter->get_user_class(classID);
    if (!record) throwError("Machine::run(): can't find user class %d\n", classID);
    for (int seen = 0; record->mostDerivedClass != -1 && seen <= InstanceStack::CAPACITY; seen++) {
        UserClass *derived = interpreter->get_user_class(record->mostDerivedClass);
        if (!derived) break;
        record = derived;
    }
    callFunction(calls, resolveVirtual(record, interpreter->code[position + 1]), *context->stack);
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

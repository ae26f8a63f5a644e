#pragma once
// The machine's call of a script-class method whose callee is named by the
// code (callucf) or chosen by the object's class (callucfv), inline for the
// run loop's handlers and shared with their out-of-line forms, and the leave
// of a method that returns a value.
#include <climits>

#include "script/runtime/ClassEntry.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/MachineClassCache.h"
#include "script/runtime/MachineObjects.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassEntry.h"
#include "script/values/HandleCounts.h"

namespace Orvanel {

namespace MachineMethods {

// The method that overrides functionID in record's class, or functionID
// itself when the class keeps the inherited one.
inline int resolveVirtual(UserClass *record, int functionID) {
    if (const auto *override = record->overrides.find(functionID)) return override->value;
    return functionID;
}

// The object below the method's arguments, checked against the class the
// call was compiled for. A stale handle is left to the entry, which names it
// as a NULL object of its class rather than as an unsuitable one.
inline UserClass *objectClass(Interpreter *interpreter, const Variable &object, int classID, const char *handler) {
    UserClass *record =
        object.type == Variable::USER_CLASS ? MachineClassCache::find(interpreter, object.payload.handle.classID)
                                             : nullptr;
    if (!record) MachineObjects::refuse(handler, object, "not a user class");
    const Variable::Handle &handle = object.payload.handle;
    // An object of the compiled class itself whose index the table can look
    // up passes without the lookup: the part it finds or not decides
    // nothing then, and only an index outside the table has a message.
    if (handle.classID == record->classID && record->derivesFrom(classID) && handle.object >= -1 &&
        handle.object < record->objects.size())
        return record;
    if (record->getObjectPointer(handle.classID, handle.object, handle.instance) && !record->derivesFrom(classID))
        MachineObjects::refuse(handler, object, "not a suitable user class");
    return record;
}

// The method's frame pushed for the object just entered; a call that
// fails leaves the object again.
template <bool Bound, class S>
[[gnu::always_inline]] inline int callEntered(Interpreter *interpreter, UserClass *record, const Variable &object,
                                              int functionID, Machine::CallStack &calls, ExecutionContext *context,
                                              S &stack) {
    const int index = object.payload.handle.object, generation = object.payload.handle.instance;
    try {
        return MachineActivation::call<Bound>(interpreter, calls, functionID, stack);
    } catch (...) {
        record->get_object(index, generation, context);
        throw;
    }
}

// The object entered and the method's frame pushed: the steps every form
// of the call shares once the object's class is known.
template <bool Bound = false, class S>
[[gnu::always_inline]] inline int enterAndCall(Interpreter *interpreter, UserClass *record, const Variable &object,
                                               int functionID, Machine::CallStack &calls, ExecutionContext *context,
                                               S &stack) {
    record->enter(object.payload.handle.object, object.payload.handle.instance, context);
    return callEntered<Bound>(interpreter, record, object, functionID, calls, context, stack);
}

// The call at operands (class, method, argument count). The object stays
// below the arguments; the code after the call leaves it (operations 48 to
// 50). A call that finds no free frame leaves the object again, so that a
// failed call changes no current object. Answers the callee's code
// address, as a call of a plain function does. The stack is the
// VariableStack or a local copy of its top (Stack::Local).
template <class S>
[[gnu::always_inline]] inline int call(Interpreter *interpreter, const int *operands, Machine::CallStack &calls,
                                       ExecutionContext *context, bool isVirtual, const char *handler, S &stack) {
    const int classID = operands[0];
    const int numArgs = operands[2];
    // The object and the arguments above it must all be on the stack.
    if (numArgs < 0 || numArgs >= VariableStack::CAPACITY || !stack.holds(numArgs + 1))
        throwError("Machine::%s(): bad number of arguments\n", handler);
    const Variable &object = stack.get(numArgs);
    UserClass *record = objectClass(interpreter, object, classID, handler);
    int functionID = operands[1];
    if (isVirtual) functionID = resolveVirtual(record, functionID);
    return enterAndCall(interpreter, record, object, functionID, calls, context, stack);
}

// What callDirect answers for a call it leaves alone: no code address.
constexpr int NOT_DIRECT = INT_MIN;

// The call on a live object of the compiled class or one derived from it,
// on a running thread, the usual case, for the run loop itself: answers the
// callee's code address, past the arguments' binding where the spill bound
// them (MachineActivation::bindFrame tells which), or NOT_DIRECT, having
// changed nothing, for anything else, which the handler's out-of-line form
// takes with its messages. The part found here is the one entered: the
// entry looks nothing up again.
template <class S>
[[gnu::always_inline]] inline int callDirect(Interpreter *interpreter, const int *operands, Machine::CallStack &calls,
                                             ExecutionContext *context, bool isVirtual, S &stack) {
    const Variable *below = stack.reach(operands[2]);
    if (!below || below->type != Variable::USER_CLASS) return NOT_DIRECT;
    const Variable &object = *below;
    const Variable::Handle &handle = object.payload.handle;
    UserClass *record = MachineClassCache::find(interpreter, handle.classID);
    if (!record || handle.classID != record->classID ||
        static_cast<unsigned>(handle.object) >= static_cast<unsigned>(record->objects.size()) ||
        !record->derivesFrom(operands[0]))
        return NOT_DIRECT;
    UserClass::Object *part = record->objects[handle.object];
    InstanceStack *instances = context ? context->instanceStack : nullptr;
    if (!part || part->generation != handle.instance || !instances) return NOT_DIRECT;
    const int functionID = isVirtual ? resolveVirtual(record, operands[1]) : operands[1];
    record->enterLive(part, handle.object, handle.instance, instances);
    return callEntered<true>(interpreter, record, object, functionID, calls, context, stack);
}

}  // namespace MachineMethods

// The result over the object's slot lets the object's handle go first, as
// the copy of any value over it does. Where that only lowers the counts of
// the parts just left, it is done here with the class and part the leave
// found, rather than by a copy that would look both up again; the result
// then goes over a slot that holds no reference. Inline, since every method
// that returns a value ends here: a call would save and restore the loop's
// registers around the short common path.
template <class S>
[[gnu::always_inline]] inline void Machine::leaveKeeping(int classID, S &stack, ExecutionContext *context) {
    if (!stack.holds(2)) [[unlikely]]
        StackErrorHandlerThrow::underflow();
    Variable &result = stack.top();
    Variable &slot = stack.get(1);
    const Variable::Handle handle = slot.payload.handle;
    UserClass *record = objectClass(slot, classID, true);
    UserClass::Object *left = record->leave(handle.object, handle.instance, context);
    stack.drop(1);
    const HandleCounts::CountedParts held = HandleCounts::partsOf(left);
    if (held.count && held.shared() && NameSpace::scopeOf(handle.classID) < interpreter->nameSpaces.size()) {
        held.add(-1);
        slot.type = Variable::INT;
    }
    MachineActivation::copyNumber(slot, result, interpreter);
}

}  // namespace Orvanel

// Script destructors: the one of a deleted object, the ones of objects whose
// last reference went, and all of them when the program goes.
#include "core/Log.h"
#include "script/runtime/ClassCode.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

// Every level's destructor runs with the whole object current, entered
// through this, the object's own class, so that base-class code reaches the
// derived parts through the most-derived links. The object is freed only
// after every destructor returned: one that fails leaves it allocated.
void UserClass::runDestructor(int index, int generation, ExecutionContext *context) {
    if (index == -1) return;
    Object *object = findObject(index, generation, "runDestructor");
    if (!object) return;
    int levels = 0;
    for (UserClass *level = this; level && levels <= InstanceStack::CAPACITY; level = level->getBase(), levels++) {
        const int address = level->operators[DESTRUCTOR];
        if (address == -1) continue;
        if (!interpreter || !interpreter->machine) throwError("UserClass::runDestructor(): unknown thread\n");
        enterObject(index, generation, context);
        runClassCode(interpreter, level, address, 0, context);
        context->stack->pop();
        // The destructor may have deleted its own object: then there is
        // nothing left to leave.
        if (!findObject(index, generation, nullptr)) return;
        get_object(index, generation, context);
    }
    destructor(index, generation);
}

// Indices appended while the loop runs are visited too. An object whose
// count rose again since its release, or that is gone, is kept or skipped.
void UserClass::runPendingDestructors(ExecutionContext *context) {
    for (int i = 0; i < pendingReleases.size(); i++) {
        const int index = pendingReleases[i];
        if (index < 0 || index >= objects.size()) throwError("UserClass::runDestructor(): bad object %d\n", index);
        Object *object = objects[index];
        if (object && object->references == 0) runDestructor(index, object->generation, context);
    }
    pendingReleases.clear();
}

// Objects that the destructors create take indices of their own: only the
// ones that were there when the pass began are visited, so a destructor that
// makes a new object of its class cannot keep the pass going for ever.
void UserClass::runAllDestructors(ExecutionContext *context) {
    const int count = objects.size();
    for (int index = 0; index < count && index < objects.size(); index++)
        if (Object *object = objects[index]) runDestructor(index, object->generation, context);
}

// Derived classes are declared after their bases: going from the last class
// to the first destroys a whole object before its base parts' own entries
// are looked at.
void Interpreter::runDestructors(ExecutionContext *context) {
    for (int i = userClasses.size() - 1; i >= 0; i--)
        if (i < userClasses.size() && userClasses[i]) userClasses[i]->runPendingDestructors(context);
}

// When the program goes, every live object still gets its destructor, the
// last class first. The first error ends the pass: the remaining objects are
// dropped without their destructors.
void Interpreter::runAllDestructors(ExecutionContext *context) {
    try {
        for (int i = userClasses.size() - 1; i >= 0; i--)
            if (i < userClasses.size() && userClasses[i]) userClasses[i]->runAllDestructors(context);
    } catch (const char *message) {
        Log::error("%s", message);
    }
}

}  // namespace Orvanel

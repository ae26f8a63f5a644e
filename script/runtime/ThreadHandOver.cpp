#include "script/runtime/ThreadHandOver.h"

#include <mutex>

#include "core/InterpreterLock.h"
#include "core/Vector.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassInline.h"

namespace Orvanel {

namespace {

struct Current {
    int object;
    int generation;
    int mostDerivedClass;
};

// The calling thread's saved current objects, by class slot.
struct Saved {
    Interpreter *interpreter = nullptr;
    Vector<Current> classes;
};
thread_local Saved saved;

void save() {
    Interpreter *interpreter = Interpreter::current();
    saved.interpreter = interpreter;
    saved.classes.clear();
    if (!interpreter) return;
    const int count = interpreter->userClasses.size();
    saved.classes.resize(count);
    for (int i = 0; i < count; i++) {
        const UserClass *record = interpreter->userClasses[i];
        saved.classes[i] = record ? Current{record->currentObject, record->currentGeneration, record->mostDerivedClass}
                                  : Current{-1, -1, -1};
    }
}

// The part of a saved object that is gone by now (another thread dropped
// it) gives its scope its own storage back, as leaving does: nothing of
// this thread runs on it, or it would still be live.
void restore() {
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter || interpreter != saved.interpreter) return;
    const int count = interpreter->userClasses.size() < saved.classes.size() ? interpreter->userClasses.size()
                                                                             : saved.classes.size();
    for (int i = 0; i < count; i++) {
        UserClass *record = interpreter->userClasses[i];
        if (!record) continue;
        const Current &current = saved.classes[i];
        if (record->currentObject == current.object && record->currentGeneration == current.generation &&
            record->mostDerivedClass == current.mostDerivedClass)
            continue;
        record->currentObject = current.object;
        record->currentGeneration = current.generation;
        record->mostDerivedClass = current.mostDerivedClass;
        UserClassScopes::install(record, UserClassScopes::restoredPart(record, current.object, current.generation));
    }
}

}  // namespace

void ThreadHandOver::install() {
    static std::once_flag once;
    std::call_once(once, [] { InterpreterLock::setHooks(save, restore); });
}

}  // namespace Orvanel

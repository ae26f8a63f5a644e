/*
 * Copies the current-object fields of every class record into a list ordered by class slot, and
 * writes such values back through put, which also makes the class's scope read the matching
 * storage.
 */
#include "script/runtime/ClassCurrents.h"

#include "script/runtime/Interpreter.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassInline.h"

namespace Orvanel {

void ClassCurrents::save(Interpreter *interpreter) {
    const int count = interpreter->userClasses.size();
    classes.resize(count);
    for (int i = 0; i < count; i++) {
        const UserClass *record = interpreter->userClasses[i];
        // An empty slot is noted as well, so that positions in the list stay equal to class slots.
        classes[i] = record ? Current{record->currentObject, record->currentGeneration, record->mostDerivedClass}
                            : Current{-1, -1, -1};
    }
}

void ClassCurrents::restore(Interpreter *interpreter) const {
    // The class table may have changed length since save; classes beyond the noted ones keep their
    // current object.
    const int count = interpreter->userClasses.size() < classes.size() ? interpreter->userClasses.size()
                                                                       : classes.size();
    for (int i = 0; i < count; i++) put(interpreter, i, classes[i]);
}

void ClassCurrents::clear(Interpreter *interpreter) {
    for (int i = 0; i < interpreter->userClasses.size(); i++) put(interpreter, i, Current{-1, -1, -1});
}

void ClassCurrents::put(Interpreter *interpreter, int slot, const Current &current) {
    UserClass *record = interpreter->userClasses[slot];
    if (!record) return;
    // A record that already holds these values needs no new install of its scope's storage.
    if (record->currentObject == current.object && record->currentGeneration == current.generation &&
        record->mostDerivedClass == current.mostDerivedClass)
        return;
    record->currentObject = current.object;
    record->currentGeneration = current.generation;
    record->mostDerivedClass = current.mostDerivedClass;
    UserClassScopes::install(record, UserClassScopes::restoredPart(record, current.object, current.generation));
}

}  // namespace Orvanel

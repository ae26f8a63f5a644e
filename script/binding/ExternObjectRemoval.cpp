#include "script/binding/ExternObjectRemoval.h"

#include "script/binding/ExternClass.h"
#include "script/runtime/Interpreter.h"

namespace Orvanel {

namespace {

void removeFrom(ExternClassBase *record, void *object) {
    const int id = record->find_object(object);
    if (id != -1) record->remove_object(id);
}

}  // namespace

// The count is read anew for every index: a record may be added while the
// walk runs (nothing here adds one, but a removal takes each record's lock in
// turn and holds none across records).
void removeExternObjectIds(Interpreter *interpreter, void *object, ExternClassBase *own) {
    bool ownSeen = own == nullptr;
    if (interpreter) {
        for (int i = 0; i < interpreter->getNumExternClasses(); i++) {
            ExternClassBase *record = interpreter->externClasses[i].record;
            if (!record) continue;
            if (record == own) ownSeen = true;
            removeFrom(record, object);
        }
    }
    if (!ownSeen) removeFrom(own, object);
}

}  // namespace Orvanel

#pragma once
// The inline member read of the machine's fused operations; apart from
// UserClass.h, since it needs the whole Variable.
#include "script/runtime/UserClass.h"
#include "script/values/Variable.h"

namespace Orvanel {

// Inline: the machine reads members through it without copying the handle.
inline Variable *UserClass::liveMember(int classID, int member, int index, int generation) {
    UserClass *record = this;
    for (int steps = 0; steps <= MAX_PART_WALK; steps++) {
        Object *object = record->findObject(index, generation, nullptr);
        if (!object) return nullptr;
        if (record->classID == classID)
            return member >= 0 && member < record->memberVariables.size() && member < object->numMembers
                       ? &object->members[member]
                       : nullptr;
        UserClass *base = record->getBase();
        if (!base || object->baseIndex == -1) return nullptr;
        record = base;
        index = object->baseIndex;
        generation = object->baseGeneration;
    }
    return nullptr;
}

}  // namespace Orvanel

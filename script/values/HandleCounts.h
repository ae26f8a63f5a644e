#pragma once
// The count steps of user-class handles that values copy, overwrite and
// destroy, inline for the value's own copy and release: a copy of a handle
// is one of the commonest things a script does, and most of them only move
// a count that stays above 0. Extern handles and everything unusual take
// Variable::grabObject and Variable::releaseObject. The class record comes
// from MachineClassCache, which answers a run of copies of one class's
// handles from its last lookup.
#include "script/runtime/ClassEntry.h"
#include "script/runtime/MachineClassCache.h"
#include "script/values/Variable.h"

namespace Orvanel::HandleCounts {

// The record a count step goes to: the machine's last lookup, once the
// scope table still reaches the class id, which findUserClass checks of its
// own remembered answers too (an Interpreter whose scope table was emptied
// counts nothing, and emptying it moves no version).
[[gnu::always_inline]] inline UserClass *countedClass(Interpreter *interpreter, int classID) {
    if (NameSpace::scopeOf(classID) >= interpreter->nameSpaces.size()) return nullptr;
    return MachineClassCache::find(interpreter, classID);
}

// One reference more on the object a user-class handle names; nothing
// without an Interpreter, for a null handle, a gone class or a stale object.
[[gnu::always_inline]] inline void retainUser(Interpreter *interpreter, const Variable::Handle &h) {
    if (!interpreter || h.classID == -1 || h.object == -1) return;
    if (UserClass *record = countedClass(interpreter, h.classID)) record->retainObject(h.object, h.instance);
}

[[gnu::always_inline]] inline void releaseUser(Interpreter *interpreter, const Variable::Handle &h) {
    if (!interpreter || h.classID == -1 || h.object == -1) return;
    if (UserClass *record = countedClass(interpreter, h.classID)) record->releaseObject(h.object, h.instance);
}

// A handle overwritten by another of the same class, as a loop copies
// objects of one class into one variable or stack slot: the release of the
// held object and the retain of the new one, in that order, with one lookup
// of the class record. That record serves the retain only when the release
// merely lowered a count; false, with nothing done, when the pair is not of
// that kind or the release would do more, which the caller then runs step
// by step with lookups of their own.
[[gnu::always_inline]] inline bool replaceUser(Interpreter *interpreter, const Variable::Handle &held,
                                               const Variable::Handle &next) {
    if (!interpreter || held.classID != next.classID || held.classID == -1 || held.object == -1) return false;
    UserClass *record = countedClass(interpreter, held.classID);
    if (!record || !record->dropReference(held.object, held.instance)) return false;
    if (next.object != -1) record->retainObject(next.object, next.instance);
    return true;
}

// The record of the machine's last class lookup when it answers for classID
// as countedClass would, null otherwise; asks no table, so that a copy can
// take its count step without a call.
[[gnu::always_inline]] inline UserClass *lastCountedClass(Interpreter *interpreter, int classID) {
    const MachineClassCache::Entry &cached = MachineClassCache::last;
    if (cached.classID != classID || cached.interpreter != interpreter ||
        cached.treeVersion != NameSpace::treeVersion() || cached.classVersion != UserClass::classVersion() ||
        NameSpace::scopeOf(classID) >= interpreter->nameSpaces.size())
        return nullptr;
    return cached.record;
}

// The live part of an object of a class without bases, the part carrying
// the whole count, from that lookup alone; null for anything else.
[[gnu::always_inline]] inline UserClass::Object *lonePart(Interpreter *interpreter, const Variable::Handle &h) {
    if (h.classID == -1 || h.object < 0) return nullptr;
    UserClass *record = lastCountedClass(interpreter, h.classID);
    if (!record || record->baseClassID != -1 || h.object >= record->objects.size()) return nullptr;
    UserClass::Object *object = record->objects[h.object];
    return object && object->generation == h.instance ? object : nullptr;
}

// A release that only lowers the count of such a part, which keeps other
// references: true once done, false with nothing changed otherwise.
[[gnu::always_inline]] inline bool dropShared(Interpreter *interpreter, const Variable::Handle &h) {
    UserClass::Object *held = lonePart(interpreter, h);
    if (!held || held->references <= 1 || held->dying) return false;
    held->references--;
    return true;
}

}  // namespace Orvanel::HandleCounts

namespace Orvanel {

// The reference the value holds goes, a user-class handle's inline.
[[gnu::always_inline]] inline void Variable::releaseHeld(Interpreter *interpreter) {
    if (type == USER_CLASS)
        HandleCounts::releaseUser(interpreter, payload.handle);
    else
        releaseObject(interpreter);
}

}  // namespace Orvanel

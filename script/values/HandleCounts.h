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
#include "script/runtime/SharedBlock.h"
#include "script/values/Variable.h"

namespace Orvanel::HandleCounts {

// The record a count step goes to (see MachineClassCache): null for a
// class id that leads to none, the null handle's -1 among them.
[[gnu::always_inline]] inline UserClass *countedClass(Interpreter *interpreter, int classID) {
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

// The record countedClass would give for classID, from the lookups kept so
// far alone (see MachineClassCache::keptAny); null when none holds, so that
// a copy can take its count step without a call. A null handle (class -1)
// finds nothing: no record is kept for it.
[[gnu::always_inline]] inline UserClass *keptClass(Interpreter *interpreter, int classID) {
    return MachineClassCache::keptAny(interpreter, classID);
}

// keptClass from the machine's table alone, for a copy inline in the
// machine's loop, whose miss goes on to the whole copy and its lookups.
[[gnu::always_inline]] inline UserClass *recentClass(Interpreter *interpreter, int classID) {
    return MachineClassCache::recent(interpreter, classID);
}

// The live part of record that a handle of its class names; null for a
// null handle (object -1 is past every table as unsigned), a free index or
// a stale generation.
[[gnu::always_inline]] inline UserClass::Object *livePart(UserClass *record, const Variable::Handle &h) {
    if (static_cast<uint32_t>(h.object) >= static_cast<uint32_t>(record->objects.size())) return nullptr;
    UserClass::Object *object = record->objects[h.object];
    return object && object->generation == h.instance ? object : nullptr;
}

// livePart with the record looked up first (see keptClass); record is
// left as found, null or not.
[[gnu::always_inline]] inline UserClass::Object *keptPart(Interpreter *interpreter, const Variable::Handle &h,
                                                          UserClass *&record) {
    record = keptClass(interpreter, h.classID);
    return record ? livePart(record, h) : nullptr;
}

// The part whose count a count step on a handle moves, where it moves
// nothing else: a live part that counts alone (UserClass::countsAlone),
// such as the one part of an object without bases or any part of a shared
// block. Empty (count 0) for every other handle.
struct CountedParts {
    UserClass::Object *top = nullptr;
    int count = 0;

    // Whether a release leaves the part and every part above it other
    // references: the parts above are kept by the part's own references
    // too (see UserClass::countOf), so its own count alone answers.
    bool shared() const { return !top->dying && top->references > 1; }
    void add(int step) const { top->references += step; }
};
// The CountedParts of a live part, for a caller that has looked it up
// already.
[[gnu::always_inline]] inline CountedParts partsOf(UserClass::Object *object) {
    CountedParts counted;
    if (!UserClass::countsAlone(object)) return counted;
    counted.top = object;
    counted.count = 1;
    return counted;
}
// partsOf the part a handle names, its class and part looked up first.
[[gnu::always_inline]] inline CountedParts countedParts(Interpreter *interpreter, const Variable::Handle &h) {
    UserClass *record;
    UserClass::Object *object = keptPart(interpreter, h, record);
    return object ? partsOf(object) : CountedParts();
}

// A copy of a user-class handle over a value that holds no reference, the
// commonest copy the machine makes (a push onto a dead slot that held a
// number, an object put in a local that held none), or over a handle of
// the same class whose object keeps other references (a dead slot of the
// same push in a loop, a local walking a list), without a call: true once
// done, where the parts are live ones that count alone (see CountedParts)
// of a class whose record the machine has at hand; false, with nothing
// changed, for every other pair, which takes Variable::set.
[[gnu::always_inline]] inline bool copyOnto(Variable &target, const Variable &source, Interpreter *interpreter) {
    if (source.type != Variable::USER_CLASS) return false;
    const Variable::Handle &next = source.payload.handle;
    const bool plain = target.type <= Variable::PALETTE;
    if (!plain && (target.type != Variable::USER_CLASS || target.payload.handle.classID != next.classID)) return false;
    UserClass *record = recentClass(interpreter, next.classID);
    UserClass::Object *part = record ? livePart(record, next) : nullptr;
    if (!part || !UserClass::countsAlone(part)) return false;
    if (!plain) {
        // The release first, as the whole copy runs it: it only lowers a
        // count that stays above 0, also where both name one object.
        UserClass::Object *held = livePart(record, target.payload.handle);
        if (!held || !UserClass::countsAlone(held) || held->dying || held->references <= 1) return false;
        held->references--;
    }
    part->references++;
    target.type = Variable::USER_CLASS;
    target.payload.handle = next;
    return true;
}

// A release that only lowers the count of such a part, which keeps other
// references: true once done, false with nothing changed otherwise.
[[gnu::always_inline]] inline bool dropShared(Interpreter *interpreter, const Variable::Handle &h) {
    UserClass *record;
    UserClass::Object *object = keptPart(interpreter, h, record);
    if (!object || !UserClass::countsAlone(object) || object->dying || object->references <= 1) return false;
    object->references--;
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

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

// The part a count step on a handle moves, as far as the machine's table
// tells it inline: true with part the live part that counts alone, or with
// part null for a handle whose count steps do nothing (a null handle, or a
// stale one of a class the table holds: the whole copy's steps find no
// live part either); false for a class the table does not hold and for a
// part of a chain of blocks of their own, which take the whole copy.
// record, where not null, is already the record of the handle's class (a
// copy between handles of one class looks it up once), and comes back as
// the one found.
[[gnu::always_inline]] inline bool steppedPart(Interpreter *interpreter, const Variable::Handle &h,
                                               UserClass *&record, UserClass::Object *&part) {
    part = nullptr;
    // The table holds no record for class -1, so a null handle is told on
    // the miss alone; object -1 is past every table (see livePart).
    if (!record) record = recentClass(interpreter, h.classID);
    if (!record) return h.classID == -1 || h.object == -1;
    part = livePart(record, h);
    return !part || UserClass::countsAlone(part);
}

// A copy of a user-class handle, the commonest copy the machine makes (a
// push onto a dead slot, an object put in a local, a local walking a list
// to its null end, an element of one class over a handle of another),
// without a call: true once done, where the target holds no reference, a
// null or stale handle or one whose object keeps other references, and
// the source is a null or stale handle or names a part that counts alone
// (see steppedPart); false, with nothing changed, for every other pair,
// which takes Variable::set. A handle copied over the very same handle
// (a dead slot of the same push in a loop) moves no count: the copy's
// release and retain would cancel, and the source keeps the object alive.
[[gnu::always_inline]] inline bool copyOnto(Variable &target, const Variable &source, Interpreter *interpreter) {
    if (source.type != Variable::USER_CLASS) return false;
    const Variable::Handle &next = source.payload.handle;
    UserClass *record = nullptr;
    UserClass::Object *held = nullptr;
    if (target.type > Variable::PALETTE) {
        if (target.type != Variable::USER_CLASS) return false;
        const Variable::Handle &old = target.payload.handle;
        if (old.object == next.object && old.instance == next.instance && old.classID == next.classID) {
            target.payload.handle = next;
            return true;
        }
        // The release must only lower a count that stays above 0, as the
        // whole copy runs it first.
        if (!steppedPart(interpreter, old, record, held) || (held && (held->dying || held->references <= 1)))
            return false;
        if (old.classID != next.classID) record = nullptr;
    }
    UserClass::Object *taken;
    if (!steppedPart(interpreter, next, record, taken)) return false;
    if (held) held->references--;
    if (taken) taken->references++;
    target.type = Variable::USER_CLASS;
    target.payload.handle = next;
    return true;
}

// The release of a handle that a move overwrites, from the machine's table
// alone (see steppedPart): true once done, where the handle names nothing
// live of a class the table holds, or a part that counts alone and keeps
// other references (its count alone goes down: a parameter that held the
// very object its argument passes keeps a reference in the argument's slot
// as well); false with nothing changed for every other handle, whose
// release may end its object and takes the whole step.
[[gnu::always_inline]] inline bool releaseKept(Interpreter *interpreter, const Variable::Handle &h) {
    UserClass *record = nullptr;
    UserClass::Object *part;
    if (!steppedPart(interpreter, h, record, part)) return false;
    if (!part) return true;
    if (part->dying || part->references <= 1) return false;
    part->references--;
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

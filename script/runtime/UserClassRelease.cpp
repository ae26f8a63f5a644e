// Freeing an object as soon as its last reference goes. The pending pass
// after each script call runs destructors in a fixed order, and until it
// runs every released object keeps its memory: a loop that makes and drops
// objects would hold all of them. Where no script destructor can run, no
// native object is let go, no code runs on any of the objects and none of
// them is on a pending list, freeing them at once is invisible to scripts,
// so that is done instead.
#include "core/Vector.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/PartStorage.h"
#include "script/runtime/SharedBlock.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassInline.h"
#include "script/values/UserArray.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

struct Reached {
    UserClass *record;
    int index;
    int generation;
    UserClass::Object *object;  // the live part at index while the attempt lasts
};

// Objects referenced more than once, with how many of those references
// come from objects already doomed.
struct SharedHit {
    UserClass *record;
    int index;
    int hits;
};

// The work lists live across calls so that a release allocates nothing once
// they have grown; the guard keeps a release made while a doomed set is
// freed from starting another one.
thread_local Vector<Reached> doomedList;
thread_local Vector<Reached> stayingList;
thread_local Vector<SharedHit> sharedHits;
// Members whose object joined the doomed set: their releases would be spent
// on a dying object, so the freeing clears them without any.
thread_local Vector<Variable *> spentMembers;
thread_local bool freeing = false;

// Marks the thread as freeing a doomed set while it lives.
struct Freeing {
    Freeing() { freeing = true; }
    ~Freeing() { freeing = false; }
    Freeing(const Freeing &) = delete;
    Freeing &operator=(const Freeing &) = delete;
};

// Limits of one attempt; past them the objects wait for the pending pass.
// Shared objects are looked up linearly, and the objects that stay are
// walked on top of the ones freed.
constexpr int MAX_SHARED = 4096;
constexpr int MAX_STAYING = 1024;

// How many doomed references reach the object so far, this one included.
int countHit(UserClass *record, int index) {
    for (SharedHit &hit : sharedHits)
        if (hit.record == record && hit.index == index) return ++hit.hits;
    sharedHits.append(SharedHit{record, index, 1});
    return 1;
}

// Calls visit(record, part, member) for every live script object that a part
// of the object holds in a member and that is not doomed already. False,
// without visiting further, when a class of the chain has a destructor, a
// part has member arrays or holds a native object, or visit says false.
// Native objects are let through when allowNative is set.
template <class Visit>
bool forEachHeld(Interpreter *interpreter, UserClass *record, UserClass::Object *object, Visit visit,
                 bool allowNative = false) {
    for (int steps = 0; object && steps <= UserClass::MAX_PART_WALK; steps++) {
        if (record->operators[UserClass::DESTRUCTOR] != -1 || object->numArrays) return false;
        for (int m = 0; m < object->numMembers; m++) {
            Variable &member = object->members()[m];
            const int type = member.getType();
            if (type <= Variable::PALETTE) continue;
            const Variable::Handle &h = member.payload.handle;
            if (h.classID == -1 || h.object == -1) continue;
            if (type != Variable::USER_CLASS) {
                if (allowNative) continue;
                return false;
            }
            // A member of the part's own class (a list, a tree) needs no
            // lookup: the record walked is the one the table holds.
            UserClass *owner = h.classID == record->classID && record->interpreter == interpreter
                                   ? record
                                   : findUserClass(interpreter, h.classID);
            UserClass::Object *held = owner ? owner->getObjectPointer(h.classID, h.object, h.instance) : nullptr;
            if (held && !held->dying && !visit(owner, held, member)) return false;
        }
        object = UserClass::nextPart(record, object);
        if (!record) return true;
    }
    return false;
}

// The release of a large structure walks objects that the cache lost long
// ago (a big tree is made, then read, then freed); asking for their memory
// some steps ahead of the walk overlaps the waits instead of taking them
// one after another. A prefetch changes nothing but timing, so a part that
// went or moved since costs only the wasted request.
constexpr int PREFETCH_AHEAD = 8;

// The part record and the first members after it (members follow the
// record in its block).
inline void prefetchPart(const UserClass::Object *object) {
    const char *bytes = reinterpret_cast<const char *>(object);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + 128);
}

// The part records of the objects that the first members of a part hold,
// found through their class tables; a member of the part's own class (a
// list or a tree) needs no class lookup.
inline void prefetchHeld(Interpreter *interpreter, UserClass *record, const UserClass::Object *object) {
    constexpr int MEMBERS_AHEAD = 4;
    for (int m = 0; m < object->numMembers && m < MEMBERS_AHEAD; m++) {
        const Variable &member = object->members()[m];
        if (member.getType() != Variable::USER_CLASS) continue;
        const Variable::Handle &h = member.payload.handle;
        if (h.classID == -1 || h.object < 0) continue;
        UserClass *owner = h.classID == record->classID ? record : findUserClass(interpreter, h.classID);
        if (owner && h.object < owner->objects.size()) __builtin_prefetch(owner->objects[h.object]);
    }
}

// Kept by the classes as they are finished or loaded from a saved state, so
// that a release does not walk every class to ask.
bool anyDestructor(Interpreter *interpreter) { return interpreter->destructorsSeen; }

}  // namespace

// One walk both checks and marks: a failing part unmarks the ones before it.
bool UserClass::claimForRelease(Object *top) {
    if (top->basePart) return false;
    // The one part of an object without bases (most objects) answers alone.
    if (baseClassID == -1) {
        if (top->entered || top->queued || top->numArrays || operators[DESTRUCTOR] != -1) return false;
        top->dying = 1;
        return true;
    }
    // The parts of a shared block with the classes of the chain, as the
    // walk below finds them.
    Object *scratch[PartChain::MAX_LEVELS];
    int count;
    Object *const *flat =
        UserClassScopes::flatParts(currentChain(), top, scratch, PartChain::MAX_LEVELS, count);
    if (flat) {
        // The parts lie in their block in the order of the list, top first
        // (a part with bases is never claimed): each is kept by its own
        // references and those of the parts before it, and entered with
        // them, which the loop meets first.
        const PartChain::Level *levels = chain.levels.get();
        const int references = top->references;
        int kept = 0;
        int claimed = 0;
        for (; claimed < count; claimed++) {
            Object *object = flat[claimed];
            kept += object->references;
            if (kept != references || object->entered || object->queued || object->numArrays ||
                levels[claimed].record->operators[DESTRUCTOR] != -1)
                break;
            object->dying = 1;
        }
        if (claimed == count) return true;
        for (int i = 0; i < count; i++) flat[i]->dying = 0;
        return false;
    }
    // Each part of a shared block is kept by the parts before it too, as
    // in the flat loop; a part of a block of its own counts alone.
    UserClass *record = this;
    Object *object = top;
    const int references = top->references;
    int kept = 0;
    for (int steps = 0; steps <= MAX_PART_WALK; steps++) {
        kept = object->groupOffset >= 0 ? kept + object->references : object->references;
        if (kept != references || object->entered || object->queued || object->numArrays ||
            record->operators[DESTRUCTOR] != -1)
            break;
        object->dying = 1;
        object = nextPart(record, object);
        if (!record) return true;
        if (!object) break;
    }
    markDying(top, false);
    return false;
}

void UserClass::markDying(Object *top, bool dying) {
    UserClass *record = this;
    for (Object *object = top; object; object = nextPart(record, object)) object->dying = dying;
}

// The doomed set grows from the released object through the references its
// parts hold: an object joins once every one of its references comes from
// the set. An object that stays may now reach count 0 sooner than it would
// have, so everything it reaches must be free of destructors and native
// objects too. The first object that breaks a rule ends the attempt and
// leaves everything as it was. Then the set is freed without script code:
// the releases its members make on doomed objects are spent, the ones on
// objects that stay only lower their counts.
bool UserClass::releaseNow(int index, int generation) {
    Object *top = findObject(index, generation, nullptr);
    if (freeing || !interpreter || !top || !claimForRelease(top)) return false;
    // An object that holds no live script object (most temporaries and the
    // leaves of a structure) is the whole doomed set, with nothing spent and
    // nothing staying: it goes at once, without the work lists. So does one
    // whose every held object keeps more references than the object's
    // handles could take (a node unlinked from a list that keeps its next),
    // when no destructor exists to make the staying objects' ends matter:
    // the walk below would find the same set, and the freeing only lowers
    // their counts.
    // A held object with no other reference joins the set: the walk stops
    // there and leaves it to the work lists.
    int handles = 0, fewest = 0;
    bool joins = false;
    const bool plain =
        forEachHeld(interpreter, this, top, [&handles, &fewest, &joins](UserClass *, Object *held, Variable &) {
            const int references = countOf(held);
            if (references <= 1) return !(joins = true);
            if (handles++ == 0 || references < fewest) fewest = references;
            return true;
        });
    // A rule broken by the object itself fails the walk below too.
    if (!plain && !joins) {
        markDying(top, false);
        return false;
    }
    if (plain && (handles == 0 || (fewest > handles && !anyDestructor(interpreter)))) {
        const Freeing alone;
        if (baseClassID == -1)
            freePart(top, index, false);  // claimed: not entered
        else
            destructor(index, generation);
        return true;
    }
    doomedList.clear();
    stayingList.clear();
    sharedHits.clear();
    spentMembers.clear();
    doomedList.append(Reached{this, index, generation, top});
    bool tooMany = false;
    auto stays = [&tooMany](UserClass *owner, Object *held, const Variable &member) {
        const Variable::Handle &h = member.payload.handle;
        if (held->seen) return true;
        if (stayingList.size() >= MAX_STAYING) {
            tooMany = true;
            return true;
        }
        held->seen = 1;
        stayingList.append(Reached{owner, h.object, h.instance, held});
        return true;
    };
    bool possible = true;
    for (int i = 0; possible && i < doomedList.size(); i++) {
        if (i + PREFETCH_AHEAD < doomedList.size()) prefetchPart(doomedList[i + PREFETCH_AHEAD].object);
        if (i + PREFETCH_AHEAD / 2 < doomedList.size()) {
            const Reached &ahead = doomedList[i + PREFETCH_AHEAD / 2];
            prefetchHeld(interpreter, ahead.record, ahead.object);
        }
        const Reached doomed = doomedList[i];
        possible = forEachHeld(interpreter, doomed.record, doomed.object,
                               [&](UserClass *owner, Object *held, Variable &member) {
                                   const Variable::Handle &h = member.payload.handle;
                                   const int references = countOf(held);
                                   if (references > 1) {
                                       if (sharedHits.size() >= MAX_SHARED) return false;
                                       if (countHit(owner, h.object) < references)
                                           return stays(owner, held, member);
                                   }
                                   if (!owner->claimForRelease(held)) return false;
                                   doomedList.append(Reached{owner, h.object, h.instance, held});
                                   spentMembers.append(&member);
                                   return true;
                               });
    }
    // Without a destructor in the program, when an object goes can only
    // change when native objects go, which follow their last reference
    // anyway. Otherwise everything the staying objects reach is walked; the
    // list grows while it is walked, and an object that joined the doomed
    // set after it was met is passed over.
    if (possible && stayingList.size() && anyDestructor(interpreter)) {
        for (int i = 0; possible && !tooMany && i < stayingList.size(); i++) {
            const Reached staying = stayingList[i];
            Object *object = staying.record->findObject(staying.index, staying.generation, nullptr);
            if (!object || object->dying) continue;
            possible = !object->basePart && forEachHeld(interpreter, staying.record, object, stays, true);
        }
        possible = possible && !tooMany;
    }
    for (const Reached &staying : stayingList)
        if (Object *object = staying.record->findObject(staying.index, staying.generation, nullptr)) object->seen = 0;
    if (!possible) {
        for (const Reached &doomed : doomedList)
            doomed.record->markDying(doomed.record->findObject(doomed.index, doomed.generation, nullptr), false);
        return false;
    }
    struct Guard {
        ~Guard() {
            doomedList.clear();
            spentMembers.clear();
        }
    } guard;
    const Freeing marked;
    // Doomed objects hold no member arrays and no native objects, and the
    // members cleared here lead only to dying objects: nothing reads them.
    for (Variable *member : spentMembers) {
        member->type = Variable::INT;
        member->scalar.i = 0;
    }
    // A part without bases is the whole object: it goes without the walk.
    for (int i = 0; i < doomedList.size(); i++) {
        if (i + PREFETCH_AHEAD < doomedList.size()) prefetchPart(doomedList[i + PREFETCH_AHEAD].object);
        const Reached doomed = doomedList[i];
        if (doomed.record->baseClassID == -1) {
            if (doomed.record->findObject(doomed.index, doomed.generation, nullptr) == doomed.object)
                doomed.record->freePart(doomed.object, doomed.index, false);  // claimed: not entered
        } else {
            doomed.record->destructor(doomed.index, doomed.generation);
        }
    }
    return true;
}

namespace {

// Whether the part's member arrays are its own, bound to no array variable
// and hold no object: they then go with the part and end nothing else. The
// leaves of a structure whose nodes keep their children in member arrays
// are such.
bool arraysGoAlone(const UserClass *record, const UserClass::Object *part) {
    const int *owned = part->ownedArrayIDs();
    for (int i = 0; i < part->numArrays; i++) {
        if (part->arrayIDs()[i] != owned[i]) return false;
        const Interpreter *interpreter = record->interpreter;
        const UserArray *array = static_cast<unsigned>(owned[i]) < static_cast<unsigned>(interpreter->userArrays.size())
                                     ? interpreter->userArrays[owned[i]]
                                     : nullptr;
        if (array && (array->pins > 0 || array->orphan || !array->holdsNoObject())) return false;
    }
    return true;
}

// Whether the last reference to the part of record, kept by references
// (see UserClass::countOf), is the only thing that keeps it: the checks of
// claimForRelease and forEachHeld for the part alone, on the count the
// release would leave (0). A member naming any object, even a gone one,
// leaves the part to the walks.
[[gnu::always_inline]] inline bool goesAlone(const UserClass *record, const UserClass::Object *part,
                                             int references) {
    if (references != 1 || part->dying || part->entered || part->queued ||
        record->operators[UserClass::DESTRUCTOR] != -1)
        return false;
    for (int m = 0; m < part->numMembers; m++) {
        const Variable &member = part->members()[m];
        if (member.type > Variable::PALETTE && member.payload.handle.classID != -1 &&
            member.payload.handle.object != -1)
            return false;
    }
    return part->numArrays == 0 || arraysGoAlone(record, part);
}

}  // namespace

// The common end of an object: made with new, used, and dropped by the one
// handle that held it, nothing of it held elsewhere. The checks are those
// claimForRelease and forEachHeld make for the object alone, on the counts
// the release would leave (all 0): a member naming any object, even a gone
// one, leaves the object to the walks. The parts go as destructor frees
// them, deepest first, each read before the one above it goes.
bool UserClass::releaseWhole(Object *top, int index) {
    if (freeing || !interpreter || top->basePart || top->dying) return false;
    const PartChain &flat = currentChain();
    const int count = flat.levels.size();
    SharedBlock *shared = SharedBlock::of(top);
    Object **list = shared->parts();
    if (count > PartChain::MAX_LEVELS || shared->live != count || shared->count != count || list[0] != top)
        return false;
    const PartChain::Level *levels = flat.levels.get();
    int kept = 0;
    for (int i = 0; i < count; i++) {
        kept += list[i]->references;
        if (!goesAlone(levels[i].record, list[i], kept)) return false;
    }
    // freePart's steps; the block goes after its last part, as destroy
    // would give it back.
    const Freeing alone;
    for (int i = count - 1; i >= 0; i--) {
        Object *part = list[i];
        if (part->numArrays) levels[i].record->dropArrays(part);
        levels[i].record->vacate(i > 0 ? list[i - 1]->baseIndex : index);
        part->groupOffset = Object::FREED;
        part->destroyMembers();
    }
    PartStorage::deallocate(shared, shared->bytes);
    return true;
}

// releaseWhole for an object of a class without bases, in a block of its
// own, as releaseNow takes it for an object that holds nothing. freePart's
// steps without its test for an entered part: goesAlone found it not
// entered.
bool UserClass::releaseAlone(Object *top, int index) {
    if (freeing || !interpreter || baseClassID != -1 || top->basePart || top->groupOffset != Object::OWN_BLOCK ||
        !goesAlone(this, top, top->references))
        return false;
    const Freeing alone;
    if (top->numArrays) dropArrays(top);
    vacate(index);
    Object::destroy(top);
    return true;
}

}  // namespace Orvanel

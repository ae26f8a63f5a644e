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
#include "script/runtime/MachineClassCache.h"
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
    // The live part at index: nothing is freed while the attempt walks, and
    // a doomed part stays until its own turn to go.
    UserClass::Object *object;
    // The value through which a doomed object joined the set: its release
    // would be spent on a dying object, so the freeing clears it without
    // one. Null for the object released and for the objects that stay.
    Variable *via;
    int index;
    int from;  // the entry of the doomed object that holds it
};

// A value whose release lowersStaying made ahead of the freeing: the part
// whose count went down, for the undo where the attempt fails.
struct LoweredValue {
    UserClass::Object *held;
    Variable *value;
};

// Objects referenced more than once, with how many of those references
// come from objects already doomed.
struct SharedHit {
    UserClass *record;
    int index;
    int hits;
    int slot;  // its place in the hash table
};

// Limit of one attempt with destructors in the program: past it the
// objects wait for the pending pass. The objects that stay are walked on top
// of the ones freed.
constexpr int MAX_STAYING = 1024;
// The shared objects are found through a hash table kept at most half full,
// one probe or so per reference: a structure whose objects are also listed
// elsewhere (an array of its leaves) meets as many of them as it has.
constexpr int FIRST_SLOTS = 1024;
// The blocks of freed parts given back under one hold of the lock.
constexpr int GIVEN_AT_ONCE = 128;

// The work lists live across calls so that a release allocates nothing once
// they have grown. One object per thread, reached once per attempt: each
// reach of a thread_local with a destructor passes its guard.
struct WorkLists {
    Vector<Reached> doomed;
    Vector<Reached> staying;
    Vector<SharedHit> hits;
    Vector<int> slots;  // per hash slot, 1 + the index of its hit; 0 when free
    Vector<LoweredValue> lowered;

    // Empties the lists for an attempt; the slots of the last attempt's
    // hits are the only ones taken.
    void start() {
        if (!slots.size()) fillSlots(FIRST_SLOTS);
        for (const SharedHit &hit : hits) slots[hit.slot] = 0;
        hits.clear();
        doomed.clear();
        staying.clear();
    }

    void fillSlots(int count) {
        slots.resize(count);
        for (int &slot : slots) slot = 0;
    }
    unsigned firstSlot(const UserClass *record, int index) const {
        const uint64_t key = (reinterpret_cast<uintptr_t>(record) >> 4) ^ static_cast<uint32_t>(index);
        return static_cast<unsigned>((key * 0x9E3779B97F4A7C15ull) >> 32) & static_cast<unsigned>(slots.size() - 1);
    }
    // The free slot for a hit not in the table.
    unsigned place(const SharedHit &hit) const {
        const unsigned mask = static_cast<unsigned>(slots.size() - 1);
        unsigned slot = firstSlot(hit.record, hit.index);
        while (slots[slot]) slot = (slot + 1) & mask;
        return slot;
    }

    // How many doomed references reach the object so far, this one included.
    int countHit(UserClass *record, int index) {
        const unsigned mask = static_cast<unsigned>(slots.size() - 1);
        for (unsigned slot = firstSlot(record, index); slots[slot]; slot = (slot + 1) & mask) {
            SharedHit &hit = hits[slots[slot] - 1];
            if (hit.record == record && hit.index == index) return ++hit.hits;
        }
        // Twice the slots once half are taken, every hit placed anew.
        if (2 * (hits.size() + 1) > slots.size()) {
            fillSlots(2 * slots.size());
            for (int h = 0; h < hits.size(); h++) slots[hits[h].slot = static_cast<int>(place(hits[h]))] = h + 1;
        }
        SharedHit hit{record, index, 1, 0};
        hit.slot = static_cast<int>(place(hit));
        hits.append(hit);
        slots[hit.slot] = hits.size();
        return 1;
    }
};
thread_local WorkLists workLists;
// The guard keeps a release made while a doomed set is freed from starting
// another one.
thread_local bool freeing = false;

// Marks the thread as freeing a doomed set while it lives.
struct Freeing {
    Freeing() { freeing = true; }
    ~Freeing() { freeing = false; }
    Freeing(const Freeing &) = delete;
    Freeing &operator=(const Freeing &) = delete;
};

// The member array a of the part, in array, when it goes with the part and
// ends nothing but what its elements hold: its own, bound to no array
// variable and not an orphan. False when it stays; array is null for an
// id that names no array.
bool ownArray(const UserClass::Object *part, int a, const Interpreter *interpreter, UserArray *&array) {
    const int id = part->ownedArrayIDs()[a];
    if (part->arrayIDs()[a] != id) return false;
    array = static_cast<unsigned>(id) < static_cast<unsigned>(interpreter->userArrays.size())
                ? interpreter->userArrays[id]
                : nullptr;
    return !array || (array->pins <= 0 && !array->orphan);
}

// The record of a handle's class: the holder's own for the links of a list
// or a tree, else the one the machine's cache keeps (a node of a class
// hierarchy holds objects of its sibling classes), else the tables'.
[[gnu::always_inline]] inline UserClass *heldClass(Interpreter *interpreter, UserClass *record, int classID) {
    if (classID == record->classID && record->interpreter == interpreter) return record;
    if (UserClass *kept = MachineClassCache::keptAny(interpreter, classID)) return kept;
    return findUserClass(interpreter, classID);
}

// countOf for a part met through a handle: a handle nearly always names the
// most derived part, first in its shared block, which no part below keeps.
[[gnu::always_inline]] inline int heldCount(const UserClass::Object *held) {
    if (held->groupOffset >= 0 &&
        SharedBlock::of(const_cast<UserClass::Object *>(held))->parts()[0] != held)
        return UserClass::countOf(held);
    return held->references;
}

// visit(owner, held, value) for a value that names a live script object not
// doomed already; record is the class of the part holding the value, whose
// own objects need no class lookup (a list, a tree). False when the value
// holds a native object (unless allowNative) or visit says false.
template <class Visit>
[[gnu::always_inline]] inline bool visitValue(Interpreter *interpreter, UserClass *record, Variable &value,
                                              Visit &visit, bool allowNative) {
    const int type = value.getType();
    if (type <= Variable::PALETTE) return true;
    const Variable::Handle &h = value.payload.handle;
    if (h.classID == -1 || h.object == -1) return true;
    if (type != Variable::USER_CLASS) return allowNative;
    UserClass *owner = heldClass(interpreter, record, h.classID);
    UserClass::Object *held = owner ? owner->getObjectPointer(h.classID, h.object, h.instance) : nullptr;
    return !held || held->dying || visit(owner, held, value);
}

// Calls visit(record, part, value) for every live script object that a part
// of the object holds in a member or in an element of a member array, and
// that is not doomed already. False, without visiting further, when a class
// of the chain has a destructor, a member array stays when its part goes
// (see ownArray) or has map entries that name objects or are too many to
// look through, a value holds a native object, or visit says false. Native
// objects are let through when allowNative is set.
// Inline in the walk that frees a structure, which runs it per object.
template <class Visit>
[[gnu::always_inline]] inline bool walkHeld(Interpreter *interpreter, UserClass *record, UserClass::Object *object,
                                            Visit &visit, bool allowNative) {
    for (int steps = 0; object && steps <= UserClass::MAX_PART_WALK; steps++) {
        if (record->operators[UserClass::DESTRUCTOR] != -1) return false;
        // visit may write any memory: the counts are read once.
        Variable *const members = object->members();
        const int numMembers = object->numMembers, numArrays = object->numArrays;
        for (int m = 0; m < numMembers; m++)
            if (!visitValue(interpreter, record, members[m], visit, allowNative)) return false;
        for (int a = 0; a < numArrays; a++) {
            UserArray *array;
            if (!ownArray(object, a, interpreter, array)) return false;
            if (!array) continue;
            if (!array->entriesHoldNoObject()) return false;
            for (Variable &value : array->plainValues())
                if (!visitValue(interpreter, record, value, visit, allowNative)) return false;
        }
        object = UserClass::nextPart(record, object);
        if (!record) return true;
    }
    return false;
}

template <class Visit>
bool forEachHeld(Interpreter *interpreter, UserClass *record, UserClass::Object *object, Visit visit,
                 bool allowNative = false) {
    return walkHeld(interpreter, record, object, visit, allowNative);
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

// The part records of the objects of its own class that the first members
// of a part hold (the links of a list or a tree), through the class's table
// alone.
inline void prefetchHeld(UserClass *record, const UserClass::Object *object) {
    constexpr int MEMBERS_AHEAD = 4;
    const Variable *members = object->members();
    const int count = object->numMembers < MEMBERS_AHEAD ? object->numMembers : MEMBERS_AHEAD;
    for (int m = 0; m < count; m++) {
        const Variable::Handle &h = members[m].payload.handle;
        if (members[m].getType() == Variable::USER_CLASS && h.classID == record->classID &&
            static_cast<unsigned>(h.object) < static_cast<unsigned>(record->objects.size()))
            __builtin_prefetch(record->objects[h.object]);
    }
}

// The list of the shared block of top when it holds the whole object of
// the chain's classes, every part live: what the free passes walk flat.
UserClass::Object *const *wholeBlockOf(const PartChain &chain, UserClass::Object *top) {
    return chain.levels.size() <= PartChain::MAX_LEVELS ? UserClassScopes::wholeParts(chain, top) : nullptr;
}

// Kept by the classes as they are finished or loaded from a saved state, so
// that a release does not walk every class to ask.
bool anyDestructor(Interpreter *interpreter) { return interpreter->destructorsSeen; }

// One value's release where it only lowers the count of an object of one
// part: the count lowered and the value emptied, without a release.
[[gnu::always_inline]] inline void lowerOne(UserClass::Object *held, Variable &value) {
    held->references--;
    value.type = Variable::INT;
    value.scalar.i = 0;
}

// The releases the values of a part that goes make where each only lowers a
// count: an object of one part has its count lowered here and the value
// emptied, without a release. Apart from the walk that frees a structure,
// whose code it would crowd.
[[gnu::noinline]] void lowerHeld(Interpreter *interpreter, UserClass *record, UserClass::Object *top) {
    forEachHeld(interpreter, record, top, [](UserClass *owner, UserClass::Object *held, Variable &value) {
        if (owner->baseClassID == -1) lowerOne(held, value);
        return true;
    });
}

// Without a destructor in the program, an object whose held objects all
// keep references after its own are gone ends as the counting walk and
// the work lists would end it: every held count lowered, nothing else
// freed. Instead of counting first and walking again to lower, one walk
// lowers each count as it meets it (so a second handle to the same object
// sees the count the first left) and empties the value, for the freeing
// to pass over. True once every held value is done so; false, with every
// count and value as before, where a held object would reach count 0 (it
// joins the doomed set), belongs to a chain of blocks of its own, or the
// walk breaks a rule: the release then runs the whole way.
bool lowersStaying(Interpreter *interpreter, UserClass *record, UserClass::Object *top) {
    Vector<LoweredValue> &steps = workLists.lowered;
    steps.clear();
    const bool all = forEachHeld(interpreter, record, top, [&steps](UserClass *, UserClass::Object *held, Variable &value) {
        if (!UserClass::countsAlone(held) || held->references <= 1) return false;
        held->references--;
        value.type = Variable::INT;
        steps.append(LoweredValue{held, &value});
        return true;
    });
    if (all) return true;
    for (const LoweredValue &step : steps) {
        step.held->references++;
        step.value->type = Variable::USER_CLASS;
    }
    return false;
}

// The values lowerHeld would change, kept by the walk that counts them while
// they are few: each visited value of an object of one part, with the part
// it names. Nothing runs between that walk and the freeing, so the values
// and parts stay as the walk met them.
class Lowered {
public:
    // Values past the first KEPT are left to lowerHeld's walk.
    static constexpr int KEPT = 8;

    [[gnu::always_inline]] void keep(UserClass *owner, UserClass::Object *held, Variable &value) {
        if (owner->baseClassID != -1) return;
        if (count < KEPT) values[count] = Value{held, &value};
        count++;
    }
    // lowerHeld's steps on the kept values; false, with nothing done, where
    // the walk met more than it kept.
    bool lowerAll() {
        if (count > KEPT) return false;
        for (int i = 0; i < count; i++) lowerOne(values[i].held, *values[i].value);
        return true;
    }

private:
    struct Value {
        UserClass::Object *held;
        Variable *value;
    };
    Value values[KEPT];
    int count = 0;
};

// The claim of the parts of a shared block with the classes of the chain,
// in the order of its list, top first (a part with bases is never claimed):
// each is kept by its own references and those of the parts before it, and
// entered with them, which the loop meets first. One walk both checks and
// marks: a failing part unmarks the ones before it.
[[gnu::always_inline]] inline bool claimFlat(const PartChain::Level *levels, UserClass::Object *const *flat,
                                             int count) {
    const int references = flat[0]->references;
    int kept = 0;
    int claimed = 0;
    for (; claimed < count; claimed++) {
        UserClass::Object *object = flat[claimed];
        kept += object->references;
        if (kept != references || object->entered || object->queued ||
            levels[claimed].record->operators[UserClass::DESTRUCTOR] != -1)
            break;
        object->dying = 1;
    }
    if (claimed == count) return true;
    for (int i = 0; i < count; i++) flat[i]->dying = 0;
    return false;
}

}  // namespace

// The objects of most structures have one part, which is the whole object;
// most others lie whole in one block, whose list the claim walks inline.
[[gnu::always_inline]] inline bool UserClass::claimPart(Object *part) {
    if (part->stuck) return false;
    if (baseClassID != -1) {
        if (part->basePart) return false;
        const PartChain &chain = currentChain();
        if (Object *const *list = wholeBlockOf(chain, part))
            return claimFlat(chain.levels.get(), list, chain.levels.size());
        return claimForRelease(part);
    }
    if (part->basePart || part->entered || part->queued || operators[DESTRUCTOR] != -1) return false;
    part->dying = 1;
    return true;
}

// freePart's steps; the block is the caller's to give back after its last
// part, as destroy would give it back.
[[gnu::always_inline]] inline SharedBlock *UserClass::freeWhole(const PartChain &chain, Object *const *list,
                                                                int index) {
    const PartChain::Level *levels = chain.levels.get();
    SharedBlock *shared = SharedBlock::of(list[0]);
    for (int i = chain.levels.size() - 1; i >= 0; i--) {
        Object *part = list[i];
        if (part->numArrays) levels[i].record->dropArrays(part);
        levels[i].record->vacate(i > 0 ? list[i - 1]->baseIndex : index);
        part->groupOffset = Object::FREED;
        part->destroyMembers();
        part->dropTable();
    }
    return shared;
}

// The claim of a part that claimPart does not find in a whole block: its
// parts followed flat where they lie in one block, else through the class
// tables. One walk both checks and marks: a failing part unmarks the ones
// before it.
bool UserClass::claimForRelease(Object *top) {
    if (top->basePart) return false;
    // The parts of a shared block with the classes of the chain, as the
    // walk below finds them.
    Object *scratch[PartChain::MAX_LEVELS];
    int count;
    Object *const *flat =
        UserClassScopes::flatParts(currentChain(), top, scratch, PartChain::MAX_LEVELS, count);
    if (flat) return claimFlat(chain.levels.get(), flat, count);
    // Each part of a shared block is kept by the parts before it too, as
    // in the flat loop; a part of a block of its own counts alone.
    UserClass *record = this;
    Object *object = top;
    const int references = top->references;
    int kept = 0;
    for (int steps = 0; steps <= MAX_PART_WALK; steps++) {
        kept = object->groupOffset >= 0 ? kept + object->references : object->references;
        if (kept != references || object->entered || object->queued ||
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
    if (freeing || !interpreter || !top || !claimPart(top)) return false;
    // The claimed object goes at once, without the work lists.
    const auto goAlone = [this, top, index, generation] {
        const Freeing alone;
        if (baseClassID == -1)
            freePart(top, index, false);  // claimed: not entered
        else
            destructor(index, generation);
    };
    if (!anyDestructor(interpreter) && lowersStaying(interpreter, this, top)) {
        goAlone();
        return true;
    }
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
    // The walk keeps the first values whose count only lowers, so that the
    // freeing below need not walk the object again for them.
    int handles = 0, fewest = 0;
    bool joins = false;
    Lowered lowered;
    const bool plain = forEachHeld(interpreter, this, top,
                                   [&handles, &fewest, &joins, &lowered](UserClass *owner, Object *held, Variable &value) {
                                       const int references = heldCount(held);
                                       if (references <= 1) return !(joins = true);
                                       if (handles++ == 0 || references < fewest) fewest = references;
                                       lowered.keep(owner, held, value);
                                       return true;
                                   });
    // A rule broken by the object itself fails the walk below too.
    if (!plain && !joins) {
        markDying(top, false);
        return false;
    }
    if (plain && (handles == 0 || (fewest > handles && !anyDestructor(interpreter)))) {
        if (handles && !lowered.lowerAll()) lowerHeld(interpreter, this, top);
        goAlone();
        return true;
    }
    WorkLists &work = workLists;
    work.start();
    Vector<Reached> &doomedList = work.doomed;
    Vector<Reached> &stayingList = work.staying;
    doomedList.append(Reached{this, top, nullptr, index, -1});
    bool tooMany = false;
    // The doomed entry whose values are walked, or that led to the staying
    // object whose values are.
    int walked = 0;
    auto stays = [&tooMany, &stayingList, &walked](UserClass *owner, Object *held, const Variable &member) {
        const Variable::Handle &h = member.payload.handle;
        if (held->seen) return true;
        if (stayingList.size() >= MAX_STAYING) {
            tooMany = true;
            return true;
        }
        held->seen = 1;
        stayingList.append(Reached{owner, held, nullptr, h.object, walked});
        return true;
    };
    auto joinsOrStays = [&work, &stays, &walked](UserClass *owner, Object *held, Variable &member)
                            __attribute__((always_inline)) {
        const Variable::Handle &h = member.payload.handle;
        const int references = heldCount(held);
        if (references > 1) {
            if (work.countHit(owner, h.object) < references) return stays(owner, held, member);
        }
        if (!owner->claimPart(held)) return false;
        work.doomed.append(Reached{owner, held, &member, h.object, walked});
        return true;
    };
    bool possible = true;
    for (int i = 0; possible && i < doomedList.size(); i++) {
        if (i + PREFETCH_AHEAD < doomedList.size()) prefetchPart(doomedList[i + PREFETCH_AHEAD].object);
        if (i + PREFETCH_AHEAD / 2 < doomedList.size()) {
            const Reached &ahead = doomedList[i + PREFETCH_AHEAD / 2];
            prefetchHeld(ahead.record, ahead.object);
        }
        walked = i;
        possible = walkHeld(interpreter, doomedList[i].record, doomedList[i].object, joinsOrStays, false);
    }
    // Without a destructor in the program, when an object goes can only
    // change when native objects go, which follow their last reference
    // anyway. Otherwise everything the staying objects reach is walked; the
    // list grows while it is walked, and an object that joined the doomed
    // set after it was met is passed over.
    if (possible && stayingList.size() && anyDestructor(interpreter)) {
        for (int i = 0; possible && !tooMany && i < stayingList.size(); i++) {
            const Reached staying = stayingList[i];
            Object *object = staying.object;
            if (object->dying) continue;
            walked = staying.from;
            possible = !object->basePart && forEachHeld(interpreter, staying.record, object, stays, true);
        }
        possible = possible && !tooMany;
    }
    // What stopped the walk would stop it from any object on the way to it,
    // and the pending pass frees such a chain link by link: each link is
    // marked to fail at once, instead of walking the rest of the chain
    // again. Only doomed objects lead there, so nothing else reaches them
    // and the marks go with them.
    if (!possible)
        for (int at = walked; at > 0; at = doomedList[at].from) doomedList[at].object->stuck = 1;
    for (const Reached &staying : stayingList)
        staying.object->seen = 0;
    if (!possible) {
        for (const Reached &doomed : doomedList)
            doomed.record->markDying(doomed.object, false);
        return false;
    }
    // The blocks of the parts freed go back some at a time, each batch under
    // one hold of the storage's lock; the last batch also when a member's
    // release throws.
    struct Batch {
        WorkLists &work;
        PartStorage::Given blocks[GIVEN_AT_ONCE];
        int count = 0;
        explicit Batch(WorkLists &lists) : work(lists) {}
        void give(void *block, size_t bytes) {
            blocks[count++] = PartStorage::Given{block, bytes};
            if (count == GIVEN_AT_ONCE) {
                PartStorage::deallocateAll(blocks, count);
                count = 0;
            }
        }
        ~Batch() {
            PartStorage::deallocateAll(blocks, count);
            work.doomed.clear();
        }
    } batch{work};
    const Freeing marked;
    // Doomed objects hold no native objects and only member arrays that go
    // with them, and the values cleared here lead only to dying objects:
    // nothing reads them.
    // Nothing joins the list from here on.
    const Reached *const doomedAll = doomedList.begin();
    const int doomedCount = doomedList.size();
    for (int i = 1; i < doomedCount; i++) {
        Variable *member = doomedAll[i].via;
        member->type = Variable::INT;
        member->scalar.i = 0;
    }
    // A part without bases is the whole object: it goes without the walk,
    // and a part of its own block (nearly every one) as freePart frees it,
    // its block given back in a batch. The claim found it not entered.
    for (int i = 0; i < doomedCount; i++) {
        if (i + PREFETCH_AHEAD < doomedCount) prefetchPart(doomedAll[i + PREFETCH_AHEAD].object);
        const Reached &doomed = doomedAll[i];
        UserClass *record = doomed.record;
        Object *part = doomed.object;
        // An object with bases whose block is still whole goes as one: its
        // claim found no part entered, and nothing outside the set names it.
        if (record->baseClassID != -1) {
            const PartChain &flat = record->currentChain();
            Object *const *list = record->objects[doomed.index] == part ? wholeBlockOf(flat, part) : nullptr;
            if (list) {
                SharedBlock *shared = freeWhole(flat, list, doomed.index);
                batch.give(shared, shared->bytes);
            } else
                record->destructor(doomed.index, part->generation);
            continue;
        }
        if (record->objects[doomed.index] != part) continue;
        if (part->groupOffset != Object::OWN_BLOCK) {
            record->freePart(part, doomed.index, false);
            continue;
        }
        if (part->numArrays) record->dropArrays(part);
        record->vacate(doomed.index);
        part->destroyMembers();
        part->dropTable();
        batch.give(part, Object::blockBytes(part->numMembers, part->numArrays));
    }
    return true;
}

namespace {

// Whether the part's member arrays are its own, bound to no array variable
// and hold no object: they then go with the part and end nothing else. The
// leaves of a structure whose nodes keep their children in member arrays
// are such.
bool arraysGoAlone(const UserClass *record, const UserClass::Object *part) {
    for (int a = 0; a < part->numArrays; a++) {
        UserArray *array;
        if (!ownArray(part, a, record->interpreter, array) || (array && !array->holdsNoObject())) return false;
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
    Object *const *list = wholeBlockOf(flat, top);
    if (!list) return false;
    const PartChain::Level *levels = flat.levels.get();
    int kept = 0;
    for (int i = 0; i < count; i++) {
        kept += list[i]->references;
        if (!goesAlone(levels[i].record, list[i], kept)) return false;
    }
    const Freeing alone;
    SharedBlock *shared = freeWhole(flat, list, index);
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

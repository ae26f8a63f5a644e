// Current objects: installing an object's storage as its class scopes'
// storage while its code runs, the instance stack that remembers what was
// installed before, and the most-derived links that lead base-class code to
// the whole object.
#include <cstdint>
#include <limits>
#include <type_traits>

#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassEntry.h"
#include "script/runtime/UserClassInline.h"

namespace Orvanel {

namespace {

// Parts entered at once: more would never fit the instance stack.
constexpr int MAX_ENTERED = InstanceStack::CAPACITY + 1;
// Parts whose entries one leave can pop: a power of two at least as large,
// so that a leave of a longer chain keeps the deepest parts, whose entries
// are popped first, in a ring.
constexpr int LEAVE_RING = 256;
static_assert(LEAVE_RING >= MAX_ENTERED && (LEAVE_RING & (LEAVE_RING - 1)) == 0);
static_assert(MAX_ENTERED <= PartChain::MAX_LEVELS, "a chain cut short never passes as a whole one");

}  // namespace

void UserClassEntry::objectIsNull(UserClass *record, const char *operation) {
    throwError("UserClass::%s(): object is NULL in \"%s\" class\n", operation,
               record->interpreter ? record->interpreter->get_user_class_name(record->classID).get() : "");
}

void UserClassEntry::instanceStackUnderflow() { throwError("UserClass::get_object(): instance stack underflow\n"); }

void UserClassEntry::unwind(InstanceStack *instances, int top) {
    for (int i = instances->top; i > top; i--)
        if (int16_t *count = instances->entries[i].count) leaveCount(*count);
    instances->top = static_cast<short>(top);
}

void UserClass::forgetEntries(InstanceStack *instances) const {
    const auto owned = [this](const int16_t *count) {
        for (const Object *object : objects)
            if (object && &object->entered == count) return true;
        for (const Retired &gone : retired)
            if (&gone.object->entered == count) return true;
        return false;
    };
    for (int i = 0; i <= instances->top && i < InstanceStack::CAPACITY; i++) {
        InstanceStack::Entry &entry = instances->entries[i];
        if (entry.count && owned(entry.count)) entry.count = nullptr;
    }
}

UserClass::Object *UserClass::livePart(int index, int generation, const char *operation) {
    Object *object = findObject(index, generation, operation);
    if (!object) UserClassEntry::objectIsNull(this, operation);
    return object;
}

namespace {

using UserClassEntry::enterPart;
using UserClassEntry::leaveCount;
using UserClassEntry::leavePart;

// Whether the entry of an object counts on the part at position in the
// walk over its parts: the first part, and every part of a block of its
// own. A walk reaches a part of a shared block past the first only from
// the part below it in that block (see nextLivePart), whose count covers
// it.
[[gnu::always_inline]] inline bool countsEntry(const UserClass::Object *part, int position) {
    return position == 0 || part->groupOffset < 0;
}

// The Interpreter's storage tables as a walk over a chain of its classes
// installs parts into them: read once for the walk, since installing only
// writes their entries. install's steps, with the scope and its id from
// the chain. BOUNDED checks each slot against the tables and each level
// for a scope; a walk whose chain has a scope at every level, each with its
// slot in the tables (PartChain::enterKey), leaves both out.
template <bool BOUNDED>
class Tables {
public:
    explicit Tables(Interpreter *interpreter)
        : variables(interpreter->nameSpaceVariables.get()), arrays(interpreter->nameSpaceArrays.get()),
          size(interpreter->nameSpaceVariables.size()) {}
    // The part's storage, or the scope's own for a null part.
    [[gnu::always_inline]] void install(const PartChain::Level &level, const UserClass::Object *object) const {
        NameSpace *scope = level.scope;
        if (BOUNDED && !scope) return;
        put(level, scope,
            object ? storageOf(object)
                   : UserClass::Object::Storage{scope->values.get(), scope->arrayIDs.get(),
                                                scope->functionAddresses.get()});
    }
    // The same for a part that is there.
    [[gnu::always_inline]] void installPart(const PartChain::Level &level, const UserClass::Object *object) const {
        NameSpace *scope = level.scope;
        if (!BOUNDED || scope) put(level, scope, storageOf(object));
    }
    // install and installPart for a level whose class declares no members
    // and no member arrays (a bare level, see PartChain::shape): its code
    // indexes neither table, so only the function table is installed, and
    // the walk leaves the two entries as they are.
    [[gnu::always_inline]] static void installBare(const PartChain::Level &level, const UserClass::Object *object) {
        NameSpace *scope = level.scope;
        scope->functionAddressData = object ? object->functions() : scope->functionAddresses.get();
    }

private:
    // What a walk installs for a part: Object::storage() where a count is
    // not 0. Where the members or the arrays count 0 the table gets the
    // address past the part's record instead of null: code indexes a table
    // only with the ids of its class's members and arrays, of which such a
    // part has none, and nothing compares the addresses; every entry and
    // leave installs, so the tests per table are left out. The function
    // table is the part's own pointer (shared with its class or its own).
    [[gnu::always_inline]] static UserClass::Object::Storage storageOf(const UserClass::Object *object) {
        char *after = reinterpret_cast<char *>(const_cast<UserClass::Object *>(object) + 1);
        int *ints = reinterpret_cast<int *>(after + UserClass::Object::MEMBER_BYTES *
                                                        static_cast<size_t>(static_cast<uint16_t>(object->numMembers)));
        return UserClass::Object::Storage{reinterpret_cast<Variable *>(after), ints, object->functions()};
    }

    [[gnu::always_inline]] void put(const PartChain::Level &level, NameSpace *scope,
                                    const UserClass::Object::Storage &storage) const {
        if (!BOUNDED || level.slot < size) {
            variables[level.slot] = storage.members;
            arrays[level.slot] = storage.arrayIDs;
        }
        scope->functionAddressData = storage.functions;
    }

    Variable **variables;
    int **arrays;
    int size;
};

// A part's index and generation as one word: the records, the parts and
// the instance-stack entries keep the two side by side, so that a walk
// compares and moves them as one.
[[gnu::always_inline]] inline uint64_t pairOf(int index, int generation) {
    return static_cast<uint32_t>(index) | static_cast<uint64_t>(static_cast<uint32_t>(generation)) << 32;
}

// One level of an entry: the steps of UserClassEntry::enterPart for the
// part of the level's class whose index and generation are key, with the
// entry's count and the level's most-derived mark given.
template <bool MARK, bool BOUNDED, bool BARE = false>
[[gnu::always_inline]] inline void enterLevel(const Tables<BOUNDED> &tables, const PartChain::Level &level,
                                              InstanceStack::Entry &entry, UserClass::Object *part, uint64_t key,
                                              int16_t *count, int mark) {
    UserClass *record = level.record;
    const int current = record->currentObject, currentGeneration = record->currentGeneration;
    entry.object = current;
    entry.generation = currentGeneration;
    entry.classID = record->mostDerivedClass;
    entry.count = count;
    if (pairOf(current, currentGeneration) == key) {
        entry.switched = 0;
    } else {
        entry.switched = 1;
        if (BARE)
            Tables<BOUNDED>::installBare(level, part);
        else
            tables.installPart(level, part);
        record->currentObject = static_cast<int>(key);
        record->currentGeneration = static_cast<int>(key >> 32);
    }
    if (MARK) record->mostDerivedClass = mark;
}

// The entries of the parts in list, as many as the chain has levels, each
// part with its level's class; the caller has checked that they fit. The
// parts lie in one block: the entry counts on the first alone (see
// UserClass::isEntered), and each part's index and generation are read
// from the part below it as one word. The class's own part is the most
// derived, every other part is marked with the class. LEVELS is the
// chain's length where the caller knows it (the common depths, whose
// levels then unroll without a loop's registers), else 0; BARE, for a
// known length only, has a bit for each bare level (see PartChain::shape),
// level 0 the lowest; tested only where not 0, since the loop's levels can
// pass the width of its bits.
template <bool MARK, bool BOUNDED, int LEVELS, unsigned BARE = 0>
[[gnu::always_inline]] inline void enterFlat(UserClass *derived, const PartChain &chain, UserClass::Object *const *list,
                                             int index, int generation, InstanceStack *instances) {
    const PartChain::Level *level = chain.levels.get();
    const int levels = LEVELS ? LEVELS : chain.levels.size();
    InstanceStack::Entry *entry = instances->entries + (instances->top + 1);
    instances->top = static_cast<short>(instances->top + levels);
    const Tables<BOUNDED> tables(derived->interpreter);
    UserClass::Object *part = list[0];
    UserClassEntry::enterCount(part);
    enterLevel<MARK, BOUNDED, (BARE & 1) != 0>(tables, level[0], entry[0], part, pairOf(index, generation),
                                              &part->entered, -1);
    const int mark = derived->classID;
#pragma GCC unroll 4
    for (int i = 1; i < levels; i++) {
        const uint64_t key = pairOf(part->baseIndex, part->baseGeneration);
        part = list[i];
        if (BARE && ((BARE >> i) & 1))
            enterLevel<MARK, BOUNDED, true>(tables, level[i], entry[i], part, key, nullptr, mark);
        else
            enterLevel<MARK>(tables, level[i], entry[i], part, key, nullptr, mark);
    }
}

// The mirror of enterFlat for the parts in list, whose entries are on top
// of the instance stack: the entry count is lowered before the first entry
// is popped, the base parts' entries, pushed last, first.
template <bool BOUNDED, int LEVELS, unsigned BARE = 0>
[[gnu::always_inline]] inline void leaveFlat(Interpreter *interpreter, const PartChain &chain,
                                             UserClass::Object *const *list, InstanceStack *instances) {
    const int levels = LEVELS ? LEVELS : chain.levels.size();
    // The top read before the count is lowered: the count's store could
    // otherwise be taken to change it.
    const int top = instances->top;
    leaveCount(list[0]);
    const PartChain::Level *const level = chain.levels.get();
    const InstanceStack::Entry *entry = instances->entries + (top + 1 - levels);
    instances->top = static_cast<short>(top - levels);
    const Tables<BOUNDED> tables(interpreter);
#pragma GCC unroll 4
    for (int i = levels - 1; i >= 0; i--) {
        const PartChain::Level &at = level[i];
        if (BARE && ((BARE >> i) & 1))
            UserClassEntry::restorePart(entry[i], at.record, [&at](UserClass::Object *restored) {
                Tables<BOUNDED>::installBare(at, restored);
            });
        else
            UserClassEntry::restorePart(entry[i], at.record,
                                        [&tables, &at](UserClass::Object *restored) { tables.install(at, restored); });
    }
}

// enterFlat and leaveFlat for a chain of any length, apart: their loop's
// registers would otherwise be saved on every entry and leave of the
// unrolled depths too.
template <bool MARK, bool BOUNDED>
[[gnu::noinline]] void enterFlatLoop(UserClass *derived, const PartChain &chain, UserClass::Object *const *list,
                                     int index, int generation, InstanceStack *instances) {
    enterFlat<MARK, BOUNDED, 0>(derived, chain, list, index, generation, instances);
}
template <bool BOUNDED>
[[gnu::noinline]] void leaveFlatLoop(Interpreter *interpreter, const PartChain &chain, UserClass::Object *const *list,
                                     InstanceStack *instances) {
    leaveFlat<BOUNDED, 0>(interpreter, chain, list, instances);
}

// The parts of a whole block of the chain's class, object first, where the
// chain is current and can be walked flat (see PartChain::enterKey); null,
// for the walk through the lists, otherwise. A whole block of as many
// parts as the chain has levels, led by object, is one of the chain's
// class (see UserClassScopes::wholeBlock). The part's offset tells that it
// leads its block, the block's counts that the block is as long as the
// chain (PartChain::firstOffset): the list then begins with object.
[[gnu::always_inline]] inline UserClass::Object *const *enteredWhole(const PartChain &chain,
                                                                     UserClass::Object *object) {
    if (chain.stamp != ClassStamp::current() || object->groupOffset != chain.firstOffset) return nullptr;
    SharedBlock *shared = SharedBlock::of(object);
    return shared->liveAndCount() == chain.enterKey ? shared->parts() : nullptr;
}

// The flat entry and leave by the chain's length, where the instance stack
// has room for the entries or holds them; false, with nothing written,
// where it does not. Objects of a class one or two levels below its root
// unroll, and their test of the top is against a constant.
[[gnu::always_inline]] inline bool fits(const InstanceStack *instances, int levels) {
    return instances->top + 1 + levels <= InstanceStack::CAPACITY;
}
[[gnu::always_inline]] inline bool holds(const InstanceStack *instances, int levels) {
    return instances->top + 1 >= levels;
}
// The walk for the chain's shape: go with the unrolled depth (0 for the
// loop of any depth) and the bits of its bare levels. The shapes are close
// numbers, so that the switch is one jump through a table.
template <class Go>
[[gnu::always_inline]] inline bool byShape(const PartChain &chain, Go go) {
    using Shape = PartChain::Shape;
    using Any = std::integral_constant<int, 0>;
    using Two = std::integral_constant<int, 2>;
    using Three = std::integral_constant<int, 3>;
    switch (chain.shape) {
        case Shape::of(2, 0): return go(Two{}, Shape::Bare<0>{});
        case Shape::of(2, 1): return go(Two{}, Shape::Bare<1>{});
        case Shape::of(2, 2): return go(Two{}, Shape::Bare<2>{});
        case Shape::of(2, 3): return go(Two{}, Shape::Bare<3>{});
        case Shape::of(3, 0): return go(Three{}, Shape::Bare<0>{});
        case Shape::of(3, 1): return go(Three{}, Shape::Bare<1>{});
        case Shape::of(3, 2): return go(Three{}, Shape::Bare<2>{});
        case Shape::of(3, 3): return go(Three{}, Shape::Bare<3>{});
        case Shape::of(3, 4): return go(Three{}, Shape::Bare<4>{});
        case Shape::of(3, 5): return go(Three{}, Shape::Bare<5>{});
        case Shape::of(3, 6): return go(Three{}, Shape::Bare<6>{});
        case Shape::of(3, 7): return go(Three{}, Shape::Bare<7>{});
        default: return go(Any{}, Shape::Bare<0>{});
    }
}

template <bool MARK, bool BOUNDED>
[[gnu::always_inline]] inline bool enterFlatAny(UserClass *derived, const PartChain &chain,
                                                UserClass::Object *const *list, int index, int generation,
                                                InstanceStack *instances) {
    return byShape(chain, [&](auto levels, auto bare) {
        if (!fits(instances, levels ? levels() : chain.levels.size())) return false;
        if constexpr (levels() == 0)
            enterFlatLoop<MARK, BOUNDED>(derived, chain, list, index, generation, instances);
        else
            enterFlat<MARK, BOUNDED, levels(), bare()>(derived, chain, list, index, generation, instances);
        return true;
    });
}
template <bool BOUNDED>
[[gnu::always_inline]] inline bool leaveFlatAny(Interpreter *interpreter, const PartChain &chain,
                                                UserClass::Object *const *list, InstanceStack *instances) {
    return byShape(chain, [&](auto levels, auto bare) {
        if (!holds(instances, levels ? levels() : chain.levels.size())) return false;
        if constexpr (levels() == 0)
            leaveFlatLoop<BOUNDED>(interpreter, chain, list, instances);
        else
            leaveFlat<BOUNDED, levels(), bare()>(interpreter, chain, list, instances);
        return true;
    });
}

}  // namespace

void UserClass::rebuildChain() {
    // Read first: the lookups below may fill caches but change nothing.
    const uint32_t stamp = ClassStamp::current();
    chain.levels.clear();
    chain.slotEnd = 0;
    chain.oneInterpreter = interpreter != nullptr;
    for (UserClass *record = this; record && chain.levels.size() <= PartChain::MAX_LEVELS;
         record = record->getBase()) {
        NameSpace *scope = UserClassScopes::bodyScope(record);
        chain.levels.append(PartChain::Level{record, scope, scope ? scope->id : -1});
        if (scope && scope->id >= chain.slotEnd) chain.slotEnd = scope->id + 1;
        if (record->interpreter != interpreter) chain.oneInterpreter = false;
    }
    chain.flatCount = chain.oneInterpreter ? chain.levels.size() : 0;
    bool scoped = true;
    for (const PartChain::Level &level : chain.levels) scoped = scoped && level.scope;
    // flatCount is 0 without an Interpreter.
    const auto count = static_cast<uint32_t>(chain.flatCount);
    const bool flat = scoped && count && chain.slotEnd <= interpreter->nameSpaceVariables.size();
    chain.enterKey = flat ? count | static_cast<uint64_t>(count) << 32 : 0;
    chain.firstOffset = flat ? static_cast<int32_t>(SharedBlock::headerBytes(chain.flatCount)) : 0;
    // A bare level: its class and its scope both without members and
    // member arrays, so that no part of it has any and no code indexes its
    // tables.
    unsigned bare = 0;
    for (int i = 0; flat && i < chain.levels.size() && i < 3; i++) {
        const PartChain::Level &level = chain.levels[i];
        if (level.record->memberVariables.size() == 0 && level.record->memberArrays.size() == 0 &&
            level.scope->values.size() == 0 && level.scope->arrayIDs.size() == 0)
            bare |= 1u << i;
    }
    chain.shape = flat ? PartChain::Shape::of(chain.levels.size(), bare) : PartChain::Shape::ANY;
    chain.stamp = stamp;
}

// Every part is checked, and the instance stack is checked for room for all
// of them, before anything is written: a failing entry leaves the current
// objects and the instance stack as they were.
template <bool MARK>
void UserClass::enterParts(int index, int generation, ExecutionContext *context) {
    InstanceStack *instances = context ? context->instanceStack : nullptr;
    if (!instances) throwError("UserClass::set_object(): unknown thread\n");
    Object *object = livePart(index, generation, "set_object");
    enterFound<MARK>(object, index, generation, instances);
}

// The chain's walk: the parts of a whole shared block in one flat loop
// without a frame for lists, every other object (a block with parts gone,
// parts of blocks of their own, a chain of another Interpreter's classes,
// an entry that does not fit) through the walk apart with its lists on the
// stack.
template <bool MARK>
void UserClass::enterChain(Object *object, int index, int generation, InstanceStack *instances) {
    // A chain read before the classes last changed is read anew by the
    // walk: the rebuild's call, and the frame it needs, stay off this path.
    const PartChain &flat = chain;
    Object *const *list = enteredWhole(flat, object);
    if (!list || !enterFlatAny<MARK, false>(this, flat, list, index, generation, instances)) [[unlikely]]
        enterWalk<MARK>(object, index, generation, instances);
}

// enterChain's walk for every other object: the same entries in the same
// order, the parts of a shared block followed flat where they all live.
template <bool MARK>
void UserClass::enterWalk(Object *object, int index, int generation, InstanceStack *instances) {
    Object *objects[MAX_ENTERED];
    const PartChain &flat = currentChain();
    int parts;
    Object *const *list =
        flat.oneInterpreter ? UserClassScopes::flatParts(flat, object, objects, MAX_ENTERED, parts) : nullptr;
    if (list) {
        if (!fits(instances, parts))
            throwError("UserClass::set_object(): instance stack overflow\n");
        enterFlat<MARK, true, 0>(this, flat, list, index, generation, instances);
        return;
    }
    UserClass *records[MAX_ENTERED];
    int indices[MAX_ENTERED], generations[MAX_ENTERED];
    int count = 0;
    UserClass *record = this;
    for (;;) {
        records[count] = record;
        objects[count] = object;
        indices[count] = index;
        generations[count] = generation;
        count++;
        if (count == MAX_ENTERED && record->getBase() && object->baseIndex != -1)
            throwError("UserClass::set_object(): instance stack overflow\n");
        object = nextLivePart(record, object, index, generation, "set_object");
        if (!object) break;
    }
    if (!fits(instances, count))
        throwError("UserClass::set_object(): instance stack overflow\n");
    for (int i = 0; i < count; i++)
        enterPart(instances, records[i], objects[i], indices[i], generations[i], countsEntry(objects[i], i));
    if (!MARK) return;
    // The parts entered are this class and its first bases; a chain that
    // ended at a part without a base part goes on through the classes.
    mostDerivedClass = -1;
    for (int i = 1; i < count; i++) records[i]->mostDerivedClass = classID;
    int seen = count - 1;
    for (UserClass *base = records[count - 1]->getBase(); base && seen < InstanceStack::CAPACITY;
         base = base->getBase(), seen++)
        base->mostDerivedClass = classID;
}

void UserClass::set_object(int index, int generation, ExecutionContext *context) {
    enterParts<false>(index, generation, context);
}

void UserClass::enterObject(int index, int generation, ExecutionContext *context) {
    enterParts<true>(index, generation, context);
}

// The mirror of set_object: the base parts were pushed last, so they leave
// first. Every part is looked up (and its entry count lowered) before the
// first entry is popped. A restored index that was freed and reused since
// (another generation) or lies beyond the table gives the scope its own
// storage.
inline UserClass::Object *UserClass::leaveParts(int index, int generation, ExecutionContext *context) {
    InstanceStack *instances = context ? context->instanceStack : nullptr;
    if (!instances) throwError("UserClass::get_object(): unknown thread\n");
    Object *object = livePart(index, generation, "get_object");
    leaveFound(object, index, generation, instances);
    return object;
}

void UserClass::get_object(int index, int generation, ExecutionContext *context) {
    leaveParts(index, generation, context);
}

UserClass::Object *UserClass::leaveObject(int index, int generation, ExecutionContext *context) {
    return leaveParts(index, generation, context);
}

template void UserClass::enterChain<true>(Object *, int, int, InstanceStack *);

// get_object's walk over a chain, flat or apart as enterChain's.
void UserClass::leaveChain(Object *object, int index, int generation, InstanceStack *instances) {
    // A stale chain goes to the walk, as in enterChain.
    const PartChain &flat = chain;
    Object *const *list = enteredWhole(flat, object);
    if (!list || !leaveFlatAny<false>(interpreter, flat, list, instances)) [[unlikely]]
        leaveWalk(object, index, generation, instances);
}

// leaveChain's walk for every other object. Every part is found before the
// first count changes: a lookup that fails leaves the counts to the error's
// unwinding, which lowers each through its entry once (lowering here first
// would take a count down twice, and a part that looks unentered can be
// freed under an outer entry). All the entries are popped or none is.
void UserClass::leaveWalk(Object *object, int index, int generation, InstanceStack *instances) {
    const PartChain &flat = currentChain();
    Object *objects[MAX_ENTERED];
    int parts;
    Object *const *list =
        flat.oneInterpreter ? UserClassScopes::flatParts(flat, object, objects, MAX_ENTERED, parts) : nullptr;
    if (list) {
        if (!holds(instances, parts)) UserClassEntry::instanceStackUnderflow();
        leaveFlat<true, 0>(interpreter, flat, list, instances);
        return;
    }
    UserClass *records[LEAVE_RING];
    Object *walked[LEAVE_RING];
    int count = 0;
    UserClass *record = this;
    do {
        walked[count & (LEAVE_RING - 1)] = object;
        records[count++ & (LEAVE_RING - 1)] = record;
        object = nextLivePart(record, object, index, generation, "get_object");
    } while (object);
    for (int i = 0; i < count; i++)
        if (countsEntry(walked[i & (LEAVE_RING - 1)], i)) leaveCount(walked[i & (LEAVE_RING - 1)]);
    for (int i = count - 1; i >= 0; i--) leavePart(instances, records[i & (LEAVE_RING - 1)]);
}

}  // namespace Orvanel

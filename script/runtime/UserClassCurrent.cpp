// Current objects: installing an object's storage as its class scopes'
// storage while its code runs, the instance stack that remembers what was
// installed before, and the most-derived links that lead base-class code to
// the whole object.
#include <cstdint>
#include <limits>

#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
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

using UserClassScopes::install;

[[noreturn]] void objectIsNull(UserClass *record, const char *operation) {
    throwError("UserClass::%s(): object is NULL in \"%s\" class\n", operation,
               record->interpreter ? record->interpreter->get_user_class_name(record->classID).get() : "");
}

}  // namespace

UserClass::Object *UserClass::livePart(int index, int generation, const char *operation) {
    Object *object = findObject(index, generation, operation);
    if (!object) objectIsNull(this, operation);
    return object;
}

namespace {

// Open entries of one part summed over every thread can pass what its
// 16-bit count holds: the count then sticks at this value and is never
// counted down, so the part only goes in the pending pass, as any part
// whose count could not tell.
constexpr int16_t ENTERED_STUCK = std::numeric_limits<int16_t>::max();

// Entering one part, with its instance-stack entry at hand: the entry
// remembers what was current before. install(object) installs the part's
// storage into its class's body scope, asked only when the part switches.
template <class Install>
[[gnu::always_inline]] inline void enterPart(InstanceStack::Entry &entry, UserClass *part, UserClass::Object *object,
                                             int index, int generation, Install install) {
    if (object->entered < ENTERED_STUCK) object->entered++;
    const int current = part->currentObject, currentGeneration = part->currentGeneration;
    entry = InstanceStack::Entry{0, current, currentGeneration, part->mostDerivedClass};
    if (current == index && currentGeneration == generation) return;
    entry.switched = 1;
    install(object);
    part->currentObject = index;
    part->currentGeneration = generation;
}
// The install of a part through the class tables.
[[gnu::always_inline]] inline void installPart(UserClass *part, UserClass::Object *object) {
    if (NameSpace *body = UserClassScopes::bodyScope(part)) install(body, part->interpreter, object);
}
// One part made current on top of the instance stack; the caller has
// checked that the entry fits.
[[gnu::always_inline]] inline void enterPart(InstanceStack *instances, UserClass *part, UserClass::Object *object,
                                             int index, int generation) {
    enterPart(instances->entries[++instances->top], part, object, index, generation,
              [part](UserClass::Object *entered) { installPart(part, entered); });
}

// One entry count fewer for a part being left; a stuck count stays.
void leaveCount(UserClass::Object *object) {
    if (object->entered > 0 && object->entered < ENTERED_STUCK) object->entered--;
}

// The instance-stack entry of one part popped, and what was current before
// it made current again where the entry had switched it; install as for
// enterPart, with the part restored (null for the scope's own storage).
template <class Install>
[[gnu::always_inline]] inline void leavePart(InstanceStack *instances, UserClass *part, Install install) {
    if (instances->top < 0) throwError("UserClass::get_object(): instance stack underflow\n");
    const InstanceStack::Entry entry = instances->entries[instances->top--];
    if (!entry.switched) return;
    part->currentObject = entry.object;
    part->currentGeneration = entry.generation;
    part->mostDerivedClass = entry.classID;
    if (UserClassScopes::throwsOnRestore(part, entry.object)) objectIsNull(part, "get_object");
    install(UserClassScopes::restoredPart(part, entry.object, entry.generation));
}
[[gnu::always_inline]] inline void leavePart(InstanceStack *instances, UserClass *part) {
    leavePart(instances, part, [part](UserClass::Object *restored) { installPart(part, restored); });
}

// The Interpreter's storage tables as a walk over a chain of its classes
// installs parts into them: read once for the walk, since installing only
// writes their entries. install's steps, with the scope and its id from
// the chain.
class Tables {
public:
    explicit Tables(Interpreter *interpreter)
        : variables(interpreter->nameSpaceVariables.get()), arrays(interpreter->nameSpaceArrays.get()),
          size(interpreter->nameSpaceVariables.size()) {}
    [[gnu::always_inline]] void install(const PartChain::Level &level, const UserClass::Object *object) const {
        NameSpace *scope = level.scope;
        if (!scope) return;
        if (level.slot < size) {
            variables[level.slot] = object ? object->members : scope->values.get();
            arrays[level.slot] = object ? object->arrayIDs : scope->arrayIDs.get();
        }
        scope->functionAddressData = object ? object->functions : scope->functionAddresses.get();
    }

private:
    Variable **variables;
    int **arrays;
    int size;
};

}  // namespace

void UserClass::rebuildChain() {
    // Read first: the lookups below may fill caches but change nothing.
    const uint32_t tree = NameSpace::treeVersion(), classes = classVersion();
    chain.levels.clear();
    chain.oneInterpreter = interpreter != nullptr;
    for (UserClass *record = this; record && chain.levels.size() <= PartChain::MAX_LEVELS;
         record = record->getBase()) {
        NameSpace *scope = UserClassScopes::bodyScope(record);
        chain.levels.append(PartChain::Level{record, scope, scope ? scope->id : -1});
        if (record->interpreter != interpreter) chain.oneInterpreter = false;
    }
    chain.treeVersion = tree;
    chain.classVersion = classes;
}

// Every part is checked, and the instance stack is checked for room for all
// of them, before anything is written: a failing entry leaves the current
// objects and the instance stack as they were.
template <bool MARK>
void UserClass::enterParts(int index, int generation, ExecutionContext *context) {
    InstanceStack *instances = context ? context->instanceStack : nullptr;
    if (!instances) throwError("UserClass::set_object(): unknown thread\n");
    Object *object = livePart(index, generation, "set_object");
    // A class without a base has one part, which most method calls enter:
    // the same steps as the chain below for a chain of one.
    if (baseClassID == -1) {
        if (instances->top + 2 > InstanceStack::CAPACITY)
            throwError("UserClass::set_object(): instance stack overflow\n");
        enterPart(instances, this, object, index, generation);
        if (MARK) mostDerivedClass = -1;
        return;
    }
    enterChain<MARK>(object, index, generation, instances);
}

// The chain's walk keeps its lists on the stack: apart, so that the entry of
// a part without bases (most method calls) sets up no frame for them.
template <bool MARK>
void UserClass::enterChain(Object *object, int index, int generation, InstanceStack *instances) {
    Object *objects[MAX_ENTERED];
    // The parts of a shared block with the classes of the chain: the same
    // entries in the same order as the walk below makes.
    const PartChain &flat = currentChain();
    int parts;
    Object *const *list =
        flat.oneInterpreter ? UserClassScopes::flatParts(flat, object, objects, MAX_ENTERED, parts) : nullptr;
    if (list) {
        if (instances->top + 1 + parts > InstanceStack::CAPACITY)
            throwError("UserClass::set_object(): instance stack overflow\n");
        const PartChain::Level *levels = flat.levels.get();
        InstanceStack::Entry *entries = instances->entries + (instances->top + 1);
        const Tables tables(interpreter);
        const int derived = classID;
        for (int i = 0; i < parts; i++) {
            Object *part = list[i];
            UserClass *record = levels[i].record;
            enterPart(entries[i], record, part, index, generation,
                      [&tables, level = &levels[i]](Object *entered) { tables.install(*level, entered); });
            // Each part's entry has saved its mark before it changes.
            if (MARK) record->mostDerivedClass = i > 0 ? derived : -1;
            index = part->baseIndex;
            generation = part->baseGeneration;
        }
        instances->top = static_cast<short>(instances->top + parts);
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
    if (instances->top + 1 + count > InstanceStack::CAPACITY)
        throwError("UserClass::set_object(): instance stack overflow\n");
    for (int i = 0; i < count; i++) enterPart(instances, records[i], objects[i], indices[i], generations[i]);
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
    // One part (a class without a base): the chain below for a chain of one.
    if (baseClassID == -1) {
        leaveCount(object);
        leavePart(instances, this);
        return object;
    }
    leaveChain(object, index, generation, instances);
    return object;
}

void UserClass::get_object(int index, int generation, ExecutionContext *context) {
    leaveParts(index, generation, context);
}

UserClass::Object *UserClass::leaveObject(int index, int generation, ExecutionContext *context) {
    return leaveParts(index, generation, context);
}

// get_object's walk over a chain, apart for the reason enterChain is.
void UserClass::leaveChain(Object *object, int index, int generation, InstanceStack *instances) {
    // The parts of a shared block are all checked before the first count
    // changes, so that a failing walk below starts from the same state.
    const PartChain &flat = currentChain();
    Object *objects[MAX_ENTERED];
    int parts;
    Object *const *list =
        flat.oneInterpreter ? UserClassScopes::flatParts(flat, object, objects, MAX_ENTERED, parts) : nullptr;
    if (list) {
        for (int i = 0; i < parts; i++) leaveCount(list[i]);
        const PartChain::Level *levels = flat.levels.get();
        const Tables tables(interpreter);
        for (int i = parts - 1; i >= 0; i--)
            leavePart(instances, levels[i].record,
                      [&tables, level = &levels[i]](Object *restored) { tables.install(*level, restored); });
        return;
    }
    UserClass *records[LEAVE_RING];
    int count = 0;
    UserClass *record = this;
    do {
        leaveCount(object);
        records[count++ & (LEAVE_RING - 1)] = record;
        object = nextLivePart(record, object, index, generation, "get_object");
    } while (object);
    for (int i = count - 1; i >= 0; i--) leavePart(instances, records[i & (LEAVE_RING - 1)]);
}

}  // namespace Orvanel

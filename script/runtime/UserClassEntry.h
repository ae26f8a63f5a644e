#pragma once
// Entering and leaving one part of an object: the instance-stack entry that
// remembers what was current before, and the install of the part's storage
// into its class's body scope. Inline, since every method call and every
// member update through a handle enters and leaves; UserClass::enter and
// UserClass::leave are the whole entry and leave of an object without bases
// (most method calls) and the start of every other, whose walks over the
// parts of a chain go out of line (UserClassCurrent.cpp).
#include <cstdint>
#include <limits>

#include "script/runtime/ExecutionContext.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassInline.h"

namespace Orvanel {

namespace UserClassEntry {

// Open entries of one part summed over every thread can pass what its
// 16-bit count holds: the count then sticks at this value and is never
// counted down, so the part only goes in the pending pass, as any part
// whose count could not tell.
constexpr int16_t ENTERED_STUCK = std::numeric_limits<int16_t>::max();

// The message of a part that is not there where an entry or a leave needs
// it; out of line, it never runs on the common path.
[[noreturn, gnu::cold]] void objectIsNull(UserClass *record, const char *operation);

// One entry count more for a part being entered; a stuck count stays.
[[gnu::always_inline]] inline void enterCount(UserClass::Object *object) {
    if (object->entered < ENTERED_STUCK) object->entered++;
}

// Entering one part, with its instance-stack entry at hand: the entry
// remembers what was current before. install(object) installs the part's
// storage into its class's body scope, asked only when the part switches.
// counted is false for a part that an entry counted on the part below it
// covers (see UserClass::isEntered).
template <class Install>
[[gnu::always_inline]] inline void enterPart(InstanceStack::Entry &entry, UserClass *part, UserClass::Object *object,
                                             int index, int generation, Install install, bool counted = true) {
    if (counted) enterCount(object);
    const int current = part->currentObject, currentGeneration = part->currentGeneration;
    entry = InstanceStack::Entry{0, current, currentGeneration, part->mostDerivedClass,
                                 counted ? &object->entered : nullptr};
    if (current == index && currentGeneration == generation) return;
    entry.switched = 1;
    install(object);
    part->currentObject = index;
    part->currentGeneration = generation;
}
// The install of a part through the class tables.
[[gnu::always_inline]] inline void installPart(UserClass *part, UserClass::Object *object) {
    if (NameSpace *body = UserClassScopes::bodyScope(part)) UserClassScopes::install(body, part->interpreter, object);
}
// One part made current on top of the instance stack; the caller has
// checked that the entry fits.
[[gnu::always_inline]] inline void enterPart(InstanceStack *instances, UserClass *part, UserClass::Object *object,
                                             int index, int generation, bool counted = true) {
    enterPart(
        instances->entries[++instances->top], part, object, index, generation,
        [part](UserClass::Object *entered) { installPart(part, entered); }, counted);
}

// One entry count fewer for a part being left; a stuck count stays.
[[gnu::always_inline]] inline void leaveCount(int16_t &entered) {
    if (entered > 0 && entered < ENTERED_STUCK) entered--;
}
[[gnu::always_inline]] inline void leaveCount(UserClass::Object *object) { leaveCount(object->entered); }

// The entries above top dropped without their leaves, as an error drops
// the methods it unwinds: the counts they raised come down, or their
// parts would count as entered for good and wait for the pending pass.
void unwind(InstanceStack *instances, int top);

// What was current before a popped entry made current again where the
// entry had switched it; install as for enterPart, with the part restored
// (null for the scope's own storage). The table is read once for both the
// freed index's message and the part: a live part of another generation
// gives the scope its own storage, as restoredPart does.
template <class Install>
[[gnu::always_inline]] inline void restorePart(const InstanceStack::Entry &entry, UserClass *part, Install install) {
    if (!entry.switched) return;
    part->currentObject = entry.object;
    part->currentGeneration = entry.generation;
    part->mostDerivedClass = entry.classID;
    UserClass::Object *restored = nullptr;
    if (static_cast<unsigned>(entry.object) < static_cast<unsigned>(part->objects.size())) {
        restored = part->objects[entry.object];
        if (!restored) [[unlikely]]
            objectIsNull(part, "get_object");
        if (restored->generation != entry.generation) restored = nullptr;
    }
    install(restored);
}

[[noreturn, gnu::cold]] void instanceStackUnderflow();

// The instance-stack entry of one part popped and restored.
template <class Install>
[[gnu::always_inline]] inline void leavePart(InstanceStack *instances, UserClass *part, Install install) {
    if (instances->top < 0) [[unlikely]]
        instanceStackUnderflow();
    restorePart(instances->entries[instances->top--], part, install);
}
[[gnu::always_inline]] inline void leavePart(InstanceStack *instances, UserClass *part) {
    leavePart(instances, part, [part](UserClass::Object *restored) { installPart(part, restored); });
}

}  // namespace UserClassEntry

// The entry and the leave of the checked live part at index: a part
// without bases (most method calls) here, a chain through its walks.
template <bool MARK>
[[gnu::always_inline]] inline void UserClass::enterFound(Object *object, int index, int generation,
                                                         InstanceStack *instances) {
    if (baseClassID != -1) {
        enterChain<MARK>(object, index, generation, instances);
        return;
    }
    if (instances->top + 2 > InstanceStack::CAPACITY) [[unlikely]]
        throwError("UserClass::set_object(): instance stack overflow\n");
    UserClassEntry::enterPart(instances, this, object, index, generation);
    if (MARK) mostDerivedClass = -1;
}
[[gnu::always_inline]] inline void UserClass::leaveFound(Object *object, int index, int generation,
                                                         InstanceStack *instances) {
    if (baseClassID != -1) {
        leaveChain(object, index, generation, instances);
        return;
    }
    UserClassEntry::leaveCount(object);
    UserClassEntry::leavePart(instances, this);
}

// A missing thread or part takes enterObject's full way for its message.
inline void UserClass::enter(int index, int generation, ExecutionContext *context) {
    InstanceStack *instances = context ? context->instanceStack : nullptr;
    Object *object = instances ? findObject(index, generation, nullptr) : nullptr;
    if (!object) [[unlikely]] {
        enterObject(index, generation, context);
        return;
    }
    enterFound<true>(object, index, generation, instances);
}

inline void UserClass::enterLive(Object *object, int index, int generation, InstanceStack *instances) {
    enterFound<true>(object, index, generation, instances);
}

// The same for leaveObject.
inline UserClass::Object *UserClass::leave(int index, int generation, ExecutionContext *context) {
    InstanceStack *instances = context ? context->instanceStack : nullptr;
    Object *object = instances ? findObject(index, generation, nullptr) : nullptr;
    if (!object) [[unlikely]]
        return leaveObject(index, generation, context);
    leaveFound(object, index, generation, instances);
    return object;
}

}  // namespace Orvanel

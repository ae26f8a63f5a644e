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

// The parts of one object, most derived first. The chain is bounded by the
// instance stack: an object with more parts could never be entered anyway.
struct PartChain {
    UserClass *records[InstanceStack::CAPACITY + 1];
    UserClass::Object *objects[InstanceStack::CAPACITY + 1];
    int indices[InstanceStack::CAPACITY + 1];
    int generations[InstanceStack::CAPACITY + 1];
    int count = 0;
};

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

// One part made current, with the instance-stack entry that remembers what
// was current before; the caller has checked that the entry fits.
void enterPart(InstanceStack *instances, UserClass *part, UserClass::Object *object, int index, int generation) {
    if (object->entered < ENTERED_STUCK) object->entered++;
    InstanceStack::Entry &entry = instances->entries[++instances->top];
    if (part->currentObject == index && part->currentGeneration == generation) {
        entry = InstanceStack::Entry{0, part->currentObject, part->currentGeneration, part->mostDerivedClass};
        return;
    }
    entry = InstanceStack::Entry{1, part->currentObject, part->currentGeneration, part->mostDerivedClass};
    install(part, object);
    part->currentObject = index;
    part->currentGeneration = generation;
}

}  // namespace

// Every part is checked, and the instance stack is checked for room for all
// of them, before anything is written: a failing entry leaves the current
// objects and the instance stack as they were. An object of one part, the
// most common, needs no chain.
void UserClass::set_object(int index, int generation, ExecutionContext *context) {
    InstanceStack *instances = context ? context->instanceStack : nullptr;
    if (!instances) throwError("UserClass::set_object(): unknown thread\n");
    Object *first = livePart(index, generation, "set_object");
    UserClass *firstBase = getBase();
    if (!firstBase || first->baseIndex == -1) {
        if (instances->top + 2 > InstanceStack::CAPACITY) throwError("UserClass::set_object(): instance stack overflow\n");
        enterPart(instances, this, first, index, generation);
        return;
    }
    PartChain chain;
    UserClass *record = this;
    for (;;) {
        if (chain.count > InstanceStack::CAPACITY) throwError("UserClass::set_object(): instance stack overflow\n");
        Object *object = chain.count == 0 ? first : record->livePart(index, generation, "set_object");
        chain.records[chain.count] = record;
        chain.objects[chain.count] = object;
        chain.indices[chain.count] = index;
        chain.generations[chain.count] = generation;
        chain.count++;
        UserClass *base = chain.count == 1 ? firstBase : record->getBase();
        if (!base || object->baseIndex == -1) break;
        record = base;
        index = object->baseIndex;
        generation = object->baseGeneration;
    }
    if (instances->top + 1 + chain.count > InstanceStack::CAPACITY)
        throwError("UserClass::set_object(): instance stack overflow\n");
    for (int i = 0; i < chain.count; i++)
        enterPart(instances, chain.records[i], chain.objects[i], chain.indices[i], chain.generations[i]);
}

void UserClass::enterObject(int index, int generation, ExecutionContext *context) {
    set_object(index, generation, context);
    mostDerivedClass = -1;
    int seen = 0;
    for (UserClass *base = getBase(); base && seen < InstanceStack::CAPACITY; base = base->getBase(), seen++)
        base->mostDerivedClass = classID;
}

// The mirror of set_object: the base parts were pushed last, so they leave
// first. A restored index that was freed and reused since (another
// generation) or lies beyond the table gives the scope its own storage.
void UserClass::get_object(int index, int generation, ExecutionContext *context) {
    InstanceStack *instances = context ? context->instanceStack : nullptr;
    if (!instances) throwError("UserClass::get_object(): unknown thread\n");
    Object *object = livePart(index, generation, "get_object");
    if (object->entered > 0 && object->entered < ENTERED_STUCK) object->entered--;
    UserClass *base = getBase();
    if (base && object->baseIndex != -1) base->get_object(object->baseIndex, object->baseGeneration, context);
    if (instances->top < 0) throwError("UserClass::get_object(): instance stack underflow\n");
    const InstanceStack::Entry entry = instances->entries[instances->top--];
    if (!entry.switched) return;
    currentObject = entry.object;
    currentGeneration = entry.generation;
    mostDerivedClass = entry.classID;
    if (UserClassScopes::throwsOnRestore(this, entry.object)) objectIsNull(this, "get_object");
    install(this, UserClassScopes::restoredPart(this, entry.object, entry.generation));
}

}  // namespace Orvanel

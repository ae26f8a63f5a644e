#pragma once
// The inline parts of user-class objects that the machine's handlers use on
// every object operation: the member read of the fused operations and the
// install of a part's storage into its class scope; apart from UserClass.h,
// since they need the whole Variable, the scope and the Interpreter.
#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/SharedBlock.h"
#include "script/runtime/UserClass.h"
#include "script/values/Variable.h"

namespace Orvanel {

// Inline: the machine reads members and member array elements through it
// without copying the handle.
inline UserClass::Object *UserClass::livePartOf(int classID, int index, int generation, UserClass *&record) {
    record = this;
    for (int steps = 0; steps <= MAX_PART_WALK; steps++) {
        Object *object = record->findObject(index, generation, nullptr);
        if (!object || record->classID == classID) return object;
        UserClass *base = record->getBase();
        if (!base || object->baseIndex == -1) return nullptr;
        record = base;
        index = object->baseIndex;
        generation = object->baseGeneration;
    }
    return nullptr;
}

inline Variable *UserClass::liveMember(int classID, int member, int index, int generation) {
    UserClass *record;
    Object *object = livePartOf(classID, index, generation, record);
    return object && member >= 0 && member < record->memberVariables.size() && member < object->numMembers
               ? &object->members()[member]
               : nullptr;
}

inline int UserClass::liveArrayID(int classID, int member, int index, int generation) {
    UserClass *record;
    Object *object = livePartOf(classID, index, generation, record);
    return object && member >= 0 && member < record->memberArrays.size() && member < object->numArrays
               ? object->arrayIDs()[member]
               : -1;
}

inline const PartChain &UserClass::currentChain() {
    if (chain.stamp != ClassStamp::current()) [[unlikely]]
        rebuildChain();
    return chain;
}

namespace UserClassScopes {

// The class's body scope, null when its entry is gone; kept in the record
// while no scope tree changed.
inline NameSpace *bodyScope(UserClass *record) {
    UserClass::ScopeCache &cache = record->bodyScope;
    const uint32_t version = NameSpace::treeVersion();
    if (cache.treeVersion != version || cache.classID != record->classID) [[unlikely]] {
        NameSpace::ClassEntry *entry = findClassEntry(record->interpreter, record->classID);
        cache.scope = entry ? entry->space : nullptr;
        cache.treeVersion = version;
        cache.classID = record->classID;
    }
    return cache.scope;
}

// Whether the scope's storage is one the Interpreter's tables hold, so that
// installing a part changes what its code reads.
inline bool installable(const NameSpace *scope, const Interpreter *interpreter) {
    return scope && scope->id < interpreter->nameSpaceVariables.size();
}

// The class scope's own storage when object is null, else the part's.
inline void install(NameSpace *scope, Interpreter *interpreter, UserClass::Object *object) {
    if (scope->id < interpreter->nameSpaceVariables.size()) {
        interpreter->nameSpaceVariables[scope->id] = object ? object->members() : scope->values.get();
        interpreter->nameSpaceArrays[scope->id] = object ? object->arrayIDs() : scope->arrayIDs.get();
    }
    scope->functionAddressData = object ? object->functions() : scope->functionAddresses.get();
}
inline void install(UserClass *record, UserClass::Object *object) {
    if (NameSpace *scope = bodyScope(record)) install(scope, record->interpreter, object);
}

// What leaving a part restores for the object that was current before it:
// a live part of that index and generation, else null, which gives the scope
// its own storage. The free index of a freed one is its own message
// (throwsOnRestore) and never reaches here.
inline UserClass::Object *restoredPart(UserClass *record, int index, int generation) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(record->objects.size())) return nullptr;
    UserClass::Object *restored = record->objects[index];
    return restored && restored->generation == generation ? restored : nullptr;
}
inline bool throwsOnRestore(UserClass *record, int index) {
    return static_cast<unsigned>(index) < static_cast<unsigned>(record->objects.size()) && !record->objects[index];
}

// The list of the shared block of object, object first, when the block
// holds count parts and every one of them lives: the walks' common case,
// which then needs no scratch and no look at any part.
inline UserClass::Object *const *wholeBlock(UserClass::Object *object, int count) {
    if (object->groupOffset < 0) return nullptr;
    SharedBlock *shared = SharedBlock::of(object);
    UserClass::Object **list = shared->parts();
    return shared->live == count && shared->count == count && list[0] == object ? list : nullptr;
}
// The same for the chain's whole length, where the chain is of one
// Interpreter's classes (see flatParts).
inline UserClass::Object *const *wholeParts(const PartChain &chain, UserClass::Object *object) {
    return wholeBlock(object, chain.flatCount);
}

// The parts of an object of the chain's class, object first, when every
// one of them lies in the object's shared block and is live, the chain
// ends with the block and the chain is no longer than maxParts: then the
// walks through the class tables would find the same parts with the same
// classes. A whole block answers with its own list; otherwise the parts are
// followed into scratch. Null, with the walk left to the class tables,
// otherwise.
inline UserClass::Object *const *flatParts(const PartChain &chain, UserClass::Object *object,
                                           UserClass::Object **scratch, int maxParts, int &count) {
    count = chain.levels.size();
    if (count > maxParts || object->groupOffset < 0) return nullptr;
    if (UserClass::Object *const *list = wholeBlock(object, count)) return list;
    scratch[0] = object;
    for (int i = 1; i < count; i++) {
        UserClass::Object *below = scratch[i - 1];
        UserClass::Object *next = below->liveBase();
        if (!next || below->baseIndex == -1) return nullptr;
        scratch[i] = next;
    }
    return scratch;
}

}  // namespace UserClassScopes

}  // namespace Orvanel

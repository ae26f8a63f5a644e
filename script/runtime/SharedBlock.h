#pragma once
// The block that the parts of one object share, and the layout of a part
// in its block.
#include <cstddef>
#include <cstdint>
#include <new>

#include "script/runtime/PartStorage.h"
#include "script/runtime/UserClass.h"
#include "script/values/Variable.h"

namespace Orvanel {

// Leads a block shared by the parts of one object, followed by the list of
// its parts, most derived first: the walks over an object's parts read
// their addresses side by side there instead of following each part's link
// to the next, one load waiting for the other.
struct alignas(PartStorage::GRANULE) SharedBlock {
    int live;  // parts not yet destroyed
    int count;
    uint32_t bytes;
    // Destroyed parts that code still had entered (see UserClass::retire):
    // the block stays until they are given back too.
    int retained;

    UserClass::Object **parts() { return reinterpret_cast<UserClass::Object **>(this + 1); }
    // live and count as one word, live in the low half, for a walk that
    // compares both with one key (see PartChain::enterKey).
    uint64_t liveAndCount() const {
        return static_cast<uint32_t>(live) | static_cast<uint64_t>(static_cast<uint32_t>(count)) << 32;
    }
    static size_t headerBytes(int count) {
        const size_t bytes = sizeof(SharedBlock) + sizeof(UserClass::Object *) * static_cast<size_t>(count);
        return (bytes + PartStorage::GRANULE - 1) & ~(PartStorage::GRANULE - 1);
    }
    static SharedBlock *of(UserClass::Object *object) {
        return reinterpret_cast<SharedBlock *>(reinterpret_cast<char *>(object) - object->groupOffset);
    }
    // Where a part stands in the list; handles name the most derived part
    // nearly always.
    int positionOf(const UserClass::Object *object) {
        UserClass::Object **list = parts();
        int position = 0;
        while (position < count && list[position] != object) position++;
        return position;
    }
};

// Inline: a new object builds every part of its block with them.
inline size_t UserClass::Object::blockBytes(int numMembers, int numArrays) {
    const size_t bytes = sizeof(Object) + sizeof(Variable) * numMembers + sizeof(int) * 2 * numArrays;
    return (bytes + PartStorage::GRANULE - 1) & ~(PartStorage::GRANULE - 1);
}

inline UserClass::Object *UserClass::Object::build(void *block, int numMembers, int numArrays, int numFunctions) {
    static_assert(sizeof(Object) % alignof(Variable) == 0, "members follow the part record aligned");
    static_assert(sizeof(Variable) == Object::MEMBER_BYTES, "the ints after the members are where the record finds them");
    Object *object = new (block) Object();
    object->numMembers = static_cast<int16_t>(numMembers);
    object->numArrays = static_cast<int16_t>(numArrays);
    object->numFunctions = static_cast<int16_t>(numFunctions);
    Variable *members = object->members();
    for (int i = 0; i < numMembers; i++) new (members + i) Variable();
    return object;
}

// Inline: the release of a whole object destroys its parts' members in its
// own loop.
inline void UserClass::Object::destroyMembers() {
    // A member's release may write any memory: the count and address are
    // read once.
    Variable *const all = members();
    const int count = numMembers;
    for (int i = 0; i < count; i++) {
        Variable &member = all[i];
        // A number (most members, and every member a release spent) or a
        // null handle holds nothing for its destructor to let go: no call
        // for it.
        const bool handle = member.type > Variable::PALETTE && member.payload.handle.classID != -1 &&
                            member.payload.handle.object != -1;
        if (!handle && !member.data && !member.string) continue;
        member.~Variable();
    }
}

// A part of a shared block is marked gone before its members go, so that a
// release they make on its object stops below it, as it would at a freed
// index; its record stays readable until the block goes.
inline void UserClass::Object::destroy(Object *object) {
    if (!object) return;
    const int32_t offset = object->groupOffset;
    if (offset >= 0) object->groupOffset = FREED;
    object->destroyMembers();
    object->dropTable();
    giveBack(object, offset);
}

inline void UserClass::Object::giveBack(Object *object, int32_t offset) {
    if (offset >= 0) {
        SharedBlock *shared = reinterpret_cast<SharedBlock *>(reinterpret_cast<char *>(object) - offset);
        if (--shared->live == 0 && shared->retained == 0) PartStorage::deallocate(shared, shared->bytes);
        return;
    }
    const size_t bytes = blockBytes(object->numMembers, object->numArrays);
    object->~Object();
    PartStorage::deallocate(object, bytes);
}

}  // namespace Orvanel

#pragma once
#include <cstddef>

#include "script/runtime/PartStorage.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

// Leads a block shared by the parts of one object, followed by the list of
// its parts, most derived first: the walks over an object's parts read
// their addresses side by side there instead of following each part's link
// to the next, one load waiting for the other.
struct alignas(PartStorage::GRANULE) SharedBlock {
    int live;  // parts not yet destroyed
    int count;
    size_t bytes;

    UserClass::Object **parts() { return reinterpret_cast<UserClass::Object **>(this + 1); }
    static size_t headerBytes(int count) {
        const size_t bytes = sizeof(SharedBlock) + sizeof(UserClass::Object *) * static_cast<size_t>(count);
        return (bytes + PartStorage::GRANULE - 1) & ~(PartStorage::GRANULE - 1);
    }
    static SharedBlock *of(UserClass::Object *object) {
        return reinterpret_cast<SharedBlock *>(reinterpret_cast<char *>(object) - object->groupOffset);
    }
    // Where a part stands in the list; handles name the most derived part
    // nearly always.
    int positionOf(UserClass::Object *object) {
        UserClass::Object **list = parts();
        int position = 0;
        while (position < count && list[position] != object) position++;
        return position;
    }
};

}  // namespace Orvanel

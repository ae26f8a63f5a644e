#pragma once
// The user-class record of the class id asked for last, per thread, by the
// machine's method calls, object leaves, member reads and in-place member
// stores, and by the count steps of user-class handles: a loop over objects
// of one class asks findUserClass several times per round for the same
// answer, and this check is a third of its own cache's.
#include <cstdint>

#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

namespace MachineClassCache {

// The answer holds while neither count changes: every scope tree change
// (class entries made, filled, restored, deleted) and every class record
// change (records made, deleted or restored, base links set) bumps one of
// them, and findUserClass reads nothing else.
struct Entry {
    const Interpreter *interpreter = nullptr;
    UserClass *record = nullptr;
    int classID = -1;
    uint32_t treeVersion = 0;  // 0 is never current
    uint32_t classVersion = 0;
};
inline constinit thread_local Entry last = {};

// findUserClass, answered from the last lookup while that holds.
[[gnu::always_inline]] inline UserClass *find(Interpreter *interpreter, int classID) {
    Entry &cached = last;
    const uint32_t tree = NameSpace::treeVersion(), classes = UserClass::classVersion();
    if (cached.classID == classID && cached.interpreter == interpreter && cached.treeVersion == tree &&
        cached.classVersion == classes)
        return cached.record;
    UserClass *record = findUserClass(interpreter, classID);
    if (record) cached = Entry{interpreter, record, classID, tree, classes};
    return record;
}

}  // namespace MachineClassCache
}  // namespace Orvanel

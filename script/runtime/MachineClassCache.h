#pragma once
// The user-class record of the class id the machine's method calls and
// object leaves asked for last, per thread: a loop of method calls on one
// class asks findUserClass twice per call for the same answer.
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

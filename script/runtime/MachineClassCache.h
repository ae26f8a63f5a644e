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
// The class of the last keptAny answer that the last lookup did not give:
// the copies and member reads of a loop over objects of two or three
// classes by turns (a list node and its list, a disc and its peg) find the
// one their method calls do not look up here.
inline constinit thread_local Entry other = {};

// The record of an entry that answers for classID now, else null.
[[gnu::always_inline]] inline UserClass *answer(const Entry &cached, const Interpreter *interpreter, int classID) {
    if (cached.classID == classID && cached.interpreter == interpreter &&
        cached.treeVersion == NameSpace::treeVersion() && cached.classVersion == UserClass::classVersion()) {
        // Only a found record is kept: a caller's test of the answer then
        // follows only the miss.
        if (!cached.record) __builtin_unreachable();
        return cached.record;
    }
    return nullptr;
}

// The record of the last lookup when it was of classID and still holds,
// else null, without asking the tables: a caller whose only other way is a
// call keeps that call off its common path.
[[gnu::always_inline]] inline UserClass *kept(const Interpreter *interpreter, int classID) {
    return answer(last, interpreter, classID);
}

// kept, else the other entry's record, else null.
[[gnu::always_inline]] inline UserClass *recent(const Interpreter *interpreter, int classID) {
    if (UserClass *record = kept(interpreter, classID)) return record;
    return answer(other, interpreter, classID);
}

// recent, else findUserClass's own kept answer (which then becomes the
// other entry), else null; without a call either way.
[[gnu::always_inline]] inline UserClass *keptAny(const Interpreter *interpreter, int classID) {
    if (UserClass *record = recent(interpreter, classID)) return record;
    UserClass *record = keptUserClass(interpreter, classID);
    if (record) other = Entry{interpreter, record, classID, NameSpace::treeVersion(), UserClass::classVersion()};
    return record;
}

// findUserClass, answered from the last lookup while that holds.
[[gnu::always_inline]] inline UserClass *find(Interpreter *interpreter, int classID) {
    if (UserClass *record = kept(interpreter, classID)) return record;
    const uint32_t tree = NameSpace::treeVersion(), classes = UserClass::classVersion();
    UserClass *record = findUserClass(interpreter, classID);
    if (record) last = Entry{interpreter, record, classID, tree, classes};
    return record;
}

}  // namespace MachineClassCache
}  // namespace Orvanel

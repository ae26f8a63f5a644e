#pragma once
// The user-class record of a class id for the machine's method calls,
// object leaves, member reads and in-place member stores, and for the count
// steps of user-class handles: a loop over objects of a few classes asks
// for the same records several times per round, and the Interpreter's
// ClassRecordTable answers those in one probe without a call.
#include "script/runtime/ClassEntry.h"
#include "script/runtime/ClassRecordTable.h"
#include "script/runtime/Interpreter.h"

namespace Orvanel {

namespace MachineClassCache {

// The record of the last lookup while it still answers for classID, else
// null, without asking the tables: a caller whose only other way is a call
// keeps that call off its common path.
[[gnu::always_inline]] inline UserClass *kept(const Interpreter *interpreter, int classID) {
    return interpreter->classRecords.last(classID);
}

// kept, else the table's record for classID, else null; without a call.
[[gnu::always_inline]] inline UserClass *recent(Interpreter *interpreter, int classID) {
    return interpreter->classRecords.kept(classID);
}

// recent, else findUserClass's own kept answer (which the table then
// keeps), else null; without a call either way: a class that only other
// code has looked up so far is found too.
[[gnu::always_inline]] inline UserClass *keptAny(Interpreter *interpreter, int classID) {
    if (UserClass *record = recent(interpreter, classID)) return record;
    const uint32_t stamp = ClassStamp::current();
    UserClass *record = keptUserClass(interpreter, classID);
    if (record) interpreter->classRecords.keep(classID, record, stamp);
    return record;
}

// findUserClass, whose answer the table then keeps; out of line, as the
// walk of the tables is.
[[gnu::noinline]] inline UserClass *findAndKeep(Interpreter *interpreter, int classID) {
    const uint32_t stamp = ClassStamp::current();
    UserClass *record = findUserClass(interpreter, classID);
    if (record) interpreter->classRecords.keep(classID, record, stamp);
    return record;
}

// findUserClass, answered from the table while that holds.
[[gnu::always_inline]] inline UserClass *find(Interpreter *interpreter, int classID) {
    if (UserClass *record = recent(interpreter, classID)) return record;
    return findAndKeep(interpreter, classID);
}

}  // namespace MachineClassCache
}  // namespace Orvanel

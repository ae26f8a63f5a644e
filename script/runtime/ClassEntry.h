#pragma once
// Where a script class id leads: the class entry in its declaring scope, and
// the class record. Both are read on every object operation of the machine,
// so they are inline; they read the scope table as it stands now, so no
// change of scopes, classes or the class table can leave them stale.
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"

namespace Orvanel {

// The entry of the class with that symbol id; null for a negative id or one
// whose scope or entry does not exist (ids may come from stale handles).
inline NameSpace::ClassEntry *findClassEntry(Interpreter *interpreter, int classID) {
    if (!interpreter || classID < 0) return nullptr;
    const int scope = NameSpace::scopeOf(classID), index = NameSpace::indexOf(classID);
    if (scope >= interpreter->nameSpaces.size()) return nullptr;
    NameSpace *declaring = interpreter->nameSpaces[scope];
    if (!declaring || index >= declaring->classes.size()) return nullptr;
    return &declaring->classes[index];
}

// A class id leads to its record through four tables one after another
// (scope table, declaring scope, its class list, class table), and a method
// call looks its class up several times. The last records found are kept
// per thread, each with what could make it wrong: the Interpreter, the
// scope-tree version (every scope made, filled, restored or deleted, and
// every change of the scope table, moves it; class entries live in scopes),
// the scope table's length (emptied at once when an Interpreter is cleared)
// and the class-table slot, which must still hold the record (the table is
// emptied slot by slot before its records are deleted). Nulls are never kept.
struct UserClassLookup {
    const Interpreter *interpreter;
    UserClass *record;
    int classID;
    int slot;
    uint32_t treeVersion;
};
static constexpr int USER_CLASS_LOOKUPS = 32;
inline constinit thread_local UserClassLookup userClassLookups[USER_CLASS_LOOKUPS] = {};

// The record of the class with that symbol id; null when none.
inline UserClassLookup &userClassLookup(int classID) {
    const uint32_t hash = static_cast<uint32_t>(classID) ^ (static_cast<uint32_t>(classID) >> NameSpace::SCOPE_BITS);
    return userClassLookups[hash % USER_CLASS_LOOKUPS];
}

// The record findUserClass kept for the class id while it still holds;
// null otherwise, without asking the tables: a caller that reads objects
// of several classes by turns finds each without a call.
[[gnu::always_inline]] inline UserClass *keptUserClass(const Interpreter *interpreter, int classID) {
    const UserClassLookup &cached = userClassLookup(classID);
    if (cached.interpreter == interpreter && cached.classID == classID &&
        cached.treeVersion == NameSpace::treeVersion() &&
        NameSpace::scopeOf(classID) < interpreter->nameSpaces.size() && cached.slot < interpreter->userClasses.size() &&
        interpreter->userClasses[cached.slot] == cached.record) {
        if (!cached.record) __builtin_unreachable();  // only found records are kept
        return cached.record;
    }
    return nullptr;
}

inline UserClass *findUserClass(Interpreter *interpreter, int classID) {
    if (UserClass *record = keptUserClass(interpreter, classID)) return record;
    const uint32_t version = NameSpace::treeVersion();
    NameSpace::ClassEntry *entry = findClassEntry(interpreter, classID);
    if (!entry || entry->userClass < 0 || entry->userClass >= interpreter->userClasses.size()) return nullptr;
    UserClass *record = interpreter->userClasses[entry->userClass];
    if (record) userClassLookup(classID) = UserClassLookup{interpreter, record, classID, entry->userClass, version};
    return record;
}

}  // namespace Orvanel

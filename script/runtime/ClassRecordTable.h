#pragma once
// The class records an Interpreter's machine has looked up, by class id:
// every count step of a user-class handle, member read, method call and
// object leave asks for one, and most ask for the record asked for just
// before, or for one of a few classes by turns. The last two answers are
// checked first, then a slot of a small table; each against one count of
// what could have changed the answer since (ClassStamp).
//
// The table belongs to its Interpreter, so that the threads that run its
// scripts (one at a time, see InterpreterLock) share it like the counts it
// serves, and a lookup compares no Interpreters.
#include <cstdint>

#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassStamp.h"

namespace Orvanel {

class UserClass;

class ClassRecordTable {
public:
    // The last record kept while it answers for classID, else null.
    [[gnu::always_inline]] UserClass *last(int classID) const { return answer(lastFound, classID); }

    // last, else the answer before it, else the record kept in classID's
    // slot while it answers; that one then becomes the last, and the last
    // the one before. A call with objects of two classes (a method of one
    // class taking an object of another, a recursion over two parameters)
    // asks for the two by turns: the answer before the last then finds the
    // other one without the slot's hash and without moving anything.
    [[gnu::always_inline]] UserClass *kept(int classID) {
        if (UserClass *record = answer(lastFound, classID)) return record;
        if (UserClass *record = answer(otherFound, classID)) return record;
        const Slot &slot = slots[slotOf(classID)];
        UserClass *record = answer(slot, classID);
        if (record) {
            otherFound = lastFound;
            lastFound = slot;
        }
        return record;
    }

    // Keeps record, found for classID while the stamp was found (read
    // before the lookup, so that a change during it is not hidden), as the
    // last answer and in its slot.
    void keep(int classID, UserClass *record, uint32_t found) {
        otherFound = lastFound;
        lastFound = Slot{classID, found, record};
        slots[slotOf(classID)] = lastFound;
    }

    // Forgets every record: the Interpreter's scope table is emptied or
    // refilled, which the stamp alone may not show.
    void clear() {
        lastFound = Slot();
        otherFound = Slot();
        for (Slot &slot : slots) slot = Slot();
    }

private:
    struct Slot {
        int classID = -1;
        uint32_t stamp = 0;  // 0 is never current
        UserClass *record = nullptr;
    };
    [[gnu::always_inline]] static UserClass *answer(const Slot &slot, int classID) {
        if (slot.classID == classID && slot.stamp == ClassStamp::current()) {
            // Only found records are kept: a caller's test of the answer
            // then follows only the miss.
            if (!slot.record) __builtin_unreachable();
            return slot.record;
        }
        return nullptr;
    }
    // A power of two: programs with more classes than this in use by turns
    // are rare, and a miss costs one walk of the tables.
    static constexpr int SLOTS = 64;
    // Classes of one scope differ in the index bits, classes of different
    // scopes in the scope bits: both go into the slot.
    [[gnu::always_inline]] static uint32_t slotOf(int classID) {
        const uint32_t id = static_cast<uint32_t>(classID);
        return (id ^ (id >> NameSpace::SCOPE_BITS)) & (SLOTS - 1);
    }
    Slot lastFound;
    // The last answer before lastFound (or one kept earlier still; each is
    // checked like any slot, so an older one only answers less often).
    Slot otherFound;
    Slot slots[SLOTS];
};

}  // namespace Orvanel

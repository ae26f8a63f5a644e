#pragma once
// User-class objects in the machine's handlers: the object of an operation,
// found from its handle inline (the object and method handlers run it once
// or twice per method call) with the refusals, which build a description of
// the value, out of line; the push of an object whose handle the slot
// already holds; and the member reads in place. The member store that runs
// without entering is in MachineMemberStore.h.
#include <exception>

#include "script/runtime/ClassEntry.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Machine.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/MachineClassCache.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Stack.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassInline.h"
#include "script/values/HandleCounts.h"
#include "script/values/NumberArithmetic.h"
#include "script/values/UserArray.h"
#include "script/values/VariableOperators.h"

namespace Orvanel {

namespace MachineObjects {

// Array `id` of an int key; null for every other id or key.
inline UserArray *arrayOfKey(Interpreter *interpreter, int id, const Variable &key) {
    if (key.type != Variable::INT || static_cast<unsigned>(id) >= static_cast<unsigned>(interpreter->userArrays.size()))
        return nullptr;
    return interpreter->userArrays[id];
}

// The element of a vector array (below: of array `id`) at an int key inside
// it, read and written in place; null for every other array, key or index
// (a packed array has no Variables), which take readPacked or writePacked or
// the array's own method and its message. A null array has no element.
inline Variable *vectorElement(UserArray *array, const Variable &key) {
    if (key.type != Variable::INT || !array || array->type != UserArray::VECTOR) return nullptr;
    Vector<Variable> &values = array->plainValues();
    if (static_cast<unsigned>(key.scalar.i) >= static_cast<unsigned>(values.size())) return nullptr;
    Variable *element = &values[key.scalar.i];
    // A vector that holds the key's index has storage: telling the compiler
    // so spares every caller its test of the answer on the found path.
    if (!element) __builtin_unreachable();
    return element;
}
inline Variable *vectorElement(Interpreter *interpreter, int id, const Variable &key) {
    return vectorElement(arrayOfKey(interpreter, id, key), key);
}

// The packed number of type T at index copied onto target, which holds no
// object, as the copy of its Variable, and value stored there where it is
// of that type; false, with nothing changed, where the array keeps no such
// number there (only a vector packed with T has any).
template <class T>
[[gnu::always_inline]] inline bool readNumber(UserArray &array, unsigned index, Variable &target) {
    const Vector<T> &store = array.packedStore<T>();
    if (index >= static_cast<unsigned>(store.size())) return false;
    UserArray::putNumber(target, store[index]);
    return true;
}
template <class T>
[[gnu::always_inline]] inline bool writeNumber(UserArray &array, unsigned index, const Variable &value) {
    Vector<T> &store = array.packedStore<T>();
    if (value.type != UserArray::packedTag<T> || index >= static_cast<unsigned>(store.size())) return false;
    store[index] = UserArray::numberOf<T>(value);
    return true;
}

// readNumber and writeNumber at a key, of either packed type: the read for
// the array an int key found (arrayOfKey, null: none), which a read that
// has just missed a vector's element passes on rather than look it up
// again, the store for array `id`; false, with nothing changed, for every
// other array, key or index. Doubles are looked for first where elements
// are read: number arrays that are read in long loops hold doubles far
// more often than ints. A store tests the value's type first, which leaves
// one store to look at.
[[gnu::always_inline]] inline bool readPacked(UserArray *array, const Variable &key, Variable &target) {
    const unsigned index = static_cast<unsigned>(key.scalar.i);
    return array && (readNumber<double>(*array, index, target) || readNumber<int32_t>(*array, index, target));
}
[[gnu::always_inline]] inline bool writePacked(Interpreter *interpreter, int id, const Variable &key,
                                               const Variable &value) {
    UserArray *array = arrayOfKey(interpreter, id, key);
    const unsigned index = static_cast<unsigned>(key.scalar.i);
    return array && (writeNumber<int32_t>(*array, index, value) || writeNumber<double>(*array, index, value));
}

// The handle of an object whose part is read off the stack, taken out of
// its slot while the part is copied: the push of the part writes over that
// slot, and the handle may be the object's last reference (the result of a
// call, `mk(1).t`), so releasing it there would free the object before its
// member is read. The slot is left an int; the reference goes when the
// keeper does, after the copy, also when the read fails.
class HeldObject {
public:
    HeldObject(Variable &slot, Interpreter *interpreter) : interpreter(interpreter) {
        if (slot.type != Variable::USER_CLASS) return;
        handle = slot.payload.handle;
        held = true;
        slot.type = Variable::INT;
        slot.scalar.i = 0;
    }
    // A release that fails while an error already unwinds is dropped: the
    // first error is the one to report.
    ~HeldObject() noexcept(false) {
        if (!held) return;
        if (!std::uncaught_exceptions()) {
            HandleCounts::releaseUser(interpreter, handle);
            return;
        }
        try {
            HandleCounts::releaseUser(interpreter, handle);
        } catch (...) {
        }
    }
    HeldObject(const HeldObject &) = delete;
    HeldObject &operator=(const HeldObject &) = delete;

private:
    Interpreter *interpreter;
    Variable::Handle handle{};
    bool held = false;
};

// Throws "Machine::<handler>(): "<value>" is <what>".
[[noreturn, gnu::cold]] void refuse(const char *handler, const Variable &value, const char *what);

// Whether the slot just above the top holds the very handle of the
// user-class value: the same class, object and generation. Both that slot
// and the value count as references of the object, so its count is at
// least two and releasing one of them never makes it pending.
[[gnu::always_inline]] inline bool sameObjectAbove(VariableStack &stack, const Variable &value) {
    return stack.hasRoom(1) && UserArray::sameHandle(stack.get(-1), value);
}


// The one part of a live object of a class without a base, named by a
// handle: that part carries the object's whole count. Null for every other
// handle (null, stale, of a class with bases, or with no scopes left).
[[gnu::always_inline]] inline UserClass::Object *onlyPart(Interpreter *interpreter, const Variable::Handle &handle) {
    if (handle.classID == -1 || handle.object == -1 || interpreter->nameSpaces.size() == 0) return nullptr;
    UserClass *record = MachineClassCache::find(interpreter, handle.classID);
    if (!record || record->baseClassID != -1) return nullptr;
    return UserClassScopes::restoredPart(record, handle.object, handle.instance);
}

// The one part of the object that value's handle names when releasing that
// handle leaves the object other references: the release then lowers a
// count and does nothing else, before or after any retain. Null otherwise
// (a last reference may free the object or queue its destructor).
[[gnu::always_inline]] inline UserClass::Object *sharedPart(Interpreter *interpreter, const Variable &value) {
    if (value.type != Variable::USER_CLASS) return nullptr;
    UserClass::Object *part = onlyPart(interpreter, value.payload.handle);
    return part && !part->dying && part->references >= 2 ? part : nullptr;
}

// memberThrough for a handle whose class record must be looked up, or whose
// part of class classID is a base part.
[[gnu::noinline]] inline Variable *memberLookedUp(const Variable::Handle &handle, Interpreter *interpreter,
                                                 int classID, int memberID) {
    UserClass *record = MachineClassCache::find(interpreter, handle.classID);
    return record ? record->liveMember(classID, NameSpace::indexOf(memberID), handle.object, handle.instance)
                  : nullptr;
}

// memberArray's counterpart of memberLookedUp: the id of the member array,
// or -1.
[[gnu::noinline]] inline int arrayLookedUp(const Variable::Handle &handle, Interpreter *interpreter, int classID,
                                           int memberID) {
    UserClass *record = MachineClassCache::find(interpreter, handle.classID);
    return record ? record->liveArrayID(classID, NameSpace::indexOf(memberID), handle.object, handle.instance) : -1;
}

// The live part of class classID that handle names where the record kept
// for the handle's class (MachineClassCache::keptAny) is that class itself,
// the common case of a member read, found without a call. record is the
// record of the handle's class where the caller knows it already, else
// null; it comes back as that record, or null where the part must be looked
// up out of line (no record kept, or a base part). The part is null also
// for a null or stale handle.
[[gnu::always_inline]] inline UserClass::Object *keptOwnPart(const Variable::Handle &handle, Interpreter *interpreter,
                                                             int classID, UserClass *&record) {
    if (!record || record->classID != handle.classID) record = MachineClassCache::keptAny(interpreter, handle.classID);
    if (!record || record->classID != classID) [[unlikely]] {
        record = nullptr;
        return nullptr;
    }
    return HandleCounts::livePart(record, handle);
}

// Member memberID of a live part of record's class, null where the part
// has no such member.
[[gnu::always_inline]] inline Variable *memberOf(UserClass *record, UserClass::Object *part, int memberID) {
    const int member = NameSpace::indexOf(memberID);
    return member < record->memberVariables.size() && member < part->numMembers ? &part->members()[member] : nullptr;
}

// memberThrough past its common case: a handle whose class record is not
// kept, or whose part of class classID is a base part. A base part is
// reached from the object's own part, through its shared block's link
// where it has one, without a second lookup of the class or the object.
// record is the kept record of the handle's class, or null.
[[gnu::noinline]] inline Variable *memberAbove(const Variable::Handle &handle, Interpreter *interpreter, int classID,
                                              int memberID, UserClass *record) {
    if (!record) return memberLookedUp(handle, interpreter, classID, memberID);
    UserClass::Object *part = HandleCounts::livePart(record, handle);
    for (int steps = 0; part && steps < UserClass::MAX_PART_WALK; steps++) {
        part = UserClass::nextPart(record, part);
        if (part && record->classID == classID) return memberOf(record, part, memberID);
    }
    return nullptr;
}

// The member that `pushvar id; pushmember classID, memberID` reads in place
// (UserClass::liveMember), null when the variable holds no live object of
// a class with that part. An object whose class record is kept
// (MachineClassCache::keptAny), the common case, is read without a call,
// and a base part of it with one call that looks nothing up (memberAbove).
// record is the record of the holder's class where the caller knows it
// already (the read before it in one handler, as `a.x - b.x` reads), else
// null, and comes back as the kept record of the holder's class, or null.
[[gnu::always_inline]] inline Variable *memberThrough(const Variable &holder, Interpreter *interpreter, int classID,
                                                      int memberID, UserClass *&record) {
    if (holder.type != Variable::USER_CLASS) return nullptr;
    const Variable::Handle &handle = holder.payload.handle;
    if (!record || record->classID != handle.classID) record = MachineClassCache::keptAny(interpreter, handle.classID);
    if (!record || record->classID != classID) [[unlikely]]
        return memberAbove(handle, interpreter, classID, memberID, record);
    UserClass::Object *object = HandleCounts::livePart(record, handle);
    return object ? memberOf(record, object, memberID) : nullptr;
}
[[gnu::always_inline]] inline Variable *memberThrough(const Variable &holder, Interpreter *interpreter, int classID,
                                                      int memberID) {
    UserClass *record = nullptr;
    return memberThrough(holder, interpreter, classID, memberID, record);
}

// Member array memberID of the part of class classID of the object a
// handle names, as `o.items[i]`, `o.items.size()` and `o.byName.check(k)`
// reach it: the array (null where the value holds no live object of a class
// with that part, or the id names no array), its id (-1 then), and the
// part the handle names with the record of its class, where found without a
// call (see keptOwnPart: a kept record and the object's own part, the common
// case), else both null. The part, found once, is what the handle's release
// lowers (releaseHolder), so that no use looks the object up twice.
struct MemberArray {
    UserArray *array = nullptr;
    int id = -1;
    UserClass::Object *part = nullptr;
    UserClass *record = nullptr;
};
[[gnu::always_inline]] inline MemberArray memberArray(const Variable &holder, Interpreter *interpreter, int classID,
                                                      int memberID) {
    MemberArray found;
    if (holder.type != Variable::USER_CLASS) return found;
    const Variable::Handle &handle = holder.payload.handle;
    found.part = keptOwnPart(handle, interpreter, classID, found.record);
    const int member = NameSpace::indexOf(memberID);
    if (!found.record) [[unlikely]]
        found.id = arrayLookedUp(handle, interpreter, classID, memberID);
    else if (found.part && member < found.record->memberArrays.size() && member < found.part->numArrays)
        found.id = found.part->arrayIDs()[member];
    found.array = interpreter->getUserArray(found.id);
    return found;
}

// The handle in slot gives up its reference where that only lowers a
// count, the object keeping others, so that no destructor can run: the slot
// is left an int, ready to take a copy of what was read from the object in
// place. False, with nothing changed, for every other value and for a last
// reference (a call's result, `mk(1).t`), which the reads keep while they
// copy (HeldObject).
//
// record is the record of the slot's class where the caller has it at hand
// (memberThrough's, read through the same handle just before), else null.
[[gnu::always_inline]] inline bool releaseShared(Interpreter *interpreter, Variable &slot,
                                                 UserClass *record = nullptr) {
    if (slot.type != Variable::USER_CLASS) return false;
    const Variable::Handle &handle = slot.payload.handle;
    if (!record) record = MachineClassCache::keptAny(interpreter, handle.classID);
    if (!record || !record->dropReference(handle.object, handle.instance)) return false;
    slot.type = Variable::INT;
    return true;
}

// releaseShared for the handle in slot that found was read through, its
// part at hand where memberArray found it: the count is lowered on that
// part at once, without a second lookup of the object.
[[gnu::always_inline]] inline bool releaseHolder(Interpreter *interpreter, Variable &slot, const MemberArray &found) {
    UserClass::Object *part = found.part;
    if (!part) [[unlikely]]
        return releaseShared(interpreter, slot, found.record);
    if (!UserClass::countsAlone(part) || part->references <= 1 || part->dying) return false;
    part->references--;
    slot.type = Variable::INT;
    return true;
}

// The part a handle names as the value comparison finds it: null for a
// null handle, a gone class, a free index or a stale generation. A handle
// of the record's own class inside its table is told inline; any other
// goes through getObjectPointer, whose walk and message for an index past
// the table stay its own.
inline const UserClass::Object *comparedPart(UserClass *record, const Variable::Handle &handle) {
    if (!record || handle.classID < 0 || handle.object == -1) return nullptr;
    const bool inTable = static_cast<uint32_t>(handle.object) < static_cast<uint32_t>(record->objects.size());
    if (record->classID == handle.classID && inTable) return HandleCounts::livePart(record, handle);
    return record->getObjectPointer(handle.classID, handle.object, handle.instance);
}

// identityTest for two handles, out of line: the comparisons inline in
// every comparison handler stay as short as the NULL test.
bool sameObjects(Interpreter *interpreter, const Variable::Handle &left, const Variable::Handle &right, int op,
                 int &same);

// `a == b` and `a != b` (operations family EQ and NE) of a user-class
// handle against the int 0 (`o == NULL`) or against another handle: the
// same answer as the value comparison, which compares the parts the two
// name (none for NULL), without its calls. same is 1 where they name the
// same part. False, with same untouched, for every other pair and for a
// left class with its own operator function for the comparison, which
// take the value comparison.
template <int family>
inline bool identityTest(Interpreter *interpreter, const Variable &left, const Variable &right, int &same) {
    if constexpr (family != OP_EQ && family != OP_NE) {
        return false;
    } else {
        if (left.type != Variable::USER_CLASS) return false;
        constexpr int op = family == OP_EQ ? VariableOperators::USER_EQUAL : VariableOperators::USER_NOT_EQUAL;
        if (right.type != Variable::INT || right.scalar.i != 0) {
            if (right.type != Variable::USER_CLASS) return false;
            return sameObjects(interpreter, left.payload.handle, right.payload.handle, op, same);
        }
        const Variable::Handle &handle = left.payload.handle;
        if (handle.classID < 0) {
            same = 1;
            return true;
        }
        UserClass *record = MachineClassCache::find(interpreter, handle.classID);
        if (record && record->operators[op] != -1) return false;
        same = comparedPart(record, handle) == nullptr;
        return true;
    }
}

// left op= right for two doubles, the operation by its place in its family
// of five (mul, div, mod, add, sub); false for mod, which is not taken.
[[gnu::always_inline]] inline bool combineDoubles(int family, double &left, double right) {
    switch (family) {
        case 0: left *= right; return true;
        case 1: left /= right; return true;
        case 3: left += right; return true;
        case 4: left -= right; return true;
        default: return false;
    }
}

// A push of the double source, with value as its number, written to a
// dead stack slot: over a value that holds no reference only the tag and
// the number, all that a double's reader looks at; over any other by set,
// which releases what the slot held.
[[gnu::always_inline]] inline void writeDouble(Variable &slot, const Variable &source, double value,
                                               Interpreter *interpreter) {
    if (slot.type > Variable::PALETTE) [[unlikely]]
        slot.set(source, interpreter);
    slot.type = Variable::DOUBLE;
    slot.payload.d = value;
}

// `pushvar o; pushmember c, m` with a double member (first) read in place,
// most often combined with a second one or with a variable and stored at
// once, as in `d = a.x - b.x` or `f = o.m * k`:
//   pushvar o; pushmember c, m; pushvar p; pushmember d, n; <op>; popvar v
//   pushvar o; pushmember c, m; <op>v x (or <op>c k); popvar v
// which run here as one, when all are doubles and v holds a double, with
// the stack slots written as the operations write them; otherwise the
// double is pushed. word is the operation after the read; the words run
// past it come back (0 where only the double was pushed). record is the
// record first was read through, or null. The constants come from the
// Interpreter (the form with one is the rarer), which keeps every argument
// in a register.
inline bool combinesDouble(int op) { return op == OP_PUSHVAR || (op >= OP_MULV && op <= OP_SUBC); }
[[gnu::noinline]] inline int readDoubles(const int *word, VariableStack &stack, Variable **variables,
                                        Interpreter *interpreter, const Variable &first, UserClass *record) {
    const auto member = [&](int id, int classID, int memberID) {
        return memberThrough(variables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)], interpreter, classID,
                             memberID, record);
    };
    const int op = opcodeOf(word[0]);
    if (stack.hasRoom(2)) {
        Variable *target = nullptr;
        const Variable *second = nullptr;
        int family = -1, length = 0;
        if (op == OP_PUSHVAR && opcodeOf(word[2]) == OP_PUSHMEMBER && opcodeOf(word[5]) >= OP_MUL &&
            opcodeOf(word[5]) <= OP_SUB && opcodeOf(word[6]) == OP_POPVAR) {
            second = member(word[1], word[3], word[4]);
            family = opcodeOf(word[5]) - OP_MUL;
            target = &variables[NameSpace::scopeOf(word[7])][NameSpace::indexOf(word[7])];
            length = 8;
        } else if (op >= OP_MULV && op <= OP_SUBC && opcodeOf(word[2]) == OP_POPVAR) {
            const bool constant = op >= OP_MULC;
            second = constant ? &interpreter->constants.get()[word[1]] : &variables[NameSpace::scopeOf(word[1])][NameSpace::indexOf(word[1])];
            family = op - (constant ? OP_MULC : OP_MULV);
            target = &variables[NameSpace::scopeOf(word[3])][NameSpace::indexOf(word[3])];
            length = 4;
        }
        double result = first.payload.d;
        if (second && second->type == Variable::DOUBLE && target->type == Variable::DOUBLE &&
            combineDoubles(family, result, second->payload.d)) {
            Variable *above = &stack.get(-1);
            writeDouble(above[0], first, result, interpreter);
            if (length == 8) writeDouble(above[1], *second, second->payload.d, interpreter);
            target->payload.d = result;
            return length;
        }
    }
    stack.push().set(first, interpreter);
    return 0;
}

// `popvar` of a value read in place into target, as the pop copies it,
// where the copy runs no destructor: a handle's copy that only moves counts
// (HandleCounts::copyOnto), or any value without a reference over one
// without. False, with nothing changed, for every other pair.
[[gnu::always_inline]] inline bool storeQuietly(Variable &target, const Variable &value, Interpreter *interpreter) {
    if (HandleCounts::copyOnto(target, value, interpreter)) return true;
    if (target.type > Variable::PALETTE || value.type > Variable::PALETTE) return false;
    MachineActivation::copyNumber(target, value, interpreter);
    return true;
}

// Whether a dead slot above the top holds no object (a null handle holds
// none) once a handle there has given up its reference where that only
// lowers a count (see releaseShared): a store that skips the push into that
// slot leaves no counted copy behind, as a loop that pushed and popped
// there would keep one for good.
[[gnu::always_inline]] inline bool deadSlotFree(Interpreter *interpreter, Variable &slot) {
    if (slot.type <= Variable::PALETTE) return true;
    const Variable::Handle &handle = slot.payload.handle;
    if (slot.type == Variable::USER_CLASS && (handle.classID == -1 || handle.object == -1)) return true;
    return releaseShared(interpreter, slot);
}

// The push of a member read in place onto the slot above the top.
[[gnu::always_inline]] inline void pushMember(VariableStack &stack, const Variable &member, Interpreter *interpreter) {
    Variable &slot = stack.push();
    if (!HandleCounts::copyOnto(slot, member, interpreter)) MachineActivation::copyNumber(slot, member, interpreter);
}

// readMembers past its first member, word at the operation after it, where
// that is a further pushmember or a popvar (see readMembers): the words run
// past word. Past its push it goes on to a member read through a further
// variable, as the other operand of a comparison or an operation on a
// chain's member (`a.p.x - b.p.x`) is. record is the
// record of the class the first member was read through. Each further read
// through a variable takes that of the read through a variable before as
// its guess, and each step of a chain that of the step before, which a read
// of the same shape through another object (`o.team == e.team`, `o.p.x -
// e.p.x`) finds at once; a further read goes on only after a push that
// released nothing, which ran no code.
[[gnu::noinline]] inline int readOn(const int *word, VariableStack &stack, Variable **variables,
                                    Interpreter *interpreter, const Variable *member, UserClass *record) {
    const int *next = word;
    UserClass *step = nullptr;
    for (;;) {
        while (opcodeOf(next[0]) == OP_PUSHMEMBER) {
            const Variable *further = memberThrough(*member, interpreter, next[1], next[2], step);
            if (!further) break;
            member = further;
            next += 3;
        }
        const int read = static_cast<int>(next - word);
        const int op = opcodeOf(next[0]);
        if (member->type == Variable::DOUBLE && combinesDouble(op))
            return read + readDoubles(next, stack, variables, interpreter, *member, record);
        if (op == OP_POPVAR && stack.hasRoom(1) && deadSlotFree(interpreter, stack.get(-1)) &&
            storeQuietly(variables[NameSpace::scopeOf(next[1])][NameSpace::indexOf(next[1])], *member, interpreter))
            return read + 2;
        // A further read is `pushvar o; pushmember c, m`: the pushvar's
        // operand is there, and so is the word after it, as a run of
        // straight code ends in a jump or a return.
        if (op != OP_PUSHVAR || opcodeOf(next[2]) != OP_PUSHMEMBER || stack.above().type > Variable::PALETTE) {
            pushMember(stack, *member, interpreter);
            return read;
        }
        pushMember(stack, *member, interpreter);
        const Variable *further = memberThrough(variables[NameSpace::scopeOf(next[1])][NameSpace::indexOf(next[1])],
                                                interpreter, next[3], next[4], record);
        if (!further) return read;
        member = further;
        next += 5;
    }
}

// `pushvar o; pushmember c, m` reads the member in place: the copy of the
// handle would only be counted and released again. So does each further
// pushmember of a chain, `o.p.m`: the objects on the way are held by the
// members read, and nothing runs between (readOn, which also takes a
// member read through another variable right after). Inline in the
// handler, as the
// read of one member is most of what a method of a linked structure does;
// a double that an operation readDoubles takes follows goes on to it, and
// a `popvar v` after the read stores into v at once where the push's slot
// holds no object (deadSlotFree) and the store runs no destructor
// (storeQuietly): the value in the dead slot is seen by nothing else. The
// words run past pc (the push's operand), or 0 when the read is not in
// place, which leaves the operations to run one by one with their
// messages; a chain stops before a member it cannot read in place.
[[gnu::always_inline]] inline int readMembers(const int *pc, VariableStack &stack, Variable **variables,
                                              Interpreter *interpreter) {
    UserClass *record = nullptr;
    const Variable *first = memberThrough(variables[NameSpace::scopeOf(pc[0])][NameSpace::indexOf(pc[0])],
                                          interpreter, pc[2], pc[3], record);
    if (!first) return 0;
    const int op = opcodeOf(pc[4]);
    if (first->type == Variable::DOUBLE && combinesDouble(op))
        return 4 + readDoubles(pc + 4, stack, variables, interpreter, *first, record);
    if (op == OP_PUSHMEMBER || op == OP_POPVAR)
        return 4 + readOn(pc + 4, stack, variables, interpreter, first, record);
    pushMember(stack, *first, interpreter);
    return 4;
}

}  // namespace MachineObjects

inline UserClass *Machine::objectClass(const Variable &value, int classID, bool checkClass) {
    UserClass *record = value.type == Variable::USER_CLASS
                            ? MachineClassCache::find(interpreter, value.payload.handle.classID)
                            : nullptr;
    if (!record) MachineObjects::refuse("run", value, "not a user class");
    // By the value's class alone: a freed or null object of a fitting class
    // goes on to the entry or the leave, which name it with their own messages.
    if (checkClass && !record->derivesFrom(classID)) MachineObjects::refuse("run", value, "not a suitable user class");
    return record;
}

}  // namespace Orvanel

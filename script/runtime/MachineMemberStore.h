#pragma once
// The member store through an object that runs without entering it: the
// machine's handlers of `pushvar o; enterobject` and `enterobject` try it
// first (see MemberStore).
#include <array>
#include <cstdint>

#include "script/runtime/MachineMapEntries.h"
#include "script/runtime/MachineStoreValues.h"

namespace Orvanel {

namespace MachineObjects {

// A store to a member through an object, `o.m = y`, `o.m op= y`, `o.m++`,
// compiles to `enterobject C; ...; <store to m>; leaveobject C` with the
// handle on the stack: the entry installs the object's storage as the class
// scope's, so that the code between reads and writes m as a variable, and
// the leave puts back what was installed before. A store whose value is a
// number computed from numbers (variables, constants, the registers and
// members read through handles, combined by the binary operations) and
// whose object has no base can't tell whether the object was entered: it
// runs here on the object's members, with every effect the entry and the
// leave would have left behind:
// - the class's current object, generation and most-derived link, and the
//   storage installed for the object that was current before;
// - the object's entry count and the instance stack, back as they were;
// - the handle, popped as the leave pops it (its dead slot still holds it);
//   a store through a variable does not push it where the slot the push
//   would write holds no object: the counted copy would only stay behind
//   in the dead slot;
// - the stack slots the computation writes, written as it writes them, or
//   for doubles computed in registers left with the numbers they held.
// Nothing between the entry and the leave of such a store runs script code
// (an operator of a class takes objects, a number never) or releases an
// object, so nothing else could see the difference. Anything else answers 0
// before anything observable changed, and the operations run one by one
// with their own messages.
//
// The forms of the operations are read by their distance from the first
// of their family (mul, div, mod, add, sub).
static_assert(OP_SUB == OP_MUL + 4 && OP_SUBV == OP_MULV + 4 && OP_SUBC == OP_MULC + 4);
static_assert(OP_MULVC == OP_MULVV + 5 && OP_MULCV == OP_MULVV + 10 && OP_SUBCV == OP_MULVV + 14);
enum class StoreStep : uint8_t {
    OTHER,
    BINARY,           // mul .. sub
    BINARY_VARIABLE,  // mulv .. subv
    BINARY_CONSTANT,  // mulc .. subc
    BINARY_PUSH,      // mulvv .. subcv
    PUSH,             // pushvar, with the pushmember chain after it
    PUSH_TWO,         // pushvarvar, likewise
    PUSH_CONSTANT,
    PUSH_CONSTANTS,
    PUSH_REGISTER,    // pushscratch0 .. 2
    POP,              // popvar: the store of the computed value
    SET,              // setvarvar, setvarconst: a store without computation
    STEP,             // incvar, decvar
};
constexpr std::array<StoreStep, 256> makeStoreSteps() {
    std::array<StoreStep, 256> steps{};
    for (int op = OP_MUL; op <= OP_SUB; op++) steps[op] = StoreStep::BINARY;
    for (int op = OP_MULV; op <= OP_SUBV; op++) steps[op] = StoreStep::BINARY_VARIABLE;
    for (int op = OP_MULC; op <= OP_SUBC; op++) steps[op] = StoreStep::BINARY_CONSTANT;
    for (int op = OP_MULVV; op <= OP_SUBCV; op++) steps[op] = StoreStep::BINARY_PUSH;
    for (int op = OP_PUSHSCRATCH0; op <= OP_PUSHSCRATCH2; op++) steps[op] = StoreStep::PUSH_REGISTER;
    steps[OP_PUSHVAR] = StoreStep::PUSH;
    steps[OP_PUSHVARVAR] = StoreStep::PUSH_TWO;
    steps[OP_PUSHCONST] = StoreStep::PUSH_CONSTANT;
    steps[OP_PUSHCONSTCONST] = StoreStep::PUSH_CONSTANTS;
    steps[OP_POPVAR] = StoreStep::POP;
    steps[OP_SETVARVAR] = steps[OP_SETVARCONST] = StoreStep::SET;
    steps[OP_INCVAR] = steps[OP_DECVAR] = StoreStep::STEP;
    return steps;
}
// What each operation is to a store's computation.
inline constexpr std::array<StoreStep, 256> STORE_STEPS = makeStoreSteps();

// The entry of the object of handle as class classID and the leave after
// it, as a store that skips both finds them: the entry would make one part
// current (the class is classID itself, without a base), that part is
// live, the instance stack has room for it, and the leave could restore
// the object current before.
struct SkippedEntry {
    UserClass *record = nullptr;
    UserClass::Object *object = nullptr;
    bool switched = false;
    bool hasBase = false;  // the answer was the class's, whatever the object

    [[gnu::always_inline]] bool find(const Variable::Handle &handle, int classID, Interpreter *interpreter,
                                     ExecutionContext *context) {
        if (handle.classID != classID) return false;
        record = MachineClassCache::find(interpreter, classID);
        if (!record || record->classID != classID) return false;
        if (record->baseClassID != -1) {
            hasBase = true;
            return false;
        }
        object = UserClassScopes::restoredPart(record, handle.object, handle.instance);
        if (!object) return false;
        const InstanceStack *instances = context->instanceStack;
        if (!instances || instances->top + 2 > InstanceStack::CAPACITY) return false;
        switched = record->currentObject != handle.object || record->currentGeneration != handle.instance;
        return !switched || !UserClassScopes::throwsOnRestore(record, record->currentObject);
    }
};

// Whether the store that `storebegin classID` starts, with the handle on
// top, may leave its object unentered: the entry and the leave would
// succeed (SkippedEntry), and nothing between them could tell the
// difference. The operations in between only read and compute (the
// compiler makes this form of no others) and write the stack slots as
// they would inside the entry; any script code they come to run (an
// operator of a class, a destructor) finds the object entered first
// (Machine::WaitingStore); and an object they release can't be one the
// leave restores, which is entered below and outlives the store. The
// object's members go to store, for the store's read and write.
[[gnu::always_inline]] inline bool skipsEntry(const Variable &value, int classID, Interpreter *interpreter,
                                              ExecutionContext *context, Machine::WaitingStore &store) {
    if (value.type != Variable::USER_CLASS) return false;
    SkippedEntry entry;
    if (!entry.find(value.payload.handle, classID, interpreter, context)) return false;
    store.members = entry.object->members();
    const int declared = entry.record->memberVariables.size();
    store.numMembers = entry.object->numMembers < declared ? entry.object->numMembers : declared;
    return true;
}

class MemberStore {
public:
    MemberStore(VariableStack &stack, Variable **variables, const Variable *constants, const Variable *scratch,
                Interpreter *interpreter)
        : stack(stack), variables(variables), constants(constants), scratch(scratch), interpreter(interpreter) {}

    // `pushvar o; enterobject`, pc at the push's operand: the store after
    // it, without the push where the slot the push would write holds no
    // object (the handle would only be counted there and stay behind in
    // the dead slot); else the push, which finds the same object's handle
    // in the dead slot above as often as not and then counts nothing, and
    // the store. The words run past pc: up to the leave's operand, the
    // push's alone, or none.
    [[gnu::always_inline]] int pushAndRun(const int *pc, ExecutionContext *context) {
        return storeFrom(pc, true, context);
    }

    // pc is the operand word of `enterobject`; the words run, up to and
    // including the leave's operand, or 0.
    [[gnu::always_inline]] int run(const int *pc, ExecutionContext *context) { return storeFrom(pc, false, context); }

    // `storebegin`, pc at its operand, whose object skipsEntry found may stay
    // unentered (its members in found): the store after it where it is one
    // of the short forms with doubles (unenteredDoubles), and the stores
    // right after it through the same object, as store runs them. Anything
    // else runs as its operations, which cost less than the walk through
    // them here. The value never reads the class scope's variables (the
    // compiler makes the form of no such value), so no scope is installed.
    // The words run, up to the last storemember's last operand, or 0.
    [[gnu::noinline]] int runUnentered(const int *pc, const Machine::WaitingStore &found) {
        if (!stack.hasRoom(STORE_DEPTH)) return 0;
        base = &stack.get(-1);
        handle = stack.top().payload.handle;
        members = found.members;
        numMembers = found.numMembers;
        scopeID = -1;
        readRecord = nullptr;
        return stores<true>(pc, true);
    }

    // Whether the store that did not run here never will: its code's shape
    // or its class is one this does not take, whatever the values.
    bool declines() const { return declined; }

private:
    // pushAndRun when afterPush, else run: one call, with one call of the
    // store inside it, whichever way the handle is found, so that the
    // store and its walk are laid out once, inline.
    [[gnu::noinline]] int storeFrom(const int *pc, bool afterPush, ExecutionContext *context) {
        const Variable *handleValue = &stack.top();
        bool pushed = true;
        int skipped = 0;  // the push's words before the entry's operand
        if (afterPush) {
            const Variable &value = variables[NameSpace::scopeOf(pc[0])][NameSpace::indexOf(pc[0])];
            pushed = !stack.hasRoom(1) || holdsObject(stack.get(-1));
            if (!pushed) {
                handleValue = &value;
            } else if (sameObjectAbove(stack, value)) {
                stack.drop(-1);
            } else {
                stack.push().set(value, interpreter);
            }
            if (pushed) handleValue = &stack.top();
            skipped = 2;
        }
        if (const int words = store(*handleValue, pushed, pc + skipped, context)) return skipped + words;
        if (!afterPush) return 0;
        if (!pushed) stack.push().set(*handleValue, interpreter);
        return 1;
    }

    // The store after pc through the object of handleValue, on top when
    // pushed, else still in its variable, and the stores right after it
    // through a variable that holds the same object, as `o.x += a; o.y += b`
    // compiles: the object, found once, stays as it is, since nothing
    // between them can free it or make another object current. Pushed, the
    // handle is popped as the leave pops it, and the next store's push finds
    // it in the slot above and counts nothing. The words run, up to the last
    // leave's operand or to a store that does not run here (its push done
    // where the first one's was); 0 when none ran.
    [[gnu::always_inline]] int store(const Variable &handleValue, bool pushed, const int *pc,
                                     ExecutionContext *context) {
        const int classID = pc[0];
        // The slots the computation may write, from the one above the
        // handle, where the handle is or would be.
        if (!stack.hasRoom(STORE_DEPTH + (pushed ? 0 : 1))) return 0;
        base = &stack.get(-1) + (pushed ? 0 : 1);
        if (!resolve(handleValue, classID, context)) return 0;
        const int words = stores<false>(pc, pushed);
        if (!words) return 0;
        // What the entry and the leave leave behind, the same after each.
        if (switched) {
            UserClassScopes::install(scope, interpreter,
                                     UserClassScopes::restoredPart(record, record->currentObject,
                                                                   record->currentGeneration));
        } else {
            record->mostDerivedClass = -1;
        }
        return words;
    }

    // The stores from the one after pc, entered (enterobject ... leaveobject)
    // or unentered (storebegin ... storemember), as store describes them:
    // each store's computation from one place, so that it is laid out once,
    // inline. Pushed, the handle stays on top while the stores run: the
    // next store's push would find it there, and each leave pops it.
    template <bool unentered>
    [[gnu::always_inline]] int stores(const int *pc, bool pushed) {
        const int classID = pc[0];
        const int begin = unentered ? OP_STOREBEGIN : OP_ENTEROBJECT;
        const int *end = nullptr;  // the end of the last store that ran
        bool ranAll = true;
        for (const int *word = pc + 1;; word = end + 4) {
            const int *next = unentered ? unenteredDoubles(word) : computed(word, classID);
            // An unentered store of another form, or of other numbers, runs
            // as its operations from now on: its values keep their types.
            if (unentered && !next) declined = true;
            if (!next) {
                if (!end) return 0;
                ranAll = false;
                break;
            }
            end = next;
            if (opcodeOf(end[0]) != OP_PUSHVAR || opcodeOf(end[2]) != begin || end[3] != classID ||
                !holdsSameObject(end[1]))
                break;
        }
        if (pushed) {
            if (ranAll) {
                stack.drop(1);
            } else {
                end += 2;  // the push of the store that did not run
            }
        }
        return static_cast<int>(end - pc);
    }

    // Whether variable id, read as the code after a leave reads it, holds
    // the handle of the object stored through. The class scope's variables
    // are left alone: after the leave they read the storage it restores.
    [[gnu::always_inline]] bool holdsSameObject(int id) {
        if (NameSpace::scopeOf(id) == scopeID) return false;
        const Variable &value = variables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
        return value.type == Variable::USER_CLASS && value.payload.handle.classID == handle.classID &&
               value.payload.handle.object == handle.object && value.payload.handle.instance == handle.instance;
    }

    // The object of handleValue, when entering it would succeed and
    // would make one part current: its class is classID itself, without a
    // base. Leaving must succeed too: the object current before, restored
    // by the leave, may not have a freed index.
    [[gnu::always_inline]] bool resolve(const Variable &handleValue, int classID, ExecutionContext *context) {
        if (handleValue.type != Variable::USER_CLASS) return false;
        handle = handleValue.payload.handle;
        SkippedEntry entry;
        if (!entry.find(handle, classID, interpreter, context)) {
            // The entry of an object with bases installs every part: left to it.
            if (entry.hasBase) declined = true;
            return false;
        }
        record = entry.record;
        members = entry.object->members();
        switched = entry.switched;
        scope = UserClassScopes::bodyScope(record);
        if (!UserClassScopes::installable(scope, interpreter)) return false;
        scopeID = scope->id;
        numMembers = entry.object->numMembers < record->memberVariables.size() ? entry.object->numMembers
                                                                               : record->memberVariables.size();
        readRecord = record;
        return true;
    }

    // The most operations one store's computation runs here: a longer one
    // gains less from the missing entry and leave than a failed try costs.
    static constexpr int MAX_STEPS = 24;

    // A shape this evaluator never runs: the handlers stop trying it there.
    const int *unsupported() {
        declined = true;
        return nullptr;
    }

    // One store's computation, word after `enterobject`: the shortest
    // forms matched whole (doubles), which costs half of what the walk
    // through their operations does, else the walk, in registers when its
    // operands are doubles, else in the slots above the handle.
    [[gnu::always_inline]] const int *computed(const int *word, int classID) {
        if (const int *end = doubles(word, classID)) return end;
        return walked(word, classID);
    }
    // The walk in registers, inline at computed's one call; in the slots,
    // out of line, as it runs only for ints and mixed numbers. A
    // computation that fails in the slots declines the code for good, as
    // its shape would: a store of a text or an object stays one, and slots
    // that hold objects where it runs most often hold them the next time.
    [[gnu::always_inline]] const int *walked(const int *word, int classID) {
        DoubleValues registers(base);
        if (const int *end = walk(registers, word, classID)) return end;
        if (declined) return nullptr;
        return walkedInSlots(word, classID);
    }
    [[gnu::noinline]] const int *walkedInSlots(const int *word, int classID) {
        SlotValues values(base, interpreter);
        const int *end = walk(values, word, classID);
        if (!end) declined = true;
        return end;
    }

    // Whether the count stack slots above the handle (which store found to
    // exist) hold no object: what the computation writes there is then
    // seen by nothing.
    [[gnu::always_inline]] bool slotsFree(int count) {
        for (int i = 0; i < count; i++)
            if (holdsObject(base[i])) return false;
        return true;
    }

    // A double of a variable or constant, false for any other value.
    static bool doubleOf(const Variable *value, double &out) {
        if (!value || value->type != Variable::DOUBLE) return false;
        out = value->payload.d;
        return true;
    }

    // The common forms with doubles only, computed in registers:
    //   pushvar m; <op>vv a, b (or vc, cv); <op>; popvar m        m op= a op b
    //   <op>vv m, a (or <op>vc m, k); popvar m                    m op= a
    //   setvarvar m, a (or setvarconst m, k)                      m = a
    // each followed by the leave; the end of the leave, or null.
    [[gnu::always_inline]] const int *doubles(const int *word, int classID) {
        const int op = opcodeOf(word[0]);
        const int *leave;
        Variable *target;
        double result;
        if (op == OP_PUSHVAR) {
            // Each word is read only once the one before shows that it exists.
            const int inner = opcodeOf(word[2]);
            if (inner < OP_MULVV || inner > OP_SUBCV) return nullptr;
            const int outer = opcodeOf(word[5]);
            if (outer < OP_MUL || outer > OP_SUB || opcodeOf(word[6]) != OP_POPVAR || word[7] != word[1] ||
                !slotsFree(2))
                return nullptr;
            target = variable(word[1]);
            double right;
            if (!doubleOf(target, result) || !pairOf(word + 2, right) || !combineDoubles(outer - OP_MUL, result, right))
                return nullptr;
            leave = word + 8;
        } else if (op == OP_PUSHVARVAR) {
            // pushvarvar m, a; pushvar o; pushmember c, n; <op>; <op>; popvar m
            //                                                    m op= a op o.n
            if (opcodeOf(word[3]) != OP_PUSHVAR || opcodeOf(word[5]) != OP_PUSHMEMBER) return nullptr;
            const int inner = opcodeOf(word[8]);
            if (inner < OP_MUL || inner > OP_SUB) return nullptr;
            const int outer = opcodeOf(word[9]);
            if (outer < OP_MUL || outer > OP_SUB || opcodeOf(word[10]) != OP_POPVAR || word[11] != word[1] ||
                !slotsFree(3))
                return nullptr;
            target = variable(word[1]);
            double right;
            if (!doubleOf(target, result) || !memberTermOf(word[2], word[4], word + 5, right) ||
                !combineDoubles(outer - OP_MUL, result, right))
                return nullptr;
            leave = word + 12;
        } else if (op >= OP_MULVV && op <= OP_SUBVC) {
            const bool constant = op >= OP_MULVC;
            if ((!constant && op > OP_SUBVV) || opcodeOf(word[3]) != OP_POPVAR || word[4] != word[1] || !slotsFree(1))
                return nullptr;
            target = variable(word[1]);
            double right;
            if (!doubleOf(target, result) || !doubleOf(constant ? &constants[word[2]] : variable(word[2]), right) ||
                !combineDoubles(op - (constant ? OP_MULVC : OP_MULVV), result, right))
                return nullptr;
            leave = word + 5;
        } else if (op == OP_SETVARVAR || op == OP_SETVARCONST) {
            target = variable(word[1]);
            if (!target || holdsObject(*target) ||
                !doubleOf(op == OP_SETVARCONST ? &constants[word[2]] : variable(word[2]), result))
                return nullptr;
            leave = word + 3;
        } else {
            return nullptr;
        }
        if (opcodeOf(leave[0]) != OP_LEAVEOBJECT || leave[1] != classID) return nullptr;
        storeDouble(*target, result);
        return leave + 2;
    }

    // The same forms unentered, as the compiler and the optimiser leave
    // them, with the member read by storeread and written by storemember:
    //   storeread c, m; <op>vv a, b (or vc, cv); <op>; storemember c, m  m op= a op b
    //   storeread c, m; pushvarvar a, o; pushmember c2, n; <op>; <op>; storemember c, m
    //                                                                    m op= a op o.n
    //   storeread c, m; <op>v a (or <op>c k); storemember c, m           m op= a
    //   pushvar a (or pushconst k); storemember c, m                     m = a
    // The end of the storemember, or null.
    [[gnu::always_inline]] const int *unenteredDoubles(const int *word) {
        const int op = opcodeOf(word[0]);
        Variable *target;
        double result;
        const int *store;
        if (op == OP_STOREREAD) {
            target = ownMember(word[2]);
            if (!doubleOf(target, result)) return nullptr;
            const int *value = word + 3;
            const int inner = opcodeOf(value[0]);
            double right;
            if (inner >= OP_MULVV && inner <= OP_SUBCV) {
                const int outer = opcodeOf(value[3]);
                if (outer < OP_MUL || outer > OP_SUB || !slotsFree(2) || !pairOf(value, right) ||
                    !combineDoubles(outer - OP_MUL, result, right))
                    return nullptr;
                store = value + 4;
            } else if (inner == OP_PUSHVARVAR) {
                if (opcodeOf(value[3]) != OP_PUSHMEMBER || !slotsFree(3) ||
                    !memberTermOf(value[1], value[2], value + 3, right))
                    return nullptr;
                const int outer = opcodeOf(value[7]);
                if (outer < OP_MUL || outer > OP_SUB || !combineDoubles(outer - OP_MUL, result, right)) return nullptr;
                store = value + 8;
            } else if ((inner >= OP_MULV && inner <= OP_SUBV) || (inner >= OP_MULC && inner <= OP_SUBC)) {
                const bool constant = inner >= OP_MULC && inner <= OP_SUBC;
                if (!slotsFree(1) || !doubleOf(constant ? &constants[value[1]] : variable(value[1]), right) ||
                    !combineDoubles(inner - (constant ? OP_MULC : OP_MULV), result, right))
                    return nullptr;
                store = value + 2;
            } else {
                return nullptr;
            }
            if (opcodeOf(store[0]) != OP_STOREMEMBER || store[2] != word[2]) return nullptr;
        } else if (op == OP_PUSHVAR || op == OP_PUSHCONST) {
            store = word + 2;
            if (opcodeOf(store[0]) != OP_STOREMEMBER || !slotsFree(1) || !(target = ownMember(store[2])) ||
                holdsObject(*target) || !doubleOf(op == OP_PUSHCONST ? &constants[word[1]] : variable(word[1]), result))
                return nullptr;
        } else {
            return nullptr;
        }
        storeDouble(*target, result);
        return store + 3;
    }

    // a op b of `<op>vv a, b` (or vc, cv) at instruction, doubles only.
    [[gnu::always_inline]] bool pairOf(const int *instruction, double &out) {
        // The vv, vc and cv forms follow each other, five apiece.
        const unsigned offset = opcodeOf(instruction[0]) - OP_MULVV;
        const unsigned form = offset >= 10 ? 2 : offset >= 5 ? 1 : 0;
        double right;
        return doubleOf(form == 2 ? &constants[instruction[1]] : variable(instruction[1]), out) &&
               doubleOf(form == 1 ? &constants[instruction[2]] : variable(instruction[2]), right) &&
               combineDoubles(offset - 5 * form, out, right);
    }

    // a op o.n where a is variable a, o variable o and `pushmember c, n; <op>`
    // is at read (its pushmember checked by the caller), doubles only.
    [[gnu::always_inline]] bool memberTermOf(int a, int o, const int *read, double &out) {
        const int op = opcodeOf(read[3]);
        double right;
        return op >= OP_MUL && op <= OP_SUB && doubleOf(variable(a), out) &&
               doubleOf(member(o, read[1], read[2]), right) && combineDoubles(op - OP_MUL, out, right);
    }

    // As `popvar` stores a double into a value that holds no object.
    static void storeDouble(Variable &target, double result) {
        if (target.type == Variable::DOUBLE) {
            target.payload.d = result;
        } else {
            target.setDouble(result);
        }
    }

    // `pushvar id` and the member reads through it that follow, as
    // `pushvar o; pushmember c, m` reads o.m and a chain `o.p.m` reads on:
    // the word after them, or null.
    template <class Values>
    [[gnu::always_inline]] const int *pushRead(Values &values, const int *operand) {
        const Variable *value = variable(operand[0]);
        const int *next = operand + 1;
        while (opcodeOf(next[0]) == OP_PUSHMEMBER) {
            value = value ? memberThrough(*value, interpreter, next[1], next[2], readRecord) : nullptr;
            next += 3;
        }
        return values.push(value) ? next : nullptr;
    }

    // The computation run as the machine's operations would run it on
    // numbers, then the store to the member, then the leave: the end of the
    // leave, or null, with nothing changed but dead slots above the handle,
    // which held no value a write releases (see Values). The value's
    // operations read variables, constants, the registers and members
    // through handles (pushes, pushmember chains, the binary operations in
    // every form); the store is `popvar m`, `setvarvar m, a`,
    // `setvarconst m, k`, `incvar m` or `decvar m`. A variable of the
    // class's scope is the object's member. A value that is no number, a
    // missing object and an integer division by zero answer null, for the
    // operations' own messages and results.
    template <class Values>
    [[gnu::always_inline]] const int *walk(Values &values, const int *word, int classID) {
        const Variable *source = nullptr;  // of a setvar form
        int targetID = 0;
        int step = 0;  // 1 for ++, -1 for --
        for (int steps = 0;; steps++) {
            if (steps == MAX_STEPS) return unsupported();
            const int op = opcodeOf(word[0]);
            const StoreStep kind = STORE_STEPS[op];
            if (kind == StoreStep::BINARY) {
                if (values.depth < 2) return unsupported();
                if (!values.combineTop(op - OP_MUL)) return nullptr;
                word += 1;
            } else if (kind == StoreStep::BINARY_VARIABLE || kind == StoreStep::BINARY_CONSTANT) {
                const bool constant = kind == StoreStep::BINARY_CONSTANT;
                if (values.depth < 1) return unsupported();
                if (!values.combine(op - (constant ? OP_MULC : OP_MULV),
                                    constant ? &constants[word[1]] : variable(word[1])))
                    return nullptr;
                word += 2;
            } else if (kind == StoreStep::BINARY_PUSH) {
                // The vv, vc and cv forms follow each other, five apiece.
                const unsigned offset = op - OP_MULVV;
                const unsigned form = offset >= 10 ? 2 : offset >= 5 ? 1 : 0;
                if (!values.push(form == 2 ? &constants[word[1]] : variable(word[1])) ||
                    !values.combine(offset - 5 * form, form == 1 ? &constants[word[2]] : variable(word[2])))
                    return nullptr;
                word += 3;
            } else if (kind == StoreStep::PUSH) {
                if (!(word = pushRead(values, word + 1))) return nullptr;
            } else if (kind == StoreStep::PUSH_TWO) {
                if (!values.push(variable(word[1])) || !(word = pushRead(values, word + 2))) return nullptr;
            } else if (kind == StoreStep::PUSH_CONSTANT) {
                if (!values.push(&constants[word[1]])) return nullptr;
                word += 2;
            } else if (kind == StoreStep::PUSH_CONSTANTS) {
                if (!values.push(&constants[word[1]]) || !values.push(&constants[word[2]])) return nullptr;
                word += 3;
            } else if (kind == StoreStep::PUSH_REGISTER) {
                if (!values.push(&scratch[op - OP_PUSHSCRATCH0])) return nullptr;
                word += 1;
            } else if (kind == StoreStep::POP) {
                if (values.depth != 1) return unsupported();
                targetID = word[1];
                word += 2;
                break;
            } else if (kind == StoreStep::SET) {
                if (values.depth != 0) return unsupported();
                source = op == OP_SETVARCONST ? &constants[word[2]] : variable(word[2]);
                if (!isNumber(source)) return source ? unsupported() : nullptr;
                targetID = word[1];
                word += 3;
                break;
            } else if (kind == StoreStep::STEP) {
                if (values.depth != 0) return unsupported();
                step = op == OP_INCVAR ? 1 : -1;
                targetID = word[1];
                word += 2;
                break;
            } else {
                return unsupported();
            }
        }
        if (opcodeOf(word[0]) != OP_LEAVEOBJECT || word[1] != classID) return unsupported();
        Variable *target = variable(targetID);
        if (!target) return nullptr;
        if (holdsObject(*target) || (step && !isNumber(target))) return unsupported();
        // The store, as its operation runs it.
        if (step > 0) {
            if (!NumberArithmetic::stepInt<NumberArithmetic::Op::ADD>(*target)) target->inc();
        } else if (step < 0) {
            if (!NumberArithmetic::stepInt<NumberArithmetic::Op::SUB>(*target)) target->dec();
        } else if (source) {
            MachineActivation::copyNumber(*target, *source, interpreter);
        } else {
            values.store(*target);
        }
        return word + 2;
    }

private:
    static bool holdsObject(const Variable &value) {
        return value.type == Variable::USER_CLASS || value.type == Variable::EXTERN_CLASS;
    }

    // A variable as the entered code would find it: the class scope's are
    // the object's members.
    [[gnu::always_inline]] Variable *variable(int id) {
        if (NameSpace::scopeOf(id) == scopeID) return ownMember(id);
        return &variables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
    }
    // Member id of the object stored through, where it has that member.
    [[gnu::always_inline]] Variable *ownMember(int id) {
        const int index = NameSpace::indexOf(id);
        return index < numMembers ? &members[index] : nullptr;
    }

    // The member that `pushvar id; pushmember class, member` reads in place.
    [[gnu::always_inline]] const Variable *member(int id, int classID, int memberID) {
        const Variable *holder = variable(id);
        return holder ? memberThrough(*holder, interpreter, classID, memberID) : nullptr;
    }

    VariableStack &stack;
    Variable **variables;
    const Variable *constants;
    const Variable *scratch;  // the machine's registers
    Interpreter *interpreter;
    // Set by store and resolve before any read: the handlers make one of
    // these per store, and nothing needs them cleared first.
    UserClass *record;
    UserClass *readRecord;  // the class record the last member read went through
    Variable::Handle handle;
    Variable *members;  // the object's
    NameSpace *scope;
    bool switched;
    int scopeID;
    int numMembers;
    Variable *base;          // the slot above the handle
    bool declined = false;  // the code's shape is one computed never runs
};

}  // namespace MachineObjects

}  // namespace Orvanel

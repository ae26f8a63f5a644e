// The execution loop of the machine: one handler per operation, dispatched
// through a table indexed by the low byte of the operation word. The table is
// generated from the operation list, so every operation has a handler label
// and every other byte leads to the unknown-operation error.
//
// Code is decoded by index into the Interpreter's code vector. The base
// pointers of the code, the constants and the per-scope tables are cached
// and read again after every operation that can run other code (calls,
// adapters, array methods, operator functions of user-class values), since
// run-time compilation and object creation can grow and move them. The
// stack is the context's own, used through one pointer: its top is one
// load and its bounds are words beside it, so a push or a pop needs no
// other register, and called code always finds the top as it is.
#include <array>
#include <utility>

#include "core/InterpreterLock.h"
#include "script/binding/ExternAdapters.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/MachineArrayCalls.h"
#include "script/runtime/MachineArraySize.h"
#include "script/runtime/MachineBudget.h"
#include "script/runtime/MachineInPlace.h"
#include "script/runtime/MachineMapEntries.h"
#include "script/runtime/MachineMemberStore.h"
#include "script/runtime/MachineMethodCalls.h"
#include "script/runtime/MachineObjects.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/RunScratch.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassEntry.h"
#include "script/runtime/UserClassInline.h"
#include "script/values/HandleCounts.h"
#include "script/values/NumberArithmetic.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// The array that array reference slot `id` holds; a slot that a script set
// to an id of no live array is refused instead of followed.
[[noreturn, gnu::cold]] void badArray(int id) { throwError("Machine::run(): bad array id %d\n", id); }

// Inline for the method calls, which read the table without a call; the
// other entries keep the call, which keeps the machine loop's registers as
// they were.
inline UserArray *liveArray(Interpreter *interpreter, int id) {
    if (__builtin_expect(static_cast<unsigned>(id) < static_cast<unsigned>(interpreter->userArrays.size()), 1)) {
        if (UserArray *array = interpreter->userArrays[id]) return array;
    }
    badArray(id);
}

[[gnu::noinline]] UserArray *arrayOf(Interpreter *interpreter, int id) {
    UserArray *array = interpreter->getUserArray(id);
    if (!array) badArray(id);
    return array;
}

using MachineMapEntries::elementOrEntry;
using MachineMapEntries::storeSlot;
using MachineObjects::readPacked;
using MachineObjects::vectorElement;
using MachineObjects::writePacked;

// The copy of an int onto a value that holds no object, as copyNumber makes it.
[[gnu::always_inline]] inline void putInt(Variable &target, int32_t value) {
    target.type = Variable::INT;
    target.scalar.i = value;
}

// Whether overwriting the value can release nothing: it holds no object.
inline bool releasesNothing(const Variable &value) { return value.type <= Variable::PALETTE; }

// A value stored over a vector's element in place; answers whether the
// store could run no script code, so that the tables need no new look: a
// handle's copy that only moves counts (a row of objects rearranged, a
// heap's elements moved up and down), or any store over a value that held
// no object.
[[gnu::always_inline]] inline bool storeElement(Variable &element, const Variable &value, Interpreter *interpreter) {
    if (HandleCounts::copyOnto(element, value, interpreter)) return true;
    const bool plain = releasesNothing(element);
    element.set(value, interpreter);
    return plain;
}

// A double copied onto a value that holds no object, as copyNumber copies
// it; false, with nothing changed, for every other value. Tested first where
// elements are read: number arrays hold doubles far more often than ints,
// which would otherwise pass the handle's and the int's test before it.
[[gnu::always_inline]] inline bool putDouble(Variable &target, const Variable &source) {
    if (source.type != Variable::DOUBLE) return false;
    target.type = Variable::DOUBLE;
    target.payload.d = source.payload.d;
    return true;
}

// setInt without a call where the value holds no object reference; a
// reference goes through the machine's Interpreter.
inline void storeInt(Variable &value, int number, Interpreter *interpreter) {
    if (value.type <= Variable::PALETTE) {
        value.type = Variable::INT;
        value.scalar.i = number;
    } else {
        value.setInt(number, interpreter);
    }
}

using MachineActivation::copyNumber;
using MachineActivation::copyValue;

// Element [key] of member array m of the part of class c of the object a
// value names, as `o.items[i]` reads it (`<object> <key> pushmemberarray c,
// m`): a vector's element, or a packed vector's number, under an int key in
// range, found in place. Neither for every other case, which the member
// read handles with its own messages. Inline in the reads below, so that
// each makes one call: an element read through a handle is most of what a
// loop over an object's array does.
struct MemberElement {
    const Variable *element = nullptr;
    // The array that holds the element as a packed number at index (-1: none).
    UserArray *array = nullptr;
    int index = -1;
    // The member array and the holder's part, for the handle's release
    // (MachineObjects::releaseHolder).
    MachineObjects::MemberArray found;

    [[gnu::always_inline]] MemberElement(Interpreter *interpreter, const Variable &holder, const Variable &key,
                                         int classID, int memberID)
        : found(MachineObjects::memberArray(holder, interpreter, classID, memberID)) {
        element = vectorElement(found.array, key);
        if (!element && key.type == Variable::INT && (array = found.array) &&
            static_cast<unsigned>(key.scalar.i) < static_cast<unsigned>(array->packedSize()))
            index = key.scalar.i;
        if (!element && index < 0) element = MachineMapEntries::entryOf(found.array, key);
    }
    explicit operator bool() const { return element || index >= 0; }
    // The copy onto slot that the array's push makes; a handle's count step
    // inline where it only moves counts (HandleCounts::copyOnto).
    [[gnu::always_inline]] void copyTo(Variable &slot, Interpreter *interpreter) const {
        if (!element) {
            // The handle the slot may hold goes through the machine's Interpreter.
            if (!releasesNothing(slot)) slot.setInt(0, interpreter);
            array->withPacked([this, &slot](const auto &store) { UserArray::putNumber(slot, store[index]); });
        } else if (!releasesNothing(slot) || !putDouble(slot, *element))
            copyValue(slot, *element, interpreter);
    }
    // The copy onto a variable that popping the pushed element makes, where
    // it runs no destructor: a handle's copy that only moves counts, or a
    // value without a reference over one without (storeQuietly). False,
    // with nothing changed, for every other pair.
    [[gnu::always_inline]] bool storeElement(Variable &target, Interpreter *interpreter) const {
        if (element) return MachineObjects::storeQuietly(target, *element, interpreter);
        if (!releasesNothing(target)) return false;
        array->withPacked([this, &target](const auto &store) { UserArray::putNumber(target, store[index]); });
        return true;
    }
};

// `<object> <key> pushmemberarray c, m` with the element read in place: the
// element replaces the handle in its slot and the key is dropped, as the
// member read leaves them. The handle's release must lower a count and do
// nothing else (the object keeps other references), so that no destructor
// can run between; false, with nothing changed, for every other case.
[[gnu::noinline]] bool readMemberElement(Interpreter *interpreter, VariableStack &stack, int classID, int memberID) {
    Variable &holder = stack.get(1);
    const MemberElement read(interpreter, holder, stack.top(), classID, memberID);
    if (!read || !MachineObjects::releaseHolder(interpreter, holder, read.found)) return false;
    read.copyTo(holder, interpreter);
    stack.drop(1);
    return true;
}

// `pushvarvar o, i; pushmemberarray c, m` (or pushvar o; pushvar i or
// pushconst k) with the element read in place: the handle's copy would only
// be counted and released again. word is the pushmemberarray's operation
// word. The two slots are left as the operations leave them, the element on
// top and the key above it; a `popvar v` after the read, as `T v =
// o.items[i];` compiles, stores into v at once where both slots hold no
// object (deadSlotFree) and the store runs no destructor (storeElement):
// the element's copy left in the dead slot would only be counted there and
// make the next push over it a release. The words run from word (3, or 5
// with the popvar), or 0, with nothing changed but a shared handle's
// release in a dead slot, when the element is not read in place.
[[gnu::noinline]] int pushMemberElement(Interpreter *interpreter, VariableStack &stack, Variable **variables,
                                        const Variable &holder, const Variable &key, const int *word) {
    const MemberElement read(interpreter, holder, key, word[1], word[2]);
    if (!read || !stack.hasRoom(2)) return 0;
    Variable *above = &stack.get(-1);
    // The key's copy (a text's allocates) matters only for what it would
    // release; a dead slot that holds no object may keep what it holds.
    const bool keyFree = MachineObjects::deadSlotFree(interpreter, above[1]);
    if (opcodeOf(word[3]) == OP_POPVAR && keyFree && MachineObjects::deadSlotFree(interpreter, above[0]) &&
        read.storeElement(variables[NameSpace::scopeOf(word[4])][NameSpace::indexOf(word[4])], interpreter))
        return 5;
    read.copyTo(above[0], interpreter);
    if (!keyFree) copyNumber(above[1], key, interpreter);
    stack.drop(-1);
    return 3;
}

// `pushvar o; enterobject c; pusharrayvar a, i; pushmember d, n;
// leaveobjectkeep c` (or pusharrayconst a, k), as `o.items[i].n` compiles,
// pc at enterobject: the member of the element's object replaces the
// handle at once, without the entry, the handle's push and the element's.
// Only where the entered code reads nothing of the object but the array:
// a an array of class c's own body and i a variable outside class bodies
// (or a constant). The member goes onto a dead slot that holds no object,
// and the slot above, where the element would have gone, must hold none
// either (deadSlotFree). Answers the words run from pc, or 0, with nothing
// changed but a shared handle's release in a dead slot, for every other
// case, which takes the entry with its messages.
[[gnu::noinline]] int readElementMember(Interpreter *interpreter, VariableStack &stack, Variable **variables,
                                        const Variable *constants, const Variable &holder, const int *pc) {
    constexpr int WORDS = 10;
    const int push = opcodeOf(pc[2]);
    if ((push != OP_PUSHARRAYVAR && push != OP_PUSHARRAYCONST) || opcodeOf(pc[5]) != OP_PUSHMEMBER ||
        opcodeOf(pc[8]) != OP_LEAVEOBJECTKEEP || pc[9] != pc[1] || !stack.hasRoom(2))
        return 0;
    const int scope = NameSpace::scopeOf(pc[3]);
    if (scope >= interpreter->nameSpaces.size() || !interpreter->nameSpaces[scope] ||
        interpreter->nameSpaces[scope]->classID != pc[1])
        return 0;
    if (push == OP_PUSHARRAYVAR && !MachineMapEntries::outsideClasses(interpreter, pc[4])) return 0;
    const Variable &key = push == OP_PUSHARRAYVAR ? variables[NameSpace::scopeOf(pc[4])][NameSpace::indexOf(pc[4])]
                                                  : constants[pc[4]];
    const MemberElement read(interpreter, holder, key, pc[1], pc[3]);
    if (!read.element) return 0;
    const Variable *member = MachineObjects::memberThrough(*read.element, interpreter, pc[6], pc[7]);
    Variable *above = &stack.get(-1);
    if (!member || !releasesNothing(above[0]) || !MachineObjects::deadSlotFree(interpreter, above[1])) return 0;
    copyValue(above[0], *member, interpreter);
    stack.drop(-1);
    return WORDS;
}

// `pusharrayvar a, i; pushmember c, m` (or pusharrayconst), as
// `a[i].m` compiles, with the member of the element's object pushed in
// place: the handle's copy would only be counted and released again. The
// push goes onto a dead slot that holds no object, so that nothing is
// released and no code runs. False, with nothing changed, for every other
// element (no live object of a class with that part) or slot.
[[gnu::noinline]] bool pushElementMember(Interpreter *interpreter, VariableStack &stack, const Variable &element,
                                         int classID, int memberID) {
    const Variable *member = MachineObjects::memberThrough(element, interpreter, classID, memberID);
    if (!member || !releasesNothing(stack.above())) return false;
    copyValue(stack.push(), *member, interpreter);
    return true;
}

// Whether a copy of source onto target counts as the array's own push does:
// the push takes the new reference before it drops the old one, a plain
// copy drops first, and only two counts of which one may reach zero can tell
// the difference.
inline bool countsAlike(const Variable &target, const Variable &source, Interpreter *interpreter) {
    return target.type <= Variable::PALETTE || source.type <= Variable::PALETTE ||
           MachineObjects::sharedPart(interpreter, target);
}

// The push of an int or a double onto a dead slot that holds no object, as
// copyNumber makes it, without the bound test: a full stack finds the guard
// above its top, which holds one (Stack::above()). False, with nothing
// changed, for every other value or slot.
[[gnu::always_inline]] inline bool pushNumber(VariableStack &stack, const Variable &value) {
    Variable &slot = stack.above();
    if (!releasesNothing(slot)) return false;
    if (value.type == Variable::INT) {
        putInt(slot, value.scalar.i);
    } else if (value.type == Variable::DOUBLE) {
        slot.type = Variable::DOUBLE;
        slot.payload.d = value.payload.d;
    } else {
        return false;
    }
    stack.raiseOnto();
    return true;
}

// Counts the runs nested on the calling thread for the life of one run.
class NestedRun {
public:
    NestedRun() {
        if (!Machine::canNestRun()) throwError("Machine::run(): too many nested runs\n");
        Machine::nestedRuns++;
    }
    ~NestedRun() { Machine::nestedRuns--; }
    NestedRun(const NestedRun &) = delete;
    NestedRun &operator=(const NestedRun &) = delete;
};

// Names the run's frames as the thread's innermost for the life of one run.
class RunningCalls {
public:
    explicit RunningCalls(const Machine::CallStack &calls) : outer(Machine::runningCalls) {
        Machine::runningCalls = &calls;
    }
    ~RunningCalls() { Machine::runningCalls = outer; }
    RunningCalls(const RunningCalls &) = delete;
    RunningCalls &operator=(const RunningCalls &) = delete;

private:
    const Machine::CallStack *outer;
};

}  // namespace

// The operation families whose members differ only in the Variable operation
// they call, in operation-number order.
#define ORVANEL_ARITHMETIC(X) X(MUL, mul) X(DIV, div) X(MOD, mod) X(ADD, add) X(SUB, sub)
#define ORVANEL_SHIFTS(X) X(SHL, shl) X(SHR, shr)
#define ORVANEL_BITWISE(X) X(BAND, band) X(BXOR, bxor) X(BOR, bor)
#define ORVANEL_RELATIONS(X) X(EQ, ==) X(NE, !=) X(LE, <=) X(GE, >=) X(LT, <) X(GT, >)

namespace {

// The Variable operation of each two-value stack operation, for the
// unoptimised compound assignment; null for every other operation.
using InPlaceMethod = void (Variable::*)(const Variable &);
constexpr std::array<InPlaceMethod, 256> makeInPlaceMethods() {
    std::array<InPlaceMethod, 256> methods{};
#define ORVANEL_IN_PLACE_ENTRY(OP, method) methods[OP_##OP] = &Variable::method;
    ORVANEL_ARITHMETIC(ORVANEL_IN_PLACE_ENTRY)
    ORVANEL_SHIFTS(ORVANEL_IN_PLACE_ENTRY)
    ORVANEL_BITWISE(ORVANEL_IN_PLACE_ENTRY)
#undef ORVANEL_IN_PLACE_ENTRY
    return methods;
}
constexpr std::array<InPlaceMethod, 256> inPlaceMethods = makeInPlaceMethods();

// The operations that `pushvar` runs together with itself when they follow
// it: a member read or store through the pushed object, a compound
// assignment. Any other operation after the push takes this one test.
constexpr std::array<bool, 256> makePushFollowers() {
    std::array<bool, 256> followers{};
    followers[OP_PUSHMEMBER] = followers[OP_ENTEROBJECT] = followers[OP_PUSHVAR] = followers[OP_PUSHCONST] = true;
    followers[OP_CALLAF] = true;
    return followers;
}
constexpr std::array<bool, 256> pushFollowers = makePushFollowers();

// The operations that `pushvarvar` runs together with itself when they
// follow it: reads through a variable's object (a member, an element of a
// member array, a size in a loop's test; the pushed key of such an element).
constexpr std::array<bool, 256> makePairFollowers() {
    std::array<bool, 256> followers{};
    followers[OP_PUSHMEMBER] = followers[OP_PUSHMEMBERARRAY] = followers[OP_ENTEROBJECT] = true;
    followers[OP_PUSHVAR] = followers[OP_PUSHCONST] = true;
    return followers;
}
constexpr std::array<bool, 256> pairFollowers = makePairFollowers();

// Names the machine's member store as the calling thread's innermost for the
// life of one run, after entering the object of a store that waits
// unentered in the run this one nests in: the script code that starts here
// must find it entered, as it would be had the store entered it.
class WaitingStores {
public:
    explicit WaitingStores(Machine::WaitingStore &store) : store(store), outer(Machine::waitingStore) {
        if (outer && outer->handle) outer->machine->enterWaitingStore(*outer);
        Machine::waitingStore = &store;
    }
    // Whatever store an error left waiting is done with: the run that
    // goes on had its own entered when this one began.
    ~WaitingStores() {
        store.handle = nullptr;
        Machine::waitingStore = outer;
    }
    WaitingStores(const WaitingStores &) = delete;
    WaitingStores &operator=(const WaitingStores &) = delete;

private:
    Machine::WaitingStore &store;
    Machine::WaitingStore *outer;
};

}  // namespace

void Machine::enterWaitingStore(WaitingStore &store) {
    const Variable &object = *store.handle;
    store.handle = nullptr;
    objectClass(object, store.classID, true)->enter(object.payload.handle.object, object.payload.handle.instance,
                                                    store.context);
}

int Machine::beginStore(const int *pc, ExecutionContext *context, WaitingStore &store, Variable **variables,
                        const Variable *constants, const Variable *scratch) {
    VariableStack &stack = *context->stack;
    if (MachineObjects::skipsEntry(stack.top(), pc[0], interpreter, context, store)) {
        // The short forms with doubles in registers, as the evaluator takes
        // them entered.
        if (declinedStores[declinedSlot(pc)] != pc) {
            MachineObjects::MemberStore shortForms(stack, variables, constants, scratch, interpreter);
            if (const int words = shortForms.runUnentered(pc, store)) return words;
            if (shortForms.declines()) declinedStores[declinedSlot(pc)] = pc;
        }
        store.handle = &stack.top();
        store.classID = pc[0];
        store.context = context;
        return 1;
    }
    const Variable &object = stack.top();
    objectClass(object, pc[0], true)->enter(object.payload.handle.object, object.payload.handle.instance, context);
    return 1;
}

void Machine::run(int address, ExecutionContext *context) {
    static_assert(NUM_OPCODES == 205, "the handler table fills the other byte values with the unknown handler");
#define ORVANEL_HANDLER(id, name, operands, delta, flow) &&op_##id,
#define ORVANEL_UNKNOWN2 &&op_unknown, &&op_unknown,
#define ORVANEL_UNKNOWN8 ORVANEL_UNKNOWN2 ORVANEL_UNKNOWN2 ORVANEL_UNKNOWN2 ORVANEL_UNKNOWN2
#define ORVANEL_UNKNOWN32 ORVANEL_UNKNOWN8 ORVANEL_UNKNOWN8 ORVANEL_UNKNOWN8 ORVANEL_UNKNOWN8
    static void *const handlers[] = {
        ORVANEL_OPCODES(ORVANEL_HANDLER)
        // The 51 byte values that name no operation.
        ORVANEL_UNKNOWN32 ORVANEL_UNKNOWN8 ORVANEL_UNKNOWN8 ORVANEL_UNKNOWN2 &&op_unknown};
    static_assert(sizeof(handlers) / sizeof(handlers[0]) == 256, "one handler per value of the low byte");
#undef ORVANEL_HANDLER
#undef ORVANEL_UNKNOWN2
#undef ORVANEL_UNKNOWN8
#undef ORVANEL_UNKNOWN32

    const NestedRun nested;
    const WaitingStores waitingStores(waiting);
    Interpreter *const self = interpreter;
    // The stack itself, not a copy of its top kept in the loop: the copy
    // and its bounds did not fit the registers and cost three words of the
    // frame per push or pop (stack.whole() and stack.reload() are no-ops).
    VariableStack &stack = *context->stack;
    CallStack calls;
    calls.frames[0] = Frame{nullptr, address};
    const RunningCalls running(calls);
    // Destroyed with the run, also when an error leaves it.
    RunScratch scratch;

    // The code pointer pc walks the code vector itself (one register, no
    // index arithmetic per operand); where the vector may have moved it is
    // carried over by its offset from the old base.
    const int *code = self->code.get();
    const int *pc = code + address;
    Variable *constants;
    Variable **variables;
    int **arrays;

#define ORVANEL_TABLES()                                                                   \
    (constants = self->constants.get(), variables = self->nameSpaceVariables.get(), \
     arrays = self->nameSpaceArrays.get())
#define ORVANEL_REFRESH() \
    (pc = self->code.get() + (pc - code), code = self->code.get(), ORVANEL_TABLES(), stack.reload())
// The operation word is not kept: a handler that needs it reads pc[-1].
// ORVANEL_SPEND_STEP is nothing outside the fuzz targets' tree.
#define DISPATCH()                  \
    do {                            \
        ORVANEL_SPEND_STEP();       \
        goto *handlers[*pc++ & 0xff]; \
    } while (0)
#define NEXT(count)    \
    do {               \
        pc += (count); \
        DISPATCH();    \
    } while (0)
#define JUMP(target)          \
    do {                      \
        pc = code + (target); \
        DISPATCH();           \
    } while (0)
#define OPERAND(i) pc[i]
// The code address of the operand words of the running operation.
#define POSITION static_cast<int>(pc - code)
#define VAR(id) variables[(id) & NameSpace::SCOPE_MASK][static_cast<uint32_t>(id) >> NameSpace::SCOPE_BITS]
#define CONST(k) constants[k]
#define ARRAY_ID(id) arrays[(id) & NameSpace::SCOPE_MASK][static_cast<uint32_t>(id) >> NameSpace::SCOPE_BITS]
#define ARRAY(id) arrayOf(self, ARRAY_ID(id))
// Leaving the level: where it continues after `count` operand words.
#define LEAVE_LEVEL(count) (calls.frames[calls.depth].address = POSITION + (count))
// Continues in the current frame after an operation that may have run other code.
#define RESUME()                                          \
    do {                                                  \
        code = self->code.get();                          \
        ORVANEL_TABLES();                                 \
        stack.reload();                                   \
        pc = code + calls.frames[calls.depth].address;    \
        DISPATCH();                                       \
    } while (0)
// Continues in the current frame after a call or return of a script
// function, which runs no other code: the code vector and the tables stay
// where they are.
#define CONTINUE_FRAME()                               \
    do {                                               \
        pc = code + calls.frames[calls.depth].address; \
        DISPATCH();                                    \
    } while (0)
// Where a thread may give the interpreter lock to another one (calls and
// jumps back, so that no loop keeps it for good): a flag test while no
// background worker exists. Another thread may have moved the code or the
// tables meanwhile, so they are read again after a hand-over.
#define TAKE_TURN()                                           \
    do {                                                      \
        if (InterpreterLock::step()) [[unlikely]]             \
            ORVANEL_REFRESH();                                \
    } while (0)
// A Variable operation whose left value may be a user-class object runs that
// class's operator function, which is script code.
#define APPLY(value, call)                          \
    do {                                            \
        if ((value).type == Variable::USER_CLASS) { \
            call;                                   \
            ORVANEL_REFRESH();                      \
        } else {                                    \
            call;                                   \
        }                                           \
    } while (0)

// The end of a statement at the current call level, where no expression is
// half evaluated: a return or a loop's next round. Objects released at this
// level or deeper whose destructors wait run and go here (see
// Machine::releasePending); without any, this is one test.
#define RELEASE_PENDING()                                           \
    do {                                                            \
        if (Machine::pendingLevel >= 0) [[unlikely]] {              \
            if (releasePending(context)) ORVANEL_REFRESH();         \
        }                                                           \
    } while (0)

// A jump to code address target. A loop's jump back lands on its test, most
// often `jltvv` or `jltvc` of two ints: that test runs here, and anything
// else is dispatched as usual. A jump onto the test itself runs it alone.
#define JUMP_TO_TEST(target)                                                                   \
    do {                                                                                       \
        if (code + (target) < pc) RELEASE_PENDING();                                           \
        const int *test = code + (target);                                                     \
        const int testOp = opcodeOf(test[0]);                                                  \
        if (testOp == OP_JLTVV || testOp == OP_JLTVC) {                                        \
            const Variable &left = VAR(test[1]);                                               \
            const Variable &right = testOp == OP_JLTVV ? VAR(test[2]) : CONST(test[2]);        \
            if (NumberArithmetic::bothInts(left, right)) {                                     \
                pc = left.scalar.i < right.scalar.i ? code + test[3] : test + 4;               \
                DISPATCH();                                                                    \
            }                                                                                  \
        }                                                                                      \
        pc = test;                                                                             \
        DISPATCH();                                                                            \
    } while (0)

    ORVANEL_TABLES();
    DISPATCH();

op_unknown : {
    const int at = POSITION - 1;
    throwError("Machine::run(): unknown opcode 0x%02x at 0x%08x address %d\n", pc[-1], at, at);
}

op_NOP:
    NEXT(0);

    // Scratch values and fused stores and loads.
op_SETSCRATCH0:
    scratch[0].set(stack.top(), self);
    NEXT(0);
op_SETVAR:
    copyValue(VAR(OPERAND(0)), stack.top(), self);
    NEXT(1);
op_SETVARVAR:
    copyValue(VAR(OPERAND(0)), VAR(OPERAND(1)), self);
    NEXT(2);
op_SETVARCONST:
    copyNumber(VAR(OPERAND(0)), CONST(OPERAND(1)), self);
    NEXT(2);
op_SETVAREXTERN:
    VAR(OPERAND(0)).set(self->externVariables[OPERAND(1)].variable->get_value(self));
    ORVANEL_REFRESH();
    NEXT(2);
// A vector's element is copied directly. A copy onto a value that held no
// object releases nothing, and neither does a handle's copy that only moved
// counts (HandleCounts::copyOnto), so no destructor (script code) can have
// run and the tables stay where they were. The key is the operation's last operand
// or, for getarray, the value on top, used before the copy.
#define GET_ELEMENT(key, count)                                                                 \
    do {                                                                                        \
        const Variable &getKey = key;                                                           \
        UserArray *keyed;                                                                       \
        if (const Variable *element = elementOrEntry(self, ARRAY_ID(OPERAND(1)), getKey, keyed)) { \
            Variable &target = VAR(OPERAND(0));                                                 \
            if (releasesNothing(target) && putDouble(target, *element)) NEXT(count);            \
            if (HandleCounts::copyOnto(target, *element, self)) NEXT(count);                    \
            const bool plain = releasesNothing(target);                                         \
            copyNumber(target, *element, self);                                                 \
            if (plain) NEXT(count);                                                             \
        } else {                                                                                \
            if (releasesNothing(VAR(OPERAND(0))) &&                                             \
                readPacked(keyed, getKey, VAR(OPERAND(0))))                                     \
                NEXT(count);                                                                    \
            ARRAY(OPERAND(1))->get(getKey, VAR(OPERAND(0)));                                    \
        }                                                                                       \
        ORVANEL_REFRESH();                                                                      \
        NEXT(count);                                                                            \
    } while (0)
op_GETARRAY:
    GET_ELEMENT(stack.pop(), 2);
op_GETARRAYVAR:
    GET_ELEMENT(VAR(OPERAND(2)), 3);
op_GETARRAYCONST:
    GET_ELEMENT(CONST(OPERAND(2)), 3);
#undef GET_ELEMENT
op_SETARRAYCONSTVAR:
    ARRAY(OPERAND(0))->set(CONST(OPERAND(1)), VAR(OPERAND(2)));
    ORVANEL_REFRESH();
    NEXT(3);
op_SETARRAYCONSTCONST:
    ARRAY(OPERAND(0))->set(CONST(OPERAND(1)), CONST(OPERAND(2)));
    ORVANEL_REFRESH();
    NEXT(3);
op_PUSHSCRATCH0:
    stack.push().set(scratch[0], self);
    NEXT(0);
op_PUSHSCRATCH1:
    stack.push().set(scratch[1], self);
    NEXT(0);
op_PUSHSCRATCH2:
    stack.push().set(scratch[2], self);
    NEXT(0);

    // Pushes.
// A loop that pushes the same object at the same depth finds its handle
// still in the dead slot above the top: the copy would release that handle
// and retain it again, which leaves every count as it was.
#define PUSH_VALUE(pushed)                                              \
    do {                                                                \
        const Variable &value = pushed;                                 \
        if (value.type == Variable::USER_CLASS) {                       \
            if (MachineObjects::sameObjectAbove(stack.whole(), value)) { \
                stack.drop(-1);                                         \
            } else {                                                    \
                copyValue(stack.push(), value, self);                   \
            }                                                           \
        } else if (!pushNumber(stack, value)) {                         \
            copyNumber(stack.push(), value, self);                      \
        }                                                               \
    } while (0)
op_PUSHVAR : {
    // `pushvar x; pushvar y (or pushconst k); op; popvar x` is `x op= y`.
    // Each word is read only once the one before shows that it exists (the
    // code check makes every run of straight code end in a jump or return).
    const int *next = pc + 1;
    const int second = opcodeOf(next[0]);
    if (!pushFollowers[second]) [[likely]] goto pushVariable;
    // `pushvar o; pushmember` reads the member in place: the copy of the
    // handle would only be counted and released again. Anything the read
    // would refuse takes the two operations for their message.
    if (second == OP_PUSHMEMBER) {
        const int words = MachineObjects::readMembers(pc, stack.whole(), variables, self);
        stack.reload();
        if (words) NEXT(words);
    }
    // `pushvar o; enterobject`: a plain method of a member array runs
    // without the handle's push and the entry; else the push, then a member
    // store without the entry.
    if (second == OP_ENTEROBJECT && VAR(OPERAND(0)).type == Variable::USER_CLASS) {
        // The element read is told by its opcode here, so that the other
        // entries after a push pay no call.
        const int third = opcodeOf(pc[3]);
        if (third == OP_PUSHARRAYVAR || third == OP_PUSHARRAYCONST) {
            if (const int words = readElementMember(self, stack.whole(), variables, constants, VAR(OPERAND(0)), pc + 1)) {
                stack.reload();
                NEXT(1 + words);
            }
        }
        if (opcodeOf(pc[3]) == OP_CALLAF &&
            MachineArrayCalls::sizeThrough<false>(self, stack.whole(), pc + 2, VAR(OPERAND(0))))
            NEXT(8);
        if (MachineArrayCalls::pushesKey(pc + 2)) {
            if (const int words = MachineArrayCalls::checkThrough<false>(self, stack.whole(), pc + 2, variables,
                                                                         constants, VAR(OPERAND(0))))
                NEXT(words + 2);
        }
        if (MachineArrayCalls::callsArray(pc + 2)) {
            if (const int words = MachineArrayCalls::callThrough<false>(self, stack.whole(), pc + 2, variables,
                                                                        constants, VAR(OPERAND(0)))) {
                ORVANEL_REFRESH();
                NEXT(words + 2);
            }
        }
        if (declinedStores[declinedSlot(pc + 2)] != pc + 2) {
            MachineObjects::MemberStore store(stack.whole(), variables, constants, scratch, self);
            const int words = store.pushAndRun(pc, context);
            stack.reload();
            if (words == 1 && store.declines()) declinedStores[declinedSlot(pc + 2)] = pc + 2;
            NEXT(words);
        }
    }
    // `pushvar i; callaf a, size; lt; jz L`, a loop's test `i < a.size()`
    // of an int against a vector's size, branches at once where the two
    // pushes it leaves out would have released nothing.
    if (MachineArraySize::isSizeTest(next)) {
        if (const int *target = MachineArraySize::sizeTestTarget(self, stack, code, next, VAR(OPERAND(0)),
                                                                 ARRAY_ID(next[1]))) {
            pc = target;
            DISPATCH();
        }
    }
    // `pushvar k; callaf m, check`: a map answers without the key's copy.
    if (MachineMapEntries::isCheckCall(next) && releasesNothing(stack.above())) {
        const int answer = MachineMapEntries::checkAnswer(self, ARRAY_ID(next[1]), VAR(OPERAND(0)));
        if (answer >= 0) {
            putInt(stack.above(), answer);
            stack.raiseOnto();
            NEXT(4);
        }
    }
    // `pushvar k; callaf m, check` with the default on top: the same.
    if (second == OP_CALLAF && next[2] == MachineMapEntries::CHECK_OR_DEFAULT_ROW) {
        const bool answered = MachineMapEntries::checkOrDefault(self, stack.whole(), self->getUserArray(ARRAY_ID(next[1])),
                                                                VAR(OPERAND(0)));
        stack.reload();
        if (answered) NEXT(4);
    }
    if (second == OP_PUSHVAR || second == OP_PUSHCONST) {
        const int op = opcodeOf(next[2]);
        if (op == OP_PUSHMEMBERARRAY) {
            const Variable &key = second == OP_PUSHVAR ? VAR(next[1]) : CONST(next[1]);
            const int words = pushMemberElement(self, stack.whole(), variables, VAR(OPERAND(0)), key, next + 2);
            stack.reload();
            if (words) NEXT(3 + words);
        }
        const auto method = inPlaceMethods[op];
        if (method && MachineInPlace::storesBack(next + 3, OPERAND(0))) {
            Variable &target = VAR(OPERAND(0));
            const Variable &right = second == OP_PUSHVAR ? VAR(next[1]) : CONST(next[1]);
            if (MachineInPlace::operandsFit(target, right, op == OP_ADD) && MachineInPlace::slotsFree(stack, 2)) {
                MachineInPlace::apply(stack, 2, target, method, right);
                NEXT(6);
            }
        }
    }
pushVariable:
    PUSH_VALUE(VAR(OPERAND(0)));
    NEXT(1);
}
op_PUSHCONST:
    if (!pushNumber(stack, CONST(OPERAND(0)))) copyNumber(stack.push(), CONST(OPERAND(0)), self);
    NEXT(1);
// A handle, the commonest other value here, is told at once.
#define PUSH_OF_PAIR(value)                                                          \
    do {                                                                             \
        if ((value).type == Variable::USER_CLASS || !pushNumber(stack, value))       \
            copyValue(stack.push(), value, self);                                    \
    } while (0)
op_PUSHVARVAR : {
    // Every other operation after the pair takes one test of the table.
    const int follower = opcodeOf(pc[2]);
    if (!pairFollowers[follower]) [[likely]] {
        PUSH_OF_PAIR(VAR(OPERAND(0)));
        PUSH_OF_PAIR(VAR(OPERAND(1)));
        NEXT(2);
    }
    if (follower == OP_ENTEROBJECT) {
        if (const int *target =
                MachineArraySize::memberSizeTestTarget(self, stack, code, pc, VAR(OPERAND(0)), VAR(OPERAND(1)))) {
            pc = target;
            DISPATCH();
        }
    } else if (follower == OP_PUSHMEMBERARRAY) {
        const int words = pushMemberElement(self, stack.whole(), variables, VAR(OPERAND(0)), VAR(OPERAND(1)), pc + 2);
        stack.reload();
        if (words) NEXT(2 + words);
    }
    PUSH_OF_PAIR(VAR(OPERAND(0)));
    if (follower == OP_ENTEROBJECT) {
        // `pushvarvar i, o; enterobject c; callaf m, size; leaveobjectkeep
        // c`, as a test `i < o.items.size()` begins: the size goes where the
        // handle would, as after `pushvar o`.
        if (opcodeOf(pc[4]) == OP_CALLAF && VAR(OPERAND(1)).type == Variable::USER_CLASS &&
            MachineArrayCalls::sizeThrough<false>(self, stack.whole(), pc + 3, VAR(OPERAND(1))))
            NEXT(9);
    } else if ((follower == OP_PUSHVAR || follower == OP_PUSHCONST) && opcodeOf(pc[4]) == OP_PUSHMEMBERARRAY) {
        // `pushvarvar a, o; pushvar i; pushmemberarray c, m`, as
        // `a.all[o.users[i]]` compiles, reads o's element in place as
        // `pushvar o; pushvar i; pushmemberarray` does.
        const Variable &key = follower == OP_PUSHVAR ? VAR(pc[3]) : CONST(pc[3]);
        const int words = pushMemberElement(self, stack.whole(), variables, VAR(OPERAND(1)), key, pc + 4);
        stack.reload();
        if (words) NEXT(4 + words);
    } else if (follower == OP_PUSHMEMBER) {
        // `pushvarvar a, o; pushmember c, m`, as `a op o.m` compiles, reads
        // the member in place as `pushvar o; pushmember` does: the copy of
        // the handle would only be counted and released again. Anything the
        // read refuses takes the push and the pushmember with its message.
        if (const Variable *member = MachineObjects::memberThrough(VAR(OPERAND(1)), self, pc[3], pc[4])) {
            copyNumber(stack.push(), *member, self);
            NEXT(5);
        }
    }
    PUSH_OF_PAIR(VAR(OPERAND(1)));
    NEXT(2);
}
#undef PUSH_OF_PAIR
op_PUSHCONSTCONST:
    if (!pushNumber(stack, CONST(OPERAND(0)))) copyNumber(stack.push(), CONST(OPERAND(0)), self);
    if (!pushNumber(stack, CONST(OPERAND(1)))) copyNumber(stack.push(), CONST(OPERAND(1)), self);
    NEXT(2);
op_VARELEMENT : {
    Variable &value = VAR(OPERAND(0));
    APPLY(value, value.getElement(stack.top(), stack.top()));
    NEXT(1);
}
op_PUSHVARSWIZZLE : {
    const Variable &value = VAR(OPERAND(0));
    value.getSwizzle(stack.push(), OPERAND(1));
    NEXT(2);
}
op_PUSHEXTERN:
    self->externVariables[OPERAND(0)].variable->push_value(self, stack.whole());
    ORVANEL_REFRESH();
    NEXT(1);
op_PUSHEXTERNELEMENT:
    self->externVariables[OPERAND(0)].variable->push_element(self, stack.whole());
    ORVANEL_REFRESH();
    NEXT(1);
op_PUSHEXTERNSWIZZLE:
    self->externVariables[OPERAND(0)].variable->push_swizzle(self, stack.whole(), OPERAND(1));
    ORVANEL_REFRESH();
    NEXT(2);
op_PUSHARRAYID:
    stack.push().setInt(ARRAY_ID(OPERAND(0)));
    NEXT(1);
// A computed key on top: a vector's element replaces it in its slot, as the
// array's push does. The slot holds the int key, so the copy releases
// nothing and no script code runs.
op_ARRAYGET : {
    Variable &key = stack.top();
    UserArray *const keyed = MachineObjects::arrayOfKey(self, ARRAY_ID(OPERAND(0)), key);
    if (const Variable *element = vectorElement(keyed, key)) {
        if (!putDouble(key, *element)) copyValue(key, *element, self);
        NEXT(1);
    }
    if (readPacked(keyed, key, key)) NEXT(1);
    // A map's entry replaces the key, which holds no object.
    if (const Variable *entry = MachineMapEntries::entryOf(self->getUserArray(ARRAY_ID(OPERAND(0))), key)) {
        copyValue(key, *entry, self);
        NEXT(1);
    }
    ARRAY(OPERAND(0))->push(stack.whole());
    ORVANEL_REFRESH();
    NEXT(1);
}
// An element of a vector is copied onto the stack directly where the copy
// would count references as the array's push does: a handle's copy that
// only moves counts, a copy onto a dead slot that holds no object, and any
// copy that countsAlike allows. Only the last can release an object, after
// which the tables are read again.
#define PUSH_ELEMENT(key)                                                                  \
    do {                                                                                   \
        const Variable &pushKey = key;                                                     \
        UserArray *keyed;                                                                  \
        const Variable *element = elementOrEntry(self, ARRAY_ID(OPERAND(0)), pushKey, keyed); \
        if (element && opcodeOf(pc[2]) == OP_PUSHMEMBER &&                                 \
            pushElementMember(self, stack.whole(), *element, pc[3], pc[4]))                \
            NEXT(5);                                                                       \
        if (element && stack.hasRoom(1)) {                                                 \
            Variable &slot = stack.get(-1);                                                \
            if (releasesNothing(slot) && putDouble(slot, *element)) {                      \
                stack.drop(-1);                                                            \
                NEXT(2);                                                                   \
            }                                                                              \
            if (HandleCounts::copyOnto(slot, *element, self)) {                            \
                stack.drop(-1);                                                            \
                NEXT(2);                                                                   \
            }                                                                              \
            if (releasesNothing(slot)) {                                                   \
                copyNumber(stack.push(), *element, self);                                  \
                NEXT(2);                                                                   \
            }                                                                              \
            if (countsAlike(slot, *element, self)) {                                       \
                copyNumber(stack.push(), *element, self);                                  \
                ORVANEL_REFRESH();                                                         \
                NEXT(2);                                                                   \
            }                                                                              \
        } else if (!element && stack.hasRoom(1) && releasesNothing(stack.get(-1))) {       \
            if (readPacked(keyed, pushKey, stack.get(-1))) {                               \
                stack.drop(-1);                                                            \
                NEXT(2);                                                                   \
            }                                                                              \
        }                                                                                  \
        ARRAY(OPERAND(0))->push(stack.whole(), pushKey);                                   \
        ORVANEL_REFRESH();                                                                 \
        NEXT(2);                                                                           \
    } while (0)
op_PUSHARRAYVAR:
    PUSH_ELEMENT(VAR(OPERAND(1)));
op_PUSHARRAYCONST:
    PUSH_ELEMENT(CONST(OPERAND(1)));
#undef PUSH_ELEMENT
op_PUSHARRAYELEMENT:
    ARRAY(OPERAND(0))->pushElement(stack.whole());
    ORVANEL_REFRESH();
    NEXT(1);
op_PUSHARRAYSWIZZLE:
    ARRAY(OPERAND(0))->pushSwizzle(stack.whole(), OPERAND(1));
    ORVANEL_REFRESH();
    NEXT(2);

    // Current objects and member access.
op_ENTEROBJECT : {
    // A plain method of a member array runs without the entry.
    if (opcodeOf(pc[1]) == OP_CALLAF && MachineArrayCalls::sizeThrough<true>(self, stack.whole(), pc, stack.top()))
        NEXT(6);
    if (MachineArrayCalls::pushesKey(pc)) {
        if (const int words =
                MachineArrayCalls::checkThrough<true>(self, stack.whole(), pc, variables, constants, stack.top()))
            NEXT(words);
    }
    if (MachineArrayCalls::callsArray(pc)) {
        if (const int words =
                MachineArrayCalls::callThrough<true>(self, stack.whole(), pc, variables, constants, stack.top())) {
            ORVANEL_REFRESH();
            NEXT(words);
        }
    }
    // A store to a member that needs no entry runs in place.
    if (declinedStores[declinedSlot(pc)] != pc) {
        MachineObjects::MemberStore store(stack.whole(), variables, constants, scratch, self);
        if (const int words = store.run(pc, context)) {
            stack.reload();
            NEXT(words);
        }
        if (store.declines()) declinedStores[declinedSlot(pc)] = pc;
    }
    stack.reload();
    const Variable &object = stack.top();
    UserClass *record = objectClass(object, OPERAND(0), true);
    record->enter(object.payload.handle.object, object.payload.handle.instance, context);
    NEXT(1);
}
// A store to a member through the handle on top whose value only reads and
// computes: `storebegin c; [storeread c, m;] <value>; storemember c, m` is
// `enterobject c; [pushvar m;] <value>; popvar m; leaveobject c`, which it
// runs without the entry and the leave where nothing could tell (see
// MachineObjects::skipsEntry), else with them. The read pushes the member
// for a compound store, `o.m op= value`.
op_STOREBEGIN : {
    const int words = beginStore(pc, context, waiting, variables, constants, scratch);
    stack.reload();
    NEXT(words);
}
op_STOREREAD : {
    const Variable *member = waiting.member(OPERAND(1));
    if (!member) {
        if (waiting.handle) enterWaitingStore(waiting);
        member = &VAR(OPERAND(1));
    }
    PUSH_VALUE(*member);
    NEXT(2);
}
op_STOREMEMBER : {
    Variable *member = waiting.member(OPERAND(1));
    const bool unentered = member;
    if (!unentered) {
        if (waiting.handle) enterWaitingStore(waiting);
        member = &VAR(OPERAND(1));
    }
    copyValue(*member, stack.pop(), self);
    // Script code that the copy ran (a destructor) found the object
    // entered, and the leave follows.
    if (unentered && waiting.handle) {
        stack.pop();
        // The next store through the same object, as `o.x += a; o.y += b`
        // compiles, finds it as this one left it: its push would find the
        // handle in the slot above, and nothing its begin looks at changed.
        if (opcodeOf(pc[2]) == OP_PUSHVAR && opcodeOf(pc[4]) == OP_STOREBEGIN && pc[5] == waiting.classID &&
            UserArray::sameHandle(*waiting.handle, VAR(pc[3]))) {
            stack.drop(-1);
            NEXT(6);
        }
        waiting.handle = nullptr;
        NEXT(2);
    }
    const Variable &object = stack.pop();
    objectClass(object, OPERAND(0), true)->leave(object.payload.handle.object, object.payload.handle.instance, context);
    NEXT(2);
}
op_PUSHMEMBER : {
    // A member of an object that keeps other references replaces its handle
    // in place: the handle's release only lowers a count.
    UserClass *holderClass = nullptr;
    if (const Variable *member = MachineObjects::memberThrough(stack.top(), self, OPERAND(0), OPERAND(1), holderClass)) {
        Variable &holder = stack.top();
        if (MachineObjects::releaseShared(self, holder, holderClass)) {
            copyValue(holder, *member, self);
            NEXT(2);
        }
    }
    {
        Variable &object = stack.pop();
        const Variable::Handle handle = object.payload.handle;
        UserClass *record = objectClass(object, OPERAND(0), false);
        const MachineObjects::HeldObject held(object, self);
        record->pushVariable(OPERAND(0), NameSpace::indexOf(OPERAND(1)), handle.object, handle.instance, stack.whole());
    }
    ORVANEL_REFRESH();
    NEXT(2);
}
op_PUSHMEMBERELEMENT : {
    const Variable &index = stack.pop();
    {
        Variable &object = stack.pop();
        const Variable::Handle handle = object.payload.handle;
        UserClass *record = objectClass(object, OPERAND(0), false);
        const MachineObjects::HeldObject held(object, self);
        record->pushVariableElement(OPERAND(0), NameSpace::indexOf(OPERAND(1)), handle.object, handle.instance, index,
                                  stack.whole());
    }
    ORVANEL_REFRESH();
    NEXT(2);
}
op_PUSHMEMBERSWIZZLE : {
    {
        Variable &object = stack.pop();
        const Variable::Handle handle = object.payload.handle;
        UserClass *record = objectClass(object, OPERAND(0), false);
        const MachineObjects::HeldObject held(object, self);
        record->pushVariableSwizzle(OPERAND(0), NameSpace::indexOf(OPERAND(1)), handle.object, handle.instance,
                                  OPERAND(2), stack.whole());
    }
    stack.reload();
    NEXT(3);
}
op_PUSHMEMBERARRAY : {
    const bool read = readMemberElement(self, stack.whole(), OPERAND(0), OPERAND(1));
    stack.reload();
    if (read) NEXT(2);
    const Variable &key = stack.pop();
    {
        Variable &object = stack.pop();
        const Variable::Handle handle = object.payload.handle;
        UserClass *record = objectClass(object, OPERAND(0), false);
        const MachineObjects::HeldObject held(object, self);
        record->pushArrayVariable(OPERAND(0), NameSpace::indexOf(OPERAND(1)), handle.object, handle.instance, key, stack.whole());
    }
    ORVANEL_REFRESH();
    NEXT(2);
}
op_PUSHTHIS:
    pushThis(OPERAND(0), stack.whole());
    stack.reload();
    NEXT(1);

    // Pops.
op_POP:
    stack.pop();
    NEXT(0);
op_POPSCRATCH1:
    scratch[1].set(stack.pop(), self);
    NEXT(0);
op_POPSCRATCH2:
    scratch[2].set(stack.pop(), self);
    NEXT(0);
op_POPVAR:
    copyValue(VAR(OPERAND(0)), stack.pop(), self);
    NEXT(1);
op_POPVARVAR:
    copyValue(VAR(OPERAND(0)), stack.pop(), self);
    copyValue(VAR(OPERAND(1)), stack.pop(), self);
    NEXT(2);
op_POPVARELEMENT : {
    const Variable &index = stack.pop();
    const Variable &value = stack.pop();
    Variable &target = VAR(OPERAND(0));
    APPLY(target, target.setElement(index, value));
    NEXT(1);
}
op_POPVARSWIZZLE:
    VAR(OPERAND(0)).setSwizzle(OPERAND(1), stack.pop());
    NEXT(2);
op_POPARRAYID:
    self->bindArray(ARRAY_ID(OPERAND(0)), stack.pop().getIntSafe());
    NEXT(1);
// The value under a computed key is stored into a vector's element directly,
// as the array's pop stores it.
op_ARRAYSET : {
    if (Variable *element = storeSlot(self, ARRAY_ID(OPERAND(0)), stack.top())) {
        const bool plain = storeElement(*element, stack.get(1), self);
        stack.drop(2);
        if (plain) NEXT(1);
    } else {
        // A number of the packed type stays packed; any other value unpacks the array.
        if (writePacked(self, ARRAY_ID(OPERAND(0)), stack.top(), stack.get(1))) {
            stack.drop(2);
            NEXT(1);
        }
        ARRAY(OPERAND(0))->pop(stack.whole());
    }
    ORVANEL_REFRESH();
    NEXT(1);
}
// A vector's element is stored directly; the value stays counted on the
// stack until it is stored, as in the array's pop.
#define POP_ELEMENT(key)                                                               \
    do {                                                                               \
        const Variable &popKey = key;                                                  \
        if (Variable *element = storeSlot(self, ARRAY_ID(OPERAND(0)), popKey)) {       \
            const bool plain = storeElement(*element, stack.top(), self);              \
            stack.drop(1);                                                             \
            if (plain) NEXT(2);                                                        \
        } else {                                                                       \
            if (writePacked(self, ARRAY_ID(OPERAND(0)), popKey, stack.top())) {        \
                stack.drop(1);                                                         \
                NEXT(2);                                                               \
            }                                                                          \
            ARRAY(OPERAND(0))->pop(stack.whole(), popKey);                             \
        }                                                                              \
        ORVANEL_REFRESH();                                                             \
        NEXT(2);                                                                       \
    } while (0)
op_POPARRAYVAR:
    POP_ELEMENT(VAR(OPERAND(1)));
op_POPARRAYCONST:
    POP_ELEMENT(CONST(OPERAND(1)));
#undef POP_ELEMENT
op_POPARRAYELEMENT:
    ARRAY(OPERAND(0))->popElement(stack.whole());
    ORVANEL_REFRESH();
    NEXT(1);
op_POPARRAYSWIZZLE:
    ARRAY(OPERAND(0))->popSwizzle(stack.whole(), OPERAND(1));
    ORVANEL_REFRESH();
    NEXT(2);
op_LEAVEOBJECT : {
    const Variable &object = stack.pop();
    objectClass(object, OPERAND(0), true)->leave(object.payload.handle.object, object.payload.handle.instance, context);
    NEXT(1);
}
op_LEAVEOBJECTKEEP:
    leaveKeeping(OPERAND(0), stack, context);
    NEXT(1);
op_LEAVEOBJECTDROP : {
    stack.pop();
    const Variable &object = stack.pop();
    objectClass(object, OPERAND(0), true)->leave(object.payload.handle.object, object.payload.handle.instance, context);
    NEXT(1);
}

    // Calls. Each stores where the current level continues, then resumes
    // there once the callee or the new frame is set up.
op_CALLADDR : {
    const int target = OPERAND(0);
    LEAVE_LEVEL(1);
    pushFrame(calls, nullptr, target);
    RESUME();
}
op_CALLF : {
    TAKE_TURN();
    LEAVE_LEVEL(1);
    JUMP(MachineActivation::callBound(self, calls, OPERAND(0), code, variables, stack));
}
op_CALLFD:
    LEAVE_LEVEL(2);
    do_callfd(POSITION, calls, context);
    RESUME();
op_CALLFT:
    LEAVE_LEVEL(2);
    do_callft(POSITION, calls, context);
    RESUME();
op_CALLEF:
    TAKE_TURN();
    LEAVE_LEVEL(1);
    self->externFunctions[OPERAND(0)].function->run(self, stack.whole());
    RESUME();
op_CALLEFP:
    TAKE_TURN();
    LEAVE_LEVEL(1);
    self->externFunctions[OPERAND(0)].function->run(self, stack.whole());
    stack.reload();
    stack.pop();
    RESUME();
op_NEWARRAY:
    ARRAY(OPERAND(0))->constructor(stack.pop().getIntSafe());
    NEXT(1);
op_CALLAF : {
    const int id = ARRAY_ID(OPERAND(0));
    UserArray *const array = liveArray(self, id);
    // A vector's size onto a dead slot that holds no object runs no code.
    if (OPERAND(1) == UserArray::SIZE_ROW && array->type == UserArray::VECTOR && releasesNothing(stack.above())) {
        putInt(stack.above(), array->vectorSize());
        stack.raiseOnto();
        NEXT(2);
    }
    // A map's check of its key replaces the key, which holds no object.
    if (OPERAND(1) == MachineMapEntries::CHECK_ROW) {
        const int answer = MachineMapEntries::checkAnswer(self, id, stack.top());
        if (answer >= 0) {
            stack.top().setInt(answer, self);
            NEXT(2);
        }
    }
    array->runFunction(id, OPERAND(1), stack.whole());
    ORVANEL_REFRESH();
    NEXT(2);
}
op_CALLAFP : {
    const int id = ARRAY_ID(OPERAND(0));
    liveArray(self, id)->runFunction(id, OPERAND(1), stack.whole());
    stack.reload();
    stack.pop();
    ORVANEL_REFRESH();
    NEXT(2);
}
op_CALLUCC : {
    const int classID = OPERAND(0);
    const int numArgs = OPERAND(1);
    LEAVE_LEVEL(2);
    {
        Variable object;
        self->user_class_constructor(object, classID, numArgs, context);
        stack.reload();
        // The handle moves into the slot by its words: a copy would count
        // the new object once more and the local's end would count it down
        // again, and the slot keeps its own cell and text.
        MachineActivation::moveValue(stack.push(), object, self);
    }
    RESUME();
}
// A method call enters the object and pushes the callee's frame, as a
// plain call does, and runs no other code: the code vector and the tables
// stay where they are; only the stack moved.
op_CALLUCF : {
    TAKE_TURN();
    LEAVE_LEVEL(3);
    int target = MachineMethods::callDirect(self, pc, calls, context, false, stack);
    if (target == MachineMethods::NOT_DIRECT) {
        target = do_callucf(POSITION, calls, context);
        stack.reload();
    }
    JUMP(MachineActivation::bindFrame(self, calls.frames[calls.depth], code, target, variables, stack));
}
op_CALLUCFV : {
    TAKE_TURN();
    LEAVE_LEVEL(3);
    int target = MachineMethods::callDirect(self, pc, calls, context, true, stack);
    if (target == MachineMethods::NOT_DIRECT) {
        target = do_callucfv(POSITION, calls, context);
        stack.reload();
    }
    JUMP(MachineActivation::bindFrame(self, calls.frames[calls.depth], code, target, variables, stack));
}
op_CALLTHISV : {
    LEAVE_LEVEL(2);
    const int target = do_callthisv(POSITION, calls, context);
    stack.reload();
    JUMP(target);
}
op_CALLECC:
    LEAVE_LEVEL(2);
    constructExtern(OPERAND(0), OPERAND(1), stack.whole());
    RESUME();
op_CALLECF:
    LEAVE_LEVEL(2);
    callExternMethod(OPERAND(0), OPERAND(1), stack.whole());
    RESUME();
op_CALLECFP:
    LEAVE_LEVEL(2);
    callExternMethod(OPERAND(0), OPERAND(1), stack.whole());
    stack.reload();
    stack.pop();
    RESUME();
op_CALLCCD:
    LEAVE_LEVEL(2);
    do_callccd(POSITION, calls, context);
    RESUME();
op_CALLCFD:
    LEAVE_LEVEL(1);
    do_callcfd(POSITION, calls, context);
    RESUME();
op_CALLCD:
    LEAVE_LEVEL(0);
    do_callcd(POSITION, calls, context);
    RESUME();

    // Unary operations on the top value and on variables.
op_NOT:
    stack.top().inv();
    NEXT(0);
op_BNOT:
    stack.top().one();
    NEXT(0);
op_NEG:
    stack.top().neg();
    NEXT(0);
op_INC:
    stack.top().inc();
    NEXT(0);
op_DEC:
    stack.top().dec();
    NEXT(0);
op_INCVAR : {
    Variable &value = VAR(OPERAND(0));
    if (!NumberArithmetic::stepInt<NumberArithmetic::Op::ADD>(value)) {
        value.inc();
    } else if (opcodeOf(pc[1]) == OP_JMP) {
        // `i++` and the jump back onto `i < n`: the counter is the int just
        // stepped, so only the bound is looked up.
        RELEASE_PENDING();
        const int *test = code + pc[2];
        const int testOp = opcodeOf(test[0]);
        if ((testOp == OP_JLTVV || testOp == OP_JLTVC) && test[1] == OPERAND(0)) {
            const Variable &bound = testOp == OP_JLTVV ? VAR(test[2]) : CONST(test[2]);
            if (bound.type == Variable::INT) {
                if (value.scalar.i >= bound.scalar.i) {
                    pc = test + 4;
                    DISPATCH();
                }
                const int *body = code + test[3];
                // A body of one compound assignment that ends in this step
                // spins in MachineInPlace until something needs a handler.
                if (body + 5 == pc - 1) {
                    if (const int *next = MachineInPlace::spinLoop(stack.whole(), test, body, value, bound, variables, constants)) {
                        pc = next;
                        DISPATCH();
                    }
                }
                pc = body;
                DISPATCH();
            }
        } else if (testOp == OP_PUSHVAR && test[1] == OPERAND(0) && MachineArraySize::isSizeTest(test + 2)) {
            // `i < a.size()`, the commonest test over an array, as the
            // push's handler runs it.
            if (const int *target =
                    MachineArraySize::sizeTestTarget(self, stack, code, test + 2, value, ARRAY_ID(test[3]))) {
                pc = target;
                DISPATCH();
            }
        } else if (testOp == OP_PUSHVARVAR && test[1] == OPERAND(0)) {
            // `i < o.items.size()` likewise.
            if (const int *target =
                    MachineArraySize::memberSizeTestTarget(self, stack, code, test + 1, value, VAR(test[2]))) {
                pc = target;
                DISPATCH();
            }
        }
    }
    // A loop's step and its jump back run as one.
    if (opcodeOf(pc[1]) == OP_JMP) JUMP_TO_TEST(pc[2]);
    NEXT(1);
}
op_DECVAR : {
    Variable &value = VAR(OPERAND(0));
    if (!NumberArithmetic::stepInt<NumberArithmetic::Op::SUB>(value)) value.dec();
    NEXT(1);
}
// A loop's step fused with its test, `jltvv i, n, body; jmp end` and the
// like (see Opcodes.h), which stays at body - 6 for the loop's entry. An int
// counter and an int bound step and test here, and a `<` loop whose body is
// one compound assignment spins as after `incvar`; anything else steps as
// `incvar` or `decvar` does and runs the test by its own handler.
#define STEP_AND_TEST(OP, BOUND, STEP, relation, SPIN)                                                  \
    op_##OP : {                                                                                         \
        RELEASE_PENDING();                                                                              \
        Variable &counter = VAR(OPERAND(0));                                                            \
        const Variable &bound = BOUND(OPERAND(1));                                                      \
        const int *body = code + OPERAND(2);                                                            \
        if (counter.type == Variable::INT && bound.type == Variable::INT) [[likely]] {                  \
            counter.scalar.i = NumberArithmetic::combineInt<NumberArithmetic::Op::STEP>(counter.scalar.i, 1); \
            if (!(counter.scalar.i relation bound.scalar.i)) NEXT(3);                                   \
            if (SPIN && body + 5 == pc - 1) {                                                           \
                if (const int *next =                                                                   \
                        MachineInPlace::spinLoop(stack.whole(), body - 6, body, counter, bound, variables, constants)) { \
                    pc = next;                                                                          \
                    DISPATCH();                                                                         \
                }                                                                                       \
            }                                                                                           \
            pc = body;                                                                                  \
            DISPATCH();                                                                                 \
        }                                                                                               \
        if (NumberArithmetic::Op::STEP == NumberArithmetic::Op::ADD) {                                  \
            if (!NumberArithmetic::stepInt<NumberArithmetic::Op::ADD>(counter)) counter.inc();          \
        } else if (!NumberArithmetic::stepInt<NumberArithmetic::Op::SUB>(counter)) {                    \
            counter.dec();                                                                              \
        }                                                                                               \
        pc = body - 6;                                                                                  \
        DISPATCH();                                                                                     \
    }
    STEP_AND_TEST(INCJLTVV, VAR, ADD, <, true)
    STEP_AND_TEST(INCJLTVC, CONST, ADD, <, true)
    STEP_AND_TEST(INCJLEVV, VAR, ADD, <=, false)
    STEP_AND_TEST(INCJLEVC, CONST, ADD, <=, false)
    STEP_AND_TEST(DECJGTVV, VAR, SUB, >, false)
    STEP_AND_TEST(DECJGTVC, CONST, SUB, >, false)
    STEP_AND_TEST(DECJGEVV, VAR, SUB, >=, false)
    STEP_AND_TEST(DECJGEVC, CONST, SUB, >=, false)
#undef STEP_AND_TEST

    // Binary operations: the stack form combines the two top values into the
    // lower one; the v and c forms combine the top with a variable or a
    // constant in place; the vv, vc and cv forms push their first operand.
// Two numbers, and two ints of a bit operation, are combined inline
// (NumberArithmetic); every other pair runs the Variable operator.
#define FAST(method, left, right) NumberArithmetic::method(left, right)
// An inline result followed by `popvar` runs that store as well, exactly as
// the store's own handler would; a jump onto the store runs it alone. The
// result is the top the handler has just written, so taking it off needs
// no bound test.
#define STORE_AHEAD(count)                              \
    do {                                                \
        if (opcodeOf(pc[count]) == OP_POPVAR) {         \
            const Variable &result = stack.top();       \
            stack.drop(1);                              \
            copyNumber(VAR(pc[(count) + 1]), result, self); \
            NEXT((count) + 2);                          \
        }                                               \
    } while (0)
// A stack-form result followed by `ret` (`return f(a) + f(b)`) goes to the
// return's handler directly, as its own dispatch would.
#define RETURN_AHEAD(count)                                 \
    do {                                                    \
        if ((count) == 0 && opcodeOf(pc[0]) == OP_RET) {    \
            pc++;                                           \
            goto op_RET;                                    \
        }                                                   \
    } while (0)
// Combines x with right, then continues `count` words on, through the
// store or return ahead when the result was inline.
#define COMBINE(x, method, right, count)       \
    do {                                       \
        if (!FAST(method, x, right)) [[unlikely]] { \
            APPLY(x, x.method(right));         \
            NEXT(count);                       \
        }                                      \
        STORE_AHEAD(count);                    \
        RETURN_AHEAD(count);                   \
        NEXT(count);                           \
    } while (0)
#define STACK_FORM(OP, method)           \
    op_##OP : {                          \
        const Variable &x = stack.pop(); \
        Variable &y = stack.top();       \
        COMBINE(y, method, x, 0);        \
    }
#define VARIABLE_FORM(OP, method)                          \
    op_##OP##V : {                                         \
        Variable &x = stack.top();                         \
        COMBINE(x, method, VAR(OPERAND(0)), 1);            \
    }
#define CONSTANT_FORM(OP, method)                          \
    op_##OP##C : {                                         \
        Variable &x = stack.top();                         \
        COMBINE(x, method, CONST(OPERAND(0)), 1);          \
    }
// Followed by `popvar` of their first operand they are `x op= y`, run in
// place where MachineInPlace allows.
#define IN_PLACE(OP, method, right)                                                 \
    if (MachineInPlace::storesBack(pc + 2, OPERAND(0)) &&              \
        MachineInPlace::slotsFree(stack, 1)) {                                      \
        Variable &target = VAR(OPERAND(0));                                         \
        const Variable &source = right;                                             \
        if (FAST(method, target, source)) NEXT(4);                                  \
        if (MachineInPlace::operandsFit(target, source, OP_##OP == OP_ADD)) {       \
            MachineInPlace::apply(stack, 1, target, &Variable::method, source);     \
            NEXT(4);                                                                \
        }                                                                           \
    }
// The pushed first operand combined with the second: two ints or two
// doubles go straight into the dead slot above the top where it holds no
// object (with no bound test, as in pushNumber), as the copy and the
// combination would leave it; every other pair takes those two steps.
// AHEAD is what the inline result looks at next: STORE_AHEAD(2), or nothing
// where the next operation is known not to be a store.
#define PUSH_COMBINE(method, left, right, AHEAD)                                       \
    do {                                                                               \
        const Variable &pushLeft = left;                                               \
        const Variable &pushRight = right;                                             \
        Variable &dead = stack.above();                                                \
        if (releasesNothing(dead) && NumberArithmetic::method##Into(dead, pushLeft, pushRight)) [[likely]] { \
            stack.raiseOnto();                                                         \
            AHEAD;                                                                     \
            NEXT(2);                                                                   \
        }                                                                              \
        Variable &x = stack.push();                                                    \
        copyNumber(x, pushLeft, self);                                                 \
        COMBINE(x, method, pushRight, 2);                                              \
    } while (0)
// The next operation is read once: a value used by a further operation (the
// common case inside an expression) skips the tests of the store forms.
#define PUSH_OR_STORE(OP, method, left, right)                     \
    if (opcodeOf(pc[2]) != OP_POPVAR) PUSH_COMBINE(method, left, right, (void)0); \
    IN_PLACE(OP, method, right)                                    \
    PUSH_COMBINE(method, left, right, STORE_AHEAD(2));
#define PUSH_FORMS(OP, method)                                           \
    op_##OP##VV : {                                                      \
        PUSH_OR_STORE(OP, method, VAR(OPERAND(0)), VAR(OPERAND(1)))      \
    }                                                                    \
    op_##OP##VC : {                                                      \
        PUSH_OR_STORE(OP, method, VAR(OPERAND(0)), CONST(OPERAND(1)))    \
    }
#define CONSTANT_PUSH_FORM(OP, method)                                            \
    op_##OP##CV : {                                                               \
        PUSH_COMBINE(method, CONST(OPERAND(0)), VAR(OPERAND(1)), STORE_AHEAD(2)); \
    }
    ORVANEL_ARITHMETIC(STACK_FORM)
    ORVANEL_ARITHMETIC(VARIABLE_FORM)
    ORVANEL_ARITHMETIC(CONSTANT_FORM)
    ORVANEL_ARITHMETIC(PUSH_FORMS)
    ORVANEL_ARITHMETIC(CONSTANT_PUSH_FORM)
    ORVANEL_SHIFTS(STACK_FORM)
    ORVANEL_SHIFTS(VARIABLE_FORM)
    ORVANEL_SHIFTS(CONSTANT_FORM)
    ORVANEL_BITWISE(STACK_FORM)
    ORVANEL_BITWISE(VARIABLE_FORM)
    ORVANEL_BITWISE(CONSTANT_FORM)
    ORVANEL_BITWISE(PUSH_FORMS)
#undef FAST
#undef STORE_AHEAD
#undef RETURN_AHEAD
#undef COMBINE
#undef STACK_FORM
#undef VARIABLE_FORM
#undef CONSTANT_FORM
#undef PUSH_FORMS
#undef IN_PLACE
#undef CONSTANT_PUSH_FORM
#undef PUSH_COMBINE
#undef PUSH_OR_STORE

    // Comparisons leave the int the Variable relation answers; the fused
    // branches test it without leaving anything.
// Two ints take the plain relation inline (see the forms below), and so do
// equality of two texts and a handle tested against NULL or against
// another handle (MachineObjects::identityTest); the relation's answers
// for 0 and 1 tell == and != from the others. A relation of doubles (or a
// double and an int) is taken on the two as doubles: an ordering plainly,
// equality within the value comparison's tolerance. RELATE_OTHER is every
// pair but two ints.
#define RELATE_OTHER(relation, out, left, right)                                                 \
    do {                                                                                         \
        const Variable &relateLeft = left;                                                       \
        const Variable &relateRight = right;                                                     \
        constexpr auto holds = [](int a, int b) { return a relation b; };                        \
        constexpr int family = holds(0, 0) && !holds(0, 1) && !holds(1, 0)  ? OP_EQ              \
                               : !holds(0, 0) && holds(0, 1) && holds(1, 0) ? OP_NE              \
                                                                            : OP_NOP;            \
        int same = 0;                                                                            \
        double leftNumber, rightNumber;                                                          \
        if constexpr (family == OP_NOP) {                                                        \
            if (NumberArithmetic::asDoubles(relateLeft, relateRight, leftNumber, rightNumber))   \
                out = leftNumber relation rightNumber;                                           \
            else                                                                                 \
                APPLY(relateLeft, out = (relateLeft relation relateRight));                      \
        } else if (relateLeft.type == Variable::STRING && relateRight.type == Variable::STRING) { \
            same = VariableOperators::sameText(*relateLeft.string, *relateRight.string);         \
            out = static_cast<int>(same == 0) relation 0;                                        \
        } else if (MachineObjects::identityTest<family>(self, relateLeft, relateRight, same)) {  \
            out = static_cast<int>(same == 0) relation 0;                                        \
        } else if (NumberArithmetic::asDoubles(relateLeft, relateRight, leftNumber, rightNumber)) { \
            same = VariableOperators::withinD(leftNumber, rightNumber);                          \
            out = static_cast<int>(same == 0) relation 0;                                        \
        } else {                                                                                 \
            APPLY(relateLeft, out = (relateLeft relation relateRight));                          \
        }                                                                                        \
    } while (0)
// A comparison followed by jz or jnz (a condition the optimiser could not
// fuse) runs the branch as well: the int is left in the popped slot as the
// pair leaves it. A jump onto the branch itself runs it alone. The last
// comparison of `a && b` or `a || b` is followed by the jmp over the value
// the other outcome pushes, onto the jz or jnz of the condition: the jmp
// and that branch run here as well. The popped slot is the top the
// comparison has just written: no bound test.
#define BRANCH_AHEAD(result, count)                                     \
    do {                                                                \
        const int *branch = pc + (count);                               \
        int following = opcodeOf(branch[0]);                            \
        if (following == OP_JMP) {                                      \
            branch = code + branch[1];                                  \
            following = opcodeOf(branch[0]);                            \
        }                                                               \
        if (following == OP_JZ || following == OP_JNZ) {                \
            stack.drop(1);                                              \
            if (((result) != 0) == (following == OP_JNZ)) JUMP(branch[1]); \
            pc = branch + 2;                                            \
            DISPATCH();                                                 \
        }                                                               \
        if (branch != pc + (count)) {                                   \
            pc = branch;                                                \
            DISPATCH();                                                 \
        }                                                               \
    } while (0)
// The answer replaces the left value in its slot: over an int it is
// written without the release test.
#define COMPARE(relation, left, right, count)                                \
    do {                                                                     \
        Variable &compareLeft = left;                                        \
        const Variable &compareRight = right;                                \
        int result;                                                          \
        if (NumberArithmetic::bothInts(compareLeft, compareRight)) [[likely]] { \
            result = compareLeft.scalar.i relation compareRight.scalar.i;   \
            putInt(compareLeft, result);                                     \
        } else {                                                             \
            RELATE_OTHER(relation, result, compareLeft, compareRight);       \
            storeInt(compareLeft, result, self);                             \
        }                                                                    \
        BRANCH_AHEAD(result, count);                                         \
        NEXT(count);                                                         \
    } while (0)
#define COMPARE_FORMS(OP, relation)                                \
    op_##OP : {                                                    \
        const Variable &x = stack.pop();                           \
        COMPARE(relation, stack.top(), x, 0);                      \
    }                                                              \
    op_##OP##V : {                                                 \
        COMPARE(relation, stack.top(), VAR(OPERAND(0)), 1);        \
    }                                                              \
    op_##OP##C : {                                                 \
        COMPARE(relation, stack.top(), CONST(OPERAND(0)), 1);      \
    }
// The two-operand branches are what `if` and `while` conditions become,
// followed by the `jmp` to the else part or past the loop (the optimiser
// writes the branch to jump over it when the condition holds). A branch not
// taken follows that jump at once: one dispatch less. A jump onto the `jmp`
// itself runs it alone.
#define FOLLOW_JUMP(count)                                    \
    do {                                                      \
        if (opcodeOf(pc[count]) == OP_JMP) JUMP(pc[(count) + 1]); \
    } while (0)
// Two ints branch on the plain relation itself, without its answer as a
// number; AFTER is what a branch not taken looks at before it goes on.
#define BRANCH(relation, left, right, target, count, AFTER)                       \
    do {                                                                          \
        const Variable &branchLeft = left;                                        \
        const Variable &branchRight = right;                                      \
        if (NumberArithmetic::bothInts(branchLeft, branchRight)) [[likely]] {     \
            if (branchLeft.scalar.i relation branchRight.scalar.i) JUMP(target);  \
            AFTER;                                                                \
            NEXT(count);                                                          \
        }                                                                         \
        int taken;                                                                \
        RELATE_OTHER(relation, taken, branchLeft, branchRight);                   \
        if (taken) JUMP(target);                                                  \
        AFTER;                                                                    \
        NEXT(count);                                                              \
    } while (0)
#define BRANCH_FORMS(OP, relation)                                                            \
    op_J##OP : {                                                                              \
        const Variable &x = stack.pop();                                                      \
        const Variable &y = stack.pop();                                                      \
        BRANCH(relation, y, x, OPERAND(0), 1, (void)0);                                       \
    }                                                                                         \
    op_J##OP##V : {                                                                           \
        const Variable &x = stack.pop();                                                      \
        BRANCH(relation, x, VAR(OPERAND(0)), OPERAND(1), 2, (void)0);                         \
    }                                                                                         \
    op_J##OP##C : {                                                                           \
        const Variable &x = stack.pop();                                                      \
        BRANCH(relation, x, CONST(OPERAND(0)), OPERAND(1), 2, (void)0);                       \
    }                                                                                         \
    op_J##OP##VV : {                                                                          \
        BRANCH(relation, VAR(OPERAND(0)), VAR(OPERAND(1)), OPERAND(2), 3, FOLLOW_JUMP(3));    \
    }                                                                                         \
    op_J##OP##VC : {                                                                          \
        BRANCH(relation, VAR(OPERAND(0)), CONST(OPERAND(1)), OPERAND(2), 3, FOLLOW_JUMP(3));  \
    }
    ORVANEL_RELATIONS(COMPARE_FORMS)
    ORVANEL_RELATIONS(BRANCH_FORMS)
#undef RELATE_OTHER
#undef COMPARE
#undef COMPARE_FORMS
#undef BRANCH_AHEAD
#undef BRANCH
#undef BRANCH_FORMS
#undef FOLLOW_JUMP

    // Jumps.
op_JMP:
    TAKE_TURN();
    JUMP_TO_TEST(OPERAND(0));
// The int a comparison leaves is tested inline.
#define TRUTH(value) ((value).type == Variable::INT ? (value).scalar.i : (value).getIntSafe())
// A loop that the optimiser closed with one of these (a `while` without a
// body) gives its turn away here.
op_JZ : {
    const Variable &value = stack.pop();
    if (TRUTH(value) == 0) {
        TAKE_TURN();
        JUMP(OPERAND(0));
    }
    NEXT(1);
}
op_JNZ : {
    const Variable &value = stack.pop();
    if (TRUTH(value) != 0) {
        TAKE_TURN();
        JUMP(OPERAND(0));
    }
    NEXT(1);
}
#undef TRUTH
op_GOTOD:
    LEAVE_LEVEL(0);
    do_gotod(POSITION, calls, context);
    RESUME();

    // Leaving levels. A return at depth 0 ends the run with the result on
    // top of the stack; otherwise the caller's level resumes.
op_YIELD : {
    const int function = OPERAND(0);
    FunctionTables::storeResume(self->nameSpaces[NameSpace::scopeOf(function)], NameSpace::indexOf(function),
                                POSITION + 1);
    goto op_RET;
}
op_WAIT:
    LEAVE_LEVEL(0);
    suspend(calls, context);
    return;
// Ends the current level with the result on top, `push` putting it there
// after the level's locals are restored. The run's own level (depth 0) is
// entered by the run, not by a call: its frame names no function, so the
// return that ends a run (a constructor's, an operator's, a callback's)
// ends it at once.
#define RETURN_PUSHING(keepResult, push)                                                   \
    do {                                                                                   \
        if (calls.depth == 0) {                                                            \
            push;                                                                          \
            return;                                                                        \
        }                                                                                  \
        const Frame &frame = calls.frames[calls.depth];                                    \
        if (frame.function) MachineActivation::leave(self, *frame.function, keepResult, stack); \
        push;                                                                              \
        calls.depth--;                                                                     \
        CONTINUE_FRAME();                                                                  \
    } while (0)
op_RET:
    RELEASE_PENDING();
    RETURN_PUSHING(1, (void)0);
op_RET0:
    MachineActivation::releaseAboveTop(self, stack);
    RELEASE_PENDING();
    RETURN_PUSHING(0, storeInt(stack.push(), 0, self));
op_RETC:
    MachineActivation::releaseAboveTop(self, stack);
    RELEASE_PENDING();
    RETURN_PUSHING(0, stack.push().set(CONST(OPERAND(0)), self));
#undef RETURN_PUSHING

    // Structured control flow.
op_SWITCH : {
    const NameSpace *scope = self->nameSpaces[OPERAND(0)];
    const auto *entry = scope->cases.find(VAR(OPERAND(1)).getIntSafe());
    JUMP(entry ? entry->value : OPERAND(2));
}
op_IS : {
    const int tag = OPERAND(0);
    Variable &value = stack.top();
    const int result = tag == Variable::USER_CLASS || tag == Variable::EXTERN_CLASS ? value.isBaseClass(OPERAND(1))
                                                                                    : value.getType() == tag;
    value.setInt(result);
    NEXT(2);
}
op_FORLOOPV:
op_FORLOOPC : {
    RELEASE_PENDING();
    Variable &counter = VAR(OPERAND(0));
    // A step operand of -1 means "no step variable": the step is one.
    const int step = OPERAND(2);
    const Variable &bound = opcodeOf(pc[-1]) == OP_FORLOOPV ? VAR(OPERAND(1)) : CONST(OPERAND(1));
    // An int counter with an int bound and step counts and tests inline.
    if (counter.type == Variable::INT && bound.type == Variable::INT &&
        (step == -1 || VAR(step).type == Variable::INT)) {
        counter.scalar.i =
            NumberArithmetic::combineInt<NumberArithmetic::Op::ADD>(counter.scalar.i, step == -1 ? 1 : VAR(step).scalar.i);
        if (counter.scalar.i < bound.scalar.i) JUMP(OPERAND(3));
        NEXT(4);
    }
    if (step == -1) {
        APPLY(counter, counter.inc());
    } else {
        APPLY(counter, counter.add(VAR(step)));
    }
    const Variable &limit = opcodeOf(pc[-1]) == OP_FORLOOPV ? VAR(OPERAND(1)) : CONST(OPERAND(1));
    int less;
    APPLY(counter, less = (counter < limit));
    if (less) JUMP(OPERAND(3));
    NEXT(4);
}
op_FOREACH:
    if (!ARRAY(OPERAND(0))->forEachInit(VAR(OPERAND(1)))) JUMP(OPERAND(2));
    NEXT(3);
op_FOREACHNEXT : {
    RELEASE_PENDING();
    UserArray *array = ARRAY(OPERAND(0));
    int more = array->forEachStepPacked(VAR(OPERAND(1)));
    if (more < 0) more = array->forEachStep(VAR(OPERAND(1)));
    if (more) JUMP(OPERAND(2));
    NEXT(3);
}
op_FOREACHKEY:
    if (!ARRAY(OPERAND(0))->forEachKeyInit(VAR(OPERAND(1)))) JUMP(OPERAND(2));
    NEXT(3);
op_FOREACHKEYNEXT:
    RELEASE_PENDING();
    if (ARRAY(OPERAND(0))->forEachKeyStep(VAR(OPERAND(1)))) JUMP(OPERAND(2));
    NEXT(3);
op_BREAKPOINT:
    NEXT(1);

#undef ORVANEL_REFRESH
#undef ORVANEL_TABLES
#undef POSITION
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef OPERAND
#undef VAR
#undef CONST
#undef ARRAY_ID
#undef ARRAY
#undef LEAVE_LEVEL
#undef RESUME
#undef CONTINUE_FRAME
#undef JUMP_TO_TEST
#undef RELEASE_PENDING
#undef TAKE_TURN
#undef APPLY
#undef PUSH_VALUE
}

#undef ORVANEL_ARITHMETIC
#undef ORVANEL_SHIFTS
#undef ORVANEL_BITWISE
#undef ORVANEL_RELATIONS

}  // namespace Orvanel

#pragma once
// The active-call counter of a script function and the spill of its running
// activation, inline for the machine's call and return handlers.
//
// Every local lives in the function scope's one set of values, so a second
// activation parks the first one's values on the stack, below the new call's
// arguments, and a return of a nested activation puts them back. The general
// forms (MachineCalls.cpp) move the arguments through the parameter records
// and the result through a temporary; the fast forms here place the same
// values in the same slots directly. A reference in a slot they overwrite
// goes as the general form's write over it lets it go, through the machine's
// Interpreter; an object value moves rather than being counted once more
// and let go (moveValue), so that a dead slot keeps no second reference. On
// the way back a by-reference parameter takes the general form. Otherwise,
// and for every error, the general form runs.
#include <cstdint>
#include <cstring>

#include "script/compiler/NameSpace.h"
#include "script/runtime/FreshValues.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Stack.h"
#include "script/runtime/ThrowError.h"
#include "script/values/HandleCounts.h"

namespace Orvanel {

class Interpreter;

namespace MachineActivation {

// Whether a value is a user-class handle that names no object: it holds no
// reference, so a copy of it over a value without one moves its words
// alone, as set() would leave them, without set()'s lookup of its class.
// An object local of a recursive function most often holds one while no
// activation has set it yet, and every nested call parks it (parkLocals).
// Not tested in copy(): the larger copy keeps enterNested out of the run
// loop and costs the calls that park no object more than it saves.
inline bool nullHandle(const Variable &value) {
    return value.type == Variable::USER_CLASS &&
           (value.payload.handle.classID == -1 || value.payload.handle.object == -1);
}

// Variable::set with the copy of a number forced inline: the machine's call
// and return paths are past the size where the compiler inlines set() on
// its own, and a call per copy is most of a small function's call. Numbers
// over a value without a reference take set()'s own inline copy; every other
// pair takes set(), counting through the machine's Interpreter rather than
// looking the current one up per copy.
[[gnu::always_inline]] inline void copy(Variable &to, const Variable &from, Interpreter *interpreter) {
    if (to.type > Variable::PALETTE || static_cast<unsigned>(from.type) > Variable::DOUBLE) {
        to.set(from, interpreter);
        return;
    }
    to.copyInline(from);
}

// Whether a value is of a kind that never holds an object reference: such
// values move by their bytes (Variable::exchange).
inline bool movable(const Variable &value) { return value.type <= Variable::PALETTE; }

// Any other value than an int over a number bound by a callee's first
// operation, copied as the handler copies it. An object argument over the
// parameter's object of the previous call (most often one of its own class
// that others still hold) or over a value without a reference takes
// copyOnto's count steps, without the whole copy's lookups; the argument's
// slot keeps its handle as a pop leaves it, for a push of the same object
// that follows to find there. Out of line: the call handlers keep only the
// number path; the steps that are out of line themselves (a park, a kept
// last argument) take its copy inline (countedCopy).
[[gnu::always_inline]] inline void countedCopy(Variable &target, const Variable &argument, Interpreter *interpreter) {
    if (!HandleCounts::copyOnto(target, argument, interpreter)) target.set(argument, interpreter);
}
[[gnu::noinline]] inline void bindValue(Variable &target, const Variable &argument, Interpreter *interpreter) {
    countedCopy(target, argument, interpreter);
}

// Whether parked value i of a layout holds an object that the new
// activation writes before it reads it (bit i of the layout's fresh
// values): parkFresh moves it onto its slot, which holds no reference,
// rather than count it once more. Its variable is left an int: nothing
// reads it before the callee's first write (no code names it on the way,
// and text compiled meanwhile never reaches a function's locals), and an
// int is what the callee's first write and a restore over a variable the
// callee never wrote (an early return) let go without asking for its
// class, where a handle that names no object would be looked up first.
// The parked handle holds the one count, which the restore moves back:
// the object lives and goes at the same moments as when counted twice.
[[gnu::always_inline]] inline bool freshObject(uint32_t fresh, int i, const Variable &value) {
    return value.type == Variable::USER_CLASS && i < FreshValues::MAX_VALUES && (fresh >> i & 1u);
}
[[gnu::always_inline]] inline void parkFresh(Variable &slot, Variable &value) {
    slot.copyInline(value);
    value.type = Variable::INT;
}

// A value of the running activation parked over a slot that holds no
// reference, as copy() parks it, the numbers inline; a fresh object moves
// (parkFresh). Out of line, so that the numbers' path stays as copy()
// leaves it.
[[gnu::noinline]] inline void parkOther(Variable &slot, Variable &value, uint32_t fresh, int i,
                                        Interpreter *interpreter) {
    if (freshObject(fresh, i, value) && (movable(slot) || nullHandle(slot)))
        parkFresh(slot, value);
    else
        countedCopy(slot, value, interpreter);
}
[[gnu::always_inline]] inline void parkValue(Variable &slot, Variable &value, uint32_t fresh, int i,
                                             Interpreter *interpreter) {
    if (slot.type > Variable::PALETTE || static_cast<unsigned>(value.type) > Variable::DOUBLE) [[unlikely]] {
        parkOther(slot, value, fresh, i, interpreter);
        return;
    }
    slot.copyInline(value);
}

// Whether a value lies wholly in its tag, scalar and payload words: a
// number or an object handle (a cell or a string object is never read
// under those tags).
inline bool inWords(const Variable &value) {
    return static_cast<unsigned>(value.type) <= Variable::DOUBLE || value.type > Variable::PALETTE;
}

// from moved into to: what to held goes as a copy over it would let it go
// (through the machine's Interpreter), and from is left a number that holds
// nothing, so that a reference changes hands without being counted twice.
// A number or a handle moves by its words alone, each value keeping its
// cell and string object, and from is left an int; anything else trades
// places whole.
// placeMoved is the move onto a value that holds no reference (any more).
[[gnu::always_inline]] inline void placeMoved(Variable &to, Variable &from) {
    if (inWords(from)) {
        to.copyInline(from);
        from.type = Variable::INT;
    } else {
        to.exchange(from);
    }
}
[[gnu::always_inline]] inline void moveValue(Variable &to, Variable &from, Interpreter *interpreter) {
    to.setInt(0, interpreter);
    placeMoved(to, from);
}

// moveValue for the steps out of the run loop (a binding, a restore): the
// handle that to held goes inline where only its count moves
// (HandleCounts::releaseKept), which is what most such moves find (a
// parameter over the previous call's object, which others still hold, or
// over the very object passed again), and through setInt otherwise, as
// moveValue lets it go. The run loop's own moves keep the call, whose
// inline steps would move its registers.
[[gnu::always_inline]] inline void moveOver(Variable &to, Variable &from, Interpreter *interpreter) {
    if (to.type == Variable::USER_CLASS && HandleCounts::releaseKept(interpreter, to.payload.handle)) {
        to.type = Variable::INT;
        to.scalar.i = 0;
    } else {
        to.setInt(0, interpreter);
    }
    placeMoved(to, from);
}

// The references left in the dead slots above a call's arguments, which the
// general spill's pushes would let go: let go as those pushes do, lowest
// slot first, so that the fast forms need not leave the call to it.
[[gnu::noinline]] inline void releaseHeldIn(Variable *slots, int count, Interpreter *interpreter) {
    for (int i = 0; i < count; i++)
        if (!movable(slots[i])) slots[i].setInt(0, interpreter);
}
// Most dead slots hold no reference: their tags are looked at together
// first (a union no larger than PALETTE holds only where each tag is; one
// larger sends a few slots without a reference to the loop as well).
[[gnu::always_inline]] inline void releaseDead(Variable *slots, int count, Interpreter *interpreter) {
    unsigned tags = 0;
    for (int i = 0; i < count; i++) tags |= static_cast<unsigned>(slots[i].type);
    if (tags > Variable::PALETTE) [[unlikely]]
        releaseHeldIn(slots, count, interpreter);
}

// A number's own words: its tag, its scalar (int, float) and the low word
// of its payload (long, double). Under a number's tag nothing reads the
// other words, which stay with each value. The words of each value are
// loaded and stored alone, as copyInline does: a wide load over the two
// narrow stores that most often just wrote them would wait for them, and
// the empty asm keeps the compiler from joining them again.
struct NumberWords {
    int32_t tag, word;
    int64_t low;
    [[gnu::always_inline]] void load(const Variable &value) {
        std::memcpy(&tag, &value.type, sizeof(tag));
        std::memcpy(&word, &value.scalar, sizeof(word));
        std::memcpy(&low, &value.payload, sizeof(low));
        asm("" : "+r"(tag), "+r"(word));
    }
    [[gnu::always_inline]] void store(Variable &value) const {
        std::memcpy(static_cast<void *>(&value.type), &tag, sizeof(tag));
        std::memcpy(static_cast<void *>(&value.scalar), &word, sizeof(word));
        std::memcpy(static_cast<void *>(&value.payload), &low, sizeof(low));
    }
};
// Moves the number of from into to.
[[gnu::always_inline]] inline void moveNumber(Variable &to, const Variable &from) {
    NumberWords held;
    held.load(from);
    held.store(to);
}
// Whether a union of tags is that of numbers alone (each tag is no larger).
inline bool numbers(unsigned tags) { return tags <= Variable::DOUBLE; }

// A call of a function that another thread runs at this moment: its one
// set of locals is in use, so the call fails, leaving the counter and the
// stack as they were.
[[noreturn, gnu::cold, gnu::noinline]] void runningElsewhere(const NameSpace::FunctionEntry &function);

// The first entry notes the calling thread's stack; a nested one compares
// against it (a recursion on the same thread, or a cooperative script
// thread on it, finds its own stack).
template <class S>
[[gnu::always_inline]] inline void checkRunner(const NameSpace::FunctionEntry &function, S &stack) {
    if (function.runner != &stack.whole()) [[unlikely]]
        runningElsewhere(function);
}

// The general forms, which also raise the stack errors.
void spillGeneral(NameSpace::FunctionEntry &function, int numArguments, VariableStack &stack);
void restoreGeneral(Interpreter *interpreter, NameSpace::FunctionEntry &function, int keepResult,
                    VariableStack &stack);

// The spill with the arguments moved up over the parked values in place.
// Answers false, having changed nothing, when the fast form does not apply.
// One argument and one value (the common recursive function): the steps
// of spillFast, straight-line and inline in the call handler; an object
// argument moves up rather than being counted again.
template <class S>
[[gnu::always_inline]] inline bool spillOne(Variable &value, Interpreter *interpreter, S &stack) {
    if (!stack.holds(1) || !stack.hasRoom(1)) return false;
    Variable &argument = stack.get(0);
    Variable &above = (&argument)[1];
    if (movable(above) && movable(argument))
        copy(above, argument, interpreter);
    else
        moveValue(above, argument, interpreter);
    copy(argument, value, interpreter);
    stack.drop(-1);
    return true;
}

// A call without arguments of a function that parks N values (1 to 4) and
// no array ids (a method that only reads members and a few locals): the
// steps of spillFast straight-line, with one test of all the values' tags.
// Numbers go as their words alone; other values are copied as spillFast
// copies them.
template <int N, class S>
[[gnu::always_inline]] inline bool parkShape(const NameSpace::CallLayout &layout, uint32_t fresh,
                                            Interpreter *interpreter, S &stack) {
    if (!stack.hasRoom(N)) return false;
    Variable *const slots = &stack.get(-1);
    Variable *sources[N];
    for (int i = 0; i < N; i++) sources[i] = layout.values[i];
    unsigned dead = 0, tags = 0;
    for (int i = 0; i < N; i++) {
        dead |= static_cast<unsigned>(slots[i].type);
        tags |= static_cast<unsigned>(sources[i]->type);
    }
    if (dead > Variable::PALETTE) [[unlikely]]
        releaseHeldIn(slots, N, interpreter);
    if (numbers(tags)) {
        for (int i = 0; i < N; i++) moveNumber(slots[i], *sources[i]);
    } else {
        for (int i = 0; i < N; i++) parkValue(slots[i], *sources[i], fresh, i, interpreter);
    }
    stack.drop(-N);
    return true;
}

template <class S>
[[gnu::noinline]] bool spillFast(const NameSpace::CallLayout &layout, uint32_t fresh, int numArguments,
                                 Interpreter *interpreter, S &stack) {
    if (numArguments == 0 && layout.numArrays == 0) {
        switch (layout.numValues) {
            case 1: return parkShape<1>(layout, fresh, interpreter, stack);
            case 2: return parkShape<2>(layout, fresh, interpreter, stack);
            case 3: return parkShape<3>(layout, fresh, interpreter, stack);
            case 4: return parkShape<4>(layout, fresh, interpreter, stack);
            default: break;
        }
    }
    const int numValues = layout.numValues;
    const int count = numValues + layout.numArrays;
    if (!stack.holds(numArguments) || !stack.hasRoom(count)) return false;
    // The first argument's slot: the parked values go from here up, the
    // arguments count slots higher.
    Variable *const slots = &stack.get(numArguments - 1);
    releaseDead(slots + numArguments, count, interpreter);
    // Last argument first: it moves up (a move lands only on a free slot or
    // on an argument already moved, neither holding a reference), an object
    // by trading places, so that it is not counted again and let go when
    // its old slot takes a parked value.
    for (int i = numArguments - 1; i >= 0; i--) {
        if (movable(slots[i]))
            copy(slots[count + i], slots[i], interpreter);
        else
            slots[count + i].exchange(slots[i]);
    }
    Variable *const *values = layout.values;
    for (int i = 0; i < numValues; i++) parkValue(slots[i], *values[i], fresh, i, interpreter);
    // An id over a slot without a reference goes as its tag and number alone
    // (an argument's old slot may still hold one).
    int *const *arrayIDs = layout.arrayIDs;
    for (int i = numValues; i < count; i++) {
        if (!movable(slots[i])) [[unlikely]] {
            slots[i].setInt(*arrayIDs[i - numValues], interpreter);
            continue;
        }
        slots[i].type = Variable::INT;
        slots[i].scalar.i = *arrayIDs[i - numValues];
    }
    stack.drop(-count);
    return true;
}

// Whether a by-reference parameter (not an array) gets its value back on
// return, which only the general form does.
// One parameter or none (most functions) is answered without the loop.
inline bool copiesBack(const NameSpace::FunctionEntry &function) {
    const NameSpace::Argument *arguments = function.arguments.get();
    const int count = function.arguments.size();
    if (count <= 1) return count == 1 && arguments[0].reference && !arguments[0].array;
    for (int i = count - 1; i >= 0; i--)
        if (arguments[i].reference && !arguments[i].array) return true;
    return false;
}

// The values that are not two numbers: the parked value moves back
// (moveValue), so that a text or a cell is not copied and an object is not
// counted again; what the variable held goes as the general form's copy
// lets it go. Out of line, for the return handler's inline restore
// (restoreOne).
[[gnu::noinline]] inline void restoreOther(Variable &value, Variable &parked, Interpreter *interpreter) {
    moveOver(value, parked, interpreter);
}

// A parked value back into its variable; the slot is dead afterwards. Two
// numbers go as a copy, which leaves the slot as it was. Inline means the
// other values move in place too (moveValue), else through restoreOther.
template <bool Inline = false>
[[gnu::always_inline]] inline void restoreValue(Variable &value, Variable &parked, Interpreter *interpreter) {
    if ((static_cast<unsigned>(value.type) | static_cast<unsigned>(parked.type)) <= Variable::DOUBLE) [[likely]]
        value.copyInline(parked);
    else if constexpr (Inline)
        moveOver(value, parked, interpreter);
    else
        restoreOther(value, parked, interpreter);
}

// One value under a kept result (the common recursive function): the steps
// of restoreAny, straight-line and inline in the return handler.
template <class S>
[[gnu::always_inline]] inline bool restoreOne(Variable &value, Interpreter *interpreter, S &stack) {
    if (!stack.holds(2)) return false;
    Variable &parked = stack.get(1);
    Variable &result = stack.get(0);
    // Three ints: the numbers alone, as the call parked them (bindFirst).
    if (value.type == Variable::INT && parked.type == Variable::INT && result.type == Variable::INT) {
        value.scalar.i = parked.scalar.i;
        parked.scalar.i = result.scalar.i;
        stack.drop(1);
        return true;
    }
    // Anything else moves: the parked value back, then the result over its
    // slot, neither counted again.
    restoreValue(value, parked, interpreter);
    restoreValue(parked, result, interpreter);
    stack.drop(1);
    return true;
}

// The restore: each value comes back, last first as the general form pops
// them (restoreValue); a kept result then moves to the lowest slot, an
// object by its handle as the general form moves it. Parked array ids must
// be ints. Answers false, having changed nothing, when the fast form does
// not apply.
template <class S>
[[gnu::noinline]] bool restoreAny(const NameSpace::CallLayout &layout, int keepResult, Interpreter *interpreter,
                                  S &stack) {
    const int numValues = layout.numValues;
    const int numArrays = layout.numArrays;
    const int total = numValues + numArrays + keepResult;
    if (!stack.holds(total)) return false;
    Variable *const slots = &stack.get(total - 1);
    // A parked array id that is no int takes the general form's conversion.
    for (int i = 0; i < numArrays; i++)
        if (slots[numValues + i].type != Variable::INT) return false;
    // A variable still bound to its parked array (the commonest) keeps it
    // without the call.
    int *const *arrayIDs = layout.arrayIDs;
    for (int i = numArrays - 1; i >= 0; i--)
        if (*arrayIDs[i] != slots[numValues + i].scalar.i)
            NameSpace::restoreArrayID(*arrayIDs[i], slots[numValues + i].scalar.i);
    Variable *const *values = layout.values;
    for (int i = numValues - 1; i >= 0; i--) restoreValue<true>(*values[i], slots[i], interpreter);
    // A reference left in the lowest slot goes as the general form's move of
    // the result releases it; with nothing parked the result is that slot.
    if (keepResult && numValues + numArrays > 0)
        restoreValue<true>(slots[0], slots[numValues + numArrays], interpreter);
    stack.drop(numValues + numArrays);
    return true;
}

// restoreValue's move for a layout that parks objects, with moveOver's
// commonest steps inline: two numbers go as their number words; a parked
// number or handle goes by its words over a variable without a reference
// or over a handle that moveOver lets go by its count alone (a parameter's
// object, which the caller's argument held, or a local's, which others
// still hold); anything else takes moveOver whole, out of line (a failed
// count step changes nothing, so it is only looked up again there).
[[gnu::always_inline]] inline void restoreMoved(Variable &value, Variable &parked, Interpreter *interpreter) {
    const unsigned held = static_cast<unsigned>(value.type);
    if ((held | static_cast<unsigned>(parked.type)) <= Variable::DOUBLE) {
        moveNumber(value, parked);
        return;
    }
    if (inWords(parked) && (held <= Variable::PALETTE || (value.type == Variable::USER_CLASS &&
                                                          HandleCounts::releaseKept(interpreter, value.payload.handle)))) {
        value.copyInline(parked);
        parked.type = Variable::INT;
        return;
    }
    restoreOther(value, parked, interpreter);
}

// Objects or other values among the N values (and the result, Keep): each
// moves back on its own (restoreMoved), straight-line, without restoreAny's
// checks. restoreMixed is the same out of line, so that the numbers' path
// keeps its registers; restoreEach, out of line itself, takes it inline.
template <int N, bool Keep, class S>
[[gnu::always_inline]] inline bool restoreMoving(Variable *const *values, Interpreter *interpreter, S &stack) {
    Variable *const slots = &stack.get(N - 1 + Keep);
#pragma GCC unroll 8
    for (int i = N - 1; i >= 0; i--) restoreMoved(*values[i], slots[i], interpreter);
    if constexpr (Keep) restoreMoved(slots[0], slots[N], interpreter);
    stack.drop(N);
    return true;
}
template <int N, bool Keep, class S>
[[gnu::noinline]] bool restoreMixed(Variable *const *values, Interpreter *interpreter, S &stack) {
    return restoreMoving<N, Keep>(values, interpreter, stack);
}

// The restore of N values (and the result, Keep) once one of them was no
// number: each moves back on its own (restoreMoving), without the test of
// all the tags first, which such a layout most often fails again (a
// parameter or local that holds an object).
template <int N, bool Keep>
[[gnu::noinline]] bool restoreEach(const NameSpace::CallLayout &layout, Interpreter *interpreter,
                                   VariableStack &stack) {
    if (!stack.holds(N + Keep)) return false;
    return restoreMoving<N, Keep>(layout.values, interpreter, stack);
}
// The first such restore of the layout: restoreEach from now on. Out of
// line, so that restoreShaped's numbers keep their registers.
template <int N, bool Keep>
[[gnu::noinline]] bool restoreEachFirst(const NameSpace::CallLayout &layout, Interpreter *interpreter,
                                        VariableStack &stack) {
    layout.restore[Keep] = restoreEach<N, Keep>;
    return restoreMixed<N, Keep>(layout.values, interpreter, stack);
}

// N values (1 to 8) parked without arrays, a kept result above them or
// none (Keep), straight-line with one test of all their tags: each value
// takes its parked number back and a result moves to the lowest slot, as
// restoreAny leaves them. Other values move back one by one, and the
// layout restores through restoreEach from then on. Picked per layout
// (pickRestore), out of line.
template <int N, bool Keep>
[[gnu::noinline]] bool restoreShaped(const NameSpace::CallLayout &layout, Interpreter *interpreter,
                                     VariableStack &stack) {
    if (!stack.holds(N + Keep)) return false;
    Variable *const slots = &stack.get(N - 1 + Keep);
    Variable *targets[N];
    for (int i = 0; i < N; i++) targets[i] = layout.values[i];
    unsigned tags = Keep ? static_cast<unsigned>(slots[N].type) : 0u;
    for (int i = 0; i < N; i++)
        tags |= static_cast<unsigned>(targets[i]->type) | static_cast<unsigned>(slots[i].type);
    if (!numbers(tags)) [[unlikely]]
        return restoreEachFirst<N, Keep>(layout, interpreter, stack);
    // All ints: the tags are the same already, the numbers alone move.
    if (tags == Variable::INT) {
        for (int i = N - 1; i >= 0; i--) targets[i]->scalar.i = slots[i].scalar.i;
        if constexpr (Keep) slots[0].scalar.i = slots[N].scalar.i;
        stack.drop(N);
        return true;
    }
    for (int i = N - 1; i >= 0; i--) moveNumber(*targets[i], slots[i]);
    if constexpr (Keep) moveNumber(slots[0], slots[N]);
    stack.drop(N);
    return true;
}

// The other restore forms a layout picks (pickRestore), each out of line
// with the signature of CallLayout::restore.
template <bool Keep>
[[gnu::noinline]] bool restoreAll(const NameSpace::CallLayout &layout, Interpreter *interpreter, VariableStack &stack) {
    return restoreAny(layout, Keep, interpreter, stack);
}
// Nothing parked: a number result stays where it is (restoreAny's copy
// onto itself); any other result takes restoreAny's move.
template <bool Keep>
bool restoreNothing(const NameSpace::CallLayout &layout, Interpreter *interpreter, VariableStack &stack) {
    if (!Keep || (stack.holds(1) && static_cast<unsigned>(stack.get(0).type) <= Variable::DOUBLE)) return true;
    return restoreAll<Keep>(layout, interpreter, stack);
}
// One value under a kept result: restoreOne, which the return handler runs
// inline where it finds this form picked.
[[gnu::noinline]] inline bool restoreSingle(const NameSpace::CallLayout &layout, Interpreter *interpreter,
                                            VariableStack &stack) {
    return restoreOne(*layout.values[0], interpreter, stack);
}
// A by-reference parameter gets its value back on return: the general form.
inline bool restoreRefused(const NameSpace::CallLayout &, Interpreter *, VariableStack &) { return false; }

// The most values a layout restores straight-line (restoreShaped); more,
// or any array id, take restoreAny's loops.
constexpr int MAX_SHAPED_VALUES = 8;

// The restore of a layout whose counts and flags are worked out, for a
// return that keeps its result or not: nothing, one value under a result,
// up to MAX_SHAPED_VALUES values without array ids straight-line, else any
// count.
inline auto pickRestore(const NameSpace::CallLayout &layout, bool keep) {
    using Step = bool (*)(const NameSpace::CallLayout &, Interpreter *, VariableStack &);
    static constexpr Step shaped[2][MAX_SHAPED_VALUES + 1] = {
        {restoreAll<false>, restoreShaped<1, false>, restoreShaped<2, false>, restoreShaped<3, false>,
         restoreShaped<4, false>, restoreShaped<5, false>, restoreShaped<6, false>, restoreShaped<7, false>,
         restoreShaped<8, false>},
        {restoreAll<true>, restoreSingle, restoreShaped<2, true>, restoreShaped<3, true>, restoreShaped<4, true>,
         restoreShaped<5, true>, restoreShaped<6, true>, restoreShaped<7, true>, restoreShaped<8, true>}};
    if (layout.copiesBack) return Step{restoreRefused};
    if (layout.parksNothing) return keep ? Step{restoreNothing<true>} : Step{restoreNothing<false>};
    if (layout.numArrays != 0 || layout.numValues < 1 || layout.numValues > MAX_SHAPED_VALUES)
        return shaped[keep][0];
    return shaped[keep][layout.numValues];
}

// Works out the function's layout for a call at entry address (-1 when the
// entry is not known, which leaves its body at -1).
void fillLayout(Interpreter *interpreter, NameSpace::FunctionEntry &function, int address);

// The function's layout for a call at entry address, worked out again where
// the scope trees or the entry changed since.
[[gnu::always_inline]] inline const NameSpace::CallLayout &layoutAt(Interpreter *interpreter,
                                                                    NameSpace::FunctionEntry &function, int address) {
    const NameSpace::CallLayout &layout = function.layout;
    if (layout.generation != NameSpace::treeVersion() || layout.entry != address) [[unlikely]]
        fillLayout(interpreter, function, address);
    return layout;
}

// The layout whatever entry it describes, for the steps that need only the
// parked values: a stale one is worked out again without an entry.
[[gnu::always_inline]] inline const NameSpace::CallLayout &parkedLayout(NameSpace::FunctionEntry &function) {
    const NameSpace::CallLayout &layout = function.layout;
    if (layout.generation != NameSpace::treeVersion()) [[unlikely]]
        fillLayout(nullptr, function, -1);
    return layout;
}

// One more active call of the function, the numArguments values on top
// being its arguments, where the function already runs.
// The stack is the VariableStack or a local copy of its top (Stack::Local).
// A function that parks nothing when it recurses (no parameter and no
// value or array id in its scopes: a method that only reads members, say)
// moves nothing, as spillFast and its restore would find, without their
// calls. fresh: the values the callee writes before it reads them
// (CallLayout::fresh), where the layout is known to describe the entry the
// callee starts at, else 0.
template <class S>
inline void enterNested(Interpreter *interpreter, NameSpace::FunctionEntry &function,
                        const NameSpace::CallLayout &layout, uint32_t fresh, int numArguments, S &stack) {
    function.depth++;
    if (numArguments == 0 && layout.numValues == 0 && layout.numArrays == 0) return;
    if (numArguments == 1 && layout.numValues == 1 && layout.numArrays == 0) {
        if (spillOne(*layout.values[0], interpreter, stack)) return;
    } else if (spillFast(layout, fresh, numArguments, interpreter, stack.whole())) {
        // Out of line on the stack itself: a local copy of the top passed
        // by reference would be pinned to memory in the whole run loop.
        stack.reload();
        return;
    }
    spillGeneral(function, numArguments, stack.whole());
    stack.reload();
}

// Without the entry the callee starts at (a resume after `yield` starts
// elsewhere), no value counts as fresh.
template <class S>
inline void enter(Interpreter *interpreter, NameSpace::FunctionEntry &function, int numArguments, S &stack) {
    if (function.depth == 0) {
        function.depth = 1;
        function.runner = &stack.whole();
        return;
    }
    checkRunner(function, stack);
    enterNested(interpreter, function, parkedLayout(function), 0, numArguments, stack);
}

// A return of a constant (`ret0`, `retc`) stands for a push of it and `ret`:
// that push would let go of a reference left in the dead slot above the
// top (an object a `setvar` kept there, say) at this level, before the
// return's pending releases run. It goes here, as the push would let it go:
// after the restore the constant lands in a lower slot and the reference
// would stay in the dead one, its object alive to the program's end.
template <class S>
[[gnu::always_inline]] inline void releaseAboveTop(Interpreter *interpreter, S &stack) {
    if (!stack.hasRoom(1)) return;
    Variable &above = stack.get(-1);
    if (!movable(above)) [[unlikely]]
        above.setInt(0, interpreter);
}

// One active call less; keepResult keeps the top value above the restored
// locals.
template <class S>
inline void leave(Interpreter *interpreter, NameSpace::FunctionEntry &function, int keepResult, S &stack) {
    if (--function.depth <= 0) return;
    const NameSpace::CallLayout &layout = parkedLayout(function);
    const auto restore = layout.restore[keepResult];
    if (keepResult && restore == restoreSingle) {
        if (restoreOne(*layout.values[0], interpreter, stack)) return;
    } else if (restore(layout, interpreter, stack.whole())) {
        stack.reload();
        return;
    }
    restoreGeneral(interpreter, function, keepResult, stack.whole());
    stack.reload();
}

// A callee whose first operation binds the argument on top to a variable
// (`setvar v` keeps the value for the operation after it, `popvar v` takes
// it) has that operation run by the call, exactly as its own handler runs
// it, and starts after it: one dispatch less per call. Answers where the
// callee goes on. A jump onto that operation still runs it alone.
template <class S>
[[gnu::always_inline]] inline int bindFirst(Interpreter *interpreter, const int *code, int address,
                                            Variable *const *variables, S &stack) {
    const int *entry = code + address;
    const int op = opcodeOf(entry[0]);
    if (op != OP_SETVAR && op != OP_POPVAR) return address;
    const uint32_t id = static_cast<uint32_t>(entry[1]);
    Variable &target = variables[id & NameSpace::SCOPE_MASK][id >> NameSpace::SCOPE_BITS];
    const Variable &argument = op == OP_SETVAR ? stack.top() : stack.pop();
    // An int over a value without a reference goes as its tag and number
    // alone: the other words keep what they held, which nothing reads under
    // that tag (Variable's own int copy leaves them as well).
    if (argument.type == Variable::INT && target.type <= Variable::PALETTE) {
        target.type = Variable::INT;
        target.scalar.i = argument.scalar.i;
    } else {
        bindValue(target, argument, interpreter);
    }
    return address + 2;
}

// A nested call of a function whose one spilled value is its one parameter,
// bound by its first operation (the usual small recursive function): the
// spill and the binding as three copies of numbers, leaving every slot,
// value and the top exactly as spillOne and bindFirst leave them. The
// call's layout tells which entries those are (its body: `popvar`, or
// `setvar` where it keeps the argument), without reading the code again.
// Answers where the callee goes on, or -1, having changed nothing, when
// that does not apply (other shapes, any value that is no number, a
// reference in the slot above, no room).
template <class S>
[[gnu::always_inline]] inline int enterBoundOne(Interpreter *interpreter, NameSpace::FunctionEntry &function,
                                                int address, S &stack) {
    if (function.depth <= 0 || function.arguments.size() != 1) return -1;
    const NameSpace::CallLayout &layout = layoutAt(interpreter, function, address);
    if (layout.body < 0 || layout.numValues != 1 || layout.numArrays != 0) return -1;
    Variable &value = *layout.values[0];
    if (!stack.holds(1) || !stack.hasRoom(1)) return -1;
    Variable &argument = stack.get(0);
    Variable &above = (&argument)[1];
    if (static_cast<unsigned>(argument.type) > Variable::DOUBLE || static_cast<unsigned>(value.type) > Variable::DOUBLE ||
        above.type > Variable::PALETTE)
        return -1;
    function.depth++;
    // Two ints (the commonest pair) go as their tag and number alone, as
    // in bindFirst.
    if (argument.type == Variable::INT && value.type == Variable::INT) {
        const int number = argument.scalar.i;
        above.type = Variable::INT;
        above.scalar.i = number;
        argument.scalar.i = value.scalar.i;
        value.scalar.i = number;
    } else {
        above.copyInline(argument);
        argument.copyInline(value);
        value.copyInline(above);
    }
    // `setvar` keeps the argument on top; `popvar` took it, its copy left
    // in the dead slot above the top.
    if (layout.keepsLast) stack.drop(-1);
    return layout.body;
}

// The most parameters an entry's binding may pop (the layout's body): their
// targets wait in a small array on the native stack while it is worked out.
constexpr int MAX_BOUND_ARGUMENTS = 8;

// The variables the first operations at address pop the numArguments
// arguments into, top first, when those operations are `popvar` and
// `popvarvar` alone and take exactly that many, the last of them possibly
// a `setvar` that keeps the last argument on top (keepsLast); answers the
// address after them, or -1 for any other entry.
inline int bindingTargets(const int *code, int address, int numArguments, Variable *const *variables,
                          Variable **targets, bool &keepsLast) {
    int bound = 0;
    keepsLast = false;
    while (bound < numArguments) {
        const int *at = code + address;
        const int op = opcodeOf(at[0]);
        const int pops = op == OP_POPVAR ? 1 : op == OP_POPVARVAR ? 2 : op == OP_SETVAR ? 1 : 0;
        if (pops == 0 || bound + pops > numArguments) return -1;
        if (op == OP_SETVAR) {
            if (bound + 1 != numArguments) return -1;
            keepsLast = true;
        }
        for (int i = 1; i <= pops; i++) {
            const uint32_t id = static_cast<uint32_t>(at[i]);
            targets[bound++] = &variables[id & NameSpace::SCOPE_MASK][id >> NameSpace::SCOPE_BITS];
        }
        address += 1 + pops;
    }
    return address;
}

// Parameter i parks in slot i and takes the argument in slot n-1-i (the
// first argument is on top), so the parameters and argument slots of i and
// n-1-i trade their values: as their number words where all are numbers
// (bindNumbers, N parameters straight-line), else as four whole values, two
// for the middle one, whatever kind of value each is (Variable::Bytes).
// All ints (a union of tags that is INT's, zero): the tags stay as they
// are and only the numbers go round, as bindNumbers moves them.
template <int N>
[[gnu::always_inline]] inline void bindInts(Variable *const *values, Variable *slots) {
    static_assert(Variable::INT == 0);
    for (int i = 0, k = N - 1; i < k; i++, k--) {
        const int valueOfI = values[i]->scalar.i, argumentOfK = slots[i].scalar.i;
        const int valueOfK = values[k]->scalar.i, argumentOfI = slots[k].scalar.i;
        slots[i].scalar.i = valueOfI;
        slots[k].scalar.i = valueOfK;
        values[k]->scalar.i = argumentOfK;
        values[i]->scalar.i = argumentOfI;
    }
    if (N % 2) {
        const int mine = values[N / 2]->scalar.i;
        values[N / 2]->scalar.i = slots[N / 2].scalar.i;
        slots[N / 2].scalar.i = mine;
    }
}
template <int N>
[[gnu::always_inline]] inline void bindNumbers(Variable *const *values, Variable *slots) {
    for (int i = 0, k = N - 1; i < k; i++, k--) {
        // The four values of the pair go round: value i to slot i, slot i
        // to value k, value k to slot k, slot k to value i.
        NumberWords held, next;
        held.load(*values[i]);
        next.load(slots[i]);
        held.store(slots[i]);
        held.load(*values[k]);
        next.store(*values[k]);
        next.load(slots[k]);
        held.store(slots[k]);
        next.store(*values[i]);
    }
    if (N % 2) {
        NumberWords mine, argument;
        mine.load(*values[N / 2]);
        argument.load(slots[N / 2]);
        mine.store(slots[N / 2]);
        argument.store(*values[N / 2]);
    }
}
inline void bindBytes(Variable *const *values, Variable *slots, int numArguments) {
    for (int i = 0, k = numArguments - 1; i < k; i++, k--) {
        const Variable::Bytes mine = values[i]->takeBytes(), theirs = values[k]->takeBytes();
        const Variable::Bytes argumentOfK = slots[i].takeBytes(), argumentOfI = slots[k].takeBytes();
        slots[i].putBytes(mine);
        slots[k].putBytes(theirs);
        values[i]->putBytes(argumentOfI);
        values[k]->putBytes(argumentOfK);
    }
    if (numArguments % 2) values[numArguments / 2]->exchange(slots[numArguments / 2]);
}

// The values after the parameters and the array ids, copied up over the
// slots above the arguments (the general form pushes them there).
inline void parkOthers(const NameSpace::CallLayout &layout, Variable *slots, int numArguments,
                       Interpreter *interpreter) {
    Variable *const *values = layout.values;
    const int numValues = layout.numValues, count = numValues + layout.numArrays;
    for (int i = numArguments; i < numValues; i++) parkValue(slots[i], *values[i], layout.fresh, i, interpreter);
    int *const *arrayIDs = layout.arrayIDs;
    for (int i = numValues; i < count; i++) {
        slots[i].type = Variable::INT;
        slots[i].scalar.i = *arrayIDs[i - numValues];
    }
}

// parkOthers for a layout without array ids over slots that hold no
// reference, in one pass that calls nothing for the commonest values: a
// number goes as its words, a fresh object moves (parkFresh), a handle that
// names no object goes as its words too, and any other value is copied as
// bindValue copies it (out of line). One pass rather than a test of all
// the tags first: a layout that parks an object local most often finds one
// there at every call, and then looked at each value twice.
// The walk keeps the fresh bits shifted so that bit 0 is the value at hand's
// (freshObject's test; past MAX_VALUES they have run out, as it answers).
[[gnu::always_inline]] inline void parkLocals(const NameSpace::CallLayout &layout, Variable *slots, int numArguments,
                                              Interpreter *interpreter) {
    Variable *const *next = layout.values + numArguments;
    Variable *const *const end = layout.values + layout.numValues;
    Variable *slot = slots + numArguments;
    uint32_t fresh = numArguments < FreshValues::MAX_VALUES ? layout.fresh >> numArguments : 0u;
    for (; next != end; next++, slot++, fresh >>= 1) {
        Variable &value = **next;
        if (numbers(static_cast<unsigned>(value.type))) [[likely]]
            moveNumber(*slot, value);
        else if (value.type == Variable::USER_CLASS && (fresh & 1u))
            parkFresh(*slot, value);
        else if (nullHandle(value))
            slot->copyInline(value);
        else
            bindValue(*slot, value, interpreter);
    }
}

// A binding that ends in `setvar` leaves the last argument on top, just
// above the parked values: a slot the general form writes as well, so
// that it holds no reference here.
[[gnu::always_inline]] inline void keepLast(const NameSpace::CallLayout &layout, Variable *slots, int numArguments,
                                           Interpreter *interpreter) {
    const int count = layout.numValues + layout.numArrays;
    if (layout.keepsLast) copy(slots[count], *layout.values[numArguments - 1], interpreter);
}

// Any count of parameters of any kind, each tag looked at alone. An
// argument or a parameter may hold an object: the binding only trades the
// values round (bindBytes), which leaves every object with as many
// references as before, as the general form's moves out and back leave it.
template <class S>
[[gnu::noinline]] int spillAny(NameSpace::FunctionEntry &function, const NameSpace::CallLayout &layout,
                               Interpreter *interpreter, S &stack) {
    const int numArguments = function.arguments.size();
    const int count = layout.numValues + layout.numArrays;
    if (!stack.holds(numArguments) || !stack.hasRoom(count)) return -1;
    Variable *const slots = &stack.get(numArguments - 1);
    Variable *const *values = layout.values;
    // The general form pushes the values and the arguments again over the
    // slots above the arguments: a reference there goes at that moment.
    releaseDead(slots + numArguments, count, interpreter);
    function.depth++;
    bindBytes(values, slots, numArguments);
    parkOthers(layout, slots, numArguments, interpreter);
    keepLast(layout, slots, numArguments, interpreter);
    stack.drop(numArguments - count - layout.keepsLast);
    return layout.body;
}

// The N parameters bound from their argument slots by the union of their
// tags: ints and other numbers copied by value, anything else traded whole.
template <int N>
[[gnu::always_inline]] inline void bindByTags(Variable *const *targets, Variable *slots, unsigned tags) {
    if (tags == Variable::INT)
        bindInts<N>(targets, slots);
    else if (numbers(tags))
        bindNumbers<N>(targets, slots);
    else
        bindBytes(targets, slots, N);
}

// N parameters (1 to 8) straight-line: all the tags at once
// first, since a union no larger than a bound holds only where each tag is;
// values that are not all numbers (objects, texts) trade places whole, as
// in spillAny.
template <int N, class S>
[[gnu::always_inline]] inline int spillShape(NameSpace::FunctionEntry &function, const NameSpace::CallLayout &layout,
                                             Interpreter *interpreter, S &stack) {
    const int count = layout.numValues + layout.numArrays;
    if (!stack.holds(N) || !stack.hasRoom(count)) return -1;
    Variable *const slots = &stack.get(N - 1);
    Variable *targets[N];
    for (int i = 0; i < N; i++) targets[i] = layout.values[i];
    unsigned tags = 0;
    for (int i = 0; i < N; i++)
        tags |= static_cast<unsigned>(slots[i].type) | static_cast<unsigned>(targets[i]->type);
    // A reference in a slot above goes as the general form's push over it
    // lets it go. The parameters alone parked (the commonest): their slots
    // above without the loop.
    if (count == N)
        releaseDead(slots + N, N, interpreter);
    else
        releaseDead(slots + N, count, interpreter);
    function.depth++;
    bindByTags<N>(targets, slots, tags);
    if (count > N) parkOthers(layout, slots, N, interpreter);
    keepLast(layout, slots, N, interpreter);
    stack.drop(N - count - layout.keepsLast);
    return layout.body;
}

// The union of the tags of N parameters (targets) and of the arguments they
// trade with from slots up (tags) and, where Dead, that of the N slots above
// the arguments (dead, else 0).
struct TradeTags {
    unsigned tags = 0, dead = 0;
};
template <int N, bool Dead>
[[gnu::always_inline]] inline TradeTags readTrade(Variable *const *targets, const Variable *slots) {
    unsigned tags = 0, dead = 0;
    for (int i = 0; i < N; i++) {
        tags |= static_cast<unsigned>(slots[i].type) | static_cast<unsigned>(targets[i]->type);
        if constexpr (Dead) dead |= static_cast<unsigned>(slots[N + i].type);
    }
    return TradeTags{tags, dead};
}

// spillShape in three functions, so that the commonest call, of a function
// that parks its parameters alone, calls nothing and saves no registers:
// spillTrade binds the parameters by trading them with the arguments, moves
// the top and answers the body; slots above that hold a reference go first
// (spillReleased), and a function with other values takes spillShape whole
// (spillShapeOut).
// Each leaves every slot, value and the top as spillShape leaves them.
template <int N, class S>
[[gnu::noinline]] int spillShapeOut(NameSpace::FunctionEntry &function, const NameSpace::CallLayout &layout,
                                    Interpreter *interpreter, S &stack) {
    return spillShape<N>(function, layout, interpreter, stack);
}

template <int N, class S>
[[gnu::noinline]] int spillReleased(NameSpace::FunctionEntry &function, const NameSpace::CallLayout &layout,
                                    Interpreter *interpreter, S &stack);

// Locals: the function parks other values after its parameters (and no
// array ids); they are copied up over the slots above the arguments as
// spillShape copies them (parkOthers), and those slots are looked at in a
// loop (releaseDead).
template <int N, class S, bool Released = false, bool Locals = false>
[[gnu::noinline]] int spillTrade(NameSpace::FunctionEntry &function, const NameSpace::CallLayout &layout,
                                 Interpreter *interpreter, S &stack) {
    const int count = Locals ? layout.numValues : N;
    if (!stack.holds(N) || !stack.hasRoom(count)) return spillShapeOut<N>(function, layout, interpreter, stack);
    Variable *const slots = &stack.get(N - 1);
    Variable *targets[N];
    for (int i = 0; i < N; i++) targets[i] = layout.values[i];
    const auto [tags, dead] = readTrade<N, !Locals>(targets, slots);
    // A union of tags past PALETTE may come of slots without a reference
    // as well: once released, the slots are not looked at again.
    if constexpr (Locals)
        releaseDead(slots + N, count, interpreter);
    else if (!Released && dead > Variable::PALETTE) [[unlikely]]
        return spillReleased<N>(function, layout, interpreter, stack);
    function.depth++;
    bindByTags<N>(targets, slots, tags);
    if constexpr (Locals) parkLocals(layout, slots, N, interpreter);
    // A kept last argument is a copy of its parameter over a slot that
    // holds no reference now: a number by its words, an object counted
    // once more (countedCopy), as the general form's `setvar` counts it.
    const int keepsLast = layout.keepsLast;
    if (keepsLast) {
        if (numbers(tags))
            slots[count].copyInline(*targets[N - 1]);
        else
            countedCopy(slots[count], *targets[N - 1], interpreter);
    }
    stack.drop(N - count - keepsLast);
    return layout.body;
}

template <int N, class S>
[[gnu::noinline]] int spillReleased(NameSpace::FunctionEntry &function, const NameSpace::CallLayout &layout,
                                    Interpreter *interpreter, S &stack) {
    releaseHeldIn(&stack.get(N - 1) + N, N, interpreter);
    return spillTrade<N, S, true>(function, layout, interpreter, stack);
}

// spillTrade for a function that parks its N parameters alone (1 to 3:
// more would need saved registers), while every argument and parameter
// holds an int (the usual recursive function over ints) and no slot above
// holds a reference: the numbers alone go round, in a step small enough to
// save no registers (a reference above takes spillTrade's release). The
// first call that finds another value in an argument or a parameter makes
// spillTrade the layout's spill from then on.
template <int N, class S>
[[gnu::noinline]] int spillInts(NameSpace::FunctionEntry &function, const NameSpace::CallLayout &layout,
                                Interpreter *interpreter, S &stack) {
    if (stack.holds(N) && stack.hasRoom(N)) [[likely]] {
        Variable *const slots = &stack.get(N - 1);
        Variable *targets[N];
        for (int i = 0; i < N; i++) targets[i] = layout.values[i];
        const auto [tags, dead] = readTrade<N, true>(targets, slots);
        if (tags == Variable::INT && dead <= Variable::PALETTE) [[likely]] {
            function.depth++;
            bindInts<N>(targets, slots);
            // A kept last argument lands on a slot without a reference: an
            // int by its tag and number, as spillTrade copies it.
            const int keepsLast = layout.keepsLast;
            if (keepsLast) {
                slots[N].type = Variable::INT;
                slots[N].scalar.i = targets[N - 1]->scalar.i;
            }
            stack.drop(-keepsLast);
            return layout.body;
        }
        if (tags != Variable::INT) layout.spill = spillTrade<N, S>;
    }
    return spillTrade<N, S>(function, layout, interpreter, stack);
}

// spillTrade for a function that parks other values after its N parameters
// (1 to 3), while every argument, parameter and other value is a number and
// no slot above the arguments holds a reference (a recursive function over
// ints with a few int locals): the tags are looked at first, then the
// parameters trade with the arguments as bindByTags trades numbers and each
// other value goes up as its number words, as parkLocals moves a number; a
// kept last argument lands on its slot as spillTrade copies a number. A
// step small enough to save few registers. The first call that finds
// another value among the arguments or values makes spillTrade the layout's
// spill from then on (an object local would fail the test at every call).
template <int N, class S>
[[gnu::noinline]] int spillNumberLocals(NameSpace::FunctionEntry &function, const NameSpace::CallLayout &layout,
                                        Interpreter *interpreter, S &stack) {
    const int count = layout.numValues;
    if (stack.holds(N) && stack.hasRoom(count)) [[likely]] {
        Variable *const slots = &stack.get(N - 1);
        Variable *const *values = layout.values;
        Variable *targets[N];
        for (int i = 0; i < N; i++) targets[i] = values[i];
        auto [tags, dead] = readTrade<N, true>(targets, slots);
        for (int i = N; i < count; i++) {
            tags |= static_cast<unsigned>(values[i]->type);
            dead |= static_cast<unsigned>(slots[N + i].type);
        }
        if (numbers(tags) && dead <= Variable::PALETTE) [[likely]] {
            function.depth++;
            if (tags == Variable::INT)
                bindInts<N>(targets, slots);
            else
                bindNumbers<N>(targets, slots);
            for (int i = N; i < count; i++) moveNumber(slots[i], *values[i]);
            const int keepsLast = layout.keepsLast;
            if (keepsLast) slots[count].copyInline(*targets[N - 1]);
            stack.drop(N - count - keepsLast);
            return layout.body;
        }
        if (!numbers(tags)) layout.spill = spillTrade<N, S, false, true>;
    }
    return spillTrade<N, S, false, true>(function, layout, interpreter, stack);
}

// A nested call of a function whose entry pops every argument into its
// parameters (the layout's body) takes spillFast and those pops as one step,
// leaving every parked slot, variable and the top as they leave them. The
// parameters are the first values the function parks, in order; they trade
// places with the arguments (bindNumbers, bindBytes), and the other values
// are copied up as spillFast copies them. A reference in a slot above the
// arguments goes as the general form's pushes let it go; arguments and
// parameters that hold objects trade places without counting. Where the
// stack has no room the step answers -1, having changed nothing. The dead
// slots above keep other values than the general form leaves there, which
// nothing reads. The step is picked once per layout by its count of
// parameters: spillTrade where it parks them alone (the commonest; up to
// three start with spillInts) or with other values but no array ids (up to
// three start with spillNumberLocals), else
// spillShape, and spillAny past MAX_SHAPED_VALUES (the straight-line
// restore's limit too).
inline auto pickSpill(int numArguments, int numValues, int numArrays) {
    using Step = int (*)(NameSpace::FunctionEntry &, const NameSpace::CallLayout &, Interpreter *, VariableStack &);
    using Stack = VariableStack;
    enum { SHAPED, PARAMETERS, LOCALS };
    static constexpr Step shaped[3][MAX_SHAPED_VALUES + 1] = {
        {nullptr, spillShapeOut<1, Stack>, spillShapeOut<2, Stack>, spillShapeOut<3, Stack>, spillShapeOut<4, Stack>,
         spillShapeOut<5, Stack>, spillShapeOut<6, Stack>, spillShapeOut<7, Stack>, spillShapeOut<8, Stack>},
        {nullptr, spillInts<1, Stack>, spillInts<2, Stack>, spillInts<3, Stack>, spillTrade<4, Stack>,
         spillTrade<5, Stack>, spillTrade<6, Stack>, spillTrade<7, Stack>, spillTrade<8, Stack>},
        {nullptr, spillNumberLocals<1, Stack>, spillNumberLocals<2, Stack>, spillNumberLocals<3, Stack>,
         spillTrade<4, Stack, false, true>, spillTrade<5, Stack, false, true>,
         spillTrade<6, Stack, false, true>, spillTrade<7, Stack, false, true>, spillTrade<8, Stack, false, true>}};
    if (numArguments < 1 || numArguments > MAX_SHAPED_VALUES) return Step{spillAny<VariableStack>};
    const int form = numArrays != 0 ? SHAPED : numValues == numArguments ? PARAMETERS : LOCALS;
    return shaped[form][numArguments];
}

// One more active call of the function whose entry is at address: the
// counter and the spill. Answers where the callee goes on: the entry, or
// past its binding where the layout's spill has bound the arguments.
template <class S>
[[gnu::always_inline]] inline int enterAt(Interpreter *interpreter, NameSpace::FunctionEntry &function, int address,
                                          S &stack) {
    if (function.depth == 0) {
        function.depth = 1;
        function.runner = &stack.whole();
        return address;
    }
    checkRunner(function, stack);
    const NameSpace::CallLayout &layout = layoutAt(interpreter, function, address);
    if (layout.body >= 0 && function.depth > 0) {
        const int target = layout.spill(function, layout, interpreter, stack.whole());
        stack.reload();
        if (target >= 0) return target;
    }
    enterNested(interpreter, function, layout, layout.fresh, function.arguments.size(), stack);
    return address;
}

// target.set(source, interpreter) where the commonest copies, an int or a
// double over a value that holds no object, store only the tag and the
// number: the other words keep what they held, which nothing reads under
// those tags (the value's own copy of an int leaves them as well).
[[gnu::always_inline]] inline void copyNumber(Variable &target, const Variable &source, Interpreter *interpreter) {
    if (target.type <= Variable::PALETTE) [[likely]] {
        if (source.type == Variable::INT) {
            target.type = Variable::INT;
            target.scalar.i = source.scalar.i;
            return;
        }
        if (source.type == Variable::DOUBLE) {
            target.type = Variable::DOUBLE;
            target.payload.d = source.payload.d;
            return;
        }
    }
    target.set(source, interpreter);
}

// copyNumber, with the commonest copies of a user-class handle made
// without a call as well (HandleCounts::copyOnto): those of pushes, loads
// and pops of locals, elements and members.
[[gnu::always_inline]] inline void copyValue(Variable &target, const Variable &source, Interpreter *interpreter) {
    if (!HandleCounts::copyOnto(target, source, interpreter)) copyNumber(target, source, interpreter);
}

// bindAll's steps one argument at a time, for arguments that are not all
// numbers or parameters that may hold a reference: a popped object argument
// moves into its parameter (its slot is dead) rather than being counted
// again; `setvar` keeps the last on top, a number copied inline, a handle
// counted as bindFirst counts it. Inline in bindAll: a call of its own
// costs an object binding more than its registers cost the numbers.
template <class S>
[[gnu::always_inline]] inline void bindEach(Interpreter *interpreter, Variable *const *values, int numArguments,
                                            bool keepsLast, S &stack) {
    const int popped = numArguments - keepsLast;
    for (int i = 0; i < popped; i++) {
        Variable &argument = stack.pop();
        if (movable(argument))
            copyNumber(*values[i], argument, interpreter);
        else
            moveOver(*values[i], argument, interpreter);
    }
    if (keepsLast) {
        const Variable &last = stack.top();
        if (movable(last))
            copyNumber(*values[popped], last, interpreter);
        else
            countedCopy(*values[popped], last, interpreter);
    }
}

// Two to four arguments that are all numbers (N), over parameters that hold
// no reference, bound as their number words straight-line after one test of
// all the tags: what each copy would leave, the last one staying on top
// where `setvar` keeps it. Answers false, having changed nothing, for any
// other values.
template <int N, class S>
[[gnu::always_inline]] inline bool bindNumberShape(Variable *const *values, int keepsLast, S &stack) {
    const Variable *const first = &stack.get(0);
    Variable *targets[N];
    unsigned sources = 0, held = 0;
    for (int i = 0; i < N; i++) {
        targets[i] = values[i];
        sources |= static_cast<unsigned>(first[-i].type);
        held |= static_cast<unsigned>(targets[i]->type);
    }
    if (!numbers(sources) || held > Variable::PALETTE) return false;
    for (int i = 0; i < N; i++) moveNumber(*targets[i], first[-i]);
    stack.drop(N - keepsLast);
    return true;
}

// The callee at its entry with its arguments on top: where the entry pops
// every argument into a parameter (the layout's body), those pops run here,
// each as `popvar` (and a last `setvar`) runs it, and the callee starts
// after them; answers where it goes on, or -1, having changed nothing, for
// any other entry. Numbers over parameters without a reference (the
// commonest binding: a small method over ints) take bindNumberShape; any
// other binding goes one argument at a time (bindEach). Out of line: the
// run loop's handlers keep only the call.
template <class S>
[[gnu::noinline]] int bindAll(Interpreter *interpreter, NameSpace::FunctionEntry &function, int address, S &stack) {
    const int numArguments = function.arguments.size();
    const NameSpace::CallLayout &layout = layoutAt(interpreter, function, address);
    if (layout.body < 0 || !stack.holds(numArguments)) return -1;
    Variable *const *values = layout.values;
    const int keepsLast = layout.keepsLast;
    bool bound = false;
    // The last argument, on top, tells most callers whose arguments are not
    // all numbers (an object passed last) before the shape's whole test.
    switch (numbers(stack.top().type) ? numArguments : 0) {
        case 2: bound = bindNumberShape<2>(values, keepsLast, stack); break;
        case 3: bound = bindNumberShape<3>(values, keepsLast, stack); break;
        case 4: bound = bindNumberShape<4>(values, keepsLast, stack); break;
        default: break;
    }
    if (!bound) bindEach(interpreter, values, numArguments, keepsLast, stack);
    return layout.body;
}

// The callee's binding at its entry: all of it for several parameters
// (bindAll), else its first operation (bindFirst, which one parameter needs
// alone). Answers where the callee goes on.
template <class S>
[[gnu::always_inline]] inline int bindEntry(Interpreter *interpreter, NameSpace::FunctionEntry &function,
                                            const int *code, int address, Variable *const *variables, S &stack) {
    const int count = function.arguments.size();
    // Without parameters there is nothing to bind: the entry's first
    // operation, whatever it is, runs through its own handler.
    if (count == 0) return address;
    if (count > 1 && function.space) {
        const NameSpace::CallLayout &layout = function.layout;
        // A layout still current that found no such binding skips the call.
        const bool none =
            layout.body < 0 && layout.entry == address && layout.generation == NameSpace::treeVersion();
        if (!none) {
            const int target = bindAll(interpreter, function, address, stack.whole());
            stack.reload();
            if (target >= 0) return target;
        }
    }
    return bindFirst(interpreter, code, address, variables, stack);
}

// Where a callee whose frame is on top goes on from target, which its call
// answered: past a binding the spill ran already, or through its entry's.
template <class S>
[[gnu::always_inline]] inline int bindFrame(Interpreter *interpreter, const Machine::Frame &frame, const int *code,
                                            int target, Variable *const *variables, S &stack) {
    if (target != frame.address || !frame.function) return target;
    return bindEntry(interpreter, *frame.function, code, target, variables, stack);
}

// One call of the script function `id`, its frame pushed; answers the
// function's entry address. The frame is checked first, so that a call that
// cannot be made changes neither the counter nor the stack. Bound, the
// spill may bind the arguments as well (enterAt) and the answer is then
// where the callee goes on past that binding (bindFrame tells which).
template <bool Bound = false, class S>
[[gnu::always_inline]] inline int call(Interpreter *interpreter, Machine::CallStack &calls, int id, S &stack) {
    if (calls.depth + 1 >= Machine::MAX_FRAMES) throwError("Machine::run(): too many nested calls\n");
    NameSpace *scope = interpreter->nameSpaces[NameSpace::scopeOf(id)];
    const int index = NameSpace::indexOf(id);
    NameSpace::FunctionEntry &function = scope->functions[index];
    const int address = scope->functionAddressData[index];
    int target = address;
    if constexpr (Bound)
        target = enterAt(interpreter, function, address, stack);
    else
        enter(interpreter, function, function.arguments.size(), stack);
    Machine::Frame &frame = calls.frames[++calls.depth];
    frame.function = &function;
    frame.address = address;
    return target;
}

// One call of the script function `id` from the run loop: the frame pushed
// (checked first, as in call), the counter and the spill, and the callee's
// binding run here (enterBoundOne, the layout's spill, bindEntry). Answers where the
// callee goes on.
template <class S>
[[gnu::always_inline]] inline int callBound(Interpreter *interpreter, Machine::CallStack &calls, int id,
                                            const int *code, Variable *const *variables, S &stack) {
    if (calls.depth + 1 >= Machine::MAX_FRAMES) throwError("Machine::run(): too many nested calls\n");
    NameSpace *scope = interpreter->nameSpaces[NameSpace::scopeOf(id)];
    const int index = NameSpace::indexOf(id);
    NameSpace::FunctionEntry &function = scope->functions[index];
    const int address = scope->functionAddressData[index];
    int target = -1;
    // One number parameter bound by `setvar` or `popvar`: three copies.
    if (function.depth > 0 && function.arguments.size() == 1) {
        checkRunner(function, stack);
        target = enterBoundOne(interpreter, function, address, stack);
    }
    if (target < 0) target = enterAt(interpreter, function, address, stack);
    Machine::Frame &frame = calls.frames[++calls.depth];
    frame.function = &function;
    frame.address = address;
    return target != address ? target : bindEntry(interpreter, function, code, address, variables, stack);
}

}  // namespace MachineActivation
}  // namespace Orvanel

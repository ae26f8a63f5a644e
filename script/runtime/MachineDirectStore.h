#pragma once
// The member store through a handle, `[pushvar o;] storebegin c; <value>;
// storemember c, m`, run as one step where its value is one push (`o.m = v`)
// or one operation on the member (`o.m += v`, `o.m++`): the object and the
// member are found once, and the member is written at once. Nothing in
// between could run script code.
#include "script/runtime/MachineMemberStore.h"

namespace Orvanel {

namespace MachineObjects {

// The store runs here only where every effect it leaves is the one its
// operations would leave:
// - the object is found as beginStore finds an object that may stay
//   unentered (SkippedEntry): a null, stale or deleted one, a class with
//   bases or a full instance stack take the operations, which enter it and
//   fail with their own messages at the same moment;
// - the handle's push, where the store begins with it, and a handle's push
//   as the value, leave the handle counted in its slot as the push does,
//   where that only moves counts;
// - a number pushed or combined would go to a slot that holds no object,
//   where nothing sees it: it goes straight to the member, combined by the
//   machine's own rules (combineNumbers, stepNumber);
// - the member takes the value as `storemember` copies it where that copy
//   only moves counts or overwrites a value without references: no
//   destructor can run.
// Anything else answers 0 before anything observable changed, and the
// operations run one by one.
class DirectStore {
public:
    DirectStore(VariableStack &stack, Variable **variables, const Variable *constants, Interpreter *interpreter,
                ExecutionContext *context)
        : stack(stack), variables(variables), constants(constants), interpreter(interpreter), context(context) {}

    // `pushvar o; storebegin c; ...`, pc at the push's operand; the words run
    // from there, or 0.
    [[gnu::noinline]] int fromVariable(const int *pc) {
        if (!stack.hasRoom(2)) return 0;
        const Variable &handle = variable(pc[0]);
        Variable *handleSlot = &stack.get(-1);
        // A push that finds the handle in its slot counts nothing; another
        // object there would be released by it.
        if (UserArray::sameHandle(*handleSlot, handle)) {
            handleSlot = nullptr;
        } else if (holdsObject(*handleSlot)) {
            return 0;
        }
        const int *end = store(handle, pc + 2, &stack.get(-2), handleSlot);
        return end ? static_cast<int>(end - pc) : 0;
    }

    // `storebegin c; ...` with the handle on top, pc at its operand; the
    // handle is popped as the store pops it. The words run, or 0.
    [[gnu::noinline]] int fromTop(const int *pc) {
        if (!stack.hasRoom(1)) return 0;
        const int *end = store(stack.top(), pc, &stack.get(-1), nullptr);
        if (!end) return 0;
        stack.drop(1);
        return static_cast<int>(end - pc);
    }

    // Whether the store that did not run here never will: its value is of
    // another shape, or combines a member that is no number.
    bool declines() const { return declined; }

private:
    // The store whose `storebegin` operand is at pc through the object of
    // handle, base the slot its value's push writes: the end of its
    // `storemember`, or null. handleSlot is where the handle is still to be
    // pushed, or null. The values taken: a push of one variable or constant,
    // and a compound store of one (or a step), which runs on the member
    // itself: a number copied out, combined and copied back is the number
    // combined in place. Longer values run as their operations, which cost
    // no more one by one than a walk through them here.
    [[gnu::always_inline]] const int *store(const Variable &handle, const int *pc, Variable *base,
                                            Variable *handleSlot) {
        const int classID = pc[0];
        const int *word = pc + 1;
        const int op = opcodeOf(word[0]);
        if (op == OP_STOREREAD) {
            const int next = opcodeOf(word[3]);
            const int family = next >= OP_MULV && next <= OP_SUBV   ? next - OP_MULV
                               : next >= OP_MULC && next <= OP_SUBC ? next - OP_MULC
                                                                    : -1;
            const bool step = next == OP_INC || next == OP_DEC;
            const int *end = family >= 0 ? word + 5 : step ? word + 4 : nullptr;
            if (!end || word[1] != classID || !isStore(end, classID, word[2])) return unsupported();
            Variable *target = findMember(handle, classID, word[2]);
            if (!target || holdsObject(base[0])) return nullptr;
            if (family >= 0) {
                const Variable &right = next >= OP_MULC ? constants[word[4]] : variable(word[4]);
                // A text or another value combined stays one: its operations run.
                if (!isNumber(target) || !isNumber(&right)) return unsupported();
                if (!countHandle(handleSlot, handle) || !combineNumbers(family, *target, right)) return nullptr;
            } else if (target->type != Variable::INT || !countHandle(handleSlot, handle)) {
                return nullptr;
            } else {
                stepNumber(*target, next == OP_INC);
            }
            return end + 3;
        }
        if ((op != OP_PUSHVAR && op != OP_PUSHCONST) || opcodeOf(word[2]) != OP_STOREMEMBER || word[3] != classID)
            return unsupported();
        Variable *target = findMember(handle, classID, word[4]);
        if (!target) return nullptr;
        const Variable &value = op == OP_PUSHVAR ? variable(word[1]) : constants[word[1]];
        if (value.type == Variable::USER_CLASS) {
            // The value's push counts it into its slot as the handle's does.
            if (!countHandle(handleSlot, handle) || !(UserArray::sameHandle(base[0], value) || countHandle(base, value)) ||
                !HandleCounts::copyOnto(*target, base[0], interpreter))
                return nullptr;
        } else {
            // A number stored over an object stays one: its operations run.
            if (value.type > Variable::PALETTE || holdsObject(*target)) return unsupported();
            if (holdsObject(base[0]) || !countHandle(handleSlot, handle)) return nullptr;
            MachineActivation::copyNumber(*target, value, interpreter);
        }
        return word + 5;
    }

    // Whether word is `storemember classID, member`.
    static bool isStore(const int *word, int classID, int member) {
        return opcodeOf(word[0]) == OP_STOREMEMBER && word[1] == classID && word[2] == member;
    }

    // Member id of the object of handle when beginStore would leave that
    // object unentered and the object has the member; else null.
    [[gnu::always_inline]] Variable *findMember(const Variable &handle, int classID, int id) {
        if (handle.type != Variable::USER_CLASS) return nullptr;
        SkippedEntry entry;
        if (!entry.find(handle.payload.handle, classID, interpreter, context)) return nullptr;
        const int index = NameSpace::indexOf(id);
        return index < entry.object->numMembers && index < entry.record->memberVariables.size()
                   ? &entry.object->members()[index]
                   : nullptr;
    }

    // Whether the handle of value is counted into slot as a push counts it
    // there, where that releases nothing (no slot: nothing to count).
    [[gnu::always_inline]] bool countHandle(Variable *slot, const Variable &value) {
        return !slot || HandleCounts::copyOnto(*slot, value, interpreter);
    }

    const int *unsupported() {
        declined = true;
        return nullptr;
    }
    static bool holdsObject(const Variable &value) {
        return value.type == Variable::USER_CLASS || value.type == Variable::EXTERN_CLASS;
    }
    [[gnu::always_inline]] Variable &variable(int id) {
        return variables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
    }
    VariableStack &stack;
    Variable **variables;
    const Variable *constants;
    Interpreter *interpreter;
    ExecutionContext *context;
    bool declined = false;
};

}  // namespace MachineObjects

}  // namespace Orvanel

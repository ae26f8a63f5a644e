#pragma once
// The member store through an object that runs without entering it: the
// machine's handlers of `pushvar o; enterobject` and `enterobject` try it
// first (see MemberStore).
#include <cstdint>

#include "script/runtime/MachineObjects.h"

namespace Orvanel {

namespace MachineObjects {

// A store to a member through an object, `o.m = y`, `o.m op= y`, `o.m++`,
// compiles to `enterobject C; ...; <store to m>; leaveobject C` with the
// handle on the stack: the entry installs the object's storage as the class
// scope's, so that the code between reads and writes m as a variable, and
// the leave puts back what was installed before. The commonest stores of
// number-crunching code, a double member combined with doubles of
// variables, constants or one member read through a handle (see doubles),
// can't tell whether the object was entered: they run here on the object's
// members, in registers, with every effect the entry and the leave would
// have left behind:
// - the class's current object, generation and most-derived link, and the
//   storage installed for the object that was current before;
// - the object's entry count and the instance stack, back as they were;
// - the handle, popped as the leave pops it (its dead slot still holds it);
// - the stack slots the computation writes, written as it writes them.
// Anything else answers 0 before anything observable changed, and the
// operations run one by one with their own messages: a longer computation
// runs faster as the machine's own operations between the entry and the
// leave than it would step by step here.
//
// The forms of the operations are read by their distance from the first
// of their family (mul, div, mod, add, sub).
static_assert(OP_SUB == OP_MUL + 4 && OP_SUBV == OP_MULV + 4 && OP_SUBC == OP_MULC + 4);
static_assert(OP_MULVC == OP_MULVV + 5 && OP_MULCV == OP_MULVV + 10 && OP_SUBCV == OP_MULVV + 14);
class MemberStore {
public:
    MemberStore(VariableStack &stack, Variable **variables, const Variable *constants, Interpreter *interpreter)
        : stack(stack), variables(variables), constants(constants), interpreter(interpreter) {}

    // `pushvar o; enterobject`, pc at the push's operand: the push, which
    // finds the same object's handle in the dead slot above as often as
    // not and then counts nothing, and the store after it. The words run
    // past pc: up to the leave's operand, or the push's alone.
    [[gnu::noinline]] int pushAndRun(const int *pc, ExecutionContext *context) {
        const Variable &value = variables[NameSpace::scopeOf(pc[0])][NameSpace::indexOf(pc[0])];
        if (sameObjectAbove(stack, value)) {
            stack.drop(-1);
        } else {
            stack.push().set(value, interpreter);
        }
        const int words = store(pc + 2, context);
        return words ? 2 + words : 1;
    }

    // pc is the operand word of `enterobject`; the words run, up to and
    // including the leave's operand, or 0.
    [[gnu::noinline]] int run(const int *pc, ExecutionContext *context) { return store(pc, context); }

private:
    // The store after pc, and those right after it through a variable that
    // holds the same object, as `o.x += a; o.y += b` compiles: their push
    // finds the handle in the slot above and counts nothing, and the
    // object, found once, stays as it is, since nothing between them can
    // free it or make another object current. The words run, up to the
    // last leave's operand or to the entry of a store that does not run
    // here (its push done); 0 when none ran.
    [[gnu::always_inline]] int store(const int *pc, ExecutionContext *context) {
        const int classID = pc[0];
        if (!resolve(classID, context)) return 0;
        const int *end = computed(pc + 1, classID);
        if (!end) return 0;
        stack.drop(1);
        while (opcodeOf(end[0]) == OP_PUSHVAR && opcodeOf(end[2]) == OP_ENTEROBJECT && end[3] == classID &&
               holdsSameObject(end[1])) {
            stack.drop(-1);
            const int *next = computed(end + 4, classID);
            if (!next) {
                end += 2;
                break;
            }
            stack.drop(1);
            end = next;
        }
        // What the entry and the leave leave behind, the same after each.
        if (switched) {
            UserClassScopes::install(scope, interpreter,
                                     UserClassScopes::restoredPart(record, record->currentObject,
                                                                   record->currentGeneration));
        } else {
            record->mostDerivedClass = -1;
        }
        return static_cast<int>(end - pc);
    }

    // Whether variable id, read as the code after a leave reads it, holds
    // the handle in the slot above the top. The class scope's variables are
    // left alone: after the leave they read the storage it restores.
    [[gnu::always_inline]] bool holdsSameObject(int id) {
        return NameSpace::scopeOf(id) != scopeID &&
               sameObjectAbove(stack, variables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)]);
    }

    // One store's computation, word after `enterobject`: the end of its
    // leave, or null.
    [[gnu::always_inline]] const int *computed(const int *word, int classID) {
        return doubles(word, classID);
    }

    // The object of the handle on top, when entering it would succeed and
    // would make one part current: its class is classID itself, without a
    // base. Leaving must succeed too: the object current before, restored
    // by the leave, may not have a freed index.
    [[gnu::always_inline]] bool resolve(int classID, ExecutionContext *context) {
        const Variable &handleValue = stack.top();
        if (handleValue.type != Variable::USER_CLASS) return false;
        const Variable::Handle handle = handleValue.payload.handle;
        if (handle.classID != classID) return false;
        record = MachineClassCache::find(interpreter, classID);
        if (!record || record->classID != classID || record->getBase()) return false;
        object = UserClassScopes::restoredPart(record, handle.object, handle.instance);
        if (!object) return false;
        const InstanceStack *instances = context->instanceStack;
        if (!instances || instances->top + 2 > InstanceStack::CAPACITY) return false;
        scope = UserClassScopes::bodyScope(record);
        if (!UserClassScopes::installable(scope, interpreter)) return false;
        scopeID = scope->id;
        numMembers = object->numMembers < record->memberVariables.size() ? object->numMembers
                                                                         : record->memberVariables.size();
        switched = record->currentObject != handle.object || record->currentGeneration != handle.instance;
        if (switched && UserClassScopes::throwsOnRestore(record, record->currentObject)) return false;
        base = &stack.get(-1);
        return true;
    }

    // Whether the count stack slots above the handle exist and hold no
    // object: what the computation writes there is then seen by nothing.
    [[gnu::always_inline]] bool slotsFree(int count) {
        if (!stack.hasRoom(count)) return false;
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
            // The vv, vc and cv forms follow each other, five apiece.
            const unsigned offset = inner - OP_MULVV;
            const unsigned form = offset >= 10 ? 2 : offset >= 5 ? 1 : 0;
            target = variable(word[1]);
            double right, right2;
            if (!doubleOf(target, result) || !doubleOf(form == 2 ? &constants[word[3]] : variable(word[3]), right) ||
                !doubleOf(form == 1 ? &constants[word[4]] : variable(word[4]), right2) ||
                !combineDoubles(offset - 5 * form, right, right2) || !combineDoubles(outer - OP_MUL, result, right))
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
            double right, right2;
            if (!doubleOf(target, result) || !doubleOf(variable(word[2]), right) ||
                !doubleOf(member(word[4], word[6], word[7]), right2) || !combineDoubles(inner - OP_MUL, right, right2) ||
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
        if (target->type == Variable::DOUBLE) {
            target->payload.d = result;
        } else {
            target->setDouble(result);
        }
        return leave + 2;
    }

private:
    static bool holdsObject(const Variable &value) {
        return value.type == Variable::USER_CLASS || value.type == Variable::EXTERN_CLASS;
    }

    // A variable as the entered code would find it: the class scope's are
    // the object's members.
    [[gnu::always_inline]] Variable *variable(int id) {
        if (NameSpace::scopeOf(id) == scopeID) {
            const int index = NameSpace::indexOf(id);
            return index < numMembers ? &object->members[index] : nullptr;
        }
        return &variables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
    }

    // The member that `pushvar id; pushmember class, member` reads in place.
    [[gnu::always_inline]] const Variable *member(int id, int classID, int memberID) {
        const Variable *holder = variable(id);
        return holder ? memberThrough(*holder, interpreter, classID, memberID) : nullptr;
    }

    VariableStack &stack;
    Variable **variables;
    const Variable *constants;
    Interpreter *interpreter;
    UserClass *record = nullptr;
    UserClass::Object *object = nullptr;
    NameSpace *scope = nullptr;
    bool switched = false;
    int scopeID = -1;
    int numMembers = 0;
    Variable *base = nullptr;  // the slot above the handle
};

}  // namespace MachineObjects

}  // namespace Orvanel

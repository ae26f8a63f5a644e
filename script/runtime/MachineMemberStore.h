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
// the leave puts back what was installed before. When that code is a short
// computation of numbers (pushes of variables, constants, vector elements,
// members and member array elements read through a handle, the arithmetic,
// shift and bit operations, comparisons, forward jumps as ?:, && and ||
// compile, the scratch values of compound stores, one store to a variable
// or a vector element), none of it can tell whether the object was
// entered: it runs no script code,
// reads no current object and makes or drops no reference. It then runs
// here on the object's members directly, with every effect the entry and
// the leave would have left behind:
// - the class's current object, generation and most-derived link, and the
//   storage installed for the object that was current before;
// - the object's entry count and the instance stack, back as they were;
// - the handle, popped as the leave pops it (its dead slot still holds it);
// - the stack slots the computation writes, written as it writes them.
// Anything else: another kind of value or operation, an object of several
// parts, a stale handle, a dead slot or store target holding an object, an
// integer division by zero, a stack or instance stack without room, a leave
// that would fail; answers 0 before anything observable changed, and the
// operations run one by one with their own messages.
//
// The forms of the operations are read by their distance from the first
// of their family (mul, div, mod, add, sub; eq to gt; shl, shr; band to bor).
static_assert(OP_SUB == OP_MUL + 4 && OP_SUBV == OP_MULV + 4 && OP_SUBC == OP_MULC + 4);
static_assert(OP_MULVC == OP_MULVV + 5 && OP_MULCV == OP_MULVV + 10 && OP_SUBCV == OP_MULVV + 14);
static_assert(OP_PUSHSCRATCH2 == OP_PUSHSCRATCH0 + 2);
static_assert(OP_SHR == OP_SHL + 1 && OP_SHRV == OP_SHLV + 1 && OP_SHRC == OP_SHLC + 1 && OP_BOR == OP_BAND + 2 &&
              OP_BORV == OP_BANDV + 2 && OP_BORC == OP_BANDC + 2 && OP_BORVV == OP_BANDVV + 2 &&
              OP_BORVC == OP_BANDVC + 2);
static_assert(OP_GT == OP_EQ + 5 && OP_GTV == OP_EQV + 5 && OP_GTC == OP_EQC + 5 && OP_NE == OP_EQ + 1);
class MemberStore {
public:
    // scratch: the machine's three scratch values, which compound stores use.
    MemberStore(VariableStack &stack, Variable **variables, const Variable *constants, Interpreter *interpreter,
                Variable *scratch)
        : stack(stack), variables(variables), constants(constants), interpreter(interpreter), scratch(scratch) {}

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
        depth = 0;
        heldMask = 0;
        const int *end = doubles(word, classID);
        return end ? end : numbers(word, classID);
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

    // Any short computation of numbers, step by step on the stack slots as
    // the operations would run it; the end of the leave, or null.
    const int *numbers(const int *word, int classID) {
        for (int steps = 0; steps < MAX_STEPS; steps++) {
            const int op = opcodeOf(word[0]);
            if (op == OP_JMP || op == OP_JZ || op == OP_JNZ) {
                word = jump(op, word);
                if (!word) return nullptr;
                continue;
            }
            const int length = step(op, word);
            if (length < 0) return nullptr;
            if (length > 0) {
                word += length;
                continue;
            }
            // A store: the last step before the leave.
            const int storeLength = operandCount(op) + 1;
            if (opcodeOf(word[storeLength]) != OP_LEAVEOBJECT || word[storeLength + 1] != classID || !storeTo(op, word))
                return nullptr;
            for (int k = 0; heldMask >> k; k++)
                if (heldMask >> k & 1) held[k].writeTo(scratch[k]);
            return word + storeLength + 2;
        }
        return nullptr;
    }

private:
    static constexpr int MAX_STEPS = 16;
    // Each step pushes two values at most.
    static constexpr int MAX_DEPTH = 2 * MAX_STEPS;

    static bool holdsObject(const Variable &value) {
        return value.type == Variable::USER_CLASS || value.type == Variable::EXTERN_CLASS;
    }
    static const Variable *number(const Variable *value) {
        return value && static_cast<unsigned>(value->type) <= Variable::DOUBLE ? value : nullptr;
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

    bool push(const Variable *value) {
        value = number(value);
        if (!value || depth >= MAX_DEPTH || !stack.hasRoom(depth + 1)) return false;
        Variable &slot = base[depth];
        if (holdsObject(slot)) return false;
        slot.set(*value);
        handles[depth++] = nullptr;
        return true;
    }

    // A value of a variable or an array element, a number or the handle of
    // an object, which stays where it is until the computation ends. A handle
    // is not written to its slot: the member array read that takes it
    // writes the element there, as the copy of the handle would only be
    // counted and then released by that read.
    bool pushValue(const Variable *value) {
        if (!value || value->type != Variable::USER_CLASS) return push(value);
        if (depth >= MAX_DEPTH || !stack.hasRoom(depth + 1) || holdsObject(base[depth])) return false;
        handles[depth++] = value;
        return true;
    }
    // A scratch value the computation set, kept apart until its store is
    // done: a computation this refuses part-way leaves the scratch values
    // as they were. A number, so its bits are the whole value.
    struct Held {
        int32_t type;
        Variable::Scalar scalar;
        int64_t wide;
        void writeTo(Variable &value) const {
            value.type = static_cast<Variable::Type>(type);
            value.scalar = scalar;
            value.payload.l = wide;
        }
    };
    // Scratch value k set from the number on top.
    bool hold(int k) {
        if (!numbersOnTop(1) || holdsObject(scratch[k])) return false;
        const Variable &value = base[depth - 1];
        held[k] = Held{value.type, value.scalar, value.payload.l};
        heldMask |= 1u << k;
        return true;
    }
    bool pushScratch(int k) {
        if (!(heldMask >> k & 1)) return push(&scratch[k]);
        if (depth >= MAX_DEPTH || !stack.hasRoom(depth + 1) || holdsObject(base[depth])) return false;
        held[k].writeTo(base[depth]);
        handles[depth++] = nullptr;
        return true;
    }

    // Whether the top count values of the computation are numbers in their slots.
    bool numbersOnTop(int count) {
        if (depth < count) return false;
        for (int i = depth - count; i < depth; i++)
            if (handles[i]) return false;
        return true;
    }

    // Array id as the entered code finds it: the class scope's are the
    // object's member arrays.
    int arrayID(int id) {
        if (NameSpace::scopeOf(id) == scopeID) {
            const int index = NameSpace::indexOf(id);
            return index < object->numArrays ? object->arrayIDs[index] : -1;
        }
        return interpreter->nameSpaceArrays[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
    }
    // A vector element under an int key, null for any other (and for a
    // packed vector, read by pushElement).
    const Variable *element(int id, const Variable *key) {
        return key ? vectorElement(interpreter, arrayID(id), *key) : nullptr;
    }
    // The push of a vector element or of a packed int under an int key.
    bool pushElement(int id, const Variable *key) {
        if (!key) return false;
        const int array = arrayID(id);
        if (const Variable *value = vectorElement(interpreter, array, *key)) return pushValue(value);
        const int32_t *packed = packedElement(interpreter, array, *key);
        if (!packed || depth >= MAX_DEPTH || !stack.hasRoom(depth + 1) || holdsObject(base[depth])) return false;
        UserArray::copyInt(base[depth], *packed);
        handles[depth++] = nullptr;
        return true;
    }

    // `pushmemberarray c, m` on a handle and an int key: the element replaces
    // the handle, the key stays in its dead slot.
    bool memberElement(int classID, int memberID) {
        if (depth < 2 || !handles[depth - 2] || !numbersOnTop(1)) return false;
        const Variable::Handle &handle = handles[depth - 2]->payload.handle;
        // Most often an object of the entered class: its record is at hand.
        UserClass *owner = handle.classID == record->classID ? record : MachineClassCache::find(interpreter, handle.classID);
        if (!owner) return false;
        const int id = owner->liveArrayID(classID, NameSpace::indexOf(memberID), handle.object, handle.instance);
        const Variable *value = number(vectorElement(interpreter, id, base[depth - 1]));
        const int32_t *packed = value ? nullptr : packedElement(interpreter, id, base[depth - 1]);
        if (!value && !packed) return false;
        depth--;
        handles[depth - 1] = nullptr;
        if (value)
            base[depth - 1].set(*value);
        else
            UserArray::copyInt(base[depth - 1], *packed);
        return true;
    }

    // left = (left relation right), the relation by its place in its family
    // of six (eq, ne, le, ge, lt, gt): two ints, or an ordering of two
    // numbers of which one is a double and the other an int or a double,
    // the int result left in left's slot as the comparison leaves it.
    // Equality of doubles is the value comparison's, not the processor's.
    static bool compare(int family, Variable &left, const Variable *right) {
        right = number(right);
        if (!right) return false;
        int result;
        double leftNumber, rightNumber;
        if (NumberArithmetic::bothInts(left, *right)) {
            result = relate(family, left.scalar.i, right->scalar.i);
        } else if (family >= 2 && NumberArithmetic::asDoubles(left, *right, leftNumber, rightNumber)) {
            result = relate(family, leftNumber, rightNumber);
        } else {
            return false;
        }
        left.type = Variable::INT;
        left.scalar.i = result;
        return true;
    }
    template <typename T>
    static int relate(int family, T left, T right) {
        switch (family) {
            case 0: return left == right;
            case 1: return left != right;
            case 2: return left <= right;
            case 3: return left >= right;
            case 4: return left < right;
            default: return left > right;
        }
    }

    // A jump forward, as ?: compiles; a branch pops the int it tests. Where
    // the computation goes on, or null.
    const int *jump(int op, const int *word) {
        const int *target = interpreter->code.get() + word[1];
        if (target <= word) return nullptr;
        if (op == OP_JMP) return target;
        if (!numbersOnTop(1) || base[depth - 1].type != Variable::INT) return nullptr;
        depth--;
        return (base[depth].scalar.i == 0) == (op == OP_JZ) ? target : word + 2;
    }

    // left = left op right, the operation by its stack form (shift or bit
    // operation), where NumberArithmetic combines the pair as the
    // operation's handler does inline; false for every other pair.
    static bool apply(int op, Variable &left, const Variable *right) {
        right = number(right);
        if (!right) return false;
        switch (op) {
            case OP_SHL: return NumberArithmetic::shl(left, *right);
            case OP_SHR: return NumberArithmetic::shr(left, *right);
            case OP_BAND: return NumberArithmetic::band(left, *right);
            case OP_BXOR: return NumberArithmetic::bxor(left, *right);
            case OP_BOR: return NumberArithmetic::bor(left, *right);
            default: return false;
        }
    }
    bool applyTop(int op, const Variable *right) { return numbersOnTop(1) && apply(op, base[depth - 1], right); }
    // The same for the operation's place in its family of five (mul, div,
    // mod, add, sub), inline in the common steps.
    [[gnu::always_inline]] static bool combine(int family, Variable &left, const Variable *right) {
        right = number(right);
        if (!right) return false;
        switch (family) {
            case 0: return NumberArithmetic::mul(left, *right);
            case 1: return NumberArithmetic::div(left, *right);
            case 2: return NumberArithmetic::mod(left, *right);
            case 3: return NumberArithmetic::add(left, *right);
            case 4: return NumberArithmetic::sub(left, *right);
            default: return false;
        }
    }
    [[gnu::always_inline]] bool combineTop(int family, const Variable *right) {
        return numbersOnTop(1) && combine(family, base[depth - 1], right);
    }

    // One operation of the computation: its length in words, 0 for a store,
    // -1 for anything this does not run.
    [[gnu::always_inline]] int step(int op, const int *word) {
        switch (op) {
            case OP_PUSHVAR:
                if (opcodeOf(word[2]) == OP_PUSHMEMBER) return push(member(word[1], word[3], word[4])) ? 5 : -1;
                return pushValue(variable(word[1])) ? 2 : -1;
            case OP_PUSHCONST: return push(&constants[word[1]]) ? 2 : -1;
            case OP_PUSHVARVAR:
                if (opcodeOf(word[3]) == OP_PUSHMEMBER)
                    return push(variable(word[1])) && push(member(word[2], word[4], word[5])) ? 6 : -1;
                return pushValue(variable(word[1])) && pushValue(variable(word[2])) ? 3 : -1;
            case OP_PUSHMEMBERARRAY: return memberElement(word[1], word[2]) ? 3 : -1;
            case OP_PUSHARRAYVAR: return pushElement(word[1], variable(word[2])) ? 3 : -1;
            case OP_PUSHARRAYCONST: return pushElement(word[1], &constants[word[2]]) ? 3 : -1;
            case OP_ARRAYGET: {
                if (!numbersOnTop(1)) return -1;
                const Variable *value = number(element(word[1], &base[depth - 1]));
                if (value) {
                    base[depth - 1].set(*value);
                    return 2;
                }
                // The key in its slot is an int: the packed int replaces it.
                const int32_t *packed = packedElement(interpreter, arrayID(word[1]), base[depth - 1]);
                if (!packed) return -1;
                base[depth - 1].scalar.i = *packed;
                return 2;
            }
            case OP_PUSHCONSTCONST: return push(&constants[word[1]]) && push(&constants[word[2]]) ? 3 : -1;
            case OP_POPARRAYVAR:
            case OP_POPARRAYCONST:
            case OP_ARRAYSET:
            case OP_POPVAR:
            case OP_SETVARVAR:
            case OP_SETVARCONST:
            case OP_INCVAR:
            case OP_DECVAR: return 0;
            default: break;
        }
        if (op >= OP_EQ && op <= OP_GT) {
            if (!numbersOnTop(2)) return -1;
            depth--;
            return compare(op - OP_EQ, base[depth - 1], &base[depth]) ? 1 : -1;
        }
        if (op >= OP_EQV && op <= OP_GTV)
            return numbersOnTop(1) && compare(op - OP_EQV, base[depth - 1], variable(word[1])) ? 2 : -1;
        if (op >= OP_EQC && op <= OP_GTC)
            return numbersOnTop(1) && compare(op - OP_EQC, base[depth - 1], &constants[word[1]]) ? 2 : -1;
        if (op >= OP_MUL && op <= OP_SUB) {
            if (!numbersOnTop(2)) return -1;
            depth--;
            return combine(op - OP_MUL, base[depth - 1], &base[depth]) ? 1 : -1;
        }
        if (op >= OP_MULV && op <= OP_SUBV) return combineTop(op - OP_MULV, variable(word[1])) ? 2 : -1;
        if (op >= OP_MULC && op <= OP_SUBC) return combineTop(op - OP_MULC, &constants[word[1]]) ? 2 : -1;
        if (op >= OP_MULVV && op <= OP_SUBVV)
            return push(variable(word[1])) && combineTop(op - OP_MULVV, variable(word[2])) ? 3 : -1;
        if (op >= OP_MULVC && op <= OP_SUBVC)
            return push(variable(word[1])) && combineTop(op - OP_MULVC, &constants[word[2]]) ? 3 : -1;
        if (op >= OP_MULCV && op <= OP_SUBCV)
            return push(&constants[word[1]]) && combineTop(op - OP_MULCV, variable(word[2])) ? 3 : -1;
        return otherStep(op, word);
    }

    // step for the operations of compound stores and of bits, apart: the
    // common steps stay small enough to be compiled inline.
    [[gnu::noinline]] int otherStep(int op, const int *word) {
        switch (op) {
            // The compound forms (`o.a[i] += x`, `o.a[i]++`) keep the key and
            // the operand in scratch values.
            case OP_SETSCRATCH0: return hold(0) ? 1 : -1;
            case OP_POPSCRATCH1:
            case OP_POPSCRATCH2:
                if (!hold(op == OP_POPSCRATCH1 ? 1 : 2)) return -1;
                depth--;
                return 1;
            case OP_PUSHSCRATCH0:
            case OP_PUSHSCRATCH1:
            case OP_PUSHSCRATCH2: return pushScratch(op - OP_PUSHSCRATCH0) ? 1 : -1;
            case OP_INC:
                return numbersOnTop(1) && NumberArithmetic::stepInt<NumberArithmetic::Op::ADD>(base[depth - 1]) ? 1 : -1;
            case OP_DEC:
                return numbersOnTop(1) && NumberArithmetic::stepInt<NumberArithmetic::Op::SUB>(base[depth - 1]) ? 1 : -1;
            default: break;
        }
        if (op == OP_SHL || op == OP_SHR || (op >= OP_BAND && op <= OP_BOR)) {
            if (!numbersOnTop(2)) return -1;
            depth--;
            return apply(op, base[depth - 1], &base[depth]) ? 1 : -1;
        }
        if (op == OP_SHLV || op == OP_SHRV) return applyTop(op - OP_SHLV + OP_SHL, variable(word[1])) ? 2 : -1;
        if (op == OP_SHLC || op == OP_SHRC) return applyTop(op - OP_SHLC + OP_SHL, &constants[word[1]]) ? 2 : -1;
        if (op >= OP_BANDV && op <= OP_BORV) return applyTop(op - OP_BANDV + OP_BAND, variable(word[1])) ? 2 : -1;
        if (op >= OP_BANDC && op <= OP_BORC) return applyTop(op - OP_BANDC + OP_BAND, &constants[word[1]]) ? 2 : -1;
        if (op >= OP_BANDVV && op <= OP_BORVV)
            return push(variable(word[1])) && applyTop(op - OP_BANDVV + OP_BAND, variable(word[2])) ? 3 : -1;
        if (op >= OP_BANDVC && op <= OP_BORVC)
            return push(variable(word[1])) && applyTop(op - OP_BANDVC + OP_BAND, &constants[word[2]]) ? 3 : -1;
        return -1;
    }

    // The store: the computed value, a variable or a constant copied, or an
    // int stepped; the target holds no object, so nothing is released.
    [[gnu::always_inline]] bool storeTo(int op, const int *word) {
        if (op == OP_POPARRAYVAR || op == OP_POPARRAYCONST || op == OP_ARRAYSET) return storeElement(op, word);
        Variable *target = variable(word[1]);
        if (!target || holdsObject(*target)) return false;
        const Variable *source;
        switch (op) {
            case OP_POPVAR:
                if (depth != 1 || !numbersOnTop(1)) return false;
                source = base;
                break;
            case OP_SETVARVAR: source = number(variable(word[2])); break;
            case OP_SETVARCONST: source = number(&constants[word[2]]); break;
            case OP_INCVAR: return depth == 0 && NumberArithmetic::stepInt<NumberArithmetic::Op::ADD>(*target);
            default: return depth == 0 && NumberArithmetic::stepInt<NumberArithmetic::Op::SUB>(*target);
        }
        if (!source || (op != OP_POPVAR && depth != 0)) return false;
        target->set(*source);
        return true;
    }
    // The computed value into a vector element under a variable, a constant
    // or the computed key above it; the element holds no object.
    bool storeElement(int op, const int *word) {
        const int values = op == OP_ARRAYSET ? 2 : 1;
        if (depth != values || !numbersOnTop(values)) return false;
        const Variable *key = op == OP_POPARRAYVAR ? variable(word[2])
                              : op == OP_POPARRAYCONST ? &constants[word[2]]
                                                       : &base[1];
        if (!key) return false;
        const int array = arrayID(word[1]);
        Variable *target = vectorElement(interpreter, array, *key);
        if (!target) {
            // An int stays packed; another number leaves the store to the
            // operation, which unpacks.
            int32_t *packed = base[0].type == Variable::INT ? packedElement(interpreter, array, *key) : nullptr;
            if (packed) *packed = base[0].scalar.i;
            return packed != nullptr;
        }
        if (holdsObject(*target)) return false;
        target->set(base[0]);
        return true;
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
    int depth = 0;  // values of the computation on the stack
    // The variable whose object handle each value is, null for a number in
    // its slot; read below depth only.
    const Variable *handles[MAX_DEPTH];
    Variable *scratch;
    Held held[3];
    unsigned heldMask = 0;  // bit k: held[k] was set
};

}  // namespace MachineObjects

}  // namespace Orvanel

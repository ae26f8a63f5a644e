// `o.m = e`, `o.m op= e` and `o.m++` compile to an entry into o, the update
// of m as a variable of o's class and the leave. Entering makes o the
// current object of its class and its parts, which only code that names
// those classes' variables, arrays or methods without an object can see
// (or `this`, or a call resolved by name at run time). When e does none of
// that, the entry and the leave are dropped:
//   enterobject C; <e>; popvar m; leaveobject C
//       -> checkobject C; <e>; storemember C m
//   enterobject C; pushvar m; <e>; popvar m; leaveobject C
//       -> peekmember C m; nop; <e>; storemember C m
//   enterobject C; incvar m; leaveobject C
//       -> peekmember C m; inc; storemember C m
// checkobject and peekmember stand where the entry stood and refuse the
// object with the entry's message; <e> keeps its place, so that its jumps
// stay valid. When the object is a variable's, `pushvar o` before the
// entry, and e calls nothing and writes no o, o holds the same handle all
// along: the var forms read it from o, and no handle is pushed.
#include "script/compiler/MemberStores.h"

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"

namespace Orvanel {

namespace {

// The operations that reach the current object or a name's meaning at run
// time: `this`, calls of methods on the current object, calls and jumps by
// name, and the operations that suspend or hand the thread on.
bool usesCurrentObject(int op) {
    switch (op) {
        case OP_PUSHTHIS:
        case OP_CALLTHISV:
        case OP_CALLFD:
        case OP_CALLFT:
        case OP_CALLCCD:
        case OP_CALLCFD:
        case OP_CALLCD:
        case OP_GOTOD:
        case OP_YIELD:
        case OP_WAIT:
        case OP_SWITCH:
        case OP_BREAKPOINT:
            return true;
        default:
            return false;
    }
}

class Scan {
public:
    explicit Scan(Interpreter *interpreter) : interpreter(interpreter) {}

    // Whether symbol id belongs to a class body: a member or method, which
    // code reads through the current object.
    bool inClass(int id) const {
        if (id < 0) return false;
        const int scope = NameSpace::scopeOf(id);
        return scope < interpreter->nameSpaces.size() && interpreter->nameSpaces[scope] &&
               interpreter->nameSpaces[scope]->classID != -1;
    }

    // Whether the instructions in [from, to) run the same entered or not.
    bool blind(int from, int to) const {
        const Vector<int> &code = interpreter->code;
        for (int q = from; q < to;) {
            const int op = opcodeOf(code[q]);
            if (op >= NUM_OPCODES || usesCurrentObject(op)) return false;
            const int count = operandCount(op);
            // A method called on an object names its function; the call enters that object.
            const bool onObject = op == OP_CALLUCF || op == OP_CALLUCFV;
            for (int i = 0; i < count; i++) {
                const OperandKind kind = operandKind(op, i);
                const bool named = kind == OPERAND_VARIABLE || kind == OPERAND_STEP || kind == OPERAND_ARRAY ||
                                   (kind == OPERAND_FUNCTION && !onObject);
                if (named && inClass(code[q + 1 + i])) return false;
            }
            q += 1 + count;
        }
        return true;
    }

    // Whether the instructions in [from, to) call nothing and only push
    // variable id: it then holds the same value after them.
    bool keeps(int from, int to, int id) const {
        const Vector<int> &code = interpreter->code;
        for (int q = from; q < to;) {
            const int op = opcodeOf(code[q]);
            if (op >= OP_CALLADDR && op <= OP_CALLCD) return false;
            const int count = operandCount(op);
            for (int i = 0; i < count; i++) {
                const OperandKind kind = operandKind(op, i);
                if ((kind == OPERAND_VARIABLE || kind == OPERAND_STEP) && code[q + 1 + i] == id && op != OP_PUSHVAR)
                    return false;
            }
            q += 1 + count;
        }
        return true;
    }

private:
    Interpreter *interpreter;
};

// The calls, from calladdr to callcd, follow each other.
static_assert(OP_CALLCD - OP_CALLADDR == 18);

}  // namespace

bool MemberStores::throughHandle(Interpreter *interpreter, int push, int start, int owner, int member) {
    Vector<int> &code = interpreter->code;
    const int end = code.size();
    // The entry, the leave and at least one instruction between.
    if (end - start < 6 || code[start] != OP_ENTEROBJECT || code[start + 1] != owner ||
        code[end - 2] != OP_LEAVEOBJECT || code[end - 1] != owner)
        return false;
    const Scan scan(interpreter);
    // The member is read through the handle as a variable of the owner's part.
    if (!scan.inClass(member) || interpreter->nameSpaces[NameSpace::scopeOf(member)]->classID != owner) return false;
    const int body = start + 2;
    const bool step = end - body == 4 && (code[body] == OP_INCVAR || code[body] == OP_DECVAR) && code[body + 1] == member;
    const int store = end - 4;
    if (!step && (code[store] != OP_POPVAR || code[store + 1] != member)) return false;
    // A first read of one of the class's members reads it through the
    // handle; every other instruction must not see the entry.
    const bool read = !step && code[body] == OP_PUSHVAR && store - body >= 2 && scan.inClass(code[body + 1]) &&
                      interpreter->nameSpaces[NameSpace::scopeOf(code[body + 1])]->classID == owner;
    const int from = read ? body + 2 : body;
    if (!step && !scan.blind(from, store)) return false;
    const bool fromVariable =
        push >= 0 && push + 2 == start && code[push] == OP_PUSHVAR && (step || scan.keeps(from, store, code[push + 1]));
    const int object = fromVariable ? code[push + 1] : -1;
    if (step) {
        const int change = code[body] == OP_INCVAR ? OP_INC : OP_DEC;
        code.resize(fromVariable ? push : start);
        if (fromVariable) {
            interpreter->emit(OP_PEEKMEMBERVAR, object, owner, member);
            interpreter->emit(change);
            interpreter->emit(OP_STOREMEMBERVAR, object, owner, member);
        } else {
            interpreter->emit(OP_PEEKMEMBER, owner, member);
            interpreter->emit(change);
            interpreter->emit(OP_STOREMEMBER, owner, member);
        }
        return true;
    }
    // The words from the object's push (or the entry) up to e.
    const int head = fromVariable ? push : start;
    const int first = read ? code[body + 1] : -1;
    int words[4];
    int count = 0;
    if (fromVariable) words[count++] = object;
    words[count++] = owner;
    if (read) words[count++] = first;
    code[head] = read ? (fromVariable ? OP_PEEKMEMBERVAR : OP_PEEKMEMBER)
                      : (fromVariable ? OP_CHECKOBJECTVAR : OP_CHECKOBJECT);
    for (int i = 0; i < count; i++) code[head + 1 + i] = words[i];
    for (int q = head + 1 + count; q < from; q++) code[q] = OP_NOP;
    code.resize(store);
    if (fromVariable) {
        interpreter->emit(OP_STOREMEMBERVAR, object, owner, member);
    } else {
        interpreter->emit(OP_STOREMEMBER, owner, member);
    }
    return true;
}

}  // namespace Orvanel

// Peephole rules on calls: calls of trivial script functions become their
// bodies and method calls that no class overrides become direct calls.
// Bodies are read at the callee's start address in their current form.
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Optimizer.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

namespace {

// The shapes of a body that computes nothing before it returns.
enum class Trivial { NONE, PUSHVAR_RET, PUSHCONST_RET, RET0, RETC };

struct Shape {
    Trivial kind = Trivial::NONE;
    int operand = 0;  // the variable or constant of the body
};

// A read-only view of the code that never reads past its end.
class CodeView {
public:
    explicit CodeView(const Vector<int> &code) : code(code) {}
    // The operation at address, -1 when address is no complete instruction.
    int op(int address) const {
        if (address < 0 || address >= code.size()) return -1;
        const int op = opcodeOf(code[address]);
        if (!isOpcode(op) || address + instructionSize(op) > code.size()) return -1;
        return op;
    }
    int operand(int address, int index) const { return code[address + 1 + index]; }
    // The address after the instruction at address, -1 when there is none.
    int next(int address) const {
        const int at = op(address);
        return at < 0 ? -1 : address + instructionSize(at);
    }

private:
    const Vector<int> &code;
};

Shape trivialShape(const CodeView &code, int start) {
    const int op = code.op(start);
    if (op == OP_RET0) return Shape{Trivial::RET0, 0};
    if (op == OP_RETC) return Shape{Trivial::RETC, code.operand(start, 0)};
    if ((op == OP_PUSHVAR || op == OP_PUSHCONST) && code.op(code.next(start)) == OP_RET)
        return Shape{op == OP_PUSHVAR ? Trivial::PUSHVAR_RET : Trivial::PUSHCONST_RET, code.operand(start, 0)};
    return Shape{};
}

// A body's ending that returns nothing the caller keeps: pushconst K, ret
// or ret0 or retc K.
bool endsWithReturn(const CodeView &code, int address) {
    const int op = code.op(address);
    if (op == OP_RET0 || op == OP_RETC) return true;
    return op == OP_PUSHCONST && code.op(code.next(address)) == OP_RET;
}

int intZero(Interpreter *interpreter) {
    Variable zero;
    zero.setInt(0);
    return interpreter->internConstant(zero);
}

bool hasReferenceParameter(const NameSpace::FunctionEntry &function) {
    for (const NameSpace::Argument &argument : function.arguments)
        if (argument.reference) return true;
    return false;
}

}  // namespace

// The function record of a symbol id; null for an id that names none.
static NameSpace::FunctionEntry *functionRecord(Interpreter *interpreter, int id) {
    const int scope = NameSpace::scopeOf(id);
    const int index = NameSpace::indexOf(id);
    if (scope >= interpreter->nameSpaces.size() || !interpreter->nameSpaces[scope]) return nullptr;
    NameSpace *space = interpreter->nameSpaces[scope];
    return index < space->functions.size() ? &space->functions[index] : nullptr;
}

// A caller copies by-reference arguments back from the callee's parameter
// variables after the call; an inlined body never sets them, so functions
// with such a parameter are never inlined.
bool Optimizer::applyCallRule(int q, const JumpTargets &targets, bool &trivialMethod) {
    Vector<int> &code = interpreter->code;
    const CodeView view(code);
    const int op = opcodeOf(code[q]);

    if (op == OP_CALLUCFV || op == OP_CALLTHISV) {
        // callucfv U G N -> callucf U G N; callthisv U G -> callf G,
        // when no class overrides G.
        UserClass *userClass = interpreter->get_user_class(code[q + 1]);
        if (!userClass || userClass->isVirtualFunction(code[q + 2])) return false;
        if (op == OP_CALLUCFV) {
            code[q] = OP_CALLUCF;
        } else {
            code[q] = OP_CALLF;
            code[q + 1] = code[q + 2];
            code[q + 2] = OP_NOP;
        }
        return true;
    }

    const int functionID = code[q + (op == OP_CALLF ? 1 : 2)];
    NameSpace::FunctionEntry *function = functionRecord(interpreter, functionID);
    if (!function || function->start < 0) return false;
    const int n = function->arguments.size();
    const int start = function->start;

    if (op == OP_CALLUCF) {
        // A parameterless method that returns a member or a constant is not
        // replaced by its body: only the call checks its object, and a
        // deleted, stale or null object or a value of another type must
        // fail with the call's message in optimised code too, never yield
        // the body's value. The walk still treats the call as a rewrite.
        if (n == 0 && trivialShape(view, start).kind != Trivial::NONE) trivialMethod = true;
        return false;
    }

    // op is callf.
    if (n == 0) {
        // callf G -> pushvar V, or pushconst K (the int 0 for ret0).
        const Shape shape = trivialShape(view, start);
        if (shape.kind == Trivial::NONE) return false;
        if (shape.kind == Trivial::PUSHVAR_RET) {
            code[q] = OP_PUSHVAR;
            code[q + 1] = shape.operand;
        } else {
            code[q] = OP_PUSHCONST;
            code[q + 1] = shape.kind == Trivial::RET0 ? intZero(interpreter) : shape.operand;
        }
        return true;
    }
    if (hasReferenceParameter(*function)) return false;
    if (n == 1 && view.op(start) == OP_SETVAR) {
        const int second = view.next(start);
        // callf G -> arrayget A for the body setvar V, arrayget A, ret.
        if (view.op(second) == OP_ARRAYGET && view.op(view.next(second)) == OP_RET) {
            code[q] = OP_ARRAYGET;
            code[q + 1] = view.operand(second, 0);
            return true;
        }
        // callf G, pop -> popvar W for the body setvar V, popvar W and
        // a return of nothing kept.
        if (view.op(second) == OP_POPVAR && endsWithReturn(view, view.next(second)) && view.op(q + 2) == OP_POP &&
            !targets.contains(q + 2)) {
            code[q] = OP_POPVAR;
            code[q + 1] = view.operand(second, 0);
            code[q + 2] = OP_NOP;
            return true;
        }
        return false;
    }
    if (n == 2 && view.op(start) == OP_POPVAR) {
        // callf G, pop -> arrayset A for the body popvar V, setvar V2,
        // poparrayvar A V and a return of nothing kept.
        const int second = view.next(start);
        const int third = view.next(second);
        if (view.op(second) == OP_SETVAR && view.op(third) == OP_POPARRAYVAR &&
            view.operand(third, 1) == view.operand(start, 0) && endsWithReturn(view, view.next(third)) &&
            view.op(q + 2) == OP_POP && !targets.contains(q + 2)) {
            code[q] = OP_ARRAYSET;
            code[q + 1] = view.operand(third, 0);
            code[q + 2] = OP_NOP;
            return true;
        }
    }
    return false;
}

}  // namespace Orvanel

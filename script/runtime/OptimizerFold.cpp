// Constant folding: operations whose operands are all constants become one
// push of the result. Each fold runs the very Variable operation that the
// machine runs for the operation (or the built-in's own adapter), so folded
// code computes what the code as compiled computes. A fold that throws is
// not made: its words stay and the error happens at run time, if and where
// the code runs.
#include "script/binding/ExternAdapters.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Optimizer.h"

namespace Orvanel {

namespace {

// The stack form (mul, ..., gt) of an operation with a constant operand,
// -1 for any other operation.
int stackFormOfConstant(int op) {
    if (op >= OP_MULC && op <= OP_SUBC) return op - OP_MULC + OP_MUL;
    if (op == OP_SHLC || op == OP_SHRC) return op - OP_SHLC + OP_SHL;
    if (op >= OP_BANDC && op <= OP_BORC) return op - OP_BANDC + OP_BAND;
    if (op >= OP_EQC && op <= OP_GTC) return op - OP_EQC + OP_EQ;
    return -1;
}

bool isBinaryStackForm(int op) {
    return (op >= OP_MUL && op <= OP_SUB) || op == OP_SHL || op == OP_SHR || (op >= OP_BAND && op <= OP_BOR) ||
           (op >= OP_EQ && op <= OP_GT);
}

// y op x as the machine computes it: in place on the lower value, the
// comparisons leaving the int the relation answers.
Variable binaryResult(int op, const Variable &y, const Variable &x) {
    Variable result(y);
    switch (op) {
        case OP_MUL: result.mul(x); break;
        case OP_DIV: result.div(x); break;
        case OP_MOD: result.mod(x); break;
        case OP_ADD: result.add(x); break;
        case OP_SUB: result.sub(x); break;
        case OP_SHL: result.shl(x); break;
        case OP_SHR: result.shr(x); break;
        case OP_BAND: result.band(x); break;
        case OP_BXOR: result.bxor(x); break;
        case OP_BOR: result.bor(x); break;
        case OP_EQ: result.setInt(y == x); break;
        case OP_NE: result.setInt(y != x); break;
        case OP_LE: result.setInt(y <= x); break;
        case OP_GE: result.setInt(y >= x); break;
        case OP_LT: result.setInt(y < x); break;
        case OP_GT: result.setInt(y > x); break;
        default: throw "Optimizer::optimize_math(): unknown opcode in binary math optimizator\n";
    }
    return result;
}

Variable unaryResult(int op, const Variable &x) {
    Variable result(x);
    switch (op) {
        case OP_NOT: result.inv(); break;
        case OP_BNOT: result.one(); break;
        case OP_NEG: result.neg(); break;
        case OP_INC: result.inc(); break;
        case OP_DEC: result.dec(); break;
        default: throw "Optimizer::optimize_math(): unknown opcode in unary math optimizator\n";
    }
    return result;
}

// One walk of folding. The run holds the positions of the constant pushes
// that lie directly one after another before the current instruction,
// oldest first; folded results go back on it, so folds chain.
class Folder {
public:
    Folder(Interpreter *interpreter, const Set<String> &names, const Optimizer::JumpTargets &targets)
        : interpreter(interpreter), code(interpreter->code), names(names), targets(targets) {}

    // At the limit the run starts again at this push, so no fold ever reads
    // a position that was not recorded.
    void push(int q) {
        if (top == Optimizer::MAX_RUN - 1) top = -1;
        run[++top] = q;
    }
    void empty() { top = -1; }

    // Each answers whether it folded; the caller empties the run otherwise.
    bool call(int q);
    bool unary(int q, int op);
    bool binary(int q, int op);
    bool constantOperand(int q, int op);
    void branch(int q, int op);

private:
    // The constant a push or an operand word names, null when it names none.
    const Variable *constantAt(int operandAddress) const {
        const int k = code[operandAddress];
        return k >= 0 && k < interpreter->constants.size() ? &interpreter->constants[k] : nullptr;
    }
    void clear(int from, int count) {
        for (int i = 0; i < count; i++) code[from + i] = OP_NOP;
    }

    Interpreter *interpreter;
    Vector<int> &code;
    const Set<String> &names;
    const Optimizer::JumpTargets &targets;
    int run[Optimizer::MAX_RUN];
    int top = -1;
};

// A pure built-in on n constants: its adapter runs once now on the VM stack
// (arguments pushed oldest first, as the call would find them), and the
// result replaces the oldest push. The oldest push may be a target, since
// the result is written there; the others and the call may not.
bool Folder::call(int q) {
    const int index = code[q + 1];
    if (index < 0 || index >= interpreter->externFunctions.size()) return false;
    Interpreter::ExternFunctionEntry &entry = interpreter->externFunctions[index];
    if (!entry.function) return false;
    const int n = entry.function->get_num_args();
    if (n < 1 || n > top + 1 || !names.find(entry.name) || targets.contains(q)) return false;
    const int oldest = top - n + 1;
    for (int i = oldest + 1; i <= top; i++)
        if (targets.contains(run[i])) return false;
    for (int i = oldest; i <= top; i++)
        if (!constantAt(run[i] + 1)) return false;

    VariableStack &stack = interpreter->stack;
    const int saved = stack.getTop();
    int k;
    try {
        for (int i = oldest; i <= top; i++) stack.push(*constantAt(run[i] + 1));
        entry.function->run(interpreter, stack);
        if (stack.getTop() != saved + 1) throw "unbalanced";
        Variable result(stack.top());
        stack.setTop(saved);
        k = interpreter->internConstant(result);
    } catch (...) {
        stack.setTop(saved);
        return false;
    }
    const int at = run[oldest];
    for (int i = oldest; i <= top; i++) clear(run[i], 2);
    code[at] = OP_PUSHCONST;
    code[at + 1] = k;
    clear(q, 2);
    top = oldest;
    run[top] = at;
    return true;
}

bool Folder::unary(int q, int op) {
    if (top < 0 || targets.contains(q)) return false;
    const Variable *c = constantAt(run[top] + 1);
    if (!c) return false;
    try {
        const int k = interpreter->internConstant(unaryResult(op, *c));
        code[run[top] + 1] = k;
    } catch (...) {
        return false;
    }
    clear(q, 1);
    return true;
}

// The newer push (the right operand) must not be a target: a jump there
// would find the left operand already on the stack. The older one may be.
bool Folder::binary(int q, int op) {
    if (top < 1 || targets.contains(run[top]) || targets.contains(q)) return false;
    const Variable *y = constantAt(run[top - 1] + 1);
    const Variable *x = constantAt(run[top] + 1);
    if (!x || !y) return false;
    try {
        const int k = interpreter->internConstant(binaryResult(op, *y, *x));
        code[run[top - 1] + 1] = k;
    } catch (...) {
        return false;
    }
    clear(run[top], 2);
    clear(q, 1);
    top--;
    return true;
}

bool Folder::constantOperand(int q, int op) {
    if (top < 0 || targets.contains(q)) return false;
    const Variable *y = constantAt(run[top] + 1);
    const Variable *x = constantAt(q + 1);
    if (!x || !y) return false;
    try {
        const int k = interpreter->internConstant(binaryResult(stackFormOfConstant(op), *y, *x));
        code[run[top] + 1] = k;
    } catch (...) {
        return false;
    }
    clear(q, 2);
    return true;
}

// A branch on a constant either always falls through (push and branch go)
// or always jumps (the push becomes the jump). The run ends either way.
void Folder::branch(int q, int op) {
    if (top < 0 || targets.contains(q)) return empty();
    const int at = run[top];
    empty();
    const Variable *c = constantAt(at + 1);
    if (!c) return;
    int value;
    try {
        value = c->getIntSafe();
    } catch (...) {
        return;
    }
    const bool jumps = op == OP_JZ ? value == 0 : value != 0;
    if (jumps) {
        code[at] = OP_JMP;
        code[at + 1] = code[q + 1];
    } else {
        clear(at, 2);
    }
    clear(q, 2);
}

}  // namespace

int Optimizer::optimize_math(int start, const Set<String> &names, const JumpTargets &targets) {
    Folder folder(interpreter, names, targets);
    int q = start;
    for (int size; (size = instructionAt(q)) != 0; q += size) {
        const int op = opcodeOf(interpreter->code[q]);
        bool folded = false;
        if (op == OP_PUSHCONST) {
            folder.push(q);
            continue;
        }
        if (op == OP_CALLEF)
            folded = folder.call(q);
        else if (op >= OP_NOT && op <= OP_DEC)
            folded = folder.unary(q, op);
        else if (isBinaryStackForm(op))
            folded = folder.binary(q, op);
        else if (stackFormOfConstant(op) >= 0)
            folded = folder.constantOperand(q, op);
        else if (op == OP_JZ || op == OP_JNZ) {
            folder.branch(q, op);
            continue;
        }
        if (!folded) folder.empty();
    }
    return q;
}

}  // namespace Orvanel

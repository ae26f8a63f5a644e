// The peephole walk: pairs of neighbouring instructions become one fused
// instruction, written from the earlier one's position; the words left over
// become `nop`. Instructions never move, so branch addresses stay valid
// until the iteration's nop removal relocates them.
//
// The pair rules are data: for the current instruction X and the previous
// instruction P, the merged operation and where its operands come from.
#include <array>
#include <vector>

#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Optimizer.h"

namespace Orvanel {

namespace {

enum PairFlags : uint8_t {
    SAME_VARIABLE = 1,   // P's and X's first operands are the same variable
    LAST_ITERATION = 2,  // only in the last iteration
};

// X after P becomes `result` with operands taken from P and X: "p0x0" means
// P's first operand, then X's first operand.
struct PairRule {
    int p;
    int result;
    uint8_t flags;
    const char *operands;
};

// No rule inverts or mirrors a comparison, because the relations of values
// are not complements of each other: vectors compare component by component
// (a < b and a >= b can both be false), NaN fails every ordering, a script
// class may define < without >=, == answers 0 where != raises bad operands
// for unrelated types, and vector-scalar orderings take the scalar on the
// right only. So a jz after a compare keeps the compiled relation
// (applyBranchRule), a jump over a jmp is inverted only between jz and jnz,
// and a pushed left constant never becomes the right operand of an
// operation.
// `not` raises an error for anything but an int or a long, which a plain jz
// or jnz would not, so it never merges into one either.

using PairTable = std::array<std::vector<PairRule>, NUM_OPCODES>;

PairTable buildPairTable() {
    PairTable table;
    auto add = [&table](int x, int p, int result, const char *operands, uint8_t flags = 0) {
        table[x].push_back(PairRule{p, result, flags, operands});
    };
    // Moves, loads and stores.
    add(OP_PUSHVAR, OP_POPVAR, OP_SETVAR, "p0", SAME_VARIABLE);                  // popvar V, pushvar V -> setvar V
    add(OP_PUSHVAR, OP_PUSHVAR, OP_PUSHVARVAR, "p0x0", LAST_ITERATION);          // pushvar V0, pushvar V -> pushvarvar V0 V
    add(OP_PUSHCONST, OP_PUSHCONST, OP_PUSHCONSTCONST, "p0x0", LAST_ITERATION);  // pushconst K0, pushconst K -> pushconstconst K0 K
    add(OP_ARRAYGET, OP_PUSHVAR, OP_PUSHARRAYVAR, "x0p0");          // pushvar V, arrayget A -> pusharrayvar A V
    add(OP_ARRAYGET, OP_PUSHCONST, OP_PUSHARRAYCONST, "x0p0");      // pushconst K, arrayget A -> pusharrayconst A K
    add(OP_POP, OP_SETVAR, OP_POPVAR, "p0");                        // setvar V, pop -> popvar V
    add(OP_POP, OP_PUSHVAR, OP_NOP, "");                            // pushvar V, pop -> nothing
    add(OP_POP, OP_PUSHCONST, OP_NOP, "");                          // pushconst K, pop -> nothing
    add(OP_POP, OP_CALLEF, OP_CALLEFP, "p0");                       // callef F, pop -> callefp F
    add(OP_POP, OP_CALLAF, OP_CALLAFP, "p0p1");                     // callaf A N, pop -> callafp A N
    add(OP_POPVAR, OP_PUSHVAR, OP_SETVARVAR, "x0p0");               // pushvar V2, popvar V -> setvarvar V V2
    add(OP_POPVAR, OP_PUSHCONST, OP_SETVARCONST, "x0p0");           // pushconst K, popvar V -> setvarconst V K
    add(OP_POPVAR, OP_PUSHEXTERN, OP_SETVAREXTERN, "x0p0");         // pushextern E, popvar V -> setvarextern V E
    add(OP_POPVAR, OP_ARRAYGET, OP_GETARRAY, "x0p0");               // arrayget A, popvar V -> getarray V A
    add(OP_POPVAR, OP_PUSHARRAYVAR, OP_GETARRAYVAR, "x0p0p1");      // pusharrayvar A V2, popvar V -> getarrayvar V A V2
    add(OP_POPVAR, OP_PUSHARRAYCONST, OP_GETARRAYCONST, "x0p0p1");  // pusharrayconst A K, popvar V -> getarrayconst V A K
    add(OP_POPVAR, OP_POPVAR, OP_POPVARVAR, "p0x0", LAST_ITERATION);  // popvar V0, popvar V -> popvarvar V0 V
    add(OP_ARRAYSET, OP_PUSHVAR, OP_POPARRAYVAR, "x0p0");           // pushvar V, arrayset A -> poparrayvar A V
    add(OP_ARRAYSET, OP_PUSHCONST, OP_POPARRAYCONST, "x0p0");       // pushconst K, arrayset A -> poparrayconst A K
    add(OP_POPARRAYCONST, OP_PUSHVAR, OP_SETARRAYCONSTVAR, "x0x1p0");      // pushvar V, poparrayconst A K -> setarrayconstvar A K V
    add(OP_POPARRAYCONST, OP_PUSHCONST, OP_SETARRAYCONSTCONST, "x0x1p0");  // pushconst K2, poparrayconst A K -> setarrayconstconst A K K2

    // pushvar V, op -> opv V; pushconst K, op -> opc K.
    for (int x = 0; x < NUM_OPCODES; x++) {
        if (variableFormOf(x) < 0) continue;
        add(x, OP_PUSHVAR, variableFormOf(x), "p0");
        add(x, OP_PUSHCONST, constantFormOf(x), "p0");
    }
    // pushvar V, opv V2 -> opvv V V2; pushconst K, opv V2 -> opcv K V2.
    for (int i = 0; i < 5; i++) {
        add(OP_MULV + i, OP_PUSHVAR, OP_MULVV + i, "p0x0");
        add(OP_MULV + i, OP_PUSHCONST, OP_MULCV + i, "p0x0");
    }
    // pushvar V, bandv V2 -> bandvv V V2. The bitwise forms have no
    // constant-first push form, and a pushed constant stays: swapping the
    // operands gives the same value but a bad-operands message that names
    // the types the other way round.
    for (int i = 0; i < 3; i++) add(OP_BANDV + i, OP_PUSHVAR, OP_BANDVV + i, "p0x0");
    // pushvar V, opc K2 -> opvc V K2.
    for (int i = 0; i < 5; i++) add(OP_MULC + i, OP_PUSHVAR, OP_MULVC + i, "p0x0");
    for (int i = 0; i < 3; i++) add(OP_BANDC + i, OP_PUSHVAR, OP_BANDVC + i, "p0x0");

    // A compare and the jnz after it become one compare-and-branch at the
    // compare's position: lt, jnz C -> jlt C; ltv V, jnz C -> jltv V C.
    // A jz after a compare is applyBranchRule's: it needs the push before.
    for (int r = 0; r < 6; r++) {
        add(OP_JNZ, OP_EQ + r, OP_JEQ + r, "x0");
        add(OP_JNZ, OP_EQV + r, OP_JEQV + r, "p0x0");
        add(OP_JNZ, OP_EQC + r, OP_JEQC + r, "p0x0");
    }
    for (int r = 0; r < 6; r++) {
        // pushvar V0, jeq C -> jeqv V0 C; pushconst K, jeq C -> jeqc K C.
        add(OP_JEQ + r, OP_PUSHVAR, OP_JEQV + r, "p0x0");
        add(OP_JEQ + r, OP_PUSHCONST, OP_JEQC + r, "p0x0");
        // pushvar V0, jeqv V C -> jeqvv V0 V C.
        add(OP_JEQV + r, OP_PUSHVAR, OP_JEQVV + r, "p0x0x1");
        // pushvar V0, jeqc K C -> jeqvc V0 K C.
        add(OP_JEQC + r, OP_PUSHVAR, OP_JEQVC + r, "p0x0x1");
    }
    return table;
}

const PairTable &pairTable() {
    static const PairTable table = buildPairTable();
    return table;
}

bool isCompareWithOperand(int op) { return op >= OP_EQV && op <= OP_GTC; }

}  // namespace

bool Optimizer::applyPairRule(int q, int p, int iteration, const JumpTargets &targets) {
    Vector<int> &code = interpreter->code;
    const int x = opcodeOf(code[q]);
    const int e = opcodeOf(code[p]);
    for (const PairRule &rule : pairTable()[x]) {
        if (rule.p != e) continue;
        if ((rule.flags & LAST_ITERATION) && iteration != NUM_ITERATIONS - 1) continue;
        if ((rule.flags & SAME_VARIABLE) && code[p + 1] != code[q + 1]) continue;
        if (targets.contains(q)) return false;
        const int end = q + instructionSize(x);
        int operands[MAX_OPERANDS];
        int count = 0;
        for (const char *source = rule.operands; source[0]; source += 2)
            operands[count++] = code[(source[0] == 'p' ? p : q) + 1 + (source[1] - '0')];
        int w = p;
        code[w++] = rule.result;
        for (int i = 0; i < count; i++) code[w++] = operands[i];
        clearWords(w, end);
        return true;
    }
    return false;
}

// pushconst K (the int 0), ret -> ret0; pushconst K, ret -> retc K.
bool Optimizer::applyReturnRule(int q, int p, const JumpTargets &targets) {
    Vector<int> &code = interpreter->code;
    if (targets.contains(q)) return false;
    const int k = code[p + 1];
    if (k < 0 || k >= interpreter->constants.size()) return false;
    const Variable &value = interpreter->constants[k];
    if (value.type == Variable::INT && value.scalar.i == 0) {
        code[p] = OP_RET0;
        clearWords(p + 1, q + 1);
    } else {
        code[p] = OP_RETC;
        clearWords(p + 2, q + 1);
    }
    return true;
}

// pushvar V0, ltv V, jz C -> jltvv V0 V N, jmp C, where N is the
// instruction after the jz: the branch is taken exactly when the compare
// holds, so the relation is the one compiled, never its inverse. The six
// words fill the six of the three instructions; the compare and the jz may
// not be targets, the push may.
bool Optimizer::applyBranchRule(int q, int p, int p2, const JumpTargets &targets) {
    Vector<int> &code = interpreter->code;
    if (p2 < 0 || targets.contains(p) || targets.contains(q)) return false;
    const int compare = opcodeOf(code[p]);
    const int relation = (compare - OP_EQV) % 6;
    const int variable = code[p2 + 1];
    const int right = code[p + 1];
    const int target = code[q + 1];
    code[p2] = (compare < OP_EQC ? OP_JEQVV : OP_JEQVC) + relation;
    code[p2 + 1] = variable;
    code[p2 + 2] = right;
    code[p2 + 3] = q + 2;
    code[p2 + 4] = OP_JMP;
    code[p2 + 5] = target;
    return true;
}

// incvar V, jmp T -> incjltvv V V2 L where T holds `jltvv V V2 L; jmp E`,
// L being T + 6 and E the instruction after the jmp: a counted loop's
// step, jump back and test as one. The same for jltvc, jlevv and jlevc
// after incvar, and jgtvv, jgtvc, jgevv and jgevc after decvar. The test
// stays for the loop's entry, and the fused step runs it where its operands
// are not two ints. The jmp may not be a target; the step may (a
// `continue`).
bool Optimizer::applyStepRule(int q, int p, const JumpTargets &targets) {
    Vector<int> &code = interpreter->code;
    if (targets.contains(q)) return false;
    const int test = code[q + 1];
    if (test < 0 || test + FUSED_TEST_WORDS > code.size()) return false;
    if (code[test + 1] != code[p + 1] || code[test + 3] != test + FUSED_TEST_WORDS) return false;
    if (opcodeOf(code[test + 4]) != OP_JMP || code[test + 5] != q + 2) return false;
    for (const FusedStep &form : FUSED_STEPS) {
        if (form.step != opcodeOf(code[p]) || form.test != opcodeOf(code[test])) continue;
        code[p] = form.fused;
        code[p + 2] = code[test + 2];
        code[p + 3] = code[test + 3];
        return true;
    }
    return false;
}

// jz N, jmp C, N: -> jnz C (and jnz over a jmp -> jz), the two being
// exact complements; otherwise a jump to a jump goes straight to the second
// one's target, one link per walk.
bool Optimizer::applyJumpRule(int q, int p, const JumpTargets &targets) {
    Vector<int> &code = interpreter->code;
    const int target = code[q + 1];
    if (p >= 0 && !targets.contains(q)) {
        const int e = opcodeOf(code[p]);
        if ((e == OP_JZ || e == OP_JNZ) && code[p + 1] == q + 2) {
            code[p] = e == OP_JZ ? OP_JNZ : OP_JZ;
            code[p + 1] = target;
            clearWords(q, q + 2);
            return true;
        }
    }
    if (target < 0 || target >= code.size() || opcodeOf(code[target]) != OP_JMP || target + 1 >= code.size())
        return false;
    const int next = code[target + 1];
    if (next == target) return false;
    code[q + 1] = next;
    return true;
}

int Optimizer::optimize_opcodes(int start, int iteration, const JumpTargets &targets) {
    Vector<int> &code = interpreter->code;
    // The opcodes of the two previous instructions, -1 after a rewrite.
    int e = -1, e2 = -1;
    int p = -1, p2 = -1;
    int q = start;
    for (int size; (size = instructionAt(q)) != 0; p2 = p, p = q, q += size) {
        const int op = opcodeOf(code[q]);
        bool rewritten = false;
        bool trivialMethod = false;
        if (op == OP_SETVARVAR) {
            // setvarvar V V -> nothing.
            if (code[q + 1] == code[q + 2]) {
                clearWords(q, q + 3);
                rewritten = true;
            }
        } else if (op == OP_CALLF || op == OP_CALLUCFV || op == OP_CALLTHISV || op == OP_CALLUCF) {
            rewritten = applyCallRule(q, targets, trivialMethod);
        } else if (op == OP_RET && e == OP_PUSHCONST) {
            if (applyReturnRule(q, p, targets)) {
                e2 = -1;
                e = OP_RET;
                continue;
            }
        } else if (op == OP_JMP) {
            // The step rule waits for the last iteration, when the loop's
            // test has taken its final form.
            rewritten = (iteration == NUM_ITERATIONS - 1 && (e == OP_INCVAR || e == OP_DECVAR) &&
                         applyStepRule(q, p, targets)) ||
                        applyJumpRule(q, e >= 0 ? p : -1, targets);
        } else if (op == OP_JZ) {
            rewritten = isCompareWithOperand(e) && e2 == OP_PUSHVAR && applyBranchRule(q, p, p2, targets);
        } else if (e >= 0) {
            rewritten = applyPairRule(q, p, iteration, targets);
        }
        e2 = rewritten || trivialMethod ? -1 : e;
        e = rewritten || trivialMethod ? -1 : op;
    }
    return q;
}

}  // namespace Orvanel

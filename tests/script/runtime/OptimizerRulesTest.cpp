// Peephole rules on pairs of instructions, table-driven per family: moves
// and stores, the last-iteration merges, returns of constants, push and
// operator fusion, compare-and-branch (never with an inverted or mirrored
// relation), and the unconditional-jump rule. Each pair rule is also
// checked to be refused when the second instruction is a jump target.
#include <limits>

#include "tests/script/runtime/support/OptimizerFixture.h"

namespace MachineTest {
namespace {

using Words = std::vector<int>;

Words cat(const Words &a, const Words &b) {
    Words out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}
Words nops(int count) { return Words(count, OP_NOP); }

struct PairCase {
    const char *name;
    Words p;
    Words x;
    Words expected;  // P and X after the walk; empty: no rule applies
    int iteration = 0;
};

class OptimizerRules : public OptimizerFixture {
protected:
    OptimizerRules() {
        v = variable(intValue(1));
        v2 = variable(intValue(2));
        arr = array(4);
        k1 = k(11);
        k2 = k(22);
    }

    // One walk over P, X at a fresh start; answers P's and X's words after it.
    Words walk(const Words &p, const Words &x, int iteration, bool xIsTarget) {
        const int start = here();
        for (int word : cat(p, x)) interpreter.emit(word);
        const int xAt = start + static_cast<int>(p.size());
        const int end = here();
        if (xIsTarget) emit({OP_JMP, xAt});
        peephole(start, iteration);
        return Words(code().begin() + start, code().begin() + end);
    }

    void check(const std::vector<PairCase> &cases, bool targetChecked = true) {
        for (const PairCase &c : cases) {
            SCOPED_TRACE(c.name);
            const Words input = cat(c.p, c.x);
            const Words expected = c.expected.empty() ? input : c.expected;
            EXPECT_EQ(listing(walk(c.p, c.x, c.iteration, false)), listing(expected));
            if (targetChecked) {
                EXPECT_EQ(listing(walk(c.p, c.x, c.iteration, true)), listing(input)) << "X is a target";
            }
        }
    }

    int v = 0, v2 = 0, arr = 0, k1 = 0, k2 = 0;
    static constexpr int E = 3, F = 5, N = 2, C = 1 << 20;
};

TEST_F(OptimizerRules, MovesAndStores) {
    check({
        {"popvar V, pushvar V", {OP_POPVAR, v}, {OP_PUSHVAR, v}, {OP_SETVAR, v, OP_NOP, OP_NOP}},
        {"needs the same variable", {OP_POPVAR, v}, {OP_PUSHVAR, v2}, {}},
        {"pushvar, arrayget", {OP_PUSHVAR, v}, {OP_ARRAYGET, arr}, {OP_PUSHARRAYVAR, arr, v, OP_NOP}},
        {"pushconst, arrayget", {OP_PUSHCONST, k1}, {OP_ARRAYGET, arr}, {OP_PUSHARRAYCONST, arr, k1, OP_NOP}},
        {"setvar, pop", {OP_SETVAR, v}, {OP_POP}, {OP_POPVAR, v, OP_NOP}},
        {"pushvar, pop", {OP_PUSHVAR, v}, {OP_POP}, nops(3)},
        {"pushconst, pop", {OP_PUSHCONST, k1}, {OP_POP}, nops(3)},
        {"callef, pop", {OP_CALLEF, F}, {OP_POP}, {OP_CALLEFP, F, OP_NOP}},
        {"callaf, pop", {OP_CALLAF, arr, N}, {OP_POP}, {OP_CALLAFP, arr, N, OP_NOP}},
        {"pushvar V2, popvar V", {OP_PUSHVAR, v2}, {OP_POPVAR, v}, {OP_SETVARVAR, v, v2, OP_NOP}},
        {"pushconst, popvar", {OP_PUSHCONST, k1}, {OP_POPVAR, v}, {OP_SETVARCONST, v, k1, OP_NOP}},
        {"pushextern, popvar", {OP_PUSHEXTERN, E}, {OP_POPVAR, v}, {OP_SETVAREXTERN, v, E, OP_NOP}},
        {"arrayget, popvar", {OP_ARRAYGET, arr}, {OP_POPVAR, v}, {OP_GETARRAY, v, arr, OP_NOP}},
        {"pusharrayvar, popvar", {OP_PUSHARRAYVAR, arr, v2}, {OP_POPVAR, v}, {OP_GETARRAYVAR, v, arr, v2, OP_NOP}},
        {"pusharrayconst, popvar", {OP_PUSHARRAYCONST, arr, k1}, {OP_POPVAR, v}, {OP_GETARRAYCONST, v, arr, k1, OP_NOP}},
        {"pushvar, arrayset", {OP_PUSHVAR, v}, {OP_ARRAYSET, arr}, {OP_POPARRAYVAR, arr, v, OP_NOP}},
        {"pushconst, arrayset", {OP_PUSHCONST, k1}, {OP_ARRAYSET, arr}, {OP_POPARRAYCONST, arr, k1, OP_NOP}},
        {"pushvar, poparrayconst", {OP_PUSHVAR, v}, {OP_POPARRAYCONST, arr, k1},
         {OP_SETARRAYCONSTVAR, arr, k1, v, OP_NOP}},
        {"pushconst, poparrayconst", {OP_PUSHCONST, k2}, {OP_POPARRAYCONST, arr, k1},
         {OP_SETARRAYCONSTCONST, arr, k1, k2, OP_NOP}},
    });
    // A move of a variable onto itself goes wherever it is, target or not.
    for (bool target : {false, true}) {
        EXPECT_EQ(listing(walk({OP_PUSHVAR, v}, {OP_SETVARVAR, v, v}, 0, target)),
                  listing({OP_PUSHVAR, v, OP_NOP, OP_NOP, OP_NOP}));
        EXPECT_EQ(listing(walk({OP_PUSHVAR, v}, {OP_SETVARVAR, v, v2}, 0, target)),
                  listing({OP_PUSHVAR, v, OP_SETVARVAR, v, v2}));
    }
}

TEST_F(OptimizerRules, MergesOfNeighbouringPushesAndPopsWaitForTheLastIteration) {
    const std::vector<std::tuple<const char *, Words, Words, Words>> rules = {
        {"pushvar, pushvar", {OP_PUSHVAR, v}, {OP_PUSHVAR, v2}, {OP_PUSHVARVAR, v, v2, OP_NOP}},
        {"pushconst, pushconst", {OP_PUSHCONST, k1}, {OP_PUSHCONST, k2}, {OP_PUSHCONSTCONST, k1, k2, OP_NOP}},
        {"popvar, popvar", {OP_POPVAR, v}, {OP_POPVAR, v2}, {OP_POPVARVAR, v, v2, OP_NOP}},
    };
    for (const auto &[name, p, x, merged] : rules) {
        std::vector<PairCase> cases;
        for (int iteration = 0; iteration < Optimizer::NUM_ITERATIONS; iteration++)
            cases.push_back(PairCase{name, p, x, iteration == 3 ? merged : Words{}, iteration});
        check(cases);
    }
}

TEST_F(OptimizerRules, NothingFusesWithARewrittenInstructionOrAcrossANopInTheSameWalk) {
    // popvar v, pushvar v -> setvar v; the pop after it waits for the next walk.
    const int start = emit({OP_POPVAR, v, OP_PUSHVAR, v, OP_POP});
    peephole(start, 0);
    EXPECT_EQ(listingFrom(start), listing({OP_SETVAR, v, OP_NOP, OP_NOP, OP_POP}));
    removeNops(start);
    peephole(start, 1);
    EXPECT_EQ(listingFrom(start), listing({OP_POPVAR, v, OP_NOP}));
    // A nop is an instruction: pushvar, nop, pop stays.
    const int second = emit({OP_PUSHVAR, v, OP_NOP, OP_POP});
    peephole(second, 0);
    EXPECT_EQ(listingFrom(second), listing({OP_PUSHVAR, v, OP_NOP, OP_POP}));
    // pushvar a, pushvar b, add: the add fuses with b, and a waits.
    const int third = emit({OP_PUSHVAR, v, OP_PUSHVAR, v2, OP_ADD, OP_MULC, k1});
    peephole(third, 0);
    EXPECT_EQ(listingFrom(third), listing({OP_PUSHVAR, v, OP_ADDV, v2, OP_NOP, OP_MULC, k1}));
}

TEST_F(OptimizerRules, ReturnsOfConstants) {
    Variable longZero, floatZero;
    longZero.setLong(0);
    floatZero.setFloat(0.0f);
    const int zero = k(0), lzero = constant(longZero), fzero = constant(floatZero);
    check({
        {"the int 0", {OP_PUSHCONST, zero}, {OP_RET}, {OP_RET0, OP_NOP, OP_NOP}},
        {"the long 0", {OP_PUSHCONST, lzero}, {OP_RET}, {OP_RETC, lzero, OP_NOP}},
        {"the float 0.0", {OP_PUSHCONST, fzero}, {OP_RET}, {OP_RETC, fzero, OP_NOP}},
        {"any other constant", {OP_PUSHCONST, k1}, {OP_RET}, {OP_RETC, k1, OP_NOP}},
        {"no rule after a variable", {OP_PUSHVAR, v}, {OP_RET}, {}},
    });
}

TEST_F(OptimizerRules, PushAndOperatorFusion) {
    struct Row {
        int x, withVariable, withConstant;
    };
    // the stack forms.
    const std::vector<Row> stackForms = {
        {OP_MUL, OP_MULV, OP_MULC}, {OP_DIV, OP_DIVV, OP_DIVC},   {OP_MOD, OP_MODV, OP_MODC},
        {OP_ADD, OP_ADDV, OP_ADDC}, {OP_SUB, OP_SUBV, OP_SUBC},   {OP_SHL, OP_SHLV, OP_SHLC},
        {OP_SHR, OP_SHRV, OP_SHRC}, {OP_BAND, OP_BANDV, OP_BANDC}, {OP_BXOR, OP_BXORV, OP_BXORC},
        {OP_BOR, OP_BORV, OP_BORC}, {OP_EQ, OP_EQV, OP_EQC},      {OP_NE, OP_NEV, OP_NEC},
        {OP_LE, OP_LEV, OP_LEC},    {OP_GE, OP_GEV, OP_GEC},      {OP_LT, OP_LTV, OP_LTC},
        {OP_GT, OP_GTV, OP_GTC},
    };
    std::vector<PairCase> cases;
    for (const Row &row : stackForms) {
        cases.push_back({opcodeName(row.x), {OP_PUSHVAR, v}, {row.x}, {row.withVariable, v, OP_NOP}});
        cases.push_back({opcodeName(row.x), {OP_PUSHCONST, k1}, {row.x}, {row.withConstant, k1, OP_NOP}});
    }
    // variable forms with a pushed left operand.
    const std::vector<Row> variableForms = {
        {OP_MULV, OP_MULVV, OP_MULCV}, {OP_DIVV, OP_DIVVV, OP_DIVCV}, {OP_MODV, OP_MODVV, OP_MODCV},
        {OP_ADDV, OP_ADDVV, OP_ADDCV}, {OP_SUBV, OP_SUBVV, OP_SUBCV},
    };
    for (const Row &row : variableForms) {
        cases.push_back({opcodeName(row.x), {OP_PUSHVAR, v}, {row.x, v2}, {row.withVariable, v, v2, OP_NOP}});
        cases.push_back({opcodeName(row.x), {OP_PUSHCONST, k1}, {row.x, v2}, {row.withConstant, k1, v2, OP_NOP}});
    }
    // The bitwise forms have no constant-first form, and a pushed constant
    // stays where it is: swapped operands would name the types of a bad
    // operand the other way round.
    const std::vector<Row> bitwiseForms = {{OP_BANDV, OP_BANDVV, 0}, {OP_BXORV, OP_BXORVV, 0}, {OP_BORV, OP_BORVV, 0}};
    for (const Row &row : bitwiseForms) {
        cases.push_back({opcodeName(row.x), {OP_PUSHVAR, v}, {row.x, v2}, {row.withVariable, v, v2, OP_NOP}});
        cases.push_back({opcodeName(row.x), {OP_PUSHCONST, k1}, {row.x, v2}, {}});
    }
    // constant forms with a pushed variable; a pushed constant has no rule.
    const std::vector<Row> constantForms = {
        {OP_MULC, OP_MULVC, 0}, {OP_DIVC, OP_DIVVC, 0},   {OP_MODC, OP_MODVC, 0},   {OP_ADDC, OP_ADDVC, 0},
        {OP_SUBC, OP_SUBVC, 0}, {OP_BANDC, OP_BANDVC, 0}, {OP_BXORC, OP_BXORVC, 0}, {OP_BORC, OP_BORVC, 0},
    };
    for (const Row &row : constantForms) {
        cases.push_back({opcodeName(row.x), {OP_PUSHVAR, v}, {row.x, k2}, {row.withVariable, v, k2, OP_NOP}});
        cases.push_back({opcodeName(row.x), {OP_PUSHCONST, k1}, {row.x, k2}, {}});
    }
    // The shift and compare forms with an operand have no rules as X.
    for (int x : {OP_SHLV, OP_SHRC, OP_LTV, OP_EQC}) cases.push_back({opcodeName(x), {OP_PUSHVAR, v}, {x, v2}, {}});
    check(cases);
}

TEST_F(OptimizerRules, PushAndOperatorFusionComputesWhatTheMachineComputes) {
    // A pushed constant before an operator with a variable operand: the
    // arithmetic forms fuse into the constant-first form, the bitwise ones
    // stay; values and bad-operand messages come out as compiled.
    for (const Variable &value : {intValue(0x5a), floatValue(1.5f)}) {
        valueOf(v).set(value);
        for (int x : {OP_BANDV, OP_BXORV, OP_BORV, OP_SUBV, OP_DIVV}) {
            SCOPED_TRACE(std::string(opcodeName(x)) + " " + valueOf(v).getTypeInfo().get());
            const int start = emit({OP_PUSHCONST, k(0x3c), x, v, OP_RET});
            const std::string expected = outcome(start);
            optimizer().optimize(start);
            EXPECT_EQ(outcome(start), expected);
            const bool bitwise = x == OP_BANDV || x == OP_BXORV || x == OP_BORV;
            EXPECT_EQ(code()[start] == OP_PUSHCONST, bitwise) << listingFrom(start);
        }
    }
}

TEST_F(OptimizerRules, CompareAndBranch) {
    std::vector<PairCase> cases;
    // a compare and the jnz after it; the relation stays as compiled.
    const int compares[6][3] = {
        {OP_EQ, OP_EQV, OP_EQC}, {OP_NE, OP_NEV, OP_NEC}, {OP_LE, OP_LEV, OP_LEC},
        {OP_GE, OP_GEV, OP_GEC}, {OP_LT, OP_LTV, OP_LTC}, {OP_GT, OP_GTV, OP_GTC},
    };
    const int branches[6][3] = {
        {OP_JEQ, OP_JEQV, OP_JEQC}, {OP_JNE, OP_JNEV, OP_JNEC}, {OP_JLE, OP_JLEV, OP_JLEC},
        {OP_JGE, OP_JGEV, OP_JGEC}, {OP_JLT, OP_JLTV, OP_JLTC}, {OP_JGT, OP_JGTV, OP_JGTC},
    };
    for (int r = 0; r < 6; r++) {
        const char *name = opcodeName(compares[r][0]);
        cases.push_back({name, {compares[r][0]}, {OP_JNZ, C}, {branches[r][0], C, OP_NOP}});
        cases.push_back({name, {compares[r][1], v}, {OP_JNZ, C}, {branches[r][1], v, C, OP_NOP}});
        cases.push_back({name, {compares[r][2], k1}, {OP_JNZ, C}, {branches[r][2], k1, C, OP_NOP}});
        // No pair with jz: the jump would need the inverse relation.
        cases.push_back({name, {compares[r][0]}, {OP_JZ, C}, {}});
        cases.push_back({name, {compares[r][1], v}, {OP_JZ, C}, {}});
    }
    // not raises an error for anything but an int or a long; a plain jump would not.
    cases.push_back({"not, jz", {OP_NOT}, {OP_JZ, C}, {}});
    cases.push_back({"not, jnz", {OP_NOT}, {OP_JNZ, C}, {}});
    // a push before a compare-and-branch.
    const int variableVariable[6] = {OP_JEQVV, OP_JNEVV, OP_JLEVV, OP_JGEVV, OP_JLTVV, OP_JGTVV};
    const int variableConstant[6] = {OP_JEQVC, OP_JNEVC, OP_JLEVC, OP_JGEVC, OP_JLTVC, OP_JGTVC};
    for (int r = 0; r < 6; r++) {
        const char *name = opcodeName(branches[r][0]);
        cases.push_back({name, {OP_PUSHVAR, v}, {branches[r][0], C}, {branches[r][1], v, C, OP_NOP}});
        cases.push_back({name, {OP_PUSHCONST, k1}, {branches[r][0], C}, {branches[r][2], k1, C, OP_NOP}});
        cases.push_back({name, {OP_PUSHVAR, v}, {branches[r][1], v2, C}, {variableVariable[r], v, v2, C, OP_NOP}});
        cases.push_back({name, {OP_PUSHVAR, v}, {branches[r][2], k2, C}, {variableConstant[r], v, k2, C, OP_NOP}});
        // A pushed constant is the left operand; it cannot become the right one.
        cases.push_back({name, {OP_PUSHCONST, k1}, {branches[r][1], v2, C}, {}});
        cases.push_back({name, {OP_PUSHCONST, k1}, {branches[r][2], k2, C}, {}});
    }
    check(cases);
}

TEST_F(OptimizerRules, PushCompareAndJzBecomeABranchOverAJump) {
    const int relations[6][4] = {
        {OP_EQV, OP_EQC, OP_JEQVV, OP_JEQVC}, {OP_NEV, OP_NEC, OP_JNEVV, OP_JNEVC},
        {OP_LEV, OP_LEC, OP_JLEVV, OP_JLEVC}, {OP_GEV, OP_GEC, OP_JGEVV, OP_JGEVC},
        {OP_LTV, OP_LTC, OP_JLTVV, OP_JLTVC}, {OP_GTV, OP_GTC, OP_JGTVV, OP_JGTVC},
    };
    for (const auto &row : relations) {
        for (int form = 0; form < 2; form++) {
            SCOPED_TRACE(opcodeName(row[form]));
            const int right = form == 0 ? v2 : k1;
            const Words input = {OP_PUSHVAR, v, row[form], right, OP_JZ, C};
            // pushvar V0, ltv V, jz C -> jltvv V0 V N, jmp C (N after the jz).
            for (int targeted = -1; targeted < 3; targeted++) {
                const int start = here();
                for (int word : input) interpreter.emit(word);
                if (targeted >= 0) emit({OP_JMP, start + 2 * targeted});
                peephole(start, 0);
                const Words after(code().begin() + start, code().begin() + start + 6);
                if (targeted <= 0) {  // none, or the push: the branch starts there
                    EXPECT_EQ(listing(after), listing({row[2 + form], v, right, start + 6, OP_JMP, C}));
                } else {
                    EXPECT_EQ(listing(after), listing(input)) << "target " << targeted;
                }
            }
        }
    }
    // Not after a pushed constant, nor after a compare made in the same walk.
    EXPECT_EQ(listing(walk({OP_PUSHCONST, k1, OP_LTV, v}, {OP_JZ, C}, 0, false)),
              listing({OP_PUSHCONST, k1, OP_LTV, v, OP_JZ, C}));
    EXPECT_EQ(listing(walk({OP_PUSHVAR, v, OP_PUSHVAR, v2, OP_LT}, {OP_JZ, C}, 1, false)),
              listing({OP_PUSHVAR, v, OP_LTV, v2, OP_NOP, OP_JZ, C}));
}

// Conditions on values whose relations are not complements of each other
// branch exactly as compiled: vectors, NaN, unrelated types, a pushed
// constant on the left, and not of a float.
TEST_F(OptimizerRules, BranchesOnAnyValuesRunAsCompiled) {
    Variable nan;
    nan.setFloat(std::numeric_limits<float>::quiet_NaN());
    struct Case {
        const char *name;
        Variable left, right;
    };
    const std::vector<Case> cases = {
        {"ints", intValue(4), intValue(5)},
        {"equal ints", intValue(5), intValue(5)},
        {"vectors in neither order", vec3Value(1, 5, 0), vec3Value(2, 3, 1)},
        {"vector and scalar", vec3Value(1, 2, 3), floatValue(2)},
        {"scalar and vector", floatValue(2), vec3Value(1, 2, 3)},
        {"NaN", nan, floatValue(1)},
        {"string and int", stringValue("x"), intValue(5)},
        {"strings", stringValue("a"), stringValue("b")},
    };
    const int ops[6] = {OP_EQ, OP_NE, OP_LE, OP_GE, OP_LT, OP_GT};
    for (const Case &c : cases) {
        for (int op : ops) {
            for (int jump : {OP_JZ, OP_JNZ}) {
                SCOPED_TRACE(std::string(c.name) + " " + opcodeName(op) + " " + opcodeName(jump));
                valueOf(v).set(c.left);
                valueOf(v2).set(c.right);
                // if (v rel v2), if (v rel K) and if (K rel v2), as compiled.
                const std::vector<Words> conditions = {{OP_PUSHVAR, v, variableFormOf(op), v2},
                                                       {OP_PUSHVAR, v, constantFormOf(op), constant(c.right)},
                                                       {OP_PUSHCONST, constant(c.left), variableFormOf(op), v2}};
                for (const Words &condition : conditions) {
                    const int start = here();
                    for (int word : condition) interpreter.emit(word);
                    const int branch = emit({jump, 0, OP_PUSHCONST, k(1), OP_RET});
                    code()[branch + 1] = emit({OP_PUSHCONST, k(2), OP_RET});
                    const std::string expected = outcome(start);
                    optimizer().optimize(start);
                    EXPECT_EQ(outcome(start), expected) << listingFrom(start);
                }
            }
        }
    }
    // if (!0.5) fails as compiled; if (!5L) runs.
    Variable five;
    five.setLong(5);
    for (const Variable &value : {floatValue(0.5f), five}) {
        valueOf(v).set(value);
        for (bool constantOperand : {false, true}) {
            const int start = constantOperand ? emit({OP_PUSHCONST, constant(value)}) : emit({OP_PUSHVAR, v});
            const int branch = emit({OP_NOT, OP_JZ, 0, OP_PUSHCONST, k(1), OP_RET});
            code()[branch + 2] = emit({OP_PUSHCONST, k(2), OP_RET});
            const std::string expected = outcome(start);
            optimizer().optimize(start);
            EXPECT_EQ(outcome(start), expected) << listingFrom(start);
        }
    }
}

TEST_F(OptimizerRules, UnconditionalJumps) {
    // jz over a jmp becomes jnz to its target, and jnz becomes jz.
    for (const auto &[form, inverse] : std::vector<std::pair<int, int>>{{OP_JZ, OP_JNZ}, {OP_JNZ, OP_JZ}}) {
        const int start = here();
        EXPECT_EQ(listing(walk({form, start + 4}, {OP_JMP, C}, 0, false)), listing({inverse, C, OP_NOP, OP_NOP}));
    }
    // The compare-and-branch forms are not inverted, nor is a jmp that is a
    // target, nor a branch to somewhere else.
    for (const Words &p : std::vector<Words>{{OP_JLT}, {OP_JEQV, v}, {OP_JGEC, k1}, {OP_JEQVV, v, v2}}) {
        const int start = here();
        Words branch = p;
        branch.push_back(start + static_cast<int>(p.size()) + 3);
        EXPECT_EQ(listing(walk(branch, {OP_JMP, C}, 0, false)), listing(cat(branch, {OP_JMP, C})));
    }
    {
        const int start = here();
        EXPECT_EQ(listing(walk({OP_JZ, start + 4}, {OP_JMP, C}, 0, true)), listing({OP_JZ, start + 4, OP_JMP, C}));
    }
    {
        const int start = here();
        EXPECT_EQ(listing(walk({OP_JZ, start + 5}, {OP_JMP, C}, 0, false)), listing({OP_JZ, start + 5, OP_JMP, C}));
    }

    // A jump to a jump takes the second one's target, one link per
    // walk, also when it is a target itself; a chain of three ends at C
    // within two iterations.
    const int start = here();
    const int first = emit({OP_JMP, 0});
    const int second = emit({OP_JMP, 0});
    const int third = emit({OP_JMP, 0});
    const int finalTarget = emit({OP_RET0});
    code()[first + 1] = second;
    code()[second + 1] = third;
    code()[third + 1] = finalTarget;
    peephole(start, 0);
    EXPECT_EQ(code()[first + 1], third);
    EXPECT_EQ(code()[second + 1], finalTarget);
    peephole(start, 1);
    EXPECT_EQ(code()[first + 1], finalTarget);
    // A jump to itself stays.
    const int self = emit({OP_JMP, 0});
    code()[self + 1] = self;
    peephole(self, 0);
    EXPECT_EQ(code()[self + 1], self);
}

// incvar V, jmp T -> incjltvv V V2 L (incjltvc V K L) where T holds
// `jltvv V V2 L; jmp E`, L is T + 6 and E follows the jmp; likewise `<=`
// after incvar, `>` and `>=` after decvar; in the last iteration only, and
// never for another shape.
TEST_F(OptimizerRules, LoopStepsFuseWithTheirTest) {
    const int last = Optimizer::NUM_ITERATIONS - 1;
    struct StepCase {
        const char *name;
        int step, compare, counter, bound, bodyOffset, exitOffset, iteration;
        bool jmpIsTarget;
        int fused;  // the fused operation, 0: none
    };
    const StepCase cases[] = {
        {"< variable", OP_INCVAR, OP_JLTVV, v, v2, 6, 10, last, false, OP_INCJLTVV},
        {"< constant", OP_INCVAR, OP_JLTVC, v, k1, 6, 10, last, false, OP_INCJLTVC},
        {"<= variable", OP_INCVAR, OP_JLEVV, v, v2, 6, 10, last, false, OP_INCJLEVV},
        {"<= constant", OP_INCVAR, OP_JLEVC, v, k1, 6, 10, last, false, OP_INCJLEVC},
        {"> variable", OP_DECVAR, OP_JGTVV, v, v2, 6, 10, last, false, OP_DECJGTVV},
        {"> constant", OP_DECVAR, OP_JGTVC, v, k1, 6, 10, last, false, OP_DECJGTVC},
        {">= variable", OP_DECVAR, OP_JGEVV, v, v2, 6, 10, last, false, OP_DECJGEVV},
        {">= constant", OP_DECVAR, OP_JGEVC, v, k1, 6, 10, last, false, OP_DECJGEVC},
        {"before the last iteration", OP_INCVAR, OP_JLTVV, v, v2, 6, 10, 0, false, 0},
        {"step up, test >", OP_INCVAR, OP_JGTVV, v, v2, 6, 10, last, false, 0},
        {"step down, test <", OP_DECVAR, OP_JLTVC, v, k1, 6, 10, last, false, 0},
        {"== and !=", OP_INCVAR, OP_JNEVV, v, v2, 6, 10, last, false, 0},
        {"another counter", OP_INCVAR, OP_JLTVV, v2, v, 6, 10, last, false, 0},
        {"body elsewhere", OP_INCVAR, OP_JLTVV, v, v2, 10, 10, last, false, 0},
        {"exit elsewhere", OP_INCVAR, OP_JLTVV, v, v2, 6, 11, last, false, 0},
        {"jmp is a target", OP_INCVAR, OP_JLTVV, v, v2, 6, 10, last, true, 0},
    };
    for (const StepCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int test = here();
        emit({c.compare, c.counter, c.bound, test + c.bodyOffset, OP_JMP, test + c.exitOffset});
        emit({c.step, v, OP_JMP, test});
        emit({OP_RET0, OP_RET0});
        if (c.jmpIsTarget) emit({OP_JMP, test + 8});
        const Words before(code().begin() + test + 6, code().begin() + test + 10);
        peephole(test, c.iteration);
        const Words after(code().begin() + test + 6, code().begin() + test + 10);
        EXPECT_EQ(listing(after), listing(c.fused ? Words{c.fused, v, c.bound, test + 6} : before));
    }
}

// A fused loop counts as the separate step, jump and test do: int
// counters and bounds, a double counter, a bound of another type, and a
// counter that wraps past a long bound, for every relation and step.
TEST_F(OptimizerRules, FusedLoopStepsRunAsBefore) {
    using ScriptTest::D;
    using ScriptTest::L;
    struct RunCase {
        Variable counter;
        Variable bound;
    };
    const RunCase upwards[] = {
        {intValue(0), intValue(5)}, {intValue(7), intValue(5)},  {D(0.5), intValue(3)},
        {intValue(0), D(2.5)},      {intValue(2147483645), L(2147483648LL)},
    };
    const RunCase downwards[] = {
        {intValue(5), intValue(0)}, {intValue(-2), intValue(0)}, {D(2.5), intValue(0)},
        {intValue(3), D(0.5)},      {intValue(-2147483646), L(-2147483649LL)},
    };
    struct Form {
        int step, compare, fused;
        const RunCase *cases;
    };
    const Form forms[] = {
        {OP_INCVAR, OP_JLTVV, OP_INCJLTVV, upwards},
        {OP_INCVAR, OP_JLEVV, OP_INCJLEVV, upwards},
        {OP_DECVAR, OP_JGTVV, OP_DECJGTVV, downwards},
        {OP_DECVAR, OP_JGEVV, OP_DECJGEVV, downwards},
    };
    const int counted = variable(intValue(0));
    for (const Form &form : forms) {
        for (int i = 0; i < 5; i++) {
            const RunCase &c = form.cases[i];
            SCOPED_TRACE(opcodeName(form.fused) + std::string(" ") + c.counter.getTypeInfo().get() + " " +
                         c.bound.getTypeInfo().get());
            valueOf(v).set(c.counter);
            valueOf(v2).set(c.bound);
            valueOf(counted).setInt(0);
            // test: jltvv v v2 body; jmp exit; body: incvar counted, leaving
            // after six rounds; step: incvar v; jmp test; exit: counted + v.
            const int test = here();
            emit({form.compare, v, v2, test + 6, OP_JMP, test + 18});
            emit({OP_INCVAR, counted, OP_JLTVC, counted, k(6), test + 14, OP_JMP, test + 18});
            emit({form.step, v, OP_JMP, test});
            emit({OP_PUSHVAR, counted, OP_ADDV, v, OP_RET});
            const std::string expected = outcome(test);
            valueOf(v).set(c.counter);
            valueOf(counted).setInt(0);
            peephole(test, Optimizer::NUM_ITERATIONS - 1);
            ASSERT_EQ(opcodeOf(code()[test + 14]), form.fused);
            EXPECT_EQ(outcome(test), expected);
        }
    }
}

TEST_F(OptimizerRules, InvertedBranchesRunAsBefore) {
    // jz L1, jmp L2, L1: ... becomes jnz L2 and computes the same.
    for (int value : {0, 1}) {
        valueOf(v).setInt(value);
        const int start = emit({OP_PUSHVAR, v, OP_JZ, 0, OP_JMP, 0});
        const int l1 = emit({OP_PUSHCONST, k(1), OP_RET});
        const int l2 = emit({OP_PUSHCONST, k(2), OP_RET});
        code()[start + 3] = l1;
        code()[start + 5] = l2;
        const std::string expected = outcome(start);
        optimizer().optimize(start);
        EXPECT_EQ(listing(Words(code().begin() + start, code().begin() + start + 3)),
                  listing({OP_PUSHVAR, v, OP_JNZ}));
        EXPECT_EQ(outcome(start), expected);
    }
}

}  // namespace
}  // namespace MachineTest

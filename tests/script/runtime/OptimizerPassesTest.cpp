// The optimizer's passes: nop removal with the relocation of every kind of
// code address, the jump targets that guard rewrites, the empty call, and
// whole optimize runs whose code computes what the code as compiled does.
#include <set>

#include "tests/script/runtime/support/OptimizerFixture.h"

namespace MachineTest {
namespace {

// Checks the optimizer's steps one at a time and then together, on code laid out word by word. The
// tests compute the positions they expect from the number of removed nops, or compare listings and
// outcomes from before and after a pass. Passes rewrite the interpreter's code in place and also
// touch tables beside it, such as labels, switch cases and function or class ranges, so these are
// checked along with the words. Positions noted before nop removal are stale afterwards and must
// be shifted before use.
class OptimizerPasses : public OptimizerFixture {};

TEST_F(OptimizerPasses, RemovingNopsRelocatesEveryKindOfAddress) {
    const int v = variable(intValue(0)), w = variable(intValue(0));
    const int a = array(0);
    // Finished code before the start: never moved, and its addresses stay.
    const int prefix = emit({OP_PUSHCONST, k(1), OP_POP});
    const int start = here();
    // A nop in front of the branches makes the branches themselves move, so their operands have to
    // be found at a new place as well as changed.
    emit({OP_NOP});
    // Each branch names T, the instruction after two nop words.
    std::vector<int> operandAt;
    auto branch = [&](std::initializer_list<int> words) {
        const int at = emit(words);
        // The address is not the same operand in each operation, so its place is computed from
        // addressOperand. It is kept as a position because the target is not known yet.
        operandAt.push_back(at + 1 + Optimizer::addressOperand(code()[at]));
    };
    // The switch instruction carries the id of this scope, while the addresses of its cases live
    // in the scope's own table.
    NameSpace *switchScope = new NameSpace(global, nullptr);
    branch({OP_CALLADDR, 0});
    branch({OP_JMP, 0});
    branch({OP_JZ, 0});
    branch({OP_JLT, 0});
    branch({OP_JEQV, v, 0});
    branch({OP_JGTC, k(2), 0});
    branch({OP_JLEVV, v, w, 0});
    branch({OP_JNEVC, v, k(2), 0});
    branch({OP_SWITCH, switchScope->id, v, 0});
    branch({OP_FORLOOPV, v, w, -1, 0});
    branch({OP_FORLOOPC, v, k(2), w, 0});
    branch({OP_FOREACH, a, v, 0});
    branch({OP_FOREACHNEXT, a, v, 0});
    branch({OP_FOREACHKEY, a, v, 0});
    branch({OP_FOREACHKEYNEXT, a, v, 0});
    // One nop at the start and two directly before T; the lone nop behind T makes a fourth for
    // whatever follows it.
    const int nopsBeforeT = 3;
    emit({OP_NOP, OP_NOP});
    const int t = emit({OP_RET0});
    const int lone = emit({OP_NOP});  // a jump to a nop lands on the next kept instruction
    const int after = emit({OP_PUSHCONST, k(3)});
    const int toPrefix = emit({OP_JMP, prefix});
    const int toNop = emit({OP_JMP, lone});
    const int toEnd = emit({OP_JMP, 0});
    const int oldEnd = here();
    code()[toEnd + 1] = oldEnd;
    // T is known only now, so the placeholder operands of the recorded branches are filled in
    // afterwards.
    for (int at : operandAt) code()[at] = t;

    // Addresses held outside the code.
    switchScope->cases.append(1)->value = t;
    // An address before the start, set beside one that moves: relocation has to tell them apart
    // inside the same table.
    switchScope->cases.append(2)->value = prefix;
    const int f = function();
    functionOf(f).start = t;
    functionOf(f).end = oldEnd;
    global->functionAddresses[NameSpace::indexOf(f)] = after;
    const int c = global->addClass("C");
    // The class starts at the lone nop, which is removed, so its start has to slide on to the next
    // kept instruction.
    global->classes[NameSpace::indexOf(c)].start = lone;
    global->classes[NameSpace::indexOf(c)].end = toPrefix;
    interpreter.labels.append(String("inside"))->value = t;
    interpreter.labels.append(String("before"))->value = prefix;

    removeNops(start);
    // T loses the three nops before it; the push behind the lone nop loses four, so it lands
    // directly behind the return at T.
    const int newT = t - nopsBeforeT;
    const int newAfter = after - nopsBeforeT - 1;
    EXPECT_EQ(code().size(), oldEnd - nopsBeforeT - 1);
    for (int at : operandAt) {
        // The recorded operands lie before T and have only the leading nop in front of them, so
        // they move by one while the address they hold drops by three.
        const int moved = at - (at > t ? nopsBeforeT + 1 : 1);
        EXPECT_EQ(code()[moved], newT) << opcodeName(code()[moved - 1 - Optimizer::addressOperand(code()[moved - 1])]);
    }
    EXPECT_EQ(code()[newT], OP_RET0);
    EXPECT_EQ(code()[toPrefix - 4 + 1], prefix) << "code before the start stays";
    EXPECT_EQ(code()[toNop - 4 + 1], newAfter) << "a jump to a nop lands on the next kept instruction";
    // The old end names no instruction, so it is expected to keep its value although the code is
    // now four words shorter. The function's end below is held to the same rule.
    EXPECT_EQ(code()[toEnd - 4 + 1], oldEnd) << "the old end stays";
    EXPECT_EQ(switchScope->cases.find(1)->value, newT);
    EXPECT_EQ(switchScope->cases.find(2)->value, prefix);
    EXPECT_EQ(functionOf(f).start, newT);
    EXPECT_EQ(functionOf(f).end, oldEnd);
    EXPECT_EQ(global->functionAddresses[NameSpace::indexOf(f)], newAfter);
    EXPECT_EQ(global->classes[NameSpace::indexOf(c)].start, newAfter);
    // This end lies at a real instruction behind the four nops, so it moves like any other address
    // inside the code.
    EXPECT_EQ(global->classes[NameSpace::indexOf(c)].end, toPrefix - 4);
    EXPECT_EQ(interpreter.labels.find(String("inside"))->value, newT);
    EXPECT_EQ(interpreter.labels.find(String("before"))->value, prefix);
    EXPECT_EQ(words(prefix).size(), code().size() - prefix);
    EXPECT_EQ(code()[prefix], OP_PUSHCONST);
}

TEST_F(OptimizerPasses, OptimizingAtTheEndChangesNothing) {
    // Holds both a foldable add and a nop, so either pass would leave a trace if it looked at code
    // before the given start.
    emit({OP_PUSHCONST, k(1), OP_PUSHCONST, k(2), OP_ADD, OP_NOP, OP_RET});
    const std::vector<int> before = words(0);
    // The constant table is watched too, because a fold could add its result there even if the
    // words came out unchanged.
    const int constants = interpreter.constants.size();
    optimizer().optimize(code().size());
    EXPECT_EQ(words(0), before);
    EXPECT_EQ(interpreter.constants.size(), constants);
}

TEST_F(OptimizerPasses, OnlyCodeFromTheStartIsRewritten) {
    const int first = emit({OP_PUSHCONST, k(1), OP_PUSHCONST, k(2), OP_ADD, OP_RET});
    const int start = emit({OP_PUSHCONST, k(3), OP_PUSHCONST, k(4), OP_ADD, OP_RET});
    optimizer().optimize(start);
    // The first sequence is read at its old positions, which is valid because only code behind it
    // got shorter.
    EXPECT_EQ(listing(std::vector<int>(code().begin() + first, code().begin() + start)),
              listing({OP_PUSHCONST, k(1), OP_PUSHCONST, k(2), OP_ADD, OP_RET}));
    // Two steps work together here: the fold turns 3 + 4 into a push of 7, and the peephole rules
    // then join that push with the return.
    EXPECT_EQ(listingFrom(start), "retc " + std::to_string(k(7)));
}

TEST_F(OptimizerPasses, LabelsAreJumpTargetsEvenWithoutABranch) {
    // The newer push is a label: a goto may land there, so nothing folds.
    const int start = emit({OP_PUSHCONST, k(1)});
    const int labelled = emit({OP_PUSHCONST, k(2), OP_ADD, OP_RET});
    interpreter.labels.append(String("here"))->value = labelled;
    const std::vector<int> before = words(start);
    fold(start);
    EXPECT_EQ(words(start), before);
    // A branch that was folded away keeps its target for the iteration.
    Optimizer::JumpTargets targets;
    const int branchAt = emit({OP_PUSHCONST, k(0), OP_JZ, 0});
    const int target = emit({OP_RET0});
    code()[branchAt + 3] = target;
    // Called directly to look at the set itself. One position gets in through the label table and
    // the other through the operand of the jz; the start is named by neither and must stay out.
    optimizer().find_targets(start, targets);
    EXPECT_TRUE(targets.contains(labelled));
    EXPECT_TRUE(targets.contains(target));
    EXPECT_FALSE(targets.contains(start));
}

TEST_F(OptimizerPasses, ThePureBuiltinsAreEightyOneDistinctNames) {
    std::set<std::string> names;
    for (const char *name : Optimizer::PURE_FUNCTIONS) {
        // Checked before the insert, since building a std::string from a null pointer is undefined
        // behaviour.
        ASSERT_NE(name, nullptr);
        names.insert(name);
    }
    // The set drops duplicates, so a name listed twice lowers the count. Adding or removing a pure
    // built-in means changing this number too.
    EXPECT_EQ(names.size(), 81u);
    for (const char *name : {"int", "vec3", "string", "sin", "min", "symmetryProjection"}) EXPECT_EQ(names.count(name), 1u);
    // These must stay off the list; the fold tests also rely on is_int being left as a call.
    for (const char *name : {"cubeTransform", "is_int", "print", "throw"}) EXPECT_EQ(names.count(name), 0u);
}

// Whole runs: sequences as compiled, optimised, and run both ways.
TEST_F(OptimizerPasses, OptimisedSequencesComputeTheSameAndTakeTheirFusedForms) {
    const int a = variable(intValue(6)), b = variable(intValue(7)), c = variable(intValue(0));
    const int arr = array(4);
    // Gives the array case a value of its own to read, 11 at index 1, which is what both runs must
    // return.
    arrayOf(arr).set(intValue(1), intValue(11));
    struct Case {
        const char *name;
        std::vector<int> words;
        std::string optimised;  // the listing after optimize, "" to skip
    };
    // In the first case the add first fuses with the push of b, and a later walk joins the push of
    // a with the result. In the last one 2 * 3 + 4 * 5 is 26, negated -26, and times 0.5 gives
    // -13.0, returned as one constant.
    const std::vector<Case> cases = {
        {"pushvar a, pushvar b, add, popvar c",
         {OP_PUSHVAR, a, OP_PUSHVAR, b, OP_ADD, OP_POPVAR, c, OP_PUSHVAR, c, OP_RET},
         "addvv " + std::to_string(a) + " " + std::to_string(b) + "; setvar " + std::to_string(c) + "; ret"},
        {"x = x + 1 stays addvc, popvar",
         {OP_PUSHVAR, a, OP_PUSHCONST, k(1), OP_ADD, OP_POPVAR, a, OP_PUSHVAR, a, OP_RET},
         "addvc " + std::to_string(a) + " " + std::to_string(k(1)) + "; setvar " + std::to_string(a) + "; ret"},
        {"an array read into a variable",
         {OP_PUSHCONST, k(1), OP_ARRAYGET, arr, OP_POPVAR, c, OP_PUSHVAR, c, OP_RET},
         "pusharrayconst " + std::to_string(arr) + " " + std::to_string(k(1)) + "; setvar " + std::to_string(c) +
             "; ret"},
        {"a long constant expression", {OP_PUSHCONST, k(2), OP_PUSHCONST, k(3), OP_MUL, OP_PUSHCONST, k(4),
                                        OP_PUSHCONST, k(5), OP_MUL, OP_ADD, OP_NEG, OP_MULC, kf(0.5f), OP_RET},
         "retc " + std::to_string(kf(-13.0f))},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The second case stores 7 in a, so each case starts again from 6.
        valueOf(a).setInt(6);
        const int start = here();
        for (int word : test.words) interpreter.emit(word);
        const std::string expected = outcome(start);
        // The first run may have changed a. Without the reset, x = x + 1 would give 7 as compiled
        // and 8 after optimizing.
        valueOf(a).setInt(6);
        optimizer().optimize(start);
        if (!test.optimised.empty()) {
            EXPECT_EQ(listingFrom(start), test.optimised);
        }
        EXPECT_EQ(outcome(start), expected);
    }
}

}  // namespace
}  // namespace MachineTest

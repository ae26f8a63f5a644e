// Constant folding on hand-built code: every fold computes what the machine
// computes (each case runs the real machine before and after), folds chain
// within one walk, refused folds leave the words as they were, and the
// jump-target guards hold.
#include <bit>
#include <cmath>

#include "tests/script/runtime/support/OptimizerFixture.h"

namespace MachineTest {
namespace {

// Builds small code sequences, records what the machine makes of them, folds them in place and
// runs them again. The tests append to one interpreter's code, so they address their words through
// a start position instead of from zero. The expected outcome has to be taken before the fold,
// because the fold overwrites the words it was measured on. After that a test checks the shape of
// the rewritten words, often with the nops still in them, and then that the second run gives the
// same outcome. The table-driven tests describe their cases as items or words and share one
// checking loop.
Variable longValue(int64_t value) {
    Variable result;
    result.setLong(value);
    return result;
}

// One instruction of a case: an operation with no operand, with a constant
// operand, or a call of a built-in by name and argument count.
struct Item {
    int op;
    // Read only when name is null and the operation takes an operand; it then goes through the
    // constant table and its index becomes the operand.
    Variable value{};
    // A non-null name makes the item a call: the operand is then the index of the built-in, and
    // value is ignored.
    const char *name = nullptr;
    int numArgs = 0;
};
Item push(const Variable &value) { return Item{OP_PUSHCONST, value}; }
Item call(const char *name, int numArgs, int op = OP_CALLEF) { return Item{op, Variable(), name, numArgs}; }

// One expression without its return. When folds is true the whole expression has to shrink to a
// single push, so a partly folded one fails the case.
struct FoldCase {
    const char *name;
    std::vector<Item> items;
    bool folds;  // whether the expression becomes one push
};

// Adds the translation from items to code words; the cases can then be written without knowing
// constant or built-in indices.
class OptimizerFold : public OptimizerFixture {
protected:
    // Appends the items in order and answers the position of the first word, taken before anything
    // is emitted. The caller adds the return itself, since the items only leave a value on the
    // stack.
    int emitItems(const std::vector<Item> &items) {
        const int start = here();
        for (const Item &item : items) {
            if (item.name) {
                const int index = builtin(item.name, item.numArgs);
                // An EXPECT because the ASSERT macros of GoogleTest need a function that returns
                // void, and this one returns the start position.
                EXPECT_GE(index, 0) << item.name;
                emit({item.op, index});
            } else if (operandCount(item.op) == 0) {
                emit({item.op});
            } else {
                emit({item.op, constant(item.value)});
            }
        }
        return start;
    }
};

TEST_F(OptimizerFold, FoldsComputeWhatTheMachineComputes) {
    const Variable one = intValue(1), two = intValue(2), three = intValue(3), seven = intValue(7);
    // Items stand in stack order. In the first case 2 and 3 are on top, so the multiply gives 6
    // and the add then sees 1 and 6: eight words become one push of 7. The second case adds first
    // and pushes 3 later, so the fold must take its own result 3 as an operand to reach 9.
    const std::vector<FoldCase> cases = {
        {"1 2 3 mul add chains in one walk", {push(one), push(two), push(three), {OP_MUL}, {OP_ADD}}, true},
        {"1 2 add 3 mul chains through the result", {push(one), push(two), {OP_ADD}, push(three), {OP_MUL}}, true},
        {"int division", {push(seven), push(two), {OP_DIV}}, true},
        {"constant operand form", {push(seven), {OP_DIVC, floatValue(2.0f)}}, true},
        {"constant operand forms chain", {push(seven), {OP_ADDC, one}, {OP_MULC, three}, {OP_SUBC, two}}, true},
        {"remainder", {push(seven), push(three), {OP_MOD}}, true},
        {"long and int mix", {push(longValue(1LL << 40)), push(seven), {OP_ADD}}, true},
        {"shift left", {push(one), {OP_SHLC, intValue(4)}}, true},
        {"shift right", {push(intValue(-64)), push(two), {OP_SHR}}, true},
        {"bitwise", {push(intValue(12)), push(intValue(10)), {OP_BAND}, {OP_BORC, one}, {OP_BXORC, seven}}, true},
        {"comparison of int and float", {push(two), push(floatValue(3.5f)), {OP_LT}}, true},
        {"comparison with constant operand", {push(floatValue(2.0f)), {OP_GEC, two}}, true},
        {"string equality", {push(stringValue("abc")), push(stringValue("abc")), {OP_EQ}}, true},
        {"vector times scalar", {push(vec3Value(1, 2, 3)), {OP_MULC, floatValue(2.0f)}}, true},
        {"not of int 0", {push(intValue(0)), {OP_NOT}}, true},
        {"not of long 5 stays a long", {push(longValue(5)), {OP_NOT}}, true},
        {"bnot of 5", {push(intValue(5)), {OP_BNOT}}, true},
        {"neg of float", {push(floatValue(2.5f)), {OP_NEG}}, true},
        {"neg of long", {push(longValue(-9)), {OP_NEG}}, true},
        {"inc and dec", {push(floatValue(1.5f)), {OP_INC}, {OP_INC}, {OP_DEC}}, true},
        {"unary after binary", {push(two), push(three), {OP_MUL}, {OP_NEG}, {OP_BNOT}}, true},
        // Refused: the operation throws, so the error stays where it runs.
        {"division by zero", {push(one), push(intValue(0)), {OP_DIV}}, false},
        {"not of float 0.5", {push(floatValue(0.5f)), {OP_NOT}}, false},
        {"not of a string", {push(stringValue("")), {OP_NOT}}, false},
        {"bnot of a float", {push(floatValue(1.0f)), {OP_BNOT}}, false},
        {"bad operands", {push(stringValue("a")), push(vec3Value(1, 1, 1)), {OP_SUB}}, false},
        // Pure built-ins: arguments pushed last to first.
        {"vec2 takes its first argument from the top", {push(two), push(one), call("vec2", 2)}, true},
        {"int of float", {push(floatValue(2.75f)), call("int", 1)}, true},
        {"vec3 of three", {push(three), push(two), push(one), call("vec3", 3)}, true},
        {"string of int", {push(intValue(42)), call("string", 1)}, true},
        {"built-in result feeds an operator", {push(intValue(3)), call("float", 1), {OP_ADDC, floatValue(0.25f)}}, true},
        {"not a pure built-in", {push(intValue(5)), call("is_int", 1)}, false},
        {"built-in that throws", {push(vec3Value(1, 2, 3)), call("int", 1)}, false},
    };
    for (const FoldCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int start = emitItems(c.items);
        emit({OP_RET});
        // A copy, since the fold works on the code in place and a refused case is compared with
        // the words as they were.
        const std::vector<int> before = words(start);
        // For the refused cases that throw, the outcome is the error text, so the comparison after
        // the fold also covers the message.
        const std::string expected = outcome(start);
        // Folding may run operations on the machine's own stack; a refused one that throws halfway
        // must not leave operands behind.
        const int stackTop = top();

        fold(start);
        EXPECT_EQ(top(), stackTop) << "the VM stack is as it was";
        if (c.folds) {
            // The fold keeps the length of the code by filling up with nops, so they have to go
            // before the size can be checked.
            removeNops(start);
            // Three words are left: the push, its constant index and the return. It is an ASSERT
            // because the next checks index into those words.
            ASSERT_EQ(code().size(), start + 3) << listingFrom(start);
            EXPECT_EQ(code()[start], OP_PUSHCONST);
            EXPECT_EQ(interpreter.constants[code()[start + 1]].getTypeInfo().get(), expected);
        } else {
            // Compared without removing nops, so a refused fold that left even one nop behind
            // would show.
            EXPECT_EQ(listingFrom(start), listing(before));
        }
        // Run again in both branches: a folded push must give the recorded value, a refused one
        // the same value or error.
        EXPECT_EQ(outcome(start), expected);
    }
}

TEST_F(OptimizerFold, RefusedFoldsSurviveAWholeOptimizeAndFailOnlyWhenRun) {
    // A division by zero in dead code: the load goes on, and the live path runs.
    const int start = here();
    // The jump's operand is only a placeholder; the position behind the dead code is known after
    // that code has been emitted.
    const int skip = emit({OP_JMP, 0});
    emit({OP_PUSHCONST, k(1), OP_PUSHCONST, k(0), OP_DIV, OP_POP});
    // The dead part takes six words, so the jump at start lands on start + 8, the push of 5.
    code()[skip + 1] = here();
    emit({OP_PUSHCONST, k(5), OP_RET});
    // The optimizer meets the division although no path reaches it, so an error raised while
    // trying the fold must not escape from optimize.
    EXPECT_NO_THROW(optimizer().optimize(start));
    EXPECT_EQ(outcome(start), "int: 5");
    // Reached, the same division fails with the machine's message.
    const int live = here();
    emit({OP_PUSHCONST, k(1), OP_PUSHCONST, k(0), OP_DIV, OP_RET});
    const std::string expected = outcome(live);
    // Makes sure the recorded outcome really is the division error; otherwise the comparison below
    // could pass on some other result.
    EXPECT_NE(expected.find("division by zero"), std::string::npos) << expected;
    EXPECT_NO_THROW(optimizer().optimize(live));
    EXPECT_EQ(outcome(live), expected);
}

TEST_F(OptimizerFold, ResultsAreInternedByTypeAndBits) {
    const int start = emit({OP_PUSHCONST, kf(0.0f), OP_NEG, OP_RET});
    fold(start);
    const Variable &result = interpreter.constants[code()[start + 1]];
    EXPECT_EQ(result.type, Variable::FLOAT);
    // The sign bit is checked because -0.0 == 0.0 holds for floats; a lookup by value would hand
    // back the entry of 0.0 and lose the sign.
    EXPECT_TRUE(std::signbit(result.scalar.f)) << "-0.0 keeps its own entry";
    EXPECT_NE(code()[start + 1], kf(0.0f));
    // A result equal to an existing constant reuses it.
    const int again = emit({OP_PUSHCONST, k(3), OP_PUSHCONST, k(4), OP_ADD, OP_RET});
    fold(again);
    // k(7) is asked for after the fold, so equal indices show that the fold and the fixture's
    // lookup end at the same entry.
    EXPECT_EQ(code()[again + 1], k(7));
}

TEST_F(OptimizerFold, ConditionalJumpsOnConstants) {
    struct Case {
        const char *name;
        Variable value;
        int op;
        // Tells which rewrite is expected: a plain jmp to the branch target, or nops that let
        // control fall through.
        bool jumps;
    };
    // The condition is reduced to an int first: "abc" counts as 3, so jz does not jump, and 0.5
    // becomes 0, so jnz does not jump either.
    const std::vector<Case> cases = {
        {"jz on 0 always jumps", intValue(0), OP_JZ, true},
        {"jz on 1 never jumps", intValue(1), OP_JZ, false},
        {"jnz on 1 always jumps", intValue(1), OP_JNZ, true},
        {"jnz on 0 never jumps", intValue(0), OP_JNZ, false},
        {"an empty string is false", stringValue(""), OP_JZ, true},
        {"a string is its length", stringValue("abc"), OP_JZ, false},
        {"a float converts to int", floatValue(0.5f), OP_JNZ, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The branch falls through to a return of 1 or jumps to a return of 2.
        const int start = emit({OP_PUSHCONST, constant(c.value), c.op, 0, OP_PUSHCONST, k(1), OP_RET});
        const int jumpTarget = emit({OP_PUSHCONST, k(2), OP_RET});
        // start + 3 is the operand of the branch, behind the push, its constant index and the
        // branch operation.
        code()[start + 3] = jumpTarget;
        const std::string expected = outcome(start);
        fold(start);
        if (c.jumps) {
            // Push and branch take four words together. The jmp needs two and the rest become
            // nops, so no address behind them shifts.
            EXPECT_EQ(listing(std::vector<int>(code().begin() + start, code().begin() + start + 4)),
                      "jmp " + std::to_string(jumpTarget) + "; nop; nop");
        } else {
            EXPECT_EQ(listing(std::vector<int>(code().begin() + start, code().begin() + start + 4)),
                      "nop; nop; nop; nop");
        }
        EXPECT_EQ(outcome(start), expected);
    }
}

TEST_F(OptimizerFold, TheNewestPushMustNotBeATargetTheOldestMay) {
    const int flag = variable(intValue(0));
    // A branch to the newer push: folding would lose the older value on
    // the path that jumps.
    int start = emit({OP_PUSHCONST, k(10), OP_PUSHVAR, flag, OP_JZ, 0});
    int newer = emit({OP_PUSHCONST, k(2), OP_ADD, OP_RET});
    // The variable holds 0, so the jump is taken. The target directly follows the branch, so
    // falling through would arrive there too.
    code()[start + 5] = newer;
    // pushconst 10, pushvar flag, jz -> the add sees 10 and 2.
    std::vector<int> before = words(newer);
    fold(start);
    EXPECT_EQ(listing(words(newer)), listing(before));

    // A branch to the older push: the fold writes its result there.
    start = emit({OP_PUSHVAR, flag, OP_JZ, 0});
    int older = emit({OP_PUSHCONST, k(1), OP_PUSHCONST, k(2), OP_ADD, OP_RET});
    code()[start + 3] = older;
    fold(start);
    EXPECT_EQ(listing(words(older)), "pushconst " + std::to_string(k(3)) + "; nop; nop; nop; ret");
    // With 0 the branch jumps to the older push, with 1 control falls into it; both must find the
    // folded 3 there.
    for (int value : {0, 1}) {
        valueOf(flag).setInt(value);
        EXPECT_EQ(outcome(start), "int: 3");
    }
}

TEST_F(OptimizerFold, BuiltinCallsHonourTheTargetGuards) {
    // The flag is 1, so jz falls through in each case. The branch only marks its target; taking it
    // to the newest push or the call would leave arguments missing.
    const int flag = variable(intValue(1));
    const int vec2 = builtin("vec2", 2);
    ASSERT_GE(vec2, 0);
    struct Case {
        const char *name;
        int targetIndex;  // which instruction a branch names: 0 oldest push, 1 newest push, 2 the call
        bool folds;
    };
    for (const Case &c : std::vector<Case>{{"oldest push", 0, true}, {"newest push", 1, false}, {"the call", 2, false}}) {
        SCOPED_TRACE(c.name);
        const int start = emit({OP_PUSHVAR, flag, OP_JZ, 0});
        const int oldest = emit({OP_PUSHCONST, k(9)});
        const int newest = emit({OP_PUSHCONST, k(4)});
        const int callAt = emit({OP_CALLEF, vec2, OP_RET});
        const int targetsOf[] = {oldest, newest, callAt};
        code()[start + 3] = targetsOf[c.targetIndex];
        const std::string expected = outcome(start);
        // The 9 is pushed first and the 4 last, and the call takes its first argument from the
        // top, hence 4 before 9.
        EXPECT_EQ(expected, "vec2: 4 9");
        fold(start);
        if (c.folds) {
            // Two pushes and the call make six words: the folded push uses two, four become nops,
            // and the return stays in place.
            EXPECT_EQ(listing(words(oldest)),
                      "pushconst " + std::to_string(constant(vec2Value(4, 9))) + "; nop; nop; nop; nop; ret");
        } else {
            EXPECT_EQ(listing(words(oldest)), "pushconst " + std::to_string(k(9)) + "; pushconst " +
                                                  std::to_string(k(4)) + "; callef " + std::to_string(vec2) + "; ret");
        }
        EXPECT_EQ(outcome(start), expected);
    }
}

TEST_F(OptimizerFold, CallsThatDropTheirResultAreNotFolded) {
    const int toFloat = builtin("float", 1);
    ASSERT_GE(toFloat, 0);
    // The call leaves nothing on the stack, so replacing it by a push of its result would add a
    // value that the compiled code never had.
    const int start = emit({OP_PUSHCONST, k(1), OP_CALLEFP, toFloat, OP_PUSHCONST, k(1), OP_RET});
    const std::vector<int> before = words(start);
    fold(start);
    EXPECT_EQ(listingFrom(start), listing(before));
}

TEST_F(OptimizerFold, LongRunsOfPushesRestartWithoutReadingUnrecordedPositions) {
    // 1030 pushes of 1 and 1029 adds: the run restarts at push 1024, so the
    // last six pushes fold with five adds; the rest stays and still sums.
    const int count = Optimizer::MAX_RUN + 6;
    const int start = here();
    for (int i = 0; i < count; i++) emit({OP_PUSHCONST, k(1)});
    for (int i = 1; i < count; i++) emit({OP_ADD});
    emit({OP_RET});
    const std::string expected = outcome(start);
    EXPECT_EQ(expected, "int: " + std::to_string(count));
    fold(start);
    removeNops(start);
    // Left are the 1024 unfolded pushes and the folded one, 2 * 1025 words, then 1029 - 5 = 1024
    // adds and the return: 3075 words.
    EXPECT_EQ(code().size(), start + 2 * (Optimizer::MAX_RUN + 1) + (count - 1 - 5) + 1);
    // The operand of the push that follows the 1024 unfolded ones; six ones added up give 6.
    EXPECT_EQ(code()[start + 2 * Optimizer::MAX_RUN + 1], k(6));
    EXPECT_EQ(outcome(start), expected);
}

}  // namespace
}  // namespace MachineTest

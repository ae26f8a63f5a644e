// The values a function writes before it reads them, found on
// hand-assembled bodies: straight code, branches, loops, code off the
// function's paths and code the walk cannot follow.
#include <algorithm>
#include <functional>

#include "script/runtime/FreshValues.h"
#include "tests/script/runtime/support/MachineFixture.h"

namespace MachineTest {
namespace {

class FreshValuesTest : public MachineFixture {};

TEST_F(FreshValuesTest, OnlyValuesWrittenFirstOnEveryPathAreFresh) {
    struct Case {
        const char *name;
        // The body's words, given its start and the two locals' ids.
        std::function<std::vector<int>(int start, int a, int b)> body;
        uint32_t expected;
    };
    const int one = constant(intValue(1));
    const Case cases[] = {
        {"written then read; the other never named",
         [&](int, int a, int) {
             return std::vector<int>{OP_PUSHCONST, one, OP_POPVAR, a, OP_PUSHVAR, a, OP_RET};
         },
         0b11},
        {"read first",
         [&](int, int a, int b) {
             return std::vector<int>{OP_PUSHVAR, a, OP_POPVAR, b, OP_PUSHVAR, b, OP_RET};
         },
         0b10},
        {"setvarvar reads its source before it writes its target",
         [&](int, int a, int b) {
             return std::vector<int>{OP_SETVARVAR, a, b, OP_SETVARVAR, a, a, OP_PUSHVAR, a, OP_RET};
         },
         0b01},
        // jz start+8 skips the write of a; both paths then read a.
        {"written on one branch only",
         [&](int start, int a, int b) {
             return std::vector<int>{OP_PUSHCONST, one, OP_JZ,     start + 8, OP_PUSHCONST, one, OP_POPVAR, a,
                                     OP_SETVARCONST, b, one, OP_PUSHVAR, a, OP_PUSHVAR, b, OP_RET};
         },
         0b10},
        // The loop's test at start+4 reads b, which its body writes after:
        // the first round reads what the function started with.
        {"read by the loop test before the body writes it",
         [&](int start, int a, int b) {
             return std::vector<int>{OP_PUSHCONST, one, OP_POPVAR,    a,  OP_PUSHVAR, b,         OP_JZ,
                                     start + 14,   OP_PUSHVAR, a,  OP_POPVAR, b, OP_JMP,     start + 4, OP_RET0};
         },
         0b01},
        // Code after the return is on no path of the function, and reads a.
        {"named off the function's paths",
         [&](int, int a, int b) {
             return std::vector<int>{OP_PUSHCONST, one, OP_POPVAR, a, OP_POPVAR, b, OP_RET, OP_PUSHVAR, a, OP_RET};
         },
         0b10},
        {"a switch is not followed",
         [&](int start, int a, int) {
             return std::vector<int>{OP_PUSHCONST, one, OP_POPVAR, a, OP_SWITCH, 0, a, start + 8, OP_RET0};
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int f = function();
        NameSpace *scope = functionOf(f).space;
        const int a = variable(Variable(), scope);
        const int b = variable(Variable(), scope);
        const int start = body(f);
        // Each case stands alone: the other cases' bodies before it read
        // their own locals only.
        for (int word : c.body(start, a, b)) emit({word});
        const NameSpace::SpillPlan &plan = scope->spillPlan();
        ASSERT_EQ(plan.values.size(), 2);
        EXPECT_EQ(FreshValues::find(&interpreter, start, plan.values.get(), plan.values.size()), c.expected);
    }
}

TEST_F(FreshValuesTest, ParametersPoppedAtTheEntryAreFresh) {
    const int f = function({0, 0});
    const int local = variable(Variable(), functionOf(f).space);
    const int start = body(f);
    emit({OP_PUSHVAR, local, OP_PUSHVAR, parameter(f, 0), OP_PUSHVAR, parameter(f, 1), OP_RET});
    const NameSpace::SpillPlan &plan = functionOf(f).space->spillPlan();
    ASSERT_EQ(plan.values.size(), 3);
    EXPECT_EQ(FreshValues::find(&interpreter, start, plan.values.get(), plan.values.size()), 0b011u);
}

// Text compiled while the script runs changes the tree each time: an entry
// walked again for each new tree stops being walked after a few, so that a
// recursive function meeting new code on every call does not walk the whole
// code every call. Another entry is still walked.
TEST_F(FreshValuesTest, AnEntryMeetingNewCodeOnEveryCallStopsBeingWalked) {
    const int one = constant(intValue(1));
    int starts[2];
    Variable *const *values[2];
    for (int k = 0; k < 2; k++) {
        const int f = function();
        const int a = variable(Variable(), functionOf(f).space);
        starts[k] = body(f);
        emit({OP_PUSHCONST, one, OP_POPVAR, a, OP_PUSHVAR, a, OP_RET});
        values[k] = functionOf(f).space->spillPlan().values.get();
    }
    std::vector<uint32_t> answers;
    for (int call = 0; call < 8; call++) {
        NameSpace::treeChanged();
        answers.push_back(FreshValues::find(&interpreter, starts[0], values[0], 1));
    }
    // The walks an earlier test made of an entry at the same address may
    // count too: at most four answers, then none.
    const size_t walked = std::find(answers.begin(), answers.end(), 0u) - answers.begin();
    EXPECT_LE(walked, 4u);
    EXPECT_EQ(std::count(answers.begin() + walked, answers.end(), 0u), answers.end() - answers.begin() - walked);
    EXPECT_GE(answers.size() - walked, 4u);
    NameSpace::treeChanged();
    EXPECT_EQ(FreshValues::find(&interpreter, starts[1], values[1], 1), 1u);
}

}  // namespace
}  // namespace MachineTest

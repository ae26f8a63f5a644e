// The process-wide random generator and the integer helpers, run through the
// adapters that register them. Every test seeds the generator first; the
// expected draws come from a model of the generator written from its
// definition, checked itself against literal values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "script/binding/ExternFunction.h"
#include "script/library/BuiltinRandom.h"
#include "tests/script/library/support/MathFixture.h"

namespace Orvanel::LibraryTest {
namespace {

// state' = (state * 1664525 + 1013904223) mod 2^32, bit 31 cleared.
struct Model {
    uint32_t state;
    uint32_t step() { return state = (state * 1664525u + 1013904223u) & 0x7FFFFFFFu; }
    float unit() {
        const uint32_t bits = (step() & 0x7FFFFFu) | 0x3F800000u;
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value - 1.0f;
    }
    double unitDouble() { return static_cast<double>(step()) * (1.0 / 2147483647.0); }
};

std::string floatText(float value) {
    char text[64];
    snprintf(text, sizeof(text), "float: %.9g", static_cast<double>(value));
    return text;
}

std::string doubleText(double value) {
    char text[64];
    snprintf(text, sizeof(text), "double: %.17g", value);
    return text;
}

class RandomTest : public MathTest {
protected:
    void seed(int value) {
        std::unique_ptr<ExternFunctionBase> adapter(createExternFunction(&Builtin::srand));
        const int entry = pushCall({I(value)});
        adapter->run(&world, stack);
        EXPECT_EQ(stack.getTop(), entry);
        EXPECT_EQ(info(stack.top()), "int: 0");
    }
    std::string draw() { return call(&Builtin::rand_0, {}); }
    std::string draw(const Variable &a, const Variable &b) { return call(&Builtin::rand_2, {a, b}); }
    // How many steps the generator took since the model was seeded: the next
    // rand() is matched against the model's next values.
    int stepsTaken(Model model, int limit = 64) {
        const std::string next = draw();
        for (int n = 0; n <= limit; n++) {
            Model probe = model;
            for (int i = 0; i < n; i++) probe.step();
            if (floatText(probe.unit()) == next) return n;
        }
        return -1;
    }
};

TEST_F(RandomTest, SeedZeroGivesTheKnownSequenceAndReseedingRepeatsIt) {
    seed(0);
    EXPECT_EQ(draw(), "float: 0.866802096");
    // The second state is 1196435762; its low 23 bits make the fraction.
    EXPECT_EQ(draw(), floatText(static_cast<float>(1196435762u & 0x7FFFFFu) / 8388608.0f));
    seed(12345);
    std::vector<std::string> first;
    for (int i = 0; i < 5; i++) first.push_back(draw());
    seed(12345);
    for (int i = 0; i < 5; i++) EXPECT_EQ(draw(), first[i]) << i;
    // A seed with bit 31 set is kept as it is; the step clears the bit.
    seed(INT_MIN);
    Model model{0x80000000u};
    EXPECT_EQ(draw(), floatText(model.unit()));
}

TEST_F(RandomTest, ScalarDrawsFollowTheGeneratorAndTheFirstBoundsType) {
    struct Case {
        int seed;
        Variable a, b;
        std::string expected;
        int steps;
    };
    Model m{77};
    const float f1 = m.unit();
    m = Model{77};
    const double d1 = m.unitDouble();
    m = Model{77};
    const uint32_t s1 = m.step();
    const std::vector<Case> cases = {
        {77, F(2.0f), F(6.0f), floatText((6.0f - 2.0f) * f1 + 2.0f), 1},
        {77, F(2.0f), I(6), floatText((6.0f - 2.0f) * f1 + 2.0f), 1},
        {77, D(0.0), D(1.0), doubleText(d1), 1},
        // b below a: the value lies between them.
        {77, D(6.0), F(-4.0f), doubleText(((-4.0 - 6.0) * s1) * (1.0 / 2147483647.0) + 6.0), 1},
        // int draws: a span of at most one gives a without a step
        {77, I(5), I(5), "int: 5", 0},
        {77, I(5), I(6), "int: 5", 0},
        {77, I(6), I(5), "int: 6", 0},
        {77, I(-3), D(-2.5), "int: -3", 0},
        // small span: the top 15 bits of the state
        {77, I(10), I(20), "int: " + std::to_string(10 + static_cast<int>((s1 >> 16) % 10)), 1},
        // large span: all 31 bits
        {77, I(0), I(1000000), "int: " + std::to_string(static_cast<int>(s1 % 1000000)), 1},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        seed(c.seed);
        EXPECT_EQ(draw(c.a, c.b), c.expected) << "case " << i;
        EXPECT_EQ(stepsTaken(Model{static_cast<uint32_t>(c.seed)}), c.steps) << "case " << i;
    }
}

// Each component takes its own step, in the order x, y, z, w; a three-element
// result keeps its fourth slot at zero.
TEST_F(RandomTest, VectorDrawsStepOncePerComponentInOrder) {
    const uint32_t seedValue = 4242;
    {
        seed(seedValue);
        Variable result = run(&Builtin::rand_2, {V3(0, 0, 0), V3(1, 2, 3)});
        Model m{seedValue};
        const float x = m.unit(), y = 2.0f * m.unit(), z = 3.0f * m.unit();
        EXPECT_EQ(exact(result), exact(V3(x, y, z)));
        EXPECT_EQ(result.payload.v4.w, 0.0f);
        EXPECT_EQ(stepsTaken(Model{seedValue}), 3);
    }
    {
        seed(seedValue);
        Variable result = run(&Builtin::rand_2, {DV3(1, 1, 1), DV3(2, 3, 4)});
        Model m{seedValue};
        const double x = ((2.0 - 1.0) * m.step()) * (1.0 / 2147483647.0) + 1.0;
        const double y = ((3.0 - 1.0) * m.step()) * (1.0 / 2147483647.0) + 1.0;
        const double z = ((4.0 - 1.0) * m.step()) * (1.0 / 2147483647.0) + 1.0;
        EXPECT_EQ(exact(result), exact(DV3(x, y, z)));
        EXPECT_EQ(result.getDVec3Safe().w, 0.0);
    }
    {
        // y has a span of one: no step and the lower bound.
        seed(seedValue);
        Variable result = run(&Builtin::rand_2, {IV2(0, 0), IV2(10, 1)});
        Model m{seedValue};
        uint32_t d = m.step() >> 16;
        while (d > 32767u - 32767u % 10) d = m.step() >> 16;
        EXPECT_EQ(exact(result), "ivec2: " + std::to_string(d % 10) + " 0");
    }
    const std::vector<Row> shapes = {
        {{V2(0, 0), V2(1, 1)}, "vec2"},       {{V4(0, 0, 0, 0), V4(1, 1, 1, 1)}, "vec4"},
        {{DV2(0, 0), DV2(1, 1)}, "dvec2"},    {{DV4(0, 0, 0, 0), DV4(1, 1, 1, 1)}, "dvec4"},
        {{IV3(0, 0, 0), IV3(9, 9, 9)}, "ivec3"}, {{IV4(0, 0, 0, 0), IV4(9, 9, 9, 9)}, "ivec4"},
    };
    for (const Row &row : shapes) {
        seed(1);
        const std::string text = call(&Builtin::rand_2, row.args);
        EXPECT_EQ(text.substr(0, text.find(':')), row.expected) << text;
    }
}

TEST_F(RandomTest, BoundsHoldOverManyDraws) {
    seed(99);
    std::set<int> ints;
    bool floatBelowOne = true;
    for (int i = 0; i < 2000; i++) {
        ints.insert(run(&Builtin::rand_2, {I(0), I(2)}).getIntSafe());
        floatBelowOne &= run(&Builtin::rand_2, {F(0), F(1)}).getFloatSafe() < 1.0f;
    }
    EXPECT_EQ(ints, (std::set<int>{0, 1}));
    EXPECT_TRUE(floatBelowOne);
    // The double draw reaches its upper bound on the largest state: seed
    // the state whose successor is 2^31 - 1.
    const uint32_t target = 0x7FFFFFFFu;
    uint32_t inverse = 1;  // 1664525^-1 mod 2^32 by Newton's iteration
    for (int i = 0; i < 5; i++) inverse *= 2u - 1664525u * inverse;
    seed(static_cast<int>((target - 1013904223u) * inverse));
    EXPECT_EQ(call(&Builtin::rand_2, {D(0.0), D(1.0)}), "double: 1");
}

// Spans of 2^31 and more are drawn from 62 bits: they end, stay inside
// the range and are not stuck on the lower bound.
TEST_F(RandomTest, WholeIntRangeDrawsEnd) {
    seed(5);
    std::set<int> seen;
    for (int i = 0; i < 200; i++) {
        const int64_t value = run(&Builtin::rand_2, {I(INT_MIN), I(INT_MAX)}).getIntSafe();
        EXPECT_GE(value, INT_MIN);
        EXPECT_LT(value, INT_MAX);
        seen.insert(static_cast<int>(value));
    }
    EXPECT_GT(seen.size(), 190u);
    const Variable v = run(&Builtin::rand_2, {I(-2), I(INT_MAX)});
    EXPECT_GE(v.getIntSafe(), -2);
}

TEST_F(RandomTest, OtherFirstBoundTypesAreRefused) {
    const std::vector<Row> rows = {
        {{L(1), L(2)}, "error: rand(): unknown type of argument (long)\n"},
        {{M4(Math::mat4{}), M4(Math::mat4{})}, "error: rand(): unknown type of argument (mat4)\n"},
        {{S("a"), S("b")}, "error: rand(): unknown type of argument (string)\n"},
        {{Q(0, 0, 0, 1), Q(0, 0, 0, 1)}, "error: rand(): unknown type of argument (quat)\n"},
        {{V3(0, 0, 0), S("x")}, "error: Variable::getVec3Safe(): can't convert string to vec3\n"},
    };
    for (const Row &row : rows) EXPECT_EQ(call(&Builtin::rand_2, row.args), row.expected);
}

TEST_F(RandomTest, NextPowerOfTwoAndDivisionRoundingUp) {
    const std::vector<Row> npotRows = {
        {{I(0)}, "int: 1"},
        {{I(1)}, "int: 1"},
        {{I(-7)}, "int: 1"},
        {{I(2)}, "int: 2"},
        {{I(5)}, "int: 8"},
        {{I(1024)}, "int: 1024"},
        {{I(1025)}, "int: 2048"},
        {{I(1073741824)}, "int: 1073741824"},
        {{D(4.5)}, "int: 4"},
        {{I(1073741825)}, "error: npot(): no int power of two is >= 1073741825\n"},
        {{I(INT_MAX)}, "error: npot(): no int power of two is >= 2147483647\n"},
    };
    for (const Row &row : npotRows) EXPECT_EQ(call(&Builtin::npot, row.args), row.expected);
    const std::vector<Row> udivRows = {
        {{I(7), I(2)}, "int: 4"},
        {{I(8), I(2)}, "int: 4"},
        {{I(6), I(2)}, "int: 3"},
        {{I(0), I(5)}, "int: 0"},
        {{I(-3), I(2)}, "int: 0"},
        {{I(-7), I(2)}, "int: -2"},
        {{I(7), I(-2)}, "int: -2"},
        {{I(INT_MAX), I(2)}, "int: 1073741824"},
        {{I(INT_MIN), I(-1)}, "int: -2147483648"},
        {{I(5), I(0)}, "error: udiv(): division by zero\n"},
    };
    for (const Row &row : udivRows) EXPECT_EQ(call(&Builtin::udiv, row.args), row.expected);
}

}  // namespace
}  // namespace Orvanel::LibraryTest

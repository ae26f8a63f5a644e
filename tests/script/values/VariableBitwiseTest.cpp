// Integer bitwise operators and shifts over every pair of tags, shift counts
// of any size, and the value-returning forms of every binary operator.
#include <climits>

#include "support/OperatorSamples.h"

using namespace Orvanel;
using namespace Orvanel::TestDouble;

namespace {

// Checks the integer operators band, bor, bxor, shl and shr, then the value-returning forms of
// these and of the arithmetic operators. The table tests list the tag pairs that have a result and
// leave the walk over the pairs to checkAllPairs, and checkValueForm is given an in-place operator
// beside its value form. The remaining tests pin exact bits, shift counts outside the width, and
// reference counts after a failure. The constants are tag numbers and must agree with those of
// Variable.
constexpr int I = 0, L = 1, I2 = 10, I3 = 11, I4 = 12;

using Table = OperatorFixture::Table;

class VariableBitwiseTest : public OperatorFixture {};

// Samples int 6, long 3, ivec (8 -4 2 6); script objects never reach their
// class's operators here.
TEST_F(VariableBitwiseTest, BandBorBxorOverEveryPairOfTags) {
    // One long operand makes the result a long, in either order: 6 & 3 = 2, and below 6 | 3 = 7
    // and 6 ^ 3 = 5.
    checkAllPairs("band", [](Variable &l, const Variable &r) { l.band(r); },
                  {{{I, I}, "int 6"}, {{I, L}, "long 2"}, {{L, I}, "long 2"}, {{L, L}, "long 3"}});
    checkAllPairs("bor", [](Variable &l, const Variable &r) { l.bor(r); },
                  {{{I, I}, "int 6"}, {{I, L}, "long 7"}, {{L, I}, "long 7"}, {{L, L}, "long 3"}});
    checkAllPairs("bxor", [](Variable &l, const Variable &r) { l.bxor(r); },
                  {{{I, I}, "int 0"}, {{I, L}, "long 5"}, {{L, I}, "long 5"}, {{L, L}, "long 0"}});
    // Holds for the three operators above together, since the list of calls is read only after all
    // of them have run.
    EXPECT_TRUE(counter.operatorCalls.empty());
}

TEST_F(VariableBitwiseTest, ShiftsOverEveryPairOfTags) {
    // A long count widens an int value, so int 6 << long 3 is long 48, while int 6 << int 6 stays
    // an int, 384. Vectors accept an int count only and shift every component: -4 << 6 = -256.
    checkAllPairs("shl", [](Variable &l, const Variable &r) { l.shl(r); },
                  {{{I, I}, "int 384"},
                   {{I, L}, "long 48"},
                   {{L, I}, "long 192"},
                   {{L, L}, "long 24"},
                   {{I2, I}, "ivec2 512 -256"},
                   {{I3, I}, "ivec3 512 -256 128"},
                   {{I4, I}, "ivec4 512 -256 128 384"}});
    // Right shifts carry the sign down, so -4 >> 6 is -1 and not 0.
    checkAllPairs("shr", [](Variable &l, const Variable &r) { l.shr(r); },
                  {{{I, I}, "int 0"},
                   {{I, L}, "long 0"},
                   {{L, I}, "long 0"},
                   {{L, L}, "long 0"},
                   {{I2, I}, "ivec2 0 -1"},
                   {{I3, I}, "ivec3 0 -1 0"},
                   {{I4, I}, "ivec4 0 -1 0 0"}});
    EXPECT_TRUE(counter.operatorCalls.empty());
}

// Takes the value as an int64_t so that the 64-bit limits arrive exactly, which a double could not
// promise.
Variable integer(int tag, int64_t value) {
    Variable v;
    if (tag == I) v.setInt(static_cast<int>(value));
    else v.setLong(value);
    return v;
}

// Counts are taken modulo the width: 5 bits for 32-bit quantities, 6 bits
// for 64-bit ones, negative counts included.
TEST_F(VariableBitwiseTest, ShiftCountsOfAnySize) {
    // The width is that of the result, not of the left operand: int 1 << int 33 uses 33 mod 32 = 1
    // and gives 2, but int 1 << long 33 is a 64-bit shift and gives 2^33. A count of -1 becomes 31
    // or 63, and INT_MIN becomes 0. Shifting right, -8 by 35 is a shift by 3, which gives -1.
    struct Case {
        bool left;
        int leftTag;
        int64_t value;
        int countTag;
        int64_t count;
        const char *expected;
    } cases[] = {
        {true, I, 1, I, 33, "int 2"},
        {true, I, 1, L, 33, "long 8589934592"},
        {true, I, 1, I, -1, "int -2147483648"},
        {true, L, 1, I, -1, "long -9223372036854775808"},
        {true, L, 1, L, 64, "long 1"},
        {true, I, 1, I, INT_MIN, "int 1"},
        {true, I, -1, I, 31, "int -2147483648"},
        {false, I, -8, I, 1, "int -4"},
        {false, I, -8, I, 35, "int -1"},
        {false, L, INT64_MIN, I, -1, "long -1"},
        {false, I, INT_MIN, L, 63, "long -1"},
        {false, I, 0x40000000, I, 32, "int 1073741824"},
    };
    for (const Case &c : cases) {
        Variable v = integer(c.leftTag, c.value);
        Variable n = integer(c.countTag, c.count);
        // Built before the shift, because the operator overwrites v.
        SCOPED_TRACE(describe(v) + (c.left ? " << " : " >> ") + describe(n));
        if (c.left) v.shl(n);
        else v.shr(n);
        EXPECT_EQ(describe(v), c.expected);
    }
    // Exact bits of the wide cases.
    Variable one = integer(I, 1);
    one.shl(integer(L, 33));
    EXPECT_EQ(one.payload.l, 8589934592LL);
    Variable minusOne = integer(I, -1);
    minusOne.shl(integer(I, 31));
    EXPECT_EQ(minusOne.scalar.i, INT_MIN);

    Variable iv;
    iv.setIVec3({{{1, 2, 3, 0}}});
    iv.shl(integer(I, 2));
    EXPECT_EQ(describe(iv), "ivec3 4 8 12");
    // The count -1 acts as 31: -1 and 1 both keep only their lowest bit, now the sign bit, while
    // INT_MIN loses its only set bit and becomes 0.
    iv.setIVec3({{{-1, INT_MIN, 1, 0}}});
    iv.shl(integer(I, -1));
    EXPECT_EQ(describe(iv), "ivec3 -2147483648 0 -2147483648");
    Variable byVector(iv);
    EXPECT_EQ(messageOf([&] { iv.shl(byVector); }), "Variable::shl(): bad operands ivec3 and ivec3\n");
}

TEST_F(VariableBitwiseTest, MixedWidthsSignExtendTheInt) {
    Variable l = integer(L, -1);
    l.band(integer(I, 255));
    EXPECT_EQ(describe(l), "long 255");
    // Widening -1 must set the upper 32 bits, so the mask comes back whole; zero extension would
    // give 0. The result turns i into a long, which is why the error below names long and not int.
    Variable i = integer(I, -1);
    i.band(integer(L, 0xFF00000000LL));
    EXPECT_EQ(i.payload.l, 0xFF00000000LL);
    Variable f;
    f.setFloat(1);
    EXPECT_EQ(messageOf([&] { i.bor(f); }), "Variable::bor(): bad operands long and float\n");
}

TEST_F(VariableBitwiseTest, ValueFormsMatchTheInPlaceOperatorsOnEveryPair) {
    // Both lambdas of a call must use the same operator, since the in-place one is the measure for
    // the value form.
    checkValueForm([](Variable &l, const Variable &r) { l.add(r); },
                   [](const Variable &l, const Variable &r) { return l + r; });
    checkValueForm([](Variable &l, const Variable &r) { l.sub(r); },
                   [](const Variable &l, const Variable &r) { return l - r; });
    checkValueForm([](Variable &l, const Variable &r) { l.mul(r); },
                   [](const Variable &l, const Variable &r) { return l * r; });
    checkValueForm([](Variable &l, const Variable &r) { l.div(r); },
                   [](const Variable &l, const Variable &r) { return l / r; });
    checkValueForm([](Variable &l, const Variable &r) { l.mod(r); },
                   [](const Variable &l, const Variable &r) { return l % r; });
    checkValueForm([](Variable &l, const Variable &r) { l.band(r); },
                   [](const Variable &l, const Variable &r) { return l & r; });
    checkValueForm([](Variable &l, const Variable &r) { l.bor(r); },
                   [](const Variable &l, const Variable &r) { return l | r; });
    checkValueForm([](Variable &l, const Variable &r) { l.bxor(r); },
                   [](const Variable &l, const Variable &r) { return l ^ r; });
    checkValueForm([](Variable &l, const Variable &r) { l.shl(r); },
                   [](const Variable &l, const Variable &r) { return l << r; });
    checkValueForm([](Variable &l, const Variable &r) { l.shr(r); },
                   [](const Variable &l, const Variable &r) { return l >> r; });
}

TEST_F(VariableBitwiseTest, ValueFormLeavesItsOperandsAndReleasesOnFailure) {
    Variable two = integer(I, 2);
    Variable half;
    half.setDouble(0.5);
    // The widening to double happens in the result, so two must still be an int afterwards.
    Variable sum = two + half;
    EXPECT_EQ(describe(sum), "double 2.5");
    EXPECT_EQ(describe(two), "int 2");

    // A failing form destroys its copy: the object's count is back where it was.
    int before = counter.objects[0]->references;
    Variable err = sample(-1);
    // The value form works on a copy of the object, which holds a reference of its own. When the
    // operator throws, unwinding must give that reference back, or the count would stay one too
    // high.
    EXPECT_EQ(messageOf([&] { Variable r = counterObject + err; }),
              "Variable::add(): bad operands user class and error_string\n");
    EXPECT_EQ(counter.objects[0]->references, before);
    // Here the error comes from inside the script operator, after the copy was made, and the count
    // must still return to 1.
    EXPECT_EQ(messageOf([&] { Variable r = throwerObject * two; }), "Thrower::operator(): refused\n");
    EXPECT_EQ(thrower.objects[0]->references, 1);

    Variable zero = integer(I, 0);
    // The same holds for a failing built-in check: the exception leaves no result, and two keeps
    // its value.
    EXPECT_EQ(messageOf([&] { Variable r = two % zero; }), "Variable::mod(): division by zero\n");
    EXPECT_EQ(describe(two), "int 2");
}

}  // namespace

// Scalar math built-ins over numbers and vectors, run through their adapters.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "script/library/BuiltinScalarMath.h"
#include "tests/script/library/support/MathFixture.h"

namespace Orvanel::LibraryTest {
namespace {

using Unary = void (*)(Variable &, const Variable &);
using Binary = void (*)(Variable &, const Variable &, const Variable &);
using Ternary = void (*)(Variable &, const Variable &, const Variable &, const Variable &);

// Float constants keep these rows in the float branch of a built-in; a double constant would
// select the double branch, which can answer differently, as the sign() rows for negative zero
// show.
constexpr float FNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float FInf = std::numeric_limits<float>::infinity();

// Adds nothing to the math fixture; the separate name groups these tests. Most of them are tables
// of arguments with the expected type and value as text, so a right number in the wrong type fails
// as well.
class ScalarMathTest : public MathTest {};

TEST_F(ScalarMathTest, SignRoundCeilFloorFrac) {
    // Zero counts as positive, so the result is never 0. The precisions differ on negative zero:
    // float gives -1, following the sign bit, while double gives 1. A double NaN gives 1 too. Ints
    // and longs answer as float.
    expectRows(&Builtin::sign, {
        {{I(0)}, "float: 1"},
        {{L(-7)}, "float: -1"},
        {{F(-0.0f)}, "float: -1"},
        {{D(-0.0)}, "double: 1"},
        {{D(NaN)}, "double: 1"},
        {{D(-3.5)}, "double: -1"},
        {{V3(-2, 0, 3)}, "vec3: -1 1 1"},
        {{DV2(-5, 0)}, "dvec2: -1 1"},
        {{IV3(1, 2, 3)}, "error: sign_func(): unknown type of argument (ivec3)\n"},
    });
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding halves to even would
    // give 2 and -2.
    expectRows(&Builtin::round, {
        {{F(2.5f)}, "float: 3"},
        {{F(-2.5f)}, "float: -3"},
        {{D(2.5)}, "double: 3"},
        {{I(7)}, "float: 7"},
        {{V2(0.5f, -1.5f)}, "vec2: 1 -2"},
        {{S("x")}, "error: round_func(): unknown type of argument (string)\n"},
    });
    // The large inputs guard against a detour through an integer: 3e9 does not fit an int and 1e19
    // does not fit a long, and both must come back unchanged, as must infinity.
    expectRows(&Builtin::ceil, {
        {{F(-0.5f)}, "float: 0"},  // +0, not -0
        {{F(1.25f)}, "float: 2"},
        {{F(-1.25f)}, "float: -1"},
        {{F(3e9f)}, "float: 3e+09"},
        {{F(FInf)}, "float: inf"},
        {{D(-2.5)}, "double: -2"},
        {{D(1e19)}, "double: 1e+19"},
        {{D(4.000000001)}, "double: 5"},
        {{DV3(0.1, -0.1, 2)}, "dvec3: 1 0 2"},
        {{Q(0, 0, 0, 1)}, "error: ceil_func(): unknown type of argument (quat)\n"},
    });
    // Negative values go down, not towards zero: -0.5 gives -1, where a bare cast to int would
    // give 0.
    expectRows(&Builtin::floor, {
        {{F(-0.5f)}, "float: -1"},
        {{D(-0.5)}, "double: -1"},
        {{F(2.0f)}, "float: 2"},
        {{L(5)}, "float: 5"},
        {{F(-3e9f)}, "float: -3e+09"},
        {{DV3(1.5, -1.5, 7)}, "dvec3: 1 -2 7"},
        {{V4(0.9f, -0.9f, -1, 1)}, "vec4: 0 -1 -1 1"},
    });
    // The fraction is the distance above the floor, so it is not negative for negative input:
    // -1.25 - (-2) = 0.75. Values too large to carry a fraction give 0.
    expectRows(&Builtin::frac, {
        {{F(-1.25f)}, "float: 0.75"},
        {{D(-1.25)}, "double: 0.75"},
        {{D(2.75)}, "double: 0.75"},
        {{F(3e9f)}, "float: 0"},
        {{D(1e19)}, "double: 0"},
        {{V4(1.5f, -0.25f, 0, 2)}, "vec4: 0.5 0.75 0 0"},
        {{M4(Math::mat4())}, "error: frac_func(): unknown type of argument (mat4)\n"},
    });
}

TEST_F(ScalarMathTest, RootsReciprocalsAndLogarithms) {
    expectRows(&Builtin::sqrt, {
        {{I(16)}, "float: 4"},
        {{D(2)}, "double: 1.4142135623730951"},
        {{V2(9, 0.25f)}, "vec2: 3 0.5"},
    });
    expectRows(&Builtin::rcp, {
        {{D(0)}, "double: inf"},
        {{I(0)}, "float: inf"},
        {{F(4)}, "float: 0.25"},
        {{DV2(-2, 8)}, "dvec2: -0.5 0.125"},
    });
    // Small, zero, negative and NaN inputs all end at 1e9, which is 1 / sqrt(1e-18). Without that
    // floor, 1e-20 would give 1e10, 0 would give infinity and -4 would give NaN.
    expectRows(&Builtin::rsqrt, {
        {{I(4)}, "float: 0.5"},
        {{I(0)}, "float: 1e+09"},
        {{F(-4)}, "float: 1e+09"},
        {{F(FNaN)}, "float: 1e+09"},
        {{D(1e-20)}, "double: 1000000000"},
        {{D(0.25)}, "double: 2"},
        {{V3(16, 0, 1e-20f)}, "vec3: 0.25 1e+09 1e+09"},
    });
    // The result for 100 is slightly below 2 in both precisions, and the rows pin exactly that.
    // Calling the C library's log10 instead, which gives 2 here, would fail them.
    expectRows(&Builtin::log10, {
        {{F(100)}, "float: 1.99999988"},
        {{I(100)}, "float: 1.99999988"},
        {{D(100)}, "double: 1.999999972226489"},
        {{IV2(1, 1)}, "error: log10_func(): unknown type of argument (ivec2)\n"},
    });
    // The root of a negative number is left as NaN, not floored as in rsqrt(). It is tested with
    // isnan() because NaN compares unequal even to itself.
    Variable negative = run(&Builtin::sqrt, {F(-4)});
    EXPECT_TRUE(std::isnan(negative.scalar.f));
}

// The transcendental family follows the C library in each precision: int and
// long read as float, vectors component by component.
TEST_F(ScalarMathTest, TranscendentalsFollowTheLibraryPerPrecision) {
    // Pairs a built-in with the float and double library functions it must follow, and one input
    // that lies in the domain of all three.
    struct Case {
        Unary function;
        float (*f)(float);
        double (*d)(double);
        float x;
    };
    const std::vector<Case> cases = {
        {&Builtin::exp, ::expf, ::exp, 1.5f},    {&Builtin::log, ::logf, ::log, 7.0f},
        {&Builtin::sin, ::sinf, ::sin, 1.0f},    {&Builtin::cos, ::cosf, ::cos, 2.0f},
        {&Builtin::tan, ::tanf, ::tan, 0.5f},    {&Builtin::asin, ::asinf, ::asin, 0.3f},
        {&Builtin::acos, ::acosf, ::acos, 0.3f}, {&Builtin::atan, ::atanf, ::atan, 3.0f},
    };
    for (const Case &c : cases) {
        // Exact equality is fair here, because the expected value is the library's own result for
        // the same float. The type is asserted first, since reading the wrong payload member would
        // compare unrelated bits.
        Variable f = run(c.function, {F(c.x)});
        ASSERT_EQ(f.getType(), Variable::FLOAT);
        EXPECT_EQ(f.scalar.f, c.f(c.x));
        // The float input is widened to double on both sides, so 0.3f reaches both as the same
        // value, which is not the double 0.3.
        Variable d = run(c.function, {D(c.x)});
        ASSERT_EQ(d.getType(), Variable::DOUBLE);
        EXPECT_EQ(d.payload.d, c.d(c.x));
        // 1 lies in the domain of every function in the table, including asin and acos, which
        // would give NaN beyond it and make the comparison fail.
        Variable i = run(c.function, {I(1)});
        ASSERT_EQ(i.getType(), Variable::FLOAT);
        EXPECT_EQ(i.scalar.f, c.f(1.0f));
        Variable l = run(c.function, {L(1)});
        ASSERT_EQ(l.getType(), Variable::FLOAT);
        Variable v = run(c.function, {V3(c.x, 1, 0.25f)});
        ASSERT_EQ(v.getType(), Variable::VEC3);
        EXPECT_EQ(v.payload.v3.x, c.f(c.x));
        EXPECT_EQ(v.payload.v3.z, c.f(0.25f));
        // Only the last component is compared, with an input of its own, so a loop that stops
        // early or repeats x is noticed.
        Variable dv = run(c.function, {DV4(c.x, 1, 0.25, 0.5)});
        ASSERT_EQ(dv.getType(), Variable::DVEC4);
        EXPECT_EQ(dv.getDVec4Safe().w, c.d(0.5));
    }
    EXPECT_EQ(call(&Builtin::sin, {IV3(1, 2, 3)}), "error: sin_func(): unknown type of argument (ivec3)\n");
    EXPECT_EQ(call(&Builtin::acos, {G()}), "error: acos_func(): unknown type of argument (guid)\n");
    EXPECT_TRUE(std::isnan(run(&Builtin::asin, {D(2)}).payload.d));
}

TEST_F(ScalarMathTest, AbsAndSaturateKeepTheType) {
    // Int and long keep their type here, unlike in sign() or round(). The most negative int and
    // long have no positive counterpart of the same width, so they are expected back unchanged.
    expectRows(&Builtin::abs, {
        {{I(-5)}, "int: 5"},
        {{I(INT_MIN)}, "int: -2147483648"},
        {{L(-5)}, "long: 5"},
        {{L(LLONG_MIN)}, "long: -9223372036854775808"},
        {{F(-0.0f)}, "float: 0"},
        {{D(-2.5)}, "double: 2.5"},
        {{V3(-1, 2, -3)}, "vec3: 1 2 3"},
        {{DV4(-1, -0.0, 3, -4)}, "dvec4: 1 0 3 4"},
        {{IV2(-1, 2)}, "error: abs(): unknown type of argument (ivec2)\n"},
    });
    // NaN ends at the lower bound in scalars and in vector components, so V2(NaN, 2) gives 0 1.
    expectRows(&Builtin::saturate, {
        {{I(5)}, "int: 1"},
        {{I(-3)}, "int: 0"},
        {{L(5)}, "long: 1"},
        {{F(-2.5f)}, "float: 0"},
        {{F(FNaN)}, "float: 0"},
        {{D(0.25)}, "double: 0.25"},
        {{V2(FNaN, 2)}, "vec2: 0 1"},
        {{DV3(-1, 0.5, 9)}, "dvec3: 0 0.5 1"},
        {{IV3(1, 2, 3)}, "error: saturate(): unknown type of argument (ivec3)\n"},
    });
}

TEST_F(ScalarMathTest, Atan2AndPow) {
    // The first argument decides the result's type and precision: a float with a double stays
    // float, and a vec3 with a dvec3 is narrowed to vec3. The second must convert to that type, so
    // a vec3 is not accepted for a vec4.
    expectRows(&Builtin::atan2, {
        {{I(1), I(1)}, "float: 0.785398185"},
        {{F(1), D(-1)}, "float: 2.3561945"},
        {{D(1), D(-1)}, "double: 2.3561944901923448"},
        {{V2(1, 0), V2(0, 1)}, "vec2: 1.57079637 0"},
        {{DV2(1, 0), V2(0, 1)}, "dvec2: 1.5707963267948966 0"},
        {{DV3(0, 0, 1), DV3(1, 1, 0)}, "dvec3: 0 0 1.5707963267948966"},
        {{V3(1, 1, 1), DV3(1, 1, 1)}, "vec3: 0.785398185 0.785398185 0.785398185"},
        {{I(1), S("x")}, "error: Variable::getFloatSafe(): can't convert string to float\n"},
        {{V4(1, 1, 1, 1), V3(1, 1, 1)}, "error: Variable::getVec4Safe(): can't convert vec3 to vec4\n"},
        {{IV2(1, 1), IV2(1, 1)}, "error: atan2(): unknown type of argument (ivec2)\n"},
    });
    // A vector base takes either a vector of exponents or one number for all components: (1, 2, 3)
    // to the power 2 gives 1 4 9. An exponent that is no matching vector is read as a number,
    // which is why a vec4 given to a vec3 base is reported as failing to become a float.
    expectRows(&Builtin::pow, {
        {{I(2), I(10)}, "float: 1024"},
        {{D(2), D(0.5)}, "double: 1.4142135623730951"},
        {{V3(1, 2, 3), I(2)}, "vec3: 1 4 9"},
        {{V2(2, 3), V2(3, 2)}, "vec2: 8 9"},
        {{DV2(2, 3), DV2(2, 2)}, "dvec2: 4 9"},
        {{DV2(2, 3), I(3)}, "dvec2: 8 27"},
        {{V3(1, 2, 3), V4(1, 1, 1, 1)}, "error: Variable::getFloatSafe(): can't convert vec4 to float\n"},
        {{IV2(1, 1), I(2)}, "error: pow(): unknown type of argument (ivec2)\n"},
    });
}

TEST_F(ScalarMathTest, MinMaxConvertTheSecondToTheFirstsType) {
    // The second value is converted before the comparison, so fractions are cut first: min(3, 2.7)
    // compares 3 with 2 and gives 2. With an int first even a string is accepted, and "abc" reads
    // as 3. A dvec2 takes the first two components of an ivec3, but an ivec3 refuses an ivec2,
    // which has too few.
    expectRows(&Builtin::min, {
        {{I(3), D(2.7)}, "int: 2"},
        {{F(2.5f), I(3)}, "float: 2.5"},
        {{I(5), S("abc")}, "int: 3"},
        {{L(1LL << 40), I(-1)}, "long: -1"},
        {{D(0.5), F(0.25f)}, "double: 0.25"},
        {{V2(1, 5), IV2(3, 4)}, "vec2: 1 4"},
        {{DV2(1, 5), V2(3, 4)}, "dvec2: 1 4"},
        {{DV2(1, 5), IV3(3, 4, 9)}, "dvec2: 1 4"},
        {{IV3(1, 5, 3), IV3(2, 2, 2)}, "ivec3: 1 2 2"},
        {{IV2(5, 1), V2(2.9f, 7)}, "ivec2: 2 1"},
        {{IV3(1, 1, 1), IV2(0, 0)}, "error: Variable::getIVec3Safe(): can't convert ivec2 to ivec3\n"},
        {{Q(0, 0, 0, 1), Q(0, 0, 0, 1)}, "error: min(): unknown type of argument (quat)\n"},
    });
    // Truncation can hide the larger value: 3.9 becomes 3 before it is compared with 3.
    expectRows(&Builtin::max, {
        {{I(3), D(3.9)}, "int: 3"},
        {{F(-1), I(-2)}, "float: -1"},
        {{V4(1, 5, -1, 0), V4(2, 2, -2, 0)}, "vec4: 2 5 -1 0"},
        {{DV3(1, 2, 3), DV3(3, 2, 1)}, "dvec3: 3 2 3"},
        {{IV4(1, -5, 7, 0), IV4(2, 2, 2, 2)}, "ivec4: 2 2 7 2"},
        {{S("a"), I(1)}, "error: max(): unknown type of argument (string)\n"},
    });
}

TEST_F(ScalarMathTest, ClampTakesLoBelowAndTheSmallerOfXAndHiOtherwise) {
    // When lo is above hi, the result depends on x. With lo 3 and hi 0, 1 is below lo and gives 3,
    // while 5 is not and gives the smaller of 5 and 0. NaN ends on lo.
    expectRows(&Builtin::clamp, {
        {{I(5), I(0), I(3)}, "int: 3"},
        {{I(1), I(3), I(0)}, "int: 3"},
        {{I(5), I(3), I(0)}, "int: 0"},
        {{L(-9), I(-2), I(2)}, "long: -2"},
        {{F(FNaN), F(0), F(1)}, "float: 0"},
        {{D(0.5), I(0), I(1)}, "double: 0.5"},
        {{V3(-1, 0.5f, 2), V3(0, 0, 0), V3(1, 1, 1)}, "vec3: 0 0.5 1"},
        {{IV2(-5, 50), IV2(0, 0), V2(10, 10)}, "ivec2: 0 10"},
        // hi is read first: its failure is the one reported.
        {{F(1), S("a"), Q(0, 0, 0, 1)}, "error: Variable::getFloatSafe(): can't convert quat to float\n"},
        {{M4(Math::mat4()), I(0), I(1)}, "error: clamp(): unknown type of argument (mat4)\n"},
    });
}

TEST_F(ScalarMathTest, CompareWithinAStrictTolerance) {
    // Each changed matrix differs from the default one in a single element, so compare() has to
    // look past the first elements to notice it.
    Math::mat4 shifted;
    shifted.m[13] = 1e-3f;
    Math::dmat4 dshifted;
    dshifted.m[11] = 0.25;
    // A difference must be smaller than the tolerance: 1 and 1.5 differ by exactly 0.5 and fail at
    // 0.5, and these values are exact in binary, so rounding does not decide the row. The second
    // value is converted to the first one's type, so a vec2 against a vec4 ignores the last two
    // components. Plain ints and int vectors are refused.
    expectRows(&Builtin::compare, {
        {{D(1.0), D(1.0000005), D(1e-6)}, "int: 1"},
        {{F(1), F(1.5f), F(0.5f)}, "int: 0"},  // equal to epsilon is not within
        {{F(1), F(1.25f), F(0.5f)}, "int: 1"},
        {{V3(1, 2, 3), V3(1, 2, 3.1f), F(0.2f)}, "int: 1"},
        {{V3(1, 2, 3), DV3(1, 2, 3.5), F(0.2f)}, "int: 0"},
        {{V2(1, 2), V4(1, 2, 9, 9), D(1e-6)}, "int: 1"},
        {{DV4(1, 2, 3, 4), DV4(1, 2, 3, 4.5), D(0.6)}, "int: 1"},
        {{M4(Math::mat4()), M4(Math::mat4()), D(1e-6)}, "int: 1"},
        {{M4(Math::mat4()), M4(shifted), D(1e-6)}, "int: 0"},
        {{DM4(Math::dmat4()), DM4(dshifted), F(0.3f)}, "int: 1"},
        {{Q(0, 0, 0, 1), Q(0, 0, 1e-7f, 1), D(1e-6)}, "int: 1"},
        {{Q(0, 0, 0, 1), V4(0, 0, 0, 1), D(1e-6)}, "error: Variable::getQuatSafe(): can't convert vec4 to quat\n"},
        {{I(1), I(1), D(1e-6)}, "error: compare(): unknown type of argument (int)\n"},
        {{IV2(1, 1), IV2(1, 1), D(1e-6)}, "error: compare(): unknown type of argument (ivec2)\n"},
    });
}

// Further arguments are read without being rewritten: a vector of another
// family keeps its own tag and bits, and widening to double needs no cell.
TEST_F(ScalarMathTest, FurtherArgumentsAreLeftAsTheyWere) {
    // The built-ins are called directly here, not through an adapter, so that b and v are the very
    // objects the functions received and can be examined afterwards.
    Variable b = IV2(3, 4);
    Variable result;
    Builtin::min(result, V2(10, 1), b);
    EXPECT_EQ(exact(result), "vec2: 3 1");
    EXPECT_EQ(exact(b), "ivec2: 3 4");
    Variable v = V3(1.5f, -2.5f, 0);
    Builtin::max(result, IV3(0, 0, 0), IV3(1, 1, 1));
    // Converting to ivec2 cuts towards zero, so 1.5 and -2.5 take part as 1 and -2, while v itself
    // must keep its floats.
    Builtin::min(result, IV2(9, 9), v);
    EXPECT_EQ(exact(result), "ivec2: 1 -2");
    EXPECT_EQ(exact(v), "vec3: 1.5 -2.5 0");
    Variable cellFree = V2(0.5f, 8);
    // Confirms the starting point: this vec2 has no cell, so widening it to double has to work
    // from the floats held in the variable.
    ASSERT_EQ(cellFree.data, nullptr);
    Builtin::max(result, DV2(1, 1), cellFree);
    EXPECT_EQ(exact(result), "dvec2: 1 8");
}

}  // namespace
}  // namespace Orvanel::LibraryTest

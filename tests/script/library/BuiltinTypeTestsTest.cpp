// Type tests and bit casts, run through the adapters that register them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "script/library/BuiltinLanguage.h"
#include "script/library/BuiltinTypeTests.h"
#include "tests/script/library/support/MathFixture.h"

namespace Orvanel::LibraryTest {
namespace {

using TypeTest = void (*)(Variable &, const Variable &);

// Pins how the built-ins that inspect a value's tag or bits behave. Arguments go through call(),
// which yields the result as text with its type in front, or the error message, so one string
// comparison covers type, value and failure. The tag tests are crossed with a list of values, the
// null tests run over shared rows, and the casts use a table of single arguments. A last loop
// feeds as_half into as_short to show that the two agree over the finite half patterns.
class TypeTestsTest : public MathTest {};

// Every test against one value of every tag: exactly the test of the
// value's own tag answers 1.
TEST_F(TypeTestsTest, EachTestAnswersOneForItsOwnTagOnly) {
    struct Test {
        TypeTest function;
        Variable::Type tag;
    };
    const std::vector<Test> tests = {
        {&Builtin::is_int, Variable::INT},          {&Builtin::is_long, Variable::LONG},
        {&Builtin::is_float, Variable::FLOAT},      {&Builtin::is_double, Variable::DOUBLE},
        {&Builtin::is_vec2, Variable::VEC2},        {&Builtin::is_vec3, Variable::VEC3},
        {&Builtin::is_vec4, Variable::VEC4},        {&Builtin::is_dvec2, Variable::DVEC2},
        {&Builtin::is_dvec3, Variable::DVEC3},      {&Builtin::is_dvec4, Variable::DVEC4},
        {&Builtin::is_ivec2, Variable::IVEC2},      {&Builtin::is_ivec3, Variable::IVEC3},
        {&Builtin::is_ivec4, Variable::IVEC4},      {&Builtin::is_mat4, Variable::MAT4},
        {&Builtin::is_dmat4, Variable::DMAT4},      {&Builtin::is_quat, Variable::QUAT},
        {&Builtin::is_string, Variable::STRING},    {&Builtin::is_user_class, Variable::USER_CLASS},
        {&Builtin::is_extern_class, Variable::EXTERN_CLASS},
    };
    // Only the tag matters to these tests, so three of these values get a bare tag and no object.
    Variable error, user, foreign, palette;
    error.setType(Variable::ERROR_STRING);
    user.setType(Variable::USER_CLASS);
    foreign.setType(Variable::EXTERN_CLASS);
    palette.setPalette(Palette{});
    const std::vector<Variable> values = {
        I(0),   L(0),         F(0),        D(0),         V2(0, 0),      V3(0, 0, 0),   V4(0, 0, 0, 0),
        DV2(0, 0), DV3(0, 0, 0), DV4(0, 0, 0, 0), IV2(0, 0), IV3(0, 0, 0), IV4(0, 0, 0, 0), M4(Math::mat4{}),
        DM4(Math::dmat4{}), Q(0, 0, 0, 1), S(""), G(), palette, user, foreign, error,
    };
    for (const Test &test : tests) {
        for (const Variable &value : values) {
            // Tags without a test in the table, such as ERROR_STRING, thereby expect 0 from all
            // the tests.
            const std::string expected = value.getType() == test.tag ? "int: 1" : "int: 0";
            EXPECT_EQ(call(test.function, {value}), expected)
                << "tag " << test.tag << " on " << Variable::typeNameOf(value.getType());
        }
    }
}

TEST_F(TypeTestsTest, NullIsTheIntZeroOrAnObjectThatIsGone) {
    Variable staleUser, staleExtern;
    // With -1 for both ids and no pointer these handles refer to no object, which is what makes
    // them count as null.
    staleUser.setUserClass(-1, -1, 0);
    staleExtern.setExternClass(-1, -1, 0);
    // Zero counts as null for the int tag alone: a long 0, a float 0 and an empty string all
    // answer 0.
    const std::vector<Row> rows = {
        {{I(0)}, "int: 1"},          {{I(1)}, "int: 0"},    {{I(-1)}, "int: 0"}, {{L(0)}, "int: 0"},
        {{F(0)}, "int: 0"},          {{S("")}, "int: 0"},   {{staleUser}, "int: 1"},
        {{staleExtern}, "int: 1"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(call(&Builtin::is_null, row.args), row.expected) << describe(row.args[0]);
        // is_deleted must agree with is_null on the same rows, the plain int 0 included.
        EXPECT_EQ(call(&Builtin::is_deleted, row.args), row.expected) << describe(row.args[0]);
    }
    // A stale handle is still an extern-class value.
    EXPECT_EQ(call(&Builtin::is_extern_class, {staleExtern}), "int: 1");
}

TEST_F(TypeTestsTest, BitCastsReinterpretWithoutConverting) {
    struct Case {
        TypeTest function;
        Variable arg;
        const char *expected;
    };
    // 1.0f has the bits 0x3F800000, which is 1065353216, and -0.0f has just the sign bit, the
    // lowest int. Halves come back as an unsigned 16-bit pattern in an int, so -2 is 0xC000 =
    // 49152 and not a negative number. The smallest half step is 2^-24: that gives 1, and 2^-25 is
    // cut to 0. 131072 is too large for a half and yields 0x4000, the pattern of 2. In the other
    // direction as_half ignores bits above the low 16 and reads 0x7C00 as 65536, not infinity.
    const std::vector<Case> cases = {
        {&Builtin::as_int, F(1.0f), "int: 1065353216"},
        {&Builtin::as_int, F(-0.0f), "int: -2147483648"},
        {&Builtin::as_float, I(1065353216), "float: 1"},
        {&Builtin::as_float, I(-1082130432), "float: -1"},
        {&Builtin::as_long, D(1.0), "long: 4607182418800017408"},
        {&Builtin::as_long, D(-2.0), "long: -4611686018427387904"},
        {&Builtin::as_double, L(4607182418800017408LL), "double: 1"},
        {&Builtin::as_double, L(0), "double: 0"},
        // halves: truncated, exponents not range-checked
        {&Builtin::as_short, F(1.0f), "int: 15360"},
        {&Builtin::as_short, F(-2.0f), "int: 49152"},
        {&Builtin::as_short, F(0.0f), "int: 0"},
        {&Builtin::as_short, F(-0.0f), "int: 32768"},
        {&Builtin::as_short, F(65504.0f), "int: 31743"},
        {&Builtin::as_short, F(std::ldexp(1.0f, -24)), "int: 1"},
        {&Builtin::as_short, F(std::ldexp(1.0f, -25)), "int: 0"},
        {&Builtin::as_short, F(-std::ldexp(1.0f, -30)), "int: 32768"},
        {&Builtin::as_short, F(131072.0f), "int: 16384"},
        {&Builtin::as_short, F(1.0014f), "int: 15361"},
        {&Builtin::as_half, I(15360), "float: 1"},
        {&Builtin::as_half, I(0x10000 + 15360), "float: 1"},
        {&Builtin::as_half, I(1), "float: 5.96046448e-08"},
        {&Builtin::as_half, I(0x3FF), "float: 6.09755516e-05"},
        {&Builtin::as_half, I(0x8000), "float: -0"},
        {&Builtin::as_half, I(0x7C00), "float: 65536"},
        {&Builtin::as_half, I(0x7FFF), "float: 131008"},
        {&Builtin::as_half, I(0xC000), "float: -2"},
        // one accepted type each, whatever converts
        {&Builtin::as_int, I(1), "error: as_int(): unknown type of argument (int)\n"},
        {&Builtin::as_int, D(1.0), "error: as_int(): unknown type of argument (double)\n"},
        {&Builtin::as_float, L(1), "error: as_float(): unknown type of argument (long)\n"},
        {&Builtin::as_float, F(1), "error: as_float(): unknown type of argument (float)\n"},
        {&Builtin::as_long, F(1), "error: as_long(): unknown type of argument (float)\n"},
        {&Builtin::as_double, I(1), "error: as_double(): unknown type of argument (int)\n"},
        {&Builtin::as_short, D(1.0), "error: as_short(): unknown type of argument (double)\n"},
        {&Builtin::as_half, S("1"), "error: as_half(): unknown type of argument (string)\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(call(c.function, {c.arg}), c.expected) << describe(c.arg);
}

// Every half pattern that is no NaN or infinity survives the round trip.
TEST_F(TypeTestsTest, HalfPatternsRoundTrip) {
    for (int bits = 0; bits < 0x10000; bits++) {
        // An exponent field of all ones marks infinity and NaN. Skipping it drops 1024 patterns
        // for each sign, leaving 63488 to check, with both zeros and the subnormals among them.
        if ((bits & 0x7C00) == 0x7C00) continue;
        const Variable half = run(&Builtin::as_half, {I(bits)});
        // Compares the patterns as ints, so 0x8000 must come back as 32768; a sign-extended result
        // would fail for the upper half of the range.
        ASSERT_EQ(run(&Builtin::as_short, {half}).getIntSafe(), bits);
    }
}

}  // namespace
}  // namespace Orvanel::LibraryTest

// Type constructors and conversions, run through the adapters that register
// them, so the result lands in the slot of the last argument.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "script/binding/ExternFunction.h"
#include "script/library/BuiltinConversions.h"
#include "tests/script/library/support/LibraryFixture.h"

namespace Orvanel::LibraryTest {
namespace {

// Runs the conversion natives on a real stack and compares what comes out as text. The call
// helpers wrap a native in its adapter, push the arguments, run it and describe the value left on
// top, or give the error text if it fails. Most tests are tables of arguments and expected texts
// fed to those helpers. Where printing would hide a difference, a test reads the payload, or calls
// the native directly with a Variable that receives the result.
class ConversionsTest : public LibraryTest {
protected:
    // Runs the adapter on the arguments (first on top, above a guard) and
    // answers the result's type info, or "error: " and the message.
    template <class Fn>
    std::string call(Fn function, const std::vector<Variable> &args) {
        std::unique_ptr<ExternFunctionBase> adapter(createExternRetFunction(function));
        return outcome([&] {
            const int entry = pushCall(args);
            adapter->run(&world, stack);
            // The call must consume its arguments and leave one result: from an entry of 7 with
            // three arguments the top ends at 5, and with one argument it does not move.
            EXPECT_EQ(stack.getTop(), entry - static_cast<int>(args.size()) + 1);
            // Catches a native that takes too many values or writes below its own slots.
            EXPECT_TRUE(guardIntact());
            return info(stack.top());
        });
    }
    template <class Fn>
    std::string call(Fn function, const Variable &arg) {
        return call(function, std::vector<Variable>{arg});
    }
};


TEST_F(ConversionsTest, ScalarsConvertByTheirTypes) {
    using B = void (*)(Variable &, const Variable &);
    struct Case {
        B function;
        Variable arg;
        const char *expected;
    };
    // Fractions are cut toward zero. NaN or a value out of range gives the lowest value of the
    // target: 2147483648.0f is one past the largest int and becomes -2147483648, while
    // 2147483647.9 is cut to one that fits. A long narrowed to int keeps its low 32 bits, so
    // 4294967297 gives 1. Integer text may have leading blanks and a 0x, 0b or 0o prefix, and
    // reading stops at the first character that does not fit. For float, exactly "inf" and "-inf"
    // mean 1e+09 and -1e+09; "INF" and " inf" give 0.
    const std::vector<Case> cases = {
        {&Builtin::intOf, D(3.99), "int: 3"},
        {&Builtin::intOf, D(-3.99), "int: -3"},
        {&Builtin::intOf, D(1e10), "int: -2147483648"},
        {&Builtin::intOf, D(-1e10), "int: -2147483648"},
        {&Builtin::intOf, D(NaN), "int: -2147483648"},
        {&Builtin::intOf, F(2147483648.0f), "int: -2147483648"},
        {&Builtin::intOf, D(2147483647.9), "int: 2147483647"},
        {&Builtin::intOf, D(-2147483648.9), "int: -2147483648"},
        {&Builtin::intOf, L(4294967297LL), "int: 1"},
        {&Builtin::intOf, L(-1), "int: -1"},
        {&Builtin::intOf, I(-7), "int: -7"},
        {&Builtin::intOf, S("0x1F"), "int: 31"},
        {&Builtin::intOf, S("0b101"), "int: 5"},
        {&Builtin::intOf, S("0o17"), "int: 15"},
        {&Builtin::intOf, S("  -12abc"), "int: -12"},
        {&Builtin::intOf, S("abc"), "int: 0"},
        {&Builtin::intOf, V3(1, 2, 3), "error: int(): can't convert vec3 to int\n"},
        {&Builtin::longOf, D(2.5), "long: 2"},
        {&Builtin::longOf, I(-5), "long: -5"},
        {&Builtin::longOf, D(1e19), "long: -9223372036854775808"},
        {&Builtin::longOf, F(-1e30f), "long: -9223372036854775808"},
        {&Builtin::longOf, D(NaN), "long: -9223372036854775808"},
        {&Builtin::longOf, D(-9223372036854775808.0), "long: -9223372036854775808"},
        {&Builtin::longOf, S("0xffffffffff"), "long: 1099511627775"},
        {&Builtin::longOf, S("-5000000000"), "long: -5000000000"},
        {&Builtin::longOf, Q(0, 0, 0, 1), "error: long(): can't convert quat to long\n"},
        {&Builtin::floatOf, I(16777217), "float: 1.67772e+07"},
        {&Builtin::floatOf, D(0.1), "float: 0.1"},
        {&Builtin::floatOf, S("inf"), "float: 1e+09"},
        {&Builtin::floatOf, S("-inf"), "float: -1e+09"},
        {&Builtin::floatOf, S("INF"), "float: 0"},
        {&Builtin::floatOf, S(" inf"), "float: 0"},
        {&Builtin::floatOf, S("2.5e1x"), "float: 25"},
        {&Builtin::floatOf, IV2(1, 2), "error: float(): can't convert ivec2 to float\n"},
        {&Builtin::doubleOf, S("1.5e2"), "double: 150"},
        {&Builtin::doubleOf, S("inf"), "double: 1e+09"},
        {&Builtin::doubleOf, S("-inf"), "double: -1e+09"},
        {&Builtin::doubleOf, F(0.5f), "double: 0.5"},
        {&Builtin::doubleOf, L(1LL << 53), "double: 9.0072e+15"},
        {&Builtin::doubleOf, G(), "error: double(): can't convert guid to double\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(call(c.function, c.arg), c.expected) << info(c.arg);
}

// Exactness that the printed forms hide.
TEST_F(ConversionsTest, NumbersKeepTheirExactValues) {
    Variable result;
    // 16777217 is 2^24 + 1, which a float cannot hold; it lies halfway between two floats and
    // rounds to the even one, 16777216.
    Builtin::floatOf(result, L(16777217));
    EXPECT_EQ(result.scalar.f, 16777216.0f);
    // Widening keeps the error of the float, so the result is not the double 0.1.
    Builtin::doubleOf(result, F(0.1f));
    EXPECT_EQ(result.payload.d, static_cast<double>(0.1f));
    // The same limit for double: 2^53 + 1 rounds to 2^53.
    Builtin::doubleOf(result, L(9007199254740993LL));
    EXPECT_EQ(result.payload.d, 9007199254740992.0);
    // The literal is already rounded to 2^53 when it is compiled, so the conversion itself must
    // lose nothing.
    Builtin::longOf(result, D(9007199254740993.0));
    EXPECT_EQ(result.payload.l, 9007199254740992LL);
    Builtin::floatOf(result, S("inf"));
    EXPECT_EQ(result.scalar.f, 1e9f);
    // Compared with the parser and not with the literal 0.1, so the test asks only that both read
    // the text alike.
    Builtin::doubleOf(result, S("0.1"));
    EXPECT_EQ(result.payload.d, String::atod("0.1"));
}

TEST_F(ConversionsTest, VectorsFromOneValue) {
    using B = void (*)(Variable &, const Variable &);
    struct Case {
        B function;
        Variable arg;
        const char *expected;
    };
    // One number fills all components, converted as the scalar tests show. A longer target gets 0
    // for a missing z and 1 for a missing w, so V2(1, 2) becomes 1 2 0 1; a shorter one drops the
    // tail. A quat converts to vec4 but not to vec2, dvec4 or ivec4. Text needs at least as many
    // numbers as the target has components: "1 2" is refused for vec3, while "1 2 3 4" gives 1 2
    // 3.
    const std::vector<Case> cases = {
        {&Builtin::vec3Of, I(2), "vec3: 2 2 2"},
        {&Builtin::vec4Of, D(0.5), "vec4: 0.5 0.5 0.5 0.5"},
        {&Builtin::dvec2Of, L(-3), "dvec2: -3 -3"},
        {&Builtin::ivec4Of, F(-2.7f), "ivec4: -2 -2 -2 -2"},
        {&Builtin::ivec2Of, D(1e12), "ivec2: -2147483648 -2147483648"},
        {&Builtin::vec4Of, V2(1, 2), "vec4: 1 2 0 1"},
        {&Builtin::vec4Of, IV2(1, 2), "vec4: 1 2 0 1"},
        {&Builtin::dvec4Of, DV2(1, 2), "dvec4: 1 2 0 1"},
        {&Builtin::ivec4Of, V3(1.5f, 2.5f, -3.5f), "ivec4: 1 2 -3 1"},
        {&Builtin::ivec3Of, V2(1.9f, 2.9f), "ivec3: 1 2 0"},
        {&Builtin::vec2Of, V4(1, 2, 3, 4), "vec2: 1 2"},
        {&Builtin::vec3Of, DV4(1, 2, 3, 4), "vec3: 1 2 3"},
        {&Builtin::dvec3Of, IV4(5, 6, 7, 8), "dvec3: 5 6 7"},
        {&Builtin::ivec2Of, DV3(-1.5, 2.5, 9), "ivec2: -1 2"},
        {&Builtin::dvec4Of, V4(1, 2, 3, 4), "dvec4: 1 2 3 4"},
        {&Builtin::vec4Of, Q(1, 2, 3, 4), "vec4: 1 2 3 4"},
        {&Builtin::vec2Of, Q(1, 2, 3, 4), "error: vec2(): can't convert quat to vec2\n"},
        {&Builtin::dvec4Of, Q(1, 2, 3, 4), "error: dvec4(): can't convert quat to dvec4\n"},
        {&Builtin::ivec4Of, Q(1, 2, 3, 4), "error: ivec4(): can't convert quat to ivec4\n"},
        {&Builtin::vec3Of, S("1 2"), "error: vec3(): can't convert string to vec3\n"},
        {&Builtin::vec3Of, S("1 2 3 4"), "vec3: 1 2 3"},
        {&Builtin::vec2Of, S(" 1.5\t-2"), "vec2: 1.5 -2"},
        {&Builtin::dvec4Of, S("1 2 3 0.25"), "dvec4: 1 2 3 0.25"},
        {&Builtin::ivec2Of, S("0x10 -3"), "ivec2: 16 -3"},
        {&Builtin::ivec4Of, S("1 2 3"), "error: ivec4(): can't convert string to ivec4\n"},
        {&Builtin::dvec2Of, S(""), "error: dvec2(): can't convert string to dvec2\n"},
        {&Builtin::vec3Of, M4(Math::mat4()), "error: vec3(): can't convert mat4 to vec3\n"},
        {&Builtin::dvec3Of, DM4(Math::dmat4()), "error: dvec3(): can't convert dmat4 to dvec3\n"},
        {&Builtin::ivec3Of, G(), "error: ivec3(): can't convert guid to ivec3\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(call(c.function, c.arg), c.expected) << info(c.arg);
}

// A three-component result keeps its hidden element 0, whatever the slot held.
TEST_F(ConversionsTest, ThreeComponentResultsClearTheirHiddenElement) {
    // The argument's slot becomes the result's slot, so the 4 in w would show through if the
    // conversion wrote only x, y and z.
    pushCall({V4(1, 2, 3, 4)});
    std::unique_ptr<ExternFunctionBase> adapter(createExternRetFunction(&Builtin::vec3Of));
    adapter->run(&world, stack);
    EXPECT_EQ(stack.top().payload.v3.w, 0.0f);
    pushCall({IV4(1, 2, 3, 4)});
    adapter.reset(createExternRetFunction(&Builtin::ivec3Of));
    adapter->run(&world, stack);
    EXPECT_EQ(stack.top().payload.iv3.w, 0);
    Variable result;
    Builtin::dvec3Of(result, DV4(1, 2, 3, 4));
    EXPECT_EQ(result.getDVec3Safe().w, 0.0);
    Builtin::vec3(result, 1, 2, 3);
    EXPECT_EQ(result.payload.v3.w, 0.0f);
}

TEST_F(ConversionsTest, VectorsFromComponents) {
    EXPECT_EQ(call(&Builtin::vec2, {I(1), D(2.5)}), "vec2: 1 2.5");
    EXPECT_EQ(call(&Builtin::vec3, {I(1), L(2), F(3)}), "vec3: 1 2 3");
    EXPECT_EQ(call(&Builtin::vec4, {I(1), I(2), I(3), I(4)}), "vec4: 1 2 3 4");
    EXPECT_EQ(call(&Builtin::dvec2, {D(0.125), I(-1)}), "dvec2: 0.125 -1");
    EXPECT_EQ(call(&Builtin::dvec3, {I(1), I(2), I(3)}), "dvec3: 1 2 3");
    EXPECT_EQ(call(&Builtin::dvec4, {I(1), I(2), I(3), D(4.5)}), "dvec4: 1 2 3 4.5");
    // The text "abc" gives 3 here, although intOf reads it as 0: components pass through the
    // adapter's int getter and not through the text conversion.
    EXPECT_EQ(call(&Builtin::ivec2, {D(1.9), S("abc")}), "ivec2: 1 3");
    // 4294967298 is 2^32 + 2, and its low 32 bits are 2.
    EXPECT_EQ(call(&Builtin::ivec3, {I(1), L(4294967298LL), F(-3.9f)}), "ivec3: 1 2 -3");
    EXPECT_EQ(call(&Builtin::ivec4, {I(1), I(2), I(3), I(4)}), "ivec4: 1 2 3 4");
    // Components fail in the adapter's getters.
    EXPECT_EQ(call(&Builtin::vec2, {S("1"), I(2)}), "error: Variable::getFloatSafe(): can't convert string to float\n");
    EXPECT_EQ(call(&Builtin::dvec3, {I(1), V2(1, 2), I(3)}),
              "error: Variable::getDoubleSafe(): can't convert vec2 to double\n");
    // A bad value in the last place still fails the whole call.
    EXPECT_EQ(call(&Builtin::ivec4, {I(1), I(2), I(3), Q(0, 0, 0, 1)}),
              "error: Variable::getIntSafe(): can't convert quat to int\n");
}

TEST_F(ConversionsTest, FourthComponentAfterAThreeComponentVector) {
    // The source vector may be vec3 or dvec3 for either target; the second argument becomes w.
    EXPECT_EQ(call(&Builtin::vec4Extend, {DV3(1, 2, 3), I(4)}), "vec4: 1 2 3 4");
    EXPECT_EQ(call(&Builtin::vec4Extend, {V3(1, 2, 3), D(0.5)}), "vec4: 1 2 3 0.5");
    EXPECT_EQ(call(&Builtin::dvec4Extend, {V3(1, 2, 3), I(4)}), "dvec4: 1 2 3 4");
    EXPECT_EQ(call(&Builtin::dvec4Extend, {DV3(1, 2, 3), D(0.25)}), "dvec4: 1 2 3 0.25");
    // Nothing but those two types is accepted, not even a vec4 for a vec4 or an ivec3 with its
    // three components. The messages name the function vec4(), not vec4Extend.
    EXPECT_EQ(call(&Builtin::vec4Extend, {V4(1, 2, 3, 4), I(5)}), "error: vec4(): can't convert vec4 to vec4\n");
    EXPECT_EQ(call(&Builtin::vec4Extend, {IV3(1, 2, 3), I(5)}), "error: vec4(): can't convert ivec3 to vec4\n");
    EXPECT_EQ(call(&Builtin::dvec4Extend, {V2(1, 2), I(5)}), "error: dvec4(): can't convert vec2 to dvec4\n");
    EXPECT_EQ(call(&Builtin::dvec4Extend, {I(1), I(5)}), "error: dvec4(): can't convert int to dvec4\n");
}

TEST_F(ConversionsTest, StringOfOneValue) {
    Math::mat4 m;
    for (int i = 0; i < 16; i++) m[i] = static_cast<float>(i);
    Math::dmat4 dm;
    // Twelve elements are set, three for each group of four in the text. The fourth of each group
    // is supplied as 0, 0, 0 and 1, so dm[3], which is 3.5, is printed fifth.
    for (int i = 0; i < 12; i++) dm[i] = i + 0.5;
    struct Case {
        Variable arg;
        const char *expected;
    };
    // Floating values print with six significant digits, so 1234567.0 turns into 1.23457e+06;
    // components are joined by single blanks.
    const std::vector<Case> cases = {
        {I(-42), "-42"},
        {L(-5000000000LL), "-5000000000"},
        {F(1.0f), "1"},
        {F(0.1f), "0.1"},
        {D(1234567.0), "1.23457e+06"},
        {D(0.1), "0.1"},
        {V2(1, 2), "1 2"},
        {V3(1, 2.5f, 3), "1 2.5 3"},
        {V4(1, 2, 3, 4), "1 2 3 4"},
        {DV2(1, 2), "1 2"},
        {DV3(-1, 0, 1e-7), "-1 0 1e-07"},
        {DV4(1, 2, 3, 4), "1 2 3 4"},
        {IV2(-1, 2), "-1 2"},
        {IV3(1, 2, 3), "1 2 3"},
        {IV4(1, 2, 3, -4), "1 2 3 -4"},
        {M4(Math::mat4()), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
        {DM4(Math::dmat4()), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
        {M4(m), "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"},
        {DM4(dm), "0.5 1.5 2.5 0 3.5 4.5 5.5 0 6.5 7.5 8.5 0 9.5 10.5 11.5 1"},
        {Q(0, 0, 0.5f, 1), "0 0 0.5 1"},
        {S("same text"), "same text"},
        {S(""), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(&Builtin::stringOf, c.arg), std::string("string: \"") + c.expected + "\"") << info(c.arg);
    EXPECT_EQ(call(&Builtin::stringOf, G()), "error: string(): can't convert guid to string\n");
}

TEST_F(ConversionsTest, StringWithAPrecisionOrARadix) {
    struct Case {
        Variable arg;
        // A radix for integer values and a precision for floating ones.
        int n;
        const char *expected;  // a text, or the whole error
    };
    // Radix 16, 2 and 8 add the prefixes 0x, 0b and 0o; others add none, so 35 in radix 3 is 1022
    // (27 + 6 + 2). Radix 1 and 17 give an empty text, and an ivec2 then leaves just the blank
    // between its parts. In radix 16 a negative number shows its bits, in radix 10 its sign. For
    // floating values the precision is not a plain count of decimals: 3.14159 with 2 gives 3.14,
    // but 12345.678 with 4 gives 12345.68. A precision of -1 gives the default form, and strings
    // ignore the number.
    const std::vector<Case> cases = {
        {I(255), 16, "0xff"},
        {I(5), 2, "0b101"},
        {I(8), 8, "0o10"},
        {I(-1), 16, "0xffffffff"},
        {I(-1), 10, "-1"},
        {I(35), 3, "1022"},
        {I(7), 1, ""},
        {I(7), 17, ""},
        {L(-1), 16, "0xffffffffffffffff"},
        {L(5000000000LL), 10, "5000000000"},
        {D(3.14159), 2, "3.14"},
        {D(12345.678), 4, "12345.68"},
        {D(0.00001), 3, "0.000"},
        {D(2.5), 0, "2"},
        {D(0.1), -1, "0.1"},
        {D(0.1), 17, "0.10000000000000001"},
        {D(1.0 / 3.0), 9, "0.333333333"},
        {F(0.1f), 9, "0.100000001"},
        {V3(1, 2, 3), 1, "1.0 2.0 3.0"},
        {V2(0.5f, -0.25f), 2, "0.50 -0.25"},
        {Q(0, 0, 0, 1), 1, "0.0 0.0 0.0 1.0"},
        {DV2(1.5, 2), 3, "1.500 2.000"},
        {DV4(1, 2, 3, 4), 0, "1 2 3 4"},
        {IV3(255, 16, 1), 16, "0xff 0x10 0x1"},
        {IV2(1, 2), 1, " "},
        {S("text"), 16, "text"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(&Builtin::stringWith, {c.arg, I(c.n)}), std::string("string: \"") + c.expected + "\"")
            << info(c.arg) << " " << c.n;
    // Matrices convert with stringOf but are refused once a precision is given.
    EXPECT_EQ(call(&Builtin::stringWith, {M4(Math::mat4()), I(3)}), "error: string(): can't convert mat4 to string\n");
    EXPECT_EQ(call(&Builtin::stringWith, {DM4(Math::dmat4()), I(3)}),
              "error: string(): can't convert dmat4 to string\n");
    EXPECT_EQ(call(&Builtin::stringWith, {G(), I(3)}), "error: string(): can't convert guid to string\n");
    // The second argument is fetched by the adapter's int getter, so the message names the getter
    // and not string().
    EXPECT_EQ(call(&Builtin::stringWith, {I(1), V2(1, 2)}),
              "error: Variable::getIntSafe(): can't convert vec2 to int\n");
}

}  // namespace
}  // namespace Orvanel::LibraryTest

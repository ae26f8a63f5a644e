// Free-function adapters on a raw VM stack: every parameter and result
// conversion, the pop order, failures part-way, the result-slot aliasing of
// ExternRetFunction, default-argument texts and clones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/OGUID.h"
#include "script/binding/ExternFunction.h"
#include "tests/script/binding/support/StackCall.h"

using namespace Orvanel;
using namespace Orvanel::BindingTest;

namespace {

// What the last native function saw.
std::string observed;
// Counts native calls for the part-way failure check. It is file-wide because a lambda passed as a
// plain function pointer can't capture, so that check sets it back to 0 before each row.
int calls = 0;

// Formats with %g, which drops trailing zeros and keeps six significant digits: 3.0 becomes "3"
// and 0.25 stays "0.25". The expected texts depend on this form.
std::string text(double value) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}
// Joins the first count elements with single spaces, adding the space before each element but the
// first. The caller passes the count because the three-component vectors are also filled with a
// fourth element, which must not show up in the text.
template <class V>
std::string components(const V &value, int count) {
    std::string out;
    for (int i = 0; i < count; i++) out += (i ? " " : "") + text(value[i]);
    return out;
}

// A scoped enumeration does not convert to int by itself, so the native function that reports it
// needs a cast. AUTO is 2, a value that can't be mistaken for a bool.
enum class Mode { OFF = 0, ON = 1, AUTO = 2 };

// The makers from here on return a closure that holds its value by copy. A table row can therefore
// be built long before a stack slot exists and be applied to whatever Variable it is handed.
Setter intValue(int value) {
    return [value](Variable &v) { v.setInt(value); };
}
// Stores the 64-bit type, so a row can carry bits above the low 32, such as 0x100000005.
Setter longValue(int64_t value) {
    return [value](Variable &v) { v.setLong(value); };
}
Setter floatValue(float value) {
    return [value](Variable &v) { v.setFloat(value); };
}
Setter doubleValue(double value) {
    return [value](Variable &v) { v.setDouble(value); };
}
// The closure owns the text, so the pointer given to setString is valid whenever the setter runs.
// It is passed as a C string, so a zero byte inside the text would end it early.
Setter stringValue(std::string value) {
    return [value](Variable &v) { v.setString(value.c_str()); };
}
// Assigns the three components by name, so a caller need not supply the fourth element that the
// brace-initialised vec3 values in this file carry.
Setter vec3Value(float x, float y, float z) {
    return [=](Variable &v) {
        Math::vec3 value;
        value.x = x, value.y = y, value.z = z;
        v.setVec3(value);
    };
}

// One row of the parameter table. It holds a factory and not an adapter because rows are copied
// into the test parameters, while each run has to own and delete its own adapter.
struct ParameterCase {
    const char *name;
    std::function<ExternFunctionBase *()> make;
    Setter argument;
    std::string expected;  // what the native function saw, or the message thrown
};

// One-parameter native functions that report what they received.
std::vector<ParameterCase> parameterCases() {
    // Holds 0.5, 1.5, 2.5 and 3.5, all different and exact in binary, so a swapped or dropped
    // element changes the text.
    Math::dvec4 d4;
    for (int i = 0; i < 4; i++) d4.v[i] = 0.5 + i;
    // Each element holds its own index, so reading m[0] and m[15] as "0 15" shows that both ends
    // of the matrix arrived in place.
    Math::mat4 m;
    for (int i = 0; i < 16; i++) m.m[i] = static_cast<float>(i);
    // This matrix is filled through twelve elements in steps of 0.5, so m[1] is 0.5 and the last
    // one filled, m[11], is 5.5.
    Math::dmat4 dm;
    for (int i = 0; i < 12; i++) dm.m[i] = i * 0.5;
    // Sets two channels and leaves the rest at their defaults. The row that uses it also reads
    // green, which must still be 0.
    Palette palette;
    palette.red = 0.25f;
    palette.rose = 0.75f;
    // The expected text is taken from this same object, so the row checks that the guid arrives
    // unchanged and does not fix its spelling.
    OGUID guid;
    guid.generate("name");
    const std::string longText(300, 'x');

    // The unary plus turns a captureless lambda into a function pointer, from which the adapter's
    // parameter types can be deduced. Narrowing rows keep the low bits: 300 - 256 is 44 for char,
    // 70000 - 65536 is 4464 for short, and 0x100000005 leaves 5 for int. Floating values drop
    // their fraction toward zero, so -2.9 gives -2 and not -3.
    return {
        {"int from int", [] { return createExternFunction(+[](int v) { observed = std::to_string(v); }); },
         intValue(-7), "-7"},
        {"int from float truncates", [] { return createExternFunction(+[](int v) { observed = std::to_string(v); }); },
         floatValue(-2.9f), "-2"},
        {"int from long keeps the low bits",
         [] { return createExternFunction(+[](int v) { observed = std::to_string(v); }); }, longValue(0x100000005LL),
         "5"},
        {"int from string is its length",
         [] { return createExternFunction(+[](int v) { observed = std::to_string(v); }); }, stringValue("abcd"), "4"},
        {"unsigned int keeps the bits",
         [] { return createExternFunction(+[](unsigned int v) { observed = std::to_string(v); }); }, intValue(-1),
         "4294967295"},
        {"char takes the low 8 bits",
         [] { return createExternFunction(+[](char v) { observed = std::to_string(v); }); }, intValue(300), "44"},
        {"unsigned char takes the low 8 bits",
         [] { return createExternFunction(+[](unsigned char v) { observed = std::to_string(v); }); }, intValue(-1),
         "255"},
        {"short takes the low 16 bits",
         [] { return createExternFunction(+[](short v) { observed = std::to_string(v); }); }, intValue(70000), "4464"},
        {"unsigned short takes the low 16 bits",
         [] { return createExternFunction(+[](unsigned short v) { observed = std::to_string(v); }); }, intValue(-1),
         "65535"},
        {"long long from int sign-extends",
         [] { return createExternFunction(+[](long long v) { observed = std::to_string(v); }); }, intValue(-5), "-5"},
        {"long long from double truncates",
         [] { return createExternFunction(+[](long long v) { observed = std::to_string(v); }); }, doubleValue(-3.7),
         "-3"},
        {"unsigned long long takes the same 64 bits",
         [] { return createExternFunction(+[](unsigned long long v) { observed = std::to_string(v); }); }, intValue(-1),
         "18446744073709551615"},
        {"long long from long", [] { return createExternFunction(+[](long long v) { observed = std::to_string(v); }); },
         longValue(1LL << 40), "1099511627776"},
        {"enumeration from int",
         [] { return createExternFunction(+[](Mode v) { observed = std::to_string(static_cast<int>(v)); }); },
         intValue(2), "2"},
        {"float from int", [] { return createExternFunction(+[](float v) { observed = text(v); }); }, intValue(3), "3"},
        {"float from double", [] { return createExternFunction(+[](float v) { observed = text(v); }); },
         doubleValue(0.25), "0.25"},
        {"double from float", [] { return createExternFunction(+[](double v) { observed = text(v); }); },
         floatValue(1.5f), "1.5"},
        {"double from long", [] { return createExternFunction(+[](double v) { observed = text(v); }); }, longValue(7),
         "7"},
        {"const vec2 &", [] { return createExternFunction(+[](const Math::vec2 &v) { observed = components(v, 2); }); },
         [](Variable &v) {
             v.setVec2(Math::vec2{{{1, 2}}});
         },
         "1 2"},
        {"const vec3 &", [] { return createExternFunction(+[](const Math::vec3 &v) { observed = components(v, 3); }); },
         vec3Value(1, 2, 3), "1 2 3"},
        {"vec3 by value", [] { return createExternFunction(+[](Math::vec3 v) { observed = components(v, 3); }); },
         vec3Value(4, 5, 6), "4 5 6"},
        {"const vec4 &", [] { return createExternFunction(+[](const Math::vec4 &v) { observed = components(v, 4); }); },
         [](Variable &v) {
             v.setVec4(Math::vec4{{{1, 2, 3, 4}}});
         },
         "1 2 3 4"},
        {"const dvec2 &",
         [] { return createExternFunction(+[](const Math::dvec2 &v) { observed = components(v, 2); }); },
         [](Variable &v) {
             v.setDVec2(Math::dvec2{{{0.5, 1.5}}});
         },
         "0.5 1.5"},
        {"const dvec3 &",
         [] { return createExternFunction(+[](const Math::dvec3 &v) { observed = components(v, 3); }); },
         [](Variable &v) {
             // The fourth initialiser fills the extra element of the three-component type. The
             // native function reads three, so it does not appear in the expected text.
             v.setDVec3(Math::dvec3{{{0.5, 1.5, 2.5, 0}}});
         },
         "0.5 1.5 2.5"},
        {"const dvec4 &",
         [] { return createExternFunction(+[](const Math::dvec4 &v) { observed = components(v, 4); }); },
         [d4](Variable &v) { v.setDVec4(d4); }, "0.5 1.5 2.5 3.5"},
        {"const ivec2 &",
         [] { return createExternFunction(+[](const Math::ivec2 &v) { observed = components(v, 2); }); },
         [](Variable &v) {
             v.setIVec2(Math::ivec2{{{-1, 2}}});
         },
         "-1 2"},
        {"const ivec3 &",
         [] { return createExternFunction(+[](const Math::ivec3 &v) { observed = components(v, 3); }); },
         [](Variable &v) {
             v.setIVec3(Math::ivec3{{{-1, 2, -3, 0}}});
         },
         "-1 2 -3"},
        {"const ivec4 &",
         [] { return createExternFunction(+[](const Math::ivec4 &v) { observed = components(v, 4); }); },
         [](Variable &v) {
             v.setIVec4(Math::ivec4{{{1, 2, 3, 4}}});
         },
         "1 2 3 4"},
        {"const mat4 &",
         [] {
             return createExternFunction(+[](const Math::mat4 &v) { observed = text(v.m[0]) + " " + text(v.m[15]); });
         },
         [m](Variable &v) { v.setMat4(m); }, "0 15"},
        {"const dmat4 &",
         [] {
             return createExternFunction(+[](const Math::dmat4 &v) { observed = text(v.m[1]) + " " + text(v.m[11]); });
         },
         [dm](Variable &v) { v.setDMat4(dm); }, "0.5 5.5"},
        {"const quat &", [] { return createExternFunction(+[](const Math::quat &v) { observed = components(v, 4); }); },
         [](Variable &v) {
             v.setQuat(Math::quat{{{0, 0, 1, 0}}});
         },
         "0 0 1 0"},
        {"const char * from string",
         [] { return createExternFunction(+[](const char *v) { observed = v ? v : "null"; }); }, stringValue("hello"),
         "hello"},
        {"const char * from int 0 is null",
         [] { return createExternFunction(+[](const char *v) { observed = v ? v : "null"; }); }, intValue(0), "null"},
        {"const char * from int 5 fails",
         [] { return createExternFunction(+[](const char *v) { observed = v ? v : "null"; }); }, intValue(5),
         "Variable::getStringSafe(): can't convert int to string\n"},
        {"const String & from string",
         [] {
             // Reports text and size together, so a String whose stored length disagreed with its
             // characters would fail: "hi" must give "hi/2".
             return createExternFunction(
                 +[](const String &v) { observed = std::string(v.get()) + "/" + std::to_string(v.size()); });
         },
         stringValue("hi"), "hi/2"},
        {"const String & from int 0 is empty",
         [] {
             // The int 0 gives a null const char *, but a String parameter must turn it into a
             // usable empty text of size 0, hence "/0".
             return createExternFunction(
                 +[](const String &v) { observed = std::string(v.get()) + "/" + std::to_string(v.size()); });
         },
         intValue(0), "/0"},
        {"const String & longer than its inner buffer",
         [] { return createExternFunction(+[](const String &v) { observed = std::to_string(v.size()); }); },
         stringValue(longText), "300"},
        {"const Variable & is the slot unconverted",
         [] { return createExternFunction(+[](const Variable &v) { observed = info(v); }); }, longValue(9), "long: 9"},
        {"const Palette & from a palette value",
         [] {
             return createExternFunction(
                 +[](const Palette &v) { observed = text(v.red) + " " + text(v.rose) + " " + text(v.green); });
         },
         [palette](Variable &v) { v.setPalette(palette); }, "0.25 0.75 0"},
        {"const Palette & from an int is the default palette",
         [] {
             return createExternFunction(+[](const Palette &v) {
                 // Compares addresses, not contents: the parameter must refer to the shared
                 // default palette itself, and a fresh palette full of zeros would report "other".
                 observed = &v == &ExternConvert::defaultPalette() ? "default" : "other";
                 // Adds a "!" for each channel that isn't zero. If something had written to the
                 // shared palette, the text would become "default!" or longer and no longer match.
                 for (float c : v.v) observed += c == 0.0f ? "" : "!";
             });
         },
         intValue(7), "default"},
        {"const OGUID & from a guid value",
         [] { return createExternFunction(+[](const OGUID &v) { observed = v.getString(); }); },
         [guid](Variable &v) { v.setGUID(guid); }, guid.getString()},
        {"const OGUID & from anything else is the empty one",
         [] {
             // Checks identity with the shared empty guid. The argument is a string that looks
             // like the start of a guid, so the row also shows that a string is not parsed into
             // one.
             return createExternFunction(+[](const OGUID &v) { observed = &v == &OGUID::empty ? "empty" : "other"; });
         },
         stringValue("guid://"), "empty"},
    };
}

class ParameterConversion : public testing::TestWithParam<ParameterCase> {};

// Builds the row's adapter, calls it with the single argument and compares what the native
// function recorded. Rows that must fail take the same path, with the thrown message standing in
// for the record.
TEST_P(ParameterConversion, ReachesTheNativeFunction) {
    const ParameterCase &row = GetParam();
    std::unique_ptr<ExternFunctionBase> function(row.make());
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->get_num_args(), 1);
    // The record is shared by the whole program, so a text left by an earlier row could make this
    // one pass without a call. The marker rules that out.
    observed = "not called";
    std::string result;
    // The failures expected here are thrown as plain const char * messages, so the handler must
    // catch that type; a std::exception handler would not see them.
    try {
        result = callAndCheck(*function, {row.argument});
    } catch (const char *message) {
        observed = message;
    }
    EXPECT_EQ(observed, row.expected);
    // The result stays empty when the call threw, so the void result is checked just for rows that
    // returned. A row whose record is already wrong is skipped here, as it has been reported
    // above.
    if (observed == row.expected && result.size()) {
        EXPECT_EQ(result, "int: 0") << "a void function leaves the int 0";
    }
}

// The table is built by a function call at registration, and the generator below names each row
// after its text instead of its index.
INSTANTIATE_TEST_SUITE_P(EveryParameterType, ParameterConversion, testing::ValuesIn(parameterCases()),
                         [](const testing::TestParamInfo<ParameterCase> &info) {
                             std::string name;
                             // GoogleTest accepts letters, digits and underscores in a parameter
                             // name, so other characters become underscores: "vec3 by value" turns
                             // into "vec3_by_value". Two row names that differ just in punctuation
                             // would collide, and GoogleTest requires names to be unique.
                             for (const char *c = info.param.name; *c; c++) name += isalnum(*c) ? *c : '_';
                             return name;
                         });

// The bool rule reads the raw 32-bit field only where it holds the value.
TEST(BoolParameter, FollowsTheValueNotTheRawField) {
    struct Row {
        const char *name;
        Setter value;
        const char *expected;
    };
    // Double 1.0 and long 2^32 both have zero low 32 bits, so a rule that looked at those alone
    // would call them false. Float -0.0 goes the other way: it equals zero, but its sign bit makes
    // the raw field non-zero, and the expected answer is true. A vec3 has no int form, so it fails
    // with the int getter's message.
    const Row rows[] = {
        {"int 0", intValue(0), "false"},
        {"int 2", intValue(2), "true"},
        {"float 0.0", floatValue(0.0f), "false"},
        {"float 0.5", floatValue(0.5f), "true"},
        {"float -0.0", floatValue(-0.0f), "true"},
        {"double 1.0", doubleValue(1.0), "true"},
        {"double 0.0", doubleValue(0.0), "false"},
        {"long 2^32", longValue(1LL << 32), "true"},
        {"long 0", longValue(0), "false"},
        {"empty string", stringValue(""), "false"},
        {"string", stringValue("x"), "true"},
        {"vec3", vec3Value(1, 0, 0), "Variable::getIntSafe(): can't convert vec3 to int\n"},
    };
    // One adapter serves all rows, so this also shows that a call, even one that threw, leaves
    // nothing behind that alters the next.
    std::unique_ptr<ExternFunctionBase> function(
        createExternFunction(+[](bool v) { observed = v ? "true" : "false"; }));
    for (const Row &row : rows) {
        observed = "not called";
        try {
            // The returned text is ignored, because what matters is the bool the native function
            // saw or the message that replaced it.
            callAndCheck(*function, {row.value});
        } catch (const char *message) {
            observed = message;
        }
        EXPECT_EQ(observed, row.expected) << row.name;
    }
}

// One row of the result table: a factory for an adapter without parameters, and the type and value
// its result slot must show afterwards.
struct ResultCase {
    const char *name;
    std::function<ExternFunctionBase *()> make;
    std::string expected;  // type info of the result slot
};

// Returns a reference to a static, so the object is still alive when the adapter reads it after
// the call. The address of this function is passed directly, which keeps the const reference in
// the declared result type.
const Math::vec3 &storedVec3() {
    static const Math::vec3 value{{{7, 8, 9, 0}}};
    return value;
}
// The same arrangement for String: the referenced text must outlive the call that returns it.
const String &storedText() {
    static const String value("kept");
    return value;
}
// The value is set by a method call and not by a constructor, so an immediately called lambda
// prepares it. A function-local static runs that lambda once, on first use.
const Variable &storedVariable() {
    static Variable value = [] {
        Variable v;
        v.setDouble(0.5);
        return v;
    }();
    return value;
}

// Narrow results widen to int by their own signedness: char 200 has the bits of 200 - 256, so -56
// where char is signed, while unsigned char stays 200. Unsigned int and unsigned long long keep
// their bits and read as signed, so both maximum values show as -1. A null const char * must give
// an empty string, not a null or an error.
std::vector<ResultCase> resultCases() {
    return {
        {"void", [] { return createExternFunction(+[]() {}); }, "int: 0"},
        {"bool", [] { return createExternFunction(+[]() { return true; }); }, "int: 1"},
        {"char sign-extends", [] { return createExternFunction(+[]() { return static_cast<char>(200); }); },
         "int: -56"},
        {"short sign-extends", [] { return createExternFunction(+[]() { return static_cast<short>(-2); }); },
         "int: -2"},
        {"unsigned char zero-extends",
         [] { return createExternFunction(+[]() { return static_cast<unsigned char>(200); }); }, "int: 200"},
        {"unsigned short zero-extends",
         [] { return createExternFunction(+[]() { return static_cast<unsigned short>(65535); }); }, "int: 65535"},
        {"int", [] { return createExternFunction(+[]() { return -7; }); }, "int: -7"},
        {"unsigned int keeps its bits", [] { return createExternFunction(+[]() { return 4294967295u; }); }, "int: -1"},
        {"enumeration", [] { return createExternFunction(+[]() { return Mode::AUTO; }); }, "int: 2"},
        {"long long", [] { return createExternFunction(+[]() { return -(1LL << 40); }); }, "long: -1099511627776"},
        {"unsigned long long keeps its bits",
         [] { return createExternFunction(+[]() { return 18446744073709551615ULL; }); }, "long: -1"},
        {"float", [] { return createExternFunction(+[]() { return 1.5f; }); }, "float: 1.5"},
        {"double", [] { return createExternFunction(+[]() { return 2.25; }); }, "double: 2.25"},
        {"vec2", [] { return createExternFunction(+[]() {
                          return Math::vec2{{{1, 2}}};
                      }); }, "vec2: 1 2"},
        {"vec3", [] { return createExternFunction(+[]() {
                          return Math::vec3{{{1, 2, 3, 0}}};
                      }); }, "vec3: 1 2 3"},
        {"const vec3 &", [] { return createExternFunction(&storedVec3); }, "vec3: 7 8 9"},
        {"vec4", [] { return createExternFunction(+[]() {
                          return Math::vec4{{{1, 2, 3, 4}}};
                      }); }, "vec4: 1 2 3 4"},
        {"dvec2", [] { return createExternFunction(+[]() {
                           return Math::dvec2{{{0.5, 1}}};
                       }); }, "dvec2: 0.5 1"},
        {"dvec3", [] { return createExternFunction(+[]() {
                           // The last 0 fills the fourth element of the three-component type and
                           // must not appear in the slot's text.
                           return Math::dvec3{{{0.5, 1, 2, 0}}};
                       }); },
         "dvec3: 0.5 1 2"},
        {"dvec4", [] { return createExternFunction(+[]() {
                           return Math::dvec4{{{0.5, 1, 2, 3}}};
                       }); },
         "dvec4: 0.5 1 2 3"},
        {"ivec2", [] { return createExternFunction(+[]() {
                           return Math::ivec2{{{-1, 2}}};
                       }); }, "ivec2: -1 2"},
        {"ivec3", [] { return createExternFunction(+[]() {
                           return Math::ivec3{{{-1, 2, 3, 0}}};
                       }); }, "ivec3: -1 2 3"},
        {"ivec4", [] { return createExternFunction(+[]() {
                           return Math::ivec4{{{1, 2, 3, 4}}};
                       }); }, "ivec4: 1 2 3 4"},
        {"mat4 identity", [] { return createExternFunction(+[]() { return Math::mat4{}; }); },
         "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)"},
        {"dmat4 identity", [] { return createExternFunction(+[]() { return Math::dmat4{}; }); },
         "dmat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)"},
        {"quat", [] { return createExternFunction(+[]() {
                          return Math::quat{{{0, 1, 0, 0}}};
                      }); }, "quat: 0 1 0 0"},
        {"Palette",
         [] {
             return createExternFunction(+[]() {
                 // Just red is set, so the first of the twelve printed channels is 1 and the
                 // others show that a new Palette starts at zero.
                 Palette p;
                 p.red = 1;
                 return p;
             });
         },
         "palette: 1.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 "
         "0.000000 0.000000"},
        {"const char *", [] { return createExternFunction(+[]() -> const char * { return "abc"; }); },
         "string: \"abc\""},
        {"null const char * is the empty string",
         [] { return createExternFunction(+[]() -> const char * { return nullptr; }); }, "string: \"\""},
        {"StringStack<256>", [] { return createExternFunction(+[]() { return StringStack<256>("made"); }); },
         "string: \"made\""},
        {"const String &", [] { return createExternFunction(&storedText); }, "string: \"kept\""},
        {"Variable",
         [] {
             // The local Variable is gone by the time the slot is inspected, so the slot must hold
             // a value of its own for "copied" to be readable.
             return createExternFunction(+[]() {
                 Variable v;
                 v.setString("copied");
                 return v;
             });
         },
         "string: \"copied\""},
        {"const Variable &", [] { return createExternFunction(&storedVariable); }, "double: 0.5"},
    };
}

class ResultConversion : public testing::TestWithParam<ResultCase> {};

// With no arguments the result takes a new slot above the entry top.
TEST_P(ResultConversion, StoresOneValue) {
    // The adapter comes from a factory as a raw pointer the caller owns, so it is wrapped at once
    // and freed even if an assertion below returns early.
    std::unique_ptr<ExternFunctionBase> function(GetParam().make());
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->get_num_args(), 0);
    EXPECT_EQ(callAndCheck(*function, {}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(EveryResultType, ResultConversion, testing::ValuesIn(resultCases()),
                         [](const testing::TestParamInfo<ResultCase> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; c++) name += isalnum(*c) ? *c : '_';
                             return name;
                         });

// With arguments the result replaces argument n; the other popped slots
// keep their values (callAndCheck checks them).
TEST(ExternFunctionRun, ResultTakesTheSlotOfTheLastArgument) {
    // Three different types make a mix-up visible: the format only yields "1-two-3.5" if every
    // argument reached its own parameter. The double 3.5 sits in the slot that the string result
    // then takes over.
    std::unique_ptr<ExternFunctionBase> function(createExternFunction(
        +[](int a, const char *b, double c) { return StringStack<256>::format("%d-%s-%g", a, b, c); }));
    EXPECT_EQ(function->get_num_args(), 3);
    EXPECT_EQ(callAndCheck(*function, {intValue(1), stringValue("two"), doubleValue(3.5)}), "string: \"1-two-3.5\"");
}

TEST(ExternFunctionRun, PopsArgumentOneFirstFromTheTop) {
    // Two text parameters of different kinds sit next to each other, so swapped pops would still
    // convert and show up as "second|first" instead of raising an error.
    std::unique_ptr<ExternFunctionBase> function(
        createExternFunction(+[](const char *a, const String &b, int c, float d) {
            observed = std::string(a) + "|" + b.get() + "|" + std::to_string(c) + "|" + text(d);
        }));
    // The first entry of the list ends up on top of the stack, which is why it is the one popped
    // for the first parameter.
    callAndCheck(*function, {stringValue("first"), stringValue("second"), intValue(3), floatValue(4.5f)});
    EXPECT_EQ(observed, "first|second|3|4.5");
}

// A failing conversion stops at its parameter: the top is lowered by the
// pops made so far, the function is not called, nothing is pushed. Each
// parameter's own message shows which one was converted.
TEST(ExternFunctionRun, FailureAtParameterKLeavesTopKLower) {
    // One failing call: its arguments, the position of the parameter that must refuse, and the
    // message expected from that parameter's getter.
    struct Row {
        std::vector<Setter> arguments;
        // Counted from 1, so it is also the number of slots popped when the conversion fails, the
        // failing one included.
        int failing;  // k
        const char *message;
    };
    // Arguments before the failing one all convert, so the error can't come earlier. In the first
    // row the string meant for the vec3 parameter is bad as well, yet the message must be about
    // the int: conversion stops at the first failure and never looks at the second argument.
    const Row rows[] = {
        {{vec3Value(1, 2, 3), stringValue("x"), intValue(1)}, 1, "Variable::getIntSafe(): can't convert vec3 to int\n"},
        {{intValue(1), stringValue("x"), intValue(1)}, 2, "Variable::getVec3Safe(): can't convert string to vec3\n"},
        {{intValue(1), vec3Value(1, 2, 3), vec3Value(1, 2, 3)},
         3,
         "Variable::getFloatSafe(): can't convert vec3 to float\n"},
    };
    // The parameters are unnamed because their values don't matter; the body just records that it
    // was reached.
    std::unique_ptr<ExternFunctionBase> function(
        createExternFunction(+[](int, const Math::vec3 &, float) { calls++; }));
    for (const Row &row : rows) {
        // A new stack for each row, since a failed call leaves the top lowered and the remaining
        // arguments in place.
        CallStack stack;
        const int entry = stack.pushArguments(row.arguments);
        calls = 0;
        try {
            function->run(nullptr, *stack);
            // Reached only if run returned normally. It records the failure without leaving the
            // loop, so the checks below and the other rows still run.
            ADD_FAILURE() << "no exception at parameter " << row.failing;
        } catch (const char *message) {
            EXPECT_STREQ(message, row.message);
        }
        // With parameter 2 failing, for example, two slots have been popped and the third argument
        // is still on the stack. Nothing restores the top, so a caller that catches the message
        // has to do so itself.
        EXPECT_EQ(stack->getTop(), entry - row.failing);
        EXPECT_EQ(calls, 0);
    }
}

// A const String & argument is a copy: setting the result in the slot it
// came from does not change it, while a const char * shares that slot.
TEST(ExternRetFunctionRun, ResultSlotIsTheLastArgument) {
    std::unique_ptr<ExternFunctionBase> function(
        createExternRetFunction(+[](Variable &result, const String &copy, const char *shared) {
            // A std::string copy taken before the slot is written. The trace is then copy "a",
            // before "b", and shared reading "replaced", because shared points into the slot that
            // result has just changed.
            const std::string before = shared;
            result.setString("replaced");
            observed = std::string(copy.get()) + "|" + before + "|" + shared;
        }));
    // The leading Variable & is the result slot, not an argument, so three C++ parameters count as
    // two.
    EXPECT_EQ(function->get_num_args(), 2);
    EXPECT_EQ(callAndCheck(*function, {stringValue("a"), stringValue("b")}), "string: \"replaced\"");
    EXPECT_EQ(observed, "a|b|replaced");

    // With a single argument the result and the value are the same slot, which the address
    // comparison proves. It works because the argument is fully read before the slot is written:
    // 21.5 truncates to 21 and doubles to 42.
    std::unique_ptr<ExternFunctionBase> sameSlot(createExternRetFunction(+[](Variable &result, const Variable &value) {
        observed = &result == &value ? "same" : "different";
        result.setInt(value.getIntSafe() * 2);
    }));
    EXPECT_EQ(callAndCheck(*sameSlot, {floatValue(21.5f)}), "int: 42");
    EXPECT_EQ(observed, "same");

    // Setting the result first loses the argument.
    std::unique_ptr<ExternFunctionBase> careless(createExternRetFunction(+[](Variable &result, const Variable &value) {
        // This write lands in the slot that value refers to, so the 5 passed in is gone and value
        // now reads as int 0. A native function of this kind must read its reference arguments
        // before it sets the result.
        result.setInt(0);
        observed = info(value);
    }));
    callAndCheck(*careless, {intValue(5)});
    EXPECT_EQ(observed, "int: 0");
}

// With no arguments the result slot is the one above the entry top, still
// holding whatever an earlier call left there.
TEST(ExternRetFunctionRun, NoArgumentsWritesAboveTheEntryTop) {
    std::unique_ptr<ExternFunctionBase> function(createExternRetFunction(+[](Variable &result) {
        observed = info(result);
        result.setInt(11);
    }));
    // Built by hand instead of through the helper, because the slot above the top has to be filled
    // before the call.
    VariableStack *stack = new VariableStack;
    (*stack)[0].setString("old");
    // The call raises the top to slot 0 but does not clear it, so the native function still finds
    // "old" there. A native function that returns without setting its result would leave such a
    // stale value as the answer.
    function->run(nullptr, *stack);
    EXPECT_EQ(stack->getTop(), 0);
    EXPECT_EQ(observed, "string: \"old\"");
    EXPECT_EQ(info((*stack)[0]), "int: 11");
    delete stack;

    // The native function itself returns void, so that is the reported type, even though the slot
    // holds an int after the call.
    EXPECT_EQ(function->get_result_type(), ExternTypeId::get<void>());
    EXPECT_EQ(callAndCheck(*function, {}), "int: 11");
}

TEST(ExternFunctionRun, ZeroArgumentsOnAnEmptyStackLeavesTopZero) {
    // The explicit return type matters: without it the lambda would return int and the slot would
    // read "int: 12".
    std::unique_ptr<ExternFunctionBase> function(createExternFunction(+[]() -> long long { return 12; }));
    std::unique_ptr<VariableStack> stack(new VariableStack);
    function->run(nullptr, *stack);
    EXPECT_EQ(stack->getTop(), 0);
    EXPECT_EQ(info((*stack)[0]), "long: 12");
}

// The stack adapter hands over the raw stack and answers its stored count
// whatever a call pushes.
TEST(ExternStackFunctionRun, NativeFunctionPopsAndPushesItself) {
    // Naming the pointer type lets the lambda convert without a unary plus, and the same pointer
    // is used for both adapters below.
    void (*sum)(Interpreter *, VariableStack &) = [](Interpreter *, VariableStack &stack) {
        // The first pop is the number of values that follow. With 3 on top of 10, 20 and 30 the
        // loop pops three more, adds them to 60 and pushes one result, so four slots become one.
        const int count = stack.pop().getIntSafe();
        int total = 0;
        for (int i = 0; i < count; i++) total += stack.pop().getIntSafe();
        stack.push().setInt(total);
    };
    // The stored count is 1 although this call pops four slots: it is what the creator declared
    // and does not limit the function. The "int" text does not alter get_result_type either, which
    // still answers void.
    std::unique_ptr<ExternFunctionBase> function(createExternStackFunction(sum, 1, ",...", "int"));
    EXPECT_EQ(function->get_num_args(), 1);
    EXPECT_STREQ(function->get_defaults().get(), ",...");
    EXPECT_EQ(function->get_result_type(), ExternTypeId::get<void>());
    EXPECT_EQ(callAndCheck(*function, {intValue(3), intValue(10), intValue(20), intValue(30)}), "int: 60");

    // Constructed directly with a null text, the adapter must answer the shared empty String,
    // which is why addresses are compared and not contents.
    ExternStackFunction<> direct(sum, 0, nullptr);
    EXPECT_EQ(direct.get_num_args(), 0);
    EXPECT_EQ(&direct.get_defaults(), &ExternDefaults::empty());
}

// get_result_type is R exactly as declared.
TEST(ExternFunctionInfo, ResultTypeIsTheDeclaredType) {
    // The first two differ only in returning vec3 by const reference or by value. Their identities
    // must differ, so code comparing result types has to ask for the exact declared form.
    std::unique_ptr<ExternFunctionBase> byReference(createExternFunction(&storedVec3));
    std::unique_ptr<ExternFunctionBase> byValue(createExternFunction(+[]() { return Math::vec3{}; }));
    std::unique_ptr<ExternFunctionBase> text(createExternFunction(+[](int) -> const char * { return ""; }));
    EXPECT_EQ(byReference->get_result_type(), ExternTypeId::get<const Math::vec3 &>());
    EXPECT_NE(byReference->get_result_type(), byValue->get_result_type());
    EXPECT_EQ(byValue->get_result_type(), ExternTypeId::get<Math::vec3>());
    EXPECT_EQ(text->get_result_type(), ExternTypeId::get<const char *>());
    EXPECT_STREQ(text->get_result_type().name(), ExternTypeId::get_name<const char *>());
}

TEST(ExternFunctionInfo, NoexceptFunctionsAreAdapted) {
    // Since C++17 noexcept is part of a function's type, so this pointer does not match a template
    // written for plain function pointers alone. The adapter has to accept it as a form of its
    // own.
    int (*add)(int, int) noexcept = [](int a, int b) noexcept { return a + b; };
    std::unique_ptr<ExternFunctionBase> function(createExternFunction(add, ",1"));
    EXPECT_EQ(function->get_num_args(), 2);
    EXPECT_EQ(callAndCheck(*function, {intValue(2), intValue(40)}), "int: 42");
    // The clone is called with other arguments than the source, so its 2 can't be a leftover of
    // the earlier 42.
    std::unique_ptr<ExternFunctionBase> copy(function->clone());
    EXPECT_EQ(callAndCheck(*copy, {intValue(1), intValue(1)}), "int: 2");
    EXPECT_STREQ(copy->get_defaults().get(), ",1");

    // The same check for the result-slot form, run through a clone to cover both creation and
    // copying.
    void (*twice)(Variable &, int) noexcept = [](Variable &result, int v) noexcept { result.setInt(2 * v); };
    std::unique_ptr<ExternFunctionBase> slot(createExternRetFunction(twice));
    std::unique_ptr<ExternFunctionBase> slotCopy(slot->clone());
    EXPECT_EQ(callAndCheck(*slotCopy, {intValue(21)}), "int: 42");
}

// One factory for each of the three adapter kinds. All take one int and answer it plus 1, so the
// tests below can treat them alike and differ only in the defaults text they pass.
std::vector<std::function<ExternFunctionBase *(const char *)>> everyAdapterKind() {
    return {
        [](const char *defaults) {
            return createExternFunction(
                +[](int v) { return v + 1; }, defaults);
        },
        [](const char *defaults) {
            return createExternRetFunction(
                +[](Variable &result, int v) { result.setInt(v + 1); }, defaults);
        },
        [](const char *defaults) {
            // This kind moves its own values, so its count can't be deduced from the signature and
            // is given as 1. It pops one and pushes one, which leaves the same stack effect as the
            // other two.
            return createExternStackFunction(
                +[](Interpreter *, VariableStack &stack) {
                    const int value = stack.pop().getIntSafe();
                    stack.push().setInt(value + 1);
                },
                1, defaults);
        },
    };
}

// A null and an empty text are alike: the one shared empty String.
TEST(ExternFunctionDefaults, NoTextAnswersTheSharedEmptyString) {
    // Held by reference, since the checks below compare addresses; a copy would have an address of
    // its own and every comparison would fail.
    const String &shared = ExternDefaults::empty();
    EXPECT_EQ(shared.size(), 0);
    EXPECT_STREQ(shared.get(), "");
    for (auto &make : everyAdapterKind()) {
        std::unique_ptr<ExternFunctionBase> none(make(nullptr)), empty(make(""));
        EXPECT_EQ(&none->get_defaults(), &shared);
        EXPECT_EQ(&empty->get_defaults(), &shared);
        // Cloning must hand on the shared object too, not make a private empty String for the
        // copy.
        std::unique_ptr<ExternFunctionBase> copy(none->clone());
        EXPECT_EQ(&copy->get_defaults(), &shared);
    }
}

// The adapter keeps its own copy: the caller's buffer may change or go.
TEST(ExternFunctionDefaults, TextSurvivesTheCallersBuffer) {
    for (auto &make : everyAdapterKind()) {
        // Eight bytes hold the four characters and their terminating zero, and the later overwrite
        // has the same length.
        char *buffer = new char[8];
        strcpy(buffer, ",,-1");
        std::unique_ptr<ExternFunctionBase> function(make(buffer));
        // Overwriting before freeing makes a kept pointer easier to notice: it could read "XXXX"
        // or freed memory, but not the original text.
        strcpy(buffer, "XXXX");
        delete[] buffer;
        EXPECT_STREQ(function->get_defaults().get(), ",,-1");
        EXPECT_EQ(function->get_defaults().size(), 4);
    }
}

// A clone shares nothing with its source: it outlives it with the same
// count, result identity and text, and still runs.
TEST(ExternFunctionClone, IsIndependentOfItsSource) {
    const std::string longDefaults = "0,\"a text longer than an inline buffer\",...";
    for (auto &make : everyAdapterKind()) {
        // A raw pointer, because the source has to be deleted halfway through, before the clone is
        // used.
        ExternFunctionBase *source = make(longDefaults.c_str());
        // Saved now, as the source no longer exists when the clone's result type is compared.
        const ExternTypeId result = source->get_result_type();
        std::unique_ptr<ExternFunctionBase> copy(source->clone());
        ASSERT_NE(copy, nullptr);
        // With a real text the two adapters must hold separate Strings, unlike the case without
        // text, where both answer the one shared object.
        EXPECT_NE(&copy->get_defaults(), &source->get_defaults());
        // Everything after this line runs without the source, so a clone that still pointed into
        // it would read freed memory.
        delete source;
        EXPECT_EQ(copy->get_num_args(), 1);
        EXPECT_EQ(copy->get_result_type(), result);
        // One side is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(copy->get_defaults().get(), longDefaults);
        EXPECT_EQ(callAndCheck(*copy, {intValue(41)}), "int: 42");
    }
}

}  // namespace

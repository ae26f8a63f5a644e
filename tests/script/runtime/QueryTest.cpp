// The converters of compiler texts: type names, swizzles, argument lists,
// operator tokens, labels and names.
#include <gtest/gtest.h>

#include "support/RuntimeTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::RuntimeTest;

namespace {

// The two queries part on unknown text: get_builtin_type() raises an error, while
// is_builtin_type() just answers 0.
TEST(QueryTest, TypeNamesGiveTheirValueTagsAndOnlyTheLanguagesTypesAreBuiltIn) {
    struct Case {
        const char *name;
        int type;
        bool builtIn;
    };
    // Tags are not unique, since void and int share 0, so a tag alone does not give the name back.
    // The last two names have tags (19 and 20) yet do not count as built in.
    const Case cases[] = {
        {"void", 0, true},    {"int", 0, true},     {"long", 1, true},    {"float", 2, true},
        {"double", 3, true},  {"vec2", 4, true},    {"vec3", 5, true},    {"vec4", 6, true},
        {"dvec2", 7, true},   {"dvec3", 8, true},   {"dvec4", 9, true},   {"ivec2", 10, true},
        {"ivec3", 11, true},  {"ivec4", 12, true},  {"mat4", 13, true},   {"dmat4", 14, true},
        {"quat", 15, true},   {"string", 16, true}, {"user_class", 19, false}, {"extern_class", 20, false},
    };
    for (const Case &c : cases) {
        // Adds the current name to a failure message, as the loop runs the same two checks for
        // every row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Interpreter::get_builtin_type(c.name), c.type);
        EXPECT_EQ(Interpreter::is_builtin_type(c.name), c.builtIn ? 1 : 0);
    }
    // The match is exact: case matters ("Int"), a prefix is not enough ("vec"), and a trailing
    // space is not trimmed ("string ").
    for (const char *name : {"bool", "Int", "vec", "", "string "}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(messageOf([&] { Interpreter::get_builtin_type(name); }),
                  "Interpreter::get_builtin_type(): unknown type of Variable\n");
        EXPECT_EQ(Interpreter::is_builtin_type(name), 0);
    }
}

// Builds the expected code: the number of components in the low 6 bits, then 6 bits for each
// component, the first one lowest. For {2} that is 1 + 2 * 64 = 129. Four components fill 30 bits
// and so fit an int; each must stay below 64 or it would spill into the next field.
constexpr int swizzle(std::initializer_list<int> components) {
    int code = static_cast<int>(components.size()), shift = 6;
    for (int component : components) {
        code |= component << shift;
        shift += 6;
    }
    return code;
}

TEST(QueryTest, SwizzleTextsEncodeUpToFourComponents) {
    struct Case {
        const char *text;
        int code;
    };
    // The "xyz" row spells the sum out, so the layout is also checked without the helper. Matrix
    // elements are numbered by column, row + 4 * column: "m32" is 3 + 4 * 2 = 11, and "row1" steps
    // by four through 1, 5, 9, 13. A second digit after col or row shortens the run, as "col23"
    // takes three elements of column 2. The digits 0 and 1 as components become 16 and 32.
    const Case cases[] = {
        {"x", swizzle({0})},
        {"xyz", 3 + 0 * 64 + 1 * 4096 + 2 * 262144},
        {"rgba", swizzle({0, 1, 2, 3})},
        {"wzyx", swizzle({3, 2, 1, 0})},
        {"x_y", swizzle({0, 1})},
        {"_x_y_z_w", swizzle({0, 1, 2, 3})},
        {"01", swizzle({16, 32})},
        {"xy01", swizzle({0, 1, 16, 32})},
        {"_m00_m11", swizzle({0, 5})},
        {"m32", swizzle({3 + 4 * 2})},
        {"m03m30", swizzle({12, 3})},
        {"col2", swizzle({8, 9, 10, 11})},
        {"col23", swizzle({8, 9, 10})},
        {"col13x", swizzle({4, 5, 6, 0})},
        {"row1", swizzle({1, 5, 9, 13})},
        {"row03", swizzle({0, 4, 8})},
        {"tangent", swizzle({0, 1, 2})},
        {"binormal", swizzle({4, 5, 6})},
        {"normal", swizzle({8, 9, 10})},
        {"position", swizzle({12, 13, 14})},
        {"position_w", swizzle({12, 13, 14, 3})},
        {"xtangent", swizzle({0, 0, 1, 2})},
        {"b", swizzle({2})},
        {"a", swizzle({3})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Interpreter::get_swizzle(c.text), c.code);
    }
}

TEST(QueryTest, UnknownComponentsAndMoreThanFourAreRefusedWithTheWholeText) {
    // Named groups count in full towards the limit: "xcol0" would need 1 + 4 components and
    // "xytangent" 2 + 3. An underscore may precede a component but not end the text or be doubled.
    for (const char *text : {"", "_", "rgbaa", "xcol0", "xyzw_", "xytangent", "col4", "row", "rowx", "m4",
                             "m0", "m", "q", "x__y", "X", "2", "normals", "positionw_"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(messageOf([&] { Interpreter::get_swizzle(text); }),
                  "Interpreter::get_swizzle(): unknown component \"" + std::string(text) + "\"\n");
    }
}

TEST(QueryTest, ArgumentListsCountTopLevelCommasOnly) {
    struct Case {
        const char *text;
        int count;
    };
    // Parentheses, braces and quotes hide their commas, but square brackets do not, so "[1, 2]"
    // counts as two. An empty place between commas still counts, while text of blanks alone has no
    // arguments.
    const Case cases[] = {
        {"", 0},
        {" \t\n ", 0},
        {"a", 1},
        {"  a  ", 1},
        {"a, f(b, c), {1, 2}", 3},
        {"[1, 2]", 2},
        {"\"x, y\", 'a,b'", 2},
        {"g(h(1, 2), 3), (4, 5)", 2},
        {"a,,b", 3},
        {"f(a, b", 1},  // an unclosed parenthesis runs to the end
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Interpreter::get_num_args(c.text), c.count);
    }
    // A closing symbol with no opening one is an error, unlike the unclosed parenthesis above,
    // which is accepted.
    EXPECT_EQ(messageOf([] { Interpreter::get_num_args("a), b"); }),
              "Parser::readBlock(): some errors with count of '(' and ')' symbols\n");
    EXPECT_EQ(messageOf([] { Interpreter::get_num_args("a}, b"); }),
              "Parser::readBlock(): some errors with count of '{' and '}' symbols\n");
}

TEST(QueryTest, OperatorTokensHaveTheirBindingStrengthAndOperandEffect) {
    struct Range {
        int first, last;
        int priority;
        int delta;
    };
    // Rows hold first token, last token, priority and stack delta, both ends included. Tokens 0 to
    // 66 are covered without a gap; the final two rows show that values outside them get priority
    // 0 and delta 1. Token 48, for example, falls in 47 to 49 and expects 12 and -1, the net
    // effect of taking two operands and leaving one.
    const Range ranges[] = {
        {0, 10, 0, 1},   {11, 11, 16, 0}, {12, 12, 16, 1}, {13, 38, 15, 1}, {39, 42, 14, 0}, {43, 46, 13, 0},
        {47, 49, 12, -1}, {50, 51, 11, -1}, {52, 53, 10, -1}, {54, 54, 7, -1}, {55, 55, 6, -1}, {56, 56, 5, -1},
        {57, 58, 8, -1},  {59, 62, 9, -1},  {63, 63, 4, -1},  {64, 64, 3, -1}, {65, 65, 2, 0},  {66, 66, 1, 1},
        {67, 300, 0, 1},  {-5, -1, 0, 1},
    };
    for (const Range &range : ranges) {
        for (int token = range.first; token <= range.last; token++) {
            SCOPED_TRACE(token);
            EXPECT_EQ(Interpreter::get_priority(token), range.priority);
            EXPECT_EQ(Interpreter::get_stack_delta(token), range.delta);
        }
    }
}

TEST(QueryTest, LabelsAreOneNameAndAClosingColon) {
    struct Case {
        const char *text;
        int label;
    };
    // Reserved words are refused only as whole words, so "privat:" is still a label. A label may
    // start with a digit, as "9:" does, though is_name() refuses "1a".
    const Case cases[] = {
        {"loop:", 1},     {"_end2:", 1},   {"9:", 1},        {"default:", 0}, {"public:", 0},
        {"private:", 0},  {"privat:", 1},  {"a:b", 0},       {"a::", 0},      {":", 0},
        {"loop", 0},      {"lo op:", 0},   {"~a:", 0},       {"", 0},         {"a-b:", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Interpreter::is_label(c.text), c.label);
    }
}

TEST(QueryTest, NamesStartWithALetterUnderscoreColonOrTilde) {
    struct Case {
        const char *text;
        int name;
    };
    // The last text is a UTF-8 letter outside ASCII; its first byte must not pass as a letter.
    const Case cases[] = {
        {"a", 1}, {"Z9", 1}, {"_x", 1}, {"::f", 1}, {"~A", 1}, {"1a", 0}, {"", 0}, {" a", 0}, {"\xc3\xa9", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Interpreter::is_name(c.text), c.name);
    }
}

TEST(QueryTest, ThreadIdsOutsideTheTableAreRefused) {
    Interpreter interpreter;
    interpreter.addUserThread(nullptr);
    // Only a non-null entry is needed here. The pointer leads to the interpreter itself, not to a
    // UserThread, so nothing may use it as one.
    interpreter.addUserThread(reinterpret_cast<UserThread *>(&interpreter));
    EXPECT_EQ(interpreter.isThread(0), 0);
    EXPECT_EQ(interpreter.isThread(1), 1);
    // With two entries the valid ids are 0 and 1, so 2 is the first one past the end.
    for (int id : {-1, 2, 1 << 30}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(messageOf([&] { interpreter.isThread(id); }),
                  "Interpreter::isThread(): bad thread id " + std::to_string(id) + "\n");
    }
    // Drops the borrowed pointer before the interpreter is destroyed, so that its destructor finds
    // no entry posing as a thread.
    interpreter.userThreads.clear();
}

}  // namespace

// Macro expansion on its own: one use with parse_define, whole texts with
// expandText, and literals with copyLiteral.
#include <gtest/gtest.h>

#include <string>

#include "core/Log.h"
#include "script/compiler/Parser.h"

using namespace Orvanel;

namespace {

struct Macro {
    const char *name, *value, *args;
};

// Some rows exist to feed others: Stack_int is what STACK(int) pastes together, so it shows
// whether a pasted name is expanded again. EMPTY has an empty argument list, which makes it a
// macro without arguments, and "()" after it stays unread.
const Macro MACROS[] = {
    {"A", "B + 1", nullptr},
    {"B", "2", nullptr},
    {"X", "X + 1", nullptr},
    {"F", "x * y", "x, y"},
    {"CAT", "a ## b", "a, b"},
    {"CAT2", "a##b", "a, b"},
    {"PAIR", "Pair_##A##_##B", "A, B"},
    {"STACK", "Stack_##T", "T"},
    {"S", "#v", "v"},
    {"SB", "# v", "v"},
    {"N", "10", nullptr},
    {"G", "x", "x"},
    {"ONE", "p", "p"},
    {"EMPTY", "e", ""},
    {"Q", "x", nullptr},
    {"LIT", "\"Q\" 'Q' Q", nullptr},
    {"HASH", "#x ## y", "x, y"},
    {"Stack_int", "IntStack", nullptr},
    {"P", "(a) ## (b)", "a, b"},
    {"OBJ", "u ## v", nullptr},
    {"INNER", "G(N)", nullptr},
    {"TWICE", "v v", "v"},
};

struct Case {
    const char *use;     // a name followed by the text of its use
    const char *output;  // null: it throws
    const char *rest;    // what the use leaves unread, or the message
};

// Arguments are expanded before they are quoted, so S(N) gives "10" where standard C would give
// "N". The # must touch its name, as "# v" is not quoted, and ## pastes only in macros with
// arguments, so OBJ keeps it. Commas inside brackets do not split: F(a + 1, (b, c)) has two
// arguments. X stays inside its own expansion instead of expanding without end.
const Case CASES[] = {
    {"A;", "2 + 1", ";"},
    {"X", "X + 1", ""},
    {"F(a + 1, (b, c)) rest", "a + 1 * (b, c)", " rest"},
    {"F  (1,2)", "1 * 2", ""},
    {"F(1)", nullptr, "Parser::parse_define(): macro \"F\" requires 2 arguments\n"},
    {"F(1,,2)", nullptr, "Parser::parse_define(): macro \"F\" requires 2 arguments\n"},
    {"F;", nullptr, "Parser::expectSymbol(): bad ';' symbol expecting '('\n"},
    {"F", nullptr, "Parser::expectSymbol(): end of string expecting '('\n"},
    {"CAT(x, 1)", "x1", ""},
    {"CAT2(x, 1)", "x1", ""},
    {"CAT(x , 1 )", "x1 ", ""},
    {"PAIR(int, float)", "Pair_int_float", ""},
    {"STACK(int)", "IntStack", ""},
    {"S(N)", "\"10\"", ""},
    {"S(say \"hi\")", "\"say \\\"hi\\\"\"", ""},
    {"S('\\n' x\\y)", "\"'\\n' x\\y\"", ""},
    {"SB(N)", "# 10", ""},
    {"G(G(1))", "1", ""},
    {"ONE()", nullptr, "Parser::parse_define(): macro \"ONE\" requires 1 arguments\n"},
    {"EMPTY()", "e", "()"},
    {"LIT", "\"Q\" 'Q' x", ""},
    {"HASH(1, 2)", "\"1\"2", ""},
    {"P(1, 2)", "(1)(2)", ""},
    {"OBJ", "u ## v", ""},
    {"INNER", "10", ""},
    {"TWICE((a, b))", "(a, b) (a, b)", ""},
    {"G(\"a)\")", "\"a)\"", ""},
    {"G(A)B", "2 + 1", "B"},
};

class ParserMacros : public testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStderr();
        for (const Macro &m : MACROS) parser.setDefine(m.name, m.value, m.args);
        // A message here would mean that a row of the macro table was refused, and the uses below
        // rely on them all.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    Parser parser;
};

}  // namespace

TEST_F(ParserMacros, Uses) {
    for (const Case &c : CASES) {
        SCOPED_TRACE(c.use);
        StringStack<256> name;
        const int length = Parser::readName(c.use, name);
        // The result of find is used unchecked, so every use has to begin with a name from the
        // macro table.
        const Parser::Define &define = parser.getDefines().find(name)->value;
        StringStack<256> out;
        // The mark in front shows that parse_define appends to the output and does not replace it.
        out = "<";
        if (c.output) {
            const int consumed = parser.parse_define(define, c.use + length, out);
            // The count leaves out the name: in "F(a + 1, (b, c)) rest" the name takes 1 byte and
            // the use 15, which leaves " rest".
            EXPECT_STREQ(c.use + length + consumed, c.rest);
            EXPECT_EQ(std::string(out.get()), std::string("<") + c.output);
        } else {
            try {
                parser.parse_define(define, c.use + length, out);
                ADD_FAILURE() << "no failure";
            } catch (const char *message) {
                EXPECT_STREQ(message, c.rest);
            }
        }
    }
}

// A name right before "::" is left alone, the one after it is not. Literals are copied untouched
// while names that touch them still expand, and "1A" does not contain the name A.
TEST_F(ParserMacros, ExpandText) {
    const struct {
        const char *text, *output;
    } cases[] = {
        {"A*B", "2 + 1*2"},
        {"A::B", "A::2"},
        {"x A\"A\"A 'A' A", "x 2 + 1\"A\"2 + 1 'A' 2 + 1"},
        {"G(N)N G(1)", "10N 1"},
        {"1A", "1A"},
        {"", ""},
    };
    for (const auto &c : cases) {
        StringStack<256> out;
        // The return value is the number of bytes read, and here that must be the whole text.
        EXPECT_EQ(parser.expandText(nullptr, c.text, out), static_cast<int>(strlen(c.text)));
        EXPECT_STREQ(out.get(), c.output) << c.text;
    }
    // The skip define is left alone.
    StringStack<256> out;
    parser.expandText(&parser.getDefines().find(StringStack<8>("A"))->value, "A B", out);
    EXPECT_STREQ(out.get(), "A 2");
}

// Returns the length of the literal at the start of the text, or 0 if there is none. A string left
// open runs to the end of the text, so "open without its closing quote gives 5, but an open
// character literal gives 0, as does one with two characters. In the last row the second backslash
// is itself escaped, so the next quote closes the string at length 4.
TEST(ParserMacroLiterals, CopyLiteral) {
    const struct {
        const char *text;
        int length;
    } cases[] = {
        {"'a' x", 3}, {"'\\n' x", 4}, {"'\\'' x", 4}, {"\"a\\\"b\" c", 6}, {"\"open", 5},
        {"'ab'", 0}, {"'", 0}, {"'\\", 0}, {"x\"a\"", 0}, {"\"\\\\\"x", 4},
    };
    for (const auto &c : cases) {
        StringStack<256> out;
        out = "<";
        EXPECT_EQ(Parser::copyLiteral(c.text, out), c.length) << c.text;
        // With length 0 only the mark may remain, so a refused literal must leave the output as it
        // was.
        EXPECT_EQ(std::string(out.get()), "<" + std::string(c.text, c.length)) << c.text;
    }
}

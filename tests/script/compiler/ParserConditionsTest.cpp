// The #if and #ifdef evaluators: values, precedence, and every message.
#include <gtest/gtest.h>

#include <string>

#include "script/compiler/Parser.h"

using namespace Orvanel;

namespace {

// A row with a message ignores value, because the throw skips the comparison of values; the 0
// there is only filler.
struct Case {
    const char *text;
    int value;
    const char *message;  // set when the text fails
};

// These three build the expected text by joining adjacent string literals, so their arguments must
// be literals themselves. The trailing line feed is part of the message, which is compared whole.
#define CANT(t) "Parser::parse_if(): can't parse \"" t "\" expression\n"
#define UNKNOWN(token, t) "Parser::parse_if(): unknown token \"" token "\" in \"" t "\" expression\n"
#define BAD_NAME(t) "Parser::readName(): bad name \"" t "\"\n"

// Comparisons group from the left: "3 > 2 > 1" is (3 > 2) > 1, so 1 > 1 gives 0. && and || have
// equal rank and take all that follows as their right side: "0 && 1 || 1" is 0 && (1 || 1), which
// is 0, where C would give 1. A side that cannot change the result is not evaluated, so "1 || ("
// passes in spite of its open bracket.
const Case IF_CASES[] = {
    {"0x10 == 16", 1, nullptr},
    {"0b101 == 5", 1, nullptr},
    {"5", 5, nullptr},
    {" 7 ", 7, nullptr},
    {"0 && UNDEFINED_NAME", 0, nullptr},
    {"1 || (", 1, nullptr},
    {"0 || 2", 1, nullptr},
    {"0 && 1 || 1", 0, nullptr},
    {"1 || 0 && 0", 1, nullptr},
    {"1 < 2 < 3", 1, nullptr},
    {"3 > 2 > 1", 0, nullptr},
    {"2 != 3", 1, nullptr},
    {"0o17 == 15 && 0x1f == 31 && 0b11 == 3", 1, nullptr},
    {"0O7", 7, nullptr},
    {"0o8", 0, nullptr},
    {"0o == 0", 1, nullptr},
    {"2 <= 2", 1, nullptr},
    {"1 >= 2", 0, nullptr},
    {"(1 + 2)", 0, CANT("1 + 2")},
    {"(2 == 2) == 1", 1, nullptr},
    {"((3))", 3, nullptr},
    {"V >= 3", 1, nullptr},
    {"V", 3, nullptr},
    {"!Z", 1, nullptr},
    {"!V", 0, nullptr},
    {"defined(V) && !defined(Q)", 1, nullptr},
    {"defined( V )", 0, nullptr},
    {"defined (E)", 1, nullptr},
    {"defined V", 0, "Parser::expectSymbol(): bad 'V' symbol expecting '('\n"},
    {"defined", 0, "Parser::expectSymbol(): end of string expecting '('\n"},
    {"E", 0, UNKNOWN("", "E")},
    {"M", 0, UNKNOWN("-1", "M")},
    {"UNDEFINED", 0, UNKNOWN("UNDEFINED", "UNDEFINED")},
    {"C1", 0, UNKNOWN("C1", "C1")},
    {"1 2", 0, CANT("1 2")},
    {"== 1", 0, CANT("== 1")},
    {"(1) (2)", 0, CANT("(1) (2)")},
    {"1 ==", 0, CANT("1 ==")},
    {"1 && ", 0, CANT(" ")},
    {"&& 1", 0, CANT("&& 1")},
    {"", 0, CANT("")},
    {"()", 0, CANT("")},
    {"(1", 0, "Parser::parse_if(): some errors with count of '(' and ')' symbols in \"(1\" expression\n"},
    {"!1", 0, BAD_NAME("1")},
    {"-1", 0, BAD_NAME("-1")},
    {"!!V", 0, BAD_NAME("!V")},
    {"!(1)", 0, BAD_NAME("(1)")},
};

#define CANT_IFDEF(t) "Parser::parse_ifdef(): can't parse \"" t "\" expression\n"

// Here && and || group from the left: "V || Z && Y" is (V || Z) && Y, which is 0 as Y is
// undefined. Names end at blanks, not at operators: neither A nor B is defined, so "A&&B" can give
// 1 only as a single name.
const Case IFDEF_CASES[] = {
    {"V", 1, nullptr},
    {"Z", 0, nullptr},
    {"Z || V", 1, nullptr},
    {"Z || Y", 0, nullptr},
    {"!Z && (V || Y)", 1, nullptr},
    {"!(V) || Z", 0, nullptr},
    {"V || Z && Y", 0, nullptr},
    {"A&&B", 1, nullptr},
    {"(V)", 1, nullptr},
    {"V)", 0, nullptr},
    {"! V", 0, nullptr},
    {"V B", 0, CANT_IFDEF("V B")},
    {"V &&", 0, CANT_IFDEF("V &&")},
    {"|| V", 0, CANT_IFDEF("|| V")},
    {"", 0, CANT_IFDEF("")},
    {"(V", 0, "Parser::parse_ifdef(): some errors with count of '(' and ')' symbols in \"(V\" expression\n"},
    {"((V) && (Z || V))", 1, nullptr},
};

class ParserConditions : public testing::Test {
protected:
    void SetUp() override {
        // V reaches its number through W, so "V" yielding 3 shows that values are followed from
        // define to define.
        parser.setDefine("V", "W", nullptr);
        parser.setDefine("W", "3", nullptr);
        // Defined without a value: defined(E) holds, yet E as an operand fails with an empty
        // token.
        parser.setDefine("E", nullptr, nullptr);
        parser.setDefine("M", "-1", nullptr);
        parser.setDefine("Z", "0", nullptr);
        // setDefine takes this name although it is no identifier; the "A&&B" row of the #ifdef
        // table depends on it.
        parser.setDefine("A&&B", nullptr, nullptr);
        // C1 and C2 name each other, so following values has to stop by itself and report C1 as
        // unknown.
        parser.setDefine("C1", "C2", nullptr);
        parser.setDefine("C2", "C1", nullptr);
        // Leaves Z undefined again for the #ifdef rows, which expect "Z" to give 0.
        parser.removeDefine("Z");
    }

    // Evaluators report failure by throwing a const char pointer; another exception type would
    // escape this handler and end the loop over the rows.
    template <class Evaluate>
    void run(const Case *cases, int count, Evaluate evaluate) {
        for (int i = 0; i < count; i++) {
            const Case &c = cases[i];
            SCOPED_TRACE(c.text);
            try {
                const int value = evaluate(c.text);
                // Reached only without a throw, so a row that has a message must fail here.
                EXPECT_EQ(c.message, nullptr) << "no failure";
                EXPECT_EQ(value, c.value);
            } catch (const char *message) {
                EXPECT_STREQ(message, c.message ? c.message : "(no failure expected)");
            }
        }
    }

    // gtest builds a new fixture for each test, so defines changed in one test do not reach the
    // next.
    Parser parser;
};

}  // namespace

TEST_F(ParserConditions, If) {
    // "!Z" with Z undefined fails: only "!V" style names with values work.
    parser.setDefine("Z", "0", nullptr);
    run(IF_CASES, sizeof(IF_CASES) / sizeof(IF_CASES[0]), [&](const char *text) { return parser.parse_if(text); });
}

TEST_F(ParserConditions, Ifdef) {
    run(IFDEF_CASES, sizeof(IFDEF_CASES) / sizeof(IFDEF_CASES[0]), [&](const char *text) { return parser.parse_ifdef(text); });
}

// Deep nesting fails to parse instead of exhausting the stack.
TEST_F(ParserConditions, DepthIsBounded) {
    // 100 nested brackets must work and 300 must not, which leaves the exact limit open between
    // the two.
    std::string parens = std::string(300, '(') + "1" + std::string(300, ')');
    // A flat chain counts as nesting too, since the right side of each && is the whole remainder.
    std::string chain = "1";
    for (int i = 0; i < 300; i++) chain += " && 1";
    std::string fine = std::string(100, '(') + "1" + std::string(100, ')');
    EXPECT_EQ(parser.parse_if(fine.c_str()), 1);
    EXPECT_EQ(parser.parse_ifdef((std::string(100, '(') + "V" + std::string(100, ')')).c_str()), 1);
    for (const std::string &text : {parens, chain}) {
        try {
            parser.parse_if(text.c_str());
            ADD_FAILURE() << text;
        } catch (const char *message) {
            // Only the start is compared, as the message goes on with the piece of the expression
            // that failed, and that depends on the limit.
            EXPECT_NE(std::string(message).find("Parser::parse_if(): can't parse"), std::string::npos) << message;
        }
    }
    try {
        parser.parse_ifdef((std::string(300, '(') + "V" + std::string(300, ')')).c_str());
        ADD_FAILURE();
    } catch (const char *message) {
        EXPECT_NE(std::string(message).find("Parser::parse_ifdef(): can't parse"), std::string::npos) << message;
    }
}

// The compiler's text readers differ on ':', '~', quotes and empty names:
// each row gives the text, what is read and how many bytes are consumed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/String.h"
#include "script/runtime/Interpreter.h"

namespace {

using namespace Orvanel;

// Runs four static text readers of the interpreter over one table and compares both the text read
// and the byte count returned. Each row names its reader, and readWith() picks the function. A
// separate test covers a string literal without its opening quote, which throws instead of
// returning a count.
struct Case {
    const char *reader;
    const char *text;
    const char *read;
    int consumed;
};

int readWith(const std::string &reader, const char *text, String &out) {
    if (reader == "case") return Interpreter::read_case_label(text, out);
    if (reader == "class") return Interpreter::read_class_name(text, out);
    if (reader == "string") return Interpreter::read_string_literal(text, out);
    // A name not matched above, here "member", ends up at this reader.
    return Interpreter::read_member_name(text, out);
}

TEST(CompilerReaders, Table) {
    const Case cases[] = {
        {"case", " Color::RED: x", "Color::RED", 11},
        {"case", "-1:", "-1", 2},
        {"case", "A B:", "A", 1},
        {"case", "'a':", "'a'", 3},
        {"case", "\"s\"::x:", "\"s\"::x", 6},
        {"case", "end", "end", 3},
        {"case", ":", "", 0},
        {"class", "Node:Base {", "Node", 4},
        {"class", "ns::Node {", "ns::Node", 8},
        {"class", "~Node(", "~Node", 5},
        {"class", "  2x y", "2x", 4},
        {"class", "(", "", 0},
        {"class", "a-b", "a", 1},
        {"string", "\"a\\n\" \"b\"", "a\\nb", 9},
        {"string", "  \"ab\"cd", "ab", 6},
        {"string", "\"x\\\"y\" + 1", "x\\\"y", 6},
        {"string", "\"\"", "", 2},
        {"member", ".xyz", "", 0},
        {"member", "2d = 1", "2d", 2},
        {"member", " a:b~c(", "a:b~c", 6},
        {"member", "x.y", "x", 1},
    };
    for (const Case &c : cases) {
        // The stale content proves that a reader overwrites the output even when it reads nothing,
        // as with ":".
        StringStack<256> out("stale");
        // Counts include skipped blanks and quotes: " Color::RED: x" gives 1 + 10 = 11.
        EXPECT_EQ(readWith(c.reader, c.text, out), c.consumed) << c.reader << " " << c.text;
        EXPECT_STREQ(out.get(), c.read) << c.reader << " " << c.text;
    }
}

TEST(CompilerReaders, StringLiteralNeedsAQuote) {
    StringStack<256> out;
    std::string message;
    try {
        Interpreter::read_string_literal(" x", out);
    } catch (const char *thrown) {
        message = thrown;
    }
    // The blank is skipped before the check, so the message names 'x'. Without a throw the message
    // stays empty and the comparison fails.
    EXPECT_EQ(message, "Parser::expectSymbol(): bad 'x' symbol expecting '\"'\n");
}

}  // namespace

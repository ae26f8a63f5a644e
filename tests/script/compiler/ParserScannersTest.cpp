// The lexical scanners: what each one reads, how many bytes it consumes and
// which message it throws.
#include <gtest/gtest.h>

#include <string>

#include "script/compiler/Parser.h"

using namespace Orvanel;

namespace {

// Checks the static scanners of Parser against fixed texts. A Case names a scanner, and scan()
// calls the matching function, so that one loop in ReadAndConsume can compare the text read and
// the bytes consumed, or the message thrown as a C string. The remaining tests call the smaller
// helpers directly: blanks, expected symbols and names, delimiters and the length of literals. The
// last one reads outputs of 1000 and 5000 characters. No parser object is needed and no state
// passes from one test to the next.
enum Scanner { NAME, TOKEN, LINE, CONSTANT, BLOCK, AREA };

struct Case {
    Scanner scanner;
    const char *text;
    // With 0 as open, the text is taken as already inside the block, which is how one item of a
    // comma list is read. Other scanners ignore both fields.
    int open, close;     // readBlock symbols
    const char *output;  // what was read, or null when it throws
    // Counts skipped leading blanks too, so it may exceed the length of the output. " \n if(1) x"
    // gives "if(1)" with 3 + 5 = 8 consumed.
    int consumed;        // or the expected message
    // Null in rows that succeed. Otherwise the whole message is compared, with its line feed.
    const char *message;
};

// Returns what the chosen scanner reports as consumed and lets its exception pass through to the
// caller. A new scanner needs a value in the enum and a case here.
int scan(const Case &c, String &out) {
    switch (c.scanner) {
        case NAME: return Parser::readName(c.text, out);
        case TOKEN: return Parser::readToken(c.text, out);
        case LINE: return Parser::readLine(c.text, out);
        case CONSTANT: return Parser::readConstant(c.text, out);
        case BLOCK: return Parser::readBlock(c.text, out, c.open, c.close);
        case AREA: return Parser::readArea(c.text, out);
    }
    // Reached only with a value outside the enum. No row expects -1, so a scanner left out of the
    // switch fails its rows.
    return -1;
}

// For "x) y" read up to ',': the ')' closes nothing, so the message is about parentheses although
// a comma was asked for.
const char *const PARENS = "Parser::readBlock(): some errors with count of '(' and ')' symbols\n";

// Some rows show where a scanner stops. A line ends before its feed, but a backslash feed joins
// the next line: "  ab\\\ncd\nef" drops the backslash, keeps the inner feed and consumes 2 + 2 + 2
// + 2 = 8. A constant takes the sign after an exponent, "2e+5", but not one in front, so "-1"
// reads nothing. A list item ends at the first comma outside parentheses, which is consumed as
// well: " f(b, c), d" gives "f(b, c)" and 1 + 7 + 1 = 9. An unclosed "(" isn't refused by
// readBlock; the rest of the text is returned.
const Case CASES[] = {
    {NAME, "  ::Foo~1 x", 0, 0, "::Foo~1", 9, nullptr},
    {NAME, "_a:b", 0, 0, "_a:b", 4, nullptr},
    {NAME, "~Node()", 0, 0, "~Node", 5, nullptr},
    {NAME, "1abc", 0, 0, nullptr, 0, "Parser::readName(): bad name \"1abc\"\n"},
    {NAME, "", 0, 0, nullptr, 0, "Parser::readName(): bad name \"\"\n"},
    {NAME, "  -x y\nz", 0, 0, nullptr, 0, "Parser::readName(): bad name \"-x y\"\n"},
    {TOKEN, " \n if(1) x", 0, 0, "if(1)", 8, nullptr},
    {TOKEN, "   ", 0, 0, "", 3, nullptr},
    {LINE, "  ab\\\ncd\nef", 0, 0, "ab\ncd", 8, nullptr},
    {LINE, "\n\n  x\r y", 0, 0, "x\r y", 8, nullptr},
    {LINE, "a\\b\n", 0, 0, "a\\b", 3, nullptr},
    {CONSTANT, "0x1fL;", 0, 0, "0x1fL", 5, nullptr},
    {CONSTANT, "2e+5-1", 0, 0, "2e+5", 4, nullptr},
    {CONSTANT, " 1.5e-3)", 0, 0, "1.5e-3", 7, nullptr},
    {CONSTANT, "1.2.3 ", 0, 0, "1.2.3", 5, nullptr},
    {CONSTANT, "10l", 0, 0, "10l", 3, nullptr},
    {CONSTANT, "-1", 0, 0, "", 0, nullptr},
    {CONSTANT, "  ;", 0, 0, "", 2, nullptr},
    {CONSTANT, "'a' ", 0, 0, "'a'", 3, nullptr},
    {CONSTANT, "'\\n'", 0, 0, "'\\n'", 4, nullptr},
    {CONSTANT, "'\\''", 0, 0, "'\\''", 4, nullptr},
    {CONSTANT, "'\\'", 0, 0, nullptr, 0, "Parser::readConstant(): bad character constant\n"},
    {CONSTANT, "'ab'", 0, 0, nullptr, 0, "Parser::readConstant(): bad character constant\n"},
    {BLOCK, "(a, (b), \")\") rest", '(', ')', "a, (b), \")\"", 13, nullptr},
    {BLOCK, "a, f(b, c), d", 0, ',', "a", 2, nullptr},
    {BLOCK, " f(b, c), d", 0, ',', "f(b, c)", 9, nullptr},
    {BLOCK, " d", 0, ',', "d", 2, nullptr},
    {BLOCK, "  ", 0, ',', "", 2, nullptr},
    {BLOCK, "x) y", 0, ')', "x", 1, nullptr},
    {BLOCK, "x) y", 0, ',', nullptr, 0, PARENS},
    {BLOCK, "f(a)) y", 0, ')', "f(a", 4, nullptr},
    {BLOCK, "\"a\\\"b\" c", '"', '"', "a\\\"b", 6, nullptr},
    {BLOCK, "<a.ovs> x", '<', '>', "a.ovs", 7, nullptr},
    {BLOCK, "<a<b>> x", '<', '>', "a<b>", 6, nullptr},
    {BLOCK, "{ a; { b; } } c", '{', '}', " a; { b; } ", 13, nullptr},
    {BLOCK, "[a[1]] x", '[', ']', "a[1]", 6, nullptr},
    {BLOCK, "(a}", '(', ')', nullptr, 0, "Parser::readBlock(): some errors with count of '{' and '}' symbols\n"},
    {BLOCK, "[a]]", 0, ']', "[a", 3, nullptr},
    {BLOCK, "[a]]]", '[', ']', "a", 3, nullptr},
    {BLOCK, "[(]]", '[', ']', nullptr, 0, "Parser::readBlock(): some errors with count of '[' and ']' symbols\n"},
    {BLOCK, "(unclosed", '(', ')', "unclosed", 9, nullptr},
    {BLOCK, "('(' , \"(\")", '(', ')', "'(' , \"(\"", 11, nullptr},
    {AREA, "x = 1; y = 2;", 0, 0, "x = 1;", 6, nullptr},
    {AREA, "  { a; { b; } } c;", 0, 0, "{ a; { b; } }", 15, nullptr},
    {AREA, "f({1}); g();", 0, 0, "f({1}", 5, nullptr},
    {AREA, "for (i = 0; i < 3; i++) x;", 0, 0, "for (i = 0; i < 3; i++) x;", 26, nullptr},
    {AREA, "s = \"};\"; t;", 0, 0, "s = \"};\";", 9, nullptr},
    {AREA, ")", 0, 0, nullptr, 0, "Parser::readArea(): some errors with count of '(' and ')' symbols\n"},
    {AREA, "}", 0, 0, nullptr, 0, "Parser::readArea(): some errors with count of '{' and '}' symbols\n"},
    {AREA, "a", 0, 0, "a", 1, nullptr},
};

}  // namespace

TEST(ParserScanners, ReadAndConsume) {
    for (const Case &c : CASES) {
        SCOPED_TRACE(std::string("text: ") + c.text);
        StringStack<256> out;
        // The output starts out filled, so rows that expect "" fail if the scanner returns without
        // clearing it.
        out = "stale";
        if (c.output) {
            EXPECT_EQ(scan(c, out), c.consumed);
            EXPECT_STREQ(out.get(), c.output);
        } else {
            try {
                scan(c, out);
                // Reached when nothing was thrown. It only records a failure and throws nothing
                // itself, so the handler below isn't entered.
                ADD_FAILURE() << "no failure";
            } catch (const char *message) {
                EXPECT_STREQ(message, c.message);
            }
        }
    }
}

TEST(ParserScanners, SymbolsAndNames) {
    EXPECT_EQ(Parser::skipSpaces(" \t\r\nx"), 4);
    EXPECT_EQ(Parser::skipSpaces(""), 0);
    EXPECT_EQ(Parser::getSymbol("  )"), ')');
    // Zero stands for the end of the string, when only blanks are left.
    EXPECT_EQ(Parser::getSymbol("   "), 0);
    // Two blanks and the symbol itself; the caller can go on right behind it.
    EXPECT_EQ(Parser::expectSymbol("  )", ')'), 3);
    // Asking for symbol 0 demands that the text ends. Only the three blanks are counted, since the
    // end is no symbol to step over.
    EXPECT_EQ(Parser::expectSymbol("   ", 0), 3);
    // One blank and three letters. The ';' ends the name and is left for the next call.
    EXPECT_EQ(Parser::expectName(" Foo;", "Foo"), 4);

    // The end of the string is spelled out in the message, both as what was expected and as what
    // was found.
    const struct {
        const char *text;
        int symbol;
        const char *message;
    } failures[] = {
        {" x", 0, "Parser::expectSymbol(): bad 'x' symbol expecting end of string\n"},
        {" ;", '(', "Parser::expectSymbol(): bad ';' symbol expecting '('\n"},
        {"  ", ',', "Parser::expectSymbol(): end of string expecting ','\n"},
    };
    for (const auto &f : failures) {
        try {
            Parser::expectSymbol(f.text, f.symbol);
            ADD_FAILURE() << f.text;
        } catch (const char *message) {
            EXPECT_STREQ(message, f.message);
        }
    }
    try {
        Parser::expectName("Bar", "Foo");
        ADD_FAILURE();
    } catch (const char *message) {
        EXPECT_STREQ(message, "Parser::expectName(): expecting \"Foo\" but have \"Bar\" name\n");
    }
}

TEST(ParserScanners, CharacterClasses) {
    for (const char *s = " \t\n\r,.=:;()[]{}<>+-*/%!&|^?\"'#"; *s; s++) EXPECT_TRUE(Parser::isDelimiter(*s)) << *s;
    // The last character, 0x80, is negative where char is signed; it has to count as part of a
    // name there too.
    for (const char *s = "aZ09_~$@\\`\x80"; *s; s++) EXPECT_FALSE(Parser::isDelimiter(*s)) << *s;
    // The loops above stop at the terminator and never test it, hence the separate line.
    EXPECT_FALSE(Parser::isDelimiter(0));
    // The text is "a\\" in quotes: the second backslash is escaped, so it doesn't escape the
    // quote, and the literal ends after five characters.
    EXPECT_EQ(Parser::literalLength("\"a\\\\\" b"), 5);
    // A literal without its closing quote runs to the end of the text.
    EXPECT_EQ(Parser::literalLength("'x"), 2);
    EXPECT_EQ(Parser::charConstantLength("'a'"), 3);
    EXPECT_EQ(Parser::charConstantLength("'\\''"), 4);
    // Zero means that no character constant starts here, because there are two characters between
    // the quotes.
    EXPECT_EQ(Parser::charConstantLength("'ab'"), 0);
    // The backslash takes the second quote as its character, which leaves no closing one.
    EXPECT_EQ(Parser::charConstantLength("'\\'"), 0);
}

// A failing scanner leaves what it copied so far; a long name grows the output past its inline buffer.
TEST(ParserScanners, LongOutputs) {
    std::string name(1000, 'n');
    String out;
    // The "(" ends the name and isn't counted.
    EXPECT_EQ(Parser::readName((name + "(").c_str(), out), 1000);
    EXPECT_EQ(out.size(), 1000);
    std::string block = "(" + std::string(5000, 'x') + ")";
    // Both parentheses are consumed but not copied, hence two more than the size below. The output
    // still holds the long name at this point and has to be replaced, not extended.
    EXPECT_EQ(Parser::readBlock(block.c_str(), out, '(', ')'), 5002);
    EXPECT_EQ(out.size(), 5000);
}

// The directive pass over texts: comments, conditionals, defines and their
// uses, the failure reports and the line map of the result.
#include <gtest/gtest.h>

#include <string>

#include "script/compiler/Parser.h"
#include "tests/script/compiler/ParserTestSupport.h"

using namespace Orvanel;
using ParserTest::preprocess;
using ParserTest::Result;
using ParserTest::whereIs;

namespace {

#define CANT_LOAD "Parser::preprocessor(): can't load \"memory\" file\n"

// One row stands for one text given to a new parser. Output is compared in full, so a row pins
// every kept blank and line feed as well as the words.
struct Case {
    const char *title;
    const char *input;
    const char *output;  // null: the text fails
    // A row that fails on a certain line lists that line first, then the message with name and
    // line number, then CANT_LOAD. A row that succeeds lists just its warnings, or "" to demand
    // silence. CANT_LOAD is a macro so that it can be joined to the literal before it.
    const char *log;     // everything printed
};

// Line feeds follow one rule here: a directive line leaves its feed when the text after it is
// active. In "if else", the feeds of "#if 0" and "a" vanish, while "#else" leaves one and "b"
// keeps its own, which gives "\nb\n". Inactive text still has its directives checked, so an
// unknown one fails and junk after #endif is reported, but #warning, #error and #clear do nothing
// there. A define's name as the very last thing of a text stays unreplaced, so a row that wants a
// use at its end needs a character after it.
const Case CASES[] = {
    // Comments, carriage returns and literals.
    {"line comment", "a // x\nb", "a \nb", ""},
    {"block comment", "a/* x\ny */b\n", "ab\n", ""},
    {"open block comment", "a /* b", "a ", ""},
    {"comment marks in literals", "s = \"// no\"; c = '/'; t = \"/* no */\";", "s = \"// no\"; c = '/'; t = \"/* no */\";", ""},
    {"carriage returns", "a\r\nb\r\n", "a\nb\n", ""},
    {"shebang line", "#!/usr/bin/env orvanel\nx;", "\nx;", ""},
    {"open string runs to the end", "x = \"abc\n#if 0\n// no comment", "x = \"abc\n#if 0\n// no comment", ""},
    // Comment marks stay inside the open literal, yet only '"' opens one for the directives.
    {"open character literal", "c = 'ab;\n#error still here /* x */", nullptr,
     "#error still here /* x */\nmemory:2: Parser::preprocessor(): error: \"still here /* x */\"\n" CANT_LOAD},
    {"open string in inactive text", "#if 0\n\"open\n#endif\n", nullptr,
     "Parser::preprocessor(): depth of stack is not zero\n" CANT_LOAD},

    // Conditionals.
    {"if else", "#if 0\na\n#else\nb\n#endif", "\nb\n", ""},
    {"second else after a taken branch", "#if 1\n#else\n#else\nx\n#endif", "\n", ""},
    {"elif chain", "#if 0\na\n#elif 2 > 1\nb\n#elif 1\nc\n#else\nd\n#endif\n", "\nb\n\n", ""},
    {"elif of an ifdef level", "#ifdef A\n#elif 1\nx\n#endif", "", ""},
    {"elif of an if level", "#if 0\n#elif 1\nx\n#endif", "\nx\n", ""},
    {"ifndef", "#ifndef A\nyes\n#endif\n#ifdef A\nno\n#endif\n", "\nyes\n\n\n", ""},
    {"nested inactive level", "#if 0\n#if 1\na\n#else\nb\n#endif\n#endif\nc", "\nc", ""},
    {"literal in inactive text", "#if 0\n\"#endif\"\n#endif\nx", "\nx", ""},
    {"hash in inactive text", "#if 0\na # b\n#endif\nx", "\nx", ""},
    {"directive word with parenthesis", "#if(1)\n#endif", nullptr,
     "#if(1)\nmemory:1: Parser::preprocessor(): unknown preprocessor directive #if(1)\n" CANT_LOAD},
    {"indented directive", "  #  if 1\ny\n#endif", "  \ny\n", ""},
    {"hash after text", "x#if", "x#if", ""},
    {"double hash at line start", "##x\n  ##y", "#x\n  #y", ""},
    {"double hash in inactive text", "#if 0\n##x\n#endif", "", ""},

    // Conditional failures.
    {"unknown directive in inactive text", "#if 0\n#foo\n#endif", nullptr,
     "#foo\nmemory:2: Parser::preprocessor(): unknown preprocessor directive #foo\n" CANT_LOAD},
    {"empty if in inactive text", "#if 0\n#if\n#endif\n#endif", nullptr,
     "#if\nmemory:2: Parser::preprocessor(): bad #if argument\n" CANT_LOAD},
    {"empty ifdef", "x\n#ifdef\n#endif", nullptr, "#ifdef\nmemory:2: Parser::preprocessor(): bad #ifdef argument\n" CANT_LOAD},
    {"empty elif", "#elif", nullptr, "#elif\nmemory:1: Parser::preprocessor(): bad #elif argument\n" CANT_LOAD},
    {"elif before if", "#elif 1", nullptr, "#elif 1\nmemory:1: Parser::preprocessor(): #elif is before #if\n" CANT_LOAD},
    {"else before if", "a;\n\n#else", nullptr, "#else\nmemory:3: Parser::preprocessor(): #else is before #if\n" CANT_LOAD},
    {"endif alone", "#endif", nullptr, "#endif\nmemory:1: Parser::preprocessor(): #endif is before #if\n" CANT_LOAD},
    {"open if at the end", "#if 1\nx", nullptr, "Parser::preprocessor(): depth of stack is not zero\n" CANT_LOAD},
    {"elif evaluated in inactive text", "#if 1\n#elif UNDEFINED\n#endif", nullptr,
     "#elif UNDEFINED\nmemory:2: Parser::parse_if(): unknown token \"UNDEFINED\" in \"UNDEFINED\" expression\n" CANT_LOAD},
    {"failure in a continued line", "a\n/* one\ntwo */ #if 1 == \\\n 2 ==\n#endif", nullptr,
     "#if 1 == \n 2 ==\nmemory:3: Parser::parse_if(): can't parse \"1 == \" expression\n" CANT_LOAD},

    // Extra tokens and the remaining directives.
    {"endif with junk", "#if 1\n#endif junk\n", "\n\n",
     "Parser::preprocessor(): extra tokens at end of #endif directive\n\"junk\"\n"},
    {"region with a name", "#region Main\nx\n#endregion", "\nx\n",
     "Parser::preprocessor(): extra tokens at end of #region directive\n\"Main\"\n"},
    {"continued if", "#if 1 \\\n junk\n#endif", "\n",
     "Parser::preprocessor(): extra tokens at end of #if directive\n\"junk\"\n"},
    {"undef with junk", "#define A\n#undef A B\nA", "\n\nA",
     "Parser::preprocessor(): extra tokens at end of #undef directive\n\"B\"\n"},
    {"inactive directives keep their checks", "#if 0\n#endif x\n", "\n",
     "Parser::preprocessor(): extra tokens at end of #endif directive\n\"x\"\n"},
    {"warning", "#warning look out\nx", "\nx", "Parser::preprocessor(): warning: \"look out\"\n"},
    {"inactive warning and error", "#if 0\n#warning a\n#error b\n#endif\n", "\n", ""},
    {"error", "a\n#error stop here", nullptr,
     "#error stop here\nmemory:2: Parser::preprocessor(): error: \"stop here\"\n" CANT_LOAD},
    {"clear", "x\n#if 1\n#clear\nmore", "", ""},
    {"inactive clear", "#if 0\n#clear\n#endif\ny", "\ny", ""},
    {"quoted include", "#include \"a.ovs\"", nullptr,
     "#include \"a.ovs\"\nmemory:1: Parser::expectSymbol(): bad '\"' symbol expecting '<'\n" CANT_LOAD},
    {"include without blank", "#include<a.ovs>", nullptr,
     "#include<a.ovs>\nmemory:1: Parser::preprocessor(): unknown preprocessor directive #include<a.ovs>\n" CANT_LOAD},
    {"inactive include is read", "#if 0\n#include <missing.ovs> x\n#endif\n", "\n",
     "Parser::preprocessor(): extra tokens at end of #include directive\n\"x\"\n"},
    {"missing include", "a;\n#include <no/such/file.ovs>\nb;", nullptr,
     "Parser::load(): can't open \"no/such/file.ovs\" file\n"
     "#include <no/such/file.ovs>\nmemory:2: Parser::preprocessor(): can't include \"no/such/file.ovs\" file\n" CANT_LOAD},

    // Defines and their uses.
    {"object-like use", "#define F 1\nF;\"F\" 'F' F", "\n1;\"F\" 'F' F", ""},
    {"use before a literal", "#define F 1\nF\"s F\"", "\n1\"s F\"", ""},
    {"word before a character constant", "#define L 1\nL'a' L;", "\nL'a' 1;", ""},
    {"word split by a comment", "#define FOO 1\nF/**/OO;", "\n1;", ""},
    {"function-like use", "#define F(a, b) a * b\nF(x + 1, (y, z))", "\nx + 1 * (y, z)", ""},
    {"function-like without parentheses", "#define F(a) a\nF;", nullptr,
     "Parser::expectSymbol(): bad ';' symbol expecting '('\n" CANT_LOAD},
    {"wrong argument count", "#define F(a, b) a\nF(1);", nullptr,
     "Parser::parse_define(): macro \"F\" requires 2 arguments\n" CANT_LOAD},
    {"define with a blank before the parameters", "#define X (a) a\nX(2);", "\n2;", ""},
    {"define of an expression in parentheses", "#define X (1 + 2)\nX;", "\nX;", "Parser::readName(): bad name \"1 + 2\"\n"},
    {"define with continuation", "#define A 1 + \\\n 2\nA;", "\n1 + \n 2;", ""},
    {"second define", "#define A 1\n#define A 2\nA;", "\n\n2;", "Parser::setDefine(): \"A\" is already defined\n"},
    {"define without name", "#define 1", nullptr, "#define 1\nmemory:1: Parser::readName(): bad name \"1\"\n" CANT_LOAD},
    {"empty parameter list", "#define E() e\nE();", "\ne();", ""},
    {"undef", "#define A 1\n#undef A\nA;", "\n\nA;", ""},
    {"object-like cycle", "#define A B\n#define B A\nA; B;", "\n\nA; B;", ""},
    {"function-like cycle", "#define F(x) G(x)\n#define G(x) F(x)\nF(1);", "\n\nF(1);", ""},
    {"self reference", "#define X X + 1\nX;", "\nX + 1;", ""},
    {"use across lines", "#define F(a, b) a+b\nF(1,\n2);\nx", "\n1+2;\nx", ""},
    {"use at the end stays", "#define F 1\nF", "\nF", ""},
    {"qualified name", "#define B 2\nA::B;", "\nA::2;", ""},
    {"line and file", "a\n__LINE__ __FILE__\n__LINE__\n", "a\n__LINE__ \"memory\"\n3\n", ""},

    // Brace check.
    {"extra parenthesis", "a;\nf(a));\n", nullptr,
     "f(a));\nmemory:2: Parser::check_braces(): some errors with count of '(' and ')' symbols\n" CANT_LOAD},
    {"open brace", "{\n", nullptr, "Parser::check_braces(): some errors with count of '{' and '}' symbols\n" CANT_LOAD},
    {"braces in literals", "s = \"{(\"; c = '}'; d = '\\)';", "s = \"{(\"; c = '}'; d = '\\)';", ""},
};

}  // namespace

TEST(ParserPreprocessor, Golden) {
    for (const Case &c : CASES) {
        // Names the row in a failure message, since the checks below sit on the same lines for the
        // whole table.
        SCOPED_TRACE(c.title);
        // Defines and file records live in the parser, so sharing one between rows would let a
        // "#define A" of one row change the result of the next.
        Parser parser;
        Result result = preprocess(parser, c.input);
        // For a failing row only the flag and the log are checked; whatever text came back is left
        // open.
        if (c.output) {
            EXPECT_TRUE(result.ok);
            EXPECT_EQ(result.text, c.output);
        } else {
            EXPECT_FALSE(result.ok);
        }
        // Checked in both branches: a text that succeeds must not print an unexpected warning, and
        // a text that fails must print its reports in this order.
        EXPECT_EQ(result.log, c.log);
    }
}

TEST(ParserPreprocessor, LineMap) {
    Parser parser;
    Result result = preprocess(parser, "#if 0\na\n#else\nb\n#endif");
    ASSERT_EQ(result.text, "\nb\n");
    EXPECT_EQ(parser.getLineNumber(1), 4);
    // A line feed belongs to the line it begins.
    EXPECT_EQ(parser.getLineNumber(0), 4);
    EXPECT_EQ(parser.getLineNumber(2), 5);
    // Position 3 is one past the last character. It belongs to no line, which is told by -1.
    EXPECT_EQ(parser.getLineNumber(3), -1);

    // The first text's record goes before the parser is used again, so that the positions below
    // are answered from the new text alone.
    parser.clearFiles();
    result = preprocess(parser, "int a;\n#define N 1\nx /* c\nc */ y\n\n  z N\n", "t.ovs");
    ASSERT_EQ(result.text, "int a;\n\nx  y\n\n  z 1\n");
    EXPECT_EQ(whereIs(parser, result.text, "int"), "t.ovs:1");
    EXPECT_EQ(whereIs(parser, result.text, "x"), "t.ovs:3");
    EXPECT_EQ(whereIs(parser, result.text, "y"), "t.ovs:4");
    EXPECT_EQ(whereIs(parser, result.text, "z"), "t.ovs:6");
    EXPECT_EQ(whereIs(parser, result.text, "1"), "t.ovs:6");
    EXPECT_EQ(parser.getLineText(result.text.c_str(), static_cast<int>(result.text.find('y'))).get(), std::string("y"));
    EXPECT_EQ(parser.getLineText(result.text.c_str(), static_cast<int>(result.text.find('z'))).get(), std::string("z 1"));

    // A use whose arguments run over lines stays on the line of its name.
    parser.clearFiles();
    // The feed between the two arguments is dropped with the blanks around "2", so four source
    // lines give three lines of result.
    result = preprocess(parser, "#define F(a, b) a+b\nF(1,\n2);\nx");
    ASSERT_EQ(result.text, "\n1+2;\nx");
    EXPECT_EQ(whereIs(parser, result.text, "1+2"), "memory:2");
    EXPECT_EQ(whereIs(parser, result.text, ";"), "memory:3");
    EXPECT_EQ(whereIs(parser, result.text, "x"), "memory:4");

    // __LINE__ follows removed lines, comments and continuations.
    parser.clearFiles();
    result = preprocess(parser, "#define Q 0\nQ\n#if 0\n\n#endif\n/*\n*/__LINE__ \\\n__LINE__\n");
    EXPECT_EQ(result.text, "\n0\n\n7 \\\n8\n");
}

TEST(ParserPreprocessor, ClearedTextHasNoLines) {
    Parser parser;
    // #clear drops the "x" already read as well as what follows it, yet the call counts as a
    // success.
    Result result = preprocess(parser, "x\n#clear\n");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.text, "");
    // With an empty result there is no position to own, so even position 0 has neither a file name
    // nor a line.
    EXPECT_EQ(parser.getFileName(0), nullptr);
    EXPECT_EQ(parser.getLineNumber(0), -1);
}

TEST(ParserPreprocessor, FailedTextLeavesNoRecord) {
    Parser parser;
    preprocess(parser, "good\n");
    // The same parser is used on purpose: the failing text must take back its own record and leave
    // the one of "good" in place.
    Result result = preprocess(parser, "#bad\n");
    EXPECT_FALSE(result.ok);
    // ASSERT stops the test here when the count is wrong, before the name is asked for.
    ASSERT_EQ(parser.getFiles().size(), 1);
    EXPECT_STREQ(parser.getFileName(0), "memory");
}

TEST(ParserPreprocessor, Pragmas) {
    Parser parser;
    preprocess(parser, "#pragma no_optimize\n#pragma warn_long  \n#pragma no_long // c\n#if 0\n#pragma no_double\n#endif\n#pragma\n");
    EXPECT_TRUE(parser.isPragma("no_optimize"));
    EXPECT_FALSE(parser.isPragma("warn_long"));
    // The two blanks before the line feed are part of the name, which is why the shorter name
    // above isn't found.
    EXPECT_TRUE(parser.isPragma("warn_long  "));
    // The comment is removed before the name is taken, but the blank in front of it remains.
    EXPECT_TRUE(parser.isPragma("no_long "));
    EXPECT_FALSE(parser.isPragma("no_double"));
    EXPECT_TRUE(parser.isPragma(""));
    // The four are "no_optimize", "warn_long  ", "no_long " and "".
    EXPECT_EQ(parser.getPragmas().size(), 4);
}

TEST(ParserPreprocessor, FileAndLineDefines) {
    Parser parser;
    // A null file name is accepted, and __FILE__ then holds just a pair of quotes.
    Result result = preprocess(parser, "x", nullptr);
    EXPECT_TRUE(result.ok);
    EXPECT_STREQ(parser.getDefine("__FILE__").get(), "\"\"");
    // The text has no use of a define, and __LINE__ isn't set without one.
    EXPECT_FALSE(parser.isDefined("__LINE__"));
    result = preprocess(parser, "#define A 1\n\nA;", "b.ovs");
    EXPECT_STREQ(parser.getDefine("__FILE__").get(), "\"b.ovs\"");
    EXPECT_STREQ(parser.getDefine("__LINE__").get(), "3");
    // Writing them prints no "already defined".
    EXPECT_EQ(result.log, "");
}

// Runaway macros end with a message naming the define instead of exhausting the stack or the memory.
TEST(ParserPreprocessor, RunawayMacros) {
    std::string chain;
    // Each define leads to the next, from D0 to D1 up to D299 to D300. No name comes back, so the
    // check that ends cycles can't stop this chain; the depth limit has to.
    for (int i = 0; i < 300; i++) chain += "#define D" + std::to_string(i) + " D" + std::to_string(i + 1) + "\n";
    chain += "D0;\n";
    Parser parser;
    Result result = preprocess(parser, chain.c_str());
    EXPECT_FALSE(result.ok);
    // D0 to D255 make up 256 levels that pass, and D256 is the first one refused. Moving the limit
    // changes the name expected here.
    EXPECT_EQ(result.log, "Parser::parse_define(): macro \"D256\" is too deep\n" CANT_LOAD);

    // Here the depth is harmless, 31 levels at most, but the size doubles per level: A30 would
    // hold 2^30 copies of eight letters, more than 8 billion bytes.
    std::string doubling = "#define A0 xxxxxxxx\n";
    for (int i = 1; i <= 30; i++)
        doubling += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
    doubling += "A30;\n";
    Parser big;
    result = preprocess(big, doubling.c_str());
    EXPECT_FALSE(result.ok);
    // Only the end of the message is checked, so the test doesn't depend on the level at which the
    // budget runs out.
    EXPECT_NE(result.log.find("is too large\n"), std::string::npos) << result.log;

    // Each use stays well inside the budget, but all the uses of one text
    // share it: a short text of many uses can't multiply the work.
    std::string many = "#define B0 xxxxxxxx\n";
    // B16 expands to 65536 copies of eight letters with 65535 blanks between them, 589823 bytes in
    // all.
    for (int i = 1; i <= 16; i++)
        many += "#define B" + std::to_string(i) + " B" + std::to_string(i - 1) + " B" + std::to_string(i - 1) + "\n";
    // The 64 uses together would give about 37.7 million bytes, so the budget must run out
    // somewhere between one use and all of them.
    for (int i = 0; i < 64; i++) many += "B16;\n";
    Parser repeated;
    result = preprocess(repeated, many.c_str());
    EXPECT_FALSE(result.ok);
    // The name is left open after "B", because any level may be the one that meets the limit.
    EXPECT_NE(result.log.find("Parser::parse_define(): macro \"B"), std::string::npos) << result.log;
    EXPECT_NE(result.log.find("is too large\n"), std::string::npos) << result.log;

    // An argument list left open runs to the end of the text, and every use
    // inside it reads its own rest again: the text read counts as work too.
    std::string open = "#define F(a, b) a\n";
    // Each piece opens an outer F that is never closed and has a complete F as its first argument.
    // The pieces add up to 44000 characters, and every outer F would read on to the end.
    for (int i = 0; i < 4000; i++) open += "F(F(1, 2), ";
    open += "\n";
    Parser unclosed;
    result = preprocess(unclosed, open.c_str());
    EXPECT_FALSE(result.ok);
    // Stopping at "is" accepts both the depth message and the size message; which limit comes
    // first doesn't matter here.
    EXPECT_NE(result.log.find("Parser::parse_define(): macro \"F\" is"), std::string::npos) << result.log;

    std::string nested = "#define G(x) x\n";
    // The depth comes from the arguments this time: one define that names no other, used 1000
    // times inside itself, has to meet the same limit as a chain of defines.
    for (int i = 0; i < 1000; i++) nested += "G(";
    nested += "1";
    for (int i = 0; i < 1000; i++) nested += ")";
    nested += ";\n";
    Parser deep;
    result = preprocess(deep, nested.c_str());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.log, "Parser::parse_define(): macro \"G\" is too deep\n" CANT_LOAD);

    Parser cycle;
    // Inside #if a cycle must end too. A leads to B and back to A, where replacing stops and
    // leaves the name itself for the expression.
    result = preprocess(cycle, "#define A B\n#define B A\n#if A\n#endif\n");
    EXPECT_FALSE(result.ok);
    // The report is about an unknown token and not about depth, which shows that the cycle was
    // recognised and didn't run into the limit.
    EXPECT_EQ(result.log, "#if A\nmemory:3: Parser::parse_if(): unknown token \"A\" in \"A\" expression\n" CANT_LOAD);
}

TEST(ParserPreprocessor, ManyLinesAndUses) {
    std::string text = "#define F(a) (a + 1)\n#define G 2\n";
    // The number in the comment makes the source lines differ, while the result lines come out the
    // same. Each line has one use inside the argument of another.
    for (int i = 0; i < 5000; i++) text += "x = F(G) * G; // " + std::to_string(i) + "\n";
    Parser parser;
    Result result = preprocess(parser, text.c_str());
    ASSERT_TRUE(result.ok);
    // Searching from the back finds the last of 5000 equal lines, the place where a drift in the
    // map would have grown largest.
    const size_t last = result.text.rfind("x = (2 + 1) * 2;");
    ASSERT_NE(last, std::string::npos);
    // Two define lines come before the 5000 text lines, so the last one is 5002.
    EXPECT_EQ(ParserTest::where(parser, static_cast<int>(last)), "memory:5002");
    // The define lines leave one feed each and every text line leaves 18 characters, with the
    // blank that stood before the comment. That makes 2 + 5000 * 18 = 90002.
    EXPECT_EQ(result.text.size(), 2 + 5000 * std::string("x = (2 + 1) * 2; \n").size());
}

// Texts put together from fragments that stress every rule at once: each
// one either fails with a report or yields a line map whose entries never
// decrease and cover exactly the result, one entry per source line feed.
TEST(ParserPreprocessor, ScrambledTexts) {
    static const char *const FRAGMENTS[] = {
        "#if 1\n", "#if 0\n", "#else\n", "#elif 1\n", "#endif\n", "#ifdef F\n", "#define F(a) a##a #a\n",
        "#define G F(x)\n", "#define H H G\n", "#undef F\n", "F(1)", "G", "H", " ", "\n", "(", ")", "{", "}",
        "\"", "'", "'a'", "/*", "*/", "//", "\\\n", "##", "#", "__LINE__", "__FILE__", "x", ",", "#clear\n",
        "#pragma p\n", "\r\n", "\t", "F(", "F((", "#define D(a,b) b a\n", "D(,)", "D((,),)",
    };
    const int count = sizeof(FRAGMENTS) / sizeof(FRAGMENTS[0]);
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    unsigned seed = 12345;
    int succeeded = 0;
    for (int round = 0; round < 3000; round++) {
        std::string text;
        // Lengths go round from 1 to 40 fragments. Short texts succeed more easily, while long
        // ones mix more rules.
        const int length = 1 + round % 40;
        for (int i = 0; i < length; i++) {
            seed = seed * 1103515245u + 12345u;
            // The upper half of the seed is used, because the low bits of such a generator repeat
            // after a short period.
            text += FRAGMENTS[(seed >> 16) % count];
        }
        Parser parser;
        Result result = preprocess(parser, text.c_str());
        if (!result.ok) {
            EXPECT_NE(result.log.find("can't load \"memory\" file\n"), std::string::npos) << text;
            // The parser is new in each round, so a failed text must leave it with no record at
            // all.
            EXPECT_EQ(parser.getFiles().size(), 0) << text;
            continue;
        }
        ASSERT_EQ(parser.getFiles().size(), 1) << text;
        succeeded++;
        const Vector<int> &lines = parser.getFiles()[0].lines;
        int feeds = 0;
        // Only '\n' counts, so "\r\n" is one feed. Feeds inside comments, literals and inactive
        // text count too.
        for (char c : text) feeds += c == '\n';
        // Two more than the feeds: n feeds part n + 1 lines, each with an entry for its start, and
        // one last entry marks the end of the result.
        ASSERT_EQ(lines.size(), feeds + 2) << text;
        const bool cleared = result.text.empty() && lines[lines.size() - 1] == 0;
        EXPECT_EQ(lines[0], 0) << text;
        EXPECT_EQ(lines[lines.size() - 1], cleared ? 0 : static_cast<int>(result.text.size())) << text;
        // Equal neighbours are allowed, since a source line may leave nothing in the result.
        for (int k = 1; k < lines.size(); k++) EXPECT_LE(lines[k - 1], lines[k]) << text << " entry " << k;
    }
    // The fragments must let a fair share of texts through, or the map checks above test nothing.
    EXPECT_GT(succeeded, 300);
}

// Random texts whose text lines each begin with a marker word naming their
// line ("L7" on line 7). Whatever comments, conditionals, directives, uses
// and literals do around them, every marker that reaches the result must be
// placed on its own line by the line map.
TEST(ParserPreprocessor, MarkersKeepTheirLines) {
    // No directive line carries a marker, so a define can't bring a marker to another line when it
    // is used.
    static const char *const DIRECTIVES[] = {
        "#if 0", "#if 1", "#else", "#elif 1", "#endif", "#ifdef V", "#ifndef V", "#define V x + 1",
        "#define F(a) (a)", "#define W V V", "#undef V", "#pragma p", "#warning w", "  #  if 1", "##x", "#region r",
    };
    static const char *const TEXT[] = {
        " ", "V", "W", "F(1)", "F( V )", "/* c */", "/*", "*/", "//", "\"", "'", "'a'", "x", ";", "__LINE__", "\t",
    };
    unsigned seed = 777;
    // The seed is captured by reference so that each call moves it on; all choices below draw from
    // this one sequence.
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    int markers = 0;
    for (int round = 0; round < 2000; round++) {
        std::string text;
        const int count = 1 + round % 30;
        for (int line = 1; line <= count; line++) {
            // About three lines in ten are directives, which leaves enough text lines to carry
            // markers.
            if (next(10) < 3) {
                text += DIRECTIVES[next(sizeof(DIRECTIVES) / sizeof(DIRECTIVES[0]))];
            } else {
                // The blank after the number keeps the next fragment from growing into the marker,
                // as "L7" followed by "x" would.
                text += "L" + std::to_string(line) + " ";
                for (int n = next(5); n > 0; n--) text += TEXT[next(sizeof(TEXT) / sizeof(TEXT[0]))];
            }
            text += "\n";
        }
        Parser parser;
        Result result = preprocess(parser, text.c_str());
        // A text that fails has no result to check; the count at the end makes sure that not too
        // many are lost here.
        if (!result.ok) continue;
        const std::string &out = result.text;
        for (size_t at = 0; (at = out.find('L', at)) != std::string::npos; at++) {
            // Leaves out an "L" inside a longer word, such as the one in a __LINE__ that wasn't
            // replaced.
            if (at > 0 && !Parser::isDelimiter(out[at - 1])) continue;
            size_t end = at + 1;
            while (end < out.size() && out[end] >= '0' && out[end] <= '9') end++;
            // An "L" without a digit after it is no marker.
            if (end == at + 1) continue;
            markers++;
            // The expected line is read from the marker itself: "L7" in the result has to be at
            // "memory:7".
            EXPECT_EQ(ParserTest::where(parser, static_cast<int>(at)), "memory:" + out.substr(at + 1, end - at - 1))
                << text << "\n=> " << out;
        }
    }
    // The texts must let a fair share of markers through, or the checks above test nothing.
    EXPECT_GT(markers, 3000);
}

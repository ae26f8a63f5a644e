/*
 * Checks how directives in script comments become a ScriptExpectations. The tests pass script text
 * to parseExpectations and look at the collected values with their line numbers, counted from 1,
 * or at the problems list when a directive is malformed. The boundary is tested from both sides:
 * near misses of a directive must be reported, while prose that merely resembles one must be
 * ignored.
 */
#include "tests/scripts/driver/ScriptExpectations.h"

#include <gtest/gtest.h>

using namespace Orvanel;

namespace {

// Plain pairs let one EXPECT_EQ compare a whole list, so a missing, extra or misplaced entry fails
// as well as a wrong text or line.
std::vector<std::pair<int, std::string>> pairs(const std::vector<ExpectedLine> &lines) {
    std::vector<std::pair<int, std::string>> result;
    for (const ExpectedLine &l : lines)
        result.emplace_back(l.line, l.text);
    return result;
}

using Pairs = std::vector<std::pair<int, std::string>>;

} // namespace

TEST(ScriptExpectations, CollectsDirectivesInFileOrderWithLineNumbers) {
    ScriptExpectations e = parseExpectations("print(1); // expect: 1\n"
                                             "// expect error: boom: here\n"
                                             "\n"
                                             "x = \"http://a\"; // expect: two  words \n"
                                             "// expect:\n"
                                             "// expect:   indented\n"
                                             "// exit: 3\n"
                                             "// args: a  b\tc \n"
                                             "// expect error: tail // expect: not a second directive");
    EXPECT_FALSE(e.malformed());
    EXPECT_EQ(pairs(e.stdoutLines), (Pairs{{1, "1"}, {4, "two  words "}, {5, ""}, {6, "  indented"}}));
    EXPECT_EQ(pairs(e.stderrLines), (Pairs{{2, "boom: here"}, {9, "tail // expect: not a second directive"}}));
    EXPECT_EQ(e.exitCode, 3);
    EXPECT_EQ(e.exitLine, 7);
    // Arguments are split at runs of blanks and tabs, so "a  b\tc " gives three entries and no
    // empty ones.
    EXPECT_EQ(e.args, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(e.argsLine, 8);
}

TEST(ScriptExpectations, DefaultsAndCarriageReturns) {
    ScriptExpectations none = parseExpectations("");
    EXPECT_FALSE(none.malformed());
    EXPECT_TRUE(none.stdoutLines.empty());
    EXPECT_TRUE(none.stderrLines.empty());
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.exitLine, 0);
    EXPECT_TRUE(none.args.empty());

    // A script saved with CRLF line ends expects the same text.
    ScriptExpectations crlf = parseExpectations("// expect: a\r\n// exit: 2\r\n// args:\r\n");
    EXPECT_EQ(pairs(crlf.stdoutLines), (Pairs{{1, "a"}}));
    EXPECT_EQ(crlf.exitCode, 2);
    EXPECT_TRUE(crlf.args.empty());
    EXPECT_FALSE(crlf.malformed());
}

TEST(ScriptExpectations, ExitCodeRange) {
    struct Case {
        const char *text;
        int code;  // -1: malformed
    };
    // Blanks around the number and leading zeros are accepted, and 256 is the first value out of
    // range. The 20-digit number does not fit in 64 bits, so it must be rejected rather than wrap
    // into a valid code.
    const Case cases[] = {
        {"// exit: 0", 0},      {"// exit: 255", 255},   {"// exit:  42 ", 42}, {"// exit: 007", 7},
        {"// exit: 256", -1},   {"// exit: 300", -1},    {"// exit: -1", -1},   {"// exit:", -1},
        {"// exit: 1x", -1},    {"// exit: 1 2", -1},    {"// exit: -", -1},    {"// exit: 99999999999999999999", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ScriptExpectations e = parseExpectations(c.text);
        if (c.code < 0) {
            // ASSERT leaves the test when the count is wrong, so problems[0] is not read from an
            // empty vector.
            ASSERT_EQ(e.problems.size(), 1u);
            EXPECT_EQ(e.problems[0].line, 1);
        } else {
            EXPECT_FALSE(e.malformed());
            EXPECT_EQ(e.exitCode, c.code);
        }
    }
    // The empty first line shows that a problem carries the line of its directive.
    ScriptExpectations e = parseExpectations("\n// exit: 300\n");
    ASSERT_EQ(e.problems.size(), 1u);
    EXPECT_EQ(e.problems[0].line, 2);
    EXPECT_EQ(e.problems[0].message, "exit code 300 is outside 0..255");
}

TEST(ScriptExpectations, MalformedDirectives) {
    struct Case {
        const char *text;
        int line;
    };
    const Case cases[] = {
        {"// exit: 1\n// exit: 1", 2},          // a second exit code
        {"// args: a\n// args: b", 2},          // a second argument list
        {"//expect: a", 1},                     // misspelt forms would be ignored silently
        {"// expect : a", 1},
        {"//  expect: a", 1},
        {"// expect  error: a", 1},
        {"// expect error : a", 1},
        {"x; //exit: 2", 1},
        {"\n\n//args: a", 3},
        {"//file: a=1", 1},
        {"// file : a=1", 1},
        {"// file: a", 1},                      // no NAME=TEXT
        {"// file: =x", 1},                     // no name
        {"// file: /etc/x=1", 1},               // absolute
        {"// file: ../x=1", 1},                 // leaving the directory
        {"// file: a/../../x=1", 1},
        {"// file: a//b=1", 1},
        {"// file: a/=1", 1},
        {"//tempdir", 1},
        {"// tempdir:", 1},
        {"// tempdir now", 1},
        {"// tempdir\n// tempdir", 2},         // a second tempdir
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ScriptExpectations e = parseExpectations(c.text);
        ASSERT_EQ(e.problems.size(), 1u);
        EXPECT_EQ(e.problems[0].line, c.line);
    }
}

// Files in order with their texts as written (an '=' in the text stays);
// a repeated name is kept twice, the run appends.
TEST(ScriptExpectations, FilesAndTempdir) {
    // The first '=' ends the name, so "sub/dir/data.csv=a=b, c" has the text "a=b, c". An empty
    // text is allowed, and blanks after tempdir are accepted although other words there are not.
    ScriptExpectations e = parseExpectations(
        "// file: in.txt=first line\n"
        "x = 1; // file: sub/dir/data.csv=a=b, c\n"
        "// file: in.txt=\n"
        "// tempdir  \n");
    ASSERT_FALSE(e.malformed());
    ASSERT_EQ(e.files.size(), 3u);
    EXPECT_EQ(e.files[0].line, 1);
    EXPECT_EQ(e.files[0].name, "in.txt");
    EXPECT_EQ(e.files[0].text, "first line");
    EXPECT_EQ(e.files[1].name, "sub/dir/data.csv");
    EXPECT_EQ(e.files[1].text, "a=b, c");
    EXPECT_EQ(e.files[2].text, "");
    EXPECT_TRUE(e.tempdir);
    EXPECT_EQ(e.tempdirLine, 4);
    EXPECT_FALSE(parseExpectations("// expect: x").tempdir);
}

TEST(ScriptExpectations, OrdinaryCommentsAreNotDirectives) {
    // Each text lacks something a directive needs: the colon, the exact word (exits, arguments and
    // files are other words), lower case, or a place right after the slashes.
    const char *texts[] = {
        "// expect the loop to end",
        "// we expected: nothing",
        "// exits: soon",
        "// arguments: none",
        "// EXPECT: upper case is prose",
        "// temp dir",
        "// the tempdir directive",
        "// files: several",
        "/* // expectation: */",
        "url = \"http://example.com:80/exit\"; // args are read later",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        ScriptExpectations e = parseExpectations(text);
        // Prose must be neither reported as a problem nor collected as an expectation, so both are
        // checked.
        EXPECT_FALSE(e.malformed());
        EXPECT_TRUE(e.stdoutLines.empty());
        EXPECT_TRUE(e.stderrLines.empty());
        EXPECT_EQ(e.exitLine, 0);
    }
}

/*
 * Checks the exact failure text that the script checker gives for finished child runs, without
 * starting a process. Each test builds a ChildResult by hand; report() parses a script's
 * expectations, checks the result against them and joins the formatted failures into one string.
 * An empty string therefore means the run passed, and comparing the whole text also fixes the
 * number and order of the failures.
 */
#include "tests/scripts/driver/ScriptCheck.h"

#include <gtest/gtest.h>

using namespace Orvanel;

namespace {

// Tests for abnormal ends start from this result and then overwrite end and code, so output and
// end can be combined freely.
ChildResult exited(std::string out, std::string err, int code) {
    ChildResult r;
    r.end = ChildResult::End::Exited;
    r.code = code;
    r.out = std::move(out);
    r.err = std::move(err);
    return r;
}

// The timeout is fixed at 5 because the report of a timed-out run prints it ("timed out after 5
// s"). Failures are joined without a separator, since each formatted one ends with its own
// newline.
std::string report(const char *script, const ChildResult &result) {
    ChildRequest request;
    request.timeoutSeconds = 5;
    std::string text;
    for (const ScriptFailure &f : checkRun(parseExpectations(script), result, request))
        text += formatFailure("t.ovs", f);
    return text;
}

} // namespace

TEST(ScriptCheck, Stdout) {
    const char *script = "// expect: a\n"
                         "x // expect: b\n";
    struct Case {
        const char *out;
        const char *report;  // "" when the run passes
    };
    const Case cases[] = {
        {"a\nb\n", ""},
        {"a\nc\n", "t.ovs:2: stdout line 2 differs\n  expected: \"b\"\n  actual:   \"c\"\n"},
        {"a\n", "t.ovs:2: stdout line 2 is missing\n  expected: \"b\"\n  actual:   <end of stdout>\n"},
        {"", "t.ovs:1: stdout line 1 is missing\n  expected: \"a\"\n  actual:   <end of stdout>\n"},
        {"a\nb\nc\n", "t.ovs:2: unexpected stdout line 3 after the last expected one\n"
                      "  expected: <end of stdout>\n  actual:   \"c\"\n"},
        {"a\nb", "t.ovs:2: stdout line 2 differs\n  expected: \"b\"\n"
                 "  actual:   \"b\" (no newline at the end)\n"},
        {"a\r\nb\n", "t.ovs:1: stdout line 1 differs\n  expected: \"a\"\n  actual:   \"a\\r\"\n"},
        {"a\nb\n\n", "t.ovs:2: unexpected stdout line 3 after the last expected one\n"
                     "  expected: <end of stdout>\n  actual:   \"\"\n"},
        {"a\nb \n", "t.ovs:2: stdout line 2 differs\n  expected: \"b\"\n  actual:   \"b \"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(report(script, exited(c.out, "", 0)), c.report);
    }
    // A NUL byte is shown, not cut.
    EXPECT_EQ(report(script, exited(std::string("a\nb\0x\n", 6), "", 0)),
              "t.ovs:2: stdout line 2 differs\n  expected: \"b\"\n  actual:   \"b\\x00x\"\n");
    // With no stdout directive there is no script line to point at, so the location is the bare
    // file name.
    EXPECT_EQ(report("", exited("hi\n", "", 0)),
              "t.ovs: stdout should be empty\n  expected: <end of stdout>\n  actual:   \"hi\"\n");
    // A directive without text expects one empty line, which is not the same as expecting no
    // output: a single newline passes here.
    EXPECT_EQ(report("// expect:\n", exited("\n", "", 0)), "");
}

TEST(ScriptCheck, Stderr) {
    // Unlike stdout, stderr may hold unrelated lines before, between and after the expected ones,
    // but the expected lines must be whole and in order.
    const char *script = "// expect error: first\n"
                         "// expect error: second\n";
    struct Case {
        const char *err;
        const char *report;
    };
    const Case cases[] = {
        {"first\nsecond\n", ""},
        {"noise\nfirst\nmore noise\nsecond\ntrailer\n", ""},
        {"first\nsecond", ""},  // the last line is whole without its newline
        {"second\nfirst\n", "t.ovs:2: expected stderr line not found (searched from stderr line 3)\n"
                            "  expected: \"second\"\n  actual:   <end of stderr>\n"},
        {"first\nsecond thing\n", "t.ovs:2: expected stderr line not found (searched from stderr line 2)\n"
                                  "  expected: \"second\"\n  actual:   \"second thing\"\n"},
        {"error: first\nsecond\n", "t.ovs:1: expected stderr line not found (searched from stderr line 1)\n"
                                   "  expected: \"first\"\n  actual:   \"error: first\"\n"},
        {"", "t.ovs:1: expected stderr line not found (searched from stderr line 1)\n"
             "  expected: \"first\"\n  actual:   <end of stderr>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(report(script, exited("", c.err, 0)), c.report);
    }
    // Extra stderr lines are tolerated only when the script expects some; without such a directive
    // stderr has to be empty.
    EXPECT_EQ(report("", exited("", "oops\n", 0)),
              "t.ovs: stderr should be empty\n  expected: <end of stderr>\n  actual:   \"oops\"\n");
}

TEST(ScriptCheck, ExitCodeAndAbnormalEnds) {
    EXPECT_EQ(report("// exit: 3\n", exited("", "", 3)), "");
    EXPECT_EQ(report("\n// exit: 3\n", exited("", "", 4)),
              "t.ovs:2: exit code differs\n  expected: exit code 3\n  actual:   exit code 4\n");
    EXPECT_EQ(report("", exited("", "", 1)),
              "t.ovs: exit code differs\n  expected: exit code 0\n  actual:   exit code 1\n");

    // For a signalled child, code holds the signal number. Its output is still compared, so the
    // report has two failures: the missing stdout line, then the end.
    ChildResult signalled = exited("", "", 0);
    signalled.end = ChildResult::End::Signalled;
    signalled.code = 11;
    EXPECT_EQ(report("// expect: a\n", signalled),
              "t.ovs:1: stdout line 1 is missing\n  expected: \"a\"\n  actual:   <end of stdout>\n"
              "t.ovs: exit code differs\n  expected: exit code 0\n  actual:   terminated by signal 11 (" +
                  std::string(strsignal(11)) + ")\n");

    // After a kill the output is cut short: only the end is reported.
    ChildResult timedOut = exited("partial", "", 0);
    timedOut.end = ChildResult::End::TimedOut;
    EXPECT_EQ(report("// expect: a\n", timedOut),
              "t.ovs: the interpreter did not finish\n  expected: exit code 0\n  actual:   timed out after 5 s (killed)\n");
    // Only startError is set here, so a default ChildResult must count as a child that never
    // started, and its error text becomes the actual value.
    ChildResult notStarted;
    notStarted.startError = "cannot run /x: No such file or directory";
    EXPECT_EQ(report("", notStarted), "t.ovs: the interpreter did not finish\n  expected: exit code 0\n"
                                      "  actual:   cannot run /x: No such file or directory\n");
}

TEST(ScriptCheck, EveryBrokenStreamIsReported) {
    EXPECT_EQ(report("// expect: a\n// expect error: e\n// exit: 2\n", exited("b\n", "f\n", 1)),
              "t.ovs:1: stdout line 1 differs\n  expected: \"a\"\n  actual:   \"b\"\n"
              "t.ovs:2: expected stderr line not found (searched from stderr line 1)\n"
              "  expected: \"e\"\n  actual:   \"f\"\n"
              "t.ovs:3: exit code differs\n  expected: exit code 2\n  actual:   exit code 1\n");
}

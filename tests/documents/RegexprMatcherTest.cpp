#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "documents/RegexprPattern.h"
#include "tests/documents/RegexprTestSupport.h"

using OrvanelTest::Bytes;
using OrvanelTest::FailingEngineHeap;
using OrvanelTest::Regexpr;
using OrvanelTest::repeated;

namespace {

TEST(RegexprMatcher, MatchLengthsFollowTheBacktrackingOrder) {
    const struct {
        const char *pattern;
        std::string subject;
        int pos;
        int length;
    } cases[] = {
        {"a*", "bbb", 0, 0},
        {"a|ab", "ab", 0, 1},
        {"ab|a", "ab", 0, 2},
        {"a.c", "abc", 0, 3},
        {"a.c", "a\nc", 0, -1},
        {"\\n", "n", 0, 1},
        {"a\nb", "a\nb", 0, 3},
        {"\\(a\\)", "(a)", 0, 3},
        {"a+", "aaab", 0, 3},
        {"a+", "b", 0, -1},
        {"ba?b", "bb", 0, 2},
        {"(ab)*c", "ababc", 0, 5},
        {"(a|b)*c", "abbac", 0, 5},
        {"x*y", "xxxy", 1, 3},
        {"[]a]+", "]a]b", 0, 3},
        {"[a-]+", "a-a", 0, 3},
        {"[^a]", "\n", 0, 1},
        {"[z-a]", "z", 0, 1},
        {"[z-a]", "m", 0, -1},
        {"[\\]", "\\", 0, 1},
        {"[\x80-\xff]+", "\xc3\xa9!", 0, 2},
        {"\xc3.", "\xc3\xa9", 0, 2},
        {"\\w+", "a_b", 0, 1},
        {"\\w", "\xe9", 0, -1},
        {"\\W+", "_\xe9 a", 0, 3},
        {"^a", "b\na", 2, 1},
        {"^a", "ba", 1, -1},
        {"\\`a", "b\na", 2, -1},
        {"a$", "a\nb", 0, 1},
        {"a\\'", "a\nb", 0, -1},
        {"", "abc", 3, 0},
        {"a", "abc", 4, -1},
    };
    for (const auto &c : cases) {
        Regexpr compiled(c.pattern);
        ASSERT_TRUE(compiled.ok()) << c.pattern;
        EXPECT_EQ(compiled.match(c.subject, c.pos), c.length) << c.pattern << " over " << c.subject;
    }
}

TEST(RegexprMatcher, WordTestsLookAtTheWholeSubject) {
    const struct {
        const char *pattern;
        const char *subject;
        int pos;
        int length;
    } cases[] = {
        {"\\bfoo", "foo bar", 0, 3},
        {"\\b", "foo", 3, 0},
        {"\\b", "foo", 1, -1},
        {"\\b", "a_", 1, 0},
        {"\\B", "foo", 1, 0},
        {"\\B", "foo", 0, -1},
        {"\\B", "foo", 3, -1},
        {"\\<b", "a b", 2, 1},
        {"\\<b", "ab", 1, -1},
        {"\\<", "ab", 2, -1},
        {"a\\>", "a b", 0, 1},
        {"a\\>", "ab", 0, -1},
        {"\\>", "ab", 0, -1},
        {"a\\>", "a", 0, 1},
    };
    for (const auto &c : cases) {
        Regexpr compiled(c.pattern);
        EXPECT_EQ(compiled.match(c.subject, c.pos), c.length) << c.pattern << " over " << c.subject << " at " << c.pos;
    }
}

TEST(RegexprMatcher, GroupsKeepTheirLastPositions) {
    Regexpr abandoned("(a)x|ab");
    EXPECT_EQ(abandoned.match("ab"), 2);
    EXPECT_EQ(abandoned.group("ab", 1), "a");
    Regexpr skipped("(a)|b");
    EXPECT_EQ(skipped.match("b"), 1);
    EXPECT_EQ(skipped.registers.start[1], -1);
    EXPECT_EQ(skipped.registers.end[1], -1);
    EXPECT_EQ(skipped.registers.start[0], 0);
    EXPECT_EQ(skipped.registers.end[0], 1);
    // Not restored on backtracking: the second pass through group 2 set its
    // start and failed before its end.
    Regexpr loop("(x(a))*");
    EXPECT_EQ(loop.match("xaxb"), 2);
    EXPECT_EQ(loop.registers.start[2], 3);
    EXPECT_EQ(loop.registers.end[2], 2);
    // Without groups every register but the whole match is -1.
    Regexpr plain("ab");
    EXPECT_EQ(plain.match("xab", 1), 2);
    EXPECT_EQ(plain.registers.start[0], 1);
    EXPECT_EQ(plain.registers.end[0], 3);
    for (int i = 1; i < Orvanel::REGEXPR_NUM_REGISTERS; i++) EXPECT_EQ(plain.registers.start[i], -1);
    // Registers are optional.
    EXPECT_EQ(Orvanel::regexpr_match(&plain.pattern, "ab", 2, 0, nullptr), 2);
}

TEST(RegexprMatcher, BackReferences) {
    const struct {
        const char *pattern;
        const char *subject;
        int length;
    } cases[] = {
        {"(a+)b\\1", "aabaa", 5},
        {"(a*)\\1", "aaa", 2},    // the group gives back until the copy fits
        {"(ab)\\1", "abac", -1},
        {"\\1a", "a", -1},        // the group never ended
        {"(a)|\\1", "b", -1},
        {"()\\1a", "a", 1},       // an empty group matches nothing
        {"(a)\\1\\1", "aaa", 3},
    };
    for (const auto &c : cases) {
        Regexpr compiled(c.pattern);
        EXPECT_EQ(compiled.match(c.subject), c.length) << c.pattern << " over " << c.subject;
    }
}

TEST(RegexprMatcher, StarJumpIsRewrittenAtItsFirstRun) {
    // update_failure (opcode 12) where the loop is simple, jump (9) where it is not.
    const struct {
        const char *pattern;
        const char *subject;
        int at;         // offset of the star_jump
        int opcode;
        int displacement;
    } cases[] = {
        {"a*b", "aab", 5, 12, -5},
        {"[ab]*c", "abc", 36, 12, -36},
        {".*\n", "ab\n", 4, 12, -4},
        {"(ab)*c", "abc", 11, 12, -11},   // group instructions are not the first consuming one
        {"x+y", "xxy", 8, 12, -5},        // the dummy failure point becomes the loop's
        {"a*a", "aa", 5, 9, -8},          // the rest can begin with the body's byte
        {"a*", "aa", 5, 12, -5},          // nothing follows: the map is empty
        {".*x", "abx", 4, 9, -7},
        {"(a|b)*c", "abc", 17, 9, -20},   // the body holds jumps
        {"\\w*x", "ax", 5, 9, -8},        // a class is not a byte, set or any
        {"(a)(\\1)*", "aaa", 15, 9, -12},  // a back-reference neither
    };
    for (const auto &c : cases) {
        Regexpr compiled(c.pattern);
        ASSERT_TRUE(compiled.ok());
        ASSERT_EQ(compiled.pattern.program[c.at], 10) << c.pattern;
        const int before = compiled.match(c.subject);
        const Bytes program = compiled.program();
        EXPECT_EQ(program[c.at], c.opcode) << c.pattern;
        EXPECT_EQ(static_cast<int16_t>(program[c.at + 1] | (program[c.at + 2] << 8)), c.displacement) << c.pattern;
        EXPECT_EQ(compiled.match(c.subject), before) << c.pattern;
    }
}

TEST(RegexprMatcher, StarJumpReportsUnknownInstructionsInTheBody) {
    // push_failure past the loop, jump over an undefined opcode, 'a', star_jump, end.
    unsigned char program[] = {11, 9, 0, 9, 1, 0, 22, 4, 'a', 10, 0xF4, 0xFF, 0};
    Orvanel::regexpr_pattern pattern;
    pattern.program = program;
    pattern.used = sizeof program;
    pattern.allocated = sizeof program;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Orvanel::regexpr_match(&pattern, "aa", 2, 0, nullptr), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "regexpr: processing star_jump: unknown op 22\n");
    EXPECT_EQ(program[9], 9);
}

TEST(RegexprMatcher, FailureStackBoundsMemory) {
    // Every iteration of a loop with jumps in its body adds a failure point:
    // past the frame and the heap block the match gives up.
    Regexpr alternatives("(a|b)*c");
    EXPECT_EQ(alternatives.match(repeated("ab", 2500)), -2);
    EXPECT_EQ(alternatives.search(repeated("ab", 2500)), -2);
    const std::string fits = repeated("ab", 1000) + "c";
    EXPECT_EQ(alternatives.match(fits), 2001);
    {
        FailingEngineHeap heap(0);
        EXPECT_EQ(alternatives.match(fits), -2);
        EXPECT_EQ(alternatives.match(repeated("ab", 30) + "c"), 61);  // within the frame
    }
    // A simple loop keeps one failure point however long it runs.
    Regexpr simple("a*c");
    EXPECT_EQ(simple.match(repeated("a", 5000)), -1);
    EXPECT_EQ(simple.match(repeated("a", 100000) + "c"), 100001);
}

TEST(RegexprMatcher, LoopsWhoseBodyMatchesEmptyEnd) {
    const struct {
        const char *pattern;
        const char *subject;
        int length;
    } cases[] = {
        {"(a*)*b", "aab", 3},
        {"(a*)*", "aa", 2},
        {"(a*)+b", "b", 1},
        {"(|a)*b", "aab", 3},
        {"(a|b?)*c", "abc", 3},
        {"(a*b*)*c", "abbac", 5},
        {"\\b*a", "a", 1},
        {"(\\b)*x", "y", -1},
        {"(x?)*y", "xxy", 3},
    };
    for (const auto &c : cases) {
        Regexpr compiled(c.pattern);
        EXPECT_EQ(compiled.match(c.subject), c.length) << c.pattern << " over " << c.subject;
    }
    Regexpr nested("(a*)*b");
    EXPECT_EQ(nested.search(repeated("a", 3000) + "b"), 0);
}

TEST(RegexprMatcher, StepLimitEndsABlowUpPromptly) {
    // Thirty (a|a) before a 'b' hold few failure points but take about 2^30 steps.
    Regexpr blowUp(repeated("(a|a)", 30) + "b");
    ASSERT_TRUE(blowUp.ok());
    blowUp.pattern.stepLimit = 1000000;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(blowUp.match(repeated("a", 30)), -2);
    EXPECT_GT(blowUp.pattern.stepsTaken, blowUp.pattern.stepLimit);
    // The count carries over: a search that starts spent gives up at once.
    EXPECT_EQ(blowUp.search("ab"), -2);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Steps are counted into the pattern, within the limit as well.
    Regexpr small("ab");
    small.pattern.stepLimit = 100;
    EXPECT_EQ(small.match("ab"), 2);
    EXPECT_EQ(small.pattern.stepsTaken, 3);
    small.pattern.stepLimit = 2;
    small.pattern.stepsTaken = 0;
    EXPECT_EQ(small.match("ab"), -2);
    // Back-references count the bytes they compare.
    Regexpr reference("(a*)\\1");
    reference.pattern.stepLimit = 0;
    EXPECT_EQ(reference.match(repeated("a", 1000)), 1000);
    EXPECT_GT(reference.pattern.stepsTaken, 1500);
}

}  // namespace

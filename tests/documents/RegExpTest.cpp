/*
 * Drives RegExp through compiling, matching, searching, group access and replacing, and captures
 * stderr where a message or silence is part of the result. A pattern has to compile before the
 * other calls do any work; until then they give neutral answers. A search leaves its groups in the
 * object for getGroup() to read, and the next search replaces them. The later tests turn to long
 * texts, patterns that backtrack too much, and separate objects used on two threads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "documents/RegExp.h"
#include "tests/documents/RegexprTestSupport.h"

using Orvanel::RegExp;
using OrvanelTest::repeated;

namespace {

std::string replaced(const char *pattern, const char *text, const char *replacement) {
    RegExp regexp(pattern);
    return regexp.replace(text, replacement).get();
}

// Commas keep empty groups visible: two empty groups read as ",". No groups and a single empty
// group both give "", so tests check the count as well.
std::string groups(const RegExp &regexp) {
    std::string joined;
    for (int i = 0; i < regexp.getNumGroups(); i++) joined += std::string(i ? "," : "") + regexp.getGroup(i);
    return joined;
}

// The failure is reported once, by compile(). Afterwards match() and search() give 0 and replace()
// returns the text unchanged, without printing. A failed or null compile does not spoil the
// object: a later good pattern works.
TEST(RegExp, BadPatternLeavesANeutralObject) {
    testing::internal::CaptureStderr();
    RegExp broken("(");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RegExp::compile(): can't compile \"(\" pattern \"Badly placed parenthesis\"\n");
    EXPECT_EQ(broken.isCompiled(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(broken.match("x"), 0);
    EXPECT_EQ(broken.search("x"), 0);
    EXPECT_STREQ(broken.replace("abc", "x").get(), "abc");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    RegExp empty;
    EXPECT_EQ(empty.isCompiled(), 0);
    EXPECT_EQ(empty.match(""), 0);
    EXPECT_STREQ(empty.replace(nullptr, "x").get(), "");
    EXPECT_EQ(empty.compile(nullptr), 0);
    EXPECT_EQ(empty.compile("a|b"), 1);
    EXPECT_EQ(empty.isCompiled(), 1);
    EXPECT_EQ(empty.match(nullptr), 0);
    EXPECT_EQ(empty.search(nullptr), 0);
    EXPECT_STREQ(empty.replace(nullptr, "x").get(), "");
}

// Alternatives are tried from left to right and the first that matches counts. On "ab", "a|ab"
// stops after "a" and gives 0, while "ab|a" covers the text and gives 1.
TEST(RegExp, MatchWantsTheFirstMatchToCoverTheText) {
    const struct {
        const char *pattern;
        const char *text;
        int result;
    } cases[] = {
        {"a.c", "abc", 1}, {"a.c", "abcd", 0}, {"a|ab", "ab", 0}, {"ab|a", "ab", 1},
        {"x*", "", 1},     {"[0-9]+", "123", 1}, {"(a|b)*c", "abac", 1}, {"a", "b", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(RegExp(c.pattern).match(c.text), c.result) << c.pattern << " " << c.text;
}

// The result is the number of leading groups that took part, not whether a match was found.
// "\\w+=\\w+" matches but has no groups, so it gives 0; "(a)|(b)" on "b" gives 0 because group 0
// is missing, although group 1 is set.
TEST(RegExp, SearchKeepsGroupsUpToTheFirstMissingOne) {
    RegExp pair("(\\w+)=(\\w+)");
    EXPECT_EQ(pair.search("key=value"), 2);
    EXPECT_EQ(groups(pair), "key,value");
    EXPECT_EQ(RegExp("\\w+=\\w+").search("key=value"), 0);
    RegExp either("(a)|(b)");
    EXPECT_EQ(either.search("b"), 0);
    RegExp optional("(x)?ab");
    EXPECT_EQ(optional.search("ab"), 0);
    EXPECT_EQ(optional.getNumGroups(), 0);
    // A failed search empties the groups of the last one.
    EXPECT_EQ(pair.search("no pair"), 0);
    EXPECT_EQ(pair.getNumGroups(), 0);
    // A group whose start passed its end reads as the empty text.
    RegExp loop("(x(a))*");
    EXPECT_EQ(loop.search("xaxb"), 2);
    EXPECT_EQ(groups(loop), ",");
    // Searching one of our own group texts: it is copied before the groups go.
    EXPECT_EQ(pair.search("a=bc"), 2);
    // Group 1 is "bc", which has no '=', so 0 is the right answer for the copied text.
    EXPECT_EQ(pair.search(pair.getGroup(1)), 0);
    RegExp word("(\\w)(\\w)");
    EXPECT_EQ(word.search("xy"), 2);
    EXPECT_EQ(word.compile(word.getGroup(0)), 1);
    EXPECT_EQ(word.match("x"), 1);
}

TEST(RegExp, BadGroupNumberPrintsAndGivesEmpty) {
    RegExp pair("(\\w+)=(\\w+)");
    ASSERT_EQ(pair.search("a=b"), 2);
    // With two groups the valid numbers are 0 and 1, so 2 is the first one past the end.
    for (int index : {5, 2, -1}) {
        testing::internal::CaptureStderr();
        EXPECT_STREQ(pair.getGroup(index), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "RegExp::getGroup(): bad group number " + std::to_string(index) + "\n");
    }
}

// Without groups the whole match is replaced; with groups only the text of group 0 is, so
// "=([0-9])" keeps its '='. After an empty match one character is copied before the search goes
// on. "x*" over "axxb" matches before a, on "xx", before b and at the end, which gives "-a--b-". A
// null replacement deletes.
TEST(RegExp, ReplaceWalksEveryMatch) {
    const struct {
        const char *pattern;
        const char *text;
        const char *replacement;
        const char *result;
    } cases[] = {
        {"[0-9]+", "a1b22c", "#", "a#b#c"},
        {"=([0-9])", "x=1, y=2", "?", "x=?, y=?"},
        {"z", "abc", "#", "abc"},
        {"[0-9]", "a1b2", nullptr, "ab"},
        // Patterns that match the empty text still advance.
        {"x*", "abc", "-", "-a-b-c-"},
        {"x*", "", "-", "-"},
        {"x*", "axxb", "-", "-a--b-"},  // the empty match after "xx" counts too
        {"a()", "aa", "-", "a-a-"},
        {"\\b", "ab cd", "|", "|ab| |cd|"},
        {"$", "a\nb", "!", "a!\nb!"},
        {"(x(a))*", "xaxb", "-", "xa--x-b-"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(replaced(c.pattern, c.text, c.replacement), c.result) << c.pattern << " over " << c.text;
}

TEST(RegExp, LongSubjectsAreCopiedToTheHeap) {
    const std::string text = repeated("abc ", 3000) + "key=42";
    RegExp pair("(\\w+)=(\\w+)");
    EXPECT_EQ(pair.search(text.c_str()), 2);
    EXPECT_EQ(groups(pair), "key,42");
    EXPECT_EQ(RegExp("(abc )*key=42").match(text.c_str()), 1);
    EXPECT_EQ(std::string(RegExp("b").replace(text.c_str(), "").get()), repeated("ac ", 3000) + "key=42");
}

TEST(RegExp, ABlowUpEndsPromptlyWithItsMessage) {
    // Thirty groups with two equal choices allow 2^30 paths, about a billion, before the missing b
    // is certain. The step limit ends each call with one message and the neutral result.
    RegExp blowUp((repeated("(a|a)", 30) + "b").c_str());
    const std::string text = repeated("a", 30);
    const auto started = std::chrono::steady_clock::now();
    const struct {
        const char *method;
        std::function<bool()> run;  // true when the result is the neutral one
    } calls[] = {
        {"match", [&] { return blowUp.match(text.c_str()) == 0; }},
        {"search", [&] { return blowUp.search(text.c_str()) == 0; }},
        {"replace", [&] { return text == blowUp.replace(text.c_str(), "-").get(); }},
    };
    for (const auto &call : calls) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(call.run()) << call.method;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("RegExp::") + call.method + "(): too many matching steps\n");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // A quadratic search over a few thousand bytes stays within the budget.
    EXPECT_EQ(RegExp("a*c").search(repeated("a", 4000).c_str()), 0);
    EXPECT_STREQ(RegExp("a*c").replace(repeated("a", 3000).c_str(), "-").get(), repeated("a", 3000).c_str());
    // A failure-stack overflow stays silent.
    testing::internal::CaptureStderr();
    // The text has no c, so 0 would be the result in any case; the empty stderr is what this
    // checks.
    EXPECT_EQ(RegExp("(a|b)*c").match(repeated("ab", 2500).c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Each thread has its own object and its own counter, and the counters are read only after both
// joins. Recompiling in every round keeps compile, search and replace overlapping between the
// threads.
TEST(RegExp, ObjectsOnTwoThreadsStayIndependent) {
    const auto work = [](const char *pattern, const char *text, const char *expected, int *failures) {
        RegExp regexp;
        for (int i = 0; i < 300; i++) {
            if (!regexp.compile(pattern)) ++*failures;
            if (regexp.search(text) != 2) ++*failures;
            if (std::string(regexp.replace(text, "#").get()) != expected) ++*failures;
        }
    };
    int failuresA = 0;
    int failuresB = 0;
    std::thread first(work, "(\\w+)=(\\w*)", "k=v; key=value", "#=v; #=value", &failuresA);
    std::thread second(work, "([0-9]+)-([0-9]+)", "10-20 30-40", "#-20 #-40", &failuresB);
    first.join();
    second.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
}

}  // namespace

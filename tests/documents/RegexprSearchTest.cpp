/*
 * Checks regexpr_build_fastmap and regexpr_search, which uses the map to pass over positions where
 * no match can begin. The fastmap tests compile a pattern, build its map explicitly and compare
 * the marked bytes, canBeNull and anchor with expected values. The search tests fix the meaning of
 * start and range, then compare random searches with the matcher tried position by position. The
 * fastmap is an optimisation, so a search has to give the same answer when the map can't be built.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "documents/RegexprPattern.h"
#include "tests/documents/RegexprTestSupport.h"

using OrvanelTest::FailingEngineHeap;
using OrvanelTest::Regexpr;
using OrvanelTest::repeated;

namespace {

// Lists the marked bytes in ascending order, so expected strings must be sorted by byte value: the
// newline (10) comes before 'a' (97).
std::string mapped(const Regexpr &compiled) {
    std::string bytes;
    for (int c = 0; c < 256; c++)
        if (compiled.fastmap[c]) bytes += static_cast<char>(c);
    return bytes;
}

TEST(RegexprFastmap, FirstBytesCanBeNullAndAnchor) {
    std::string word;
    for (int c = 0; c < 256; c++)
        if (isalnum(c)) word += static_cast<char>(c);
    std::string all;
    for (int c = 0; c < 256; c++) all += static_cast<char>(c);
    std::string notNewline = all;
    // In this string the index equals the byte value, so erasing index 10 removes the newline.
    notNewline.erase(10, 1);
    // In these cases canBeNull is 0 when a match must consume something, 1 when an empty match is
    // possible without a condition, and 2 when it depends on '$'. An unconditional branch wins, as
    // a*$|b* shows with 1. The anchor is 1 for a leading '^' and 2 for a leading \`.
    const struct {
        const char *pattern;
        std::string bytes;
        int canBeNull;
        int anchor;
    } cases[] = {
        {"ab|cd", "ac", 0, 0},
        {"a*b", "ab", 0, 0},
        {"x+y", "x", 0, 0},
        {"(a|b?)c", "abc", 0, 0},
        {"x*", "x", 1, 0},
        {"a|", "a", 1, 0},
        {"$", "\n", 2, 0},
        {"a*$", "\n" "a", 2, 0},
        {"a*$|b*", "\n" "ab", 1, 0},
        {"^a", "a", 0, 1},
        {"\\`a", "a", 0, 2},
        {"\\bq\\B", "q", 0, 0},
        {"(a)\\1", "a", 0, 0},
        {"()\\1", all, 1, 0},
        {"\\w", word, 0, 0},
        {".", notNewline, 0, 0},
        {"[^a]", std::string(all).erase('a', 1), 0, 0},
        {"\xe9|[\xf0-\xf1]", "\xe9\xf0\xf1", 0, 0},
    };
    for (const auto &c : cases) {
        Regexpr compiled(c.pattern);
        ASSERT_TRUE(compiled.ok()) << c.pattern;
        Orvanel::regexpr_build_fastmap(&compiled.pattern);
        EXPECT_EQ(compiled.pattern.fastmapValid, 1) << c.pattern;
        EXPECT_EQ(mapped(compiled), c.bytes) << c.pattern;
        EXPECT_EQ(compiled.pattern.canBeNull, c.canBeNull) << c.pattern;
        EXPECT_EQ(compiled.pattern.anchor, c.anchor) << c.pattern;
    }
    std::string notWord;
    for (int c = 0; c < 256; c++)
        if (!isalnum(c)) notWord += static_cast<char>(c);
    Regexpr nonWord("\\W");
    Orvanel::regexpr_build_fastmap(&nonWord.pattern);
    EXPECT_EQ(mapped(nonWord), notWord);
}

TEST(RegexprFastmap, LongChainsWalkWithoutRecursion) {
    // Thousands of push_failures in a row, near the program limit.
    Regexpr chain(repeated("a?", 6000) + "b");
    // Each a? takes five bytes, so the program has 6000 * 5 + 3 = 30003 bytes and still compiles.
    ASSERT_TRUE(chain.ok());
    Orvanel::regexpr_build_fastmap(&chain.pattern);
    EXPECT_EQ(chain.pattern.fastmapValid, 1);
    EXPECT_EQ(mapped(chain), "ab");
    EXPECT_EQ(chain.pattern.canBeNull, 0);
    // Neither 'x' is in the map; at 2 one a? takes the 'a', the others match nothing, and 'b'
    // follows.
    EXPECT_EQ(chain.search("xxab"), 2);
}

TEST(RegexprFastmap, WithoutMemoryEveryPositionIsTried) {
    // Compiled before the failing heap is installed, because the compile itself needs memory.
    Regexpr chain(repeated("a?", 300) + "b");
    ASSERT_TRUE(chain.ok());
    {
        FailingEngineHeap heap(0);
        Orvanel::regexpr_build_fastmap(&chain.pattern);
        EXPECT_EQ(chain.pattern.fastmapValid, 0);
        EXPECT_EQ(chain.search("xxab"), 2);
        // The answer is -1 and not -2: the matcher ran to a real failure at each position. A
        // failed a? drops its failure point before the next one is pushed, so the stack stays
        // small.
        EXPECT_EQ(chain.search("xxx"), -1);
    }
    // With the hook restored, the same pattern can build its map; the earlier failure leaves no
    // lasting mark.
    Orvanel::regexpr_build_fastmap(&chain.pattern);
    EXPECT_EQ(chain.pattern.fastmapValid, 1);
}

// The range is signed and includes both ends: start 0 with range 1 tries positions 0 and 1, and
// start 2 with range -2 tries 2, 1, 0. The end of the text is a valid position, since an empty
// match can succeed there, but a start beyond it finds nothing.
TEST(RegexprSearch, PositionsRangesAndAnchors) {
    const struct {
        const char *pattern;
        std::string subject;
        int start;
        int range;
        int found;
    } cases[] = {
        {"a*", "bbb", 0, 3, 0},
        {"b", "aab", 0, 3, 2},
        {"b", "aab", 0, 1, -1},
        {"^b", "a\nb", 0, 3, 2},
        {"\\`b", "a\nb", 0, 3, -1},
        {"\\`a", "aa", 1, 1, -1},
        {"\\`a", "aa", 1, -1, 0},
        {"^a", "ba\na", 0, 4, 3},
        {"a", "aXa", 2, -2, 2},
        {"a", "aXa", 1, -1, 0},
        {"X", "aXa", 2, -2, 1},
        {"a", "", 0, 0, -1},
        {"$", "ab", 0, 2, 2},
        {"$", "a\nb", 0, 3, 1},
        {"$", "ab", 2, -2, 2},
        {"x*", "ab", 2, 0, 2},
        {"b", "ab", 0, 100, 1},   // the range is cut at the text's end
        {"a", "ab", 3, 0, -1},
    };
    for (const auto &c : cases) {
        Regexpr compiled(c.pattern);
        ASSERT_TRUE(compiled.ok()) << c.pattern;
        EXPECT_EQ(compiled.search(c.subject, c.start, c.range), c.found)
            << c.pattern << " over " << c.subject << " from " << c.start << " range " << c.range;
    }
}

// The fastmap, can-be-null and the anchors only skip positions where the
// matcher would fail anyway.
TEST(RegexprSearch, AnswersTheFirstPositionTheMatcherAccepts) {
    // A lone backslash among the atoms joins with whatever comes next, forming escapes the other
    // list lacks, or ends the pattern prematurely.
    const char atoms[] = "ab\n.^$()|*+?[]\\";
    const char *escapes[] = {"\\w", "\\W", "\\b", "\\B", "\\<", "\\>", "\\`", "\\'", "\\1", "[^a]", "[a-b]"};
    // The fixed seed repeats the same patterns and subjects on each run, so a failure can be
    // reproduced.
    std::mt19937 random(12345);
    int compiledCount = 0;
    for (int round = 0; round < 4000; round++) {
        std::string pattern;
        const int size = static_cast<int>(random() % 7);
        for (int i = 0; i < size; i++) {
            // About one piece in five is an escape or set; the modulus for atoms leaves out the
            // terminating NUL.
            if (random() % 5 == 0)
                pattern += escapes[random() % (sizeof escapes / sizeof *escapes)];
            else
                pattern += atoms[random() % (sizeof atoms - 1)];
        }
        Regexpr compiled(pattern);
        if (!compiled.ok()) continue;
        compiledCount++;
        for (int trial = 0; trial < 6; trial++) {
            std::string subject;
            const int length = static_cast<int>(random() % 7);
            for (int i = 0; i < length; i++) subject += "ab\n_"[random() % 4];
            const int start = static_cast<int>(random() % (length + 1));
            // Odd trials search backward to 0 and even ones forward to the end: with length 5 and
            // start 2 the range is -2 or 3.
            const int range = trial % 2 ? -start : length - start;
            const OrvanelTest::FirstMatch first =
                OrvanelTest::firstMatchingPosition(&compiled.pattern, subject.data(), length, start, range);
            const int found = compiled.search(subject, start, range);
            // A result of -2 also agrees, provided the matcher gave up somewhere before its first
            // success.
            EXPECT_TRUE(OrvanelTest::searchAgrees(found, first))
                << found << " for " << first.position << ": pattern '" << pattern << "' subject '" << subject << "' from " << start << " range " << range;
        }
    }
    // Patterns that don't compile are skipped, so this guards against a run that compares almost
    // nothing.
    EXPECT_GT(compiledCount, 1000);
}

}  // namespace

// The state record: its bytes, a save and restore that keeps every
// line-map answer, and damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "script/compiler/Parser.h"
#include "tests/script/compiler/ParserTestSupport.h"

using namespace Orvanel;

namespace {

// Saves the state of a Parser to a Blob, restores it and compares both sides. bytes() turns a blob
// into a vector, so that RecordBytes can pin the format and a second save can be compared with the
// first. restoreFailure() goes the other way: it writes given bytes to a blob and returns the
// message that restoring them throws. A blob has one position for writing and reading, so it must
// be set back to the start between the two.
std::vector<int> bytes(const Blob &blob) {
    return std::vector<int>(blob.getData(), blob.getData() + blob.getSize());
}

const char *restoreFailure(Parser &parser, const std::vector<int> &record) {
    Blob blob;
    for (int v : record) blob.writeUChar(v);
    blob.seekSet(0);
    try {
        parser.restoreState(&blob);
    } catch (const char *message) {
        return message;
    }
    // A plain text instead of null, so that the callers can compare success and failure in the
    // same way.
    return "no failure";
}

}  // namespace

TEST(ParserState, RecordBytes) {
    Parser empty;
    Blob blob;
    EXPECT_EQ(empty.saveState(&blob), 1);
    EXPECT_EQ(bytes(blob), (std::vector<int>{0, 0, 0}));
    blob.seekSet(0);
    EXPECT_EQ(empty.restoreState(&blob), 1);

    Parser parser;
    parser.setDefine("F", "a+b", "a, b");
    Blob record;
    parser.saveState(&record);
    EXPECT_EQ(bytes(record), (std::vector<int>{0, 1, 2, 'F', 0, 4, 'a', '+', 'b', 0, 2, 2, 'a', 0, 2, 'b', 0, 0}));

    parser.addPragma("no_long");
    parser.addPragma("b");
    Blob pragmas;
    parser.saveState(&pragmas);
    const std::vector<int> all = bytes(pragmas);
    // "b" comes first although it was added last, so the record doesn't follow the order of
    // adding. The 12 bytes compared are the count, "b" with its length and zero, and "no_long"
    // with its length but without its zero.
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 12),
              (std::vector<int>{2, 2, 'b', 0, 8, 'n', 'o', '_', 'l', 'o', 'n', 'g'}));
}

TEST(ParserState, RestoreKeepsTheLineMap) {
    Parser parser;
    parser.addIncludePath(ParserTest::dataPath("").c_str());
    ParserTest::Result result = ParserTest::load(parser, ParserTest::dataPath("main.ovs"));
    ASSERT_TRUE(result.ok);
    parser.addPragma("warn_double");
    Blob blob;
    parser.saveState(&blob);

    Parser restored;
    // The target is filled beforehand to show what a restore replaces and what it leaves alone.
    restored.addIncludePath("kept");
    restored.setDefine("OLD", nullptr, nullptr);
    restored.addPragma("old");
    // The second round restores over a state that came from the same record; anything added
    // instead of replaced would show up as doubled.
    for (int round = 0; round < 2; round++) {
        blob.seekSet(0);
        EXPECT_EQ(restored.restoreState(&blob), 1);
        const char *text = result.text.c_str();
        // Starts before the text and ends after it, so answers for positions outside must agree as
        // well.
        for (int p = -1; p <= static_cast<int>(result.text.size()) + 1; p++) {
            EXPECT_EQ(ParserTest::where(restored, p), ParserTest::where(parser, p)) << p;
            EXPECT_STREQ(restored.getLineText(text, p).get(), parser.getLineText(text, p).get()) << p;
        }
        EXPECT_FALSE(restored.isDefined("OLD"));
        EXPECT_FALSE(restored.isPragma("old"));
        EXPECT_TRUE(restored.isPragma("warn_double"));
        EXPECT_STREQ(restored.getDefine("FROM_INC").get(), "7");
        EXPECT_EQ(restored.getDefines().size(), parser.getDefines().size());
        // Include paths aren't part of the record: the target keeps its own single path and
        // doesn't get the one of the saved parser.
        ASSERT_EQ(restored.getNumIncludePaths(), 1);
        EXPECT_STREQ(restored.getIncludePath(0), "kept/");
        Blob again;
        restored.saveState(&again);
        // Saving the restored state gives the same bytes again, so nothing was lost or reordered
        // on the way.
        EXPECT_EQ(bytes(again), bytes(blob));
    }
}

TEST(ParserState, DamagedRecords) {
    const char *const BAD = "Parser::restoreState(): bad record\n";
    const struct {
        std::vector<int> record;
        const char *message;
    } cases[] = {
        {{0x41}, BAD},                                // a negative pragma count
        {{0xBF, 0xFF, 0xFF, 0xFF, 0x0F}, BAD},       // more pragmas than bytes
        {{0, 0, 1, 2, 'a', 0, 0xBF, 0x00}, BAD},     // a record of 63 entries with none there
        {{0, 0, 1, 2, 'a', 0, 0x45}, BAD},           // a negative entry count
        {{0, 1, 5, 'a', 0}, "Stream::readString2(): can't read string\n"},
        {{0, 1, 2, 'F', 0, 1, 0, 0xBF, 0xFF, 0xFF, 0xFF, 0x0F}, BAD},  // a huge parameter count
        {{}, BAD},
    };
    for (const auto &c : cases) {
        Parser parser;
        EXPECT_STREQ(restoreFailure(parser, c.record), c.message) << c.record.size();
    }
    // An intact record after damaged ones still restores.
    Parser parser;
    // One file named "a" with two line entries, 0 and 4: a single line that covers positions 0 to
    // 3.
    EXPECT_STREQ(restoreFailure(parser, {0, 0, 1, 2, 'a', 0, 2, 0, 4}), "no failure");
    EXPECT_EQ(ParserTest::where(parser, 1), "a:1");
}

// A stream whose error flag an earlier short read has set still restores a
// record that ends exactly at its end, and still stops at a damaged one.
TEST(ParserState, StreamWithItsErrorFlagSet) {
    const struct {
        std::vector<int> record;
        const char *message;
    } cases[] = {
        {{0, 0, 1, 2, 'a', 0, 2, 0, 4}, "no failure"},
        {{0, 0, 1, 2, 'a', 0, 0xBF, 0xFF, 0xFF, 0xFF, 0x0F}, "Parser::restoreState(): bad record\n"},
        {{0, 0xBF, 0xFF, 0xFF, 0xFF, 0x0F}, "Parser::restoreState(): bad record\n"},
    };
    for (const auto &c : cases) {
        Blob blob;
        // Reading from an empty blob is the short read that sets the flag. The assertion below
        // makes sure that the test really starts from that state.
        blob.readUChar();
        ASSERT_TRUE(blob.isError());
        for (int v : c.record) blob.writeUChar(v);
        blob.seekSet(0);
        Parser parser;
        const char *message = "no failure";
        try {
            parser.restoreState(&blob);
        } catch (const char *thrown) {
            message = thrown;
        }
        EXPECT_STREQ(message, c.message) << c.record.size();
        // Only a restored record has a line map to ask. Position 3 is the last one before the end
        // entry 4.
        if (!strcmp(message, "no failure")) {
            EXPECT_EQ(ParserTest::where(parser, 3), "a:1");
        }
    }
}

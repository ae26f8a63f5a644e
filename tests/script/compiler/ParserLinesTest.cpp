// The line-map queries over hand-made records: the innermost record wins,
// equal entries stand for lines without text, and a line without text left
// shows the next line that has some.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Blob.h"
#include "script/compiler/Parser.h"
#include "tests/script/compiler/ParserTestSupport.h"

using namespace Orvanel;

namespace {

struct Record {
    const char *name;
    std::vector<int> lines;
};

// A parser whose source-file records are exactly the given ones.
void setRecords(Parser &parser, const std::vector<Record> &records) {
    Blob blob;
    blob.writeInt2(0);
    blob.writeInt2(0);
    blob.writeInt2(static_cast<int>(records.size()));
    for (const Record &record : records) {
        blob.writeString2(record.name);
        blob.writeInt2(static_cast<int>(record.lines.size()));
        for (int entry : record.lines) blob.writeInt2(entry);
    }
    blob.seekSet(0);
    parser.restoreState(&blob);
}

}  // namespace

TEST(ParserLines, InnermostRecordWins) {
    // A covers [0, 50) with an empty line 2; B was included on A's line 3.
    Parser parser;
    setRecords(parser, {{"A", {0, 10, 10, 30, 50}}, {"B", {10, 20, 30}}});
    std::string text = "line one  \n bee one \nbee two  \nline four" + std::string(10, ' ') + "\ntail after";
    for (int feed : {10, 20, 30, 50}) ASSERT_EQ(text[feed], '\n') << feed;
    const struct {
        int position;
        const char *where, *line;
    } cases[] = {
        {0, "A:1", "line one  "},
        {5, "A:1", "line one  "},
        {10, "B:1", "bee one "},
        {12, "B:1", "bee one "},
        {19, "B:1", "bee one "},
        {20, "B:2", "bee two  "},
        {25, "B:2", "bee two  "},
        {30, "A:4", "line four          "},
        {35, "A:4", "line four          "},
        {49, "A:4", "line four          "},
        {50, "none", ""},
        {55, "none", ""},
        {-1, "none", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ParserTest::where(parser, c.position), c.where) << c.position;
        EXPECT_STREQ(parser.getLineText(text.c_str(), c.position).get(), c.line) << c.position;
    }

    // Without B, text after the run of equal entries lies on the run's last line.
    Parser outer;
    setRecords(outer, {{"A", {0, 10, 10, 30, 50}}});
    EXPECT_EQ(ParserTest::where(outer, 10), "A:3");
    EXPECT_EQ(ParserTest::where(outer, 29), "A:3");
    EXPECT_STREQ(outer.getLineText(text.c_str(), 12).get(), "bee one ");
}

TEST(ParserLines, RecordsThatCoverNothing) {
    Parser parser;
    setRecords(parser, {{"one", {7}}, {"empty", {3, 3, 3}}, {"real", {0, 4, 8}}});
    EXPECT_EQ(ParserTest::where(parser, 3), "real:1");
    EXPECT_EQ(ParserTest::where(parser, 7), "real:2");
    EXPECT_EQ(ParserTest::where(parser, 8), "none");
    EXPECT_STREQ(parser.getLineText(nullptr, 3).get(), "");
    parser.clearFiles();
    EXPECT_EQ(ParserTest::where(parser, 3), "none");
}

TEST(ParserLines, EmptyLinesShowTheNextLineWithText) {
    Parser parser;
    ParserTest::Result result = ParserTest::preprocess(parser, "x\n\n\n  y;\n");
    ASSERT_TRUE(result.ok);
    const char *text = result.text.c_str();
    EXPECT_EQ(ParserTest::where(parser, 2), "memory:3");
    EXPECT_STREQ(parser.getLineText(text, 0).get(), "x");
    EXPECT_STREQ(parser.getLineText(text, 1).get(), "y;");
    EXPECT_STREQ(parser.getLineText(text, 2).get(), "y;");
    EXPECT_STREQ(parser.getLineText(text, 5).get(), "y;");
}

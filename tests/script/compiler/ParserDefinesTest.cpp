// The define table, its list form, include directories and the include search.
#include <gtest/gtest.h>

#include <string>

#include "script/compiler/Parser.h"
#include "tests/script/compiler/ParserTestSupport.h"

using namespace Orvanel;

namespace {

// Writes the whole table as one line, such as "A=[2] F(x,y)=[x+y] ". Each entry ends in a blank,
// so expected texts do too. They also rely on the order in which the table is walked, which is by
// name and not by time of definition.
std::string describe(const Parser &parser) {
    std::string text;
    for (const auto &node : parser.getDefines()) {
        const Parser::Define &define = node.value;
        text += define.name.get();
        if (define.args.size()) {
            text += "(";
            for (int i = 0; i < define.args.size(); i++) text += std::string(i ? "," : "") + define.args[i].get();
            text += ")";
        }
        text += "=[" + std::string(define.value.get()) + "] ";
    }
    return text;
}

}  // namespace

// The steps share one parser, so each table holds what earlier steps left and their order matters.
// Redefining logs a line but still replaces value and arguments: F(x,y)=[x+y] becomes F=[z]. A bad
// argument list adds nothing. An empty list means no arguments, while one of blanks is an error;
// likewise "a," passes and "a, " does not.
TEST(ParserDefines, SetDefine) {
    const struct {
        const char *name, *value, *args;
        const char *table;  // the whole table afterwards
        const char *log;
    } steps[] = {
        {"A", "1", nullptr, "A=[1] ", ""},
        {"A", "2", nullptr, "A=[2] ", "Parser::setDefine(): \"A\" is already defined\n"},
        {"F", "x+y", " x, y ", "A=[2] F(x,y)=[x+y] ", ""},
        {"G", "g", "x,,y", "A=[2] F(x,y)=[x+y] ", "Parser::readName(): bad name \",y\"\n"},
        {"H", "h", "x y", "A=[2] F(x,y)=[x+y] ", "Parser::expectSymbol(): bad 'y' symbol expecting ','\n"},
        {"E", nullptr, "", "A=[2] E=[] F(x,y)=[x+y] ", ""},
        {"B", "b", " \t", "A=[2] E=[] F(x,y)=[x+y] ", "Parser::readName(): bad name \"\"\n"},
        {"U", "u", "a, ", "A=[2] E=[] F(x,y)=[x+y] ", "Parser::readName(): bad name \"\"\n"},
        {"T", "t", "a,", "A=[2] E=[] F(x,y)=[x+y] T(a)=[t] ", ""},
        {"F", "z", nullptr, "A=[2] E=[] F=[z] T(a)=[t] ", "Parser::setDefine(): \"F\" is already defined\n"},
    };
    Parser parser;
    for (const auto &step : steps) {
        // The capture spans a single call, so a message is tied to the step that caused it.
        testing::internal::CaptureStderr();
        parser.setDefine(step.name, step.value, step.args);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), step.log) << step.name;
        EXPECT_EQ(describe(parser), step.table) << step.name;
    }
    EXPECT_TRUE(parser.isDefined("E"));
    // An undefined name reads as an empty value just like E does, so only isDefined tells the two
    // apart.
    EXPECT_STREQ(parser.getDefine("E").get(), "");
    EXPECT_STREQ(parser.getDefine("nothing").get(), "");
    EXPECT_FALSE(parser.isDefined("nothing"));
    parser.removeDefine("A");
    // Removing a name that is not in the table has to be harmless.
    parser.removeDefine("nothing");
    EXPECT_FALSE(parser.isDefined("A"));
}

// Entries before an error stay and those after it are dropped: "A, 1B, C" leaves just A. Empty
// entries are skipped. A value after = runs to the next comma and keeps its leading blank, while
// #{ and #} enclose values with commas or line feeds; without the closing mark the value takes the
// rest of the list.
TEST(ParserDefines, SetDefines) {
    const struct {
        const char *list, *table, *log;
    } cases[] = {
        {"A, B=1 2,C#{x,y#}", "A=[] B=[1 2] C=[x,y] ", ""},
        {"A B", "A=[] ", "Parser::expectSymbol(): bad 'B' symbol expecting ','\n"},
        {",, A ,B = 2", "A=[] B=[ 2] ", ""},
        {"M#{a,\nb#} , N", "M=[a,\nb] N=[] ", ""},
        {"U#{open, end", "U=[open, end] ", ""},
        {"A, 1B, C", "A=[] ", "Parser::readName(): bad name \"1B, C\"\n"},
        {"A=1,A=2", "A=[2] ", "Parser::setDefine(): \"A\" is already defined\n"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        Parser parser;
        testing::internal::CaptureStderr();
        parser.setDefines(c.list);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.list;
        EXPECT_EQ(describe(parser), c.table) << c.list;
    }
    Parser parser;
    // A null list counts as an empty one.
    parser.setDefines(nullptr);
    EXPECT_EQ(parser.getDefines().size(), 0);
}

TEST(ParserDefines, DefaultDefines) {
    Parser parser;
    // Set beforehand to show that the defaults keep an existing value and do so without the
    // "already defined" line.
    parser.setDefine("NDEBUG", "1", nullptr);
    testing::internal::CaptureStderr();
    parser.addDefaultDefines();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(describe(parser), "ARCH_X64=[] NDEBUG=[1] _LINUX=[] ");
}

TEST(ParserDefines, IncludePaths) {
    Parser parser;
    // Backslashes turn into slashes and a final slash is added, so this path and the next both
    // become "C:/lib/" and are stored once. Empty and null paths are ignored, which leaves two
    // entries from five calls.
    parser.addIncludePath("C:\\lib");
    parser.addIncludePath("C:/lib");
    parser.addIncludePath("");
    parser.addIncludePath(nullptr);
    parser.addIncludePath("lib/");
    // Stops the test here on a wrong count, before the entries are read by index.
    ASSERT_EQ(parser.getNumIncludePaths(), 2);
    EXPECT_STREQ(parser.getIncludePath(0), "C:/lib/");
    EXPECT_STREQ(parser.getIncludePath(1), "lib/");
}

TEST(ParserDefines, FindIncludeFile) {
    Parser parser;
    // Without a match the name comes back unchanged, never empty, so the result alone does not say
    // whether the file exists.
    EXPECT_STREQ(parser.findIncludeFile("common.ovs").get(), "common.ovs");
    parser.addIncludePath(ParserTest::dataPath("lib1").c_str());
    parser.addIncludePath(ParserTest::dataPath("lib2").c_str());
    EXPECT_EQ(std::string(parser.findIncludeFile("common.ovs").get()), ParserTest::dataPath("lib1/common.ovs"));
    // Absolute names are used as given, even when a directory has such a file.
    EXPECT_STREQ(parser.findIncludeFile("/common.ovs").get(), "/common.ovs");
    EXPECT_STREQ(parser.findIncludeFile("missing.ovs").get(), "missing.ovs");
    // Directories are not include files.
    Parser dirs;
    // The data directory holds lib1 as a directory; had it been accepted, the result would carry
    // the data path in front.
    dirs.addIncludePath(ParserTest::dataPath("").c_str());
    EXPECT_STREQ(dirs.findIncludeFile("lib1").get(), "lib1");
}

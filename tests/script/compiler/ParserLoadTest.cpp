// Loading files: text encodings, includes with their line map, and the
// failure reports that climb the include chain.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "script/compiler/Parser.h"
#include "tests/script/compiler/ParserTestSupport.h"

using namespace Orvanel;
using ParserTest::dataPath;
using ParserTest::Result;
using ParserTest::where;
using ParserTest::whereIs;

namespace {

// Replaces every occurrence of the data directory by "<data>/", so goldens do not depend on it.
std::string relative(std::string text) {
    const std::string root = dataPath("");
    // Each search starts again at the front, so the loop ends only because the replacement does
    // not contain the root, and the root must not be empty.
    for (size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "<data>/");
    return text;
}

// Adds the data directory as include path so that scripts can include each other by bare name.
// Only the log is made relative; the text keeps absolute paths, which matters where a script
// expands __FILE__.
Result loadData(Parser &parser, const char *name) {
    parser.addIncludePath(dataPath("").c_str());
    Result result = ParserTest::load(parser, dataPath(name));
    result.log = relative(result.log);
    return result;
}

// Counts matches that do not overlap. The fragment must not be empty, or the position would never
// advance.
int count(const std::string &text, const std::string &fragment) {
    int n = 0;
    for (size_t at = 0; (at = text.find(fragment, at)) != std::string::npos; at += fragment.size()) n++;
    return n;
}

}  // namespace

// Whatever the encoding of the file, the loaded text is UTF-8: the expected bytes are a one-byte
// A, a two-byte and a three-byte character.
TEST(ParserLoad, Encodings) {
    const struct {
        const char *file, *text;
    } cases[] = {
        {"utf16le.ovs", "A\xC3\xA9\xE2\x82\xAC"},
        {"utf16be.ovs", "A\xC3\xA9\xE2\x82\xAC"},
        {"odd.ovs", "A"},
        {"bom8.ovs", "x"},  // a UTF-8 mark is not part of the script
        {"bom16.ovs", ""},
        {"empty.ovs", ""},
    };
    for (const auto &c : cases) {
        Parser parser;
        Result result = loadData(parser, c.file);
        EXPECT_TRUE(result.ok) << c.file;
        EXPECT_EQ(result.text, c.text) << c.file;
        EXPECT_EQ(result.log, "") << c.file;
    }
}

TEST(ParserLoad, IncludeAndLineMap) {
    Parser parser;
    Result result = loadData(parser, "main.ovs");
    ASSERT_TRUE(result.ok) << result.log;
    const std::string main = dataPath("main.ovs");
    // __LINE__ stays in the text as written, while __FILE__ becomes the quoted path, and after the
    // include it is that of the includer again. The blank line before "int b" comes from the line
    // feed that ended the include line.
    EXPECT_EQ(result.text, "int a;\n\nint i = __LINE__;\n\nint j = 7;\n\nint b = 3;\nstring f = \"" + main + "\";\n");
    EXPECT_EQ(result.log, "");
    EXPECT_EQ(relative(whereIs(parser, result.text, "int a")), "<data>/main.ovs:1");
    EXPECT_EQ(relative(whereIs(parser, result.text, "int i")), "<data>/inc.ovs:2");
    EXPECT_EQ(relative(whereIs(parser, result.text, "int j")), "<data>/inc.ovs:4");
    EXPECT_EQ(relative(whereIs(parser, result.text, "int b")), "<data>/main.ovs:3");
    EXPECT_EQ(relative(whereIs(parser, result.text, "string")), "<data>/main.ovs:4");
    // The line feed that ends the include line begins line 3 of the includer.
    EXPECT_EQ(relative(where(parser, static_cast<int>(result.text.find("int b") - 1))), "<data>/main.ovs:3");
    // The position just past the last byte belongs to no file.
    EXPECT_EQ(where(parser, static_cast<int>(result.text.size())), "none");
    const int j = static_cast<int>(result.text.find("int j"));
    EXPECT_STREQ(parser.getLineText(result.text.c_str(), j).get(), "int j = 7;");
    EXPECT_STREQ(parser.getDefine("__FILE__").get(), ("\"" + main + "\"").c_str());
    // One record for the includer and one for the included file.
    ASSERT_EQ(parser.getFiles().size(), 2);
}

TEST(ParserLoad, IncludeNames) {
    Parser parser;
    Result result = loadData(parser, "named.ovs");
    ASSERT_TRUE(result.ok) << result.log;
    EXPECT_EQ(result.text, "\n\nint i = __LINE__;\n\nint j = 7;\n\none\n\n");

    // A second parser, so that defines and include paths from the first load cannot influence this
    // one.
    Parser defaults;
    result = loadData(defaults, "undef.ovs");
    ASSERT_TRUE(result.ok) << result.log;
    EXPECT_EQ(result.text, "\n\n\nlinux\n\n\n");
}

TEST(ParserLoad, FailureClimbsTheIncludeChain) {
    Parser parser;
    Result result = loadData(parser, "chain.ovs");
    EXPECT_FALSE(result.ok);
    // The report reads from the inside out. Each level gives the offending line, then its file and
    // line with the reason, then the file that could not be loaded; the includer repeats the
    // pattern with its #include line.
    EXPECT_EQ(result.log,
              "#bogus here\n"
              "<data>/bad.ovs:2: Parser::preprocessor(): unknown preprocessor directive #bogus\n"
              "Parser::preprocessor(): can't load \"<data>/bad.ovs\" file\n"
              "#include <bad.ovs>\n"
              "<data>/chain.ovs:2: Parser::preprocessor(): can't include \"bad.ovs\" file\n"
              "Parser::preprocessor(): can't load \"<data>/chain.ovs\" file\n");
    // A failed load leaves no file records behind, not even for the outer file.
    EXPECT_EQ(parser.getFiles().size(), 0);

    Parser open;
    result = loadData(open, "includes_open.ovs");
    EXPECT_FALSE(result.ok);
    // The unclosed condition shows only at the end of open.ovs, so its own message has neither a
    // quoted line nor a position; the include line above it has both.
    EXPECT_EQ(result.log,
              "Parser::preprocessor(): depth of stack is not zero\n"
              "Parser::preprocessor(): can't load \"<data>/open.ovs\" file\n"
              "#include <open.ovs>\n"
              "<data>/includes_open.ovs:1: Parser::preprocessor(): can't include \"open.ovs\" file\n"
              "Parser::preprocessor(): can't load \"<data>/includes_open.ovs\" file\n");
}

TEST(ParserLoad, SelfIncludeFailsCleanly) {
    Parser parser;
    Result result = loadData(parser, "self.ovs");
    EXPECT_FALSE(result.ok);
    // The depth message comes once, from the innermost include that is refused. The first load and
    // 64 nested ones make 65 files, and each of them fails at its include, hence 65 of both
    // messages that follow.
    EXPECT_EQ(count(result.log, "Parser::preprocessor(): includes are nested too deep at \"self.ovs\" file\n"), 1);
    EXPECT_EQ(count(result.log, "can't include \"self.ovs\" file\n"), 65);
    EXPECT_EQ(count(result.log, "can't load \"<data>/self.ovs\" file\n"), 65);
    EXPECT_EQ(parser.getFiles().size(), 0);

    // Two files that include each other: the report starts at the innermost include.
    Parser loop;
    result = loadData(loop, "loop_a.ovs");
    EXPECT_FALSE(result.ok);
    const std::string innermost =
        "Parser::preprocessor(): includes are nested too deep at \"loop_b.ovs\" file\n"
        "#include <loop_b.ovs>\n"
        "<data>/loop_a.ovs:1: Parser::preprocessor(): can't include \"loop_b.ovs\" file\n"
        "Parser::preprocessor(): can't load \"<data>/loop_a.ovs\" file\n"
        "#include <loop_a.ovs>\n"
        "<data>/loop_b.ovs:2: Parser::preprocessor(): can't include \"loop_a.ovs\" file\n"
        "Parser::preprocessor(): can't load \"<data>/loop_b.ovs\" file\n";
    // Only the beginning is compared, since the same pair of reports repeats for every level
    // further out.
    EXPECT_EQ(result.log.substr(0, innermost.size()), innermost);
    // The 65 loads alternate and start with loop_a, so loop_a is loaded 33 times and loop_b 32
    // times. The last load is a loop_a whose include of loop_b is refused, which makes 33 failed
    // includes of loop_b against 32 of loop_a.
    EXPECT_EQ(count(result.log, "can't include \"loop_b.ovs\" file\n"), 33);
    EXPECT_EQ(count(result.log, "can't include \"loop_a.ovs\" file\n"), 32);
    EXPECT_EQ(count(result.log, "can't load \"<data>/loop_a.ovs\" file\n"), 33);
    EXPECT_EQ(loop.getFiles().size(), 0);
}

TEST(ParserLoad, ClearInsideAnInclude) {
    Parser parser;
    Result result = loadData(parser, "includes_clear.ovs");
    ASSERT_TRUE(result.ok) << result.log;
    EXPECT_EQ(result.text, "x\n\ny;\n");
    // Checks every byte, so no position may still point at the included file or at none. Calling
    // rfind with position 0 tests only whether the text starts with the prefix.
    for (int p = 0; p < static_cast<int>(result.text.size()); p++)
        EXPECT_EQ(relative(where(parser, p)).rfind("<data>/includes_clear.ovs:", 0), 0u) << p;
    EXPECT_EQ(relative(whereIs(parser, result.text, "y")), "<data>/includes_clear.ovs:3");
}

TEST(ParserLoad, UnreadableFiles) {
    // An array and not a pointer to a literal, because mkstemp writes the name it chose over the X
    // characters.
    char sparse[] = "/tmp/orvanel_parser_XXXXXX";
    const int fd = mkstemp(sparse);
    ASSERT_GE(fd, 0);
    // Too large for the line map: refused before anything is read.
    ASSERT_EQ(ftruncate(fd, 0x20000000), 0);
    // Only the size of the file matters from here on; the parser opens it by path.
    close(fd);
    // Opening a FIFO for reading would wait for a writer that never comes.
    char fifoDir[] = "/tmp/orvanel_fifo_XXXXXX";
    // mkfifo needs a name that does not exist yet, and a new directory of its own guarantees one.
    ASSERT_NE(mkdtemp(fifoDir), nullptr);
    const std::string fifo = std::string(fifoDir) + "/pipe.ovs";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
    } cases[] = {
        {dataPath("lib1")},         // a directory
        {dataPath("missing.ovs")},  // nothing there
        {sparse},                   // too large for the line map
        {"/proc/self/status"},      // its size says 0, yet it has text: not read whole
        {fifo},                     // not a regular file
    };
    for (const auto &c : cases) {
        Parser parser;
        // Uses the plain load because loadData would shorten data paths in the log, and the
        // expected message has the path as given.
        Result result = ParserTest::load(parser, c.path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.log, "Parser::load(): can't open \"" + c.path + "\" file\n");
        EXPECT_EQ(parser.getFiles().size(), 0);
    }
    unlink(sparse);
    // The pipe has to go first, as rmdir removes only empty directories.
    unlink(fifo.c_str());
    rmdir(fifoDir);
}

TEST(ParserLoad, DefaultDefinesBeforeEveryFile) {
    Parser parser;
    Result result = loadData(parser, "odd.ovs");
    ASSERT_TRUE(result.ok);
    // The test defines nothing itself, so these names must come from the load.
    for (const char *name : {"_LINUX", "ARCH_X64", "NDEBUG"}) EXPECT_TRUE(parser.isDefined(name)) << name;
    EXPECT_FALSE(parser.isDefined("_WIN32"));
}

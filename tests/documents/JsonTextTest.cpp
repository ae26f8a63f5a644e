// The Json text: every grammar row and reader message, both writers byte for
// byte, files in UTF-8, UTF-16 of both byte orders and with the EF BB BF mark,
// and hostile texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "documents/Json.h"
#include "tests/documents/support/JsonVeskSupport.h"

using JsonVeskTest::TempFile;
using Orvanel::Json;

namespace {

// Follows Json from text to tree and back to text. Most tests go through the helper parse, which
// gathers the result code, the captured error output and the compact text of whatever tree is
// left, so that one table row can check all three. The file tests use load and save on TempFile,
// with utf16 building encoded input. Called directly, do_parse throws its message as a const char
// *, where Json::parse prints it and returns 0. Only one capture of the error output can be open
// at a time, so each one is closed before the next begins.
struct Parsed {
    int result;
    std::string errors;
    std::string compact;
};

// The capture ends before getSubTree runs, so errors holds only what the reader printed. The tree
// is written out after a failure too, which shows how much was read.
Parsed parse(const char *text) {
    Json json;
    testing::internal::CaptureStderr();
    int result = json.parse(text);
    std::string errors = testing::internal::GetCapturedStderr();
    return {result, errors, json.getSubTree().get()};
}

// UTF-16 of an ASCII text with a byte-order mark; an odd final byte on request.
std::string utf16(const std::string &ascii, bool bigEndian, const std::string &tail = "") {
    // The mark is FE FF for big-endian and FF FE for little-endian. Each character then becomes
    // two bytes: 'A' is 00 41 in the first and 41 00 in the second.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        bytes += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return bytes + tail;
}

}  // namespace

TEST(JsonText, GrammarRows) {
    // The second column is the tree written back, not the input. The reader is looser than the
    // JSON standard: commas between array values may be missing, so [1-2] gives [1,-2]; extra
    // commas around pairs are skipped; and text after a complete value is left unread. Equal keys
    // are both kept. For the surrogate pair, D83D and DE00 give 10000 + F400 + 200 = 1F600 in hex,
    // written as F0 9F 98 80.
    const struct {
        const char *text;
        const char *compact;
    } cases[] = {
        {"", "null"},
        {" \t\r\n", "null"},
        {"null", "null"},
        {"nullx", "null"},
        {"true", "true"},
        {"false", "false"},
        {"truex", "true"},
        {"+5", "5"},
        {"-0.5e2", "-50"},
        {"1E+3", "1000"},
        {"0x1F", "0"},
        {"12abc", "12"},
        {"[1-2]", "[1,-2]"},
        {"[1 2 3]", "[1,2,3]"},
        {"[1,2]", "[1,2]"},
        {"[]", "[]"},
        {"{,\"a\":1,,\"b\":2,}", "{\"a\":1,\"b\":2}"},
        {"{\"a\" : [true, null]}", "{\"a\":[true,null]}"},
        {"\"\\\"\\/\\\\\\n\\r\\t\"", "\"\\\"/\\\\\\n\\r\\t\""},
        {"\"open", "\"open\""},
        {"\"\"", "\"\""},
        {"\"\x01\xC3\xA9\"", "\"\x01\xC3\xA9\""},
        // \u escapes become UTF-8, a surrogate pair one code point; \u0000
        // adds nothing, since a zero byte would end the text.
        {"\"\\u0041\\u00e9\\u20AC\\uD83D\\uDE00\"", "\"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"{\"k\\u0000ey\":\"a\\u0000b\"}", "{\"key\":\"ab\"}"},
        {"[\"\\uD801\\udc37\\uDBFF\\uDFFF\\uFFFF\\u005C\"]", "[\"\xF0\x90\x90\xB7\xF4\x8F\xBF\xBF\xEF\xBF\xBF\\\\\"]"},
        {"\"\\b\\f\"", "\"\b\f\""},
        {"{\"a\":1,\"a\":2}", "{\"a\":1,\"a\":2}"},
        {"[1] trailing", "[1]"},
    };
    for (const auto &c : cases) {
        Parsed parsed = parse(c.text);
        EXPECT_EQ(parsed.result, 1) << c.text;
        EXPECT_EQ(parsed.errors, "") << c.text;
        EXPECT_EQ(parsed.compact, c.compact) << c.text;
    }
}

// Errors keep what was read before them; the value being read is not attached.
TEST(JsonText, ReaderMessages) {
    // At the end of the text the quoted token is empty, as in the row for {"a". The compact column
    // shows where reading stopped: [1 alone leaves [1], but after a further space or comma the
    // array already has one more empty child, written as {}.
    const struct {
        const char *text;
        const char *error;
        const char *compact;
    } cases[] = {
        {"x", "Json::do_parse(): unknown json token 'x'\n", "null"},
        {"[nullx]", "Json::do_parse(): unknown json token 'x'\n", "[null]"},
        {"[1,,2]", "Json::do_parse(): unknown json token ','\n", "[1]"},
        {"[1,]", "Json::do_parse(): unknown json token ']'\n", "[1]"},
        {"{a:1}", "Json::do_parse(): unknown json token 'a'\n", "{}"},
        {"{\"a\" 1}", "Json::do_parse(): bad json pair delimiter '1'\n", "{}"},
        {"{\"a\"", "Json::do_parse(): bad json pair delimiter ''\n", "{}"},
        {"{\"a\":1 ", "Json::do_parse(): unknown json token ''\n", "{\"a\":1}"},
        {"[1", "Json::do_parse(): can't find close tag\n", "[1]"},
        {"[1 ", "Json::do_parse(): can't find close tag\n", "[1,{}]"},
        {"[1,", "Json::do_parse(): can't find close tag\n", "[1,{}]"},
        {"{\"a\":[1", "Json::do_parse(): can't find close tag\n", "{}"},
        {"{", "Json::do_parse(): can't find close tag\n", "{}"},
        {"\"a\\u004G\"", "Json::read_string(): bad unicode escape \"\\u004G\"\n", "null"},
        {"\"\\u12", "Json::read_string(): bad unicode escape \"\\u12\"\n", "null"},
        {"[\"\\uD83D\"]", "Json::read_string(): bad unicode escape \"\\uD83D\"\n", "[]"},
        {"\"\\uD83Dx\"", "Json::read_string(): bad unicode escape \"\\uD83D\"\n", "null"},
        {"\"\\uD83D\\u0041\"", "Json::read_string(): bad unicode escape \"\\uD83D\"\n", "null"},
        {"\"\\uDE00\"", "Json::read_string(): bad unicode escape \"\\uDE00\"\n", "null"},
        {"\"\\a\"", "Json::read_string(): unknown token \"\\a\"\n", "null"},
        {"[\"a\\", "Json::read_string(): unknown token \"\\\"\n", "[]"},
        {"?", "Json::do_parse(): unknown json token '?'\n", "null"},
    };
    for (const auto &c : cases) {
        Parsed parsed = parse(c.text);
        EXPECT_EQ(parsed.result, 0) << c.text;
        EXPECT_EQ(parsed.errors, c.error) << c.text;
        EXPECT_EQ(parsed.compact, c.compact) << c.text;
    }
}

// The readers return how many characters they used, counting leading spaces but not what follows
// the token.
TEST(JsonText, TokenReaders) {
    Orvanel::String out;
    // Two spaces and the six characters of -1e+5x make 8. The x is taken into the token, the comma
    // is not.
    EXPECT_EQ(Json::read_number("  -1e+5x,", out), 8);
    EXPECT_STREQ(out.get(), "-1e+5x");
    // One space, two quotes and the four characters a, \, t and b make 7. The result holds a real
    // tab, so it is shorter than its source.
    EXPECT_EQ(Json::read_string(" \"a\\tb\" rest", out), 7);
    EXPECT_STREQ(out.get(), "a\tb");
    EXPECT_EQ(Json::skipSpaces(" \t\r\nx"), 4);
    EXPECT_EQ(Json::skipSpaces("x "), 0);
    Json json;
    // Two spaces and six characters for the array make 8; the two spaces at the end are not
    // counted.
    EXPECT_EQ(json.do_parse("  [1, 2]  "), 8);
    // Spaces alone are used up without an error, which agrees with the blank rows of GrammarRows.
    EXPECT_EQ(json.do_parse("  "), 2);
}

TEST(JsonText, FormattedAndCompactGolden) {
    Json json;
    ASSERT_EQ(json.parse("{\"a\": [1, 2], \"b\": {}}"), 1);
    // An empty object or array still gets a line break between its brackets when formatted, unlike
    // in the compact text.
    EXPECT_STREQ(json.getFormattedSubTree().get(), "{\n\t\"a\": [\n\t\t1,\n\t\t2\n\t],\n\t\"b\": {\n\t}\n}");
    EXPECT_STREQ(json.getSubTree().get(), "{\"a\":[1,2],\"b\":{}}");
    // A subtree is indented from zero, whatever its depth in the whole tree, and its own name is
    // not written.
    EXPECT_STREQ(json.getFormattedSubTree("a").get(), "[\n\t1,\n\t2\n]");
    ASSERT_EQ(json.parse("[]"), 1);
    EXPECT_STREQ(json.getFormattedSubTree().get(), "[\n]");
    ASSERT_EQ(json.parse("[[[]], {\"k\": \"v\"}]"), 1);
    EXPECT_STREQ(json.getFormattedSubTree().get(), "[\n\t[\n\t\t[\n\t\t]\n\t],\n\t{\n\t\t\"k\": \"v\"\n\t}\n]");
}

TEST(JsonText, WrittenScalars) {
    // 0.1 is written with 17 significant digits, enough to read any double back as the same value,
    // while 0.5 needs no more than it shows. Negative zero keeps its sign.
    const struct {
        double value;
        const char *text;
    } numbers[] = {{1, "1"}, {0.5, "0.5"}, {0.1, "0.10000000000000001"}, {1e21, "1e+21"}, {-0.0, "-0"}};
    Json json;
    for (const auto &n : numbers) {
        json.setNumber(n.value);
        EXPECT_STREQ(json.getSubTree().get(), n.text);
        EXPECT_STREQ(json.getFormattedSubTree().get(), n.text);
    }
    // Quotes, backslashes, tabs and line ends are escaped. The slash and the byte 01 are written
    // as they are, although the reader also accepts an escaped slash.
    json.setString("tab\there/slash\"q\\\r\n\x01");
    EXPECT_STREQ(json.getSubTree().get(), "\"tab\\there/slash\\\"q\\\\\\r\\n\x01\"");
    // A null pointer still makes a string, an empty one; clear is what makes the value null.
    json.setString(nullptr);
    EXPECT_STREQ(json.getSubTree().get(), "\"\"");
    json.clear();
    EXPECT_STREQ(json.getSubTree().get(), "null");
    Json named;
    // Names are escaped like string values, or the quote inside this one would end it early.
    named.addChild("a\"b", 1);
    EXPECT_STREQ(named.getSubTree().get(), "{\"a\\\"b\":1}");
}

TEST(JsonText, SubTreeOfMissingPath) {
    Json json;
    ASSERT_EQ(json.parse("{\"a\": 1}"), 1);
    // One capture spans both calls, so the check below also fixes the order of the messages and
    // the method each one names.
    testing::internal::CaptureStderr();
    EXPECT_STREQ(json.getSubTree("b").get(), "");
    EXPECT_STREQ(json.getFormattedSubTree("b").get(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Json::getSubTree(): can't find \"b\" json path\n"
              "Json::getFormattedSubTree(): can't find \"b\" json path\n");
}

TEST(JsonText, CompactTextReadsBack) {
    // Already in the form the compact writer gives, without spaces and with a bare slash, so the
    // final text can be compared with it directly.
    const char *text = "{\"s\":\"a\\tb/\\\"\",\"n\":[1.5,-2,250],\"o\":{\"t\":true,\"f\":false,\"z\":null},\"e\":[]}";
    Json json;
    ASSERT_EQ(json.parse(text), 1);
    Json again;
    // Reads the formatted text, so the round trip covers both writers: compact, tree, formatted,
    // tree, compact.
    ASSERT_EQ(again.parse(json.getFormattedSubTree().get()), 1);
    EXPECT_STREQ(again.getSubTree().get(), text);
}

TEST(JsonText, LoadUtf8Utf16AndMark) {
    const std::string text = "{\"k\": \"v\", \"n\": [1, 2]}";
    const char *expected = "{\"k\":\"v\",\"n\":[1,2]}";
    // The same text in four forms: plain UTF-8, UTF-8 with its mark, then UTF-16 little-endian and
    // big-endian. All must give the same tree.
    for (const std::string &bytes : {text, "\xEF\xBB\xBF" + text, utf16(text, false), utf16(text, true)}) {
        TempFile file(bytes);
        Json json;
        EXPECT_EQ(json.load(file.get()), 1);
        EXPECT_STREQ(json.getSubTree().get(), expected);
    }
    // Units above 0x7F become two and three bytes; surrogates go one by one;
    // an odd final byte pairs with a zero.
    const std::string wide = std::string("\xFF\xFE\"\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE\"\0", 14) + "x";
    // The literal above needs its explicit length because it contains zero bytes: two for the mark
    // and six units of two bytes make 14. The x added after it is the odd fifteenth byte.
    TempFile file(wide);
    Json json;
    EXPECT_EQ(json.load(file.get()), 1);
    EXPECT_STREQ(json.getString(), "\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80");
    // parse takes the text as it is: the mark is a token error.
    testing::internal::CaptureStderr();
    EXPECT_EQ(json.parse(("\xEF\xBB\xBF" + text).c_str()), 0);
    // The message is not compared here, but the capture must be closed to give the error output
    // back.
    testing::internal::GetCapturedStderr();
}

TEST(JsonText, LoadFailures) {
    Json json;
    // Gives the node some content, so that the isNull check below shows that a failed open empties
    // it.
    json.setInt("kept", 1);
    const std::string missing = testing::TempDir() + "orvanel-json-missing.json";
    testing::internal::CaptureStderr();
    EXPECT_EQ(json.load(missing.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Json::load(): can't open \"" + missing + "\" file\n");
    EXPECT_TRUE(json.isNull());

    TempFile broken("{\"a\": 1, \"b\": x}");
    testing::internal::CaptureStderr();
    EXPECT_EQ(json.load(broken.get()), 0);
    // Two messages in this order: the reader's own, then load's with the file name.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("Json::do_parse(): unknown json token 'x'\nJson::load(): can't load \"") + broken.get() +
                  "\" file\n");
    // Unlike a file that can't be opened, a broken one leaves the pairs read before the error.
    EXPECT_STREQ(json.getSubTree().get(), "{\"a\":1}");
}

TEST(JsonText, SaveWritesFormattedTextAndReportsFailures) {
    Json json;
    ASSERT_EQ(json.parse("{\"a\": [1]}"), 1);
    TempFile file("");
    EXPECT_EQ(json.save(file.get()), 1);
    // The file holds exactly the formatted text, with no line break at the end.
    EXPECT_EQ(file.read(), "{\n\t\"a\": [\n\t\t1\n\t]\n}");

    const std::string directory = testing::TempDir() + "orvanel-json-no-such-dir/x.json";
    testing::internal::CaptureStderr();
    EXPECT_EQ(json.save(directory.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Json::save(): can't create \"" + directory + "\" file\n");

    // On Linux this device opens normally but fails every write as if the disk were full, which
    // reaches the write error instead of the create error above. Systems without it skip the
    // check.
    if (access("/dev/full", W_OK) == 0) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(json.save("/dev/full"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Json::save(): can't write \"/dev/full\" file\n");
    }
}

// Every reader error of a thread is formatted in that thread's own buffer.
TEST(JsonText, ConcurrentFailuresKeepTheirMessages) {
    // Calls do_parse directly to get the thrown message itself; parse would print it to the error
    // output that both threads share.
    auto fail = [](const char *text, const char *expected, bool *intact) {
        *intact = true;
        for (int i = 0; i < 2000; i++) {
            Json json;
            try {
                json.do_parse(text);
                *intact = false;
            } catch (const char *error) {
                // Compared at once, before this thread's next failure formats its message into the
                // same buffer.
                if (std::string(error) != expected) *intact = false;
            }
        }
    };
    // Both start as false and are set only inside the threads, so a thread that never ran would
    // fail the test.
    bool first = false, second = false;
    // The two texts fail with different messages, so one thread's text showing up in the other
    // would be noticed.
    std::thread a(fail, "[1, ?]", "Json::do_parse(): unknown json token '?'\n", &first);
    std::thread b(fail, "{\"k\" 1}", "Json::do_parse(): bad json pair delimiter '1'\n", &second);
    // The threads write to these local flags through pointers, so both must have ended before the
    // flags are read.
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

TEST(JsonText, HostileTexts) {
    // A million opening brackets stop at the depth limit.
    std::string brackets(1000000, '[');
    Parsed parsed = parse(brackets.c_str());
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.errors, "Json::do_parse(): nesting depth is above 256\n");
    std::string objects;
    // 300 nested objects are just past the limit of 256, which shows that objects count towards it
    // as arrays do.
    for (int i = 0; i < 300; i++) objects += "{\"k\":";
    parsed = parse(objects.c_str());
    EXPECT_EQ(parsed.errors, "Json::do_parse(): nesting depth is above 256\n");
    // Unterminated strings, lists and a final backslash end at the NUL.
    EXPECT_EQ(parse("[\"abc").errors, "Json::do_parse(): can't find close tag\n");
    // The end of the text closes the open string, so abc is taken as the name and the error is the
    // missing colon, quoted as an empty token.
    EXPECT_EQ(parse("{\"abc").errors, "Json::do_parse(): bad json pair delimiter ''\n");
    EXPECT_EQ(parse("\"\\").errors, "Json::read_string(): unknown token \"\\\"\n");
}

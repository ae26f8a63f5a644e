/*
 * Parses Xml text and loads Xml files, checking for each case the result, everything printed to
 * stderr and the tree that was kept. Tables of cases go through checkParse, which compares the
 * tree as text from dump, so a read stopped by an error still shows what survived. The other tests
 * call decode, readArrayElement and the argument constructor directly. File tests use XmlFiles,
 * which writes exact bytes into a temporary directory; there the messages pile up from the parser
 * through the stream loader to load.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "XmlTestSupport.h"
#include "core/Blob.h"
#include "documents/Xml.h"

using namespace Orvanel;
using namespace XmlTest;

namespace {

// The tree is in dump's notation: x=1 for an argument, quotes round data, R for the raw bit,
// children in parentheses split by commas. The result is 1 for a finished read and 0 for one
// stopped by an error.
struct ParseCase {
    const char *text;
    int result;
    const char *tree;     // dump of what was read
    const char *printed;  // everything on stderr
};

// The node lives outside the captured call, so its tree can be compared after a failed parse as
// well.
void checkParse(const ParseCase &c) {
    Xml node;
    int result = -1;
    std::string printed = stderrOf([&] { result = node.parse(c.text); });
    EXPECT_EQ(result, c.result) << c.text;
    EXPECT_EQ(printed, c.printed) << c.text;
    EXPECT_EQ(dump(node), c.tree) << c.text;
}

// Files for the load tests, removed with the fixture.
struct XmlFiles : testing::Test {
    // Only builds a name and creates nothing, so it also serves for a file that must be missing.
    std::string path(const char *name) { return dir + "/" + name; }
    // Binary mode and an explicit size keep zero bytes, which the UTF-16 files need. The full path
    // is returned for loading and for the expected messages.
    std::string write(const char *name, const std::string &bytes) {
        std::string file = path(name);
        FILE *f = fopen(file.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return file;
    }
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array. Each test gets a directory of its own.
        char pattern[] = "/tmp/xmlparser.XXXXXX";
        dir = mkdtemp(pattern);
    }
    // The directory still holds the test's files, so it is removed together with its contents.
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    std::string dir;
};

}  // namespace

TEST(XmlParserTest, DocumentsThatRead) {
    // Reading ends with the first element, so a second root is ignored, and a text without any
    // element still succeeds. Once data has begun, it runs to the node's own close tag with markup
    // kept as characters, which is why "x<b/>" gives no child. Blank data is dropped, but blanks
    // in front of real text stay. An unknown reference such as &copy; loses only its ampersand.
    // Text after CDATA replaces the data, while the raw bit remains.
    const ParseCase cases[] = {
        {"", 1, "", ""},
        {"  <!-- c --> <?pi x?>\n", 1, "", ""},
        {"<!-- never closed", 1, "", ""},
        {"<?xml version=\"1.0\"?><!-- c --><a/>", 1, "a", ""},
        {"<!DOCTYPE a [<!ENTITY b>]><a/>", 1, "a", ""},
        {"<a/><b/>", 1, "a", ""},
        {"<a x=\"1\" y=\"2\"/>", 1, "a x=1 y=2", ""},
        {"<a &lt;b=\"&amp;\" \"c d\"=\"\" e/>", 1, "a <b=& c d= e=", ""},
        {"<a>  </a>", 1, "a", ""},
        {"<a> x </a>", 1, "a ' x '", ""},
        {"<a>x</a >", 1, "a 'x'", ""},
        {"<a>&lt;&#65;&amp;&quot;&apos;&gt;</a>", 1, "a '<A&\"'>'", ""},
        {"<a>&nbsp;&copy;&#233;</a>", 1, "a ' copy;\xC3\xA9'", ""},
        {"<a><![CDATA[<b>&amp;]]></a>", 1, "a '<b>&amp;'R", ""},
        {"<a><![CDATA[c]]>t</a>", 1, "a 't'R", ""},
        {"<a><br></a>", 1, "a(br)", ""},
        {"<a>x<b/></a>", 1, "a 'x<b/>'", ""},
        {"<a><b/>x</a>", 1, "a 'x'(b)", ""},
        {"<a><b>1</b>2<c/></a>", 1, "a '2<c/>'(b '1')", ""},
        {"<a>x</b></a>", 1, "a 'x</b>'", ""},
        {"<a>\n <b/> <!-- c --> <?p?>\n</a>", 1, "a(b)", ""},
        {"<a> <!-- c --> t</a>", 1, "a ' <!-- c --> t'", ""},
    };
    for (const ParseCase &c : cases) checkParse(c);
}

// Values in single quotes read like double-quoted ones; names stay as they were.
TEST(XmlParserTest, SingleQuotedValues) {
    // Only the matching quote ends a value; the other kind, / and > are ordinary characters inside
    // it. With no match the rest of the text is taken, 1/> here, and reading fails without adding
    // the argument.
    const ParseCase cases[] = {
        {"<a x='1'/>", 1, "a x=1", ""},
        {"<a x='p/q' y='>' z=''/>", 1, "a x=p/q y=> z=", ""},
        {"<a x='say \"hi\"' y=\"it's\"/>", 1, "a x=say \"hi\" y=it's", ""},
        {"<a x='&lt;&#65;'>t</a>", 1, "a x=<A 't'", ""},
        {"<a\nx='1\n2'\ny=1/>", 1, "a x=1\n2 y=1",
         "Xml::read_args(): invalid XML, attribute 'y' must have quotes around its value in line 4\n"},
        {"<a x='1/>", 0, "a", "Xml::read_string(): unfinished quoted string \"1/>\"\n"},
    };
    for (const ParseCase &c : cases) checkParse(c);
}

TEST(XmlParserTest, WarningsLeaveTheReadingGoingOn) {
    const ParseCase cases[] = {
        {"<a x=1/>", 1, "a x=1",
         "Xml::read_args(): invalid XML, attribute 'x' must have quotes around its value in line 1\n"},
        {"<a x=\"1\" x=\"2\"/>", 1, "a x=1 x=2", "Xml::read_args(): \"x\" argument is already defined with \"1\" value\n"},
        {"<a>&#65x</a>", 1, "a 'x'", "Xml::decode(): bad character &#65\n"},
        {"<a>&#x41;</a>", 1, "a 'x41;'", "Xml::decode(): bad character &#\n"},
        // Only newlines between tokens and in quotes count, not those in data.
        {"<r>\n<c>\n\ntext</c><d\nx=1/></r>", 1, "r(c '\n\ntext',d x=1)",
         "Xml::read_args(): invalid XML, attribute 'x' must have quotes around its value in line 3\n"},
        {"<r y=\"\n\n\"\nx=1/>", 1, "r y=\n\n x=1",
         "Xml::read_args(): invalid XML, attribute 'x' must have quotes around its value in line 4\n"},
    };
    for (const ParseCase &c : cases) checkParse(c);

    Xml node;
    // The capture only keeps the warning off the test's output. Both arguments stay in the tree,
    // and the lookup gives the first.
    stderrOf([&] { node.parse("<a x=\"1\" x=\"2\"/>"); });
    EXPECT_EQ(str(node.getArg("x")), "1");
}

TEST(XmlParserTest, ErrorsStopTheReadingAndKeepCompleteChildren) {
    // A child joins the tree only once it is complete: in "<a><b/><c>" b stays and the open c is
    // lost. br is complete without a close tag, so a later </br> is held against the enclosing a.
    // Arguments read before the error stay as well.
    const ParseCase cases[] = {
        {"x", 0, "", "Xml::do_parse(): unknown xml token 'x'\n"},
        {"<a>></a>", 0, "a", "Xml::do_parse(): unknown xml token '>'\n"},
        {"<a x=\"1\"", 0, "a x=1", "Xml::do_parse(): unfinished xml header in \"a\" node\n"},
        {"<a x=\"1/>", 0, "a", "Xml::read_string(): unfinished quoted string \"1/>\"\n"},
        {"<a><br></br></a>", 0, "a(br)", "Xml::do_parse(): bad xml close tag \"</br>\" must be \"</a>\"\n"},
        {"<a></b>", 0, "a", "Xml::do_parse(): bad xml close tag \"</b>\" must be \"</a>\"\n"},
        {"<a><b></a>", 0, "a", "Xml::do_parse(): bad xml close tag \"</a>\" must be \"</b>\"\n"},
        {"<a></a x>", 0, "a", "Xml::do_parse(): bad xml close tag \"</ax\"\n"},
        {"<a></a", 0, "a", "Xml::do_parse(): can't find close tag \"</a>\"\n"},
        {"<a>", 0, "a", "Xml::do_parse(): can't find close tag \"</a>\"\n"},
        {"<a>text", 0, "a", "Xml::do_parse(): can't find close tag \"</a>\"\n"},
        {"<a><b/><c>", 0, "a(b)", "Xml::do_parse(): can't find close tag \"</c>\"\n"},
        {"<a><!-- open</a>", 0, "a", "Xml::do_parse(): can't find close tag \"</a>\"\n"},
        {"<a><![CDATA[open</a>", 0, "a 'open</a>'R", "Xml::do_parse(): can't find close tag \"</a>\"\n"},
        {"<!DOCTYPE a", 0, "", "Xml::skip_comments(): bad count of '<' and '>' symbols\n"},
        {"<!", 0, "", "Xml::skip_comments(): bad count of '<' and '>' symbols\n"},
        {"<a><!x</a>", 0, "a", "Xml::skip_comments(): bad count of '<' and '>' symbols\n"},
    };
    for (const ParseCase &c : cases) checkParse(c);
}

TEST(XmlParserTest, EmptyCdataSetsTheRawBitWithoutData) {
    Xml node;
    // The CDATA marker alone sets the bit, so the bit does not prove that there is data.
    parseClean(node, "<a><![CDATA[]]></a>");
    EXPECT_FALSE(node.hasData());
    EXPECT_TRUE(node.getFlags() & Xml::RAW_DATA);
}

TEST(XmlParserTest, ParseEmptiesAndDetachesTheNodeFirst) {
    Xml root;
    parseClean(root, "<r><c x=\"1\"><d/></c></r>");
    Xml *c = root.getChild(0);
    // Parsing detaches c from root before reading, so root no longer holds it and the test must
    // delete it at the end.
    parseClean(*c, "<e/>");
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(dump(*c), "e");
    EXPECT_EQ(dump(root), "r");
    delete c;
}

TEST(XmlParserTest, DecodeDropsAnAmpersandAtTheEnd) {
    EXPECT_EQ(str(Xml::decode("a&")), "a");
    EXPECT_EQ(str(Xml::decode("&")), "");
    // Without its semicolon this is no reference, so just the ampersand goes.
    EXPECT_EQ(str(Xml::decode("&lt")), "lt");
    // No reference gives a zero byte, and none wraps round to a small value.
    EXPECT_EQ(str(Xml::decode("&#0;x")), "x");
    EXPECT_EQ(str(Xml::decode("a&#;b&#000;c")), "abc");
    // Kept to 32 bits, the first number would wrap to 0 and the second, 2^32 + 65, to the letter
    // A. Both are dropped, as is the longer one, and x remains.
    EXPECT_EQ(str(Xml::decode("&#4294967296;&#4294967361;&#99999999999999999999;x")), "x");
    // 2097151 is 2^21 - 1, the most that the 3 + 18 payload bits of a four-byte sequence can hold;
    // one more is dropped.
    EXPECT_EQ(str(Xml::decode("&#2097151;")), "\xF7\xBF\xBF\xBF");
    EXPECT_EQ(str(Xml::decode("&#2097152;y")), "y");
    EXPECT_EQ(str(Xml::decode("&#8364;")), "\xE2\x82\xAC");
    // The text ends inside the number, so it is reported and nothing comes out.
    EXPECT_EQ(stderrOf([] { EXPECT_EQ(str(Xml::decode("&#12")), ""); }), "Xml::decode(): bad character &#12\n");
}

TEST(XmlParserTest, ReadArrayElementSplitsOnBlanksAndSingleCommas) {
    const char *text = " 1, 2,3 4,,5";
    const char *expected[] = {"1", "2", "3", "4", "", "5"};
    StringStack<256> element;
    int i = 0;
    for (const char *s = text; *s; i++) {
        // Each call overwrites element and returns how far it read. One comma is taken along with
        // the item before it, so in "4,,5" the second comma yields an empty item.
        s += Xml::readArrayElement(s, element);
        // Stops before expected is read past its six entries.
        ASSERT_LT(i, 6);
        EXPECT_EQ(str(element), expected[i]);
    }
    EXPECT_EQ(i, 6);
}

// Each thread's thrown message stays its own while the other formats one.
TEST(XmlParserTest, ParseErrorsOnTwoThreadsKeepTheirMessages) {
    std::atomic<int> thrown{0};
    std::atomic<int> intact{0};
    auto body = [&](const std::string &value) {
        std::string expected = "Xml::read_string(): unfinished quoted string \"" + value + "\"\n";
        for (int round = 0; round < 200; round++) {
            try {
                // The missing closing quote makes the constructor throw the message as a plain
                // character pointer, whose text has to outlast the throw.
                Xml node("n", ("x=\"" + value).c_str());
            } catch (const char *message) {
                thrown++;
                // Waits until both threads have thrown in this round, for 2 throws in round 0 and
                // 4 in round 1, so the other message is already formatted when this one is
                // compared. It relies on a throw from each thread in each round.
                while (thrown.load() < 2 * (round + 1)) {
                }
                if (message == expected) intact++;
            }
        }
    };
    // Different letters and lengths make a message overwritten by the other thread unequal to the
    // expected one.
    std::thread first(body, std::string(300, 'a'));
    std::thread second(body, std::string(20, 'b'));
    first.join();
    second.join();
    // Two threads with 200 rounds each.
    EXPECT_EQ(intact.load(), 400);
}

TEST(XmlParserTest, RefusesTextsOfTwoGigabytesBeforeReading) {
    Blob empty;
    Xml node;
    // 2^31 is one more than a signed 32-bit size can hold. In the next line the low 32 bits of
    // 2^40 are all zero, so a size cut to 32 bits would look like an empty text.
    EXPECT_EQ(node.loadFromStream(&empty, uint64_t(1) << 31, 0), 0);
    EXPECT_EQ(node.loadFromStream(&empty, uint64_t(1) << 40, 0), 0);
}

TEST_F(XmlFiles, EncodingsReadAlike) {
    const std::string utf8 = "<a x=\"\xC3\xA9\">\xE2\x82\xAC</a>";
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    const char16_t units[] = u"<a x=\"\u00E9\">\u20AC</a>";
    // Splits each 16-bit unit into its two bytes, low first for little and high first for big. The
    // literal's closing zero unit ends the loop and is not written.
    for (const char16_t *u = units; *u; u++) {
        little += static_cast<char>(*u & 0xFF);
        little += static_cast<char>(*u >> 8);
        big += static_cast<char>(*u >> 8);
        big += static_cast<char>(*u & 0xFF);
    }
    const std::string files[] = {write("plain.xml", utf8), write("bom.xml", "\xEF\xBB\xBF" + utf8),
                                 write("le.xml", little), write("be.xml", big)};
    for (const std::string &file : files) {
        Xml node;
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.load(file.c_str()), 1); }), "") << file;
        EXPECT_EQ(dump(node), "a x=\xC3\xA9 '\xE2\x82\xAC'") << file;
        EXPECT_STREQ(node.getLoadPath(), file.c_str());
    }
    // An odd last byte pairs with a zero byte.
    Xml odd;
    // The added unit is a letter A behind the root's close tag, where reading has already ended,
    // so it causes no unknown token message.
    std::string oddFile = write("odd.xml", little + "A");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(odd.load(oddFile.c_str()), 1); }), "");
}

TEST_F(XmlFiles, FailedLoadKeepsThePathAndWhatWasRead) {
    std::string file = write("broken.xml", "<r><a/><b>");
    Xml node;
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.load(file.c_str()), 0); }),
              "Xml::do_parse(): can't find close tag \"</b>\"\nXml::loadFromStream(): can't load\n"
              "Xml::load(): can't load \"" + file + "\" file\n");
    // a was complete when the text ran out and stays; the open b does not.
    EXPECT_EQ(dump(node), "r(a)");
    EXPECT_STREQ(node.getLoadPath(), file.c_str());
    // Messages about a loaded tree name the file.
    EXPECT_EQ(stderrOf([&] { node.getChild(0)->getArg("q"); }),
              "Xml file \"" + file + "\": Xml::getArg(): can't find \"q\" argument in \"a\" node\n");
}

TEST_F(XmlFiles, MagicSendsATextFileToTheBinaryReader) {
    // The leading xml3 decides, whatever the file is called and whatever follows, so the markup
    // behind it is taken for table bytes and fails there.
    std::string file = write("magic.xml", "xml3<a/>");
    Xml node;
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.load(file.c_str()), 0); }),
              "Xml::read_binary_strings(): bad data\nXml::loadFromStream(): can't load\n"
              "Xml::load(): can't load \"" + file + "\" file\n");
}

TEST_F(XmlFiles, MissingFilesAndQuietLoads) {
    std::string missing = path("none.xml");
    Xml node;
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.load(missing.c_str()), 0); }),
              "Xml::load(): can't open \"" + missing + "\" file\n");
    // The second argument 1 silences load's own messages, for a missing file here and for a null
    // name below; the result is still 0.
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.load(missing.c_str(), 1), 0); }), "");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.load(nullptr), 0); }), "Xml::load(): file name cannot be NULL\n");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.load(nullptr, 1), 0); }), "");
    // Quiet does not silence the reader.
    std::string broken = write("b.xml", "<a>");
    EXPECT_NE(stderrOf([&] { EXPECT_EQ(node.load(broken.c_str(), 1), 0); }), "");
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "XmlTestSupport.h"
#include "core/Blob.h"
#include "documents/Xml.h"

using namespace Orvanel;
using namespace XmlTest;

namespace {

// The document of the golden texts: arguments (one with a space in its name,
// one empty), plain, raw and XML data, a '!' node and nesting.
void buildSample(Xml &root) {
    root.setName("a");
    root.setArg("x", "1");
    root.setArg("s p", "<&>");
    root.setArg("e", "");
    Xml *b = root.addChild("b");
    b->setData("t\"'");
    Xml *c = root.addChild("c");
    c->addChild("!x");
    c->addChild("r")->setRawData("<raw>&");
    c->addChild("m")->setXmlData("<k/>");
}

std::string text(Xml &node) {
    return str(node.getSubTree());
}

}  // namespace

TEST(XmlWriterTest, GoldenTexts) {
    Xml root;
    buildSample(root);
    EXPECT_EQ(text(root),
              "<a x=\"1\" \"s p\"=\"&lt;&amp;&gt;\" e=\"\"><b>t&quot;&apos;</b>"
              "<c><!x><r><![CDATA[<raw>&]]></r><m><k/></m></c></a>");
    EXPECT_EQ(str(root.getFormattedSubTree()),
              "<a x=\"1\" \"s p\"=\"&lt;&amp;&gt;\" e=\"\">\n"
              "\t<b>t&quot;&apos;</b>\n"
              "\t<c>\n"
              "\t\t<!x>\n"
              "\t\t<r><![CDATA[<raw>&]]></r>\n"
              "\t\t<m><k/></m>\n"
              "\t</c>\n"
              "</a>\n");
    std::string twoSpaces = str(root.getFormattedSubTree(nullptr, "  "));
    EXPECT_NE(twoSpaces.find("\n  <b>t"), std::string::npos);
    EXPECT_NE(twoSpaces.find("\n    <!x>\n"), std::string::npos);
    EXPECT_EQ(str(root.getFormattedSubTree("c", nullptr)), "<!x>\n<r><![CDATA[<raw>&]]></r>\n<m><k/></m>\n");
}

TEST(XmlWriterTest, SubTreesThroughPaths) {
    Xml root;
    parseClean(root, "<a><b>a&lt;b&amp;c</b><c><d/>tail</c></a>");
    EXPECT_EQ(str(root.getSubTree("b")), "a<b&amp;c");
    EXPECT_EQ(str(root.getSubTree("")), "<b>a&lt;b&amp;c</b><c><d/></c>");
    EXPECT_EQ(str(root.getSubTree("c")), "<d/>tail");  // data beside children only here
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(str(root.getSubTree("zz")), ""); }),
              "Xml::getSubTree(): can't find \"zz\" xml path\n");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(str(root.getFormattedSubTree("zz")), ""); }),
              "Xml::getFormattedSubTree(): can't find \"zz\" xml path\n");
    EXPECT_EQ(text(*root.getChild("c")), "<c><d/></c>");
}

TEST(XmlWriterTest, EncodeAndEncodeData) {
    EXPECT_EQ(str(Xml::encode("\"&'<>\n\xC3\xA9")), "&quot;&amp;&apos;&lt;&gt;\n\xC3\xA9");
    EXPECT_EQ(str(Xml::encodeData("\"&'<>")), "\"&amp;'<>");
}

TEST(XmlWriterTest, WhatTheTextFormDoesNotKeep) {
    struct Case {
        const char *written;  // the compact text of the tree built
        int result;
        const char *readBack;
        const char *printed;
    } cases[] = {
        // Blank data is written but reads back as none.
        {"<a><ws>  \n</ws></a>", 1, "a(ws)", ""},
        // An element name with a space reads back as a name and an argument.
        {"<n m/>", 1, "n m=", ""},
        // XML data becomes markup.
        {"<a><m><k/></m></a>", 1, "a(m(k))", ""},
        // br ends at its '>': its close tag is then out of place.
        {"<a><br><inner/></br></a>", 0, "a(br,inner)",
         "Xml::do_parse(): bad xml close tag \"</br>\" must be \"</a>\"\n"},
    };
    Xml trees[4];
    trees[0].setName("a");
    trees[0].addChild("ws")->setData("  \n");
    trees[1].setName("n m");
    trees[2].setName("a");
    trees[2].addChild("m")->setXmlData("<k/>");
    trees[3].setName("a");
    trees[3].addChild("br")->addChild("inner");
    for (int i = 0; i < 4; i++) {
        const Case &c = cases[i];
        std::string written = text(trees[i]);
        EXPECT_EQ(written, c.written);
        Xml back;
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(back.parse(written.c_str()), c.result); }), c.printed) << c.written;
        EXPECT_EQ(dump(back), c.readBack) << c.written;
    }
}

TEST(XmlWriterTest, SaveWritesTheHeaderAndTheFormattedTree) {
    char pattern[] = "/tmp/xmlwriter.XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string file = dir + "/doc.xml";
    Xml root;
    buildSample(root);
    EXPECT_EQ(root.save(file.c_str()), 1);
    EXPECT_EQ(stderrOf([&] { root.printUnusedData("p"); }), "");  // writing read everything

    FILE *f = fopen(file.c_str(), "rb");
    char buffer[4096];
    std::string bytes(buffer, fread(buffer, 1, sizeof(buffer), f));
    fclose(f);
    EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + str(root.getFormattedSubTree()));

    // A '!' node reads back as a declaration and is skipped.
    Xml back;
    EXPECT_EQ(back.load(file.c_str()), 1);
    std::string expected = text(root);
    expected.erase(expected.find("<!x>"), 4);
    EXPECT_EQ(text(back), expected);
    std::system(("rm -rf " + dir).c_str());
}

TEST(XmlWriterTest, SaveReportsFilesItCannotCreateOrWrite) {
    Xml root("a");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(root.save("/nonexistent-dir/x.xml"), 0); }),
              "Xml::save(): can't create \"/nonexistent-dir/x.xml\" file\n");
    if (access("/dev/full", W_OK) == 0) {
        for (int binary : {0, 1}) {
            EXPECT_EQ(stderrOf([&] { EXPECT_EQ(root.save("/dev/full", binary), 0); }),
                      "Xml::save(): can't write \"/dev/full\" file\n");
        }
    }
}

TEST(XmlWriterTest, PrintUnusedDataListsDataBeforeArguments) {
    Xml root;
    parseClean(root, "<a x=\"1\"><b y=\"\">\n\t data</b><c>used</c></a>");
    root.getChild("c")->getData();
    std::string report = stderrOf([&] { root.printUnusedData("file.xml"); });
    EXPECT_EQ(report,
              "\nXml::printUnusedData(): Unused in file:\"file.xml\"\n"
              "\tUnused in node:\"b\"\tdata:\"data\"\n"
              "\tUnused in node:\"a\"\targ:\"x\"\tvalue:\"1\"\n"
              "\tUnused in node:\"b\"\targ:\"y\"\n"
              "\n");
    // The report changes no flag.
    EXPECT_EQ(stderrOf([&] { root.printUnusedData("file.xml"); }), report);

    Xml only;
    parseClean(only, "<a x=\"1\"/>");
    EXPECT_EQ(stderrOf([&] { only.printUnusedData("f"); }),
              "\nXml::printUnusedData(): Unused in file:\"f\"\n\tUnused in node:\"a\"\targ:\"x\"\tvalue:\"1\"\n\n");
}

namespace {

// Reads a tree whose argument value and data hold a zero byte, which only
// the binary form can bring in.
void loadWithZeroBytes(Xml &node) {
    Xml source("z");
    source.setArg("v", "pZq");
    source.setData("aZb");
    Blob blob;
    ASSERT_EQ(source.saveToStream(&blob, 1, nullptr), 1);
    for (uint64_t i = 0; i < blob.getSize(); i++)
        if (blob.get(i) == 'Z') blob.set(i, 0);
    blob.seekSet(0);
    ASSERT_EQ(node.loadFromStream(&blob, blob.getSize(), 1), 1);
    ASSERT_EQ(node.getData().size(), 3);
}

}  // namespace

// The text form can't keep a zero byte (the reader stops there): such a tree
// is refused before a byte is written, never written as a cut text. The
// binary form keeps it.
TEST(XmlWriterTest, ZeroBytesAreRefusedByTheTextForm) {
    Xml node;
    loadWithZeroBytes(node);
    Blob text;
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.saveToStream(&text, 0, "\t"), 0); }),
              "Xml::saveToStream(): a text of the tree holds a zero byte, which the text form can't keep\n");
    EXPECT_EQ(text.getSize(), 0u);
    Blob binary;
    EXPECT_EQ(node.saveToStream(&binary, 1, nullptr), 1);
    binary.seekSet(0);
    Xml back;
    EXPECT_EQ(back.loadFromStream(&binary, binary.getSize(), 1), 1);
    EXPECT_EQ(std::string(back.getData().get(), 3), std::string("a\0b", 3));
    EXPECT_EQ(std::string(back.getArg("v").get(), 3), std::string("p\0q", 3));
}

// Without a zero byte the text goes out whole, by its length.
TEST(XmlWriterTest, TextFormIsWrittenByItsLength) {
    Xml root;
    buildSample(root);
    Blob blob;
    EXPECT_EQ(root.saveToStream(&blob, 0, "\t"), 1);
    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + str(root.getFormattedSubTree());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(blob.getData()), blob.getSize()), expected);
}

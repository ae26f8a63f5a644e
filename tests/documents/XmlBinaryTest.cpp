/*
 * Saves Xml trees in the binary form and loads them back, checking exact bytes for small trees,
 * total sizes where a count or index grows wider, and the messages for damaged streams. The form
 * is a magic, four tables (node names, argument names, repeated values, repeated data) and then
 * the node records, each parent before its children. save and load go through an in-memory Blob,
 * so a test controls byte order and length. Round trips compare the text from dump before and
 * after; damaged streams are either cut from a saved tree or written by hand behind withMagic.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "core/Blob.h"
#include "documents/Xml.h"

using namespace Orvanel;
using namespace XmlTest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes save(Xml &node, int byteOrder = Stream::STREAM_LSB) {
    Blob blob;
    // The order has to be set before saving, since it decides how multi-byte numbers are laid out.
    blob.setByteOrder(byteOrder);
    EXPECT_EQ(node.saveToStream(&blob, 1, nullptr), 1);
    // The bytes are copied out because the local blob, which holds them, ends with this function.
    return Bytes(blob.getData(), blob.getData() + blob.getSize());
}

// Loads bytes as a binary stream; answers the result and what was printed.
int load(Xml &node, const Bytes &bytes, std::string *printed = nullptr, int byteOrder = Stream::STREAM_LSB) {
    Blob blob;
    blob.setByteOrder(byteOrder);
    // An empty vector may give a null data pointer, so nothing is written for it; the prefix test
    // gets here with length 0.
    if (!bytes.empty()) blob.write(bytes.data(), 1, bytes.size());
    // Writing leaves the position at the end; without the rewind the load would start behind the
    // bytes.
    blob.seekSet(0);
    int result = -1;
    // The size is passed apart from the stream, and the last argument selects the binary form.
    std::string out = stderrOf([&] { result = node.loadFromStream(&blob, bytes.size(), 1); });
    if (printed) *printed = out;
    return result;
}

const Bytes MAGIC = {0x78, 0x6D, 0x6C, 0x33};

Bytes withMagic(std::initializer_list<uint8_t> rest) {
    Bytes bytes = MAGIC;
    bytes.insert(bytes.end(), rest);
    return bytes;
}

// A tree with everything the form keeps: repeated and single values and
// data, raw data, empty values, long texts, many children.
void buildRich(Xml &root) {
    // The data "shared" occurs twice and goes to a table, while "alone" stays inside its record,
    // so a round trip covers both ways of storing.
    parseClean(root,
               "<r a=\"1\" b=\"\" c=\"x\"><k a=\"1\">shared</k><k a=\"2\">shared</k><raw><![CDATA[<c&>]]></raw>"
               "<e/><deep><deeper><deepest z=\"q\">alone</deepest></deeper></deep></r>");
    // 300 characters exceed 254, the longest length that fits in a single byte.
    root.addChild("long")->setData(std::string(300, 'L').c_str());
    Xml *many = root.addChild("many");
    // 70 children are more than the 62 that a record's flag byte can count, so a separate count
    // follows it.
    for (int i = 0; i < 70; i++) many->addChild(("m" + std::to_string(i % 5)).c_str())->setIntArg("i", i);
    root.addChild("xml")->setXmlData("<b/>");
}

}  // namespace

TEST(XmlBinaryTest, SingleNodeBytes) {
    Xml node("a");
    // One name, three empty tables, then the record: name index 0, no arguments, and a flag byte
    // of 0 for no children and no data.
    EXPECT_EQ(save(node), withMagic({1, 1, 'a', 0, 0, 0, 0, 0, 0}));
}

TEST(XmlBinaryTest, RepeatedValuesGoToTheTable) {
    // The value 1 occurs twice, so the table holds it once and each argument stores a 1 and an
    // index. A value that occurs once is stored in place as a 0, its length and its characters.
    Xml root("a", "x=\"1\"");
    root.addChild("b", "x=\"1\"");
    EXPECT_EQ(save(root), withMagic({2, 1, 'a', 1, 'b', 1, 1, 'x', 1, 1, '1', 0,  // tables
                                     0, 1, 0, 1, 0, 1,                               // a
                                     1, 1, 0, 1, 0, 0}));                            // b
    // Now 1 and 2 occur once each, so the table empties and the root's record changes too,
    // although only the child was edited.
    root.getChild(0)->setArg("x", "2");
    EXPECT_EQ(save(root), withMagic({2, 1, 'a', 1, 'b', 1, 1, 'x', 0, 0,  // no repeated value
                                     0, 1, 0, 0, 1, '1', 1,               // a
                                     1, 1, 0, 0, 1, '2', 0}));            // b
}

// Singles leave by swap-with-last: the survivors' order follows from it.
TEST(XmlBinaryTest, DroppingSinglesSwapsWithTheLast) {
    Xml root("r", "a=\"p\" b=\"q\" c=\"s\" d=\"s\" e=\"q\" f=\"t\"");
    // Values in first-occurrence order: p(1) q(2) s(2) t(1). t takes p's
    // place and goes too, then s takes it and stays: s, q.
    Bytes bytes = save(root);
    // names 1 'r', arg names 6, then the values table.
    size_t at = 4 + 3 + 1 + 6 * 2;
    // at is 4 + 3 + 1 + 12 = 20, where the values table starts with its count. The list goes from
    // p q s t to t q s when p is dropped, then to s q when t is.
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 5), Bytes({2, 1, 's', 1, 'q'}));
}

TEST(XmlBinaryTest, StringLengthForms) {
    // 254 is the last length stored in one byte. From 255 on, a byte of 255 comes first and the
    // length follows in four bytes, low byte first in this order.
    for (int length : {254, 255}) {
        Xml node("a");
        node.setData(std::string(length, 'd').c_str());
        Bytes bytes = save(node);
        // tables: 1 'a', three empty; record: index, no args, flags 64, form 0, length
        Bytes head = withMagic({1, 1, 'a', 0, 0, 0, 0, 0, 64, 0});
        // Keeps the slices below inside the vector.
        ASSERT_GT(bytes.size(), head.size() + 5);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);
        if (length == 254)
            EXPECT_EQ(bytes[head.size()], 254);
        else
            EXPECT_EQ(Bytes(bytes.begin() + head.size(), bytes.begin() + head.size() + 5), Bytes({255, 255, 0, 0, 0}));
        EXPECT_EQ(bytes.size(), head.size() + (length == 254 ? 1 : 5) + length);
    }
}

TEST(XmlBinaryTest, ChildCountsFrom63FollowAsAVarint) {
    struct Case {
        int children;
        const char *data;  // after the children, as text or CDATA
        Bytes record;      // the root's record up to its first child
    } cases[] = {
        {62, "", {0, 0, 62}},
        {62, "d", {0, 0, 62 + 64, 0, 1, 'd'}},
        {63, "", {0, 0, 63, 0xBF, 0x00}},
        {63, "d", {0, 0, 127, 0xBF, 0x00, 0, 1, 'd'}},
        {63, "<![CDATA[d]]>", {0, 0, 191, 0xBF, 0x00, 0, 1, 'd'}},
    };
    // The flag byte holds the child count in its low six bits, where 63 means that the count
    // follows. 64 adds text data and 128 marks CDATA: 63 + 64 = 127 and 63 + 128 = 191.
    for (const Case &c : cases) {
        std::string text = "<r>";
        for (int i = 0; i < c.children; i++) text += "<c/>";
        text += std::string(c.data) + "</r>";
        Xml root;
        parseClean(root, text.c_str());
        Bytes bytes = save(root);
        const size_t tables = 4 + 5 + 3;  // magic, names r and c, three empty tables
        ASSERT_GE(bytes.size(), tables + c.record.size());
        EXPECT_EQ(Bytes(bytes.begin() + tables, bytes.begin() + tables + c.record.size()), c.record) << text;
        // Data beside children survives the binary form.
        Xml back;
        ASSERT_EQ(load(back, bytes), 1);
        EXPECT_EQ(dump(back), dump(root));
    }
}

TEST(XmlBinaryTest, IndexWidthsSwitchAt256And65536Entries) {
    // The root's name and n - 1 children of distinct names make n names.
    for (int names : {255, 256, 65535, 65536}) {
        Xml root("r");
        // The root's one-letter name takes a length byte and a character; each child adds an entry
        // of the same kind.
        size_t namesBytes = 2;
        for (int i = 1; i < names; i++) {
            std::string name = "n" + std::to_string(i);
            root.addChild(name.c_str());
            namesBytes += 1 + name.size();
        }
        // The width follows the number of names, not the highest index: 256 names have indices up
        // to 255, which would fit one byte, yet they already take two.
        const int width = names <= 255 ? 1 : names <= 65535 ? 2 : 4;
        const int children = names - 1;
        const size_t countBytes = [](int n) { return n <= 62 ? 1 : n < 8191 ? 2 : n < 1048575 ? 3 : 4; }(names);
        const size_t childCountBytes = children < 63 ? 0 : children < 8191 ? 2 : 3;
        // Adds up the magic, the name count, the names, three empty tables, the root's record and,
        // per child, an index, a zero argument count and a flag byte. With 255 names that last
        // part is 254 children of 3 bytes.
        size_t expected = 4 + countBytes + namesBytes + 3 + (width + 1 + 1 + childCountBytes) + children * (width + 2);
        Bytes bytes = save(root);
        EXPECT_EQ(bytes.size(), expected) << names;
        Xml back;
        ASSERT_EQ(load(back, bytes), 1) << names;
        EXPECT_EQ(back.getNumChildren(), children);
        // An index cut to too few bytes would give the last child some other name.
        EXPECT_EQ(str(back.getChild(children - 1)->getName()), "n" + std::to_string(names - 1));
    }
}

TEST(XmlBinaryTest, TextToTreeToBinaryToTreeInBothByteOrders) {
    Xml root;
    buildRich(root);
    const std::string before = dump(root);
    for (int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
        Bytes bytes = save(root, order);
        Xml back;
        std::string printed;
        ASSERT_EQ(load(back, bytes, &printed, order), 1);
        EXPECT_EQ(printed, "");
        // After loading nothing has been read yet; the XML-data bit is not kept.
        std::string unused = stderrOf([&] { back.printUnusedData("f"); });
        EXPECT_NE(unused.find("\tUnused in node:\"r\"\targ:\"b\"\n"), std::string::npos);
        EXPECT_NE(unused.find("data:\"alone\""), std::string::npos);
        std::string expected = before;
        // dump puts an X behind XML data. The seven characters with the X are replaced by the six
        // without it, since the loaded node holds the same text but not the bit; the raw bit does
        // survive.
        expected.replace(expected.find("'<b/>'X"), 7, "'<b/>'");
        EXPECT_EQ(dump(back), expected);
        EXPECT_TRUE(back.getChild("raw")->getFlags() & Xml::RAW_DATA);
        EXPECT_FALSE(back.getChild("xml")->getFlags() & Xml::XML_DATA);
    }
    // The other byte order does not even pass the magic.
    Xml wrong;
    EXPECT_EQ(load(wrong, save(root, Stream::STREAM_LSB), nullptr, Stream::STREAM_MSB), 0);
}

TEST(XmlBinaryTest, EveryPrefixFailsCleanlyAndKeepsCompleteChildren) {
    Xml root;
    buildRich(root);
    Bytes bytes = save(root);
    // Stops one short of the full size, the only length that must load.
    for (size_t length = 0; length < bytes.size(); length++) {
        Xml back;
        std::string printed;
        ASSERT_EQ(load(back, Bytes(bytes.begin(), bytes.begin() + length), &printed), 0) << length;
        // Below four bytes the magic is incomplete and the output is not checked. From there on,
        // the first line tells whether reading stopped in the tables or in the records.
        if (length >= 4)
            EXPECT_TRUE(printed == "Xml::read_binary_strings(): bad data\nXml::loadFromStream(): can't load\n" ||
                        printed == "Xml::read_binary_node(): bad data\nXml::loadFromStream(): can't load\n")
                << length << printed;
        // Whatever was attached is complete: each child read in full.
        for (int i = 0; i < back.getNumChildren(); i++)
            EXPECT_EQ(dump(*back.getChild(i)), dump(*root.getChild(i))) << length;
    }
}

TEST(XmlBinaryTest, HostileCountsIndicesAndDepth) {
    // The first line names the stage that refused, so each case also shows whether the tables were
    // accepted.
    const char *strings = "Xml::read_binary_strings(): bad data\nXml::loadFromStream(): can't load\n";
    const char *node = "Xml::read_binary_node(): bad data\nXml::loadFromStream(): can't load\n";
    struct Case {
        const char *what;
        Bytes bytes;
        const char *printed;
    } cases[] = {
        {"names count of 2^31 - 1", withMagic({0xBF, 0xFF, 0xFF, 0xFF, 0x1F}), strings},
        {"negative names count", withMagic({0x41}), strings},
        {"string of 2 GB", withMagic({1, 255, 0xF0, 0xFF, 0xFF, 0x7F}), strings},
        {"negative string length", withMagic({1, 255, 0xFF, 0xFF, 0xFF, 0xFF}), strings},
        {"name index beyond the table", withMagic({1, 1, 'a', 0, 0, 0, 1, 0, 0}), node},
        {"name index into an empty table", withMagic({0, 0, 0, 0, 0, 0, 0}), node},
        {"argument count of 2^31", withMagic({1, 1, 'a', 0, 0, 0, 0, 255, 0xFF, 0xFF, 0xFF, 0x7F}), node},
        {"32768 arguments", withMagic({1, 1, 'a', 0, 0, 0, 0, 255, 0x00, 0x80, 0, 0}), node},
        {"argument name into an empty table", withMagic({1, 1, 'a', 0, 0, 0, 0, 1, 0, 0, 1, 'v', 0}), node},
        {"value index into an empty table", withMagic({1, 1, 'a', 1, 1, 'x', 0, 0, 0, 1, 0, 1, 0, 0}), node},
        {"data index into an empty table", withMagic({1, 1, 'a', 0, 0, 0, 0, 0, 64, 1, 0}), node},
        {"a billion children", withMagic({1, 1, 'a', 0, 0, 0, 0, 0, 63, 0xBF, 0xFF, 0xFF, 0x07}), node},
        {"negative child count", withMagic({1, 1, 'a', 0, 0, 0, 0, 0, 63, 0x41}), node},
        {"a child missing", withMagic({1, 1, 'a', 0, 0, 0, 0, 0, 2, 0, 0, 0}), node},
    };
    // Indices are checked against their table: index 1 fails with one name, and any index fails
    // with none. Counts must be matched by records: the last case announces two children and
    // supplies one.
    for (const Case &c : cases) {
        Xml back;
        std::string printed;
        EXPECT_EQ(load(back, c.bytes, &printed), 0) << c.what;
        EXPECT_EQ(printed, c.printed) << c.what;
    }

    // 256 levels read; one more is refused.
    for (int depth : {Xml::MAX_DEPTH, Xml::MAX_DEPTH + 1}) {
        // All levels share one name. Each record is name index 0, no arguments and a child count
        // of 1, except the last, which has 0 and ends the chain.
        Bytes chain = withMagic({1, 1, 'n', 0, 0, 0});
        for (int level = 1; level <= depth; level++) chain.insert(chain.end(), {0, 0, uint8_t(level < depth ? 1 : 0)});
        Xml back;
        std::string printed;
        EXPECT_EQ(load(back, chain, &printed), depth == Xml::MAX_DEPTH ? 1 : 0);
        EXPECT_EQ(printed, depth == Xml::MAX_DEPTH ? "" : node);
    }
}

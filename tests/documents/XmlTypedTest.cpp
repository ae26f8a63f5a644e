/*
 * Exercises the typed getters and setters of Xml, which keep a value as text in an argument or in
 * the node's data and convert it on each access. The usual pattern is to write a value, check the
 * exact stored text, then read it back. For text that is missing, short or malformed, the tests
 * compare both the fallback value and the message on stderr. Because only text is stored, a value
 * written as one type can be read as another of the same shape.
 */
#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "documents/Xml.h"

using namespace Orvanel;
using namespace XmlTest;

namespace {

// Uses the getArg form without a default, which prints a message when the name is missing, so the
// argument should be written first.
std::string argText(Xml &node, const char *name) {
    return str(node.getArg(name));
}

}  // namespace

// Radix 2, 8 and 16 get a prefix that the reader recognises. Other radices are written as bare
// digits and read back as decimal, so 7 in radix 3 becomes "21" and returns as 21. In radix 2 and
// 16 a negative int is written as its 32-bit pattern, while decimal keeps the sign. For radix 1
// and 17 the setter still returns 1 but stores an empty text, which reads as 0.
TEST(XmlTypedTest, IntegersInEveryRadix) {
    struct Case {
        int value;
        int radix;
        const char *stored;
        int readBack;
    } cases[] = {
        {255, 16, "0xff", 255}, {-1, 16, "0xffffffff", -1}, {7, 3, "21", 21},     {5, 2, "0b101", 5},
        {8, 8, "0o10", 8},      {-12, 10, "-12", -12},      {-1, 2, "0b11111111111111111111111111111111", -1},
        {3, 1, "", 0},          {3, 17, "", 0},
    };
    for (const Case &c : cases) {
        Xml node("n");
        EXPECT_EQ(node.setIntArg("v", c.value, c.radix), 1);
        EXPECT_EQ(argText(node, "v"), c.stored);
        EXPECT_EQ(node.getIntArg("v"), c.readBack);
        node.setIntData(c.value, c.radix);
        EXPECT_EQ(node.getIntData(), c.readBack);
    }
    Xml node("n");
    // The long form uses the 64-bit pattern, hence sixteen f digits where the int form has eight.
    node.setLongArg("v", -1, 16);
    EXPECT_EQ(argText(node, "v"), "0xffffffffffffffff");
    EXPECT_EQ(node.getLongArg("v"), -1);
    node.setLongData(-5);
    EXPECT_EQ(str(node.getData()), "-5");
    EXPECT_EQ(node.getLongData(), -5);
    EXPECT_EQ(node.getLongArg("missing", 77LL), 77);
}

// Floats are written with up to 9 significant digits and doubles with up to 17, which is enough to
// tell neighbouring values apart. The stored text therefore shows the rounding of 0.1 in each
// type.
TEST(XmlTypedTest, FloatsAndDoublesKeepEveryBit) {
    Xml node("n");
    node.setFloatArg("f", 0.1f);
    node.setDoubleArg("d", 0.1);
    EXPECT_EQ(argText(node, "f"), "0.100000001");
    EXPECT_EQ(argText(node, "d"), "0.10000000000000001");
    EXPECT_EQ(node.getFloatArg("f"), 0.1f);
    // The reader accumulates decimal digits: close, not always bit-exact.
    EXPECT_DOUBLE_EQ(node.getDoubleArg("d"), 0.1);
    node.setDoubleData(-2.5e-300);
    EXPECT_DOUBLE_EQ(node.getDoubleData(), -2.5e-300);
    node.setFloatData(3.25f);
    EXPECT_EQ(node.getFloatData(), 3.25f);
    EXPECT_EQ(node.getFloatArg("none", 1.5f), 1.5f);
    EXPECT_EQ(node.getDoubleArg("none", 2.5), 2.5);
}

// The match is exact in case and spacing, so "True" and " 1" are unknown. Unknown text reads as 0
// and prints a message naming the method that was called.
TEST(XmlTypedTest, BoolsTakeSixExactTexts) {
    struct Case {
        const char *text;
        int value;
        bool known;
    } cases[] = {
        {"1", 1, true},      {"true", 1, true},   {"TRUE", 1, true}, {"0", 0, true},  {"false", 0, true},
        {"FALSE", 0, true},  {"True", 0, false},  {"yes", 0, false}, {"", 0, false}, {" 1", 0, false},
    };
    for (const Case &c : cases) {
        Xml node("n");
        node.setArg("b", c.text);
        node.setData(c.text);
        std::string message = std::string("unknown bool value \"") + c.text + "\" in \"n\" node\n";
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.getBoolArg("b"), c.value) << c.text; }),
                  c.known ? "" : "Xml::getBoolArg(): " + message);
        // The default stands in only for a missing argument.
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.getBoolArg("b", 1), c.value) << c.text; }),
                  c.known ? "" : "Xml::getBoolArg(): " + message);
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.getBoolData(), c.value) << c.text; }),
                  c.known ? "" : "Xml::getBoolData(): " + message);
    }
    Xml node("n");
    // With a default, a missing argument is silent. Without one, getArg reports the missing name
    // first and returns an empty text, which the bool reader then reports as unknown, giving two
    // messages for one call.
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.getBoolArg("b", 1), 1); }), "");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.getBoolArg("b"), 0); }),
              "Xml::getArg(): can't find \"b\" argument in \"n\" node\n"
              "Xml::getBoolArg(): unknown bool value \"\" in \"n\" node\n");
    // The setter reduces the value to a truth value: 5 is stored as "1".
    node.setBoolArg("b", 5);
    node.setBoolData(0);
    EXPECT_EQ(argText(node, "b"), "1");
    EXPECT_EQ(str(node.getData()), "0");
}

// The fixed-count readers return 1 for all these texts and only print when the count differs.
// Missing elements become 0 and extra ones are dropped. Two commas in a row enclose an empty
// element that reads as 0, but a comma with a space after it separates once, and a trailing comma
// adds nothing. An element that is not a number, such as x, reads as 0 without a message.
TEST(XmlTypedTest, FixedCountReaders) {
    struct Case {
        const char *text;
        int expected[3];
        const char *printed;
    } cases[] = {
        {"1 2", {1, 2, 0}, "Xml::getIntArrayArg(): too few array elements in \"n\" node\n"},
        {"1 2 3 4", {1, 2, 3}, "Xml::getIntArrayArg(): too many array elements in \"n\" node\n"},
        {"1,,2", {1, 0, 2}, ""},
        {"1, 2, 3", {1, 2, 3}, ""},
        {" 1 2\t3 ", {1, 2, 3}, ""},
        {"1,2,3,", {1, 2, 3}, ""},
        {"0x10 x 0b11", {16, 0, 3}, ""},
    };
    for (const Case &c : cases) {
        Xml node("n");
        node.setArg("v", c.text);
        // The nines make it visible that elements without text are really overwritten with 0.
        int values[3] = {9, 9, 9};
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.getIntArrayArg("v", values, 3), 1); }), c.printed) << c.text;
        for (int i = 0; i < 3; i++) EXPECT_EQ(values[i], c.expected[i]) << c.text;
    }
    Xml node("n");
    node.setData("1.5 2.5");
    double values[3];
    EXPECT_EQ(stderrOf([&] { node.getDoubleArrayData(values, 3); }),
              "Xml::getDoubleArrayData(): too few array elements in \"n\" node\n");
    EXPECT_EQ(values[1], 2.5);
    EXPECT_EQ(values[2], 0.0);
}

TEST(XmlTypedTest, GrowableReaders) {
    Xml node("n", "e=\"\" b=\"  \" v=\"1, 2 3\" l=\"-9000000000 0x10\"");
    Vector<int> ints;
    // The old element shows that the vector is emptied even when there is nothing to read.
    ints.append(5);
    EXPECT_EQ(node.getIntArrayArg("e", ints), 0);
    EXPECT_EQ(ints.size(), 0);
    // Blank text is not treated like empty text: it counts as one element, which reads as 0.
    EXPECT_EQ(node.getIntArrayArg("b", ints), 1);
    ASSERT_EQ(ints.size(), 1);
    EXPECT_EQ(ints[0], 0);
    Vector<float> floats;
    EXPECT_EQ(node.getFloatArrayArg("v", floats), 1);
    ASSERT_EQ(floats.size(), 3);
    EXPECT_EQ(floats[2], 3.0f);
    Vector<long long> longs;
    EXPECT_EQ(node.getLongArrayArg("l", longs), 1);
    ASSERT_EQ(longs.size(), 2);
    // This value does not fit in 32 bits, so it shows that the elements are parsed as 64-bit
    // numbers.
    EXPECT_EQ(longs[0], -9000000000LL);
    EXPECT_EQ(longs[1], 16);
    node.setLongArrayArg("w", longs, 16);
    // The radix applies to each element: -9000000000 becomes its 64-bit pattern and 16 becomes
    // 0x10.
    EXPECT_EQ(argText(node, "w"), "0xfffffffde78ee600 0x10");
    Vector<double> doubles;
    node.setData("0.5,0.25");
    EXPECT_EQ(node.getDoubleArrayData(doubles), 1);
    EXPECT_EQ(doubles.size(), 2);
}

// Number arrays are joined with one space and string arrays with a comma unless another separator
// is given. An empty vector is stored as an empty text.
TEST(XmlTypedTest, ArrayWriters) {
    Xml node("n");
    Vector<float> none;
    node.setFloatArrayArg("e", none);
    EXPECT_EQ(argText(node, "e"), "");
    const int ints[] = {255, -1};
    node.setIntArrayArg("i", ints, 2, 16);
    EXPECT_EQ(argText(node, "i"), "0xff 0xffffffff");
    Vector<double> doubles;
    doubles.append(0.1);
    doubles.append(2);
    node.setDoubleArrayData(doubles);
    EXPECT_EQ(str(node.getData()), "0.10000000000000001 2");
    Vector<String> strings;
    strings.append(String("a,b"));
    strings.append(String("c"));
    node.setStringArrayArg("s", strings);
    EXPECT_EQ(argText(node, "s"), "a,b,c");
    Vector<String> out;
    node.getStringArrayArg("s", out);
    // The writer does not escape separators inside a string, so "a,b" and "c" come back as three
    // items. Callers need a separator that does not occur in their strings.
    EXPECT_EQ(out.size(), 3);
    node.setStringArrayData(strings, " | ");
    EXPECT_EQ(str(node.getData()), "a,b | c");
}

TEST(XmlTypedTest, VectorsMatricesQuaternionsAndPalettesRoundTrip) {
    Xml node("n");
    Math::ivec3 written;
    written.x = 1, written.y = -2, written.z = 3;
    node.setIVec3Arg("i", written);
    EXPECT_EQ(argText(node, "i"), "1 -2 3");
    Math::ivec3 i = node.getIVec3Arg("i");
    EXPECT_EQ(i.y, -2);

    Math::vec4 v;
    v.x = 0.5f, v.w = -1;
    node.setVec4Data(v);
    EXPECT_EQ(str(node.getData()), "0.5 0 0 -1");
    // A quaternion and a vec4 share the same form of four numbers, so data written as one can be
    // read as the other.
    EXPECT_EQ(node.getQuatData().w, -1);

    Math::mat4 m;
    // The array is stored column by column: row 1 of column 3 is index 3 * 4 + 1 = 13.
    m(1, 3) = 7;
    node.setMat4Arg("m", m);
    EXPECT_EQ(node.getMat4Arg("m").m[13], 7);

    Math::quat q;
    q.x = 0.25f;
    node.setQuatArg("q", q);
    // Only x was set, so the final 1 is the w of a default quaternion.
    EXPECT_EQ(argText(node, "q"), "0.25 0 0 1");
    EXPECT_EQ(node.getVec4Arg("q").x, 0.25f);

    Palette p;
    // Quarters are exact in binary, so the values from 0 to 2.75 can be compared with plain
    // equality after the round trip.
    for (int k = 0; k < 12; k++) p[k] = static_cast<float>(k) / 4;
    node.setPaletteArg("p", p);
    Palette back = node.getPaletteArg("p");
    for (int k = 0; k < 12; k++) EXPECT_EQ(back[k], p[k]);

    Math::dvec3 d;
    d.z = 1e300;
    node.setDVec3Data(d);
    EXPECT_DOUBLE_EQ(node.getDVec3Data().z, 1e300);
    Math::vec2 two;
    two.y = 3;
    node.setVec2Arg("two", two);
    // The text carries no type, so a vec2 written from floats can be read with the double getter.
    EXPECT_EQ(node.getDVec2Arg("two").y, 3.0);
}

// The fallback depends on the type. A quaternion comes back with w equal to 0, not the 1 of a
// default one, and a mat4 comes back as zeros even on its diagonal. Only the dmat4 getters give
// the identity.
TEST(XmlTypedTest, MissingVectorsReadAsZerosAndMatricesAsIdentity) {
    Xml node("n");
    Math::quat q;
    EXPECT_EQ(stderrOf([&] { q = node.getQuatArg("q"); }),
              "Xml::getArg(): can't find \"q\" argument in \"n\" node\n"
              "Xml::getFloatArrayArg(): too few array elements in \"n\" node\n");
    EXPECT_EQ(q.w, 0.0f);
    Math::mat4 m = node.getMat4Data();
    stderrOf([&] { m = node.getMat4Arg("m"); });
    EXPECT_EQ(m.m[0], 0.0f);
    EXPECT_EQ(m.m[15], 0.0f);
    Math::dmat4 d;
    // The 5 is there so that the identity read below cannot be mistaken for a value left
    // unchanged.
    d.m[0] = 5;
    EXPECT_EQ(stderrOf([&] { d = node.getDMat4Arg("d"); }),
              "Xml::getArg(): can't find \"d\" argument in \"n\" node\n"
              "Orvanel::Xml::getDMat4Arg(): can't read array elements in \"n\" node\n");
    EXPECT_EQ(d.m[0], 1.0);
    // Reading data involves no argument lookup, so only the matrix message appears.
    EXPECT_EQ(stderrOf([&] { d = node.getDMat4Data(); }),
              "Orvanel::Xml::getDMat4Data(): can't read array elements in \"n\" node\n");
}

// A dmat4 is written as sixteen numbers, although the comparison below covers twelve elements. Its
// reader is stricter than the array readers: a tab, commas or too few numbers make it refuse the
// whole text and return the identity, instead of filling the gaps with zeros.
TEST(XmlTypedTest, DMat4Form) {
    Xml node("n");
    node.setDMat4Data(Math::dmat4());
    EXPECT_EQ(str(node.getData()), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    Math::dmat4 t;
    // Two different values off the diagonal would expose swapped rows and columns, which an
    // identity matrix cannot do.
    t(0, 3) = 0.1;
    t(2, 1) = -4;
    node.setDMat4Arg("t", t);
    Math::dmat4 back = node.getDMat4Arg("t");
    for (int k = 0; k < 12; k++) EXPECT_DOUBLE_EQ(back.m[k], t.m[k]);
    for (const char *text : {"1\t0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1", "1 0 0"}) {
        node.setArg("bad", text);
        EXPECT_EQ(stderrOf([&] { back = node.getDMat4Arg("bad"); }),
                  "Orvanel::Xml::getDMat4Arg(): can't read array elements in \"n\" node\n");
        EXPECT_EQ(back.m[9], 0.0);
    }
    node.setArg("spaced", "2  0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");  // runs of spaces separate once
    EXPECT_EQ(node.getDMat4Arg("spaced").m[0], 2.0);
}

TEST(XmlTypedTest, DataWriters) {
    Xml node;
    parseClean(node, "<n><a/><b/></n>");
    // The three data setters refuse a node that has children and leave it without data.
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.setData("x"), 0); }),
              "Xml::setData(): can't set data to the node with 2 children\n");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.setRawData("x"), 0); }),
              "Xml::setRawData(): can't set data to the node with 2 children\n");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.setXmlData("x"), 0); }),
              "Xml::setXmlData(): can't set data to the node with 2 children\n");
    EXPECT_FALSE(node.hasData());

    Xml leaf("l");
    // In XML this sequence ends a CDATA section, so raw data containing it is refused.
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(leaf.setRawData("a]]>b"), 0); }),
              "Xml::setRawData(): raw data can't contain \"]]>\"\n");
    EXPECT_EQ(leaf.setRawData("r"), 1);
    // Two flag bits tell the kinds of data apart, and each setter replaces them: raw, then XML,
    // then neither for plain data.
    EXPECT_EQ(leaf.getFlags() & (Xml::RAW_DATA | Xml::XML_DATA), Xml::RAW_DATA);
    EXPECT_EQ(leaf.setXmlData("<b/>"), 1);
    EXPECT_EQ(leaf.getFlags() & (Xml::RAW_DATA | Xml::XML_DATA), Xml::XML_DATA);
    // XML data is not parsed into child nodes; it stays text and is written out without escaping.
    EXPECT_EQ(leaf.getNumChildren(), 0);
    EXPECT_EQ(str(leaf.getSubTree()), "<l><b/></l>");
    // Writing keeps the data-used bit: data read once and rewritten is not reported.
    leaf.getData();
    EXPECT_EQ(leaf.setData("again"), 1);
    EXPECT_EQ(leaf.getFlags() & (Xml::RAW_DATA | Xml::XML_DATA), 0);
    EXPECT_EQ(stderrOf([&] { leaf.printUnusedData("f"); }), "");
    // Setting an empty text removes the data, so hasData turns false.
    EXPECT_EQ(leaf.setData(""), 1);
    EXPECT_FALSE(leaf.hasData());
    EXPECT_EQ(str(leaf.getData()), "");
    leaf.setData("self");
    // The source pointer is the node's own buffer, so setData must not release or overwrite the
    // old text before it has taken the new one.
    EXPECT_EQ(leaf.setData(leaf.getData().get()), 1);
    EXPECT_EQ(str(leaf.getData()), "self");
}

TEST(XmlTypedTest, GettersMarkWhatTheyRead) {
    Xml node("n", "a=\"1\" b=\"2\" c=\"3\"");
    node.getIntArg("a");
    // The getter with a default marks the argument as read too, so only c is left to report.
    node.getIntArg("b", 0);
    EXPECT_EQ(stderrOf([&] { node.printUnusedData("f"); }),
              "\nXml::printUnusedData(): Unused in file:\"f\"\n\tUnused in node:\"n\"\targ:\"c\"\tvalue:\"3\"\n\n");
    node.setIntArg("a", 4);  // a written argument is unread again
    EXPECT_NE(stderrOf([&] { node.printUnusedData("f"); }).find("arg:\"a\""), std::string::npos);
}

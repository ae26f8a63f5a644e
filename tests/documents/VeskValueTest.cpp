// Vesk values, arguments and nodes: typed getters, usage flags and the
// reports of unused data.
#include <gtest/gtest.h>

#include <string>

#include "documents/VeskNode.h"

using Orvanel::VeskArg;
using Orvanel::VeskNode;
using Orvanel::VeskValue;

namespace {

// Reporting changes what the node will report next time, so two calls in a row can give different
// texts and their order in a test matters.
std::string unusedReport(const VeskNode &node, const char *file = "doc.vesk") {
    testing::internal::CaptureStderr();
    node.printUnusedData(file);
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(VeskValue, DefaultIsEmptyAndUsed) {
    // The flag is checked before the getters below, because getStr and getArray would set it
    // themselves.
    VeskValue value;
    EXPECT_TRUE(value.isUsage());
    EXPECT_FALSE(value.isArray());
    EXPECT_STREQ(value.getStr(), "");
    EXPECT_EQ(value.getArray().size(), 0);
}

TEST(VeskValue, ReadSetsUsageByContent) {
    const struct {
        const char *text;
        bool usage;
        bool array;
        int consumed;
    } cases[] = {
        {"", true, false, 0},         {"  ", true, false, 2},       {"abc def", false, false, 3},
        {"=", true, false, 0},        {"[]", false, true, 2},       {"[a b]", false, true, 5},
        {"[", true, true, 1},         {"[a", false, true, 2},       {"\"\"", true, false, 2},
        {"/* c */ x", false, false, 9},
    };
    for (const auto &c : cases) {
        VeskValue value;
        EXPECT_EQ(value.read(c.text), c.consumed) << c.text;
        EXPECT_EQ(value.isUsage(), c.usage) << c.text;
        EXPECT_EQ(value.isArray(), c.array) << c.text;
    }
}

TEST(VeskValue, ListItems) {
    const struct {
        const char *text;
        std::vector<std::string> items;
    } cases[] = {
        {"[x y]", {"x", "y"}},
        {"[x, y]", {"x,", "y"}},
        {"[\"x\", \"y\"]", {"x", "y"}},
        {"[x ,y]", {"x", "y"}},
        {"[a ,]", {"a", ""}},
        {"[a,]", {"a,"}},
        {"[#{ raw ] #} b]", {" raw ] ", "b"}},
        {"[a = b]", {"a", "", "b"}},
        {"[a // c\n b]", {"a", "b"}},
    };
    // A comma belongs to an unquoted word it touches and separates otherwise, so "[x ,y]" gives x
    // and y. A separate comma right before the closing bracket adds an empty item, hence two items
    // from "[a ,]" but one from "[a,]". A stray = between words adds an empty item as well.
    for (const auto &c : cases) {
        VeskValue value(c.text);
        const auto &items = value.getArray();
        // ASSERT and not EXPECT, because the loop below would index past c.items if the counts
        // differed.
        ASSERT_EQ(items.size(), static_cast<int>(c.items.size())) << c.text;
        for (int i = 0; i < items.size(); i++) EXPECT_EQ(items[i].get(), c.items[i]) << c.text;
    }
    // Items append to earlier ones; the text stays.
    VeskValue value("word");
    value.read("[a]");
    value.read("[b c]");
    EXPECT_EQ(value.getArray().size(), 3);
    EXPECT_STREQ(value.getStr(), "word");
}

TEST(VeskValue, TypedGetters) {
    VeskValue value("0x1F");
    EXPECT_EQ(value.getInt(), 31);
    EXPECT_EQ(value.getLong(), 31);
    // -2.5 times 10 is -25, which a double holds exactly, so plain equality is enough.
    EXPECT_EQ(VeskValue("-2.5e1").getDouble(), -25.0);
    EXPECT_EQ(VeskValue("0.1").getFloat(), 0.1f);
    // 321 is 256 + 65, and narrowing to char keeps the low byte, 65.
    EXPECT_EQ(VeskValue("321").getChar(), static_cast<char>(321 & 0xFF));
    // This is 2 to the power 32, one bit too long for a 32-bit integer, so a getter going through
    // one would lose it.
    EXPECT_EQ(VeskValue("0x100000000").getLong(), 0x100000000LL);
    const struct {
        const char *text;
        bool expected;
    } bools[] = {{"1", true},     {"true", true},  {"TRUE", true},  {"0", false}, {"false", false},
                 {"FALSE", false}, {"yes", false},  {"True", false}, {"2", true},  {"-1", true}};
    // Of the words listed, only the all-lower and all-upper spellings of true count; True and yes
    // give false. Numbers are true when they are not zero, -1 included.
    for (const auto &b : bools) EXPECT_EQ(VeskValue(b.text).getBool(), b.expected) << b.text;
}

TEST(VeskValue, VectorGetters) {
    // A single text fills all the components, while a list sets them in order and leaves the rest
    // at 0.
    const auto single = VeskValue("5").getDVec4();
    EXPECT_EQ(single.x, 5.0);
    EXPECT_EQ(single.w, 5.0);
    const auto pair = VeskValue("[1 2]").getDVec4();
    EXPECT_EQ(pair.x, 1.0);
    EXPECT_EQ(pair.y, 2.0);
    EXPECT_EQ(pair.z, 0.0);
    EXPECT_EQ(pair.w, 0.0);
    // Items after the fourth are ignored, so w is 4 and the 5 has no effect.
    const auto five = VeskValue("[1.5 2 3 4 5]").getVec4();
    EXPECT_EQ(five.x, 1.5f);
    EXPECT_EQ(five.w, 4.0f);
    // Each item is converted on its own: 0x10 is read as hexadecimal and 7.9 loses its fraction.
    const auto ints = VeskValue("[0x10 7.9]").getIVec4();
    EXPECT_EQ(ints.x, 16);
    EXPECT_EQ(ints.y, 7);
    EXPECT_EQ(ints.z, 0);
    // A text read first, then a list: the components start from the text.
    VeskValue mixed("3");
    mixed.read("[1]");
    const auto m = mixed.getIVec4();
    EXPECT_EQ(m.x, 1);
    EXPECT_EQ(m.y, 3);
}

TEST(VeskValue, EveryGetterFlagsUsage) {
    const std::vector<void (*)(const VeskValue &)> getters = {
        [](const VeskValue &v) { v.getStr(); },    [](const VeskValue &v) { v.getInt(); },
        [](const VeskValue &v) { v.getChar(); },   [](const VeskValue &v) { v.getLong(); },
        [](const VeskValue &v) { v.getFloat(); },  [](const VeskValue &v) { v.getDouble(); },
        [](const VeskValue &v) { v.getBool(); },   [](const VeskValue &v) { v.getArray(); },
        [](const VeskValue &v) { v.getDVec4(); },  [](const VeskValue &v) { v.getVec4(); },
        [](const VeskValue &v) { v.getIVec4(); },
    };
    // The text is no number, and still each getter must set the flag: it marks the access, not a
    // successful conversion. Each getter needs a fresh value, since one access would hide a getter
    // that sets nothing.
    for (size_t i = 0; i < getters.size(); i++) {
        VeskValue value("x");
        ASSERT_FALSE(value.isUsage());
        getters[i](value);
        EXPECT_TRUE(value.isUsage()) << "getter " << i;
    }
    VeskValue value("x");
    value.setUsage(true);
    value.setUsage(false);
    EXPECT_FALSE(value.isUsage());
}

TEST(VeskNode, ArgumentGetters) {
    VeskNode node;
    ASSERT_EQ(node.parse("n <i=0x10 l=0x100000000 f=2.5 c=65 b=true s=text list=[a b] i=7>"), 1);
    // i is given twice and the later value wins the lookup, though both stay in the list: the
    // count of 8 below includes the first i.
    EXPECT_EQ(node.getArgInt("i", -1), 7);
    EXPECT_EQ(node.getArgLong("l", 0), 0x100000000LL);
    EXPECT_EQ(node.getArgFloat("f", 0), 2.5f);
    // 65 is read as a number and used as a character code; the digit 6 is not what comes back.
    EXPECT_EQ(node.getArgChar("c", 0), 'A');
    EXPECT_TRUE(node.getArgBool("b", false));
    EXPECT_STREQ(node.getArgStr("s", nullptr), "text");
    ASSERT_EQ(node.getArgArray("list").size(), 2);
    EXPECT_STREQ(node.getArgArray("list")[1].get(), "b");
    EXPECT_TRUE(node.isArg("s"));
    EXPECT_FALSE(node.isArg("S"));

    const char *def = "default";
    // Compares addresses: the caller's own default pointer comes back, not a copy of its text.
    EXPECT_EQ(node.getArgStr("missing", def), def);
    EXPECT_EQ(node.getArgInt("missing", -1), -1);
    EXPECT_EQ(node.getArgLong("missing", -2), -2);
    EXPECT_EQ(node.getArgFloat("missing", 0.5f), 0.5f);
    EXPECT_EQ(node.getArgChar("missing", 'z'), 'z');
    EXPECT_TRUE(node.getArgBool("missing", true));
    // Two different misses answer the same empty array object, which is why addresses are
    // compared.
    EXPECT_EQ(&node.getArgArray("missing"), &node.getArgArray("other"));
    EXPECT_EQ(node.getArgArray("missing").size(), 0);
    ASSERT_EQ(node.getArgs().size(), 8);
    EXPECT_STREQ(node.getArgs()[0]->getName(), "i");
}

TEST(VeskNode, UnusedReports) {
    VeskNode node;
    ASSERT_EQ(node.parse("shader main = body <a=1 a=2 list=[x y] used=3 empty=[]> { pass p <k=v> child c = [] bare }"),
              1);
    node.getArgInt("used", 0);
    // The lookup marks only the argument that answers, the second a, so a=1 is still reported
    // below.
    EXPECT_EQ(node.getArgInt("a", 0), 2);
    // A node lists its unused arguments, then its data, then its children. List arguments are
    // named without their items; argument lines give the node's name, data lines its type and
    // name. An unread [] counts as unused, so empty and the data of c appear, while bare has
    // nothing to report.
    const std::string first = unusedReport(node);
    EXPECT_EQ(first,
              "Vesk::printUnusedData(): unused argument \"a=1\" in \"main\" node in \"doc.vesk\" file\n"
              "Vesk::printUnusedData(): unused argument \"list\" in \"main\" node in \"doc.vesk\" file\n"
              "Vesk::printUnusedData(): unused argument \"empty\" in \"main\" node in \"doc.vesk\" file\n"
              "Vesk::printUnusedData(): unused data \"body\" in \"shader main\" node in \"doc.vesk\" file\n"
              "Vesk::printUnusedData(): unused argument \"k=v\" in \"p\" node in \"doc.vesk\" file\n"
              "Vesk::printUnusedData(): unused data \"\" in \"child c\" node in \"doc.vesk\" file\n");
    // Only list arguments come again.
    EXPECT_EQ(unusedReport(node),
              "Vesk::printUnusedData(): unused argument \"list\" in \"main\" node in \"doc.vesk\" file\n"
              "Vesk::printUnusedData(): unused argument \"empty\" in \"main\" node in \"doc.vesk\" file\n");
    // Unlike a report, this silences the list arguments too.
    node.clearUnusedData();
    EXPECT_EQ(unusedReport(node), "");
}

TEST(VeskNode, ConditionIsNullOutsideConditions) {
    VeskNode node;
    ASSERT_EQ(node.parse("a { b }"), 1);
    // Null, not an empty string, stands for no condition, so code using the result must test it
    // first.
    EXPECT_EQ(node.getCondition(), nullptr);
    EXPECT_EQ(node.getChildren()[0]->getCondition(), nullptr);
}

TEST(VeskNode, ClearKeepsOwnFields) {
    VeskNode node;
    ASSERT_EQ(node.parse("t n = v <a=1> if [c] { x }"), 1);
    // Children and arguments go, and the lookup by name with them, but the node's own header
    // stays. The condition is stored in parentheses, so [c] reads back as (c).
    node.clear();
    EXPECT_EQ(node.getChildren().size(), 0);
    EXPECT_EQ(node.getArgs().size(), 0);
    EXPECT_FALSE(node.isArg("a"));
    EXPECT_STREQ(node.getType(), "t");
    EXPECT_STREQ(node.getName(), "n");
    EXPECT_STREQ(node.getCondition(), "(c)");
    EXPECT_STREQ(node.getValue()->getStr(), "v");
}

TEST(VeskArg, ReadsNameAndValue) {
    VeskArg arg;
    // The leading blank and comma are skipped and counted, and reading stops behind the closing
    // quote: 15 of 16 characters, with the > left unread.
    EXPECT_EQ(arg.read(" , name = \"v a\">"), 15);
    EXPECT_STREQ(arg.getName(), "name");
    EXPECT_STREQ(arg.getValue()->getStr(), "v a");
    VeskArg bare;
    // Without = the value stays empty and so counts as used, which keeps a bare flag out of the
    // unused reports.
    EXPECT_EQ(bare.read("flag>"), 4);
    EXPECT_STREQ(bare.getName(), "flag");
    EXPECT_TRUE(bare.getValue()->isUsage());
}

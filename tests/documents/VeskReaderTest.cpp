// The Vesk text reader: the tree each text gives, conditions, files and
// hostile texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "documents/VeskNode.h"
#include "tests/documents/support/JsonVeskSupport.h"

using JsonVeskTest::TempFile;
using Orvanel::VeskNode;
using Orvanel::VeskValue;

namespace {

// "type:name=value?condition<arg=value ...>{child child}", each part only
// when present; a list value as [item|item].
std::string valueText(const VeskValue &value) {
    if (!value.isArray()) return value.getText().get();
    std::string text = "[";
    const auto &items = value.getArray();
    // The conditional yields a bare literal, so the item is wrapped in std::string to make + join
    // text instead of adding two pointers.
    for (int i = 0; i < items.size(); i++) text += (i ? "|" : "") + std::string(items[i].get());
    return text + "]";
}

// Renders children by calling itself, so one string comparison checks a whole tree. An empty type,
// name or value leaves no mark: a nameless child shows only as an extra space, as in "y  x" for
// the three children y, an empty one and x.
std::string render(const VeskNode &node) {
    std::string text = node.getType();
    if (*node.getName()) text += std::string(":") + node.getName();
    std::string value = valueText(*node.getValue());
    if (!value.empty()) text += "=" + value;
    // Tests for null and not for empty text, since a node outside conditions has no condition
    // string at all.
    if (node.getCondition()) text += std::string("?") + node.getCondition();
    if (node.getArgs().size()) {
        text += "<";
        for (int i = 0; i < node.getArgs().size(); i++) {
            const auto *arg = node.getArgs()[i];
            text += (i ? " " : "") + std::string(arg->getName());
            std::string argValue = valueText(*arg->getValue());
            if (!argValue.empty()) text += "=" + argValue;
        }
        text += ">";
    }
    if (node.getChildren().size()) {
        text += "{";
        for (int i = 0; i < node.getChildren().size(); i++) text += (i ? " " : "") + render(*node.getChildren()[i]);
        text += "}";
    }
    return text;
}

// EXPECT lets the test go on after a failed parse, so the tree that was read still shows up in the
// caller's comparison.
std::string read(const char *text) {
    VeskNode node;
    EXPECT_EQ(node.parse(text), 1) << text;
    return render(node);
}

}  // namespace

// Near-identical texts carry the rules. An unquoted word keeps a comma that touches it, so "1,"
// stays whole, while after a closing quote the comma only separates. An unknown escape such as \q
// vanishes together with its letter. After a node's header, if must be a whole word, so iffy is a
// name there; at the start of a child the two letters are enough, and iffy leaves a child y.
TEST(VeskReader, Trees) {
    const struct {
        const char *text;
        const char *tree;
    } cases[] = {
        {"material base { pass p <blend=add> }", "material:base{pass:p<blend=add>}"},
        {"n <a=1 b=2>", "n<a=1 b=2>"},
        {"n <a=1, b=2>", "n<a=1, b=2>"},
        {"n <a=\"1\", b=\"2\">", "n<a=1 b=2>"},
        {"n <flag other = x>", "n<flag other=x>"},
        {"n <=>", "n<>"},
        {"n = [x y]", "n=[x|y]"},
        {"n = [x, y]", "n=[x,|y]"},
        {"n = [\"x\", \"y\"]", "n=[x|y]"},
        {"n = #{ a \"b\" } c #}", "n= a \"b\" } c "},
        {"n = \"a\\qb\"", "n=ab"},
        {"n = \"q\\\"\\/\\\\\\n\\r\\t\"", "n=q\"/\\\n\r\t"},
        {"t n = v", "t:n=v"},
        {"t = v", "t=v"},
        {"t\n// comment\nname /* c */ = v", "t:name=v"},
        {"a { b\n c d }", "a{b:c d}"},
        {"a { b = 1 c = 2 }", "a{b=1 c=2}"},
        {"a { b { } c }", "a{b c}"},
        {"a b c d", "a:b"},
        {"", ""},
        {"t if", "t"},
        {"t if [x]", "t?(x)"},
        {"t iffy [x]", "t:iffy"},
        {"n <a=1> if [x] { c }", "n?(x)<a=1>{c?(x)}"},
        {"n if [x] <a=1> { c }", "n?(x)<a=1>{c?(x)}"},
        {"n { if [x] { c } }", "n{c?(x)}"},
        {"n { if [x] { c } /* c */ }", "n{c?(x)}"},
        {"n { if [x] { c }\n d }", "n{c?(x) d}"},
        {"n if [b] { if [a] { c } }", "n?(b){c?(b)&&(a)}"},
        {"n if [b] { if { c } }", "n?(b){c?(b)&&}"},
        {"n { a { } if [x] { c } }", "n{a c?(x)}"},
        {"n { iffy [x] { c } }", "n{y  x  {c}}"},
        {"n { c\n if [x] { d } }", "n{c?(x){d?(x)}}"},
    };
    // A condition passes down to the children of its block, and nested ones join with &&: [a]
    // inside [b] gives (b)&&(a). A header takes a following if even across a newline, so in "c if
    // [x] { d }" c itself is conditional too. After a closed block, as in "a { } if [x] { c }",
    // only c gets the condition.
    for (const auto &c : cases) EXPECT_EQ(read(c.text), c.tree) << c.text;
}

TEST(VeskReader, ParseAddsAndLoadClears) {
    VeskNode node;
    ASSERT_EQ(node.parse("a <x=1> { b }"), 1);
    // The second text replaces the type but appends arguments and children, so x and b from the
    // first stay in front of y and d.
    ASSERT_EQ(node.parse("c <y=2> { d }"), 1);
    EXPECT_EQ(render(node), "c<x=1 y=2>{b d}");
    TempFile file("e f <z=3>");
    // Loading starts from an empty node: x, y, b and d are gone and only what the file gives is
    // left.
    EXPECT_EQ(node.load(file.get()), 1);
    EXPECT_EQ(render(node), "e:f<z=3>");
}

TEST(VeskReader, LoadForms) {
    const std::string text = "t n <a=\"\xC3\xA9\">";
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    // UTF-16 of "t n <a=\"é\">".
    for (char c : std::string("t n <a=\"")) little += std::string(1, c) + '\0', big += std::string(1, '\0') + c;
    // The length is passed because the bytes hold zeros; built from the literal alone, the string
    // would end after E9. The letter is U+00E9, hence E9 00 here, 00 E9 in the other order and C3
    // A9 once read as UTF-8.
    little += std::string("\xE9\0\"\0>\0", 6);
    big += std::string("\0\xE9\0\"\0>", 6);
    // Plain UTF-8, UTF-8 with a byte order mark and UTF-16 in both orders must all give the same
    // tree.
    for (const std::string &bytes : {text, "\xEF\xBB\xBF" + text, little, big}) {
        TempFile file(bytes);
        VeskNode node;
        EXPECT_EQ(node.load(file.get()), 1);
        EXPECT_EQ(render(node), "t:n<a=\xC3\xA9>");
    }
}

TEST(VeskReader, LoadRefusals) {
    VeskNode node;
    ASSERT_EQ(node.parse("a { b }"), 1);
    TempFile xml(" /* x */ <?xml version=\"1.0\"?><a/>");
    testing::internal::CaptureStderr();
    // The XML declaration is recognised even behind blanks and a comment. The refusal is silent,
    // yet the node has already been emptied, so the earlier child b is lost.
    EXPECT_EQ(node.load(xml.get()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(node.getChildren().size(), 0);
    TempFile closing("> a");
    EXPECT_EQ(node.load(closing.get()), 0);

    const std::string missing = testing::TempDir() + "orvanel-vesk-missing";
    testing::internal::CaptureStderr();
    // Nothing creates this file, so the open itself fails, and unlike the XML refusal above it
    // prints the path.
    EXPECT_EQ(node.load(missing.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VeskNode::load(): can't open \"" + missing + "\" file\n");
}

// Every construct ends at the NUL; positions with only a separator move on.
// A text cut short keeps that tree and answer and gets one warning naming
// the outermost construct left open and the line where it opened.
TEST(VeskReader, HostileTexts) {
    const std::string prefix = "VeskNode::do_parse(): ";
    const struct {
        const char *text;
        const char *tree;
        const char *open;  // what the warning names, or null for none
        int line;
    } cases[] = {
        {"n /* open", "n", "a comment", 1},
        {"n = \"open", "n=open", "a quoted text", 1},
        {"n = \"end\\", "n=end", "a quoted text", 1},
        {"n = \"end\\\"", "n=end\"", "a quoted text", 1},
        {"n if [open", "n?(open)", "a condition", 1},
        {"n <a=1", "n<a=1>", "an argument list", 1},
        {"n = [a b", "n=[a|b]", "a list", 1},
        {"n = [ = < > { } ]", "n=[||||]", nullptr, 0},
        {"n = #{ open", "n= open", "a raw text", 1},
        {"n { a { b", "n{a{b}}", "a block", 1},
        {"n { if [x", "n{}", "a block", 1},
        {"n { if", "n{}", "a block", 1},
        {"n { if [x] {", "n{}", "a block", 1},
        {"n { if [x] { c }", "n{c?(x)}", "a block", 1},
        {"{{{{", "{{{}}}", "a block", 1},
        {"n <<<< >", "n<   >", nullptr, 0},
        // Only the outermost construct is named, by the line it opened on.
        {"a x { b y <k=1> { c z", "a:x{b:y<k=1>{c:z}}", "a block", 1},
        {"a x { b y <k=\"open> }", "a:x{b:y<k=open> }>}", "a block", 1},
        {"a x { b y <k=[1 2> }", "a:x{b:y<k=[1|2||]>}", "a block", 1},
        {"a x <k=1", "a:x<k=1>", "an argument list", 1},
        {"// head\n\na x\n {\n b <k=\"v\n}", "a:x{b<k=v\n}>}", "a block", 4},
        {"a\n<k=[1\n2", "a<k=[1|2]>", "an argument list", 2},
        {"a\n\n= /*\n*/ \"x\\\"\n", "a=x\"\n", "a quoted text", 4},
        // Closed at the end, or cut only after the first node: no warning.
        {"n = \"closed\"", "n=closed", nullptr, 0},
        {"n = \"q\\\\\"", "n=q\\", nullptr, 0},
        {"n = [a b]", "n=[a|b]", nullptr, 0},
        {"n <a=1> // end", "n<a=1>", nullptr, 0},
        {"a x { b y <k=1 l=[1 2] m=\"q\"> { c z } } d { e", "a:x{b:y<k=1 l=[1|2] m=q>{c:z}}", nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string tree;
        // The tree leaves the lambda by reference because captureErrors returns the printed text.
        const std::string errors = JsonVeskTest::captureErrors([&] { tree = read(c.text); });
        EXPECT_EQ(tree, c.tree);
        // With a null open the expected text is empty, so those cases also check that nothing was
        // printed.
        const std::string warning =
            c.open ? prefix + c.open + " opened at line " + std::to_string(c.line) + " is not closed\n" : "";
        EXPECT_EQ(errors, warning);
    }
}

// The reader's own parts warn nothing: a value or an argument read alone.
TEST(VeskReader, TokenReadersAloneDoNotWarn) {
    const std::string errors = JsonVeskTest::captureErrors([] {
        VeskValue list("[a \"b");
        EXPECT_EQ(valueText(list), "[a|b]");
        VeskValue text;
        EXPECT_EQ(text.read("#{ raw"), 6);
        Orvanel::VeskArg arg;
        EXPECT_EQ(arg.read("k=[1 /* 2"), 9);
        Orvanel::String out;
        EXPECT_EQ(VeskNode::read_string("\"open", out), 5);
        EXPECT_EQ(VeskNode::skip_spaces(" /* open"), 8);
    });
    EXPECT_EQ(errors, "");
}

/*
 * Exercises the tree side of Xml: finding nodes by path, moving, removing and copying them,
 * editing arguments, and the limits on depth and argument count. A test usually builds a tree with
 * parseClean, changes it, then compares the whole result as dump text or compares what was printed
 * on stderr. Reading has side effects here: dump marks the arguments it visits as used, which
 * changes what printUnusedData reports afterwards. Ownership follows attachment, so a node
 * detached by removeChild or clear is deleted by the test, while an attached one dies with its
 * parent.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "XmlTestSupport.h"
#include "core/Blob.h"
#include "documents/Xml.h"

using namespace Orvanel;
using namespace XmlTest;

namespace {

// root > a > b > c, plus a sibling d of a.
struct Chain : testing::Test {
    void SetUp() override { parseClean(root, "<root><a><b><c/></b></a><d/></root>"); }
    Xml root;
};

// A node whose factory gives a holder, as the script binding's nodes do.
class HeldXml : public Xml {
public:
    using Xml::Xml;
    OrvanelWeakHolder *createWeakHolder() override { return new OrvanelWeakHolder(); }
};

}  // namespace

// A leading slash ties the path to the direct children of the start node, whose own name is not
// part of it, so "/c" fails while "/a/b/c" works. Without the slash the first name may sit at any
// depth, but each further step goes down exactly one level: "b/c" is found below a, while "a/c"
// fails because c is a grandchild of a.
TEST_F(Chain, FindFollowsAnchoredAndFloatingPaths) {
    struct Case {
        const char *path;
        const char *found;  // name, or null for no node
    } cases[] = {
        {"c", "c"}, {"/c", nullptr}, {"/a/b/c", "c"}, {"a/c", nullptr}, {"a/b", "b"},
        {"b/c", "c"}, {"/d", "d"}, {"x", nullptr}, {"a>c", nullptr}, {"a=c", nullptr},
    };
    for (const Case &c : cases) {
        Xml *node = root.find(c.path);
        // The null case is split off first because comparing a std::string with a null char
        // pointer is undefined.
        if (!c.found)
            EXPECT_EQ(node, nullptr) << c.path;
        else
            EXPECT_TRUE(node && str(node->getName()) == c.found) << c.path;
    }
    // An empty path names the start node itself, while a null path names nothing.
    EXPECT_EQ(root.find(""), &root);
    EXPECT_EQ(root.find(nullptr), nullptr);
}

// The cases pin down the less usual rules. A '?' stands for at most one character, so "ab?" takes
// "ab" and "abc" but not "abcd". An alternative followed by '|' only has to begin the name, while
// the last one must match all of it: "ab|cd" takes "abc", "cd|ab" does not. Text after a star may
// overlap text before it, which is how "ab*b" takes "ab".
TEST(XmlTreeTest, NamePatterns) {
    struct Case {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        {"a*c", "ac", true},   {"a*c", "abc", true},  {"a*c", "a", false},   {"a*c", "c", false},
        {"x|ab", "ab", true},  {"ab|cd", "abc", true}, {"cd|ab", "abc", false}, {"ab*b", "ab", true},
        {"ab?", "ab", true},   {"ab?", "abc", true},  {"ab?", "abcd", false}, {"*", "anything", true},
        {"a*|x", "abc", true}, {"abc", "ab", false},  {"ab", "abc", false},   {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
    };
    for (const Case &c : cases) {
        Xml root;
        root.addChild(c.name);
        // The slash put before the pattern keeps the search to direct children, so the result
        // depends on this one name alone.
        EXPECT_EQ(root.find((std::string("/") + c.pattern).c_str()) != nullptr, c.matches) << c.pattern << " " << c.name;
    }
    // The empty pattern of a lone '/' matches only an empty name.
    Xml root;
    root.addChild("a");
    EXPECT_EQ(root.find("/"), nullptr);
    Xml *unnamed = root.addChild("");
    EXPECT_EQ(root.find("/"), unnamed);
}

// A filter is a name pattern, a space, then an argument name with an optional quoted value. The b
// element has no id and is passed over without the "can't find" message that getArg prints.
TEST(XmlTreeTest, FilterFindsAtAnyDepthAndMarksTheArgumentUsed) {
    Xml root;
    parseClean(root, "<r><a id=\"y\"/><b><c id=\"x\" k=\"1\"/></b><d id=\"z\"/></r>");
    Xml *found = nullptr;
    EXPECT_EQ(stderrOf([&] { found = root.find("* id=\"x\""); }), "");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(str(found->getName()), "c");
    // Every id was read on the way (a, then d, before the subtrees), k was not.
    EXPECT_EQ(stderrOf([&] { root.printUnusedData("f"); }),
              "\nXml::printUnusedData(): Unused in file:\"f\"\n\tUnused in node:\"c\"\targ:\"k\"\tvalue:\"1\"\n\n");
    // No node carries an argument of this name, so even the star pattern finds nothing.
    EXPECT_EQ(root.find("* missing"), nullptr);
    EXPECT_EQ(root.find("c k"), nullptr);  // a filter without '=' asks for an empty value
}

// removeChild accepts a descendant at any depth, not just a direct child, and hands the detached
// node to the caller, who must delete it.
TEST_F(Chain, RemoveChildDetachesFromAnyDepth) {
    Xml *c = root.find("c");
    Xml *b = c->getParent();
    EXPECT_EQ(root.removeChild(c), c);
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(b->getNumChildren(), 0);
    // The pointer must still be valid for this second call, which is why c is deleted only further
    // down.
    EXPECT_EQ(root.removeChild(c), nullptr);  // no longer below
    EXPECT_EQ(root.removeChild(&root), nullptr);
    // find("") answers with the node itself, but removing by an empty path removes nothing.
    EXPECT_EQ(root.removeChild(""), nullptr);
    delete c;
    Xml *d = root.removeChild("/d");
    ASSERT_NE(d, nullptr);
    delete d;
    EXPECT_EQ(dump(root), "root(a(b))");
}

// Clearing an attached node also takes it out of its parent. The root's destructor no longer
// reaches it, so the test has to delete it.
TEST_F(Chain, ClearOnAChildLeavesItsParent) {
    Xml *a = root.getChild("a");
    a->clear();
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(dump(root), "root(d)");
    delete a;
}

// Adding an attached node moves it: c leaves b and becomes the last child of root, with the same
// pointer returned. Adding a node to itself or to one of its descendants would close a cycle, so
// it gives null and a message, and the final dump shows that the refused calls changed nothing.
TEST_F(Chain, AddChildMovesANodeAndRefusesItsOwnSubtree) {
    Xml *c = root.find("c");
    EXPECT_EQ(root.addChild(c), c);
    EXPECT_EQ(dump(root), "root(a(b),d,c)");

    Xml *a = root.getChild("a");
    Xml *b = a->getChild(0);
    std::string printed = stderrOf([&] { EXPECT_EQ(b->addChild(a), nullptr); });
    EXPECT_EQ(printed, "Xml::addChild(): can't add \"a\" node to its own subtree\n");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(a->addChild(a), nullptr); }),
              "Xml::addChild(): can't add \"a\" node to its own subtree\n");
    EXPECT_EQ(dump(root), "root(a(b),d,c)");
}

// copy replaces the name and arguments but appends the children: "t" with its k becomes a plain
// "a", keeps "old" and gains b(c).
TEST_F(Chain, CopyAppendsAfterExistingChildrenAndMayCopyIntoItsOwnSubtree) {
    Xml target("t", "k=\"v\"");
    target.addChild("old");
    target.copy(*root.getChild("a"));
    EXPECT_EQ(dump(target), "a(old,b(c))");

    // Into a node of the source's own subtree: the source is read before anything changes.
    Xml *b = root.find("b");
    // Here b takes the name root, keeps its child c, and gains copies of a and d as they stood
    // before the call. The copied a therefore holds the old b(c) and the nesting ends there.
    EXPECT_EQ(b->copy(root), 1);
    EXPECT_EQ(dump(root), "root(a(root(c,a(b(c)),d)),d)");
    // Into itself: its children are doubled.
    Xml *d = root.getChild("d");
    d->addChild("e");
    d->copy(*d);
    EXPECT_EQ(dump(*d), "d(e,e)");
}

TEST(XmlTreeTest, ArgumentsKeepTheirOrderAndUsedFlags) {
    Xml node("n", "a=\"1\" b=\"2\" c=\"3\"");
    EXPECT_EQ(node.removeArg("b"), 1);
    EXPECT_EQ(node.removeArg("b"), 0);
    EXPECT_EQ(dump(node), "n a=1 c=3");  // dump reads every argument

    // Only a and the new d appear in the report below: c was marked used by dump, and setArgValue
    // leaves that mark alone. The null value of d is stored as empty, so its line has no value
    // part.
    EXPECT_EQ(node.setArg("a", "9"), 1);  // keeps its place, used flag cleared
    node.setArgValue(1, "8");            // keeps the used flag
    EXPECT_EQ(node.setArg("d", nullptr), 1);
    EXPECT_EQ(str(node.getArgName(0)), "a");
    EXPECT_EQ(stderrOf([&] { node.printUnusedData("p"); }),
              "\nXml::printUnusedData(): Unused in file:\"p\"\n\tUnused in node:\"n\"\targ:\"a\"\tvalue:\"9\"\n"
              "\tUnused in node:\"n\"\targ:\"d\"\n\n");
    EXPECT_EQ(node.isArg("c"), 1);
    // Indices close up after a removal: with b gone, a is 0, c is 1 and the appended d is 2.
    EXPECT_EQ(node.findArg("d"), 2);
    EXPECT_EQ(node.findArg("zz"), -1);
}

TEST(XmlTreeTest, BadIndicesAreRefusedWithAMessage) {
    Xml node("n", "a=\"1\"");
    EXPECT_EQ(node.getChild(0), nullptr);
    EXPECT_EQ(node.getChild(-1), nullptr);
    struct Case {
        // The lambdas below spell out the reference return type. Without it they would return a
        // copy of the String, and the address kept in result would dangle.
        std::function<const String &()> call;
        const char *message;
    } cases[] = {
        {[&]() -> const String & { return node.getArgName(1); }, "Xml::getArgName(): bad argument number 1\n"},
        {[&]() -> const String & { return node.getArgValue(-1); }, "Xml::getArgValue(): bad argument number -1\n"},
        {[&]() -> const String & { return node.setArgName(5, "x"); }, "Xml::setArgName(): bad argument number 5\n"},
        {[&]() -> const String & { return node.setArgValue(1, "x"); }, "Xml::setArgValue(): bad argument number 1\n"},
    };
    for (const Case &c : cases) {
        const String *result = nullptr;
        EXPECT_EQ(stderrOf([&] { result = &c.call(); }), c.message);
        EXPECT_EQ(result->size(), 0);
    }
    // The refused setters have left the one existing argument as it was.
    EXPECT_EQ(dump(node), "n a=1");
}

TEST(XmlTreeTest, MissingArgumentReadsEmpty) {
    Xml root;
    parseClean(root, "<r><c/></r>");
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(root.getChild(0)->getArg("x").size(), 0); }),
              "Xml::getArg(): can't find \"x\" argument in \"c\" node\n");
}

TEST(XmlTreeTest, TheArgumentTableStopsAt32767) {
    Xml node("n");
    for (int i = 0; i < Xml::MAX_ARGS; i++) ASSERT_EQ(node.setArg(("a" + std::to_string(i)).c_str(), "v"), 1);
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(node.setArg("extra", "v"), 0); }),
              "Xml::setArg(): too many arguments in \"n\" node\n");
    // The name is already in the table, so no new slot is needed.
    EXPECT_EQ(node.setArg("a7", "w"), 1);  // replacing still works
    EXPECT_EQ(node.getNumArgs(), Xml::MAX_ARGS);

    std::string text = "<n";
    // The loop runs one past the limit: a0 to a32767 makes 32768 arguments, and the parser has to
    // refuse the last.
    for (int i = 0; i <= Xml::MAX_ARGS; i++) text += " a" + std::to_string(i);
    text += "/>";
    Xml parsed;
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(parsed.parse(text.c_str()), 0); }), "Xml::read_args(): too many arguments\n");
}

TEST(XmlTreeTest, StringArrays) {
    Xml node("n", "v=\"a,,b\" e=\"\"");
    Vector<String> out;
    // Brackets around each item make empty strings visible. Since out is captured by reference,
    // each call shows its current contents, and the readers replace those contents rather than add
    // to them.
    auto items = [&] {
        std::string joined;
        for (const String &s : out) joined += "[" + str(s) + "]";
        return joined;
    };
    EXPECT_EQ(node.getStringArrayArg("v", out), 1);
    EXPECT_EQ(items(), "[a][][b]");
    node.getStringArrayArg("e", out);
    EXPECT_EQ(items(), "[]");
    EXPECT_EQ(stderrOf([&] { node.getStringArrayArg("zz", out); }),
              "Xml::getArg(): can't find \"zz\" argument in \"n\" node\n");
    EXPECT_EQ(items(), "[]");

    // A node without data gives 0 and an empty vector, unlike the empty argument above, which
    // gives one empty string.
    EXPECT_EQ(node.getStringArrayData(out, ";"), 0);
    EXPECT_EQ(out.size(), 0);
    node.setData("a;b;");
    EXPECT_EQ(node.getStringArrayData(out, ";"), 1);
    EXPECT_EQ(items(), "[a][b][]");
    node.setData("x<>y<>z");
    // The separator is matched as a whole string, not as a set of characters. An empty one does
    // not split at all, and a null one falls back to the comma.
    node.getStringArrayData(out, "<>");
    EXPECT_EQ(items(), "[x][y][z]");
    node.getStringArrayData(out, "");
    EXPECT_EQ(items(), "[x<>y<>z]");
    node.setData("p,q");
    node.getStringArrayData(out, nullptr);
    EXPECT_EQ(items(), "[p][q]");
}

TEST(XmlTreeTest, ClearUnusedDataMarksTheWholeSubtree) {
    Xml root;
    parseClean(root, "<r a=\"1\"><c b=\"2\">text</c></r>");
    // This first report proves there was something to list, so the empty report after
    // clearUnusedData means something.
    std::string before = stderrOf([&] { root.printUnusedData("f"); });
    EXPECT_NE(before.find("data:\"text\""), std::string::npos);
    root.clearUnusedData();
    EXPECT_EQ(stderrOf([&] { root.printUnusedData("f"); }), "");
}

// owned is 1 while the node has no parent and 0 while a parent holds it. Both removeChild and the
// node's own clear set it back to 1.
TEST(XmlTreeTest, WeakHolderFlagFollowsAttachment) {
    Xml parent("p");
    HeldXml *node = new HeldXml("n");
    OrvanelWeakHolder *holder = node->getWeakHolder();
    ASSERT_NE(holder, nullptr);
    holder->refCount = 1;  // keep the holder past the node's death
    EXPECT_EQ(holder->owned, 1);
    parent.addChild(node);
    EXPECT_EQ(holder->owned, 0);
    EXPECT_EQ(parent.removeChild(node), node);
    EXPECT_EQ(holder->owned, 1);
    parent.addChild(node);
    node->clear();
    EXPECT_EQ(holder->owned, 1);
    EXPECT_EQ(parent.getNumChildren(), 0);
    parent.addChild(node);
    EXPECT_EQ(holder->object, node);
    parent.clear();  // destroys the child through its destructor
    EXPECT_EQ(holder->object, nullptr);
    // The raised refCount kept the holder alive when the node died, so it is the test's to delete.
    delete holder;
    // Every node is watched.
    EXPECT_NE(parent.getWeakHolder(), nullptr);
}

TEST(XmlTreeTest, AddChildAndCopyStopAtTheDepthLimit) {
    Xml root;
    parseClean(root, nested(Xml::MAX_DEPTH).c_str());
    Xml *deepest = &root;
    while (deepest->getNumChildren()) deepest = deepest->getChild(0);
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(deepest->addChild("x"), nullptr); }),
              "Xml::addChild(): nesting depth is above 256\n");
    // pair is two levels deep. Copied into the node at level 256, its q would land on level 257
    // and is refused; copied into the parent at level 255, q lands on 256.
    Xml pair;
    parseClean(pair, "<p><q/></p>");
    Xml *parentOfDeepest = deepest->getParent();
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(deepest->copy(pair), 0); }), "Xml::copy(): nesting depth is above 256\n");
    EXPECT_EQ(parentOfDeepest->copy(pair), 1);  // one level higher it fits
    // The same limit applies to a whole moved subtree: q is at level 2 and the chain below root
    // has 255 levels, which makes 257.
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(pair.getChild(0)->addChild(root.getChild(0)), nullptr); }),
              "Xml::addChild(): nesting depth is above 256\n");
}

namespace {

// Reads, prints, copies, searches, stores and destroys a document of the
// deepest allowed nesting; a level more is refused.
void *deepDocument(void *result) {
    bool ok = true;
    {
        // The inner block ends before the result is stored, so the destructors of these deep trees
        // also run on this thread's stack.
        Xml root;
        ok = ok && root.parse(nested(Xml::MAX_DEPTH).c_str()) == 1;
        // Each of the 255 outer elements adds the 7 characters of "<n></n>" and the innermost is
        // the 4 of "<n/>", 1789 in all.
        ok = ok && root.getSubTree().size() == (Xml::MAX_DEPTH - 1) * 7 + 4;
        ok = ok && root.getFormattedSubTree().size() > 0;
        Xml copy(root);
        ok = ok && copy.find("/n/n/n") != nullptr;
        ok = ok && copy.find("missing") == nullptr;  // searches every level
        Blob binary;
        ok = ok && root.saveToStream(&binary, 1, nullptr) == 1;
        // Writing leaves the position at the end, so the blob is rewound before it is loaded.
        binary.seekSet(0);
        Xml loaded;
        ok = ok && loaded.loadFromStream(&binary, binary.getSize(), 1) == 1;
        ok = ok && loaded.getSubTree() == root.getSubTree();
        Xml again;
        again.copy(copy);
        Xml tooDeep;
        testing::internal::CaptureStderr();
        ok = ok && tooDeep.parse(nested(Xml::MAX_DEPTH + 1).c_str()) == 0;
        ok = ok && testing::internal::GetCapturedStderr() == "Xml::do_parse(): nesting depth is above 256\n";
    }
    *static_cast<bool *>(result) = ok;
    return nullptr;
}

}  // namespace

TEST(XmlTreeTest, DeepestDocumentOnAOneMegabyteStack) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    bool ok = false;
    ASSERT_EQ(pthread_create(&thread, &attributes, deepDocument, &ok), 0);
    // The thread writes ok through a pointer into this frame, so it must be joined before ok is
    // read.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(ok);
}

// The Json node: types and stored values, ownership and moves, path search
// and typed access.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "documents/Json.h"
#include "tests/documents/support/JsonVeskSupport.h"

using JsonVeskTest::captureErrors;
using Orvanel::Json;
namespace Math = Orvanel::Math;

namespace {

// A tree from text; the test fails when the text does not parse.
void parseInto(Json &json, const char *text) {
    // ASSERT_EQ returns from this helper only, so the calling test goes on after a failed parse.
    // It also needs a void function, hence the tree as a parameter.
    ASSERT_EQ(json.parse(text), 1) << text;
}

std::string compact(const Json &json) {
    return json.getSubTree().get();
}

}  // namespace

// A cleared node is not like a new one: new is an empty object, cleared is a null without name or
// children.
TEST(JsonTree, NewNodeIsObjectAndClearMakesNull) {
    Json json("root");
    EXPECT_STREQ(json.getTypeName(), "object");
    EXPECT_EQ(compact(json), "{}");
    json.addChild("a", 1);
    json.clear();
    EXPECT_STREQ(json.getTypeName(), "null");
    EXPECT_EQ(json.getNumChildren(), 0);
    EXPECT_STREQ(json.getName().get(), "");
    EXPECT_EQ(compact(json), "null");
}

// Number, text and children are kept side by side, and the type selects which is written. After
// setNumber(4) and setString("text") both can still be read, and child x outlives setNull() to
// reappear with setObject().
TEST(JsonTree, TypeChangesKeepValueAndChildren) {
    Json json;
    json.setNumber(4);
    json.setString("text");
    EXPECT_EQ(json.getInt(), 4);
    EXPECT_STREQ(json.getString(), "text");
    json.setNumber(-2.7);
    EXPECT_EQ(json.getInt(), -2);
    json.setObject();
    json.addChild("x", 1);
    json.setNull();
    EXPECT_EQ(json.getNumChildren(), 1);
    json.setObject();
    EXPECT_EQ(compact(json), "{\"x\":1}");
    json.setString("");
    EXPECT_EQ(compact(json), "\"\"");
}

// The range applies to the truncated value, so 2147483647.5 still fits. Numbers beyond it, NaN and
// infinity give INT_MIN, and 3e9 is not clamped to INT_MAX. INT_MIN can therefore also be a real
// result, as for -2147483648.9.
TEST(JsonTree, GetIntTruncatesAndGivesIntMinOutsideRange) {
    const struct {
        double value;
        int expected;
    } cases[] = {{2.9, 2}, {-2.9, -2}, {2147483647.5, INT_MAX}, {-2147483648.9, INT_MIN}, {3e9, INT_MIN},
                 {-3e9, INT_MIN}, {NAN, INT_MIN}, {INFINITY, INT_MIN}};
    Json json;
    for (const auto &c : cases) {
        json.setNumber(c.value);
        EXPECT_EQ(json.getInt(), c.expected) << c.value;
    }
}

// The named setInt() adds the child on first use and overwrites it afterwards. A missing name
// reads as 0, just like a stored 0; findChild() tells them apart with an index or -1.
TEST(JsonTree, NamedIntChildren) {
    Json json;
    json.setInt("count", 5);
    ASSERT_EQ(json.getNumChildren(), 1);
    EXPECT_TRUE(json.getChild("count")->isNumber());
    json.setInt("count", 7);
    EXPECT_EQ(json.getNumChildren(), 1);
    EXPECT_EQ(json.getInt("count"), 7);
    EXPECT_EQ(json.getInt("missing"), 0);
    EXPECT_EQ(json.findChild("count"), 0);
    EXPECT_EQ(json.findChild("missing"), -1);
    EXPECT_TRUE(json.isChild("count"));
}

TEST(JsonTree, ChildLookupTakesFirstOfDuplicateNames) {
    Json json;
    parseInto(json, "{\"a\": 1, \"a\": 2}");
    EXPECT_EQ(json.getInt("a"), 1);
    EXPECT_EQ(json.getNumChildren(), 2);
}

TEST(JsonTree, AddChildMovesNodeBetweenParents) {
    Json first, second;
    Json *child = first.addChild("c", "x");
    first.addChild("d", 2);
    // The same node changes lists, so pointers to it stay valid. Left in first as well, it would
    // have two owners.
    EXPECT_EQ(second.addChild(child), child);
    EXPECT_EQ(child->getParent(), &second);
    EXPECT_EQ(compact(first), "{\"d\":2}");
    EXPECT_EQ(compact(second), "{\"c\":\"x\"}");
}

// A node below itself would form a cycle. The targets are the node itself, its child and its
// grandchild; the message names the node being added, so it is the same for the three.
TEST(JsonTree, AddChildRefusesOwnSubtree) {
    Json root("root");
    Json *middle = root.addChild("middle", 1);
    middle->setObject();
    Json *leaf = middle->addChild("leaf", 2);
    for (Json *target : {&root, middle, leaf}) {
        std::string errors = captureErrors([&] { EXPECT_EQ(target->addChild(&root), nullptr); });
        EXPECT_EQ(errors, "Json::addChild(): can't add \"root\" node to its own subtree\n");
    }
    std::string errors = captureErrors([&] { EXPECT_EQ(leaf->addChild(middle), nullptr); });
    EXPECT_EQ(errors, "Json::addChild(): can't add \"middle\" node to its own subtree\n");
    EXPECT_EQ(compact(root), "{\"middle\":{\"leaf\":2}}");
}

// A destroyed child leaves its parent, or root would keep a dangling pointer. clear() detaches
// too, so the caller owns the node from then on and has to delete it.
TEST(JsonTree, DestroyingAttachedChildDetachesIt) {
    Json root;
    Json *child = root.addChild("a", 1);
    root.addChild("b", 2);
    delete child;
    EXPECT_EQ(compact(root), "{\"b\":2}");
    Json *other = root.addChild("c", 3);
    other->clear();
    EXPECT_EQ(other->getParent(), nullptr);
    EXPECT_EQ(compact(root), "{\"b\":2}");
    delete other;
}

TEST(JsonTree, CopyAppendsAfterOwnChildren) {
    Json source, target;
    parseInto(source, "{\"x\": [1, {\"y\": \"z\"}], \"w\": true}");
    parseInto(target, "{\"a\": 1, \"b\": 2}");
    target.copy(source);
    EXPECT_EQ(compact(target), "{\"a\":1,\"b\":2,\"x\":[1,{\"y\":\"z\"}],\"w\":true}");
    Json copied(source);
    EXPECT_EQ(compact(copied), compact(source));
    // A child still pointing at source would hold a dangling parent once source is gone.
    EXPECT_EQ(copied.getChild("x")->getParent(), &copied);
}

TEST(JsonTree, CopyFromOwnTreeUsesSnapshot) {
    Json root;
    parseInto(root, "{\"a\": {\"b\": 1}}");
    root.copy(root);
    EXPECT_EQ(compact(root), "{\"a\":{\"b\":1},\"a\":{\"b\":1}}");
    Json *inner = root.getChild("a");
    // By now root holds two children named a, so inner keeps its b and gains both. The copy also
    // takes over the source's name, which replaces "a" with the empty one.
    inner->copy(root);
    EXPECT_EQ(compact(*inner), "{\"b\":1,\"a\":{\"b\":1},\"a\":{\"b\":1}}");
    EXPECT_STREQ(inner->getName().get(), "");
}

TEST(JsonTree, RemoveChildByNodeAndPath) {
    Json root;
    parseInto(root, "{\"a\": {\"b\": 1, \"c\": 2}, \"d\": 3}");
    Json *c = root.find("a/c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(root.removeChild(c), c);
    EXPECT_EQ(c->getParent(), nullptr);
    delete c;
    EXPECT_EQ(root.removeChild(&root), nullptr);
    Json *d = root.removeChild("d");
    ASSERT_NE(d, nullptr);
    delete d;
    EXPECT_EQ(compact(root), "{\"a\":{\"b\":1}}");
    // Only the path without a match prints. The empty path leads to root itself, which has no
    // parent to be removed from, and gives null silently.
    std::string errors = captureErrors([&] {
        EXPECT_EQ(root.removeChild("nothing"), nullptr);
        EXPECT_EQ(root.removeChild(""), nullptr);
    });
    EXPECT_EQ(errors, "Json::removeChild(): can't find \"nothing\" json path\n");
}

// A name that starts the path must be a direct child, so "b" fails. After a '/' it may lie deeper:
// b is under a/x, yet "a/b" and "/b" reach it. In an array the name is an index: 7 is past the
// three elements, and the non-numeric "x" lands on element 0.
TEST(JsonTree, FindPaths) {
    Json root;
    parseInto(root, "{\"a\": {\"x\": {\"b\": 1}}, \"list\": [10, 11, 12]}");
    const Json *b = root.getChild("a")->getChild("x")->getChild("b");
    EXPECT_EQ(root.find(""), &root);
    EXPECT_EQ(root.find(nullptr), nullptr);
    EXPECT_EQ(root.find("a/b"), b);
    EXPECT_EQ(root.find("/b"), b);
    EXPECT_EQ(root.find("b"), nullptr);
    EXPECT_EQ(root.find("list/1")->getInt(), 11);
    EXPECT_EQ(root.find("list/7"), nullptr);
    EXPECT_EQ(root.find("list/x")->getInt(), 10);
}

// An alternative followed by '|' needs to match only the start of the name, so "ab|x" accepts
// "abz". The last alternative must reach the end of the name, so "x|ab" rejects it.
TEST(JsonTree, NamePatterns) {
    const struct {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        {"ab*", "abc", true}, {"ab*", "ab", true},  {"*c", "abc", true},   {"*c", "abd", false},
        {"a?c", "abc", true}, {"a?c", "abcd", false}, {"x|ab", "ab", true}, {"ab|x", "abz", true},
        {"x|ab", "abz", false}, {"", "", true},      {"", "a", false},     {"*", "anything", true},
        {"*", "", true},      {"abc", "ab", false},  {"a*c", "abbbc", true}, {"*bc", "c", false},
    };
    for (const auto &c : cases) {
        Json root;
        Json *parent = root.addChild("p", 0);
        parent->setObject();
        Json *leaf = parent->addChild(c.name, 1);
        std::string path = std::string("p/") + c.pattern;
        EXPECT_EQ(root.find(path.c_str()) == leaf, c.matches) << c.pattern << " against " << c.name;
    }
}

// Wildcards and the every-subtree search of a leading '/' would take
// exponential time without remembering what was searched already.
TEST(JsonTree, WildcardSearchOnDeepChainIsQuick) {
    Json root;
    Json *node = &root;
    for (int i = 0; i < 40; i++) {
        node = node->addChild("n", 0);
        node->setObject();
    }
    std::string path;
    for (int i = 0; i < 20; i++) path += "/*";
    path += "/missing";
    EXPECT_EQ(root.find(path.c_str()), nullptr);
    path = "/*/*/*";
    EXPECT_EQ(root.find(path.c_str()), root.getChild("n")->getChild("n")->getChild("n"));
}

// Elements fill the components by position. A non-number or a missing element gives 0, and surplus
// elements are ignored. Integer vectors convert as getInt() does: -3.7 becomes -3, and 1e300
// becomes INT_MIN.
TEST(JsonTree, VectorGetters) {
    Json json;
    parseInto(json, "[1.5, \"x\", -3.7, 4, 5]");
    const Math::vec3 v3 = json.getVec3();
    EXPECT_EQ(v3.x, 1.5f);
    EXPECT_EQ(v3.y, 0.0f);
    EXPECT_EQ(v3.z, -3.7f);
    const Math::dvec4 d4 = json.getDVec4();
    EXPECT_EQ(d4.z, -3.7);
    EXPECT_EQ(d4.w, 4.0);
    const Math::ivec4 i4 = json.getIVec4();
    EXPECT_EQ(i4.x, 1);
    EXPECT_EQ(i4.z, -3);
    parseInto(json, "[7]");
    const Math::ivec3 short3 = json.getIVec3();
    EXPECT_EQ(short3.x, 7);
    EXPECT_EQ(short3.y, 0);
    EXPECT_EQ(short3.z, 0);
    parseInto(json, "[1e300]");
    EXPECT_EQ(json.getIVec2().x, INT_MIN);
}

TEST(JsonTree, VectorGetterOnNonArrayPrintsAndGivesZero) {
    Json json("node");
    json.addChild("a", 1);
    std::string errors = captureErrors([&] {
        const Math::vec3 v = json.getVec3();
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(json.getIVec2().x, 0);
    });
    // The first "node" in the message is fixed text, the second is the name given above.
    EXPECT_EQ(errors,
              "Json::getVec3(): node node of type object is not an array\n"
              "Json::getIVec2(): node node of type object is not an array\n");
}

TEST(JsonTree, VectorSetters) {
    Json json;
    parseInto(json, "[{\"k\": 1}, \"b\", 3, 4, 5]");
    json.getChild(0)->setName("first");
    // Existing elements are reused: the first keeps its name and its child k while its type and
    // value change. Those past the second are dropped.
    json.setVec2(Math::vec2{{{0.5f, 2.0f}}});
    EXPECT_EQ(compact(json), "[0.5,2]");
    EXPECT_STREQ(json.getChild(0)->getName().get(), "first");
    EXPECT_EQ(json.getChild(0)->getNumChildren(), 1);

    Json object;
    Math::ivec3 ints;
    ints.x = 1;
    ints.y = -2;
    ints.z = 3;
    object.setIVec3(ints);
    EXPECT_EQ(compact(object), "[1,-2,3]");
    Json text;
    text.setString("s");
    text.setDVec4(Math::dvec4{{{0.25, 1, 2, 3}}});
    EXPECT_EQ(compact(text), "[0.25,1,2,3]");
    // The round trip through float keeps the text because 0.25, 1, 2 and 3 are exact in float.
    text.setVec4(text.getVec4());
    EXPECT_EQ(compact(text), "[0.25,1,2,3]");
}

// Scripts own a node only while it is a root: the holder's flag follows attach and detach.
TEST(JsonTree, AttachingClearsScriptOwnershipAndDetachingSetsIt) {
    struct HeldJson : Json {
        Orvanel::OrvanelWeakHolder *createWeakHolder() override { return new Orvanel::OrvanelWeakHolder; }
    };
    Json root;
    auto *held = new HeldJson;
    Orvanel::OrvanelWeakHolder *holder = held->getWeakHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->owned, 1);
    root.addChild(held);
    EXPECT_EQ(holder->owned, 0);
    EXPECT_EQ(root.removeChild(held), held);
    EXPECT_EQ(holder->owned, 1);
    root.addChild(held);
    // clear() detaches as removeChild() does, so the flag returns to 1 and held is deleted by the
    // test, not by root.
    held->clear();
    EXPECT_EQ(holder->owned, 1);
    delete held;
}

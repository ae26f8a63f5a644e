// The Json and Vesk records: constructors and every row in registration
// order; the Json wrappers' messages; and node ownership between trees and
// scripts, seen from the record's tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "documents/Json.h"
#include "documents/VeskArg.h"
#include "documents/VeskNode.h"
#include "documents/VeskValue.h"
#include "script/runtime/Interpreter.h"
#include "tests/corelib/support/CoreScripts.h"
#include "tests/corelib/support/RowTable.h"
#include "tests/corelib/support/ScriptSession.h"

using namespace Orvanel;
using RowTableTest::Row;
using ScriptSessionTest::ScriptSession;
using ScriptSessionTest::Watch;

namespace {

using RowTableTest::INT;
using RowTableTest::BOOL;
using RowTableTest::NONE;
using RowTableTest::CHARS;
using RowTableTest::STACK_TEXT;
const ExternTypeId JSON_NODE = ExternTypeId::get<Json *>();
const ExternTypeId VESK_VALUE = ExternTypeId::get<VeskValue *>();
const ExternTypeId TEXTS = ExternTypeId::get<const Vector<String> &>();

// Builds the 60 expected Json rows: 32 listed first, 18 from nine vector types and 10 at the end.
// The default text [] stands on the rows that take a script array: setArray, getArray, setObject
// and getObject. getInt and setInt appear twice, the second time with one argument more.
std::vector<Row> jsonRows() {
    std::vector<Row> rows = {
        {"addChild", 1, "", JSON_NODE},
        {"addChild", 2, "", JSON_NODE},
        {"clearChildren", 0, "", NONE},
        {"clear", 0, "", NONE},
        {"copy", 1, "", NONE},
        {"find", 1, "", JSON_NODE},
        {"getTypeName", 0, "", CHARS},
        {"isArray", 0, "", INT},
        {"setArray", 0, "", NONE},
        {"setArray", 1, "[]", NONE},
        {"getArray", 1, "[]", NONE},
        {"isBool", 0, "", INT},
        {"setBool", 1, "", NONE},
        {"getBool", 0, "", INT},
        {"isChild", 1, "", INT},
        {"getChild", 1, "", JSON_NODE},
        {"isNull", 0, "", INT},
        {"setNull", 0, "", NONE},
        {"isObject", 0, "", INT},
        {"setObject", 0, "", NONE},
        {"setObject", 1, "[]", NONE},
        {"getObject", 1, "[]", NONE},
        {"isString", 0, "", INT},
        {"setString", 1, "", NONE},
        {"getString", 0, "", STACK_TEXT},
        {"isNumber", 0, "", INT},
        {"setNumber", 1, "", NONE},
        {"getNumber", 0, "", ExternTypeId::get<double>()},
        {"getInt", 0, "", INT},
        {"setInt", 1, "", NONE},
        {"getInt", 1, "", INT},
        {"setInt", 2, "", NONE},
    };
    const struct {
        const char *name;
        ExternTypeId type;
    } vectors[] = {
        {"Vec2", ExternTypeId::get<Math::vec2>()},   {"Vec3", ExternTypeId::get<Math::vec3>()},
        {"Vec4", ExternTypeId::get<Math::vec4>()},   {"DVec2", ExternTypeId::get<Math::dvec2>()},
        {"DVec3", ExternTypeId::get<Math::dvec3>()}, {"DVec4", ExternTypeId::get<Math::dvec4>()},
        {"IVec2", ExternTypeId::get<Math::ivec2>()}, {"IVec3", ExternTypeId::get<Math::ivec3>()},
        {"IVec4", ExternTypeId::get<Math::ivec4>()},
    };
    // Each type gives its getter and then its setter, such as getVec2 and setVec2. The getter's
    // result is the vector by value, so its identity comes from the table entry.
    for (const auto &v : vectors) {
        rows.push_back({std::string("get") + v.name, 0, "", v.type});
        rows.push_back({std::string("set") + v.name, 1, "", NONE});
    }
    // removeChild gives a Variable, not a Json pointer as find and getChild do, so its identity is
    // written out.
    const std::vector<Row> tail = {
        {"getSubTree", 1, "0", STACK_TEXT},
        {"getFormattedSubTree", 1, "0", STACK_TEXT},
        {"getName", 0, "", ExternTypeId::get<const String &>()},
        {"setName", 1, "", NONE},
        {"getNumChildren", 0, "", INT},
        {"getParent", 0, "", JSON_NODE},
        {"load", 1, "", INT},
        {"parse", 1, "", INT},
        {"removeChild", 1, "", ExternTypeId::get<Variable>()},
        {"save", 1, "", INT},
    };
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

// Holds four classes to fixed places, 10 to 13, so a class registered ahead of them breaks this
// test. The place is checked first, then the constructors, then the rows, and the trace names the
// class in a failure.
TEST(JsonClass, RecordsInRegistrationOrder) {
    Interpreter interpreter;
    // The constructors list has one argument count per constructor, in order: {0, 1} means two
    // constructors, the first without arguments and the second with one. Its length is also the
    // expected constructor count.
    const struct {
        const char *name;
        int index;
        std::vector<int> constructors;
        std::vector<Row> rows;
    } classes[] = {
        {"VeskValue",
         10,
         {0, 1},
         {
             {"isArray", 0, "", BOOL},
             {"getStr", 0, "", CHARS},
             {"getDouble", 0, "", ExternTypeId::get<double>()},
             {"getFloat", 0, "", ExternTypeId::get<float>()},
             {"getInt", 0, "", INT},
             {"getLong", 0, "", ExternTypeId::get<int64_t>()},
             {"getChar", 0, "", ExternTypeId::get<char>()},
             {"getBool", 0, "", BOOL},
             {"getArray", 0, "", TEXTS},
             {"getDVec4", 0, "", ExternTypeId::get<Math::dvec4>()},
             {"getVec4", 0, "", ExternTypeId::get<Math::vec4>()},
             {"getIVec4", 0, "", ExternTypeId::get<Math::ivec4>()},
             {"setUsage", 1, "", NONE},
             {"isUsage", 0, "", BOOL},
             {"read", 1, "", INT},
         }},
        {"VeskArg", 11, {0}, {{"getName", 0, "", CHARS}, {"getValue", 0, "", VESK_VALUE}}},
        {"VeskNode",
         12,
         {0},
         {
             {"load", 1, "", INT},
             {"parse", 1, "", INT},
             {"getChildren", 0, "", ExternTypeId::get<const Vector<VeskNode *> &>()},
             {"getType", 0, "", CHARS},
             {"getName", 0, "", CHARS},
             {"getCondition", 0, "", CHARS},
             {"getValue", 0, "", VESK_VALUE},
             {"getArgs", 0, "", ExternTypeId::get<const Vector<VeskArg *> &>()},
             {"isArg", 1, "", BOOL},
             {"getArgFloat", 2, ",0", ExternTypeId::get<float>()},
             {"getArgInt", 2, ",0", INT},
             {"getArgLong", 2, ",0", ExternTypeId::get<int64_t>()},
             {"getArgBool", 2, ",false", BOOL},
             {"getArgChar", 2, ",0", ExternTypeId::get<char>()},
             {"getArgStr", 2, ",", CHARS},
             {"getArgArray", 1, "", TEXTS},
             {"printUnusedData", 1, "", NONE},
             {"clearUnusedData", 0, "", NONE},
         }},
        {"Json", 13, {0, 1}, jsonRows()},
    };
    for (const auto &c : classes) {
        SCOPED_TRACE(c.name);
        // Stops on a wrong place, because the record is fetched by the expected index next and
        // would belong to another class.
        ASSERT_EQ(interpreter.findExternClass(c.name), c.index);
        ExternClassBase *record = interpreter.getExternClass(c.index);
        // Guards the loop below, which runs to the record's count and indexes the expected list
        // with it; a longer record would read past the list's end.
        ASSERT_EQ(record->get_num_constructors(), static_cast<int>(c.constructors.size()));
        for (int i = 0; i < record->get_num_constructors(); i++) {
            EXPECT_EQ(record->get_constructor_num_args(i), c.constructors[i]);
            EXPECT_STREQ(record->get_constructor_defaults(i).get(), "");
        }
        RowTableTest::expectRows(record, c.rows);
    }
    EXPECT_EQ(jsonRows().size(), 60u);
}

// Every message of the wrappers, exact, and the getter and array failures
// passing through. Each body runs in main, which the message ends.
TEST(JsonClass, WrapperMessages) {
    CoreScriptsTest::CoreScripts scripts;
    // Some messages come from the wrapper itself, others from the Variable or UserArray conversion
    // under it. After two children the last number is 1, so getChild(2) is one past the end;
    // getChild(0.5) fails in the string conversion instead. An array written (1) is a vector and
    // one written (1: 2) is a map, and each is given to a call that needs the other kind.
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"j.setBool(1L);", "Json::setBool(): unknown type of argument (long)\n"},
        {"j.setNumber(vec2(1, 2));", "Json::setNumber(): unknown type of argument (vec2)\n"},
        {"j.setString(1L);", "Json::setString(): unknown type of argument (long)\n"},
        {"j.setString(j);", "Json::setString(): unknown type of argument (Json)\n"},
        {"j.setArray(); j.getBool();", "Json::getBool(): unknown json type\n"},
        {"j.setNull(); j.getBool();", "Json::getBool(): unknown json type\n"},
        {"j.getNumber();", "Json::getNumber(): unknown json type\n"},
        {"j.setArray(); j.getString();", "Json::getString(): unknown json type\n"},
        {"j.getString();", "Json::getString(): unknown json type\n"},
        {"j.addChild(\"a\"); j.addChild(\"b\"); j.getChild(2);", "Json::getChild(): bad child number\n"},
        {"j.getChild(-1);", "Json::getChild(): bad child number\n"},
        {"j.getChild(0.5);", "Variable::getStringSafe(): can't convert double to string\n"},
        {"j.addChild(\"n\", vec3(1, 2, 3));", "Variable::getDoubleSafe(): can't convert vec3 to double\n"},
        {"int a[] = (1, 2L); j.setArray(a);", "Variable::getStringSafe(): can't convert long to string\n"},
        {"int m[] = (1: 2); j.setArray(m);", "UserArray::getVector(): is not a vector array\n"},
        {"int m[] = (1: 2); j.getArray(m);", "UserArray::getVector(): is not a vector array\n"},
        {"int a[] = (1); j.setObject(a);", "UserArray::getMap(): is not a map array\n"},
        {"int a[] = (1); j.getObject(a);", "UserArray::getMap(): is not a map array\n"},
        {"int m[] = (\"k\": vec2(1, 2)); j.setObject(m);", "Variable::getStringSafe(): can't convert vec2 to string\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // The body runs between making j and returning done. The message is searched for within
        // the result, and done must be absent, which shows that the failing call ended main before
        // its return.
        const std::string got = scripts.runMain(std::string("Json j = new Json(); ") + c.body + " return \"done\";");
        EXPECT_NE(got.find(c.message), std::string::npos) << got;
        EXPECT_EQ(got.find("done"), std::string::npos);
    }
}

// The list rows give their lists into an array that a compiled call sets
// up; called by name there is none, and the call fails naming the list
// type. The script ends there.
TEST(JsonClass, VeskListRowsCalledByNameFailNamingTheListType) {
    CoreScriptsTest::CoreScripts scripts;
    const std::string texts = ExternTypeId::get_name<Vector<String>>();
    // Each body first builds something that has a list to give, such as the value [a b] or a node
    // with the child b, so that the failure comes from the call by name and not from an empty
    // result.
    const struct {
        const char *body;
        std::string type;
    } cases[] = {
        {"VeskValue v = new VeskValue(\"[a b]\"); v.call(\"getArray\");", texts},
        {"VeskNode n = new VeskNode(); n.parse(\"a { b }\"); n.call(\"getChildren\");",
         ExternTypeId::get_name<Vector<VeskNode *>>()},
        {"VeskNode n = new VeskNode(); n.parse(\"a <k=1>\"); n.call(\"getArgs\");", ExternTypeId::get_name<Vector<VeskArg *>>()},
        {"VeskNode n = new VeskNode(); n.parse(\"a <k=[1 2]>\"); n.call(\"getArgArray\", \"k\");", texts},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const std::string got = scripts.runMain(std::string(c.body) + " return \"done\";");
        EXPECT_NE(got.find("ExternClassFunction::run(): a " + c.type + " result needs an array\n"), std::string::npos)
            << got;
        EXPECT_EQ(got.find("done"), std::string::npos);
    }
}

// One script serves the ownership tests. The globals root, kept and other carry nodes from one
// call to the next, and each test opens its own session, so nothing is left over from another
// test. Functions that return a node let the C++ side take its address; the others return a number
// or text to compare.
const char *const SESSION = R"(
Json root;
Json kept;
Json other;
// Popped stack slots keep their values until something overwrites them;
// eight arguments overwrite the slots a test's calls used.
int sum(int a, int b, int c, int d, int e, int f, int g, int h) { return a + b + c + d + e + f + g + h; }
int flush() { return sum(1, 2, 3, 4, 5, 6, 7, 8); }
int drop() { kept = 0; other = 0; return 0; }
string tree() { return root.getSubTree(); }
int deleteRoot() { delete root; return 0; }
int failingArray() { root = new Json(); int a[] = (1, "x", 2L, 3); root.setArray(a); return 0; }
int failingObject() { root = new Json(); root.setArray(); int m[] = ("a": 1, "b": vec2(1, 2), "c": 3); root.setObject(m); return 0; }
Json attachByArray() { root = new Json(); kept = new Json("made"); Json a[] = (kept); root.setArray(a); return kept; }
int deleteKept() { delete kept; return 0; }
Json refusedInArray() { root = new Json(); kept = root.addChild("inner"); Json a[] = (root, 5); kept.setArray(a); return root; }
Json parsedChild() { root = new Json(); root.parse("{\"a\": {\"b\": 1}}"); kept = root.getChild("a"); kept.parse("[1]"); return kept; }
Json removed() { root = new Json(); root.parse("{\"a\": {}}"); kept = root.removeChild("a"); return kept; }
Json moved() { root = new Json(); other = new Json(); kept = root.addChild("m"); other.addChild(kept); return kept; }
int deleteOther() { delete other; return 0; }
)";

// A failing element leaves the type changed and what came before it.
TEST(JsonClass, FailingElementKeepsWhatCameBefore) {
    // In failingArray the elements 1 and x are added, 2L fails and the 3 behind it is not reached,
    // which leaves [1,"x"]. failingObject first makes root an array, so the braces in its result
    // show that the type had changed before b failed; a stays and c is absent.
    ScriptSession session(SESSION);
    EXPECT_EQ(session.call("failingArray"), "Variable::getStringSafe(): can't convert long to string\n");
    EXPECT_EQ(session.call("tree"), "'[1,\"x\"]'");
    EXPECT_EQ(session.call("failingObject"), "Variable::getStringSafe(): can't convert vec2 to string\n");
    EXPECT_EQ(session.call("tree"), "'{\"a\":1}'");
}

// setArray with a script-made node hands it to the tree: delete on it is
// refused and the root frees it, once, also at the program's end.
TEST(JsonClass, AttachedNodeBelongsToTheTree) {
    // The session sits in an optional so that reset can end it while the watch is still in scope,
    // because the last check looks at the node after the program's end.
    std::optional<ScriptSession> session(std::in_place, SESSION);
    auto *made = static_cast<Json *>(session->object("attachByArray"));
    Watch watch(made);
    EXPECT_EQ(made->getParent() != nullptr, true);
    // The result -1 means that the record does not list the node as a constructed object. That is
    // why the delete below is refused, even though kept still refers to the node.
    EXPECT_EQ(session->record("Json")->find_constructed_object(made), -1);
    EXPECT_EQ(session->call("deleteKept"),
              "ExternClass::destructor(): object is not constructed in \"Orvanel::Json*\" class\n");
    EXPECT_TRUE(watch.alive());
    session.reset();
    EXPECT_FALSE(watch.alive());
}

// The node's own subtree refuses it and setArray goes on with the next
// element; the node stays where it was.
TEST(JsonClass, RefusedElementKeepsItsOwner) {
    ScriptSession session(SESSION);
    // The script offers root to its own child inner, together with 5. Taking root would close a
    // cycle, so it is skipped: root has no parent, is still in the record's table, and inner holds
    // just the 5.
    auto *root = static_cast<Json *>(session.object("refusedInArray"));
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_NE(session.record("Json")->find_constructed_object(root), -1);
    EXPECT_EQ(session.call("tree"), "'{\"inner\":[5]}'");
}

// A node that removeChild or parse takes out of its tree is the script's and
// dies with its last reference.
TEST(JsonClass, DetachedNodesLiveWithTheirLastReference) {
    // The function removed takes the child out through its parent. parsedChild calls parse on the
    // child itself, which also takes it out of root. Both leave the node in kept and must reach
    // the same state.
    for (const char *function : {"removed", "parsedChild"}) {
        SCOPED_TRACE(function);
        ScriptSession session(SESSION);
        auto *node = static_cast<Json *>(session.object(function));
        Watch watch(node);
        EXPECT_EQ(node->getParent(), nullptr);
        EXPECT_NE(session.record("Json")->find_constructed_object(node), -1);
        EXPECT_TRUE(watch.scriptOwned());
        EXPECT_EQ(session.call("drop"), "0");
        // drop clears kept, but popped stack slots may still refer to the node. flush passes 1 to
        // 8 to sum, which gives 36 and overwrites those slots; without it the node could still be
        // alive at the next check.
        EXPECT_EQ(session.call("flush"), "36");
        EXPECT_FALSE(watch.alive());
    }
}

// A node moved to another tree has that tree as its one owner.
TEST(JsonClass, MovedNodeHasOneOwner) {
    // The node is made under root and then added to other, so root prints as an empty object.
    // Deleting root leaves the node alive, and deleting other frees it although kept still refers
    // to it: once a tree owns a node, a script variable does not keep it alive.
    ScriptSession session(SESSION);
    auto *node = static_cast<Json *>(session.object("moved"));
    Watch watch(node);
    EXPECT_EQ(session.call("tree"), "'{}'");
    EXPECT_EQ(session.call("deleteRoot"), "0");
    EXPECT_TRUE(watch.alive());
    EXPECT_EQ(session.call("deleteOther"), "0");
    EXPECT_FALSE(watch.alive());
}

TEST(JsonClass, ManyTreesKeepTheObjectTableSmall) {
    // Each turn adds 2 to seen: getInt gives 1 for the child a, and the comparison gives 1 because
    // the script-made node o has root as its parent. 100000 turns therefore return 200000, which
    // proves both children were attached before the delete.
    ScriptSession session(R"(
int churn() {
    int seen = 0;
    for (int i = 0; i < 100000; i++) {
        Json root = new Json();
        root.addChild("a", 1);
        root.addChild(new Json("o"));
        seen += root.getChild(0).getInt() + (root.find("o").getParent() == root);
        delete root;
    }
    return seen;
}
)");
    EXPECT_EQ(session.call("churn"), "200000");
    // Three nodes a turn make 300000 in all, so fewer than 16 entries shows that deleted trees
    // give theirs back, attached children included.
    EXPECT_LT(session.record("Json")->get_num_objects(), 16);
}

}  // namespace

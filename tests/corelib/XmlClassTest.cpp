// The Xml record: constructors and every row in registration order with its
// argument count, default-argument text and result identity; and the node
// ownership between trees and scripts, seen from the record's tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "documents/Xml.h"
#include "script/binding/ExternClass.h"
#include "script/binding/ExternClassFunctionInfo.h"
#include "script/runtime/Interpreter.h"
#include "tests/corelib/support/CoreScripts.h"
#include "tests/corelib/support/RowTable.h"
#include "tests/corelib/support/ScriptSession.h"
#include "corelib/XmlWrappers.h"

using namespace Orvanel;
using RowTableTest::Row;
using ScriptSessionTest::ScriptSession;
using ScriptSessionTest::Watch;

namespace {

using RowTableTest::INT;
using RowTableTest::FLOAT;
using RowTableTest::NONE;
using RowTableTest::CHARS;
using RowTableTest::STACK_TEXT;
// Checks the Xml class as scripts see it, in two ways. xmlRows builds the expected rows, with
// addTyped filling two blocks of them, and expectRows compares them by position with what a fresh
// Interpreter has registered. The other tests mostly run script text: through CoreScripts where
// only the printed outcome matters, through ScriptSession where the native node has to be looked
// at between calls. There find_constructed_object tells whether the class record lists a node as
// the script's, and a Watch tells whether it still lives. A Watch reads the object when it is
// made, so it must be taken before the call that may free the node.
const ExternTypeId LONG = ExternTypeId::get<long long>();
const ExternTypeId DOUBLE = ExternTypeId::get<double>();
// Kept apart from CHARS: getName and getData return a const String &, getLoadPath a const char *,
// and a row with the wrong one of the two fails.
const ExternTypeId TEXT = ExternTypeId::get<const String &>();
const ExternTypeId XML_NODE = ExternTypeId::get<Xml *>();
// For rows whose result type depends on the call: getArg with two arguments gives a Variable,
// getArg with one gives TEXT.
const ExternTypeId VALUE = ExternTypeId::get<Variable>();

// The typed pairs of one kind: set<Type>Arg/Data and get<Type>Arg/Data.
void addTyped(std::vector<Row> &rows, const char *kind) {
    // The order here is the registration order. Thirteen types with a setter and a getter make 26
    // rows for each call, so a type added or moved here shifts the rows after it.
    const struct {
        const char *type;
        ExternTypeId result;
    } types[] = {
        {"Vec2", ExternTypeId::get<Math::vec2>()},   {"Vec3", ExternTypeId::get<Math::vec3>()},
        {"Vec4", ExternTypeId::get<Math::vec4>()},   {"DVec2", ExternTypeId::get<Math::dvec2>()},
        {"DVec3", ExternTypeId::get<Math::dvec3>()}, {"DVec4", ExternTypeId::get<Math::dvec4>()},
        {"IVec2", ExternTypeId::get<Math::ivec2>()}, {"IVec3", ExternTypeId::get<Math::ivec3>()},
        {"IVec4", ExternTypeId::get<Math::ivec4>()}, {"Mat4", ExternTypeId::get<Math::mat4>()},
        {"DMat4", ExternTypeId::get<Math::dmat4>()}, {"Quat", ExternTypeId::get<Math::quat>()},
        {"Palette", ExternTypeId::get<Palette>()},
    };
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    const bool arg = std::string(kind) == "Arg";
    for (const auto &t : types) {
        // An Arg row names the argument first and so takes one more than its Data twin: setVec2Arg
        // has 2 and getVec2Arg 1, setVec2Data has 1 and getVec2Data 0.
        rows.push_back({std::string("set") + t.type + kind, arg ? 2 : 1, "", INT});
        rows.push_back({std::string("get") + t.type + kind, arg ? 1 : 0, "", t.result});
    }
}

// The defaults text has one place per parameter, left empty where there is no default: ",,10"
// gives a default to the third alone. Overloads are separate rows and their order counts too, as
// with getArg, where the form with two arguments comes before the one with a single argument.
std::vector<Row> xmlRows() {
    std::vector<Row> rows = {
        {"parse", 1, "", INT},
        {"load", 2, ",0", INT},
        {"save", 3, ",0,\"\\t\"", INT},
        {"getLoadPath", 0, "", CHARS},
        {"clear", 0, "", NONE},
        {"setName", 1, "", NONE},
        {"getName", 0, "", TEXT},
        {"getParent", 0, "", XML_NODE},
        {"clearChildren", 0, "", NONE},
        {"isChild", 1, "", INT},
        {"findChild", 1, "", INT},
        {"getNumChildren", 0, "", INT},
        {"getChild", 1, "", XML_NODE},
        {"addChild", 2, ",0", XML_NODE},
        {"removeChild", 1, ",0", VALUE},
        {"find", 1, "", XML_NODE},
        {"getSubTree", 1, "0", STACK_TEXT},
        {"getFormattedSubTree", 2, "0,\"\\t\"", STACK_TEXT},
        {"printUnusedData", 1, "", NONE},
        {"clearUnusedData", 0, "", NONE},
        {"isArg", 1, "", INT},
        {"getNumArgs", 0, "", INT},
        {"findArg", 1, "", INT},
        {"setArgName", 2, "", NONE},
        {"getArgName", 1, "", TEXT},
        {"setArgValue", 2, "", NONE},
        {"getArgValue", 1, "", TEXT},
        {"setArg", 2, "", NONE},
        {"getArg", 2, "", VALUE},
        {"getArg", 1, "", TEXT},
        {"removeArg", 1, "", INT},
        {"setBoolArg", 2, "", INT},
        {"getBoolArg", 1, "", INT},
        {"getBoolArg", 2, "", INT},
        {"setIntArg", 3, ",,10", INT},
        {"getIntArg", 1, "", INT},
        {"getIntArg", 2, "", INT},
        {"setIntArrayArg", 3, ",[],10", INT},
        {"getIntArrayArg", 2, ",[]", INT},
        {"setLongArg", 3, ",,10", INT},
        {"getLongArg", 1, "", LONG},
        {"getLongArg", 2, "", LONG},
        {"setLongArrayArg", 3, ",[],10", INT},
        {"getLongArrayArg", 2, ",[]", INT},
        {"setFloatArg", 2, "", INT},
        {"getFloatArg", 1, "", FLOAT},
        {"getFloatArg", 2, "", FLOAT},
        {"setFloatArrayArg", 2, ",[]", INT},
        {"getFloatArrayArg", 2, ",[]", INT},
        {"setDoubleArg", 2, "", INT},
        {"getDoubleArg", 1, "", DOUBLE},
        {"getDoubleArg", 2, "", DOUBLE},
        {"setDoubleArrayArg", 2, ",[]", INT},
        {"getDoubleArrayArg", 2, ",[]", INT},
    };
    // Has to run between the two lists, since the typed Arg rows are registered after
    // getDoubleArrayArg and before setStringArrayArg.
    addTyped(rows, "Arg");
    const std::vector<Row> middle = {
        {"setStringArrayArg", 2, ",[]", INT},
        {"getStringArrayArg", 2, ",[]", INT},
        {"getData", 0, "", TEXT},
        {"setData", 1, "", NONE},
        {"getData", 1, "", VALUE},
        {"setRawData", 1, "", INT},
        {"setXmlData", 1, "", INT},
        {"getChildData", 2, "", VALUE},
        {"setChildData", 2, "", NONE},
        {"setBoolData", 1, "", INT},
        {"getBoolData", 0, "", INT},
        {"setIntData", 2, ",10", INT},
        {"getIntData", 0, "", INT},
        {"setIntArrayData", 2, "[],10", INT},
        {"getIntArrayData", 1, "[]", INT},
        {"setLongData", 1, "", INT},
        {"getLongData", 0, "", LONG},
        {"setFloatData", 1, "", INT},
        {"getFloatData", 0, "", FLOAT},
        {"setFloatArrayData", 1, "[]", INT},
        {"getFloatArrayData", 1, "[]", INT},
        {"setDoubleData", 1, "", INT},
        {"getDoubleData", 0, "", DOUBLE},
        {"setDoubleArrayData", 1, "[]", INT},
        {"getDoubleArrayData", 1, "[]", INT},
    };
    rows.insert(rows.end(), middle.begin(), middle.end());
    addTyped(rows, "Data");
    // The second default is a comma in quotes, so this text holds two defaults, an empty array and
    // the separator.
    rows.push_back({"setStringArrayData", 2, "[],\",\"", INT});
    rows.push_back({"getStringArrayData", 2, "[],\",\"", INT});
    rows.push_back({"copy", 1, "", NONE});
    return rows;
}

TEST(XmlClass, ConstructorsAndRowsInRegistrationOrder) {
    Interpreter interpreter;
    // The number is the class's place among the registered classes, so registering another class
    // ahead of Xml changes it here and in the next line.
    ASSERT_EQ(interpreter.findExternClass("Xml"), 9);
    ExternClassBase *record = interpreter.getExternClass(9);
    ASSERT_EQ(record->get_num_constructors(), 2);
    EXPECT_EQ(record->get_constructor_num_args(0), 0);
    EXPECT_EQ(record->get_constructor_num_args(1), 2);
    // The first constructor argument has no default and the second defaults to 0, which is why the
    // scripts below can write new Xml("n").
    EXPECT_STREQ(record->get_constructor_defaults(1).get(), ",0");
    const std::vector<Row> rows = xmlRows();
    // 54 rows, 26 typed Arg rows, 25 more, 26 typed Data rows and the last 3 make 134. This checks
    // the table itself; expectRows then checks its size against the record.
    ASSERT_EQ(rows.size(), 134u);
    RowTableTest::expectRows(record, rows);
}

// Every message of the wrappers, exact, and the getter failures passing
// through. Each body runs in main, which the message ends.
TEST(XmlClass, WrapperMessages) {
    // One scratch directory serves all cases, but runMain makes a new Interpreter each time, so no
    // case sees the nodes of another.
    CoreScriptsTest::CoreScripts scripts;
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"x.getArg(\"k\", 1L);", "Xml::getArg(): unknown type of argument (long)\n"},
        {"x.getArg(\"k\", 1.0);", "Xml::getArg(): unknown type of argument (double)\n"},
        {"x.getArg(\"k\", x);", "Xml::getArg(): unknown type of argument (Xml)\n"},
        {"x.setChildData(\"c\", \"1\"); x.getChildData(\"c\", 2L);",
         "Xml::getChildData(): unknown type of argument (long)\n"},
        {"x.setData(\"1\"); x.getData(1.0);",
         "Xml::getData(): unknown type of argument (double)\n"},
        {"x.setArg(\"k\", 1L);", "Xml::setArg(): unknown type of argument (long)\n"},
        {"x.setData(2.0);", "Xml::setData(): unknown type of argument (double)\n"},
        {"x.setChildData(\"c\", 3L);", "Xml::setChildData(): unknown type of argument (long)\n"},
        {"x.getChild(0);", "Xml::getChild(): bad child number\n"},
        {"x.addChild(\"c\"); x.getChild(-1);", "Xml::getChild(): bad child number\n"},
        {"x.addChild(\"c\"); x.getChild(1);", "Xml::getChild(): bad child number\n"},
        {"x.getChild(1.5f);", "Variable::getStringSafe(): can't convert float to string\n"},
        {"int a[] = (1, vec2(1, 2)); x.setIntArrayArg(\"k\", a);", "Variable::getIntSafe(): can't convert vec2 to int\n"},
        {"int m[] = (1: 2); x.setDoubleArrayData(m);", "UserArray::getVector(): is not a vector array\n"},
        {"int m[] = (1: 2); x.getStringArrayArg(\"k\", m);", "UserArray::getVector(): is not a vector array\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // The node always has the argument k, so a getArg case can't fail because the name is
        // missing. Its second argument is what gets refused.
        const std::string got = scripts.runMain(std::string("Xml x = new Xml(\"n\", \"k=\\\"1\\\"\"); ") + c.body +
                                                " return \"done\";");
        // Searched for instead of compared whole, since a failed run may print more than the
        // wrapper's own message.
        EXPECT_NE(got.find(c.message), std::string::npos) << got;
        // runMain returns main's result only if nothing was printed, so a call that was accepted
        // silently would show up here as "done".
        EXPECT_EQ(got.find("done"), std::string::npos);
    }
}

// The child is appended before the type is looked at, so a refused value
// leaves it there, empty.
TEST(XmlClass, SetChildDataAppendsBeforeItRefuses) {
    // Calls the wrapper natively, without an Interpreter, so that the node can be examined after
    // the refusal.
    Xml node("n");
    Variable value;
    // The same kind of value as the 3L case in WrapperMessages.
    value.setLong(3);
    EXPECT_EQ(ScriptTest::messageOf([&] { XmlWrappers::setChildData(&node, "c", value); }),
              "Xml::setChildData(): unknown type of argument (long)\n");
    // Must stop the test on failure, because the next line dereferences child 0.
    ASSERT_EQ(node.getNumChildren(), 1);
    EXPECT_EQ(node.getChild(0)->getData().size(), 0);
}

// The globals keep their handles from one call to the next, so a test builds its state by calling
// these functions in order. Functions that return Xml are for ScriptSession::object; the others
// return a plain value that call can show as text, such as "0".
const char *const OWNERSHIP = R"(
Xml root;
Xml made;
Xml kept;
Xml makeTree() { root = new Xml("root"); made = new Xml("made"); root.addChild(made); return made; }
Xml plainTree() { root = new Xml("root"); root.addChild("c"); return root.getChild(0); }
int deleteRoot() { delete root; return 0; }
string madeName() { return made.getName(); }
int deleteMade() { delete made; return 0; }
int detach() { kept = root.removeChild(root.getChild(0)); return 0; }
int drop() { kept = 0; return 0; }
int reattach() { root.addChild(kept); return 0; }
Xml cyclic() { root = new Xml("a"); Xml b = root.addChild("b"); b.addChild(root); return root; }
Xml grandChild() { root = new Xml("r"); kept = root.addChild("c"); return kept.addChild("d"); }
Xml clearKept() { kept.clear(); return kept; }
string keptName() { return kept.getName(); }
// Popped stack slots keep their values until something overwrites them;
// eight arguments overwrite the slots a test's calls used.
int sum(int a, int b, int c, int d, int e, int f, int g, int h) { return a + b + c + d + e + f + g + h; }
int flush() { return sum(1, 2, 3, 4, 5, 6, 7, 8); }
)";

// A script-made node handed to a tree leaves the constructed table: delete
// on it is refused, the root frees it, and its handle then reads as deleted.
TEST(XmlClass, AttachedNodeBelongsToTheTree) {
    ScriptSession session(OWNERSHIP);
    ExternClassBase *record = session.record("Xml");
    // object drops the returned handle before the pointer comes back. The node stays alive because
    // the tree owns it.
    auto *made = static_cast<Xml *>(session.object("makeTree"));
    Watch watch(made);
    // -1 means that the record doesn't list the node as constructed, although the script made it
    // with new; addChild took it off the list.
    EXPECT_EQ(record->find_constructed_object(made), -1);
    EXPECT_FALSE(watch.scriptOwned());
    EXPECT_EQ(session.call("deleteMade"), "ExternClass::destructor(): object is not constructed in \"Orvanel::Xml*\" class\n");
    EXPECT_TRUE(watch.alive());
    // The root was never attached to anything, so the script may still delete it, and its child
    // goes with it.
    EXPECT_EQ(session.call("deleteRoot"), "0");
    EXPECT_FALSE(watch.alive());
    // The global made still holds its handle. The call is refused with a message and the freed
    // node is not touched.
    EXPECT_EQ(session.call("madeName"),
              "ExternClass::run_function(): getName, object is deleted in \"Orvanel::Xml*\" class\n");
}

// A removed node is the script's while it is held and dies with its last
// reference; attached again, the tree owns it and dropping the handle
// frees nothing.
TEST(XmlClass, RemovedNodeLivesWithItsLastReference) {
    ScriptSession session(OWNERSHIP);
    ExternClassBase *record = session.record("Xml");
    // This child was made by addChild from a name, so it was never constructed by the script. Only
    // removeChild, in detach, puts it in the table.
    auto *first = static_cast<Xml *>(session.object("plainTree"));
    Watch watchFirst(first);
    EXPECT_EQ(session.call("detach"), "0");
    EXPECT_NE(record->find_constructed_object(first), -1);
    EXPECT_TRUE(watchFirst.scriptOwned());
    EXPECT_EQ(session.call("drop"), "0");
    // 1 + 2 + ... + 8 = 36. The call is needed before the next check: leftover stack slots may
    // still hold a handle to the node and keep it alive after drop.
    EXPECT_EQ(session.call("flush"), "36");
    EXPECT_FALSE(watchFirst.alive());
    EXPECT_EQ(record->find_constructed_object(first), -1);

    // plainTree builds a new root and child, so the second half starts from a node that the steps
    // above never touched.
    auto *second = static_cast<Xml *>(session.object("plainTree"));
    Watch watchSecond(second);
    session.call("detach");
    EXPECT_EQ(session.call("reattach"), "0");
    // reattach hands the node back to the tree, which takes it out of the table again while kept
    // still refers to it.
    EXPECT_EQ(record->find_constructed_object(second), -1);
    EXPECT_EQ(session.call("drop"), "0");
    EXPECT_TRUE(watchSecond.alive());
    EXPECT_EQ(session.call("deleteRoot"), "0");
    EXPECT_FALSE(watchSecond.alive());
}

// The node's own subtree refuses it; it stays the script's, and the end of
// the program frees the root once, its child with it.
TEST(XmlClass, RefusedNodeKeepsItsOwner) {
    // Held in an optional so that the session can be ended in the middle of the test, with the
    // watches still there to ask. It is built in place because ScriptSession can't be copied.
    std::optional<ScriptSession> session(std::in_place, OWNERSHIP);
    // cyclic tries to add the root under its own child b. The refusal doesn't end the script
    // function, which still returns the root.
    auto *root = static_cast<Xml *>(session->object("cyclic"));
    Watch watchRoot(root);
    Watch watchChild(root->getChild(0));
    EXPECT_NE(session->record("Xml")->find_constructed_object(root), -1);
    EXPECT_TRUE(watchRoot.scriptOwned());
    // The refused addChild must not have linked the root under b, or the tree would contain
    // itself.
    EXPECT_EQ(root->getParent(), nullptr);
    // Destroys the Interpreter with the root still held by the script. Each Watch retains its weak
    // holder, so both can be asked afterwards.
    session.reset();
    EXPECT_FALSE(watchRoot.alive());
    EXPECT_FALSE(watchChild.alive());
}

// clear takes a child out of its tree: the script owns it from then on, and
// the children it destroyed are gone.
TEST(XmlClass, ClearedChildBecomesTheScripts) {
    ScriptSession session(OWNERSHIP);
    // Watched before clearKept runs, since that call destroys this node.
    Watch grandChild(static_cast<Xml *>(session.object("grandChild")));
    auto *cleared = static_cast<Xml *>(session.object("clearKept"));
    Watch watch(cleared);
    EXPECT_FALSE(grandChild.alive());
    EXPECT_EQ(cleared->getParent(), nullptr);
    EXPECT_NE(session.record("Xml")->find_constructed_object(cleared), -1);
    // kept is the last handle to the cleared node, and flush again overwrites the stack slots that
    // could still hold one.
    EXPECT_EQ(session.call("drop"), "0");
    EXPECT_EQ(session.call("flush"), "36");
    EXPECT_FALSE(watch.alive());
}

// Trees made and dropped while scripts fetch their children: the object
// table gives every entry back.
TEST(XmlClass, ManyTreesKeepTheObjectTableSmall) {
    // Each round makes three nodes and fetches handles to the children and the parent. Deleting
    // the root frees all three, so their table entries must become free for the next round.
    ScriptSession session(R"(
int churn() {
    int names = 0;
    for (int i = 0; i < 100000; i++) {
        Xml root = new Xml("r");
        root.addChild("c");
        root.addChild(new Xml("m"));
        names += root.getChild(0).getName() == "c";
        names += root.find("m").getParent() == root;
        delete root;
    }
    return names;
}
)");
    // Two comparisons hold in each of the 100000 rounds, which gives 200000.
    EXPECT_EQ(session.call("churn"), "200000");
    // 300000 nodes passed through the script, so a count below 16 is possible only if entries are
    // reused.
    EXPECT_LT(session.record("Xml")->get_num_objects(), 16);
}

}  // namespace

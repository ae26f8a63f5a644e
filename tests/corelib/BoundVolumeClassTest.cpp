// BoundSphere, BoundBox and BoundFrustum as registered: class indices,
// constructors and rows in their fixed order, volumes made in a loop going
// with their last reference, and refused arguments leaving a volume as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/math/Bounds.h"
#include "script/runtime/Interpreter.h"
#include "tests/corelib/support/RecordRows.h"
#include "tests/corelib/support/RowCalls.h"
#include "tests/script/runtime/support/ScriptFiles.h"

using namespace Orvanel;
using namespace Orvanel::Math;
using CoreScriptsTest::callRow;
using CoreScriptsTest::expectRows;

namespace {

// Checks the records for the three volumes from the host side and from a script. The first test
// reads class indices and row lists, the second runs a script that creates volumes and then counts
// the objects left in each table, and the third calls rows directly with native Variables, which
// point and number help to build. Each test makes its own Interpreter, so no state passes between
// them.
Variable point(float x, float y, float z) {
    Variable v;
    v.setVec3(vec3{{{x, y, z, 0.0f}}});
    return v;
}

Variable number(int i) {
    Variable v;
    v.setInt(i);
    return v;
}

TEST(BoundVolumeClass, RowsInRegistrationOrder) {
    Interpreter interpreter;
    EXPECT_EQ(interpreter.findExternClass("BoundSphere"), 17);
    EXPECT_EQ(interpreter.findExternClass("BoundBox"), 18);
    EXPECT_EQ(interpreter.findExternClass("BoundFrustum"), 19);
    // The lookup by native pointer type has to agree with the lookup by name, because the handles
    // in the last test get their class from this type id.
    EXPECT_EQ(interpreter.findExternClass(ExternTypeId::get<BoundBox *>()), 18);
    // These four rows are common to the three classes and sit between a class's own setters and
    // its getters, so each expected list is put together in that order.
    const std::vector<CoreScriptsTest::Row> tests = {{"inside", 1}, {"inside", 2}, {"insideAll", 1}, {"isValid", 0}};
    std::vector<CoreScriptsTest::Row> sphere = {{"set", 1}, {"set", 2}, {"setTransform", 1}, {"expand", 1}};
    sphere.insert(sphere.end(), tests.begin(), tests.end());
    sphere.insert(sphere.end(), {{"getCenter", 0}, {"getRadius", 0}});
    expectRows(interpreter, "BoundSphere", {0, 1, 2}, sphere);
    std::vector<CoreScriptsTest::Row> box = {{"set", 1}, {"set", 2}, {"setTransform", 1}, {"expand", 1}};
    box.insert(box.end(), tests.begin(), tests.end());
    box.insert(box.end(), {{"getMin", 0}, {"getMax", 0}});
    expectRows(interpreter, "BoundBox", {0, 1, 2}, box);
    // The frustum differs from the other two: it has setITransform in place of setTransform, and
    // no expand row.
    std::vector<CoreScriptsTest::Row> frustum = {{"set", 1}, {"set", 2}, {"setITransform", 1}};
    frustum.insert(frustum.end(), tests.begin(), tests.end());
    frustum.push_back({"getCamera", 0});
    expectRows(interpreter, "BoundFrustum", {0, 1, 2}, frustum);
}

// Managed records: a volume made in each pass of a loop is deleted with its
// last reference, so the object table stays as small as one pass needs.
TEST(BoundVolumeClass, VolumesMadeInALoopGoWithTheirLastReference) {
    ScriptFilesTest::ScriptFiles files;
    const std::string path = files.write("main.ovs",
                                         "int main() {\n"
                                         "    for (int i = 0; i < 1000; i++) {\n"
                                         "        BoundBox b = new BoundBox(vec3(0, 0, 0), vec3(i, i, i));\n"
                                         "        BoundSphere s = new BoundSphere(b);\n"
                                         "        BoundFrustum f = new BoundFrustum(mat4_identity, mat4_identity);\n"
                                         "    }\n"
                                         "    return 7;\n"
                                         "}\n");
    Interpreter interpreter;
    ASSERT_TRUE(interpreter.load(path.c_str()));
    Variable result;
    interpreter.runFunctionByName(result, "main");
    // The 7 shows that main ran through all 1000 passes. Without it, a script that stopped early
    // would also leave small tables and pass the count below.
    EXPECT_EQ(result.scalar.i, 7);
    for (const char *name : {"BoundSphere", "BoundBox", "BoundFrustum"})
        EXPECT_LE(interpreter.getExternClass(interpreter.findExternClass(name))->get_num_objects(), 4) << name;
}

// Every refusal happens before anything is written: the message of the kind,
// of the second argument's conversion or of a deleted volume.
TEST(BoundVolumeClass, RefusedArgumentsLeaveTheVolumeAsItWas) {
    Interpreter interpreter;
    // The context stays entered for the whole inner block, so the handles and argument Variables
    // declared there are destroyed before leaveContext runs.
    interpreter.enterContext();
    {
        BoundBox box;
        box.set(vec3{{{0, 0, 0, 0}}}, vec3{{{1, 1, 1, 0}}});
        const BoundBox before = box;
        // The handle refers to a box on the stack. Being declared after box, it is destroyed first
        // and never outlives what it points to.
        const Variable handle(&interpreter, ExternTypeId::get<BoundBox *>(), &box, 0, 0);
        BoundSphere gone;
        Variable deleted(&interpreter, ExternTypeId::get<BoundSphere *>(), &gone, 0, 0);
        ExternClassBase *spheres = interpreter.getExternClass(deleted.payload.handle.classID);
        // Only the table entry goes: deleted still carries its class and object number, so it
        // passes as a BoundSphere by type and fails when the row resolves it to a pointer.
        spheres->remove_object(deleted.payload.handle.object);

        // The first argument selects the form of set, and that decides how the second is
        // converted: after a vec3 it must be a vec3, after a volume it must be a mat4.
        const struct {
            const char *row;
            std::vector<Variable> args;
            const char *message;
        } cases[] = {
            {"set", {number(5)}, "BoundBox::set(): unknown type of argument (int)\n"},
            {"set", {point(2, 2, 2), number(5)}, "Variable::getVec3Safe(): can't convert int to vec3\n"},
            {"set", {handle, point(1, 1, 1)}, "Variable::getMat4Safe(): can't convert vec3 to mat4\n"},
            {"set", {deleted}, "Variable::getExternClassObjectRef(): object is NULL\n"},
            {"expand", {deleted}, "Variable::getExternClassObjectRef(): object is NULL\n"},
            {"expand", {number(1)}, "BoundBox::expand(): unknown type of argument (int)\n"},
            {"inside", {point(0, 0, 0), number(1)}, "BoundBox::inside(): unknown type of arguments (vec3,int)\n"},
            {"insideAll", {point(0, 0, 0)}, "BoundBox::insideAll(): unknown type of argument (vec3)\n"},
        };
        for (const auto &c : cases) {
            EXPECT_EQ(callRow(interpreter, handle, c.row, c.args), c.message) << c.row;
            // The box is not reset between cases, so a stray write would show here and in later
            // cases too. Had set stored its first point (2, 2, 2) before refusing the 5, min.x
            // would be 2 instead of 0.
            EXPECT_EQ(box.min.x, before.min.x) << c.message;
            EXPECT_EQ(box.max.z, before.max.z) << c.message;
        }
        // The same handle accepted: the row reaches the native box itself.
        EXPECT_EQ(callRow(interpreter, handle, "expand", {point(2, 3, 4)}), "(no error)");
        // Expanding the box from 0 to 1 by (2, 3, 4) moves its upper corner to that point. The
        // three components differ, so a mix-up of axes would show.
        EXPECT_EQ(box.max.y, 3.0f);
    }
    interpreter.leaveContext();
}

}  // namespace

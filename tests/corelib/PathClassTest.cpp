// SplineGraph and Path as registered: class indices, constructors, and rows
// in their fixed order with their argument counts and default texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/Path.h"
#include "geometry/SplineGraph.h"
#include "script/runtime/Interpreter.h"
#include "tests/corelib/support/RecordRows.h"

using namespace Orvanel;
using CoreScriptsTest::expectRows;
using CoreScriptsTest::Row;

namespace {

// Compares the registered rows of SplineGraph and Path with expected tables. Names and argument
// counts go through the shared expectRows helper, and default texts go through expectDefaults,
// which needs only the rows that have one. Both helpers find the class by name in the Interpreter
// that the test built. The class positions are measured from Dir, as they are for Mesh.
struct DefaultedRow {
    std::string name;
    int numArgs;
    std::string defaults;
};

// Rows of a table without a text take none.
void expectDefaults(Interpreter &interpreter, const char *className, const std::vector<DefaultedRow> &defaulted) {
    // The helper serves several classes, so a failure has to say which one it was working on.
    SCOPED_TRACE(className);
    ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass(className));
    // A failed ASSERT returns from this helper only; the calling test carries on after it.
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < record->get_num_functions(); i++) {
        const ExternClassFunctionInfo &row = record->get_function_info(i);
        // Starts empty for each row, so a default text that appears on an unlisted row fails just
        // as a wrong one does.
        std::string expected;
        // Matches on name and count together, since overloads share a name and may differ in their
        // defaults.
        for (const DefaultedRow &d : defaulted)
            if (d.name == row.name.get() && d.numArgs == row.num_args) expected = d.defaults;
        EXPECT_EQ(row.getDefaults().get(), expected) << row.name.get();
    }
}

// SplineGraph, Path and Mesh take consecutive places, 11, 12 and 13 after Dir, so a class
// registered among them breaks the position checks of those behind it.
TEST(PathClass, SplineGraphRowsInRegistrationOrder) {
    Interpreter interpreter;
    const int dir = interpreter.findExternClass("Dir");
    EXPECT_EQ(interpreter.findExternClass("SplineGraph"), dir + 11);
    // The lookup by pointer type has to land on the same class as the lookup by name.
    EXPECT_EQ(interpreter.findExternClass(ExternTypeId::get<SplineGraph *>()), dir + 11);
    expectRows(interpreter, "SplineGraph", {0, 1},
               {{"load", 1},
                {"save", 1},
                {"clear", 0},
                {"getNumPoints", 0},
                {"addPoint", 1},
                {"removePoint", 2},
                {"splitPoint", 1},
                {"weldPoints", 2},
                {"insertPointToSegment", 2},
                {"getPoint", 1},
                {"setPoint", 2},
                {"getPointSegmentsIndices", 2},
                {"getNumSegments", 0},
                {"addSegment", 6},
                {"removeSegment", 2},
                {"getSegmentStartPointIndex", 1},
                {"getSegmentStartPoint", 1},
                {"getSegmentStartTangent", 1},
                {"getSegmentStartUpVector", 1},
                {"setSegmentStartPoint", 2},
                {"setSegmentStartTangent", 2},
                {"setSegmentStartUpVector", 2},
                {"getSegmentEndPointIndex", 1},
                {"getSegmentEndPoint", 1},
                {"getSegmentEndTangent", 1},
                {"getSegmentEndUpVector", 1},
                {"setSegmentEndPoint", 2},
                {"setSegmentEndTangent", 2},
                {"setSegmentEndUpVector", 2},
                {"calcSegmentPoint", 2},
                {"calcSegmentTangent", 2},
                {"calcSegmentUpVector", 2},
                {"getLength", 1}});
    // ",false" leaves the first argument required and defaults the second. Other two-argument
    // rows, such as weldPoints and setPoint, are thereby required to have no default.
    expectDefaults(interpreter, "SplineGraph", {{"removePoint", 2, ",false"}, {"removeSegment", 2, ",false"}});
}

TEST(PathClass, PathRowsInRegistrationOrder) {
    Interpreter interpreter;
    const int dir = interpreter.findExternClass("Dir");
    EXPECT_EQ(interpreter.findExternClass("Path"), dir + 12);
    EXPECT_EQ(interpreter.findExternClass(ExternTypeId::get<Path *>()), dir + 12);
    expectRows(interpreter, "Path", {0, 1},
               {{"addFrame", 0},
                {"removeFrame", 1},
                {"load", 1},
                {"save", 1},
                {"clear", 0},
                {"getAngularVelocity", 2},
                {"getLinearVelocity", 2},
                {"getClosestFrame", 1},
                {"getClosestTime", 1},
                {"getFramePosition", 1},
                {"setFramePosition", 2},
                {"getFrameRotation", 1},
                {"setFrameRotation", 2},
                {"getFrameScale", 1},
                {"setFrameScale", 2},
                {"getFrameTime", 1},
                {"setFrameTime", 2},
                {"getFrameTransform", 1},
                {"setFrameTransform", 2},
                {"setNumFrames", 1},
                {"getNumFrames", 0},
                {"getPosition", 2},
                {"getRotation", 2},
                {"getScale", 2},
                {"getTransform", 2}});
    // The six two-argument getters share one default text, so the list is built in a loop. The
    // two-argument setters, such as setFrameTime, stay out of it and must have an empty text.
    std::vector<DefaultedRow> timed;
    for (const char *name : {"getAngularVelocity", "getLinearVelocity", "getPosition", "getRotation", "getScale",
                             "getTransform"})
        timed.push_back({name, 2, ",false"});
    expectDefaults(interpreter, "Path", timed);
}

}  // namespace

// Written-back arguments and list results across the core rows: what the
// compiler refuses when the script loads, and what the rows refuse when
// they run.
#include <gtest/gtest.h>

#include <string>

#include "tests/corelib/support/CoreScripts.h"

namespace {

using CoreScriptsTest::CoreScripts;

// Runs small scripts that each misuse one call and looks for the exact error text in what comes
// back. SETUP declares the objects and variables the bodies use, and it is put in front of each
// body inside the same main. A return of "done" follows the body, so reaching it shows that the
// bad call was let through. The trailing newline puts the body on a line of its own.
const std::string SETUP =
    "Image img = new Image(); img.create2D(2, 1, IMAGE_FORMAT_RGBA8);"
    " Mesh plane = new Mesh(); plane.addPlaneSurface(\"p\", 2.0f, 2.0f, 1.0f);"
    " SplineGraph g = new SplineGraph(); g.addPoint(vec3(0, 0, 0));"
    " VeskNode n = new VeskNode(); n.parse(\"a <k=[1 2]> { b }\");"
    " dvec2 r; dvec2 rs[2]; vec3 v;\n";

// Each body fails; the message names the call and what is wrong with it.
TEST(OutArguments, BadArgumentsAndListUsesGiveTheirMessages) {
    // One instance runs all the cases in turn, so a refused script must leave it usable for the
    // next.
    CoreScripts scripts;
    // The messages quote the offending expression as written in the body, so changing a body's
    // spacing or names means changing its message too.
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"img.calcRange(1 + 2);",
         "Interpreter::parse_args(): argument 1 of \"calcRange\" is written back: \"1 + 2\" is no variable, array "
         "element or member\n"},
        {"img.calcRange(rs);",
         "Interpreter::parse_args(): argument 1 of \"calcRange\" is written back: \"rs\" is no variable, array "
         "element or member\n"},
        {"img.calcRange(r + r);", "Interpreter::parse_args(): bad reference \"r + r\"\n"},
        {"plane.getIntersection(v, v, v, vec3(0, 0, 0), 0, 0);",
         "Interpreter::parse_args(): argument 4 of \"getIntersection\" is written back: \"vec3(0, 0, 0)\" is no "
         "variable, array element or member\n"},
        {"int list[] = (1); g.getPointSegmentsIndices(0, list[0]);",
         "Interpreter::parse_expression_array(): \"list\" is not a user array\n"},
        {"int list[] = (\"a\": 1); g.getPointSegmentsIndices(0, list);", "UserArray::getVector(): is not a vector array\n"},
        {"int list[] = (vec3(1, 2, 3), 0); g.weldPoints(list, 0);", "Variable::getIntSafe(): can't convert vec3 to int\n"},
        {"int count = n.getChildren();",
         "Interpreter::parse_extern_class_end(): \"getChildren\" gives a list: use it where an array is expected\n"},
        {"int size = n.getArgArray(\"k\").size();",
         "Interpreter::parse_extern_class_end(): \"getArgArray\" gives a list: use it where an array is expected\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const std::string got = scripts.runMain(SETUP + c.body + " return \"done\";");
        // A substring search, because the returned text may hold more than the message.
        EXPECT_NE(got.find(c.message), std::string::npos) << got;
        // A returned string shows up in single quotes. The script source has "done" in double
        // quotes, so a quoted source line would not match by accident.
        EXPECT_EQ(got.find("'done'"), std::string::npos);
    }
}

}  // namespace

// Curve2d as registered: its constants before the record, one constructor,
// and 25 rows in their fixed order, none with a default text.
#include <gtest/gtest.h>

#include "geometry/Curve2d.h"
#include "script/runtime/Interpreter.h"
#include "tests/corelib/support/RecordRows.h"

using namespace Orvanel;
using CoreScriptsTest::expectRows;

namespace {

// Compares the Curve2d record of a new Interpreter with a list written out here, first its place
// among the classes, then its constructor and rows, and last the default text of each row.
TEST(Curve2dClass, RowsInRegistrationOrder) {
    Interpreter interpreter;
    // The place is checked relative to Dir, so with Dir at 3 the curve is expected at 24.
    const int dir = interpreter.findExternClass("Dir");
    EXPECT_EQ(interpreter.findExternClass("Curve2d"), dir + 21);
    EXPECT_EQ(interpreter.findExternClass(ExternTypeId::get<Curve2d *>()), dir + 21);
    // The order of this list is part of the check. addKey appears twice, and its two forms differ
    // only in argument count, 1 and 3.
    expectRows(interpreter, "Curve2d", {0},
               {{"clear", 0},
                {"copy", 1},
                {"getHash", 0},
                {"getNumKeys", 0},
                {"addKey", 1},
                {"addKey", 3},
                {"removeKey", 1},
                {"moveKey", 2},
                {"sortKeys", 0},
                {"setKeyPoint", 2},
                {"setKeyLeftTangent", 2},
                {"setKeyRightTangent", 2},
                {"getKeyPoint", 1},
                {"getKeyLeftTangent", 1},
                {"getKeyRightTangent", 1},
                {"saveState", 1},
                {"restoreState", 1},
                {"evaluate", 1},
                {"save", 1},
                {"load", 1},
                {"setRepeatModeStart", 1},
                {"getRepeatModeStart", 0},
                {"setRepeatModeEnd", 1},
                {"getRepeatModeEnd", 0},
                {"getEventChanged", 0}});
    // The loop takes its bound from the record itself, so a row added later is checked for an
    // empty default text too.
    ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass("Curve2d"));
    for (int i = 0; i < record->get_num_functions(); i++)
        EXPECT_STREQ(record->get_function_info(i).getDefaults().get(), "") << i;
}

}  // namespace

// The ImageConverter record: one constructor and every row in registration
// order; and converters that clone() hands to scripts, which the scripts own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/math/Math.h"
#include "image/ImageConverter.h"
#include "script/runtime/Interpreter.h"
#include "tests/corelib/support/LiveObjects.h"
#include "tests/corelib/support/RowTable.h"
#include "tests/corelib/support/ScriptSession.h"

using namespace Orvanel;
using RowTableTest::Row;
using ScriptSessionTest::ScriptSession;

namespace {

using RowTableTest::INT;
using RowTableTest::FLOAT;
using RowTableTest::NONE;

// Builds 53 rows: 34 from the seventeen setter and getter pairs, two for the range, four for the
// flips, four for blur and rotate, and nine listed singly. The blocks are appended in registration
// order, so a new row has to go into the block where its registration falls.
std::vector<Row> converterRows() {
    std::vector<Row> rows;
    // Parameter pairs, setter first: getter name and result.
    const struct {
        // The getter is spelled out because the setter's name does not give it: setGPUCompression
        // pairs with isGPUCompression, while setWidth pairs with getWidth. Both read back as int,
        // not bool.
        const char *setter;
        const char *getter;
        ExternTypeId result;
    } pairs[] = {
        {"setType", "getType", INT},
        {"setFormat", "getFormat", INT},
        {"setResolutionMode", "getResolutionMode", INT},
        {"setResizeFilter", "getResizeFilter", INT},
        {"setWidth", "getWidth", INT},
        {"setHeight", "getHeight", INT},
        {"setDepth", "getDepth", INT},
        {"setFileCompression", "getFileCompression", INT},
        {"setCompressionQuality", "getCompressionQuality", INT},
        {"setGPUCompression", "isGPUCompression", INT},
        {"setMipmapsMode", "getMipmapsMode", INT},
        {"setMipmapsGamma", "getMipmapsGamma", FLOAT},
        {"setMipmapsFilterIntensity", "getMipmapsFilterIntensity", FLOAT},
        {"setMipmapsFilterRadius", "getMipmapsFilterRadius", FLOAT},
        {"setMipmapsSharpOnlyLightness", "isMipmapsSharpOnlyLightness", INT},
        {"setGGXMipmapsQuality", "getGGXMipmapsQuality", INT},
        {"setRangeMode", "getRangeMode", INT},
    };
    for (const auto &pair : pairs) {
        rows.push_back({pair.setter, 1, "", NONE});
        rows.push_back({pair.getter, 0, "", pair.result});
    }
    // The range rows break the pair pattern: the getter comes first, and each takes one argument
    // more than a plain getter or setter. The result identity is a const reference to dvec4, not a
    // dvec4 by value.
    rows.push_back({"getRange", 1, "", ExternTypeId::get<const Math::dvec4 &>()});
    rows.push_back({"setRange", 2, "", NONE});
    for (const char *flag : {"FlipX", "FlipY"}) {
        rows.push_back({std::string("set") + flag, 1, "", NONE});
        rows.push_back({std::string("is") + flag, 0, "", INT});
    }
    for (const char *value : {"Blur", "Rotate"}) {
        rows.push_back({std::string("set") + value, 1, "", NONE});
        rows.push_back({std::string("get") + value, 0, "", INT});
    }
    std::vector<Row> rest = {
        {"getInvertChannel", 1, "", INT},
        {"setInvertChannel", 2, "", NONE},
        {"reset", 0, "", NONE},
        {"copy", 1, "", NONE},
        {"clone", 0, "", ExternTypeId::get<ImageConverter *>()},
        {"load", 1, "", INT},
        {"save", 1, "", INT},
        {"updateParameters", 1, "", NONE},
        {"runCpu", 1, "", INT},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

TEST(ImageConverterClass, RecordInRegistrationOrder) {
    Interpreter interpreter;
    const int dir = interpreter.findExternClass("Dir");
    EXPECT_EQ(interpreter.findExternClass("ImageConverter"), dir + 20);
    EXPECT_EQ(interpreter.findExternClass(ExternTypeId::get<ImageConverter *>()), dir + 20);
    ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass("ImageConverter"));
    ASSERT_EQ(record->get_num_constructors(), 1);
    EXPECT_EQ(record->get_constructor_num_args(0), 0);
    const std::vector<Row> rows = converterRows();
    // Checks the hand-built table itself, so a name dropped from one of its lists shows up here,
    // apart from a mismatch with the record.
    EXPECT_EQ(rows.size(), 53u);
    RowTableTest::expectRows(record, rows);
}

// clone() results belong to the script: each goes with its last reference,
// so a loop of clones reuses the record's entries; a kept clone stays
// until its variable lets it go.
TEST(ImageConverterClass, ClonesAreScriptOwned) {
    // churn sets a width of 64 and tests it on each clone, so a clone that lost its parameters
    // makes it return 0 and fail the check for 64. Its last line reads the width from a clone that
    // no variable names.
    ScriptSession session(
        "ImageConverter kept;\n"
        "int churn() {\n"
        "    ImageConverter c = new ImageConverter();\n"
        "    c.setWidth(64);\n"
        "    for (int i = 0; i < 100000; i++) {\n"
        "        ImageConverter d = c.clone();\n"
        "        if (d.getWidth() != 64) return 0;\n"
        "    }\n"
        "    return c.clone().getWidth();\n"
        "}\n"
        "int keep() { ImageConverter c = new ImageConverter(); kept = c.clone(); return kept.getWidth(); }\n"
        "int drop() { kept = 0; return 1; }\n");
    ExternClassBase *record = session.record("ImageConverter");
    auto live = [record] { return CoreScriptsTest::liveObjects(record); };
    EXPECT_EQ(session.call("churn"), "64");
    EXPECT_LE(record->get_num_objects(), 5);
    // At most the values that churn's frame slots still hold: c, the last d
    // and the last clone.
    const int before = live();
    EXPECT_LE(before, 3);
    EXPECT_EQ(session.call("keep"), "1");
    // The count is a lower bound because keep also makes the converter it clones, and a frame slot
    // may still hold that one. The figure is saved so that the check after drop can ask for
    // exactly one less, the kept clone.
    const int kept = live();
    EXPECT_GE(kept, before + 1);
    EXPECT_EQ(session.call("drop"), "1");
    EXPECT_EQ(live(), kept - 1);
}

}  // namespace

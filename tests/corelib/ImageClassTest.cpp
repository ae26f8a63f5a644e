// The Image record: its two constructors and every row in registration
// order with argument count, default text and result identity; and images
// that scripts make and drop, seen from the record's tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "image/Image.h"
#include "script/runtime/Interpreter.h"
#include "tests/corelib/support/LiveObjects.h"
#include "tests/corelib/support/RowTable.h"
#include "tests/corelib/support/ScriptSession.h"

using namespace Orvanel;
using RowTableTest::Row;
using ScriptSessionTest::ScriptSession;

namespace {

using RowTableTest::INT;
using RowTableTest::BOOL;
using RowTableTest::FLOAT;
using RowTableTest::NONE;
using RowTableTest::CHARS;
const ExternTypeId U64 = ExternTypeId::get<uint64_t>();
const ExternTypeId VEC4 = ExternTypeId::get<Math::vec4>();

// Each text holds one entry per argument, split by commas, and an empty entry means no default.
// SET_2D splits into six: three empty, then 0.0f, 0.0f and 1.0f, which fits the six-argument
// set2D. SET_3 has one more empty entry for seven arguments and SET_CUBE_ARRAY two more for eight.
// A missing comma would shift the defaults to the wrong arguments.
const char *const SET_2D = ",,,0.0f,0.0f,1.0f";
const char *const SET_3 = ",,,,0.0f,0.0f,1.0f";
const char *const SET_CUBE_ARRAY = ",,,,,0.0f,0.0f,1.0f";

// Builds the expected table in pieces, which must be joined in registration order. Each row gives
// name, argument count, default text and result. Overloads are separate rows under one name, and
// their order counts too: load comes with one argument and then two, while save comes the other
// way round.
std::vector<Row> imageRows() {
    std::vector<Row> rows = {
        {"create2D", 6, ",,,1,true,true", INT},
        {"create3D", 7, ",,,,1,true,true", INT},
        {"createCube", 6, ",,,1,true,true", INT},
        {"create2DArray", 7, ",,,,1,true,true", INT},
        {"createCubeArray", 7, ",,,,1,true,true", INT},
        {"create3DTurbulence", 4, "", NONE},
        {"allocData", 1, "true", INT},
        {"clearData", 0, "", NONE},
        {"info", 1, "", INT},
        {"load", 1, "", INT},
        {"load", 2, "", INT},
        {"save", 2, "", INT},
        {"save", 1, "", INT},
        {"clear", 0, "", NONE},
        {"isLoaded", 0, "", BOOL},
        {"getType", 0, "", INT},
        {"getTypeName", 0, "", CHARS},
        {"is2DType", 0, "", BOOL},
        {"is3DType", 0, "", BOOL},
        {"isCubeType", 0, "", BOOL},
        {"isArrayType", 0, "", BOOL},
        {"getFormat", 0, "", INT},
        {"getFormatName", 0, "", CHARS},
    };
    // These queries share one shape, no arguments and a bool result, so just the names are listed.
    // Their order in the braces is the order of the rows, and they must land between getFormatName
    // and getNumChannels.
    for (const char *name : {"isRawFormat", "isUCharFormat", "isUShortFormat", "isHalfFormat", "isFloatFormat",
                             "isCombinedFormat", "isCompressedFormat"})
        rows.push_back({name, 0, "", BOOL});
    std::vector<Row> more = {
        {"getNumChannels", 0, "", INT},
        {"getPixelSize", 0, "", INT},
        {"getPixelsSize", 0, "", U64},
        {"getBlockSize", 0, "", INT},
        {"setFileCompression", 1, "", NONE},
        {"getFileCompression", 0, "", INT},
        {"getWidth", 0, "", INT},
        {"getWidth", 1, "", INT},
        {"getHeight", 0, "", INT},
        {"getHeight", 1, "", INT},
        {"getDepth", 0, "", INT},
        {"getDepth", 1, "", INT},
        {"hasMipmaps", 0, "", BOOL},
        {"getNumMipmaps", 0, "", INT},
        {"getNumLayers", 0, "", INT},
        {"getNumFaces", 0, "", INT},
        {"getNumPixels", 0, "", U64},
        {"getOffset", 1, "", U64},
        {"getSize", 0, "", U64},
        {"getSize", 1, "", U64},
        {"getStride", 1, "0", U64},
        {"getDepthStride", 1, "0", U64},
        {"setChannelInt", 2, "", INT},
        {"setChannelFloat", 2, "", INT},
        {"swapChannels", 2, "", INT},
        {"assignFrom", 1, "", NONE},
        {"resizeFrom", 2, ",IMAGE_FILTER_LINEAR", INT},
        {"copy", 2, "", INT},
        {"copy", 3, "", INT},
        {"copy", 8, ",,,,,,,false", INT},
        {"copyFast", 7, "", INT},
        {"blend", 9, ",,,,,,,1.0f,false", INT},
        {"compare", 8, ",,,,,,,0", INT},
        {"resize", 3, ",,IMAGE_FILTER_LINEAR", INT},
        {"rotate", 1, "", INT},
        {"blur", 3, ",1.0f,0", INT},
        {"sharpen", 5, ",,1.0f,true,0", INT},
        {"extrude", 1, "", INT},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    for (const char *name : {"normalize", "flipX", "flipY", "flipCubemapX", "flipCubemapY", "flipCubemapZ", "sign",
                             "invert"})
        rows.push_back({name, 0, "", INT});
    // The vector is used a second time, and the assignment discards what it held. The first batch
    // has to be copied into rows before this point, or its entries from getNumChannels to extrude
    // would be lost.
    more = {
        {"invertChannel", 1, "", INT},
        {"calcRange", 1, "", NONE},
        {"calcRange", 4, "", NONE},
        {"changeRange", 1, "", NONE},
        {"changeRange", 4, "", NONE},
        {"normalizeRange", 1, "", NONE},
        {"createMipmaps", 2, "IMAGE_FILTER_LINEAR,1.0f", INT},
        {"createMipmapsCubeGGX", 1, "", INT},
        {"removeMipmaps", 0, "", INT},
        {"combineMipmaps", 0, "", INT},
        {"decombineMipmaps", 0, "", INT},
        {"convertToType", 1, "", INT},
        {"convertToFormat", 1, "", INT},
        {"decombine", 0, "", INT},
        {"combine", 1, "-1", INT},
        {"decompress", 0, "", INT},
        {"compress", 1, "-1", INT},
        {"swap", 1, "", NONE},
        {"get", 2, "", NONE},
        {"set", 2, "", NONE},
        {"get8F", 2, "", NONE},
        {"get8F", 1, "", FLOAT},
        {"get16F", 2, "", NONE},
        {"get16F", 1, "", FLOAT},
        {"get32F", 2, "", NONE},
        {"get32F", 1, "", FLOAT},
        {"set2D", 3, "", NONE},
        {"set2D", 6, SET_2D, NONE},
        {"get2D", 2, "", VEC4},
        {"set3D", 4, "", NONE},
        {"set3D", 7, SET_3, NONE},
        {"get3D", 3, "", VEC4},
        {"setCube", 4, "", NONE},
        {"setCube", 7, SET_3, NONE},
        {"getCube", 3, "", VEC4},
        {"getCube", 1, "", VEC4},
        {"set2DArray", 4, "", NONE},
        {"set2DArray", 7, SET_3, NONE},
        {"get2DArray", 3, "", VEC4},
        {"setCubeArray", 5, "", NONE},
        {"setCubeArray", 8, SET_CUBE_ARRAY, NONE},
        {"getCubeArray", 4, "", VEC4},
        {"getCubeArray", 2, "", VEC4},
        {"getPixels", 1, "", NONE},
        {"setPixels", 1, "", NONE},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// The class's place is taken relative to Dir, so classes registered ahead of Dir can change
// without touching this test, while one inserted between Dir and Image breaks it. Lookup by name
// and by the Image pointer type must reach the same place.
TEST(ImageClass, RecordInRegistrationOrder) {
    Interpreter interpreter;
    const int dir = interpreter.findExternClass("Dir");
    EXPECT_EQ(interpreter.findExternClass("Image"), dir + 19);
    EXPECT_EQ(interpreter.findExternClass(ExternTypeId::get<Image *>()), dir + 19);
    ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass("Image"));
    // Stops the test on a wrong count, since the next lines ask for constructors 0 and 1 by index.
    ASSERT_EQ(record->get_num_constructors(), 2);
    EXPECT_EQ(record->get_constructor_num_args(0), 0);
    EXPECT_EQ(record->get_constructor_num_args(1), 1);
    EXPECT_STREQ(record->get_constructor_defaults(1).get(), "");
    RowTableTest::expectRows(record, imageRows());
}

// Overloads resolve by argument count first, then to the first row with a
// default text: four and five arguments reach the four-float set2D.
TEST(ImageClass, OverloadsByArgumentCount) {
    Interpreter interpreter;
    ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass("Image"));
    // Resolves in two steps: get_function turns name and count into a row index, and
    // get_function_info reads that row. The answer is written as name/count, such as set2D/6,
    // because the name alone would not tell overloads apart.
    auto rowOf = [&](const char *name, int numArgs) {
        const ExternClassFunctionInfo &row = record->get_function_info(record->get_function(name, numArgs));
        return std::string(row.name.get()) + "/" + std::to_string(row.num_args);
    };
    // An exact count wins even where defaults would also fit: the six-argument set2D has defaults
    // for its last three, yet three arguments pick the three-argument row.
    EXPECT_EQ(rowOf("set2D", 3), "set2D/3");
    EXPECT_EQ(rowOf("set2D", 4), "set2D/6");
    EXPECT_EQ(rowOf("set2D", 5), "set2D/6");
    EXPECT_EQ(rowOf("setCubeArray", 6), "setCubeArray/8");
    EXPECT_EQ(rowOf("save", 1), "save/1");
    EXPECT_EQ(rowOf("getStride", 0), "getStride/1");
    EXPECT_EQ(rowOf("copy", 7), "copy/8");
}

// Images made and dropped in a loop go with their last reference, so the
// record's entries are reused; one that a variable keeps stays until the
// variable lets it go.
TEST(ImageClass, DroppedImagesAreDeleted) {
    // The variable kept is global, so what it holds outlives a call, while churn's image is a
    // local made anew on each turn. keep makes two images, one as the argument of the other, and
    // stores the outer one.
    ScriptSession session(
        "Image kept;\n"
        "int churn() {\n"
        "    for (int i = 0; i < 100000; i++) {\n"
        "        Image image = new Image();\n"
        "        image.create2D(4, 4, IMAGE_FORMAT_RGBA8);\n"
        "    }\n"
        "    return 1;\n"
        "}\n"
        "int keep() { kept = new Image(new Image()); return 1; }\n"
        "int drop() { kept = 0; return 1; }\n");
    ExternClassBase *record = session.record("Image");
    auto live = [record] { return CoreScriptsTest::liveObjects(record); };
    EXPECT_EQ(session.call("churn"), "1");
    // The bound is on the record's entries: churn made 100000 images, so a table that grew by one
    // for each would be far above 3.
    EXPECT_LE(record->get_num_objects(), 3);
    // At most the last loop image, which its frame slot may still hold.
    const int before = live();
    EXPECT_LE(before, 1);
    EXPECT_EQ(session.call("keep"), "1");
    // The count is exact although keep makes two images, so the argument image must not stay
    // behind as an extra one.
    EXPECT_EQ(live(), before + 1);
    EXPECT_EQ(session.call("drop"), "1");
    EXPECT_EQ(live(), before);
}

}  // namespace

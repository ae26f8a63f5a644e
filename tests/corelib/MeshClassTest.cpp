// Mesh as registered: its class index, the two constructors, the 134 rows
// in registration order with their argument counts and default texts, and
// the two orthoTangent globals right after the core library's first global.
#include <gtest/gtest.h>

#include <string>

#include "geometry/Mesh.h"
#include "script/binding/ExternClass.h"
#include "script/library/BuiltinLibrary.h"
#include "script/runtime/Interpreter.h"

using namespace Orvanel;

namespace {

// Holds the script-facing function table of Mesh against a hand-written copy. The first test walks
// ROWS and the class record side by side by index, so a row's position in the array is as much an
// expected value as its name, argument count and default text. Each row is then looked up by name
// and count, which must lead back to the same index. The second test leaves the class and pins
// where neighbouring global functions sit. Each test builds its own Interpreter, so the tests
// share nothing but the constant table.
struct MeshRow {
    const char *name;
    int numArgs;
    const char *defaults;
};

// A default text has one comma-separated slot per argument, and an empty slot means that argument
// must be passed. ",-1" for optimizeIndices leaves the first argument without a default and gives
// -1 to the second, while the six commas of getIntersection make seven slots with only the last
// one filled. An empty text means no argument has a default. Overloads are separate rows under one
// name, such as createNormals with 0 to 3 arguments, and they need not be sorted by count:
// setBoundBox lists 2 before 1.
const MeshRow ROWS[] = {
    {"assignFrom", 1, ""}, {"info", 1, ""}, {"load", 1, ""},
    {"save", 1, ""}, {"clear", 0, ""}, {"flipYZ", 1, "-1"},
    {"flipTangent", 1, "-1"}, {"createBounds", 1, "-1"}, {"removeIndices", 1, "-1"},
    {"createIndices", 1, "-1"}, {"optimizeIndices", 2, ",-1"}, {"createTangents", 2, "-1,-1"},
    {"createNormals", 0, ""}, {"createNormals", 1, ""}, {"createNormals", 2, ""},
    {"createNormals", 3, ""}, {"getNumBones", 0, ""}, {"findBone", 1, ""},
    {"addBone", 2, "0,-1"}, {"setBoneName", 2, ""}, {"getBoneName", 1, ""},
    {"setBoneParent", 2, ""}, {"getBoneParent", 1, ""}, {"setBoneTransform", 2, ""},
    {"getBoneTransform", 1, ""}, {"setBoneTransforms", 3, "[],-1,0"}, {"getBoneTransforms", 3, "[],-1,0"},
    {"getNumAnimations", 0, ""}, {"findAnimation", 1, ""}, {"sortAnimations", 0, ""},
    {"addAnimation", 1, "0"}, {"setAnimationName", 2, ""}, {"getAnimationName", 1, ""},
    {"setAnimationBones", 2, ",[]"}, {"getAnimationBones", 2, ",[]"}, {"setNumAnimationFrames", 2, ""},
    {"getNumAnimationFrames", 1, ""}, {"setAnimationFrame", 3, ",,[]"}, {"getAnimationFrame", 3, ",,[]"},
    {"setAnimationFrame", 5, ",,[],[],[]"}, {"getAnimationFrame", 5, ",,[],[],[]"}, {"getNumSurfaces", 0, ""},
    {"findSurface", 1, ""}, {"sortSurfaces", 0, ""}, {"addSurface", 1, "0"},
    {"setSurfaceName", 2, ""}, {"getSurfaceName", 1, ""}, {"setSurfaceLightmapUVChannel", 2, ""},
    {"getSurfaceLightmapUVChannel", 1, ""}, {"setSurfaceLightmapResolution", 2, ""}, {"getSurfaceLightmapResolution", 1, ""},
    {"setNumSurfaceTargets", 2, ""}, {"getNumSurfaceTargets", 1, ""}, {"setSurfaceTargetName", 3, ""},
    {"getSurfaceTargetName", 2, ""}, {"findSurfaceTarget", 2, ""}, {"createIntersection", 1, "-1"},
    {"getIntersection", 7, ",,,,,,0"}, {"setSurfaceTransform", 3, ",-1,-1"}, {"addMeshSurface", 4, ",,,-1"},
    {"addEmptySurface", 3, ""}, {"addSurfaceTarget", 2, ",0"}, {"addBoxSurface", 2, ""},
    {"addPlaneSurface", 4, ""}, {"addSphereSurface", 4, ""}, {"addCapsuleSurface", 5, ""},
    {"addCylinderSurface", 5, ""}, {"addPrismSurface", 5, ""}, {"addIcosahedronSurface", 2, ""},
    {"addDodecahedronSurface", 2, ""}, {"getNumCVertex", 1, ""}, {"getNumTVertex", 1, ""},
    {"remapCVertex", 1, ""}, {"setNumWeights", 2, ""}, {"getNumWeights", 1, ""},
    {"setWeightCount", 3, ""}, {"getWeightCount", 2, ""}, {"setWeightBones", 3, ""},
    {"getWeightBones", 2, ""}, {"setWeightWeights", 3, ""}, {"getWeightWeights", 2, ""},
    {"setNumVertex", 3, ",,0"}, {"getNumVertex", 2, ",0"}, {"addVertex", 3, ",,0"},
    {"setVertex", 4, ",,,0"}, {"getVertex", 3, ",,0"}, {"setNumTexCoords0", 2, ""},
    {"getNumTexCoords0", 1, ""}, {"addTexCoord0", 2, ""}, {"setTexCoord0", 3, ""},
    {"getTexCoord0", 2, ""}, {"setNumTexCoords1", 2, ""}, {"getNumTexCoords1", 1, ""},
    {"addTexCoord1", 2, ""}, {"setTexCoord1", 3, ""}, {"getTexCoord1", 2, ""},
    {"setNumNormals", 3, ",,0"}, {"getNumNormals", 2, ",0"}, {"addNormal", 3, ",,0"},
    {"setNormal", 4, ",,,0"}, {"getNormal", 3, ",,0"}, {"setNumTangents", 3, ",,0"},
    {"getNumTangents", 2, ",0"}, {"addTangent", 3, ",,0"}, {"setTangent", 4, ",,,0"},
    {"getTangent", 3, ",,0"}, {"setNumColors", 2, ""}, {"getNumColors", 1, ""},
    {"addColor", 2, ""}, {"setColor", 3, ""}, {"getColor", 2, ""},
    {"setNumCIndices", 2, ""}, {"getNumCIndices", 1, ""}, {"addCIndex", 2, ""},
    {"setCIndex", 3, ""}, {"getCIndex", 2, ""}, {"setNumTIndices", 2, ""},
    {"getNumTIndices", 1, ""}, {"addTIndex", 2, ""}, {"setTIndex", 3, ""},
    {"getTIndex", 2, ""}, {"setNumIndices", 2, ""}, {"getNumIndices", 1, ""},
    {"addIndex", 2, ""}, {"setIndex", 3, ""}, {"getIndex", 2, ""},
    {"getBoundBox", 0, ""}, {"getBoundBox", 1, ""}, {"getBoundSphere", 0, ""},
    {"getBoundSphere", 1, ""}, {"setBoundBox", 2, ""}, {"setBoundBox", 1, ""},
    {"setBoundSphere", 2, ""}, {"setBoundSphere", 1, ""},
};

// The position checks come first because later ones use the index found here to fetch the record.
TEST(MeshClass, RowsInRegistrationOrderWithTheirTexts) {
    Interpreter interpreter;
    const int index = interpreter.findExternClass("Mesh");
    // Measured from Dir, not from zero, so classes added ahead of Dir do not disturb this check,
    // while one added between Dir and Mesh does.
    EXPECT_EQ(index, interpreter.findExternClass("Dir") + 13);
    // The lookup by C++ type is keyed on the pointer type Mesh * and must agree with the lookup by
    // script name.
    EXPECT_EQ(interpreter.findExternClass(ExternTypeId::get<Mesh *>()), index);
    ExternClassBase *record = interpreter.getExternClass(index);
    // Stops the test on a mismatch, since the next two lines read constructors 0 and 1 by index.
    ASSERT_EQ(record->get_num_constructors(), 2);
    EXPECT_EQ(record->get_constructor_num_args(0), 0);
    EXPECT_EQ(record->get_constructor_num_args(1), 1);
    // Also a stop: the loop below indexes both the record and ROWS up to 133, so a shorter table
    // must not get that far. A new Mesh function needs this count, the loop bound and ROWS changed
    // together.
    ASSERT_EQ(record->get_num_functions(), 134);
    for (int i = 0; i < 134; i++) {
        const MeshRow &row = ROWS[i];
        // Names the row in the failure output, which helps most when an inserted row shifts all
        // the later ones.
        SCOPED_TRACE(row.name);
        const ExternClassFunctionInfo &info = record->get_function_info(i);
        // Compares characters, as both sides are plain C strings and comparing the pointers would
        // say nothing.
        EXPECT_STREQ(info.name.get(), row.name) << i;
        EXPECT_EQ(record->get_function_num_args(i), row.numArgs) << i;
        EXPECT_STREQ(info.getDefaults().get(), row.defaults) << i;
        // Found by name and argument count: overloads differ in their counts.
        EXPECT_EQ(record->get_function(row.name, row.numArgs), i);
    }
}

TEST(MeshClass, OrthoTangentFollowsTheFirstCoreGlobal) {
    Interpreter interpreter;
    const int first = interpreter.get_extern_function("isAbsolute");
    // The core library's globals are numbered straight after the built-in functions, so its first
    // one has the index NUM_FUNCTIONS.
    EXPECT_EQ(first, Builtin::NUM_FUNCTIONS);
    // Both overloads share a name, so the argument count 2 or 3 picks which one is meant.
    EXPECT_EQ(interpreter.get_extern_function("orthoTangent", 2, 0), first + 1);
    EXPECT_EQ(interpreter.get_extern_function("orthoTangent", 3, 0), first + 2);
    // Closes the range from the other side: with re_match right behind, no further global can slip
    // in after the two overloads.
    EXPECT_STREQ(interpreter.get_extern_function_name(first + 3).get(), "re_match");
}

}  // namespace

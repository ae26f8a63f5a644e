// The format dispatch: which reader or writer an extension reaches, that the
// mesh is emptied first whatever happens, and that only OBJ is written.
#include "tests/geometry/MeshFileTestSupport.h"

namespace MeshTest {
namespace {

class MeshFileDispatch : public testing::Test {
protected:
    ScratchDir dir;
};

// A missing file tells which reader was reached by that reader's message.
TEST_F(MeshFileDispatch, LoadReachesTheReaderOfTheExtension) {
    struct Case {
        const char *file;
        const char *reader;  // the reader whose "can't open" message shows, or none
    } cases[] = {{"Model.OBJ", "MeshFileOBJ"}, {"model.obj", "MeshFileOBJ"},   {"model.Obj.bak", nullptr},
                 {"models.old/box", nullptr},  {"walk.SANIM", "MeshFileSMESH"}, {"body.smesh", "MeshFileSMESH"},
                 {"legacy.mesh", "MeshFileMESH"}, {"cloud.ply", "MeshFilePLY"}, {"scene.dae", "MeshFileDAE"},
                 {"noextension", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name = dir(c.file);
        Mesh mesh;
        addFan(mesh, "old", 3);
        int result = -1;
        const std::string printed = captureLog([&] { result = mesh.load_file_format(name.c_str()); });
        // The COLLADA reader's document reports the file first.
        const std::string document = strcmp(c.file, "scene.dae") == 0 ? "Xml::load(): can't open \"" + name + "\" file\n" : "";
        EXPECT_EQ(printed, c.reader ? document + c.reader + "::load(): can't open \"" + name + "\" file\n" : "");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(mesh.surfaces.size() + mesh.bones.size(), 0);
    }
    writeFile(dir("Model.OBJ"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    Mesh mesh;
    ASSERT_EQ(mesh.load_file_format(dir("Model.OBJ").c_str()), 1);
    EXPECT_EQ(text(mesh.surfaces[0].name), "Model.OBJ");
}

TEST_F(MeshFileDispatch, OnlyObjIsWritten) {
    Mesh mesh;
    addFan(mesh, "fan", 4);
    for (const char *file : {"out.ply", "out.dae", "out.smesh", "out.mesh", "out.anim", "out"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.save_file_format(dir(file).c_str()), 0); }), "");
        EXPECT_FALSE(fileExists(dir(file)));
    }
    ASSERT_EQ(mesh.save_file_format(dir("out.Obj").c_str()), 1);
    EXPECT_EQ(readFile(dir("out.Obj")).substr(0, 21), "# Orvanel OBJ export\n");
    EXPECT_EQ(mesh.surfaces.size(), 1);
}

}  // namespace
}  // namespace MeshTest

// Mesh::load, save and info and the constructor with a file name: the
// choice by extension, the fallback to the dispatch, the stacked messages,
// and that a failed load leaves nothing of the earlier mesh.
#include <memory>

#include "tests/geometry/MeshFileTestSupport.h"

namespace MeshTest {
namespace {

class MeshFileEntry : public testing::Test {
protected:
    ScratchDir dir;
};

Mesh triangleMesh() {
    Mesh mesh;
    addFan(mesh, "tri", 3);
    mesh.createBounds(-1);
    return mesh;
}

// Upper-case native extensions are native; a dot only in a folder name is no
// extension at all.
TEST_F(MeshFileEntry, ExtensionPicksTheFormat) {
    const Mesh mesh = triangleMesh();
    for (const char *file : {"a.MESH", "b.Mesh", "c.mesh"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(mesh.save(dir(file).c_str()), 1);
        EXPECT_EQ(readFile(dir(file)).substr(0, 4), "ms12");
        Mesh loaded;
        ASSERT_EQ(loaded.load(dir(file).c_str()), 1);
        EXPECT_EQ(loaded.surfaces.size(), 1);
        Mesh info;
        ASSERT_EQ(info.info(dir(file).c_str()), 1);
        EXPECT_EQ(info.surfaces[0].targets[0].vertices.size(), 0);
    }
    ASSERT_EQ(mesh.save(dir("d.ANIM").c_str()), 1);
    EXPECT_EQ(readFile(dir("d.ANIM")).substr(0, 4), "an10");

    mkdir(dir("models.old").c_str(), 0700);
    const std::string plain = dir("models.old/cube");
    Mesh other = triangleMesh();
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(other.save(plain.c_str()), 0); }), "Mesh::save(): unknown format of \"" + plain + "\" file\n");
    EXPECT_FALSE(fileExists(plain));
    writeFile(plain, readFile(dir("c.mesh")));
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(other.load(plain.c_str()), 0); }), "Mesh::load(): unknown format of \"" + plain + "\" file\n");
    EXPECT_EQ(other.surfaces.size(), 0);
    other.assignFrom(triangleMesh());
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(other.info(plain.c_str()), 0); }), "Mesh::info(): unknown format of \"" + plain + "\" file\n");
    EXPECT_EQ(other.surfaces.size(), 0);
}

// Messages stack: the native reader's, the dispatch's reader's, then the
// entry point's own.
TEST_F(MeshFileEntry, FailuresStackTheirMessages) {
    const Mesh mesh = triangleMesh();
    const std::string anim = dir("bad.anim");
    writeFile(anim, "xyzw" + std::string(60, '\0'));
    Mesh target = triangleMesh();
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(target.load(anim.c_str()), 0); }),
              "Mesh::info_anim(): wrong first magic 0x777a7978 in \"" + anim + "\" file\nMesh::load(): unknown format of \"" + anim +
                  "\" file\n");
    EXPECT_EQ(target.surfaces.size(), 0);

    const std::string legacy = dir("old.mesh");
    writeFile(legacy, "mi02" + std::string(60, '\0'));
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(target.load(legacy.c_str()), 0); }),
              "MeshFileMESH::load(): unknown magic 0x3230696d in \"" + legacy + "\" file\nMesh::load(): unknown format of \"" + legacy +
                  "\" file\n");

    const std::string blocked = dir("missing/x.mesh");
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.save(blocked.c_str()), 0); }),
              "Mesh::save_mesh(): can't create \"" + blocked + "\" file\nMesh::save(): unknown format of \"" + blocked + "\" file\n");
    const std::string ply = dir("out.ply");
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.save(ply.c_str()), 0); }), "Mesh::save(): unknown format of \"" + ply + "\" file\n");
    EXPECT_FALSE(fileExists(ply));
}

// OBJ is loaded and saved through the dispatch but has no header to inspect.
TEST_F(MeshFileEntry, ObjLoadsButHasNoInfo) {
    const std::string obj = dir("tri.obj");
    ASSERT_EQ(triangleMesh().save(obj.c_str()), 1);
    Mesh mesh;
    ASSERT_EQ(mesh.load(obj.c_str()), 1);
    EXPECT_EQ(mesh.surfaces.size(), 1);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.info(obj.c_str()), 0); }), "Mesh::info(): unknown format of \"" + obj + "\" file\n");
    EXPECT_EQ(mesh.surfaces.size(), 0);
}

// A valid file after a failed load yields exactly the file; the constructor
// with a name loads, and a missing file leaves an empty mesh.
TEST_F(MeshFileEntry, LoadAfterFailureAndConstructor) {
    Mesh mesh = triangleMesh();
    mesh.addBone("hip");
    const std::string good = dir("good.mesh");
    ASSERT_EQ(mesh.save(good.c_str()), 1);
    Mesh saved(good.c_str());
    const std::string broken = dir("broken.mesh");
    std::string bytes = readFile(good);
    bytes[bytes.size() - 1] = 'x';
    writeFile(broken, bytes);
    Mesh target = triangleMesh();
    captureLog([&] { EXPECT_EQ(target.load(broken.c_str()), 0); });
    EXPECT_EQ(target.bones.size() + target.surfaces.size(), 0);
    ASSERT_EQ(target.load(good.c_str()), 1);
    expectSameMesh(target, saved);
    EXPECT_EQ(text(saved.bones[0].name), "hip");

    const std::string missing = dir("none.mesh");
    std::unique_ptr<Mesh> absent;
    EXPECT_EQ(captureLog([&] { absent = std::make_unique<Mesh>(missing.c_str()); }),
              "Mesh::load_mesh(): can't open \"" + missing + "\" file\nMeshFileMESH::load(): can't open \"" + missing +
                  "\" file\nMesh::load(): unknown format of \"" + missing + "\" file\n");
    EXPECT_EQ(absent->surfaces.size(), 0);
}

}  // namespace
}  // namespace MeshTest

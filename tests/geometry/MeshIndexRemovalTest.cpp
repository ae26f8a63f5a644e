// Expanding indexed data back to corners, and the TVertex-to-CVertex map.
#include "tests/geometry/MeshTestSupport.h"

namespace {

using namespace MeshTest;

// Expands indexed surfaces with removeIndices and compares the arrays with a copy taken earlier or
// with values traced by hand. Expansion writes one element per corner: cindices pick vertices and
// weights, tindices pick colours and texture coordinates. The cube goes through createIndices,
// removeIndices and createIndices again, which must restore first the given corners and then the
// shared counts. Failed calls are held against a copy of the damaged mesh, and getTVertexToCVertex
// is checked on two index lists read corner by corner.
TEST(MeshIndexRemovalTest, RemoveAndReweldTheCube) {
    Mesh mesh;
    addCornerCube(mesh, "cube");
    const Mesh given(mesh);
    ASSERT_EQ(mesh.createIndices(-1), 1);
    ASSERT_EQ(mesh.removeIndices(-1), 1);
    const Mesh::Surface &cube = mesh.surfaces[0];
    // Six faces of two triangles with three corners each make 36.
    EXPECT_EQ(cube.targets[0].vertices.size(), 36);
    EXPECT_EQ(cube.targets[0].normals.size(), 36);
    EXPECT_EQ(cube.texcoords_0.size(), 36);
    EXPECT_EQ(cube.cindices.size(), 0);
    EXPECT_EQ(cube.tindices.size(), 0);
    EXPECT_EQ(cube.weights.size() + cube.texcoords_1.size() + cube.colors.size() + cube.targets[0].tangents.size(), 0)
        << "absent attributes stay absent";
    // Each corner is back to what it was given as.
    const Mesh::Surface &before = given.surfaces[0];
    EXPECT_TRUE(sameBytes(cube.targets[0].vertices, before.targets[0].vertices));
    EXPECT_TRUE(sameBytes(cube.targets[0].normals, before.targets[0].normals));
    EXPECT_TRUE(sameBytes(cube.texcoords_0, before.texcoords_0));

    ASSERT_EQ(mesh.createIndices(-1), 1);
    EXPECT_EQ(cube.targets[0].vertices.size(), 8);
    // Each of the 8 positions is shared by three faces and splits into three TVertices, 8 * 3 =
    // 24.
    EXPECT_EQ(cube.texcoords_0.size(), 24);
    EXPECT_EQ(cube.cindices.size(), 36);
}

// Each list expands its own space: morph targets and weights with cindices,
// every TVertex array with tindices; an empty list leaves its space alone.
TEST(MeshIndexRemovalTest, EachListExpandsItsOwnSpace) {
    Mesh mesh;
    int s = mesh.addSurface();
    int morph = mesh.addSurfaceTarget(s);
    // Taken after the surface exists, because appending another surface could move the storage and
    // leave this reference dangling.
    Mesh::Surface &surface = mesh.surfaces[s];
    for (int i = 0; i < 3; i++) {
        mesh.addVertex(v3(static_cast<float>(i), 0, 0), s);
        mesh.addVertex(v3(static_cast<float>(i), 1, 0), s, morph);
        surface.weights.append(weightOf({static_cast<int16_t>(i)}));
    }
    for (int i = 0; i < 2; i++) {
        // Red is 0 in colour 0 and 255 in colour 1, so the byte tells which TVertex a corner
        // received.
        mesh.addColor(vec4{{{static_cast<float>(i), 0, 0, 1}}}, s);
        mesh.addTexCoord1(v2(static_cast<float>(i), 0), s);
    }
    // Corner 0 takes vertex 2, which is (2, 1, 0) in the morph target, and corner 1 takes weight
    // 1. Four corners are not a whole number of triangles, yet the call succeeds.
    for (int c : {2, 1, 0, 2}) mesh.addCIndex(c, s);
    // Corner 2 takes colour 0 and corner 3 colour 1, hence red 0 and then 255 below.
    for (int t : {1, 1, 0, 1}) mesh.addTIndex(t, s);
    ASSERT_EQ(mesh.removeIndices(s), 1);
    ASSERT_EQ(surface.targets[1].vertices.size(), 4);
    EXPECT_EQ(surface.targets[1].vertices[0].x, 2.0f);
    EXPECT_EQ(surface.targets[1].vertices[0].y, 1.0f);
    ASSERT_EQ(surface.weights.size(), 4);
    EXPECT_EQ(surface.weights[1].bones[0], 1);
    ASSERT_EQ(surface.colors.size(), 4);
    EXPECT_EQ(surface.colors[2].r, 0);
    EXPECT_EQ(surface.colors[3].r, 255);
    EXPECT_EQ(surface.texcoords_1.size(), 4);
    // An array that was empty stays empty even though tindices has entries.
    EXPECT_EQ(surface.texcoords_0.size(), 0);

    // Only cindices: the TVertex arrays keep their counts.
    Mesh half;
    s = half.addSurface();
    for (int i = 0; i < 3; i++) half.addVertex(v3(static_cast<float>(i), 0, 0), s);
    half.addTexCoord0(v2(5, 5), s);
    for (int c : {0, 1, 2, 2, 1, 0}) half.addCIndex(c, s);
    ASSERT_EQ(half.removeIndices(s), 1);
    EXPECT_EQ(half.surfaces[s].targets[0].vertices.size(), 6);
    EXPECT_EQ(half.surfaces[s].texcoords_0.size(), 1);
}

TEST(MeshIndexRemovalTest, BadSurfacesAndIndexValuesChangeNothing) {
    // The new morph target has three vertices until it is cut to two, so cindex 2 no longer fits
    // it although it still fits target 0. With a single colour left, tindex 1 is the first one out
    // of range.
    const struct {
        const char *what;
        std::function<void(Mesh &)> spoil;
        int surface;
        const char *message;
    } cases[] = {
        {"empty surface", [](Mesh &m) { m.addSurface(); }, 1, "Mesh::removeIndices(): surface is empty\n"},
        {"bad surface number", [](Mesh &) {}, 2, "Mesh::removeIndices(): bad surface 2\n"},
        {"cindex past a short morph target",
         [](Mesh &m) { m.surfaces[0].targets[m.addSurfaceTarget(0)].vertices.resize(2); }, 0,
         "Mesh::removeIndices(): bad cindex 2 2\n"},
        {"tindex past the colours", [](Mesh &m) { m.surfaces[0].colors.resize(1); }, 0,
         "Mesh::removeIndices(): bad tindex 1 1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        int s = mesh.addSurface();
        for (int i = 0; i < 3; i++) {
            mesh.addVertex(v3(static_cast<float>(i), 0, 0), s);
            mesh.addColor(vec4{{{1, 1, 1, 1}}}, s);
        }
        for (int i : {0, 1, 2}) mesh.addIndex(i, s);
        c.spoil(mesh);
        // Copied after the spoiling, so the call must leave even a damaged mesh as it found it. In
        // the tindex case the cindices are valid, so both lists have to be checked before either
        // space is expanded.
        const Mesh before(mesh);
        int result = 1;
        EXPECT_EQ(captureLog([&] { result = mesh.removeIndices(c.surface); }), c.message);
        EXPECT_EQ(result, 0);
        expectSameMesh(mesh, before);
    }
}

// The last corner that uses a TVertex decides its CVertex; an unused one
// maps to 0, and a corner whose TVertex lies outside is skipped.
TEST(MeshIndexRemovalTest, TVertexToCVertexMap) {
    Mesh mesh;
    int s = mesh.addSurface();
    for (int i = 0; i < 3; i++) mesh.addVertex(v3(static_cast<float>(i), 0, 0), s);
    for (int i = 0; i < 5; i++) mesh.addTexCoord0(v2(static_cast<float>(i), 0), s);
    for (int c : {1, 2, 2, 1, 2, 1}) mesh.addCIndex(c, s);
    for (int t : {4, 1, 3, 1, 9, 4}) mesh.addTIndex(t, s);
    Vector<int> map;
    // A leftover entry shows that the call replaces the contents of the map instead of adding to
    // them.
    map.append(77);
    mesh.getTVertexToCVertex(map, s);
    // TVertex 1 is used by corner 1 with CVertex 2 and then by corner 3 with CVertex 1, so 1
    // stays. TVertex 3 gets 2, TVertex 4 gets 1, and the 9 is skipped because there are only five.
    // A 0 can mean CVertex 0 or an unused TVertex; the map alone does not tell them apart.
    EXPECT_EQ(ints(map), (std::vector<int>{0, 1, 0, 2, 1}));
    EXPECT_EQ(mesh.getNumTVertex(s), 5);
    EXPECT_EQ(mesh.getNumCVertex(s), 3);
}

}  // namespace

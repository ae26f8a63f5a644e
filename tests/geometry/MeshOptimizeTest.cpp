// Triangle reordering (clusters and their keys) and remapCVertex.
#include <algorithm>
#include <array>
#include <cmath>

#include "tests/geometry/MeshTestSupport.h"

namespace {

using namespace MeshTest;

// A surface of the given triangles, indexed alike in both spaces.
int addTriangles(Mesh &mesh, const std::vector<vec3> &points, const std::vector<int> &corners) {
    int s = mesh.addSurface();
    for (const vec3 &p : points) mesh.addVertex(p, s);
    for (int c : corners) mesh.addIndex(c, s);
    return s;
}

std::vector<std::array<int, 3>> trianglesOf(const Vector<int> &indices) {
    std::vector<std::array<int, 3>> triangles;
    for (int i = 0; i + 2 < indices.size(); i += 3) triangles.push_back({indices[i], indices[i + 1], indices[i + 2]});
    return triangles;
}

// Two triangles, one per cluster, keyed by their distance from the centre
// of the surface's stored box: the farther one first, and equal keys swap.
TEST(MeshOptimizeTest, TrianglesFarthestFromTheCentreFirst) {
    const std::vector<vec3> points = {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(10, 0, 0), v3(12, 0, 0), v3(10, 3, 0),
                                      v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)};
    const struct {
        const char *what;
        std::vector<int> given;
        bool bounds;
        std::vector<int> expected;
    } cases[] = {
        // Box centre (6, 1.5): the small triangle lies 5.59 away, the large one 5.
        {"near first", {0, 1, 2, 3, 4, 5}, true, {0, 1, 2, 3, 4, 5}},
        {"far first", {3, 4, 5, 0, 1, 2}, true, {0, 1, 2, 3, 4, 5}},
        // Bounds never computed: the centre is the origin.
        {"no bounds", {0, 1, 2, 3, 4, 5}, false, {3, 4, 5, 0, 1, 2}},
        // Two triangles on the same points have equal keys: they change places.
        {"equal keys", {0, 1, 2, 6, 7, 8}, true, {6, 7, 8, 0, 1, 2}},
    };
    for (const auto &c : cases) {
        Mesh mesh;
        int s = addTriangles(mesh, points, c.given);
        if (c.bounds) {
            // Only the triangles' own points: the bounds come from every position.
            Mesh used;
            std::vector<vec3> own;
            for (int i : c.given) own.push_back(points[i]);
            addTriangles(used, own, {});
            used.createBounds(0);
            mesh.surfaces[s].bound_box = used.surfaces[0].bound_box;
        }
        ASSERT_EQ(mesh.optimizeIndices(0, s), 1) << c.what;
        EXPECT_EQ(ints(mesh.surfaces[s].cindices), c.expected) << c.what;
        EXPECT_EQ(ints(mesh.surfaces[s].tindices), c.expected) << c.what;
    }
}

// Hand-traced: a strip given in scrambled order grows as one cluster from
// TVertex 0, each next fan taken from the oldest cached vertex.
TEST(MeshOptimizeTest, VertexCacheGrowsFansFromTVertexZero) {
    Mesh mesh;
    const std::vector<vec3> points = {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(1, 1, 0), v3(0, 2, 0), v3(1, 2, 0)};
    int s = addTriangles(mesh, points, {4, 3, 5, 2, 1, 3, 0, 1, 2, 2, 3, 4});
    ASSERT_EQ(mesh.optimizeIndices(Mesh::MESH_VERTEX_CACHE, s), 1);
    EXPECT_EQ(ints(mesh.surfaces[s].cindices), (std::vector<int>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}));
    EXPECT_EQ(ints(mesh.surfaces[s].tindices), (std::vector<int>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}));

    // A fan around TVertex 0 far from the origin and a lone triangle near
    // it, listed first: two clusters, the far fan first.
    Mesh two;
    std::vector<vec3> ring = {v3(10, 0, 0), v3(11, 0, 0), v3(10.5f, 0.8f, 0), v3(9.5f, 0.8f, 0), v3(9, 0, 0), v3(9.5f, -0.8f, 0),
                              v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)};
    s = addTriangles(two, ring, {6, 7, 8, 0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5});
    ASSERT_EQ(two.optimizeIndices(Mesh::MESH_VERTEX_CACHE, s), 1);
    EXPECT_EQ(ints(two.surfaces[s].cindices), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 6, 7, 8}));

    // TVertex 0 used by no triangle: the first cluster is empty, and the
    // others follow from the lowest TVertex with triangles left.
    Mesh unused;
    s = addTriangles(unused, {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(1, 1, 0)}, {1, 3, 2});
    ASSERT_EQ(unused.optimizeIndices(Mesh::MESH_VERTEX_CACHE, s), 1);
    EXPECT_EQ(ints(unused.surfaces[s].cindices), (std::vector<int>{1, 3, 2}));
}

// On a grid every triangle comes out exactly once, corners in their order,
// whatever the flags; corners past the last whole triangle stay at the end.
TEST(MeshOptimizeTest, GridTrianglesComeOutOnce) {
    const int n = 20;
    std::vector<vec3> points;
    for (int y = 0; y <= n; y++) {
        for (int x = 0; x <= n; x++) points.push_back(v3(static_cast<float>(x), static_cast<float>(y), 0));
    }
    std::vector<int> corners;
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            const int v = y * (n + 1) + x;
            for (int c : {v, v + 1, v + n + 2, v, v + n + 2, v + n + 1}) corners.push_back(c);
        }
    }
    corners.push_back(5);
    corners.push_back(6);
    for (int flags : {0, int(Mesh::MESH_VERTEX_CACHE), int(Mesh::MESH_BACK_TO_FRONT), 3}) {
        Mesh mesh;
        int s = addTriangles(mesh, points, corners);
        mesh.createBounds(s);
        Vector<int> given = mesh.surfaces[s].cindices;
        ASSERT_EQ(mesh.optimizeIndices(flags, s), 1);
        const Mesh::Surface &surface = mesh.surfaces[s];
        ASSERT_EQ(surface.cindices.size(), given.size());
        EXPECT_EQ(ints(surface.cindices), ints(surface.tindices));
        std::vector<std::array<int, 3>> before = trianglesOf(given), after = trianglesOf(surface.cindices);
        EXPECT_NE(before, after) << "flags " << flags;
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after) << "flags " << flags;
        EXPECT_EQ(surface.cindices[surface.cindices.size() - 2], 5);
        EXPECT_EQ(surface.cindices[surface.cindices.size() - 1], 6);
    }
}

// A box of half sizes 0.5, 1 and 1.5 along x, y and z: with back to front
// each triangle's key is its face's offset along its normal, so the x faces
// come first and the z faces last.
TEST(MeshOptimizeTest, BackToFrontOrdersByOffsetAlongTheNormal) {
    Mesh mesh;
    int s = addCornerCube(mesh, "box");
    for (vec3 &p : mesh.surfaces[s].targets[0].vertices) p = v3(p.x, 2 * p.y, 3 * p.z);
    ASSERT_EQ(mesh.createIndices(s), 1);
    mesh.createBounds(s);
    ASSERT_EQ(mesh.optimizeIndices(Mesh::MESH_BACK_TO_FRONT, s), 1);
    const Mesh::Surface &surface = mesh.surfaces[s];
    int previous = 0;
    for (int i = 0; i < 36; i += 3) {
        const vec3 &n = surface.targets[0].normals[surface.tindices[i]];
        const int axis = n.x != 0 ? 0 : n.y != 0 ? 1 : 2;
        EXPECT_GE(axis, previous) << "triangle " << i / 3;
        previous = axis;
    }
    EXPECT_EQ(previous, 2);
}

TEST(MeshOptimizeTest, FailuresChangeNothing) {
    const struct {
        const char *what;
        std::function<void(Mesh &)> spoil;
        int surface;
        const char *message;
    } cases[] = {
        {"bad surface", [](Mesh &) {}, 1, "Mesh::optimizeIndices(): bad surface 1\n"},
        {"no positions", [](Mesh &m) { m.surfaces[0].targets[0].vertices.clear(); }, 0,
         "Mesh::optimizeIndices(): surface is empty\n"},
        {"no tindices", [](Mesh &m) { m.surfaces[0].tindices.clear(); }, 0,
         "Mesh::optimizeIndices(): surface indices are empty\n"},
        {"fewer tindices", [](Mesh &m) { m.surfaces[0].tindices.resize(3); }, 0,
         "Mesh::optimizeIndices(): surface indices are empty\n"},
        {"tindex out of range", [](Mesh &m) { m.surfaces[0].tindices[4] = 4; }, 0,
         "Mesh::optimizeIndices(): bad tindex 4 4\n"},
        {"tindex inside a morph target's longer normals only",
         [](Mesh &m) {
             int t = m.addSurfaceTarget(0);
             m.surfaces[0].targets[t].vertices = m.surfaces[0].targets[0].vertices;
             m.surfaces[0].targets[t].normals.resize(10);
             m.surfaces[0].tindices[4] = 9;
         },
         0, "Mesh::optimizeIndices(): bad tindex 9 4\n"},
        {"cindex out of range", [](Mesh &m) { m.surfaces[0].cindices[0] = -2; }, -1,
         "Mesh::optimizeIndices(): bad cindex -2 4\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        addTriangles(mesh, {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(1, 1, 0)}, {0, 1, 2, 2, 1, 3});
        c.spoil(mesh);
        const Mesh before(mesh);
        int result = 1;
        EXPECT_EQ(captureLog([&] { result = mesh.optimizeIndices(Mesh::MESH_VERTEX_CACHE, c.surface); }), c.message);
        EXPECT_EQ(result, 0);
        expectSameMesh(mesh, before);
    }
    Mesh none;
    EXPECT_EQ(none.optimizeIndices(0, -1), 1);
}

TEST(MeshOptimizeTest, RemapGivesEveryTVertexItsPosition) {
    Mesh mesh;
    int s = addCornerCube(mesh, "cube");
    mesh.surfaces[s].weights.resize(36);
    for (int i = 0; i < 36; i++) mesh.surfaces[s].weights[i] = weightOf({static_cast<int16_t>(i % 5)});
    ASSERT_EQ(mesh.createIndices(s), 1);
    const Mesh welded(mesh);
    ASSERT_EQ(mesh.remapCVertex(-1), 1);
    const Mesh::Surface &surface = mesh.surfaces[s], &before = welded.surfaces[s];
    EXPECT_EQ(surface.targets[0].vertices.size(), before.texcoords_0.size());
    EXPECT_EQ(surface.weights.size(), before.texcoords_0.size());
    EXPECT_EQ(ints(surface.cindices), ints(surface.tindices));
    EXPECT_EQ(ints(surface.tindices), ints(before.tindices));
    EXPECT_TRUE(sameBytes(surface.targets[0].normals, before.targets[0].normals)) << "TVertex arrays are not touched";
    for (int i = 0; i < 36; i++) {
        EXPECT_TRUE(sameBytes(&surface.targets[0].vertices[surface.cindices[i]], &before.targets[0].vertices[before.cindices[i]],
                              sizeof(vec3)));
        EXPECT_TRUE(sameBytes(&surface.weights[surface.cindices[i]], &before.weights[before.cindices[i]], sizeof(Mesh::Weight)));
    }

    Mesh uneven;
    s = addTriangles(uneven, {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)}, {0, 1, 2});
    uneven.addCIndex(0, s);
    int result = 1;
    EXPECT_EQ(captureLog([&] { result = uneven.remapCVertex(s); }), "Mesh::remapCVertex(): surface indices are empty\n");
    EXPECT_EQ(result, 0);
    uneven.surfaces[s].tindices.append(3);
    EXPECT_EQ(captureLog([&] { result = uneven.remapCVertex(s); }), "Mesh::remapCVertex(): bad tindex 3 3\n");
    EXPECT_EQ(result, 0);
}

}  // namespace

// Welding per-corner data into the CVertex and TVertex spaces.
#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/geometry/MeshTestSupport.h"

namespace {

using namespace MeshTest;

// Each vector that a weld wrote holds exactly its entries.
template <class T>
void expectExact(const Vector<T> &vector, const char *what) {
    EXPECT_EQ(vector.getCapacity(), vector.size()) << what;
}

TEST(MeshWeldTest, CubeGivenPerCornerWeldsToEightAndTwentyFour) {
    Mesh mesh;
    int s = addCornerCube(mesh, "cube");
    ASSERT_EQ(mesh.createIndices(s), 1);
    const Mesh::Surface &cube = mesh.surfaces[s];
    EXPECT_EQ(cube.targets[0].vertices.size(), 8);
    EXPECT_EQ(cube.targets[0].normals.size(), 24);
    EXPECT_EQ(cube.texcoords_0.size(), 24);
    EXPECT_EQ(cube.targets[0].tangents.size(), 0) << "tangents only steer the comparison";
    ASSERT_EQ(cube.cindices.size(), 36);
    ASSERT_EQ(cube.tindices.size(), 36);
    expectExact(cube.cindices, "cindices");
    expectExact(cube.tindices, "tindices");
    expectExact(cube.targets[0].vertices, "vertices");
    expectExact(cube.targets[0].normals, "normals");
    expectExact(cube.texcoords_0, "texcoords_0");

    // Every corner still reads its own data through the two index lists.
    Mesh given;
    addCornerCube(given, "cube");
    const Mesh::Surface &before = given.surfaces[0];
    for (int i = 0; i < 36; i++) {
        EXPECT_TRUE(sameBytes(&cube.targets[0].vertices[cube.cindices[i]], &before.targets[0].vertices[i], sizeof(vec3))) << i;
        EXPECT_TRUE(sameBytes(&cube.targets[0].normals[cube.tindices[i]], &before.targets[0].normals[i], sizeof(vec3))) << i;
        EXPECT_TRUE(sameBytes(&cube.texcoords_0[cube.tindices[i]], &before.texcoords_0[i], sizeof(vec2))) << i;
    }
}

// With neither normals nor tangents, smooth normals and per-face tangent
// axes steer the TVertex comparison, and none of them is stored. One colour
// for every corner gives the TVertices an array to live in.
TEST(MeshWeldTest, GeneratedNormalsAndTangentsAreNeverStored) {
    Mesh mesh;
    int s = addCornerCube(mesh, "bare", false, false);
    for (int i = 0; i < 36; i++) mesh.addColor(vec4{{{1, 0.5f, 0, 1}}}, s);
    ASSERT_EQ(mesh.createIndices(s), 1);
    const Mesh::Surface &cube = mesh.surfaces[s];
    EXPECT_EQ(cube.targets[0].vertices.size(), 8);
    EXPECT_EQ(cube.getNumTVertex(), 20);
    EXPECT_EQ(cube.colors.size(), 20);
    EXPECT_EQ(cube.targets[0].normals.size(), 0);
    EXPECT_EQ(cube.targets[0].tangents.size(), 0);
    // Without texture coordinates a face's tangent axis is perpendicular to
    // its normal: +x and -z faces share (0, 1, 0), -x and +z faces (0, -1, 0).
    // So the four corners where such faces meet take two faces each, the
    // other corners three.
    EXPECT_EQ(*std::max_element(cube.tindices.begin(), cube.tindices.end()), 19);
}

// Positions alone give the TVertices nothing to differ in and no array to
// be stored in: they take the CVertex numbering, so that every array sized
// by the TVertex count covers tindices. Stray morph normals go as usual.
TEST(MeshWeldTest, PositionsOnlyShareTheCVertexNumbering) {
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "given tindices" : "per corner");
        Mesh mesh;
        int s = addCornerCube(mesh, "bare", false, false);
        int t = mesh.addSurfaceTarget(s);
        mesh.surfaces[s].targets[t].vertices = mesh.surfaces[s].targets[0].vertices;
        mesh.surfaces[s].targets[t].normals.resize(36);
        if (indexed) {
            for (int i = 0; i < 36; i++) mesh.addTIndex(35 - i, s);
        }
        ASSERT_EQ(mesh.createIndices(s), 1);
        const Mesh::Surface &cube = mesh.surfaces[s];
        EXPECT_EQ(cube.targets[0].vertices.size(), 8);
        EXPECT_EQ(cube.getNumTVertex(), 8);
        EXPECT_EQ(ints(cube.tindices), ints(cube.cindices));
        expectExact(cube.tindices, "tindices");
        EXPECT_EQ(cube.targets[t].normals.size(), 0);
        EXPECT_EQ(cube.targets[0].normals.size(), 0);
    }
}

TEST(MeshWeldTest, PositionTolerance) {
    const struct {
        float offset;
        int vertices;
    } cases[] = {{0.0f, 3}, {1e-6f, 3}, {-1e-6f, 3}, {2e-6f, 4}, {-2e-6f, 4}};
    for (const auto &c : cases) {
        Mesh mesh;
        int s = mesh.addSurface();
        for (const vec3 &p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, c.offset), v3(0, 1, 0), v3(1, 0, 0)}) {
            mesh.addVertex(p, s);
        }
        ASSERT_EQ(mesh.createIndices(s), 1);
        EXPECT_EQ(mesh.surfaces[s].targets[0].vertices.size(), c.vertices) << "offset " << c.offset;
    }
}

// Equal positions with different skin weights are different CVertices;
// the weights are welded with the positions.
TEST(MeshWeldTest, WeightsSplitCVertices) {
    const struct {
        const char *what;
        Mesh::Weight other;
        int vertices;
    } cases[] = {
        {"same weight", weightOf({1, 2}), 3},
        {"another count", weightOf({1}), 4},
        {"another bone", weightOf({1, 3}), 4},
        // Entries past the count are never compared, however large it is said to be.
        {"unused entries differ", [] { Mesh::Weight w = weightOf({1, 2}); w.bones[3] = 9; return w; }(), 3},
    };
    for (const auto &c : cases) {
        Mesh mesh;
        int s = mesh.addSurface();
        const vec3 points[] = {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, 0), v3(0, 1, 0), v3(1, 0, 0)};
        for (int i = 0; i < 6; i++) {
            mesh.addVertex(points[i], s);
            mesh.surfaces[s].weights.append(i == 3 ? c.other : weightOf({1, 2}));
        }
        ASSERT_EQ(mesh.createIndices(s), 1);
        EXPECT_EQ(mesh.surfaces[s].targets[0].vertices.size(), c.vertices) << c.what;
        EXPECT_EQ(mesh.surfaces[s].weights.size(), c.vertices) << c.what;
    }
    // A count beyond the four entries is compared as a number, and no entry
    // past the fourth is read.
    Mesh mesh;
    int s = mesh.addSurface();
    for (int i = 0; i < 3; i++) {
        mesh.addVertex(v3(0, 0, 0), s);
        Mesh::Weight weight = weightOf({1, 2, 3, 4});
        weight.count = i == 2 ? -3 : 1000;
        mesh.surfaces[s].weights.append(weight);
    }
    ASSERT_EQ(mesh.createIndices(s), 1);
    EXPECT_EQ(mesh.surfaces[s].weights.size(), 2);
}

// Two triangles alike in all but their given tangents: about z by the
// angle, or with the handedness flipped.
TEST(MeshWeldTest, GivenTangentsWeldWithinNinetyDegrees) {
    const float pi = 3.14159265f;
    const struct {
        const char *what;
        quat tangent;
        int tvertices;
    } cases[] = {
        {"same", q4(0, 0, 0, 1), 3},
        {"60 degrees", q4(0, 0, std::sin(pi / 6), std::cos(pi / 6)), 3},
        {"120 degrees", q4(0, 0, std::sin(pi / 3), std::cos(pi / 3)), 6},
        {"opposite handedness", q4(0, 0, 0, -1), 6},
        {"negative zero w", q4(0, 0, 0, -0.0f), 6},
    };
    for (const auto &c : cases) {
        Mesh mesh;
        int s = mesh.addSurface();
        for (int t = 0; t < 2; t++) {
            for (const vec3 &p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)}) {
                mesh.addVertex(p, s);
                mesh.addNormal(v3(0, 0, 1), s);
                mesh.addTangent(t == 0 ? q4(0, 0, 0, 1) : c.tangent, s);
            }
        }
        ASSERT_EQ(mesh.createIndices(s), 1);
        const Mesh::Surface &surface = mesh.surfaces[s];
        EXPECT_EQ(surface.targets[0].tangents.size(), c.tvertices) << c.what;
        EXPECT_EQ(surface.targets[0].normals.size(), c.tvertices) << c.what;
        EXPECT_EQ(surface.targets[0].vertices.size(), 3) << c.what;
    }
}

// Two triangles meeting at the edge x = 0; the left one's texture runs
// either the same way as the right one's or mirrored. Mirroring flips the
// handedness, so the shared corners split; no tangent is stored either way.
TEST(MeshWeldTest, MirroredTextureSplitsTVertices) {
    for (bool mirrored : {false, true}) {
        Mesh mesh;
        int s = mesh.addSurface();
        const vec3 points[] = {v3(-1, 0, 0), v3(0, 0, 0), v3(0, 1, 0), v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)};
        const float left = mirrored ? 1.0f : -1.0f;
        const vec2 uvs[] = {v2(left, 0), v2(0, 0), v2(0, 1), v2(0, 0), v2(1, 0), v2(0, 1)};
        for (int i = 0; i < 6; i++) {
            mesh.addVertex(points[i], s);
            mesh.addTexCoord0(uvs[i], s);
        }
        ASSERT_EQ(mesh.createIndices(s), 1);
        const Mesh::Surface &surface = mesh.surfaces[s];
        EXPECT_EQ(surface.targets[0].vertices.size(), 4);
        EXPECT_EQ(surface.texcoords_0.size(), mirrored ? 6 : 4) << (mirrored ? "mirrored" : "same way");
        EXPECT_EQ(surface.targets[0].tangents.size(), 0);
        EXPECT_EQ(surface.targets[0].normals.size(), 0);
    }
}

// Morph targets weld with the base: a position that differs only in a
// morph target splits the CVertex, and the target arrays follow the base.
TEST(MeshWeldTest, MorphTargetsWeldWithTheBase) {
    Mesh mesh;
    int s = mesh.addSurface();
    int morph = mesh.addSurfaceTarget(s, "smile");
    const vec3 base[] = {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, 0), v3(0, 1, 0), v3(1, 0, 0)};
    for (int i = 0; i < 6; i++) {
        mesh.addVertex(base[i], s);
        mesh.addNormal(v3(0, 0, 1), s);
        // Corner 5 moves in the morph target only.
        mesh.addVertex(i == 5 ? v3(1, 0, 1) : base[i], s, morph);
        mesh.addNormal(v3(0, 0, 1), s, morph);
    }
    ASSERT_EQ(mesh.createIndices(s), 1);
    const Mesh::Surface &surface = mesh.surfaces[s];
    EXPECT_EQ(surface.targets[0].vertices.size(), 4);
    EXPECT_EQ(surface.targets[1].vertices.size(), 4);
    EXPECT_EQ(surface.targets[1].normals.size(), surface.targets[0].normals.size());
    for (int i = 0; i < 6; i++) {
        const vec3 &moved = surface.targets[1].vertices[surface.cindices[i]];
        EXPECT_EQ(moved.z, i == 5 ? 1.0f : 0.0f) << i;
    }
}

// Vertices are numbered in ascending compare order whatever the corner
// order, and each corner keeps its own data.
TEST(MeshWeldTest, NumberingFollowsTheSortedOrder) {
    Mesh mesh;
    int s = mesh.addSurface();
    std::vector<float> xs;
    for (int i = 0; i < 30; i++) xs.push_back(static_cast<float>((i * 17) % 23));  // shuffled, with repeats
    for (float x : xs) {
        mesh.addVertex(v3(x, 0, 0), s);
        mesh.addTexCoord0(v2(x, 1), s);
    }
    ASSERT_EQ(mesh.createIndices(s), 1);
    const Mesh::Surface &surface = mesh.surfaces[s];
    ASSERT_EQ(surface.targets[0].vertices.size(), 23);
    for (int u = 1; u < 23; u++) EXPECT_LT(surface.targets[0].vertices[u - 1].x, surface.targets[0].vertices[u].x);
    for (int i = 0; i < 30; i++) {
        EXPECT_EQ(surface.targets[0].vertices[surface.cindices[i]].x, xs[i]);
        EXPECT_EQ(surface.texcoords_0[surface.tindices[i]].x, xs[i]);
    }
}

// X and Z are equal within the tolerance, but every Y sorts between them:
// Z meets X only while X is among the 16 newest vertices.
TEST(MeshWeldTest, EqualRecordsBeyondTheWindowStaySplit) {
    for (int between : {14, 15, 16, 17}) {
        Mesh mesh;
        int s = mesh.addSurface();
        mesh.addVertex(v3(0, 0, 0), s);
        for (int k = 1; k <= between; k++) mesh.addVertex(v3(-0.5e-6f, static_cast<float>(k), 0), s);
        mesh.addVertex(v3(0.9e-6f, 0, 0), s);
        ASSERT_EQ(mesh.createIndices(s), 1);
        const Mesh::Surface &surface = mesh.surfaces[s];
        const bool welded = between < 16;
        EXPECT_EQ(surface.targets[0].vertices.size(), between + (welded ? 1 : 2)) << between;
        EXPECT_EQ(surface.cindices[between + 1] == surface.cindices[0], welded) << between;
    }
}

// tindices without cindices: the corners are the base positions, and the
// TVertex list must have one entry per corner.
TEST(MeshWeldTest, TIndicesWithoutCIndices) {
    for (int corners : {6, 5}) {
        Mesh mesh;
        int s = mesh.addSurface();
        for (int i = 0; i < 6; i++) mesh.addVertex(v3(static_cast<float>(i % 3), static_cast<float>(i % 2), 0), s);
        for (int i = 0; i < 4; i++) mesh.addTexCoord0(v2(static_cast<float>(i), 0), s);
        for (int i = 0; i < corners; i++) mesh.addTIndex(i % 4, s);
        std::string log;
        int result = 0;
        log = captureLog([&] { result = mesh.createIndices(s); });
        const Mesh::Surface &surface = mesh.surfaces[s];
        if (corners == 6) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(log, "");
            EXPECT_EQ(surface.cindices.size(), 6);
            for (int i = 0; i < 6; i++) EXPECT_EQ(surface.texcoords_0[surface.tindices[i]].x, static_cast<float>(i % 4));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(log, "Mesh::createIndices(): bad tindices 5 6\n");
        }
    }
}

// A failing weld and what it leaves. The base surface is six corners of
// two triangles that share two positions; a CVertex-side failure changes
// nothing, a TVertex-side one leaves the CVertex side welded and the rest as
// it was.
struct FailureCase {
    const char *what;
    std::function<void(Mesh &, int)> spoil;
    const char *message;
    bool cvertexWelded;
};

const FailureCase failureCases[] = {
    {"no target", [](Mesh &m, int s) { m.surfaces[s].targets.clear(); }, "Mesh::createIndices(): surface is empty\n", false},
    {"no position", [](Mesh &m, int s) { m.surfaces[s].targets[0].vertices.clear(); },
     "Mesh::createIndices(): surface is empty\n", false},
    {"short morph target",
     [](Mesh &m, int s) {
         int t = m.addSurfaceTarget(s);
         m.surfaces[s].targets[t].vertices.resize(5);
     },
     "Mesh::createIndices(): bad target vertex 5 6\n", false},
    {"short weights", [](Mesh &m, int s) { m.surfaces[s].weights.resize(4); }, "Mesh::createIndices(): bad weights 4 6\n", false},
    {"cindex past the positions",
     [](Mesh &m, int s) {
         for (int c : {0, 1, 2, 3, 6, 5}) m.addCIndex(c, s);
     },
     "Mesh::createIndices(): bad cindex 6 6\n", false},
    {"negative tindex",
     [](Mesh &m, int s) {
         for (int c : {0, 1, 2, 3, 4, -1}) m.addTIndex(c, s);
     },
     "Mesh::createIndices(): bad tindex -1 6\n", false},
    {"tindices too short",
     [](Mesh &m, int s) {
         for (int c : {0, 1, 2}) m.addTIndex(c, s);
     },
     "Mesh::createIndices(): bad tindices 3 6\n", true},
    {"short normals", [](Mesh &m, int s) { m.surfaces[s].targets[0].normals.resize(5); }, "Mesh::createIndices(): bad normals 5 6\n", true},
    {"short morph normals",
     [](Mesh &m, int s) {
         int t = m.addSurfaceTarget(s);
         m.surfaces[s].targets[t].normals.resize(2);
     },
     "Mesh::createIndices(): bad target normals 2 6\n", true},
    {"short tangents", [](Mesh &m, int s) { m.surfaces[s].targets[0].tangents.resize(7); }, "Mesh::createIndices(): bad tangents 7 6\n", true},
    {"short morph tangents",
     [](Mesh &m, int s) {
         m.surfaces[s].targets[0].tangents.resize(6);
         int t = m.addSurfaceTarget(s);
         m.surfaces[s].targets[t].tangents.resize(1);
     },
     "Mesh::createIndices(): bad target tangents 1 6\n", true},
    {"short texcoords_0", [](Mesh &m, int s) { m.surfaces[s].texcoords_0.resize(5); }, "Mesh::createIndices(): bad texcoords_0 5 6\n", true},
    {"short texcoords_1", [](Mesh &m, int s) { m.surfaces[s].texcoords_1.resize(2); }, "Mesh::createIndices(): bad texcoords_1 2 6\n", true},
    {"short colours", [](Mesh &m, int s) { m.surfaces[s].colors.resize(5); }, "Mesh::createIndices(): bad colors 5 6\n", true},
    // Indexed morph normals must match the base normals, not the corner count.
    {"indexed morph normals",
     [](Mesh &m, int s) {
         for (int c : {0, 1, 2, 3, 4, 5}) m.addTIndex(c % 3, s);
         m.surfaces[s].targets[0].normals.resize(3);
         int t = m.addSurfaceTarget(s);
         m.surfaces[s].targets[t].normals.resize(4);
     },
     "Mesh::createIndices(): bad target normals 4 3\n", true},
};

TEST(MeshWeldTest, FailuresAndTheStateTheyLeave) {
    for (const FailureCase &c : failureCases) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        int s = mesh.addSurface("two");
        for (const vec3 &p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(1, 0, 0), v3(1, 1, 0), v3(0, 1, 0)}) {
            mesh.addVertex(p, s);
            mesh.addNormal(v3(0, 0, 1), s);
            mesh.addTexCoord0(v2(p.x, p.y), s);
        }
        c.spoil(mesh, s);
        const Mesh before(mesh);
        int result = 1;
        EXPECT_EQ(captureLog([&] { result = mesh.createIndices(s); }), c.message);
        EXPECT_EQ(result, 0);
        if (!c.cvertexWelded) {
            expectSameMesh(mesh, before);
            continue;
        }
        const Mesh::Surface &after = mesh.surfaces[s], &given = before.surfaces[s];
        EXPECT_EQ(after.targets[0].vertices.size(), 4);
        EXPECT_EQ(after.cindices.size(), 6);
        EXPECT_EQ(ints(after.tindices), ints(given.tindices));
        for (int t = 0; t < after.targets.size(); t++) {
            EXPECT_TRUE(sameBytes(after.targets[t].normals, given.targets[t].normals));
            EXPECT_TRUE(sameBytes(after.targets[t].tangents, given.targets[t].tangents));
        }
        EXPECT_TRUE(sameBytes(after.texcoords_0, given.texcoords_0));
        EXPECT_TRUE(sameBytes(after.texcoords_1, given.texcoords_1));
        EXPECT_TRUE(sameBytes(after.colors, given.colors));
    }
}

TEST(MeshWeldTest, EverySurface) {
    Mesh none;
    EXPECT_EQ(none.createIndices(-1), 1);

    Mesh mesh;
    addCornerCube(mesh, "first");
    mesh.addSurface("empty");
    addCornerCube(mesh, "third");
    int result = 1;
    EXPECT_EQ(captureLog([&] { result = mesh.createIndices(-1); }), "Mesh::createIndices(): surface is empty\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(mesh.surfaces[0].targets[0].vertices.size(), 8);
    EXPECT_EQ(mesh.surfaces[2].targets[0].vertices.size(), 36) << "surfaces after the failure stay as they were";
    EXPECT_EQ(mesh.surfaces[2].cindices.size(), 0);

    EXPECT_EQ(captureLog([&] { result = mesh.createIndices(3); }), "Mesh::createIndices(): bad surface 3\n");
    EXPECT_EQ(result, 0);
}

// Trailing corners of a partial triangle weld as corners; the triangle
// passes leave them out.
TEST(MeshWeldTest, TrailingCorners) {
    Mesh mesh;
    int s = mesh.addSurface();
    for (const vec3 &p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, 0), v3(1, 0, 0)}) mesh.addVertex(p, s);
    ASSERT_EQ(mesh.createIndices(s), 1);
    const Mesh::Surface &surface = mesh.surfaces[s];
    EXPECT_EQ(surface.targets[0].vertices.size(), 3);
    EXPECT_EQ(ints(surface.cindices), (std::vector<int>{0, 2, 1, 0, 2}));
    EXPECT_EQ(surface.tindices.size(), 5);
}

// Two corners of one position, one NaN coordinate among them: the orders
// are no orders then, and the weld still ends with every corner indexed.
TEST(MeshWeldTest, NaNCoordinatesStillWeld) {
    Mesh mesh;
    int s = mesh.addSurface();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 40; i++) mesh.addVertex(v3(i % 3 == 0 ? nan : static_cast<float>(i % 5), 0, 0), s);
    ASSERT_EQ(mesh.createIndices(s), 1);
    const Mesh::Surface &surface = mesh.surfaces[s];
    for (int i = 0; i < 40; i++) {
        ASSERT_GE(surface.cindices[i], 0);
        ASSERT_LT(surface.cindices[i], surface.targets[0].vertices.size());
    }
}

}  // namespace

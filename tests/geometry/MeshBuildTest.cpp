// Building a mesh element by element, and what the adders do with bad numbers.
#include <cmath>
#include <limits>

#include "tests/geometry/MeshTestSupport.h"

namespace {

using namespace MeshTest;

// Checks the adders through a table in which each case pairs a step that fills a fresh mesh with
// one that inspects the records it left. AddersBuildTheRecords captures the log around the build
// step alone, compares it exactly with the case's message, and then runs the check. The remaining
// tests cover the vertex counts, the colour conversion and the refusal of bad numbers, the last by
// comparing a copied mesh with an untouched reference.
struct BuildCase {
    const char *what;
    std::function<void(Mesh &)> build;
    std::function<void(const Mesh &)> check;
    const char *message;
};

const BuildCase buildCases[] = {
    {"addSurface without a name on an empty mesh",
     [](Mesh &m) { EXPECT_EQ(m.addSurface(), 0); },
     [](const Mesh &m) {
         const Mesh::Surface &s = m.surfaces[0];
         EXPECT_EQ(text(s.name), "");
         // A failed ASSERT leaves only this lambda, which keeps targets[0] from being read when
         // there is none; the table goes on with the next case.
         ASSERT_EQ(s.targets.size(), 1);
         EXPECT_EQ(text(s.targets[0].name), "");
         EXPECT_EQ(s.targets[0].vertices.size(), 0);
         expectInvalidBounds(s.bound_box, s.bound_sphere);
     },
     ""},
    {"addEmptySurface(\"s\", 4, 6)",
     [](Mesh &m) {
         // With a surface already present, the returned 1 is shown to be the number of the new
         // surface.
         m.addSurface("first");
         EXPECT_EQ(m.addEmptySurface("s", 4, 6), 1);
     },
     [](const Mesh &m) {
         const Mesh::Surface &s = m.surfaces[1];
         EXPECT_EQ(text(s.name), "s");
         ASSERT_EQ(s.targets.size(), 1);
         EXPECT_TRUE(sameBytes(s.targets[0].vertices, Vector<vec3>(4)));
         // The index count fills both lists, each with six zeros.
         EXPECT_EQ(ints(s.cindices), std::vector<int>(6, 0));
         EXPECT_EQ(ints(s.tindices), std::vector<int>(6, 0));
         EXPECT_EQ(s.getNumCVertex(), 4);
         EXPECT_EQ(s.getNumTVertex(), 4);
     },
     ""},
    {"addEmptySurface with negative counts",
     [](Mesh &m) { EXPECT_EQ(m.addEmptySurface("neg", -3, -1), 0); },
     [](const Mesh &m) {
         // Each negative count logs its own line and is taken as zero, yet the surface is still
         // created and its number returned.
         ASSERT_EQ(m.surfaces.size(), 1);
         EXPECT_EQ(m.surfaces[0].targets[0].vertices.size(), 0);
         // Sizes cannot be negative, so a zero sum proves that both lists are empty.
         EXPECT_EQ(m.surfaces[0].cindices.size() + m.surfaces[0].tindices.size(), 0);
     },
     "Mesh::addEmptySurface(): bad number -3\nMesh::addEmptySurface(): bad number -1\n"},
    {"addSurfaceTarget over 8 vertices, 8 normals, no tangents",
     [](Mesh &m) {
         int s = m.addSurface("s");
         for (int i = 0; i < 8; i++) {
             m.addVertex(v3(1, 2, 3), s);
             m.addNormal(v3(0, 0, 1), s);
         }
         // The result is 1 because addSurface has already made target 0.
         EXPECT_EQ(m.addSurfaceTarget(s, "morph"), 1);
     },
     [](const Mesh &m) {
         const Mesh::Target &t = m.surfaces[0].targets[1];
         EXPECT_EQ(text(t.name), "morph");
         // The new target copies the array sizes of target 0, not the values: eight entries, but
         // none of the (1, 2, 3) vertices. An array absent from target 0, such as the tangents,
         // stays absent.
         EXPECT_TRUE(sameBytes(t.vertices, Vector<vec3>(8)));
         EXPECT_TRUE(sameBytes(t.normals, Vector<vec3>(8)));
         EXPECT_EQ(t.tangents.size(), 0);
     },
     ""},
    {"addSurfaceTarget zeroes tangents, w included",
     [](Mesh &m) {
         int s = m.addSurface("s");
         m.addTangent(q4(0, 0, 0, 1), s);
         m.addTangent(q4(0, 0, 0, 1), s);
         EXPECT_EQ(m.addSurfaceTarget(s), 1);
     },
     [](const Mesh &m) {
         const Mesh::Target &t = m.surfaces[0].targets[1];
         ASSERT_EQ(t.tangents.size(), 2);
         // The tangents of target 0 have w = 1, so a copied w or an identity quaternion would fail
         // here.
         for (const quat &q : t.tangents) EXPECT_EQ(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0, true);
         EXPECT_EQ(t.vertices.size() + t.normals.size(), 0);
     },
     ""},
    {"addSurfaceTarget on a surface without targets",
     [](Mesh &m) {
         // Appending a bare Surface bypasses addSurface and so leaves out target 0. The next
         // target then gets number 0 and has no arrays to take sizes from.
         m.surfaces.append(Mesh::Surface());
         EXPECT_EQ(m.addSurfaceTarget(0, "base"), 0);
     },
     [](const Mesh &m) {
         ASSERT_EQ(m.surfaces[0].targets.size(), 1);
         EXPECT_EQ(text(m.surfaces[0].targets[0].name), "base");
         EXPECT_EQ(m.surfaces[0].targets[0].vertices.size(), 0);
     },
     ""},
    {"addColor truncates, then clamps",
     [](Mesh &m) {
         int s = m.addSurface();
         // 0.5 * 255 = 127.5 is cut to 127, not rounded up; -0.2 ends at 0 and 2.0 at 255.
         m.addColor(vec4{{{1.0f, 0.5f, -0.2f, 2.0f}}}, s);
         // 0.999 * 255 = 254.7 is cut to 254. NaN becomes 0, and the huge values end at 255 and 0.
         m.addColor(vec4{{{0.999f, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f}}}, s);
     },
     [](const Mesh &m) {
         const Vector<Mesh::Color> &c = m.surfaces[0].colors;
         ASSERT_EQ(c.size(), 2);
         EXPECT_EQ(std::vector<int>({c[0].r, c[0].g, c[0].b, c[0].a}), std::vector<int>({255, 127, 0, 255}));
         EXPECT_EQ(std::vector<int>({c[1].r, c[1].g, c[1].b, c[1].a}), std::vector<int>({254, 0, 255, 0}));
     },
     ""},
    {"addIndex grows both lists, addCIndex and addTIndex one each",
     [](Mesh &m) {
         int s = m.addSurface();
         // The 5 lands in both lists, after which they grow apart to two and three entries; the
         // adders do not keep their lengths equal.
         m.addIndex(5, s);
         m.addCIndex(7, s);
         m.addTIndex(8, s);
         m.addTIndex(9, s);
     },
     [](const Mesh &m) {
         EXPECT_EQ(ints(m.surfaces[0].cindices), std::vector<int>({5, 7}));
         EXPECT_EQ(ints(m.surfaces[0].tindices), std::vector<int>({5, 8, 9}));
     },
     ""},
    {"per-vertex data goes to the named target",
     [](Mesh &m) {
         int s = m.addSurface();
         // Target 1 is created while target 0 is still empty, so the first element added to it
         // lands at position 0.
         m.addSurfaceTarget(s);
         m.addVertex(v3(1, 0, 0), s, 1);
         m.addNormal(v3(0, 1, 0), s, 1);
         m.addTangent(q4(1, 0, 0, 0), s, 1);
         m.addTexCoord0(v2(0.5f, 1), s);
         m.addTexCoord1(v2(2, 3), s);
     },
     [](const Mesh &m) {
         const Mesh::Surface &s = m.surfaces[0];
         EXPECT_EQ(s.targets[0].vertices.size() + s.targets[0].normals.size() + s.targets[0].tangents.size(), 0);
         EXPECT_EQ(s.targets[1].vertices[0].x, 1.0f);
         EXPECT_EQ(s.targets[1].normals[0].y, 1.0f);
         EXPECT_EQ(s.targets[1].tangents[0].x, 1.0f);
         EXPECT_EQ(s.texcoords_0[0].x, 0.5f);
         EXPECT_EQ(s.texcoords_1[0].y, 3.0f);
         EXPECT_EQ(s.getNumCVertex(), 0) << "the counts read target 0 only";
         // One entry in each texture coordinate array is enough for a TVertex count of 1, although
         // the CVertex count is 0.
         EXPECT_EQ(s.getNumTVertex(), 1);
     },
     ""},
};

TEST(MeshBuildTest, AddersBuildTheRecords) {
    for (const BuildCase &c : buildCases) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        std::string log = captureLog([&] { c.build(mesh); });
        EXPECT_EQ(log, c.message);
        c.check(mesh);
    }
}

TEST(MeshBuildTest, VertexCountsFollowTheLargestArray) {
    Mesh mesh;
    int s = mesh.addSurface();
    EXPECT_EQ(mesh.surfaces[s].getNumCVertex(), 0);
    // Four vertices, five weights and six second texture coordinates make each count come from a
    // different array: the CVertex count is the larger of 4 and 5, the TVertex count is 6.
    for (int i = 0; i < 4; i++) mesh.addVertex(v3(0, 0, 0), s);
    for (int i = 0; i < 5; i++) mesh.surfaces[s].weights.append(Mesh::Weight());
    for (int i = 0; i < 6; i++) mesh.addTexCoord1(v2(0, 0), s);
    EXPECT_EQ(mesh.surfaces[s].getNumCVertex(), 5);
    EXPECT_EQ(mesh.surfaces[s].getNumTVertex(), 6);
    mesh.surfaces.append(Mesh::Surface());
    mesh.surfaces[1].weights.append(Mesh::Weight());
    mesh.surfaces[1].colors.append(Mesh::Color());
    EXPECT_EQ(mesh.surfaces[1].getNumCVertex(), 0) << "no targets";
    // The colour alone gives 1 here, so this count does not need a target, while the weight above
    // counts for nothing without one.
    EXPECT_EQ(mesh.surfaces[1].getNumTVertex(), 1);
}

TEST(MeshBuildTest, ColorBytesNeverConvertAnOutOfRangeFloat) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int expected;
    };
    // Casting a float outside the range of the integer type is undefined in C++, so the infinities
    // have to be settled before any cast. The values near a step show truncation: 0.003 * 255 =
    // 0.77 gives 0, 0.004 * 255 = 1.02 gives 1, and 254.5 / 255 gives 254.
    const Case cases[] = {{-inf, 0}, {-0.0f, 0},         {0.0f, 0},   {0.003f, 0}, {0.004f, 1},
                          {0.5f, 127}, {254.5f / 255, 254}, {1.0f, 255}, {1.5f, 255}, {inf, 255}};
    for (const Case &c : cases) EXPECT_EQ(Mesh::toColorByte(c.value), c.expected) << c.value;
}

// A bad number prints one line, changes nothing and gives the neutral result.
TEST(MeshBuildTest, BadNumbersLeaveTheMeshUnchanged) {
    struct Case {
        std::function<void(Mesh &)> call;
        const char *message;
    };
    // The reference mesh has surface 0 with targets 0 and 1, so surface 1 and target 2 are the
    // first numbers past the end. Only addSurfaceTarget returns a number, and its neutral result
    // is -1 because 0 is a valid target.
    const Case cases[] = {
        {[](Mesh &m) { EXPECT_EQ(m.addSurfaceTarget(2, "t"), -1); }, "Mesh::addSurfaceTarget(): bad surface 2\n"},
        {[](Mesh &m) { EXPECT_EQ(m.addSurfaceTarget(-1), -1); }, "Mesh::addSurfaceTarget(): bad surface -1\n"},
        {[](Mesh &m) { m.addVertex(v3(1, 1, 1), 1); }, "Mesh::addVertex(): bad surface 1\n"},
        {[](Mesh &m) { m.addVertex(v3(1, 1, 1), 0, 2); }, "Mesh::addVertex(): bad target 2\n"},
        {[](Mesh &m) { m.addNormal(v3(1, 1, 1), 0, -1); }, "Mesh::addNormal(): bad target -1\n"},
        {[](Mesh &m) { m.addTangent(q4(1, 1, 1, 1), -5); }, "Mesh::addTangent(): bad surface -5\n"},
        {[](Mesh &m) { m.addTexCoord0(v2(1, 1), 1); }, "Mesh::addTexCoord0(): bad surface 1\n"},
        {[](Mesh &m) { m.addTexCoord1(v2(1, 1), 1); }, "Mesh::addTexCoord1(): bad surface 1\n"},
        {[](Mesh &m) { m.addColor(vec4(), 1); }, "Mesh::addColor(): bad surface 1\n"},
        {[](Mesh &m) { m.addIndex(0, 1); }, "Mesh::addIndex(): bad surface 1\n"},
        {[](Mesh &m) { m.addCIndex(0, -1); }, "Mesh::addCIndex(): bad surface -1\n"},
        {[](Mesh &m) { m.addTIndex(0, 9); }, "Mesh::addTIndex(): bad surface 9\n"},
    };
    Mesh reference;
    addFan(reference, "s", 4);
    // The second target makes target 2 the boundary case and gives the comparison morph data to
    // watch.
    reference.addSurfaceTarget(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // A new copy for each case keeps a change made by one call from showing up in the next.
        Mesh mesh(reference);
        EXPECT_EQ(captureLog([&] { c.call(mesh); }), c.message);
        expectSameMesh(mesh, reference);
    }
}

}  // namespace

// A surface given by positions alone, welded and then taken through every
// index operation: each must accept it, keep the index lists inside the
// arrays they index, and read nothing outside them (the sanitizer build
// checks the last).
#include <algorithm>
#include <array>
#include <cmath>

#include "tests/geometry/MeshTestSupport.h"

namespace {

using namespace MeshTest;

// One component of the unit diagonal, about 0.577. A cube corner has components of 0.5 either way,
// so multiplying them by 2 * THIRD gives a vector of length 1.
const float THIRD = 1.0f / std::sqrt(3.0f);

// The corner cube without normals or texture coordinates, welded to its 8
// positions at (+-0.5, +-0.5, +-0.5).
Mesh weldedBareCube() {
    Mesh mesh;
    addCornerCube(mesh, "bare", false, false);
    // EXPECT rather than ASSERT: GoogleTest's fatal checks return without a value, which a
    // function returning a Mesh does not allow.
    EXPECT_EQ(mesh.createIndices(0), 1);
    EXPECT_EQ(mesh.surfaces[0].targets[0].vertices.size(), 8);
    return mesh;
}

// Every index inside its space, and every TVertex array exactly as long as
// the TVertex count.
void expectConsistent(const Mesh::Surface &s) {
    // This must stop the helper on a mismatch, because the loop below uses the cindices count to
    // read tindices as well. Two empty lists pass, as after an index removal.
    ASSERT_EQ(s.cindices.size(), s.tindices.size());
    for (int i = 0; i < s.cindices.size(); i++) {
        ASSERT_TRUE(s.cindices[i] >= 0 && s.cindices[i] < s.targets[0].vertices.size()) << "corner " << i;
        ASSERT_TRUE(s.tindices[i] >= 0 && s.tindices[i] < s.getNumTVertex()) << "corner " << i;
    }
    // A count of 0 means that the array is absent, which is allowed; a partly filled one is not.
    for (int count : {s.targets[0].normals.size(), s.targets[0].tangents.size()}) {
        if (count != 0) EXPECT_EQ(count, s.getNumTVertex());
    }
}

vec3 position(const Mesh::Surface &s, int corner) {
    // Without indices the corner number itself is the position's index, so the same checks work
    // before and after removeIndices().
    return s.targets[0].vertices[s.cindices.size() ? s.cindices[corner] : corner];
}

vec3 normal(const Mesh::Surface &s, int corner) {
    return s.targets[0].normals[s.tindices.size() ? s.tindices[corner] : corner];
}

// The triangles as sorted position triples: the same shape whatever the order.
std::vector<std::array<float, 9>> shape(const Mesh::Surface &s) {
    std::vector<std::array<float, 9>> triangles;
    const int corners = s.cindices.size() ? s.cindices.size() : s.targets[0].vertices.size();
    // The condition admits whole triangles only; one or two leftover corners are ignored.
    for (int t = 0; 3 * t + 2 < corners; t++) {
        std::array<float, 9> triangle;
        // k / 3 picks the corner and k % 3 the axis: k = 5 is z of the second corner.
        for (int k = 0; k < 9; k++) triangle[k] = position(s, 3 * t + k / 3)[k % 3];
        triangles.push_back(triangle);
    }
    // Sorting hides the order of the triangles but not that of the corners within one, so a
    // flipped or rotated triangle still compares as different.
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

void expectNear(const vec3 &a, const vec3 &b, float tolerance, int corner) {
    for (int k = 0; k < 3; k++) EXPECT_NEAR(a[k], b[k], tolerance) << "corner " << corner << " axis " << k;
}

// A smooth cube corner points away from the centre along the diagonal.
void expectSmoothNormals(const Mesh::Surface &s) {
    for (int i = 0; i < s.cindices.size(); i++) {
        const vec3 p = position(s, i);
        // Corner (0.5, -0.5, 0.5) expects (0.577, -0.577, 0.577).
        expectNear(normal(s, i), v3(2 * THIRD * p.x, 2 * THIRD * p.y, 2 * THIRD * p.z), 1e-6f, i);
    }
}

TEST(MeshPositionsOnly, EveryIndexOperationTakesTheWeldedCube) {
    const Mesh welded = weldedBareCube();
    // Taken once from the welded cube, as the reference for the result of each case.
    const auto cube = shape(welded.surfaces[0]);
    struct Case {
        const char *name;
        std::function<int(Mesh &)> run;
        std::function<void(const Mesh::Surface &)> check;
    } cases[] = {
        {"smooth normals", [](Mesh &m) { return m.createNormals(); },
         [](const Mesh::Surface &s) {
             expectSmoothNormals(s);
             EXPECT_EQ(s.targets[0].vertices.size(), 8);
         }},
        {"crease normals", [](Mesh &m) { return m.createNormals(45.0f, -1, -1); },
         [](const Mesh::Surface &s) {
             // The faces meet at 90 degrees, more than the 45 given, so no normal is shared across
             // an edge: 6 faces times 4 corners.
             EXPECT_EQ(s.getNumTVertex(), 24) << "four corners on each face";
             for (int i = 0; i < s.cindices.size(); i++) {
                 const vec3 n = normal(s, i), p = position(s, i);
                 // For a unit vector the absolute components add up to 1 only when it lies along
                 // an axis. Exact comparison works because 0, 0.5 and 1 have exact float values.
                 EXPECT_EQ(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f) << "flat, corner " << i;
                 // The face lies 0.5 from the centre; a normal pointing inwards would give -0.5.
                 EXPECT_EQ(n.x * p.x + n.y * p.y + n.z * p.z, 0.5f) << "outwards, corner " << i;
             }
         }},
        {"tangents", [](Mesh &m) { return m.createTangents(); },
         [](const Mesh::Surface &s) {
             ASSERT_EQ(s.targets[0].tangents.size(), 8);
             // The welded cube has no normals, so createTangents() must leave smooth ones behind
             // too.
             expectSmoothNormals(s);
             for (int i = 0; i < 36; i++) {
                 const quat q = s.targets[0].tangents[s.tindices[i]];
                 // The frame's third column is the stored normal.
                 const vec3 axis = v3(2 * (q.x * q.z + q.y * q.w), 2 * (q.y * q.z - q.x * q.w), 1 - 2 * (q.x * q.x + q.y * q.y));
                 expectNear(axis, normal(s, i), 1e-5f, i);
             }
         }},
        {"index removal", [](Mesh &m) { return m.removeIndices(); },
         [](const Mesh::Surface &s) {
             Mesh given;
             addCornerCube(given, "bare", false, false);
             EXPECT_TRUE(sameBytes(s.targets[0].vertices, given.surfaces[0].targets[0].vertices));
             // Sizes are not negative, so a sum of 0 means that both lists are empty.
             EXPECT_EQ(s.cindices.size() + s.tindices.size(), 0);
         }},
        {"vertex cache", [](Mesh &m) { return m.optimizeIndices(Mesh::MESH_VERTEX_CACHE); },
         [](const Mesh::Surface &s) { EXPECT_EQ(ints(s.tindices), ints(s.cindices)); }},
        {"back to front", [](Mesh &m) { return m.optimizeIndices(Mesh::MESH_VERTEX_CACHE | Mesh::MESH_BACK_TO_FRONT); },
         [](const Mesh::Surface &s) { EXPECT_EQ(s.cindices.size(), 36); }},
        {"remap", [](Mesh &m) { return m.remapCVertex(0); },
         [](const Mesh::Surface &s) { EXPECT_EQ(s.targets[0].vertices.size(), 8); }},
        {"the whole chain",
         [](Mesh &m) {
             // The && stops at the first step that returns 0, and the chain yields 1 only when
             // each step succeeded.
             return m.optimizeIndices(Mesh::MESH_VERTEX_CACHE) && m.createNormals() && m.createTangents() &&
                    m.removeIndices() && m.createIndices();
         },
         [](const Mesh::Surface &s) {
             EXPECT_EQ(s.targets[0].vertices.size(), 8);
             EXPECT_EQ(s.targets[0].tangents.size(), s.targets[0].normals.size());
             expectSmoothNormals(s);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy, so no operation sees the result of another.
        Mesh mesh(welded);
        std::string log;
        int result = 0;
        log = captureLog([&] { result = c.run(mesh); });
        EXPECT_EQ(log, "");
        ASSERT_EQ(result, 1);
        const Mesh::Surface &s = mesh.surfaces[0];
        expectConsistent(s);
        // Exact float comparison: operations may renumber or reorder, but must not move a
        // position.
        EXPECT_EQ(shape(s), cube) << "the same triangles";
        c.check(s);
    }
}

// Welding the unwelded cube again gives back exactly the welded one.
TEST(MeshPositionsOnly, RemoveAndReweldIsExact) {
    const Mesh welded = weldedBareCube();
    // The copy is changed while the first welding stays as the reference.
    Mesh mesh(welded);
    ASSERT_EQ(mesh.removeIndices(0), 1);
    ASSERT_EQ(mesh.createIndices(0), 1);
    expectSameMesh(mesh, welded);
}

}  // namespace

// Smooth and crease normals: the face directions each corner averages, the
// write-back through an unwelded surface and the messages of bad surfaces.
#include <cmath>
#include <random>

#include "tests/geometry/MeshTestSupport.h"

using namespace MeshTest;

namespace {

// The normal of corner i after a normal operation.
vec3 cornerNormal(const Mesh &mesh, int s, int i, int target = 0) {
    return mesh.surfaces[s].targets[target].normals[mesh.surfaces[s].tindices[i]];
}

void expectNear(const vec3 &a, const vec3 &b, float tolerance, const std::string &where) {
    for (int k = 0; k < 3; k++) EXPECT_NEAR(a[k], b[k], tolerance) << where << " axis " << k;
}

// A cube of 8 shared positions and 24 texture vertices.
int addWeldedCube(Mesh &mesh) {
    int s = addCornerCube(mesh, "cube", false, true);
    EXPECT_EQ(mesh.createIndices(s), 1);
    EXPECT_EQ(mesh.surfaces[s].targets[0].vertices.size(), 8);
    return s;
}

vec3 faceOf(const Mesh &mesh, int s, int corner) {
    const int k = corner / 3 * 3;
    const vec3 p0 = cornerPosition(mesh, s, k), p1 = cornerPosition(mesh, s, k + 1), p2 = cornerPosition(mesh, s, k + 2);
    const vec3 a = v3(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z), b = v3(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    vec3 n = v3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return l > 0 ? v3(n.x / l, n.y / l, n.z / l) : v3(0, 0, 0);
}

}  // namespace

TEST(MeshNormals, FlatQuadSharesOneDirection) {
    Mesh mesh;
    int s = mesh.addSurface("quad");
    for (vec3 p : {v3(0, 0, 0), v3(1, 0, 0), v3(1, 1, 0), v3(0, 1, 0)}) mesh.addVertex(p, s);
    for (int i : {0, 1, 2, 0, 2, 3}) mesh.addIndex(i, s);
    ASSERT_EQ(mesh.createNormals(s, 0), 1);
    for (int i = 0; i < 6; i++) expectNear(cornerNormal(mesh, s, i), v3(0, 0, 1), 0, "corner " + std::to_string(i));
    EXPECT_EQ(mesh.surfaces[s].targets[0].normals.size(), 4);
}

TEST(MeshNormals, CubeSmoothAndCrease) {
    const float third = 1.0f / std::sqrt(3.0f);
    struct Case {
        const char *name;
        std::function<int(Mesh &, int)> run;
        bool flat;
    } cases[] = {
        {"smooth", [](Mesh &m, int s) { return m.createNormals(s, -1); }, false},
        {"crease 45", [](Mesh &m, int s) { return m.createNormals(45.0f, s, -1); }, true},
        {"crease 100", [](Mesh &m, int s) { return m.createNormals(100.0f, s, -1); }, false},
        {"crease 89", [](Mesh &m, int s) { return m.createNormals(89.0f, s, 0); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        int s = addWeldedCube(mesh);
        ASSERT_EQ(c.run(mesh, s), 1);
        for (int i = 0; i < 36; i++) {
            const vec3 p = cornerPosition(mesh, s, i);
            const vec3 expected = c.flat ? faceOf(mesh, s, i)
                                         : v3(std::copysign(third, p.x), std::copysign(third, p.y), std::copysign(third, p.z));
            expectNear(cornerNormal(mesh, s, i), expected, 1e-6f, "corner " + std::to_string(i));
        }
        // The texture squares keep four texture vertices per face.
        EXPECT_EQ(mesh.surfaces[s].targets[0].normals.size(), 24);
    }
}

// Corners on a bumpy grid against a direct reading of the crease rule: every
// triangle with a corner on the same position whose face is within the angle.
TEST(MeshNormals, CreaseMatchesBruteForce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> height(-0.6f, 0.6f);
    const int n = 9;
    Mesh mesh;
    int s = mesh.addSurface("grid");
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++) mesh.addVertex(v3(float(x), float(y), height(random)), s);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            for (int i : {a, b, d, d, c, a}) mesh.addIndex(i, s);
        }
    for (float angle : {10.0f, 30.0f, 60.0f}) {
        Mesh copy(mesh);
        ASSERT_EQ(copy.createNormals(angle, s, 0), 1);
        const float limit = std::cos(angle * 0.017453292f) - 1e-6f;
        const int corners = mesh.surfaces[s].cindices.size();
        for (int i = 0; i < corners; i++) {
            const vec3 own = faceOf(mesh, s, i);
            std::vector<vec3> distinct;
            for (int j = corners - 1; j >= 0; j--) {
                if (mesh.surfaces[s].cindices[j] != mesh.surfaces[s].cindices[i]) continue;
                const vec3 f = faceOf(mesh, s, j);
                if (j / 3 != i / 3 && own.x * f.x + own.y * f.y + own.z * f.z <= limit) continue;
                bool seen = false;
                for (const vec3 &d : distinct) seen = seen || (std::fabs(d.x - f.x) < 1e-6f && std::fabs(d.y - f.y) < 1e-6f && std::fabs(d.z - f.z) < 1e-6f);
                if (!seen) distinct.push_back(f);
            }
            vec3 sum = v3(0, 0, 0);
            for (const vec3 &d : distinct) sum = v3(sum.x + d.x, sum.y + d.y, sum.z + d.z);
            const float l = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
            // The weld keeps the data of corners it merged; those were equal within 1e-6.
            expectNear(cornerNormal(copy, s, i), v3(sum.x / l, sum.y / l, sum.z / l), 2e-5f,
                       "angle " + std::to_string(angle) + " corner " + std::to_string(i));
        }
    }
}

TEST(MeshNormals, DegenerateTriangleAddsNothing) {
    Mesh mesh;
    int s = mesh.addSurface("d");
    for (vec3 p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(5, 5, 5)}) mesh.addVertex(p, s);
    // A proper triangle, one collapsed onto vertex 0, one made of vertex 3 only.
    for (int i : {0, 1, 2, 0, 0, 0, 3, 3, 3}) mesh.addIndex(i, s);
    for (int crease = 0; crease < 2; crease++) {
        Mesh copy(mesh);
        ASSERT_EQ(crease ? copy.createNormals(30.0f, s, 0) : copy.createNormals(s, 0), 1);
        expectNear(cornerNormal(copy, s, 0), v3(0, 0, 1), 0, "proper triangle");
        expectNear(cornerNormal(copy, s, 6), v3(0, 0, 0), 0, "only degenerate faces");
    }
}

// Run over every target, each morph target ends with the normals of its own
// positions; target 0 alone sets every target's normals, a morph target
// alone only its own.
TEST(MeshNormals, MorphTargetsGetTheirOwn) {
    Mesh mesh;
    int s = mesh.addSurface("m");
    mesh.addSurfaceTarget(s, "tilted");
    for (vec3 p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)}) mesh.addVertex(p, s, 0);
    for (vec3 p : {v3(0, 0, 0), v3(0, 0, 1), v3(0, 1, 0)}) mesh.addVertex(p, s, 1);
    mesh.surfaces[s].targets[1].normals.clear();
    for (int i : {0, 1, 2}) mesh.addIndex(i, s);
    Mesh only1(mesh);
    ASSERT_EQ(mesh.createNormals(s, -1), 1);
    expectNear(cornerNormal(mesh, s, 0, 0), v3(0, 0, 1), 0, "base");
    expectNear(cornerNormal(mesh, s, 0, 1), v3(-1, 0, 0), 0, "morph");
    ASSERT_EQ(only1.createNormals(s, 0), 1);
    expectNear(cornerNormal(only1, s, 0, 1), v3(0, 0, 1), 0, "base normals everywhere");
    ASSERT_EQ(only1.createNormals(-1, 1), 1);
    expectNear(cornerNormal(only1, s, 0, 1), v3(-1, 0, 0), 0, "morph alone");
    expectNear(cornerNormal(only1, s, 0, 0), v3(0, 0, 1), 0, "base kept");
}

TEST(MeshNormals, Messages) {
    Mesh base;
    int s = addFan(base, "fan", 4);
    struct Case {
        const char *name;
        std::function<void(Mesh &)> edit;
        std::function<int(Mesh &)> run;
        const char *message;
    } cases[] = {
        {"no target", [](Mesh &m) { m.surfaces[0].targets.clear(); }, [](Mesh &m) { return m.createNormals(0, 0); },
         "Mesh::createNormals(): surface is empty\n"},
        {"no position", [](Mesh &m) { m.surfaces[0].targets[0].vertices.clear(); m.surfaces[0].weights.clear(); },
         [](Mesh &m) { return m.createNormals(0, -1); }, "Mesh::createNormals(): surface is empty\n"},
        {"no indices", [](Mesh &m) { m.surfaces[0].cindices.clear(); m.surfaces[0].tindices.clear(); },
         [](Mesh &m) { return m.createNormals(30.0f, 0, 0); }, "Mesh::createNormals(): surface indices are empty\n"},
        {"unequal lists", [](Mesh &m) { m.surfaces[0].tindices.remove(0); },
         [](Mesh &m) { return m.createTangents(0, 0); }, "Mesh::createTangents(): surface indices are empty\n"},
        {"bad cindex", [](Mesh &m) { m.surfaces[0].cindices[4] = 99; }, [](Mesh &m) { return m.createNormals(0, 0); },
         "Mesh::createNormals(): bad cindex 99 4\n"},
        {"bad tindex", [](Mesh &m) { m.surfaces[0].tindices[1] = -3; }, [](Mesh &m) { return m.createTangents(-1, -1); },
         "Mesh::createTangents(): bad tindex -3 4\n"},
        {"bad target", [](Mesh &) {}, [](Mesh &m) { return m.createTangents(0, 1); }, "Mesh::createTangents(): bad target 1\n"},
        {"bad surface", [](Mesh &) {}, [](Mesh &m) { return m.createNormals(3, 0); }, "Mesh::createNormals(): bad surface 3\n"},
        {"flip empty", [](Mesh &m) { m.surfaces[0].targets.clear(); }, [](Mesh &m) { return m.flipTangent(-1); },
         "Mesh::flipTangent(): surface is empty\n"},
        {"flipYZ empty", [](Mesh &m) { m.surfaces[0].targets[0].vertices.clear(); m.surfaces[0].weights.clear(); },
         [](Mesh &m) { return m.flipYZ(0); }, "Mesh::flipYZ(): surface is empty\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(base);
        c.edit(mesh);
        Mesh before(mesh);
        int result = -1;
        EXPECT_EQ(captureLog([&] { result = c.run(mesh); }), c.message);
        EXPECT_EQ(result, 0);
        expectSameMesh(mesh, before);
    }
    (void)s;
}

// Removing the indices fails before anything changes; rebuilding them fails
// after the surface lost its texture indices, and it stays so.
TEST(MeshNormals, FailedWriteBack) {
    Mesh mesh;
    int s = mesh.addSurface("w");
    mesh.addSurfaceTarget(s);
    for (vec3 p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)}) mesh.addVertex(p, s, 1);
    for (int i = 0; i < 3; i++) mesh.addTexCoord0(v2(0, 0), s);
    for (int i : {0, 1, 2}) mesh.addIndex(i, s);
    Mesh before(mesh);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.createNormals(s, 1), 0); }),
              "Mesh::removeIndices(): surface is empty\nMesh::createNormals(): can't remove indices\n");
    expectSameMesh(mesh, before);

    Mesh other;
    s = other.addSurface("t");
    other.addSurfaceTarget(s);
    for (int t = 0; t < 2; t++)
        for (vec3 p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)}) other.addVertex(p, s, t);
    other.surfaces[s].targets[1].normals.clear();
    other.surfaces[s].targets[1].tangents.clear();
    for (int i = 0; i < 3; i++) other.addTangent(q4(0, 0, 0, 1), s, 0);
    for (int i : {0, 1, 2}) other.addIndex(i, s);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(other.createNormals(s, 0), 0); }),
              "Mesh::createIndices(): bad target tangents 0 3\nMesh::createNormals(): can't create indices\n");
    EXPECT_EQ(other.surfaces[s].tindices.size(), 0);
    EXPECT_EQ(other.surfaces[s].targets[1].normals.size(), 3);
}

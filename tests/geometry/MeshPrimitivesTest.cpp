// The eight primitive builders: counts and sizes of the documented cases,
// then for every builder at several sizes closed surfaces wound outward and
// tangent frames that agree with the normals and the texture mapping.
#include <cmath>
#include <map>
#include <tuple>

#include "geometry/MeshFrame.h"
#include "tests/geometry/MeshTestSupport.h"

using namespace MeshTest;
namespace Frame = Orvanel::MeshFrame;

namespace {

// Whole triangles only: the integer division drops leftover corners.
int triangles(const Mesh &mesh, int s) {
    return mesh.surfaces[s].cindices.size() / 3;
}

vec3 sub(const vec3 &a, const vec3 &b) {
    return v3(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The order of the arguments decides the sign: for edges taken from a triangle's first corner, the
// result points to the side from which the corners run counterclockwise.
vec3 cross(const vec3 &a, const vec3 &b) {
    return v3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float dot(const vec3 &a, const vec3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Every directed edge (by position, rounded) appears once and its reverse
// once: the surface is closed and consistently wound.
void expectClosed(const Mesh &mesh, int s) {
    auto key = [](const vec3 &p) {
        // Rounding to steps of 0.0001 lets copies of a point that differ by float rounding share a
        // key: 0.5 becomes 5000. Working on positions also joins texture seams, where one point
        // has several TVertices.
        return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
    };
    using Key = decltype(key(vec3()));
    std::map<std::pair<Key, Key>, int> edges;
    // The (k + 1) % 3 closes the triangle, so corners a, b, c count the edges ab, bc and ca. A new
    // map entry starts at 0.
    for (int c = 0; c < mesh.surfaces[s].cindices.size(); c += 3)
        for (int k = 0; k < 3; k++) edges[{key(cornerPosition(mesh, s, c + k)), key(cornerPosition(mesh, s, c + (k + 1) % 3))}]++;
    for (const auto &[edge, count] : edges) {
        // A count of 2 means that two triangles run along the edge in the same direction, so one
        // is flipped or doubled.
        EXPECT_EQ(count, 1);
        const auto reverse = edges.find({edge.second, edge.first});
        // A missing reverse is an open border. The check must be fatal, since the next line reads
        // through the iterator.
        ASSERT_NE(reverse, edges.end());
        EXPECT_EQ(reverse->second, 1);
    }
}

// Convex solids around the origin: every face normal points away from it.
void expectOutward(const Mesh &mesh, int s) {
    for (int c = 0; c < mesh.surfaces[s].cindices.size(); c += 3) {
        const vec3 p0 = cornerPosition(mesh, s, c), p1 = cornerPosition(mesh, s, c + 1), p2 = cornerPosition(mesh, s, c + 2);
        const vec3 n = cross(sub(p1, p0), sub(p2, p0));
        const vec3 centre = v3((p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, (p0.z + p1.z + p2.z) / 3);
        // Reversing the winding negates n and so the product. The strict comparison also rejects
        // triangles without area, whose n is zero.
        EXPECT_GT(dot(n, centre), 0.0f) << "triangle " << c / 3;
    }
}

// Each stored tangent turns z onto the stored normal, and x along the
// direction in which texture u grows on every triangle that uses it, with
// the handedness of the mapping in the sign of w.
void expectFramesFollowTexture(const Mesh &mesh, int s) {
    const Mesh::Surface &surface = mesh.surfaces[s];
    const Mesh::Target &target = surface.targets[0];
    // Fatal because the loop below reads both arrays with one index.
    ASSERT_EQ(target.tangents.size(), target.normals.size());
    for (int i = 0; i < target.normals.size(); i++) {
        const vec3 z = Frame::tangentNormal(target.tangents[i]);
        // The tolerance leaves room for a w held at 0.001 where the exact frame has 0: that shifts
        // a component of the z axis by up to 2 * 0.001.
        for (int k = 0; k < 3; k++) EXPECT_NEAR(z[k], target.normals[i][k], 3e-3f) << "vertex " << i;
    }
    for (int c = 0; c < surface.cindices.size(); c += 3) {
        const vec3 p0 = cornerPosition(mesh, s, c), e1 = sub(cornerPosition(mesh, s, c + 1), p0), e2 = sub(cornerPosition(mesh, s, c + 2), p0);
        const vec2 t0 = surface.texcoords_0[surface.tindices[c]], t1 = surface.texcoords_0[surface.tindices[c + 1]],
                   t2 = surface.texcoords_0[surface.tindices[c + 2]];
        const float du1 = t1.x - t0.x, dv1 = t1.y - t0.y, du2 = t2.x - t0.x, dv2 = t2.y - t0.y;
        // Twice the signed area of the triangle in texture space; its sign tells which way round
        // the texture lies.
        const float det = du1 * dv2 - du2 * dv1;
        // A triangle with almost no texture area gives no usable u direction, and the divisions
        // below would blow up.
        if (std::fabs(det) < 1e-3f) continue;
        // Solves e1 = du1 * u + dv1 * v and e2 = du2 * u + dv2 * v, giving the movement in space
        // for one unit of texture u and v. With e1 = (2, 0, 0) for a step (1, 0) and e2 = (0, 4,
        // 0) for (0, 1), det is 1, u is (2, 0, 0) and v is (0, 4, 0).
        const vec3 u = v3((e1.x * dv2 - e2.x * dv1) / det, (e1.y * dv2 - e2.y * dv1) / det, (e1.z * dv2 - e2.z * dv1) / det);
        const vec3 v = v3((e2.x * du1 - e1.x * du2) / det, (e2.y * du1 - e1.y * du2) / det, (e2.z * du1 - e1.z * du2) / det);
        const vec3 n = cross(e1, e2);
        // In the example above n and cross(u, v) are both (0, 0, 8), so the mapping is not
        // mirrored. If the second step were (0, -1), v would become (0, -4, 0) and the product
        // negative.
        const bool mirrored = dot(n, cross(u, v)) < 0;
        for (int k = 0; k < 3; k++) {
            const quat q = target.tangents[surface.tindices[c + k]];
            EXPECT_EQ(q.w < 0, mirrored) << "triangle " << c / 3;
            const float l = std::sqrt(dot(u, u));
            // Dividing by the length of u removes the texture scale. The limit of 0.5 allows 60
            // degrees between unit directions, because a vertex stores one frame even where the
            // triangles sharing it differ in u direction.
            EXPECT_GT(dot(tangentAxis(q), u) / l, 0.5f) << "triangle " << c / 3;
        }
    }
}

// Sphere and capsule frames: w at most -0.001, and z along the direction of
// the vertex from the centre of its hemisphere. Near the south pole the
// frame is a half turn (w = 0) stored with w = -0.001, which tilts the
// encoded z axis by up to 0.002; elsewhere it is exact to rounding.
void expectRoundFrames(const Mesh &mesh, int s, float radius, float height) {
    const Mesh::Target &target = mesh.surfaces[s].targets[0];
    ASSERT_EQ(target.tangents.size(), target.vertices.size());
    int exact = 0;
    for (int i = 0; i < target.vertices.size(); i++) {
        const quat q = target.tangents[i];
        EXPECT_LE(q.w, -0.001f);
        // The loose tolerance applies just to frames whose w is close to the -0.001 limit.
        const float tolerance = q.w < -0.01f ? 1e-5f : 3e-3f;
        exact += q.w < -0.01f;
        const vec3 z = Frame::tangentNormal(q), p = target.vertices[i];
        // Going back from the vertex by radius along its normal leads to the hemisphere's centre,
        // at half the height above or below the origin. With radius 1 and height 2 the top pole
        // has z = 2 and shift 2 - 1 = 1. A sphere has height 0, so shift must be 0.
        const float shift = p.z - radius * z.z;
        EXPECT_NEAR(std::fabs(shift), height * 0.5f, tolerance * radius + 1e-6f) << i;
        EXPECT_NEAR(p.x, radius * z.x, tolerance * radius) << i;
        EXPECT_NEAR(p.y, radius * z.y, tolerance * radius) << i;
    }
    // Without this, a builder could give most vertices a w near the limit and be checked with the
    // loose tolerance alone.
    EXPECT_GT(exact, target.vertices.size() / 2);
}

void expectBounds(const Mesh &mesh, int s, vec3 min, vec3 max) {
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(mesh.surfaces[s].bound_box.min[k], min[k], 1e-5f) << "axis " << k;
        EXPECT_NEAR(mesh.surfaces[s].bound_box.max[k], max[k], 1e-5f) << "axis " << k;
    }
}

}  // namespace

TEST(MeshPrimitives, BoxWeldsToCornersAndFaces) {
    Mesh mesh;
    // A builder returns the index of the surface it added, so a second one in the same mesh
    // returns 1.
    EXPECT_EQ(mesh.addBoxSurface("b", v3(2, 4, 6)), 0);
    EXPECT_EQ(mesh.addBoxSurface(nullptr, v3(1, 1, 1)), 1);
    const Mesh::Surface &box = mesh.surfaces[0];
    EXPECT_EQ(text(box.name), "b");
    EXPECT_EQ(box.targets[0].vertices.size(), 8);
    // Positions are shared between faces but normals are not: 8 corners against 6 faces times 4
    // corners.
    EXPECT_EQ(box.targets[0].normals.size(), 24);
    EXPECT_EQ(box.texcoords_1.size(), 24);
    EXPECT_EQ(triangles(mesh, 0), 12);
    // The argument is the full size and the box is centred, so each bound is half of it.
    expectBounds(mesh, 0, v3(-1, -2, -3), v3(1, 2, 3));
    // Face 0 starts with slot 0: corner 3 scaled, texture (1, 1).
    EXPECT_EQ(cornerPosition(mesh, 0, 0).x, 1.0f);
    EXPECT_EQ(cornerPosition(mesh, 0, 0).y, 2.0f);
    EXPECT_EQ(cornerPosition(mesh, 0, 0).z, -3.0f);
    EXPECT_EQ(box.texcoords_0[box.tindices[0]].x, 1.0f);
    // A null name was passed for this surface and reads back as an empty string.
    EXPECT_EQ(text(mesh.surfaces[1].name), "");
}

// The plane of 2 x 1 by 0.5 has 4 x 2 cells, so 5 * 3 = 15 vertices and 8 * 2 = 16 triangles. A
// width of 2.5 takes three cells, and a step larger than the plane still gives one. The sphere and
// capsule have (stacks + 1) * (slices + 1) vertices: 3 * 5 = 15 and 5 * 9 = 45. The dodecahedron
// cuts each of its 12 pentagons into 3 triangles.
TEST(MeshPrimitives, DocumentedCounts) {
    struct Case {
        const char *name;
        std::function<int(Mesh &)> build;
        int vertices, triangles;
    } cases[] = {
        {"plane 2 x 1 by 0.5", [](Mesh &m) { return m.addPlaneSurface("p", 2, 1, 0.5f); }, 15, 16},
        {"plane of one cell", [](Mesh &m) { return m.addPlaneSurface("p", 1, 1, 2); }, 4, 2},
        {"plane of 2.5 cells", [](Mesh &m) { return m.addPlaneSurface("p", 2.5f, 1, 1); }, 8, 6},
        {"sphere 2 x 4", [](Mesh &m) { return m.addSphereSurface("s", 1, 2, 4); }, 15, 8},
        {"capsule 4 x 8", [](Mesh &m) { return m.addCapsuleSurface("c", 1, 2, 4, 8); }, 45, 48},
        {"cylinder 1 x 8", [](Mesh &m) { return m.addCylinderSurface("c", 1, 2, 1, 8); }, 38, 32},
        {"prism of 4", [](Mesh &m) { return m.addPrismSurface("p", 1, 1, 1, 4); }, 28, 16},
        {"icosahedron", [](Mesh &m) { return m.addIcosahedronSurface("i", 2); }, 12, 20},
        {"dodecahedron", [](Mesh &m) { return m.addDodecahedronSurface("d", 2); }, 20, 36},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        // Fatal, since the lines below read surface 0.
        ASSERT_EQ(c.build(mesh), 0);
        EXPECT_EQ(mesh.surfaces[0].targets[0].vertices.size(), c.vertices);
        EXPECT_EQ(triangles(mesh, 0), c.triangles);
        EXPECT_EQ(ints(mesh.surfaces[0].cindices).size(), ints(mesh.surfaces[0].tindices).size());
    }
}

TEST(MeshPrimitives, DocumentedShapes) {
    Mesh mesh;
    // Each row has 5 vertices, so the first cell has corners 0, 1, 5, 6 and its neighbour 1, 2, 6,
    // 7. The expected lists share edge 0-6 in the first and 2-6 in the second.
    int plane = mesh.addPlaneSurface("p", 2, 1, 0.5f);
    // Cell (0, 0) is split along a-d, cell (0, 1) along b-c.
    EXPECT_EQ(std::vector<int>(mesh.surfaces[plane].cindices.begin(), mesh.surfaces[plane].cindices.begin() + 12),
              (std::vector<int>{0, 1, 6, 6, 5, 0, 1, 2, 6, 7, 6, 2}));
    expectBounds(mesh, plane, v3(-1, -0.5f, 0), v3(1, 0.5f, 0));
    EXPECT_EQ(mesh.surfaces[plane].targets[0].normals.size(), 15);

    int capsule = mesh.addCapsuleSurface("c", 1, 2, 4, 8);
    // Used only until the next builder call, which may move the surfaces as the array grows.
    const Mesh::Surface &c = mesh.surfaces[capsule];
    for (int i = 0; i < c.targets[0].vertices.size(); i++) {
        const float z = c.targets[0].vertices[i].z;
        // Eight slices need nine vertices a row, the first and last at the same place. Rows 0 and
        // 1 belong to the lower hemisphere and the other three to the upper; none lies between z =
        // -1 and z = 1.
        const int row = i / 9;
        if (row < 2)
            EXPECT_LE(z, -1.0f + 1e-6f) << i;
        else
            EXPECT_GE(z, 1.0f - 1e-6f) << i;
    }
    // Half the height plus the radius: 1 + 1 = 2 along z.
    expectBounds(mesh, capsule, v3(-1, -1, -2), v3(1, 1, 2));

    int cylinder = mesh.addCylinderSurface("c", 1, 2, 1, 8);
    const Mesh::Surface &w = mesh.surfaces[cylinder];
    float lo = 1e9f, hi = -1e9f;
    // The last 18 of the 38 vertices are two rows of nine; texture u must span exactly one turn
    // over them.
    for (int i = 20; i < 38; i++) lo = std::fmin(lo, w.texcoords_0[i].x), hi = std::fmax(hi, w.texcoords_0[i].x);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_NEAR(hi, 1.0f, 1e-6f);

    int prism = mesh.addPrismSurface("p", 1, 1, 1, 4);
    // The four corners at radius 1 lie on the diagonals, so the bounds reach 0.707 instead of 1.
    const float r = 1.0f / std::sqrt(2.0f);
    expectBounds(mesh, prism, v3(-r, -r, -0.5f), v3(r, r, 0.5f));

    // Both surfaces are added before the loop body runs, and the loop holds indices, not
    // references into the array.
    for (int s : {mesh.addIcosahedronSurface("i", 2), mesh.addDodecahedronSurface("d", 2)}) {
        for (const vec3 &p : mesh.surfaces[s].targets[0].vertices) EXPECT_NEAR(std::sqrt(dot(p, p)), 2.0f, 2e-6f);
        EXPECT_EQ(mesh.surfaces[s].texcoords_1.size(), mesh.surfaces[s].texcoords_0.size());
    }
}

// Every builder at several sizes: closed (the plane aside), wound outward,
// frames in agreement with normals and texture; sphere and capsule frames
// carry the documented sign.
TEST(MeshPrimitives, ClosedOutwardAndConsistent) {
    for (float size : {0.5f, 1.0f, 3.0f}) {
        SCOPED_TRACE("size " + std::to_string(size));
        Mesh mesh;
        // Holds surface indices, which stay valid while more surfaces are added to the mesh below.
        const int solids[] = {
            mesh.addBoxSurface("box", v3(size, 2 * size, 0.5f * size)),
            mesh.addCylinderSurface("cylinder", size, 2 * size, 3, 7),
            mesh.addPrismSurface("prism", size, 0.5f * size, size, 5),
            mesh.addPrismSurface("pyramid-ish", size, 0.0f + size * 0.1f, size, 3),
            mesh.addIcosahedronSurface("ico", size),
            mesh.addDodecahedronSurface("dodeca", size),
        };
        for (int s : solids) {
            SCOPED_TRACE(text(mesh.surfaces[s].name));
            expectClosed(mesh, s);
            expectOutward(mesh, s);
            expectFramesFollowTexture(mesh, s);
        }
        // An even number of stacks puts a row of vertices on the equator, an odd one does not.
        for (int stacks : {2, 5}) {
            int sphere = mesh.addSphereSurface("sphere", size, stacks, 6);
            int capsule = mesh.addCapsuleSurface("capsule", size, size, stacks, 6);
            for (int s : {sphere, capsule}) {
                expectClosed(mesh, s);
                expectOutward(mesh, s);
            }
            // A sphere is checked as a capsule of height 0, with both hemisphere centres at the
            // origin.
            expectRoundFrames(mesh, sphere, size, 0.0f);
            expectRoundFrames(mesh, capsule, size, size);
        }
        int plane = mesh.addPlaneSurface("plane", size, 2 * size, 0.3f);
        expectFramesFollowTexture(mesh, plane);
        // The plane is open, so neither of the solid checks fits; instead each triangle must face
        // +z.
        for (int c = 0; c < mesh.surfaces[plane].cindices.size(); c += 3) {
            const vec3 p0 = cornerPosition(mesh, plane, c);
            EXPECT_GT(cross(sub(cornerPosition(mesh, plane, c + 1), p0), sub(cornerPosition(mesh, plane, c + 2), p0)).z, 0.0f);
        }
    }
}

// Counts that make no shape, or too large a one, are refused with one line
// and add no surface; odd sizes make degenerate shapes without failing.
TEST(MeshPrimitives, BadArguments) {
    // The messages are compared in full. The vertex count 100001 * 100001 = 1.00002e+10 does not
    // fit a 32-bit int, and 1e+60 does not even fit a float, so the count must be formed in a
    // wider type before it is refused. An infinite width is reported as a bad step although the
    // step itself is 1.
    struct Case {
        std::function<int(Mesh &)> build;
        const char *message;
    } cases[] = {
        {[](Mesh &m) { return m.addSphereSurface("s", 1, 0, 4); }, "Mesh::addSphereSurface(): bad number of stacks 0\n"},
        {[](Mesh &m) { return m.addSphereSurface("s", 1, 4, -2); }, "Mesh::addSphereSurface(): bad number of slices -2\n"},
        {[](Mesh &m) { return m.addCapsuleSurface("c", 1, 1, 100000, 100000); },
         "Mesh::addCapsuleSurface(): bad number of vertices 1.00002e+10\n"},
        {[](Mesh &m) { return m.addCylinderSurface("c", 1, 1, 3, 0); }, "Mesh::addCylinderSurface(): bad number of slices 0\n"},
        {[](Mesh &m) { return m.addPrismSurface("p", 1, 1, 1, 2); }, "Mesh::addPrismSurface(): bad number of sides 2\n"},
        {[](Mesh &m) { return m.addPlaneSurface("p", 1, 1, 0); }, "Mesh::addPlaneSurface(): bad step 0\n"},
        {[](Mesh &m) { return m.addPlaneSurface("p", 1, 1, -1); }, "Mesh::addPlaneSurface(): bad step -1\n"},
        {[](Mesh &m) { return m.addPlaneSurface("p", INFINITY, 1, 1); }, "Mesh::addPlaneSurface(): bad step 1\n"},
        {[](Mesh &m) { return m.addPlaneSurface("p", 1, 1, 1e-30f); }, "Mesh::addPlaneSurface(): bad number of vertices 1e+60\n"},
        {[](Mesh &m) { return m.addPlaneSurface("p", 1e5f, 1e5f, 1); }, "Mesh::addPlaneSurface(): bad number of vertices 1.00002e+10\n"},
    };
    for (const Case &c : cases) {
        Mesh mesh;
        // Starts at a value that is not the expected -1, so the check below depends on the call.
        int result = 0;
        EXPECT_EQ(captureLog([&] { result = c.build(mesh); }), c.message);
        EXPECT_EQ(result, -1);
        // A refused call must not leave an empty surface behind, which would shift the indices of
        // later ones.
        EXPECT_EQ(mesh.surfaces.size(), 0);
    }
    // One mesh takes all four shapes, so the returned indices 0 to 3 also show that none was
    // refused.
    Mesh mesh;
    EXPECT_EQ(mesh.addSphereSurface("s", NAN, 3, 3), 0);
    EXPECT_EQ(mesh.addCylinderSurface("c", -1, 0, 1, 3), 1);
    EXPECT_EQ(mesh.addPlaneSurface("p", -2, -2, 1), 2);
    // A negative size still yields one cell with its 4 vertices.
    EXPECT_EQ(mesh.surfaces[2].targets[0].vertices.size(), 4);
    EXPECT_EQ(mesh.addBoxSurface("b", v3(0, 0, 0)), 3);
}

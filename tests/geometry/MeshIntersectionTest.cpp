// The intersection tree (layout and boxes) and segment picking, against a
// double-precision test of every triangle.
#include <cmath>
#include <random>

#include "tests/geometry/MeshTestSupport.h"

using namespace MeshTest;

namespace {

// A surface of n random small triangles in the unit cube, with a second
// target moved by (0, 0, 0.01).
int addRandomTriangles(Mesh &mesh, int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> any(0.0f, 1.0f), near(-0.15f, 0.15f);
    int s = mesh.addSurface("random");
    mesh.addSurfaceTarget(s, "moved");
    Mesh::Surface &surface = mesh.surfaces[s];
    surface.targets[1].normals.clear();
    surface.targets[1].tangents.clear();
    for (int t = 0; t < n; t++) {
        const vec3 c = v3(any(random), any(random), any(random));
        for (int k = 0; k < 3; k++) {
            const vec3 p = v3(c.x + near(random), c.y + near(random), c.z + near(random));
            surface.targets[0].vertices.append(p);
            surface.targets[1].vertices.append(v3(p.x, p.y, p.z + 0.01f));
            mesh.addIndex(3 * t + k, s);
        }
    }
    return s;
}

// Every rule of the stored layout: preorder links, leaf ranges that cover
// each triangle once, and boxes that hold every target's corners of every
// triangle below them.
void expectTreeLayout(const Mesh::Surface &surface) {
    const auto &nodes = surface.intersection_nodes;
    ASSERT_GT(nodes.size(), 0);
    std::vector<int> seen(surface.cindices.size() / 3, 0);
    int next_leaf_begin = 0;
    // Walk in preorder with a stack: node indices must come in order 0, 1, 2...
    std::vector<int> stack = {0};
    int expected_index = 0;
    std::vector<std::vector<int>> below(nodes.size());
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        ASSERT_EQ(i, expected_index++);
        const Mesh::IntersectionNode &node = nodes[i];
        if (node.left == -1) {
            ASSERT_EQ(node.right, -1);
            ASSERT_EQ(node.begin, next_leaf_begin);
            ASSERT_GE(node.end, node.begin);
            next_leaf_begin = node.end;
            for (int e = node.begin; e < node.end; e++) seen[surface.intersection_triangles[e] / 3]++;
        } else {
            ASSERT_EQ(node.left, i + 1);
            ASSERT_GT(node.right, node.left);
            ASSERT_EQ(node.begin, 0);
            ASSERT_EQ(node.end, 0);
            stack.push_back(node.right);
            stack.push_back(node.left);
        }
    }
    ASSERT_EQ(expected_index, nodes.size());
    ASSERT_EQ(next_leaf_begin, surface.intersection_triangles.size());
    for (int count : seen) EXPECT_EQ(count, 1);
    // Boxes: every leaf's triangles lie in the leaf's box and in every box above it.
    for (int i = 0; i < nodes.size(); i++) {
        const Mesh::IntersectionNode &node = nodes[i];
        if (node.left != -1) continue;
        for (int e = node.begin; e < node.end; e++) {
            const int first = surface.intersection_triangles[e];
            for (int a = 0; a < nodes.size(); a++) {
                // a holds i when a == i, or a is an inner node with a < i < its subtree end.
                bool holds = a == i;
                if (!holds && nodes[a].left != -1 && a < i) {
                    int end = nodes[a].right;
                    while (nodes[end].left != -1) end = nodes[end].right;
                    holds = i <= end;
                }
                if (!holds) continue;
                for (const Mesh::Target &target : surface.targets)
                    for (int k = 0; k < 3; k++) {
                        const vec3 &p = target.vertices[surface.cindices[first + k]];
                        for (int c = 0; c < 3; c++) {
                            EXPECT_GE(p[c], nodes[a].bound_box.min[c]);
                            EXPECT_LE(p[c], nodes[a].bound_box.max[c]);
                        }
                    }
            }
        }
    }
}

struct Reference {
    bool clear = true;  // no triangle too close to call
    bool hit = false;
    double t = 2.0;
    int index = -1;
};

// Segment p0 + t d against every triangle in double precision; a triangle
// within a small margin of the segment's ends or of its own edges makes the
// answer unclear.
Reference bruteForce(const Mesh::Surface &surface, int target, const vec3 &p0, const vec3 &p1) {
    Reference r;
    const auto &v = surface.targets[target].vertices;
    const double o[3] = {p0.x, p0.y, p0.z}, d[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const double margin = 1e-4;
    for (int c = 0; c + 2 < surface.cindices.size(); c += 3) {
        double P[3][3];
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 3; a++) P[k][a] = v[surface.cindices[c + k]][a];
        double e1[3], e2[3], s[3];
        for (int a = 0; a < 3; a++) e1[a] = P[1][a] - P[0][a], e2[a] = P[2][a] - P[0][a], s[a] = o[a] - P[0][a];
        auto cross = [](const double *x, const double *y, double *out) {
            out[0] = x[1] * y[2] - x[2] * y[1];
            out[1] = x[2] * y[0] - x[0] * y[2];
            out[2] = x[0] * y[1] - x[1] * y[0];
        };
        auto dot = [](const double *x, const double *y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        double pv[3], qv[3];
        cross(d, e2, pv);
        const double det = dot(e1, pv);
        if (std::fabs(det) < 1e-12) continue;
        const double u = dot(s, pv) / det;
        cross(s, e1, qv);
        const double w = dot(d, qv) / det;
        const double t = dot(e2, qv) / det;
        const double b[3] = {1 - u - w, u, w};
        const double smallest = std::min({b[0], b[1], b[2]});
        const bool inside = smallest > margin && t > margin && t < 1 - margin;
        const bool outside = smallest < -margin || t < -margin || t > 1 + margin;
        if (!inside && !outside) r.clear = false;
        if (inside && t < r.t) {
            if (r.hit && std::fabs(t - r.t) < margin) r.clear = false;
            r.hit = true, r.t = t, r.index = c;
        } else if (inside && std::fabs(t - r.t) < margin) {
            r.clear = false;
        }
    }
    return r;
}

}  // namespace

TEST(MeshIntersection, SmallSurfacesAreOneLeaf) {
    for (int n : {1, 2, 3}) {
        Mesh mesh;
        int s = addRandomTriangles(mesh, n, 1);
        ASSERT_EQ(mesh.createIntersection(s), 1);
        ASSERT_EQ(mesh.surfaces[s].intersection_nodes.size(), 1);
        EXPECT_EQ(mesh.surfaces[s].intersection_nodes[0].end, n);
        expectTreeLayout(mesh.surfaces[s]);
    }
    // Four triangles at one place: no axis divides them, so the root stays a leaf.
    Mesh mesh;
    int s = mesh.addSurface("stack");
    for (vec3 p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)}) mesh.addVertex(p, s);
    for (int t = 0; t < 4; t++)
        for (int i : {0, 1, 2}) mesh.addIndex(i, s);
    ASSERT_EQ(mesh.createIntersection(-1), 1);
    ASSERT_EQ(mesh.surfaces[s].intersection_nodes.size(), 1);
    EXPECT_EQ(ints(mesh.surfaces[s].intersection_triangles), (std::vector<int>{0, 3, 6, 9}));
}

TEST(MeshIntersection, TreeLayoutAndBoxes) {
    for (int n : {4, 5, 50, 700}) {
        Mesh mesh;
        int s = addRandomTriangles(mesh, n, n);
        ASSERT_EQ(mesh.createIntersection(s), 1);
        SCOPED_TRACE(n);
        expectTreeLayout(mesh.surfaces[s]);
        EXPECT_GT(mesh.surfaces[s].intersection_nodes.size(), n / 4);
    }
}

// Random segments against the brute-force answer: hit or miss, nearest t and
// the triangle, in both targets; the first-hit form agrees on hit or miss.
TEST(MeshIntersection, RandomSegmentsMatchBruteForce) {
    Mesh mesh;
    int s = addRandomTriangles(mesh, 400, 77);
    std::mt19937 random(4);
    std::uniform_real_distribution<float> any(-0.2f, 1.2f);
    int compared = 0, hits = 0;
    for (int i = 0; i < 3000; i++) {
        const int target = i % 2;
        vec3 p0 = v3(any(random), any(random), any(random)), p1 = v3(any(random), any(random), any(random));
        if (i % 7 == 0) p1 = v3(p0.x, p0.y, p1.z);  // axis-parallel segments
        const Reference r = bruteForce(mesh.surfaces[s], target, p0, p1);
        if (!r.clear) continue;
        compared++;
        vec3 point, normal;
        int index = -1;
        const int result = mesh.getIntersection(p0, p1, &point, &normal, &index, s, target);
        ASSERT_EQ(result, r.hit ? 1 : 0) << "segment " << i;
        EXPECT_EQ(mesh.getIntersection(p0, p1, nullptr, nullptr, nullptr, s, target), result);
        if (!r.hit) continue;
        hits++;
        EXPECT_EQ(index, r.index) << "segment " << i;
        for (int a = 0; a < 3; a++) EXPECT_NEAR(point[a], p0[a] + (p1[a] - p0[a]) * r.t, 1e-5) << "segment " << i;
        EXPECT_NEAR(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z, 1.0f, 1e-5f);
    }
    EXPECT_GT(compared, 2500);
    EXPECT_GT(hits, 300);
}

// The cases on the boundary: a start on the triangle, an end on it (t = 1
// counts), edges and corners, the back face, and the nearer of two parallel
// triangles whatever their order.
TEST(MeshIntersection, BoundaryHits) {
    Mesh mesh;
    int s = mesh.addSurface("pair");
    for (vec3 p : {v3(0, 0, 0), v3(2, 0, 0), v3(0, 2, 0), v3(0, 0, 1), v3(2, 0, 1), v3(0, 2, 1)}) mesh.addVertex(p, s);
    for (int i : {3, 4, 5, 0, 1, 2}) mesh.addIndex(i, s);
    struct Case {
        const char *name;
        vec3 p0, p1;
        int hit;
        vec3 point;
        int index;
    } cases[] = {
        {"nearer first in the list", v3(0.5f, 0.5f, -1), v3(0.5f, 0.5f, 3), 1, v3(0.5f, 0.5f, 0), 3},
        {"from the other side", v3(0.5f, 0.5f, 3), v3(0.5f, 0.5f, -1), 1, v3(0.5f, 0.5f, 1), 0},
        {"starts on the triangle", v3(0.5f, 0.5f, 0), v3(0.5f, 0.5f, -1), 1, v3(0.5f, 0.5f, 0), 3},
        {"ends on it", v3(0.5f, 0.5f, -1), v3(0.5f, 0.5f, 0), 1, v3(0.5f, 0.5f, 0), 3},
        {"through a corner", v3(0, 0, -1), v3(0, 0, 0.5f), 1, v3(0, 0, 0), 3},
        {"through an edge", v3(1, 1, -1), v3(1, 1, 0.5f), 1, v3(1, 1, 0), 3},
        {"just outside", v3(1.01f, 1.01f, -1), v3(1.01f, 1.01f, 3), 0, vec3(), -1},
        {"stops short", v3(0.5f, 0.5f, -1), v3(0.5f, 0.5f, -0.01f), 0, vec3(), -1},
        {"in the plane", v3(-1, 0.5f, 0), v3(3, 0.5f, 0), 0, vec3(), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vec3 point = v3(9, 9, 9);
        int index = -1;
        EXPECT_EQ(mesh.getIntersection(c.p0, c.p1, &point, nullptr, &index, s), c.hit);
        EXPECT_EQ(mesh.getIntersection(c.p0, c.p1, nullptr, nullptr, nullptr, s), c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(index, c.index);
        for (int a = 0; a < 3; a++) EXPECT_NEAR(point[a], c.point[a], 1e-6f);
    }
}

// The normal blends the tangent frames' z axes (or is the face's without
// tangents); the texture coordinates blend both sets. A first-hit query
// writes nothing.
TEST(MeshIntersection, NormalsAndTexcoords) {
    Mesh mesh;
    int s = mesh.addSurface("t");
    for (vec3 p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)}) mesh.addVertex(p, s);
    for (int i : {0, 2, 1}) mesh.addIndex(i, s);  // wound towards -z
    for (vec2 c : {v2(0, 0), v2(1, 0), v2(0, 1)}) mesh.addTexCoord0(c, s);
    for (vec2 c : {v2(0, 0), v2(2, 0), v2(0, 2)}) mesh.addTexCoord1(c, s);
    vec3 point, normal;
    vec4 texcoord;
    int index = -1;
    ASSERT_EQ(mesh.getIntersection(v3(0.25f, 0.5f, 1), v3(0.25f, 0.5f, -1), &point, &normal, &index, s, 0, &texcoord), 1);
    EXPECT_EQ(normal.z, -1.0f);
    EXPECT_NEAR(texcoord.x, 0.25f, 1e-6f);
    EXPECT_NEAR(texcoord.y, 0.5f, 1e-6f);
    EXPECT_NEAR(texcoord.z, 0.5f, 1e-6f);
    EXPECT_NEAR(texcoord.w, 1.0f, 1e-6f);
    // Tangents tilted about y at corner 1 only.
    const float c = std::cos(0.25f), si = std::sin(0.25f);
    for (quat q : {q4(0, 0, 0, 1), q4(0, si, 0, c), q4(0, 0, 0, 1)}) mesh.addTangent(q, s);
    ASSERT_EQ(mesh.getIntersection(v3(0.5f, 0, 1), v3(0.5f, 0, -1), &point, &normal, &index, s), 1);
    const float x = 0.5f * std::sin(0.5f), z = 0.5f + 0.5f * std::cos(0.5f), l = std::sqrt(x * x + z * z);
    EXPECT_NEAR(normal.x, x / l, 1e-6f);
    EXPECT_NEAR(normal.z, z / l, 1e-6f);
    normal = v3(7, 7, 7);
    index = 5;
    ASSERT_EQ(mesh.getIntersection(v3(0.5f, 0, 1), v3(0.5f, 0, -1), nullptr, &normal, &index, s), 1);
    EXPECT_EQ(normal.x, 7.0f);
    EXPECT_EQ(index, 5);
}

TEST(MeshIntersection, MessagesAndStaleTrees) {
    Mesh none;
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(none.getIntersection(v3(0, 0, 0), v3(1, 1, 1), nullptr, nullptr, nullptr, 0), 0); }), "");
    Mesh base;
    addFan(base, "fan", 5);
    struct Case {
        const char *name;
        std::function<void(Mesh &)> edit;
        const char *create;
        const char *pick;
    } cases[] = {
        {"no target", [](Mesh &m) { m.surfaces[0].targets.clear(); }, "Mesh::createIntersection(): surface is empty\n",
         "Mesh::getIntersection(): bad target 0\n"},
        {"no indices", [](Mesh &m) { m.surfaces[0].cindices.clear(); }, "Mesh::createIntersection(): surface indices are empty\n", ""},
        {"bad cindex", [](Mesh &m) { m.surfaces[0].cindices[2] = 5; }, "Mesh::createIntersection(): bad cindex 5 5\n",
         "Mesh::getIntersection(): bad cindex 5 5\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(base);
        c.edit(mesh);
        EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.createIntersection(0), 0); }), c.create);
        EXPECT_EQ(mesh.surfaces[0].intersection_nodes.size(), 0);
        EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.getIntersection(v3(1, 0, 1), v3(1, 0, -1), nullptr, nullptr, nullptr, 0), 0); }), c.pick);
    }
    // A tree built on first use stays; indices and positions changed after it
    // give answers against the old boxes but never read outside the arrays.
    Mesh mesh(base);
    vec3 point;
    EXPECT_EQ(mesh.getIntersection(v3(1.2f, 0.5f, 1), v3(1.2f, 0.5f, -1), &point, nullptr, nullptr, 0), 1);
    ASSERT_GT(mesh.surfaces[0].intersection_nodes.size(), 0);
    mesh.surfaces[0].cindices[1] = 1000;
    mesh.surfaces[0].cindices.resize(4);
    mesh.surfaces[0].targets[0].tangents.clear();
    EXPECT_EQ(mesh.getIntersection(v3(1.2f, 0.5f, 1), v3(1.2f, 0.5f, -1), &point, nullptr, nullptr, 0), 0);
}

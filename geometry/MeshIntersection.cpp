// The intersection tree of a surface: boxes over its triangles in every
// target, stored flat in preorder, and the segment query that walks it for
// the hit nearest the segment's start.
#include <cmath>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/Mesh.h"
#include "geometry/MeshEachSurface.h"
#include "geometry/MeshFrame.h"

namespace Orvanel {

namespace {

using namespace MatrixFormulas;
using Math::BoundBox;
using Math::quat;
using Math::vec2;
using Math::vec3;
using Math::vec4;
using Node = Mesh::IntersectionNode;

// Lists of fewer triangles than this become leaves.
constexpr int LEAF_TRIANGLES = 4;
// Small trees and shallow walks stay off the heap.
constexpr int INTERSECTION_INLINE_ENTRIES = 128;
// The third of a centroid, as the float the tree's split test uses.
constexpr float THIRD = 0.33333334f;
// The inverse direction of an axis the segment does not move along.
constexpr float INVERSE_LIMIT = 1e9f;

// Per triangle, once: its box over every target and its centroid summed over
// the targets, the value the split compares with the targets times the centre.
// The build moves these records themselves between the sides of each split,
// so every pass reads and writes memory in order.
struct TriangleEntry {
    float centroid[3];
    float min[3], max[3];
    int triangle;
};

class TreeBuilder {
public:
    explicit TreeBuilder(const Mesh::Surface &surface) : surface(surface) {}

    void build(Vector<Node> &nodes, Vector<int> &leaves) {
        const int count = surface.cindices.size() / 3;
        gather(count);
        Vector<TriangleEntry> scratch(count);
        // Built aside and swapped in whole: a tree that fails to build (out
        // of memory) leaves the old one, and nothing is copied.
        Vector<Node> tree;
        Vector<int> order(count);
        int filled = 0;
        // Work items: a range of entries, its box (worked out by the split
        // that made it) and the node whose right child it is.
        struct Work {
            int begin, end, parent;
            BoundBox box;
        };
        VectorStack<Work, INTERSECTION_INLINE_ENTRIES> work;
        Work root = {0, count, -1, BoundBox()};
        for (int i = 0; i < count; i++) grow(root.box, entries[i]);
        work.push(root);
        while (work.size() != 0) {
            const Work item = work.pop();
            const int index = tree.size();
            if (item.parent != -1) tree[item.parent].right = index;
            Node node;
            node.bound_box = item.box;
            const int axis = item.end - item.begin < LEAF_TRIANGLES ? -1 : splitAxis(item.box, item.begin, item.end);
            if (axis == -1) {
                node.begin = filled;
                for (int i = item.begin; i < item.end; i++) order[filled++] = 3 * entries[i].triangle;
                node.end = filled;
                tree.append(node);
                continue;
            }
            // The left child follows its parent at once: it is popped next.
            node.left = index + 1;
            tree.append(node);
            Work below = {item.begin, 0, -1, BoundBox()}, above = {0, item.end, index, BoundBox()};
            below.end = above.begin = partition(item.box, axis, scratch, item.begin, item.end, below.box, above.box);
            work.push(above);
            work.push(below);
        }
        nodes.swap(tree);
        leaves.swap(order);
    }

private:
    const Mesh::Surface &surface;
    Vector<TriangleEntry> entries;
    float weight = 0.0f;  // the number of targets in the sums

    // Targets without positions (or too few for the indices) take no part.
    bool usable(const Mesh::Target &target, int first) const {
        for (int k = 0; k < 3; k++) {
            const int v = surface.cindices[first + k];
            if (v < 0 || v >= target.vertices.size()) return false;
        }
        return true;
    }

    void gather(int count) {
        entries.resize(count);
        weight = 0.0f;
        for (const Mesh::Target &target : surface.targets) weight += target.vertices.size() != 0 ? 1.0f : 0.0f;
        for (int t = 0; t < count; t++) {
            TriangleEntry &entry = entries[t];
            entry.triangle = t;
            for (int a = 0; a < 3; a++) entry.min[a] = 1e9f, entry.max[a] = -1e9f, entry.centroid[a] = 0.0f;
            for (const Mesh::Target &target : surface.targets) {
                if (target.vertices.size() == 0 || !usable(target, 3 * t)) continue;
                const vec3 &p0 = target.vertices[surface.cindices[3 * t]];
                const vec3 &p1 = target.vertices[surface.cindices[3 * t + 1]];
                const vec3 &p2 = target.vertices[surface.cindices[3 * t + 2]];
                for (int a = 0; a < 3; a++) {
                    for (const vec3 *p : {&p0, &p1, &p2}) {
                        if ((*p)[a] < entry.min[a]) entry.min[a] = (*p)[a];
                        if ((*p)[a] > entry.max[a]) entry.max[a] = (*p)[a];
                    }
                    entry.centroid[a] += p0[a] * THIRD + p1[a] * THIRD + p2[a] * THIRD;
                }
            }
        }
    }

    static void grow(BoundBox &box, const TriangleEntry &entry) {
        for (int a = 0; a < 3; a++) {
            if (entry.min[a] < box.min[a]) box.min[a] = entry.min[a];
            if (entry.max[a] > box.max[a]) box.max[a] = entry.max[a];
        }
    }

    // The centroid sum against the number of targets times the box centre.
    void limits(const BoundBox &box, float limit[3]) const {
        for (int a = 0; a < 3; a++) limit[a] = weight * (0.5f * (box.min[a] + box.max[a]));
    }

    // The axis whose centre divides the range most evenly (x before y before
    // z on a tie), or -1 when every axis leaves one side empty.
    int splitAxis(const BoundBox &box, int begin, int end) const {
        float limit[3];
        limits(box, limit);
        int balance[3] = {0, 0, 0};
        for (int i = begin; i < end; i++) {
            for (int a = 0; a < 3; a++) balance[a] += entries[i].centroid[a] < limit[a] ? 1 : -1;
        }
        int best = 0;
        for (int a = 0; a < 3; a++) {
            if (balance[a] < 0) balance[a] = -balance[a];
            if (balance[a] < balance[best]) best = a;
        }
        return balance[best] == end - begin ? -1 : best;
    }

    // Stable: both sides keep the range's order. Grows the boxes of the two
    // sides on the way.
    int partition(const BoundBox &box, int axis, Vector<TriangleEntry> &scratch, int begin, int end, BoundBox &low_box,
                  BoundBox &high_box) {
        float limit[3];
        limits(box, limit);
        int low = begin, high = 0;
        for (int i = begin; i < end; i++) {
            const TriangleEntry entry = entries[i];
            if (entry.centroid[axis] < limit[axis]) {
                entries[low++] = entry;
                grow(low_box, entry);
            } else {
                scratch[high++] = entry;
                grow(high_box, entry);
            }
        }
        for (int i = 0; i < high; i++) entries[low + i] = scratch[i];
        return low;
    }
};

bool checkSurfaceIndices(const Mesh::Surface &surface) {
    if (surface.targets.size() == 0) {
        Log::error("Mesh::createIntersection(): surface is empty\n");
        return false;
    }
    if (surface.cindices.size() == 0 || surface.cindices.size() != surface.tindices.size()) {
        Log::error("Mesh::createIntersection(): surface indices are empty\n");
        return false;
    }
    return Mesh::checkIndexValues("createIntersection", surface);
}

// The query state: the segment as first given, the part still searched (it
// shrinks to each hit) and what the caller asked for.
class SegmentQuery {
public:
    SegmentQuery(const Mesh::Surface &surface, const Mesh::Target &target, const vec3 &p0, const vec3 &p1)
        : surface(surface), target(target), p0(p0), d(difference(p1, p0)) {
        aim(p1);
    }

    vec3 *point = nullptr;
    vec3 *normal = nullptr;
    int *index = nullptr;
    vec4 *texcoord = nullptr;
    bool hit = false;

    // Walks the tree depth first from the root; without a point asked for it
    // stops at the first hit.
    void walk() {
        const Vector<Node> &nodes = surface.intersection_nodes;
        if (nodes.size() == 0) return;
        const Vector<int> &leaves = surface.intersection_triangles;
        VectorStack<int, INTERSECTION_INLINE_ENTRIES> stack;
        int current = 0;
        while (true) {
            const Node &node = nodes[current];
            const bool inside = crosses(node.bound_box);
            if (inside) {
                for (int i = node.begin; i < node.end && i >= 0 && i < leaves.size(); i++) {
                    if (testTriangle(leaves[i]) && point == nullptr) return;
                }
            }
            if (inside && node.left >= 0 && node.left < nodes.size() && node.right >= 0 && node.right < nodes.size()) {
                stack.push(node.right);
                current = node.left;
                continue;
            }
            if (stack.size() == 0) return;
            current = stack.pop();
        }
    }

private:
    const Mesh::Surface &surface;
    const Mesh::Target &target;
    const vec3 p0;
    const vec3 d;
    float h = 1.0f;
    vec3 inverse, low, high;

    // The searched part now ends at end: its box and inverse direction
    // follow, d stays the full segment's.
    void aim(const vec3 &end) {
        for (int a = 0; a < 3; a++) {
            float r = 1.0f / (end[a] - p0[a]);
            if (r > INVERSE_LIMIT) r = INVERSE_LIMIT;
            if (r < -INVERSE_LIMIT) r = -INVERSE_LIMIT;
            inverse[a] = r;
            low[a] = std::fmin(p0[a], end[a]);
            high[a] = std::fmax(p0[a], end[a]);
        }
    }

    bool crosses(const BoundBox &box) const {
        float near = -INFINITY, far = INFINITY;
        for (int a = 0; a < 3; a++) {
            if (box.max[a] < low[a] || box.min[a] > high[a]) return false;
            const float t1 = (box.min[a] - p0[a]) * inverse[a], t2 = (box.max[a] - p0[a]) * inverse[a];
            near = std::fmax(near, std::fmin(t1, t2));
            far = std::fmin(far, std::fmax(t1, t2));
        }
        return !(far < 0.0f || near > far);
    }

    // The corners of the triangle at offset first, false when the indices
    // changed since the tree was built and no longer fit the arrays.
    bool corners(int first, vec3 p[3]) const {
        if (first < 0 || first + 2 >= surface.cindices.size()) return false;
        for (int k = 0; k < 3; k++) {
            const int v = surface.cindices[first + k];
            if (v < 0 || v >= target.vertices.size()) return false;
            p[k] = target.vertices[v];
        }
        return true;
    }

    template <class T>
    bool attribute(const Vector<T> &array, int first, T out[3]) const {
        if (array.size() == 0 || first + 2 >= surface.tindices.size()) return false;
        for (int k = 0; k < 3; k++) {
            const int v = surface.tindices[first + k];
            if (v < 0 || v >= array.size()) return false;
            out[k] = array[v];
        }
        return true;
    }

    // Accepts a plane crossing within [0, h] whose point projects inside the
    // triangle (edges and corners count, both windings).
    bool testTriangle(int first) {
        vec3 p[3];
        if (!corners(first, p)) return false;
        const vec3 n = cross3(difference(p[1], p[0]), difference(p[2], p[0]));
        const float num = dot3(n, p[0]) - dot3(n, p0);
        const float den = dot3(n, d);
        if (den > 0.0f) {
            if (!(num >= 0.0f && num <= den && num <= den * h)) return false;
        } else if (den < 0.0f) {
            if (!(num <= 0.0f && num >= den && num >= den * h)) return false;
        } else {
            return false;
        }
        if (!projectsInside(p)) return false;
        hit = true;
        if (point == nullptr) return true;
        const float t = num / den;
        h = t;
        const vec3 x = makeVec3(p0.x + d.x * t, p0.y + d.y * t, p0.z + d.z * t);
        *point = x;
        if (normal != nullptr || texcoord != nullptr) describe(first, p, n, x);
        if (index != nullptr) *index = first;
        aim(x);
        return true;
    }

    // The projection axis: z when |d.z| > |d.y|, else y when |d.y| > |d.x|,
    // else x; corners move along d onto that axis's plane through p0.
    bool projectsInside(const vec3 p[3]) const {
        const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
        const int axis = az > ay ? 2 : (ay > ax ? 1 : 0);
        const int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
        float qa[3], qb[3];
        for (int k = 0; k < 3; k++) {
            const vec3 q = difference(p[k], p0);
            const float along = q[axis] / d[axis];
            qa[k] = q[a] - along * d[a];
            qb[k] = q[b] - along * d[b];
        }
        auto cross2 = [&](int u, int v) { return qa[u] * qb[v] - qb[u] * qa[v]; };
        const float A = cross2(2, 1), B = cross2(0, 2), C = cross2(1, 0);
        return (A >= 0.0f && B >= 0.0f && C >= 0.0f) || (A <= 0.0f && B <= 0.0f && C <= 0.0f);
    }

    static float length(const vec3 &v) { return std::sqrt(dot3(v, v)); }

    // Weights of corners 1 and 2 from the areas the hit point cuts off; a
    // triangle below 1e-6 in area gives corner 0's values.
    void describe(int first, const vec3 p[3], const vec3 &n, const vec3 &x) const {
        const float area = length(cross3(difference(p[2], p[0]), difference(p[1], p[0])));
        float w1 = 0.0f, w2 = 0.0f;
        if (!(area < 1e-6f)) {
            w1 = length(cross3(difference(p[2], x), difference(p[0], x))) / area;
            w2 = length(cross3(difference(p[1], x), difference(p[0], x))) / area;
        }
        auto blend = [&](const float *c0, const float *c1, const float *c2, int k) {
            return c0[k] + w1 * (c1[k] - c0[k]) + w2 * (c2[k] - c0[k]);
        };
        if (normal != nullptr) {
            quat q[3];
            if (attribute(target.tangents, first, q)) {
                vec3 z[3];
                for (int k = 0; k < 3; k++) z[k] = MeshFrame::tangentNormal(q[k]);
                *normal = normalized(makeVec3(blend(z[0].v, z[1].v, z[2].v, 0), blend(z[0].v, z[1].v, z[2].v, 1),
                                              blend(z[0].v, z[1].v, z[2].v, 2)));
            } else {
                *normal = normalized(n);
            }
        }
        if (texcoord != nullptr) {
            vec4 result;
            vec2 c[3];
            if (attribute(surface.texcoords_0, first, c))
                result.x = blend(c[0].v, c[1].v, c[2].v, 0), result.y = blend(c[0].v, c[1].v, c[2].v, 1);
            if (attribute(surface.texcoords_1, first, c))
                result.z = blend(c[0].v, c[1].v, c[2].v, 0), result.w = blend(c[0].v, c[1].v, c[2].v, 1);
            *texcoord = result;
        }
    }
};

}  // namespace

int Mesh::createIntersection(int surface) {
    return eachSurface(*this, "createIntersection", surface, [this](int s) {
        Surface &record = surfaces[s];
        if (!checkSurfaceIndices(record)) return 0;
        TreeBuilder(record).build(record.intersection_nodes, record.intersection_triangles);
        return 1;
    });
}

// The tree is built on first use; the index values are checked then, and
// each triangle read later is bounds-checked, since indices may change
// after the tree was built.
int Mesh::getIntersection(const vec3 &p0, const vec3 &p1, vec3 *point, vec3 *normal, int *index, int surface,
                          int target, vec4 *texcoord) {
    if (surfaces.size() == 0) return 0;
    if (!checkTarget("getIntersection", surface, target)) return 0;
    Surface &record = surfaces[surface];
    if (record.intersection_nodes.size() == 0) {
        if (!checkIndexValues("getIntersection", record)) return 0;
        TreeBuilder(record).build(record.intersection_nodes, record.intersection_triangles);
    }
    SegmentQuery query(record, record.targets[target], p0, p1);
    query.point = point;
    query.normal = normal;
    query.index = index;
    query.texcoord = texcoord;
    query.walk();
    return query.hit ? 1 : 0;
}

}  // namespace Orvanel

// Reordering the triangles of a welded surface. Triangles are first grouped
// into clusters: one per triangle, or with MESH_VERTEX_CACHE fans grown
// around TVertices while a 24-entry cache would still hold them. The
// clusters are then ordered by a spatial key so that, drawn in order, the
// outer clusters come first (or, with MESH_BACK_TO_FRONT, those lying
// farthest back along their own normal).
#include <cstdint>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/Mesh.h"
#include "geometry/MeshEachSurface.h"
#include "geometry/QuickSort.h"

namespace Orvanel {

namespace {

using namespace MatrixFormulas;
using Math::vec3;

// Small surfaces keep their working lists inside the call.
constexpr int INLINE_ENTRIES = 256;
// Entries of the simulated vertex cache; a vertex last used more than this
// many misses ago has left it.
constexpr int CACHE_SIZE = 24;
// Added to the clock when a cluster closes: every vertex leaves the cache.
constexpr int CACHE_FLUSH = CACHE_SIZE + 1;
// Half the edge of the box around a cluster's first point.
constexpr float POINT_BOX = 1e-4f;

// A cluster's range in the new index lists, end exclusive.
struct Cluster {
    int start, end;
};

struct NewIndices {
    VectorStack<int, INLINE_ENTRIES> cindices;
    VectorStack<int, INLINE_ENTRIES> tindices;
    VectorStack<Cluster, INLINE_ENTRIES> clusters;
};

// Every whole triangle a cluster of its own, in corner order.
void clusterTriangles(const Mesh::Surface &surface, int triangles, NewIndices &out) {
    for (int t = 0; t < triangles; t++) {
        for (int corner = 3 * t; corner < 3 * t + 3; corner++) {
            out.cindices.append(surface.cindices[corner]);
            out.tindices.append(surface.tindices[corner]);
        }
        out.clusters.append({3 * t, 3 * t + 3});
    }
}

// Fans around TVertices under a simulated cache. A cluster keeps growing
// from the oldest vertex that is still cached and has few triangles left,
// as long as its misses outnumber its triangles; otherwise the lowest
// vertex with triangles left starts the next one. TVertex 0 starts the
// first cluster, which is therefore the only one that can be empty.
class VertexCache {
public:
    VertexCache(const Mesh::Surface &surface, int triangles, NewIndices &out)
        : surface(surface), triangles(triangles), out(out), vertices(surface.getNumTVertex()) {}

    void run() {
        collectTriangles();
        int f = 0;
        int cursor = 0;
        while (f >= 0) {
            if (count == 0) start = out.tindices.size();
            emitFan(f);
            const int next = candidate();
            if (next >= 0 && misses >= count + 1) {
                f = next;
                continue;
            }
            out.clusters.append({start, out.tindices.size()});
            while (cursor < vertices && live[cursor] == 0) cursor++;
            f = cursor < vertices ? cursor : -1;
            count = 0;
            misses = 0;
            clock += CACHE_FLUSH;
        }
    }

private:
    // live and the triangles of each TVertex in corner order, as one list
    // with a start per vertex.
    void collectTriangles() {
        live.resize(vertices);
        first.resize(vertices + 1);
        for (int v = 0; v <= vertices; v++) first[v] = 0;
        for (int i = 0; i < vertices; i++) live[i] = 0;
        for (int corner = 0; corner < 3 * triangles; corner++) live[surface.tindices[corner]]++;
        for (int v = 0; v < vertices; v++) first[v + 1] = first[v] + live[v];
        fans.resize(3 * triangles);
        Vector<int> fill(first);
        for (int corner = 0; corner < 3 * triangles; corner++) fans[fill[surface.tindices[corner]]++] = corner / 3;
        stamp.resize(vertices);
        for (int64_t &s : stamp) s = 0;
        emitted.resize(triangles);
        for (bool &e : emitted) e = false;
    }

    void emitFan(int f) {
        for (int k = first[f]; k < first[f + 1]; k++) {
            const int t = fans[k];
            if (emitted[t]) continue;
            emitted[t] = true;
            count++;
            for (int corner = 3 * t; corner < 3 * t + 3; corner++) {
                const int v = surface.tindices[corner];
                out.cindices.append(surface.cindices[corner]);
                out.tindices.append(v);
                live[v]--;
                if (clock - stamp[v] > CACHE_SIZE) {
                    stamp[v] = clock++;
                    misses++;
                }
            }
        }
    }

    // The oldest cached vertex of this cluster whose remaining triangles
    // would still fit before it leaves the cache; the first seen on ties.
    int candidate() const {
        int best = -1;
        int64_t bestAge = -1;
        for (int k = start; k < out.tindices.size(); k++) {
            const int v = out.tindices[k];
            if (live[v] <= 0) continue;
            const int64_t age = clock - stamp[v];
            if (2 * live[v] + age <= CACHE_SIZE && age > bestAge) {
                best = v;
                bestAge = age;
            }
        }
        return best;
    }

    const Mesh::Surface &surface;
    const int triangles;
    NewIndices &out;
    const int vertices;
    Vector<int> live;      // per TVertex: corners of triangles not yet emitted
    Vector<int> first;     // per TVertex: its start in fans
    Vector<int> fans;      // triangle numbers, grouped by TVertex
    Vector<int64_t> stamp;  // per TVertex: the clock at its last miss
    Vector<bool> emitted;  // per triangle
    int64_t clock = CACHE_FLUSH;
    int start = 0;  // the open cluster's first entry
    int count = 0;  // triangles of the open cluster
    int misses = 0;  // cache misses of the open cluster
};

vec3 midpoint(const vec3 &a, const vec3 &b) {
    return makeVec3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}

// The key of one cluster: its box centre d relative to the surface's stored
// box (whose centre is the origin while it was never computed), as -|d|²,
// or along the normalised sum of its face normals with back to front.
float clusterKey(const Vector<vec3> &positions, const int *cindices, const Cluster &cluster, const vec3 &centre, bool backToFront) {
    Math::BoundBox box;
    vec3 normal;
    for (int k = cluster.start; k + 2 < cluster.end; k += 3) {
        const vec3 &p0 = positions[cindices[k]], &p1 = positions[cindices[k + 1]], &p2 = positions[cindices[k + 2]];
        const vec3 face = normalized(cross3(difference(p1, p0), difference(p2, p0)));
        normal = makeVec3(normal.x + face.x, normal.y + face.y, normal.z + face.z);
        for (const vec3 *p : {&p0, &p1, &p2}) {
            if (box.min.x > box.max.x) {
                box.min = makeVec3(p->x - POINT_BOX, p->y - POINT_BOX, p->z - POINT_BOX);
                box.max = makeVec3(p->x + POINT_BOX, p->y + POINT_BOX, p->z + POINT_BOX);
                continue;
            }
            for (int i = 0; i < 3; i++) {
                if ((*p)[i] < box.min[i]) box.min[i] = (*p)[i];
                if ((*p)[i] > box.max[i]) box.max[i] = (*p)[i];
            }
        }
    }
    const vec3 d = difference(midpoint(box.min, box.max), centre);
    return backToFront ? dot3(d, normalized(normal)) : -dot3(d, d);
}

int optimizeSurface(Mesh::Surface &surface, int flags) {
    if (!checkSurfaceNotEmpty("optimizeIndices", surface)) return 0;
    const int corners = surface.cindices.size();
    if (corners == 0 || surface.tindices.size() == 0 || surface.tindices.size() != corners) {
        Log::error("Mesh::optimizeIndices(): surface indices are empty\n");
        return 0;
    }
    if (!Mesh::checkIndexValues("optimizeIndices", surface)) return 0;
    const int triangles = corners / 3;
    NewIndices order;
    if (flags & Mesh::MESH_VERTEX_CACHE) {
        VertexCache(surface, triangles, order).run();
    } else {
        clusterTriangles(surface, triangles, order);
    }

    const vec3 centre = midpoint(surface.bound_box.min, surface.bound_box.max);
    const bool backToFront = (flags & Mesh::MESH_BACK_TO_FRONT) != 0;
    VectorStack<float, INLINE_ENTRIES> keys;
    for (const Cluster &cluster : order.clusters) {
        keys.append(clusterKey(surface.targets[0].vertices, order.cindices.get(), cluster, centre, backToFront));
    }
    // Equal keys swap too: the ties are settled the way this sort settles them.
    quickSort(keys.get(), order.clusters.get(), keys.size(), [](const float &a, const float &b) { return a < b ? -1 : 1; });

    int position = 0;
    for (const Cluster &cluster : order.clusters) {
        for (int k = cluster.start; k < cluster.end; k++, position++) {
            surface.cindices[position] = order.cindices[k];
            surface.tindices[position] = order.tindices[k];
        }
    }
    return 1;
}

}  // namespace

int Mesh::optimizeIndices(int flags, int surface) {
    return eachSurface(*this, "optimizeIndices", surface, [this, flags](int number) { return optimizeSurface(surfaces[number], flags); });
}

}  // namespace Orvanel

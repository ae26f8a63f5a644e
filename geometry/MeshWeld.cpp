// Welding per-corner data into the two vertex spaces of a surface. Each
// space is welded by one sort of the corner records with its comparison,
// then one pass that compares every sorted record with at most the 16 most
// recent vertices: equal records sit close together after the sort, and the
// window keeps the pass linear although the comparisons are no strict order.
//
// The CVertex side (positions, weights, morph positions) is welded and
// written before the TVertex side is even checked, so a TVertex failure
// leaves a welded CVertex side behind; callers rebuild the surface then.
#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/Mesh.h"
#include "geometry/MeshEachSurface.h"
#include "geometry/QuickSort.h"

namespace Orvanel {

namespace {

using namespace MatrixFormulas;
using CornerVertex = Mesh::CornerVertex;
using CornerTarget = Mesh::CornerTarget;
using Math::quat;
using Math::vec2;
using Math::vec3;
using Math::vec4;

// A sorted record is compared with at most this many of the newest vertices.
constexpr int WELD_WINDOW = 16;

// A count that must match: "Mesh::createIndices(): bad <what> <count> <expected>".
bool expectCount(const char *what, int count, int expected) {
    if (count == expected) return true;
    Log::error("Mesh::createIndices(): bad %s %d %d\n", what, count, expected);
    return false;
}

// Sorts the records with compare, carrying their corner numbers, and
// numbers the groups of equal records in sorted order: indices[corner] is
// the corner's vertex, and unique[vertex] the position in the sorted records
// of the first record of its group, whose values the vertex takes.
void weld(Vector<CornerVertex> &records, int (*compare)(const CornerVertex &, const CornerVertex &),
          Vector<int> &indices, Vector<int> &unique) {
    const int count = records.size();
    Vector<int> perm(count);
    for (int i = 0; i < count; i++) perm[i] = i;
    quickSort(records.get(), perm.get(), count, compare);
    unique.clear();
    unique.append(0);
    indices[perm[0]] = 0;
    for (int j = 1; j < count; j++) {
        const int found = unique.size();
        int vertex = found;
        for (int u = found - 1; u >= std::max(0, found - WELD_WINDOW); u--) {
            if (compare(records[j], records[unique[u]]) == 0) {
                vertex = u;
                break;
            }
        }
        if (vertex == found) unique.append(j);
        indices[perm[j]] = vertex;
    }
}

// The array of one entry per vertex, taken from the first record of each group.
template <class T, class Value>
void writeUnique(Vector<T> &array, const Vector<int> &unique, Value value) {
    Vector<T> welded(unique.size());
    for (int u = 0; u < unique.size(); u++) welded[u] = value(unique[u]);
    array = std::move(welded);
}

// The index list resized to the corner count with no spare capacity.
void resizeExactly(Vector<int> &indices, int count) {
    indices.resize(count);
    indices.trim();
}

// The tangent axis of a tangent quaternion with its handedness in w: the
// sign bit of w, so -0 counts as left-handed.
vec4 tangentDirection(const quat &q) {
    vec4 d;
    d.x = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    d.y = 2.0f * (q.x * q.y + q.z * q.w);
    d.z = 2.0f * (q.x * q.z - q.y * q.w);
    d.w = std::signbit(q.w) ? -1.0f : 1.0f;
    return d;
}

vec3 normalAxis(const quat &q) {
    return makeVec3(2.0f * (q.x * q.z + q.y * q.w), 2.0f * (q.y * q.z - q.x * q.w), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}

vec3 sum(const vec3 &a, const vec3 &b) {
    return makeVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

// The tangent direction of one triangle: the texture's u axis along the
// face when the texture coordinates span it, else an axis perpendicular to
// the face normal (right-handed then). uv is null without texture coordinates.
vec4 triangleTangent(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec2 *uv) {
    const vec3 e1 = difference(p1, p0);
    const vec3 e2 = difference(p2, p0);
    const vec3 n = normalized(cross3(e1, e2));
    vec3 a = std::fabs(n.z) > 0.7f ? scaled(makeVec3(0.0f, -n.z, n.y), guardedRsqrt(n.y * n.y + n.z * n.z))
                                   : scaled(makeVec3(-n.y, n.x, 0.0f), guardedRsqrt(n.x * n.x + n.y * n.y));
    vec4 direction;
    if (!uv) {
        direction.x = a.x, direction.y = a.y, direction.z = a.z, direction.w = 1.0f;
        return direction;
    }
    vec3 b = cross3(n, a);
    const float du1 = uv[1].x - uv[0].x, dv1 = uv[1].y - uv[0].y;
    const float du2 = uv[2].x - uv[0].x, dv2 = uv[2].y - uv[0].y;
    const float det = du1 * dv2 - dv1 * du2;
    if ((du1 != 0.0f || dv1 != 0.0f || du2 != 0.0f || dv2 != 0.0f) && std::fabs(det) > 1e-6f) {
        a = difference(scaled(e1, dv2 / det), scaled(e2, dv1 / det));
        b = difference(scaled(e2, du1 / det), scaled(e1, du2 / det));
    }
    const vec3 t = normalized(a);
    const vec3 handed = cross3(t, normalized(b));
    const vec3 along = normalized(cross3(cross3(n, t), n));
    direction.x = along.x, direction.y = along.y, direction.z = along.z;
    direction.w = dot3(n, handed) > 0.0f ? 1.0f : -1.0f;
    return direction;
}

class Welder {
public:
    explicit Welder(Mesh::Surface &surface)
        : surface(surface),
          base(surface.targets[0]),
          morphs(surface.targets.size() - 1),
          corners(surface.cindices.size() != 0 ? surface.cindices.size() : base.vertices.size()) {}

    int run() {
        if (!checkCVertex() || !Mesh::checkIndexValues("createIndices", surface)) return 0;
        gatherCVertex();
        weldCVertex();
        if (!checkTVertex()) return 0;
        if (!hasTVertexData()) {
            shareCVertexNumbering();
            return 1;
        }
        gatherTVertex();
        if (!has_normals && !has_tangents) smoothNormals();
        if (!has_tangents) triangleTangents();
        weldTVertex();
        return 1;
    }

private:
    bool checkCVertex() {
        const int vertices = base.vertices.size();
        for (int k = 1; k <= morphs; k++) {
            if (!expectCount("target vertex", surface.targets[k].vertices.size(), vertices)) return false;
        }
        return surface.weights.size() == 0 || expectCount("weights", surface.weights.size(), vertices);
    }

    CornerTarget &morph(int corner, int k) { return morph_records[corner * morphs + k - 1]; }

    void gatherCVertex() {
        if (static_cast<int64_t>(corners) * morphs > Vector<CornerTarget>::MAX_SIZE) throw "Vector::resize(): bad vector size\n";
        records.resize(corners);
        morph_records.resize(corners * morphs);
        const bool indexed = surface.cindices.size() != 0;
        for (int i = 0; i < corners; i++) {
            const int c = indexed ? surface.cindices[i] : i;
            CornerVertex &record = records[i];
            record.position = base.vertices[c];
            record.num_targets = morphs;
            record.targets = morphs ? &morph(i, 1) : nullptr;
            for (int k = 1; k <= morphs; k++) morph(i, k).position = surface.targets[k].vertices[c];
            if (surface.weights.size() != 0) record.weight = surface.weights[c];
        }
    }

    void weldCVertex() {
        resizeExactly(surface.cindices, corners);
        Vector<CornerVertex> sorted(records);
        Vector<int> unique;
        weld(sorted, Mesh::compareCVertex, surface.cindices, unique);
        writeUnique(base.vertices, unique, [&](int j) { return sorted[j].position; });
        for (int k = 1; k <= morphs; k++) {
            writeUnique(surface.targets[k].vertices, unique, [&](int j) { return sorted[j].targets[k - 1].position; });
        }
        if (surface.weights.size() != 0) writeUnique(surface.weights, unique, [&](int j) { return sorted[j].weight; });
    }

    // Indexed data only needs the index count to match (the values were
    // checked before anything changed); per-corner data needs one entry per corner.
    bool checkTVertex() {
        has_normals = base.normals.size() != 0;
        has_tangents = base.tangents.size() != 0;
        indexed = surface.tindices.size() != 0;
        if (indexed && !expectCount("tindices", surface.tindices.size(), corners)) return false;
        const int normals = indexed ? base.normals.size() : corners;
        const int tangents = indexed ? base.tangents.size() : corners;
        if (has_normals) {
            if (!indexed && !expectCount("normals", base.normals.size(), corners)) return false;
            for (int k = 1; k <= morphs; k++) {
                if (!expectCount("target normals", surface.targets[k].normals.size(), normals)) return false;
            }
        }
        if (has_tangents) {
            if (!indexed && !expectCount("tangents", base.tangents.size(), corners)) return false;
            for (int k = 1; k <= morphs; k++) {
                if (!expectCount("target tangents", surface.targets[k].tangents.size(), tangents)) return false;
            }
        }
        if (indexed) return true;
        const struct {
            const char *what;
            int count;
        } arrays[] = {{"texcoords_0", surface.texcoords_0.size()},
                      {"texcoords_1", surface.texcoords_1.size()},
                      {"colors", surface.colors.size()}};
        for (const auto &array : arrays) {
            if (array.count != 0 && !expectCount(array.what, array.count, corners)) return false;
        }
        return true;
    }

    // Whether any array lives in the TVertex space: target 0's normals or
    // tangents, the texture coordinates or the colours.
    bool hasTVertexData() const {
        return has_normals || has_tangents || surface.texcoords_0.size() != 0 || surface.texcoords_1.size() != 0 ||
               surface.colors.size() != 0;
    }

    // Without any TVertex array nothing could tell two TVertices of one
    // CVertex apart, and nothing would hold the extra ones: splitting them
    // by the faces' tangent axes would leave tindices past every array, so
    // that getNumTVertex, the index checks and every operation sized by the
    // TVertex count disagree with the lists. Such a surface numbers its
    // TVertices as its CVertices; the normals that createNormals welds in
    // later split them where the faces need it.
    void shareCVertexNumbering() {
        surface.tindices = surface.cindices;
        surface.tindices.trim();
        for (int k = 1; k <= morphs; k++) {
            surface.targets[k].normals = Vector<vec3>();
            surface.targets[k].tangents = Vector<quat>();
        }
    }

    // A tangent gives the direction and, without given normals, the normal too.
    template <class Record>
    void takeTangent(Record &record, const quat &tangent) {
        record.tangent = tangent;
        record.tangent_direction = tangentDirection(tangent);
        if (!has_normals) record.normal = normalAxis(tangent);
    }

    void gatherTVertex() {
        for (int i = 0; i < corners; i++) {
            const int c = indexed ? surface.tindices[i] : i;
            CornerVertex &record = records[i];
            if (has_normals) record.normal = base.normals[c];
            if (has_tangents) takeTangent(record, base.tangents[c]);
            for (int k = 1; k <= morphs; k++) {
                const Mesh::Target &target = surface.targets[k];
                if (has_normals) morph(i, k).normal = target.normals[c];
                if (has_tangents) takeTangent(morph(i, k), target.tangents[c]);
            }
            if (surface.texcoords_0.size() != 0) record.texcoord_0 = surface.texcoords_0[c];
            if (surface.texcoords_1.size() != 0) record.texcoord_1 = surface.texcoords_1[c];
            if (surface.colors.size() != 0) record.color = surface.colors[c];
        }
    }

    // Smooth normals over the welded positions, every face counted once
    // whatever its area. They only steer the comparison; nothing stores them.
    Vector<vec3> smoothNormals(const Vector<vec3> &positions) const {
        Vector<vec3> normals(positions.size());
        const Vector<int> &cindices = surface.cindices;
        for (int t = 0; 3 * t + 2 < corners; t++) {
            const int c0 = cindices[3 * t], c1 = cindices[3 * t + 1], c2 = cindices[3 * t + 2];
            const vec3 face = normalized(cross3(difference(positions[c1], positions[c0]), difference(positions[c2], positions[c0])));
            for (int c : {c0, c1, c2}) normals[c] = sum(normals[c], face);
        }
        for (vec3 &normal : normals) normal = normalized(normal);
        return normals;
    }

    void smoothNormals() {
        const Vector<vec3> normals = smoothNormals(base.vertices);
        for (int i = 0; i < corners; i++) records[i].normal = normals[surface.cindices[i]];
        for (int k = 1; k <= morphs; k++) {
            const Vector<vec3> target = smoothNormals(surface.targets[k].vertices);
            for (int i = 0; i < corners; i++) morph(i, k).normal = target[surface.cindices[i]];
        }
    }

    // Each shape from its own corner positions, all with the base texture
    // coordinates. Trailing corners of a partial triangle keep a zero direction.
    void triangleTangents() {
        const bool textured = surface.texcoords_0.size() != 0;
        for (int t = 0; 3 * t + 2 < corners; t++) {
            CornerVertex *corner = &records[3 * t];
            const vec2 uv[3] = {corner[0].texcoord_0, corner[1].texcoord_0, corner[2].texcoord_0};
            const vec2 *coords = textured ? uv : nullptr;
            const vec4 direction = triangleTangent(corner[0].position, corner[1].position, corner[2].position, coords);
            for (int m = 0; m < 3; m++) corner[m].tangent_direction = direction;
            for (int k = 1; k <= morphs; k++) {
                const vec4 own = triangleTangent(morph(3 * t, k).position, morph(3 * t + 1, k).position,
                                                 morph(3 * t + 2, k).position, coords);
                for (int m = 0; m < 3; m++) morph(3 * t + m, k).tangent_direction = own;
            }
        }
    }

    void weldTVertex() {
        resizeExactly(surface.tindices, corners);
        Vector<int> unique;
        weld(records, Mesh::compareTVertex, surface.tindices, unique);
        if (has_normals) writeUnique(base.normals, unique, [&](int j) { return records[j].normal; });
        if (has_tangents) writeUnique(base.tangents, unique, [&](int j) { return records[j].tangent; });
        for (int k = 1; k <= morphs; k++) {
            Mesh::Target &target = surface.targets[k];
            if (has_normals) {
                writeUnique(target.normals, unique, [&](int j) { return records[j].targets[k - 1].normal; });
            } else {
                target.normals = Vector<vec3>();
            }
            if (has_tangents) {
                writeUnique(target.tangents, unique, [&](int j) { return records[j].targets[k - 1].tangent; });
            } else {
                target.tangents = Vector<quat>();
            }
        }
        if (surface.texcoords_0.size() != 0) writeUnique(surface.texcoords_0, unique, [&](int j) { return records[j].texcoord_0; });
        if (surface.texcoords_1.size() != 0) writeUnique(surface.texcoords_1, unique, [&](int j) { return records[j].texcoord_1; });
        if (surface.colors.size() != 0) writeUnique(surface.colors, unique, [&](int j) { return records[j].color; });
    }

    Mesh::Surface &surface;
    Mesh::Target &base;
    const int morphs;   // targets beyond the base shape
    const int corners;  // cindices entries, or base positions without cindices
    bool has_normals = false;
    bool has_tangents = false;
    bool indexed = false;  // TVertex arrays are read through tindices
    Vector<CornerVertex> records;       // one per corner, in corner order until the TVertex sort
    Vector<CornerTarget> morph_records;  // corner i's start at i * morphs
};

}  // namespace

int Mesh::createIndices(int surface) {
    return eachSurface(*this, "createIndices", surface, [this](int number) {
        Surface &record = surfaces[number];
        if (!checkSurfaceNotEmpty("createIndices", record)) return 0;
        return Welder(record).run();
    });
}

}  // namespace Orvanel

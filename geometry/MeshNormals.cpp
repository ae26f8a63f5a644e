// Vertex normals from the faces: the smooth form averages the distinct face
// directions at every position, the crease form only those within an angle
// of the corner's own face. Both produce one normal per corner, then let
// the weld merge corners whose data came out equal.
#include <cmath>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/Mesh.h"
#include "geometry/MeshEachSurface.h"
#include "geometry/MeshFrame.h"
#include "geometry/MeshNormalLists.h"
#include "geometry/MeshTargetRun.h"

namespace Orvanel {

namespace {

using Math::vec3;

// Corner normals go back through an unwelded surface: every corner gets its
// own TVertex, target 0's normals become every target's (a morph target
// then starts from the base shape), and the weld merges equal corners again.
// A failure leaves the surface as far as it got.
int writeBack(Mesh &mesh, int surface, int target, const Vector<vec3> &corner_normals) {
    if (!mesh.removeIndices(surface)) {
        Log::error("Mesh::createNormals(): can't remove indices\n");
        return 0;
    }
    Mesh::Surface &record = mesh.surfaces[surface];
    for (int t = 0; t < record.targets.size(); t++) {
        if (target == 0 || t == target) record.targets[t].normals = corner_normals;
    }
    if (!mesh.createIndices(surface)) {
        Log::error("Mesh::createNormals(): can't create indices\n");
        return 0;
    }
    return 1;
}

Vector<vec3> smoothCornerNormals(const Mesh::Surface &record, int target) {
    const Vector<vec3> &positions = record.targets[target].vertices;
    MeshNormalLists lists;
    lists.gather(positions.size(), positions, record.cindices);
    Vector<vec3> vertex_normals(positions.size());
    for (int v = 0; v < positions.size(); v++) vertex_normals[v] = lists.normal(v);
    Vector<vec3> corner_normals(record.cindices.size());
    for (int i = 0; i < record.cindices.size(); i++) corner_normals[i] = vertex_normals[record.cindices[i]];
    return corner_normals;
}

// Every corner looks at the triangles around its position, highest corner
// first; the corner's own face always counts. Corners past the last whole
// triangle have no face and keep (0, 0, 0).
Vector<vec3> creaseCornerNormals(const Mesh::Surface &record, int target, float angle) {
    const Vector<vec3> &positions = record.targets[target].vertices;
    const Vector<int> &indices = record.cindices;
    const int count = positions.size();
    const int corners = indices.size() / 3 * 3;
    Vector<int> starts(count + 1);
    for (int &start : starts) start = 0;
    for (int i = 0; i < corners; i++) starts[indices[i] + 1]++;
    for (int v = 0; v < count; v++) starts[v + 1] += starts[v];
    Vector<int> fill(count);
    for (int v = 0; v < count; v++) fill[v] = starts[v];
    Vector<int> around(corners);
    for (int i = corners - 1; i >= 0; i--) around[fill[indices[i]]++] = i / 3;
    Vector<vec3> faces(corners / 3);
    for (int k = 0; k < faces.size(); k++)
        faces[k] = MeshFrame::faceNormal(positions[indices[3 * k]], positions[indices[3 * k + 1]], positions[indices[3 * k + 2]]);
    const float limit = std::cos(angle * MatrixFormulas::DEG2RAD) - 1e-6f;
    Vector<vec3> corner_normals(indices.size());
    VectorStack<vec3, 64> list;
    for (int i = 0; i < corners; i++) {
        const int k = i / 3;
        const int v = indices[i];
        list.resize(starts[v + 1] - starts[v]);
        int size = 0;
        for (int e = starts[v]; e < starts[v + 1]; e++) {
            const int j = around[e];
            if (j == k || MatrixFormulas::dot3(faces[k], faces[j]) > limit) appendDistinct(list.get(), size, faces[j]);
        }
        corner_normals[i] = normalisedSum(list.get(), size);
    }
    return corner_normals;
}

}  // namespace

int Mesh::createNormals(int surface, int target) {
    return eachSurface(*this, "createNormals", surface, [&](int s) {
        return eachTarget("createNormals", surfaces[s], target, [&](int t) {
            if (!checkTargetIndices("createNormals", surfaces[s], t)) return 0;
            return writeBack(*this, s, t, smoothCornerNormals(surfaces[s], t));
        });
    });
}

int Mesh::createNormals(float angle, int surface, int target) {
    return eachSurface(*this, "createNormals", surface, [&](int s) {
        return eachTarget("createNormals", surfaces[s], target, [&](int t) {
            if (!checkTargetIndices("createNormals", surfaces[s], t)) return 0;
            return writeBack(*this, s, t, creaseCornerNormals(surfaces[s], t, angle));
        });
    });
}

}  // namespace Orvanel

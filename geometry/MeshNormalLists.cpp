// Distinct-normal lists of the normal and tangent operations.
#include "geometry/MeshNormalLists.h"

#include "core/math/MatrixFormulas.h"
#include "geometry/MeshFrame.h"

namespace Orvanel {

using Math::vec3;

// Collects the distinct face normals around each vertex into slices of one shared array, then sums
// a slice into a single unit normal on request. MeshNormalLists::gather has to run before normal,
// which only reads the offsets and sizes laid out there.
void appendDistinct(vec3 *list, int &size, const vec3 &n) {
    for (int i = 0; i < size; i++) {
        if (MeshFrame::sameNormal(list[i], n)) return;
    }
    list[size++] = n;
}

vec3 normalisedSum(const vec3 *list, int size) {
    vec3 sum;
    for (int i = 0; i < size; i++) {
        sum.x += list[i].x;
        sum.y += list[i].y;
        sum.z += list[i].z;
    }
    return MatrixFormulas::normalized(sum);
}

void MeshNormalLists::gather(int count, const Vector<vec3> &positions, const Vector<int> &indices) {
    const int corners = indices.size() / 3 * 3;
    offsets_.resize(count + 1);
    sizes_.resize(count);
    for (int i = 0; i <= count; i++) offsets_[i] = 0;
    for (int i = 0; i < count; i++) sizes_[i] = 0;
    // Counts go one place up so that the running sum turns them into slice starts: corner counts
    // 2, 1, 3 become offsets 0, 2, 3, 6.
    for (int i = 0; i < corners; i++) offsets_[indices[i] + 1]++;
    for (int i = 0; i < count; i++) offsets_[i + 1] += offsets_[i];
    normals_.resize(corners);
    for (int i = 0; i < corners; i += 3) {
        const vec3 n = MeshFrame::faceNormal(positions[indices[i]], positions[indices[i + 1]], positions[indices[i + 2]]);
        for (int k = 0; k < 3; k++) {
            const int v = indices[i + k];
            // This cannot overrun the slice, since a vertex gains at most one entry per corner
            // counted for it above.
            appendDistinct(normals_.get() + offsets_[v], sizes_[v], n);
        }
    }
}

vec3 MeshNormalLists::normal(int vertex) const {
    return normalisedSum(normals_.get() + offsets_[vertex], sizes_[vertex]);
}

}  // namespace Orvanel

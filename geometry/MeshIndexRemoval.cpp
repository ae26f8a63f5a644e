// Undoing the weld: removeIndices expands every indexed array back to one
// entry per corner, and remapCVertex gives each TVertex its own copy of the
// CVertex data so that one index list serves both spaces.
#include "core/Log.h"
#include "geometry/Mesh.h"
#include "geometry/MeshEachSurface.h"

namespace Orvanel {

namespace {

// Small surfaces copy the old entries without touching the heap.
constexpr int INLINE_ENTRIES = 256;

// array'[i] = array[indices[i]] for every i, the array resized to the
// indices; an empty array is an absent attribute and stays empty. The
// values were checked against the array.
template <class T>
void expand(Vector<T> &array, const Vector<int> &indices) {
    if (array.size() == 0) return;
    const VectorStack<T, INLINE_ENTRIES> old(array);
    array.resize(indices.size());
    for (int i = 0; i < indices.size(); i++) array[i] = old[indices[i]];
}

int removeSurfaceIndices(Mesh::Surface &surface) {
    if (!checkSurfaceNotEmpty("removeIndices", surface) || !Mesh::checkIndexValues("removeIndices", surface)) return 0;
    if (surface.cindices.size() != 0) {
        for (Mesh::Target &target : surface.targets) expand(target.vertices, surface.cindices);
        expand(surface.weights, surface.cindices);
        surface.cindices.clear();
    }
    if (surface.tindices.size() != 0) {
        for (Mesh::Target &target : surface.targets) {
            expand(target.normals, surface.tindices);
            expand(target.tangents, surface.tindices);
        }
        expand(surface.texcoords_0, surface.tindices);
        expand(surface.texcoords_1, surface.tindices);
        expand(surface.colors, surface.tindices);
        surface.tindices.clear();
    }
    return 1;
}

int remapSurface(const Mesh &mesh, int number, Mesh::Surface &surface) {
    if (surface.cindices.size() != surface.tindices.size()) {
        Log::error("Mesh::remapCVertex(): surface indices are empty\n");
        return 0;
    }
    if (!Mesh::checkIndexValues("remapCVertex", surface)) return 0;
    VectorStack<int, INLINE_ENTRIES> map;
    mesh.getTVertexToCVertex(map, number);
    for (Mesh::Target &target : surface.targets) expand(target.vertices, map);
    expand(surface.weights, map);
    surface.cindices = surface.tindices;
    return 1;
}

}  // namespace

int Mesh::remapCVertex(int surface) {
    return eachSurface(*this, "remapCVertex", surface, [this](int number) { return remapSurface(*this, number, surfaces[number]); });
}

int Mesh::removeIndices(int surface) {
    return eachSurface(*this, "removeIndices", surface, [this](int number) { return removeSurfaceIndices(surfaces[number]); });
}

void Mesh::getTVertexToCVertex(Vector<int> &map, int surface) const {
    if (!checkSurface("getTVertexToCVertex", surface)) return;
    const Surface &record = surfaces[surface];
    const int count = record.getNumTVertex();
    map.resize(count);
    for (int &entry : map) entry = 0;
    const int corners = record.cindices.size() < record.tindices.size() ? record.cindices.size() : record.tindices.size();
    for (int i = 0; i < corners; i++) {
        const int tvertex = record.tindices[i];
        if (tvertex >= 0 && tvertex < count) map[tvertex] = record.cindices[i];
    }
}

}  // namespace Orvanel

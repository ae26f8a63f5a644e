// Sorting the animations or the surfaces of a mesh by name. The names are
// sorted with their record numbers carried along; then the records move
// into a fresh vector by exchanging their arrays, so the cost does not
// depend on how much vertex or animation data they hold.
#include <cstring>

#include "geometry/Mesh.h"
#include "geometry/QuickSort.h"

namespace Orvanel {

namespace {

// Meshes with up to this many records sort without touching the heap.
constexpr int INLINE_RECORDS = 128;

// Plain byte order of the names up to their NUL, bytes unsigned: upper case
// before lower case, multi-byte characters after ASCII.
int compareNames(const String &a, const String &b) {
    const int order = strcmp(a.get(), b.get());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// perm[i] is the record that goes to position i. Equal names come out in
// the order the sort leaves them: two or up to 33 such records reversed.
template <class Record>
void sortByName(const Vector<Record> &records, VectorStack<int, INLINE_RECORDS> &perm) {
    VectorStack<String, INLINE_RECORDS> names;
    for (int i = 0; i < records.size(); i++) {
        names.append(records[i].name);
        perm.append(i);
    }
    quickSort(names.get(), perm.get(), names.size(), compareNames);
}

// The records in their new order: each new record takes its name and plain
// fields by copy and every array by exchange from its old record.
template <class Record, class Move>
void reorder(Vector<Record> &records, Move move) {
    VectorStack<int, INLINE_RECORDS> perm;
    sortByName(records, perm);
    Vector<Record> old(records.size());
    old.swap(records);
    for (int i = 0; i < records.size(); i++) {
        Record &to = records[i];
        Record &from = old[perm[i]];
        to.name = from.name;
        move(to, from);
    }
}

}  // namespace

void Mesh::sortAnimations() {
    reorder(animations, [](Animation &to, Animation &from) {
        to.bones.swap(from.bones);
        to.frames.swap(from.frames);
    });
}

void Mesh::sortSurfaces() {
    surfacesChanging();
    reorder(surfaces, [](Surface &to, Surface &from) {
        to.lightmap_uv_channel = from.lightmap_uv_channel;
        to.lightmap_resolution = from.lightmap_resolution;
        to.bound_box = from.bound_box;
        to.bound_sphere = from.bound_sphere;
        to.targets.swap(from.targets);
        to.weights.swap(from.weights);
        to.texcoords_0.swap(from.texcoords_0);
        to.texcoords_1.swap(from.texcoords_1);
        to.colors.swap(from.colors);
        to.cindices.swap(from.cindices);
        to.tindices.swap(from.tindices);
        to.intersection_nodes.swap(from.intersection_nodes);
        to.intersection_triangles.swap(from.intersection_triangles);
    });
}

}  // namespace Orvanel

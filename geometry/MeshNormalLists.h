#pragma once
// Lists of distinct face normals per vertex, gathered from whole triangles:
// a vertex gets each face direction once, whatever the number or area of
// the triangles that have it. Stored as one array with a slice per vertex
// (as long as the vertex's corner count), so a million corners take three
// allocations rather than one per vertex.
#include "core/Vector.h"
#include "core/math/Math.h"

namespace Orvanel {

class MeshNormalLists {
public:
    using vec3 = Math::vec3;

    // The lists of count vertices from the faces of the whole triangles of
    // indices over positions. Index values were checked by the caller.
    void gather(int count, const Vector<vec3> &positions, const Vector<int> &indices);
    // normalise(sum of the list of vertex), in list order.
    vec3 normal(int vertex) const;

private:
    Vector<int> offsets_;  // count + 1 slice starts
    Vector<int> sizes_;    // distinct entries in each slice
    Vector<vec3> normals_;
};

// Appends n to the distinct list list[0 .. size) unless an equal normal is
// there already; the list has room for it.
void appendDistinct(Math::vec3 *list, int &size, const Math::vec3 &n);

// Sum of a list in order, normalised.
Math::vec3 normalisedSum(const Math::vec3 *list, int size);

}  // namespace Orvanel

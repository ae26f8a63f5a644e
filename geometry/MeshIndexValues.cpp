// The index-value check of every operation that reads arrays through the
// index lists: files and scripts set index values freely, and a value
// outside an array must fail the surface before anything reads through it.
#include "core/Log.h"
#include "geometry/Mesh.h"
#include "geometry/MeshEachSurface.h"

namespace Orvanel {

namespace {

// Lowers the limit to the count of a non-empty array; -1 stands for "no
// array yet", and empty arrays are absent attributes that nothing reads.
void narrow(int &limit, int count) {
    if (count != 0 && (limit == -1 || count < limit)) limit = count;
}

bool checkValues(const char *member, const char *what, const Vector<int> &indices, int limit) {
    for (int value : indices) {
        if (value < 0 || value >= limit) {
            Log::error("Mesh::%s(): bad %s %d %d\n", member, what, value, limit);
            return false;
        }
    }
    return true;
}

}  // namespace

bool checkSurfaceNotEmpty(const char *member, const Mesh::Surface &surface) {
    if (surface.targets.size() != 0 && surface.targets[0].vertices.size() != 0) return true;
    Log::error("Mesh::%s(): surface is empty\n", member);
    return false;
}

bool Mesh::checkIndexValues(const char *member, const Surface &surface) {
    int cvertex = -1;
    int tvertex = -1;
    narrow(cvertex, surface.weights.size());
    for (const Target &target : surface.targets) {
        narrow(cvertex, target.vertices.size());
        narrow(tvertex, target.normals.size());
        narrow(tvertex, target.tangents.size());
    }
    for (int count : {surface.texcoords_0.size(), surface.texcoords_1.size(), surface.colors.size()}) narrow(tvertex, count);
    // Without TVertex attributes the space is as large as the base shape.
    // It never reaches past getNumTVertex either, which sizes the working
    // arrays of the operations (a morph target's longer normals included).
    const int space = surface.getNumTVertex();
    if (tvertex == -1 || tvertex > space) tvertex = space;
    return checkValues(member, "cindex", surface.cindices, cvertex == -1 ? 0 : cvertex) &&
           checkValues(member, "tindex", surface.tindices, tvertex);
}

}  // namespace Orvanel

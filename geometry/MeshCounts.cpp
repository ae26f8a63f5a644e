// Element counts of a mesh and its surfaces. A bad surface, target or
// animation number prints its message and counts 0.
#include "core/Log.h"
#include "geometry/Mesh.h"

namespace Orvanel {

namespace {

// The pointer to member picks which array of the target is measured, so the getters below differ
// only in that argument and in the name they pass for the message. checkTarget runs first, so a
// number it refuses never indexes surfaces or targets.
template <class T>
int targetCount(const Mesh &mesh, const char *member, int surface, int target, Vector<T> Mesh::Target::*array) {
    return mesh.checkTarget(member, surface, target) ? (mesh.surfaces[surface].targets[target].*array).size() : 0;
}

// The same scheme for arrays held once per surface rather than once per target, so there is no
// target number to check.
template <class T>
int surfaceCount(const Mesh &mesh, const char *member, int surface, Vector<T> Mesh::Surface::*array) {
    return mesh.checkSurface(member, surface) ? (mesh.surfaces[surface].*array).size() : 0;
}

}  // namespace

int Mesh::getNumBones() const {
    return bones.size();
}

int Mesh::getNumAnimationFrames(int animation) const {
    return checkAnimation("getNumAnimationFrames", animation) ? animations[animation].frames.size() : 0;
}

int Mesh::getNumSurfaceTargets(int surface) const {
    return surfaceCount(*this, "getNumSurfaceTargets", surface, &Surface::targets);
}

// Targets own separate arrays and addVertex appends to a single one, so two targets of a surface
// can give different counts.
int Mesh::getNumVertex(int surface, int target) const {
    return targetCount(*this, "getNumVertex", surface, target, &Target::vertices);
}

int Mesh::getNumNormals(int surface, int target) const {
    return targetCount(*this, "getNumNormals", surface, target, &Target::normals);
}

int Mesh::getNumTangents(int surface, int target) const {
    return targetCount(*this, "getNumTangents", surface, target, &Target::tangents);
}

int Mesh::getNumWeights(int surface) const {
    return surfaceCount(*this, "getNumWeights", surface, &Surface::weights);
}

int Mesh::getNumTexCoords0(int surface) const {
    return surfaceCount(*this, "getNumTexCoords0", surface, &Surface::texcoords_0);
}

int Mesh::getNumTexCoords1(int surface) const {
    return surfaceCount(*this, "getNumTexCoords1", surface, &Surface::texcoords_1);
}

int Mesh::getNumColors(int surface) const {
    return surfaceCount(*this, "getNumColors", surface, &Surface::colors);
}

int Mesh::getNumCIndices(int surface) const {
    return surfaceCount(*this, "getNumCIndices", surface, &Surface::cindices);
}

int Mesh::getNumTIndices(int surface) const {
    return surfaceCount(*this, "getNumTIndices", surface, &Surface::tindices);
}

// addCIndex and addTIndex grow the two lists separately, so their lengths can differ. That is
// logged but not treated as failure: with 6 cindices and 3 tindices the message is printed and 6
// is returned.
int Mesh::getNumIndices(int surface) const {
    if (!checkSurface("getNumIndices", surface)) return 0;
    const Surface &record = surfaces[surface];
    if (record.cindices.size() != record.tindices.size()) Log::error("Mesh::getNumIndices(): bad number of indices\n");
    return record.cindices.size();
}

// This count comes from the surface record's own method rather than from the size of an array
// chosen here.
int Mesh::getNumCVertex(int surface) const {
    return checkSurface("getNumCVertex", surface) ? surfaces[surface].getNumCVertex() : 0;
}

int Mesh::getNumTVertex(int surface) const {
    return checkSurface("getNumTVertex", surface) ? surfaces[surface].getNumTVertex() : 0;
}

}  // namespace Orvanel

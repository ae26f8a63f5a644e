// Setting the length of one surface array (or of both index lists, a
// surface's targets or an animation's frames). Growth past the capacity
// makes the capacity exactly the new length, as Vector::resize does; new
// entries are zero (tangents the identity), so nothing is left undefined.
#include <type_traits>

#include "core/Log.h"
#include "geometry/Mesh.h"

namespace Orvanel {

namespace {

// Zero passes, so every setter here can also empty its array.
bool checkNumber(const char *member, int num) {
    if (num >= 0) return true;
    Log::error("Mesh::%s(): bad number %d\n", member, num);
    return false;
}

// Plain numbers are not constructed by Vector::resize: zero them here.
template <class T>
void resizeArray(Vector<T> &array, int num) {
    // The old length must be read before the resize, since only entries from there on are cleared:
    // going from 3 to 5 writes entries 3 and 4, and shrinking writes none.
    const int old = array.size();
    array.resize(num);
    if constexpr (std::is_arithmetic_v<T>) {
        for (int i = old; i < num; i++) array[i] = T();
    }
}

// The member pointer picks the array, so one body serves vertices, normals and tangents. The index
// check runs first, because the array is reached through both indices; a failed check leaves it as
// it was.
template <class T>
void resizeTargetArray(Mesh &mesh, const char *member, Vector<T> Mesh::Target::*array, int num, int surface, int target) {
    if (mesh.checkTarget(member, surface, target) && checkNumber(member, num)) {
        resizeArray(mesh.surfaces[surface].targets[target].*array, num);
    }
}

template <class T>
void resizeSurfaceArray(Mesh &mesh, const char *member, Vector<T> Mesh::Surface::*array, int num, int surface) {
    if (mesh.checkSurface(member, surface) && checkNumber(member, num)) resizeArray(mesh.surfaces[surface].*array, num);
}

}  // namespace

// Only this one target changes length. createIndices refuses a surface whose further targets
// differ from target 0 in vertex count.
void Mesh::setNumVertex(int num, int surface, int target) {
    resizeTargetArray(*this, "setNumVertex", &Target::vertices, num, surface, target);
}

void Mesh::setNumNormals(int num, int surface, int target) {
    resizeTargetArray(*this, "setNumNormals", &Target::normals, num, surface, target);
}

void Mesh::setNumTangents(int num, int surface, int target) {
    resizeTargetArray(*this, "setNumTangents", &Target::tangents, num, surface, target);
}

// With length zero, createTangents takes the surface as unmapped and uses default tangents.
void Mesh::setNumTexCoords0(int num, int surface) {
    resizeSurfaceArray(*this, "setNumTexCoords0", &Surface::texcoords_0, num, surface);
}

void Mesh::setNumTexCoords1(int num, int surface) {
    resizeSurfaceArray(*this, "setNumTexCoords1", &Surface::texcoords_1, num, surface);
}

void Mesh::setNumColors(int num, int surface) {
    resizeSurfaceArray(*this, "setNumColors", &Surface::colors, num, surface);
}

void Mesh::setNumWeights(int num, int surface) {
    resizeSurfaceArray(*this, "setNumWeights", &Surface::weights, num, surface);
}

void Mesh::setNumCIndices(int num, int surface) {
    resizeSurfaceArray(*this, "setNumCIndices", &Surface::cindices, num, surface);
}

void Mesh::setNumTIndices(int num, int surface) {
    resizeSurfaceArray(*this, "setNumTIndices", &Surface::tindices, num, surface);
}

// Both checks pass before either list changes, so the two stay equal in length, as
// checkTargetIndices demands. Added entries are 0 and refer to vertex 0 until filled.
void Mesh::setNumIndices(int num, int surface) {
    if (!checkSurface("setNumIndices", surface) || !checkNumber("setNumIndices", num)) return;
    resizeArray(surfaces[surface].cindices, num);
    resizeArray(surfaces[surface].tindices, num);
}

// The surface comes first here, unlike in the setters above, while the helper still takes the
// number first.
void Mesh::setNumSurfaceTargets(int surface, int num) {
    resizeSurfaceArray(*this, "setNumSurfaceTargets", &Surface::targets, num, surface);
}

// Only the frame count changes; the animation's bone list is not touched.
void Mesh::setNumAnimationFrames(int animation, int num) {
    if (checkAnimation("setNumAnimationFrames", animation) && checkNumber("setNumAnimationFrames", num)) {
        resizeArray(animations[animation].frames, num);
    }
}

}  // namespace Orvanel

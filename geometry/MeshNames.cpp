// Names of bones, animations, surfaces and targets, lookup by name, bone
// parents and the animated-bone lists of animations.
#include <cstring>

#include "geometry/Mesh.h"

namespace Orvanel {

namespace {

// The first record whose name equals the text byte for byte, or -1; a null
// text is the empty name.
template <class Record>
int findName(const Vector<Record> &records, const char *name) {
    const char *text = name ? name : "";
    for (int i = 0; i < records.size(); i++) {
        if (strcmp(records[i].name.get(), text) == 0) return i;
    }
    return -1;
}

// Length first (capacity exactly the count when it grows), then the entries.
void copyBones(Vector<short> &to, const Vector<short> &from) {
    to.resize(from.size());
    for (int i = 0; i < from.size(); i++) to[i] = from[i];
}

}  // namespace

int Mesh::findBone(const char *name) const {
    return findName(bones, name);
}

int Mesh::findAnimation(const char *name) const {
    return findName(animations, name);
}

int Mesh::findSurface(const char *name) const {
    return findName(surfaces, name);
}

int Mesh::findSurfaceTarget(int surface, const char *name) const {
    return checkSurface("findSurfaceTarget", surface) ? findName(surfaces[surface].targets, name) : -1;
}

const char *Mesh::getBoneName(int bone) const {
    return checkBone("getBoneName", bone) ? bones[bone].name.get() : "";
}

const char *Mesh::getSurfaceTargetName(int surface, int target) const {
    return checkTarget("getSurfaceTargetName", surface, target) ? surfaces[surface].targets[target].name.get() : "";
}

void Mesh::setBoneName(int bone, const char *name) {
    if (checkBone("setBoneName", bone)) bones[bone].name = name;
}

void Mesh::setAnimationName(int animation, const char *name) {
    if (checkAnimation("setAnimationName", animation)) animations[animation].name = name;
}

void Mesh::setSurfaceName(int surface, const char *name) {
    if (checkSurface("setSurfaceName", surface)) surfaces[surface].name = name;
}

void Mesh::setSurfaceTargetName(int surface, int target, const char *name) {
    if (checkTarget("setSurfaceTargetName", surface, target)) surfaces[surface].targets[target].name = name;
}

int Mesh::getBoneParent(int bone) const {
    return checkBone("getBoneParent", bone) ? bones[bone].parent : -1;
}

void Mesh::setBoneParent(int bone, int parent) {
    if (checkBone("setBoneParent", bone)) bones[bone].parent = static_cast<int16_t>(parent);
}

void Mesh::getAnimationBones(int animation, Vector<short> &list) const {
    if (checkAnimation("getAnimationBones", animation)) copyBones(list, animations[animation].bones);
}

void Mesh::setAnimationBones(int animation, const Vector<short> &list) {
    if (checkAnimation("setAnimationBones", animation)) copyBones(animations[animation].bones, list);
}

}  // namespace Orvanel

// Index arguments go through the mesh's own checker under the row's name: a
// bad animation or frame prints "Mesh::<row>(): bad ... %d\n" and the row
// leaves the arrays and the mesh as they were.
#include "corelib/MeshArrays.h"

#include "core/math/MatrixFormulas.h"
#include "corelib/CoreSupport.h"
#include "script/runtime/Interpreter.h"

namespace Orvanel {
namespace MeshArrays {

namespace {

using Math::mat4;
using Math::quat;
using Math::vec3;
using MatrixFormulas::TransformParts;

// Bones a mesh usually has: bone matrices stay off the heap up to this many.
constexpr int INLINE_BONES = 64;

Vector<Variable> &elements(int array) { return CoreSupport::interpreter()->getArrayVector(array); }

// getVec3Safe converts in the value's own payload; an element of the
// script's array is converted in a copy so the array keeps what it held.
vec3 vec3Of(const Variable &element) {
    if (element.getType() == Variable::VEC3) return element.payload.v3;
    Variable copy(element);
    return copy.getVec3Safe();
}

template <class E>
void storeAll(int array, const Vector<E> &values) {
    Vector<Variable> &out = elements(array);
    out.resize(values.size());
    for (int i = 0; i < values.size(); i++) {
        if constexpr (std::is_same_v<E, vec3>)
            out[i].setVec3(values[i]);
        else if constexpr (std::is_same_v<E, quat>)
            out[i].setQuat(values[i]);
        else
            out[i].setMat4(values[i]);
    }
}

}  // namespace

int getBoneTransforms(Mesh *mesh, int array, int animation, int frame) {
    VectorStack<mat4, INLINE_BONES> transforms;
    const int result = mesh->getBoneTransforms(transforms, animation, frame);
    storeAll<mat4>(array, transforms);
    return result;
}

int setBoneTransforms(Mesh *mesh, int array, int animation, int frame) {
    const Vector<Variable> &in = elements(array);
    VectorStack<mat4, INLINE_BONES> transforms(in.size());
    for (int i = 0; i < in.size(); i++) transforms[i] = in[i].getMat4Safe();
    return mesh->setBoneTransforms(transforms, animation, frame);
}

void getAnimationBones(Mesh *mesh, int animation, int array) {
    VectorStack<short, INLINE_BONES> bones;
    mesh->getAnimationBones(animation, bones);
    Vector<Variable> &out = elements(array);
    out.resize(bones.size());
    for (int i = 0; i < bones.size(); i++) out[i].setInt(bones[i]);
}

void setAnimationBones(Mesh *mesh, int animation, int array) {
    const Vector<Variable> &in = elements(array);
    VectorStack<short, INLINE_BONES> bones(in.size());
    for (int i = 0; i < in.size(); i++) bones[i] = static_cast<short>(in[i].getIntSafe());
    mesh->setAnimationBones(animation, bones);
}

// Missing parts take the neutral position, rotation and scale; the
// quaternion is used as stored.
void getAnimationFrame(Mesh *mesh, int animation, int frame, int transforms) {
    if (!mesh->checkFrame("getAnimationFrame", animation, frame)) return;
    const Mesh::AnimationFrame &record = mesh->animations[animation].frames[frame];
    int n = record.positions.size();
    if (record.rotations.size() > n) n = record.rotations.size();
    if (record.scales.size() > n) n = record.scales.size();
    Vector<Variable> &out = elements(transforms);
    out.resize(n);
    for (int k = 0; k < n; k++) {
        TransformParts parts{MatrixFormulas::makeVec3(0.0f, 0.0f, 0.0f), quat(), MatrixFormulas::makeVec3(1.0f, 1.0f, 1.0f)};
        // A non-empty vector shorter than the longest one is not a frame of
        // any file or member; its missing entries read as neutral too.
        if (k < record.positions.size()) parts.position = record.positions[k];
        if (k < record.rotations.size()) parts.rotation = record.rotations[k];
        if (k < record.scales.size()) parts.scale = record.scales[k];
        out[k].setMat4(MatrixFormulas::trsMatrix(parts));
    }
}

void setAnimationFrame(Mesh *mesh, int animation, int frame, int transforms) {
    if (!mesh->checkFrame("setAnimationFrame", animation, frame)) return;
    const Vector<Variable> &in = elements(transforms);
    Mesh::AnimationFrame &record = mesh->animations[animation].frames[frame];
    const int n = in.size();
    record.positions.resize(n);
    record.rotations.resize(n);
    record.scales.resize(n);
    for (int k = 0; k < n; k++) {
        const TransformParts parts = MatrixFormulas::splitMatrix(in[k].getMat4Safe());
        record.positions[k] = parts.position;
        record.rotations[k] = parts.rotation;
        record.scales[k] = parts.scale;
    }
}

void getAnimationFrameParts(Mesh *mesh, int animation, int frame, int positions, int rotations, int scales) {
    if (!mesh->checkFrame("getAnimationFrame", animation, frame)) return;
    const Mesh::AnimationFrame &record = mesh->animations[animation].frames[frame];
    storeAll<vec3>(positions, record.positions);
    storeAll<quat>(rotations, record.rotations);
    storeAll<vec3>(scales, record.scales);
}

void setAnimationFrameParts(Mesh *mesh, int animation, int frame, int positions, int rotations, int scales) {
    if (!mesh->checkFrame("setAnimationFrame", animation, frame)) return;
    Mesh::AnimationFrame &record = mesh->animations[animation].frames[frame];
    const Vector<Variable> &p = elements(positions);
    record.positions.resize(p.size());
    for (int k = 0; k < p.size(); k++) record.positions[k] = vec3Of(p[k]);
    const Vector<Variable> &r = elements(rotations);
    record.rotations.resize(r.size());
    for (int k = 0; k < r.size(); k++) record.rotations[k] = r[k].getQuatSafe();
    const Vector<Variable> &s = elements(scales);
    record.scales.resize(s.size());
    for (int k = 0; k < s.size(); k++) record.scales[k] = vec3Of(s[k]);
}

}  // namespace MeshArrays
}  // namespace Orvanel

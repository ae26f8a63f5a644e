// Bone matrices and whole-mesh transforms. A bone's local matrix is
// T R S relative to its parent; world = parent world x local. Animation
// frames replace the local matrices of the bones they list.
#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/Mesh.h"
#include "geometry/MeshEachSurface.h"
#include "geometry/MeshFrame.h"

namespace Orvanel {

namespace {

using namespace MatrixFormulas;
using Math::mat4;
using Math::quat;
using Math::vec3;

// Skeletons this size keep their scratch lists off the heap.
constexpr int INLINE_BONES = 128;

// The local matrix of animated entry k of a frame; a vector shorter than
// the bone list (empty: not stored) reads as the neutral value.
mat4 frameMatrix(const Mesh::AnimationFrame &frame, int k) {
    TransformParts parts;
    parts.scale = makeVec3(1.0f, 1.0f, 1.0f);
    if (k < frame.positions.size()) parts.position = frame.positions[k];
    if (k < frame.rotations.size()) parts.rotation = frame.rotations[k];
    if (k < frame.scales.size()) parts.scale = frame.scales[k];
    return trsMatrix(parts);
}

// Composes the hierarchy in passes from the roots down: pass p visits the
// bones whose parent joined in pass p - 1, so every bone is visited once, in
// index order within its depth. Bones of a parent cycle are never reached.
void composeWorld(const Mesh &mesh, Vector<mat4> &transforms) {
    const int count = mesh.bones.size();
    VectorStack<int, INLINE_BONES> joined(count);
    for (int &pass : joined) pass = -1;
    for (int pass = 0; pass < count; pass++) {
        bool added = false;
        for (int i = 0; i < count; i++) {
            if (joined[i] != -1) continue;
            const int parent = mesh.bones[i].parent;
            if (mesh.isRootBone(i)) {
                if (pass != 0) continue;
            } else {
                if (joined[parent] != pass - 1 || pass == 0) continue;
                transforms[i] = matrixProduct(transforms[parent], transforms[i]);
            }
            joined[i] = pass;
            added = true;
        }
        if (!added) break;
    }
}

void setFrameEntry(Mesh::AnimationFrame &frame, int k, const TransformParts &parts) {
    if (k < frame.positions.size()) frame.positions[k] = parts.position;
    if (k < frame.rotations.size()) frame.rotations[k] = parts.rotation;
    if (k < frame.scales.size()) frame.scales[k] = parts.scale;
}

int firstPosition(const Vector<short> &bones, int bone) {
    for (int k = 0; k < bones.size(); k++) {
        if (bones[k] == bone) return k;
    }
    return -1;
}

vec3 applyPoint(const mat4 &m, const vec3 &p) {
    return makeVec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// Normals take the plain 3x3 (not the inverse transpose), so a non-uniform
// scale tilts them; they are renormalised with the guarded exact factor, so
// a zero normal stays zero.
vec3 applyNormal(const mat4 &m, const vec3 &n) {
    const vec3 r = makeVec3(m[0] * n.x + m[4] * n.y + m[8] * n.z, m[1] * n.x + m[5] * n.y + m[9] * n.z,
                            m[2] * n.x + m[6] * n.y + m[10] * n.z);
    return normalized(r);
}

int transformTarget(Mesh::Surface &record, int target, const mat4 &m, const quat &rotation) {
    if (record.targets.size() == 0) {
        Log::error("Mesh::setSurfaceTransform(): surface is empty\n");
        return 0;
    }
    if (!Mesh::checkIndex("setSurfaceTransform", "target", target, record.targets.size())) return 0;
    Mesh::Target &shape = record.targets[target];
    if (shape.vertices.size() == 0) {
        Log::error("Mesh::setSurfaceTransform(): surface is empty\n");
        return 0;
    }
    for (vec3 &p : shape.vertices) p = applyPoint(m, p);
    for (vec3 &n : shape.normals) n = applyNormal(m, n);
    for (quat &q : shape.tangents) q = MeshFrame::rotateTangent(rotation, q);
    return 1;
}

}  // namespace

bool Mesh::isRootBone(int bone) const {
    const int parent = bones[bone].parent;
    return parent < 0 || parent >= bones.size();
}

Mesh::mat4 Mesh::getBoneTransform(int bone) const {
    if (!checkBone("getBoneTransform", bone)) return mat4();
    const Bone &record = bones[bone];
    return trsMatrix({record.position, record.rotation, record.scale});
}

void Mesh::setBoneTransform(int bone, const mat4 &transform) {
    if (!checkBone("setBoneTransform", bone)) return;
    const TransformParts parts = splitMatrix(transform);
    bones[bone].position = parts.position;
    bones[bone].rotation = parts.rotation;
    bones[bone].scale = parts.scale;
}

int Mesh::getBoneTransforms(Vector<mat4> &transforms, int animation, int frame) const {
    if (animation != -1 && !checkFrame("getBoneTransforms", animation, frame)) return 0;
    transforms.resize(bones.size());
    for (int i = 0; i < bones.size(); i++) transforms[i] = trsMatrix({bones[i].position, bones[i].rotation, bones[i].scale});
    if (animation != -1) {
        const Animation &record = animations[animation];
        for (int k = 0; k < record.bones.size(); k++) {
            const int bone = record.bones[k];
            if (bone >= 0 && bone < bones.size()) transforms[bone] = frameMatrix(record.frames[frame], k);
        }
    }
    composeWorld(*this, transforms);
    return 1;
}

int Mesh::setBoneTransforms(const Vector<mat4> &transforms, int animation, int frame) {
    if (transforms.size() != bones.size()) {
        Log::error("Mesh::setBoneTransforms(): bad number of bone transforms %d %d\n", bones.size(), transforms.size());
        return 0;
    }
    if (animation != -1 && !checkFrame("setBoneTransforms", animation, frame)) return 0;
    for (int i = 0; i < bones.size(); i++) {
        const mat4 local = isRootBone(i) ? transforms[i] : matrixProduct(affineInverse(transforms[bones[i].parent]), transforms[i]);
        if (animation == -1) {
            const TransformParts parts = splitMatrix(local);
            bones[i].position = parts.position;
            bones[i].rotation = parts.rotation;
            bones[i].scale = parts.scale;
            continue;
        }
        Animation &record = animations[animation];
        const int k = firstPosition(record.bones, i);
        if (k != -1) setFrameEntry(record.frames[frame], k, splitMatrix(local));
    }
    return 1;
}

int Mesh::setSurfaceTransform(const mat4 &transform, int surface, int target) {
    if (!checkSurface("setSurfaceTransform", surface, true)) return 0;
    if (surface == -1) {
        // Moving every world matrix moves the roots; children keep their locals.
        VectorStack<mat4, INLINE_BONES> world;
        auto moveSkeleton = [&](int animation, int frame) {
            getBoneTransforms(world, animation, frame);
            for (mat4 &m : world) m = matrixProduct(transform, m);
            setBoneTransforms(world, animation, frame);
        };
        moveSkeleton(-1, 0);
        for (int a = 0; a < animations.size(); a++) {
            for (int f = 0; f < animations[a].frames.size(); f++) moveSkeleton(a, f);
        }
    }
    const quat rotation = splitMatrix(transform).rotation;
    return eachSurface(*this, "setSurfaceTransform", surface, [&](int s) {
        Surface &record = surfaces[s];
        if (target != -1) return transformTarget(record, target, transform, rotation);
        if (!checkSurfaceNotEmpty("setSurfaceTransform", record)) return 0;
        for (int t = 0; t < record.targets.size(); t++) {
            if (!transformTarget(record, t, transform, rotation)) return 0;
        }
        return 1;
    });
}

}  // namespace Orvanel

// The frames of smesh and sanim files: whole poses of the mesh versions,
// quantised deltas of the animation versions, and the conversion of the
// model-space poses of "ms02" and "as02" into parent-relative ones.
#include <cmath>

#include "core/math/MatrixFormulas.h"
#include "geometry/files/MeshFileLegacyInput.h"
#include "geometry/files/MeshFileSMESH.h"

namespace Orvanel {

namespace {

using namespace MatrixFormulas;
using BoneFrame = MeshFileSMESH::BoneFrame;

// Bytes of one bone record in the mesh versions' frames.
constexpr int64_t POSE_SIZE_02 = 40;
constexpr int64_t POSE_SIZE_04 = 32;

Math::vec4 readVec4(MeshFileLegacyInput &in) {
    Math::vec4 v;
    for (int k = 0; k < 4; k++) v[k] = in.f32();
    return v;
}

Math::quat readQuat(MeshFileLegacyInput &in) {
    Math::quat q;
    for (int k = 0; k < 4; k++) q[k] = in.f32();
    return q;
}

// The bone's matrix from its record: rotation columns times the scale,
// then the position.
Math::mat4 poseMatrix(const BoneFrame &record) {
    TransformParts parts;
    parts.position = makeVec3(record.position.x, record.position.y, record.position.z);
    parts.rotation = record.rotation;
    parts.scale = record.scale;
    return trsMatrix(parts);
}

bool finiteMatrix(const Math::mat4 &m) {
    for (float value : m.m)
        if (!std::isfinite(value)) return false;
    return true;
}

float blockDeterminant(const Math::mat4 &m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(2, 1) * m(1, 2)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(2, 0) * m(1, 2)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(2, 0) * m(1, 1));
}

// The quantisation bounds of one record form: value = u / 65535 x range + min.
struct Quantised {
    Math::vec4 min, range;
    float value(MeshFileLegacyInput &in, int k) const { return in.unorm() * range[k] + min[k]; }
};

// "as02": bits 0-2 position, 3-5 scale (each with its own bounds), bit 6 the
// whole rotation, normalised.
void readRecord02(MeshFileLegacyInput &in, const Quantised &position, const Quantised &scale, BoneFrame &record) {
    const int flags = in.u8();
    for (int k = 0; k < 3; k++)
        if (flags & (1 << k)) record.position[k] = position.value(in, k);
    for (int k = 0; k < 3; k++)
        if (flags & (8 << k)) record.scale[k] = scale.value(in, k);
    if (flags & 0x40) {
        for (int k = 0; k < 4; k++) record.rotation[k] = in.snorm();
        record.rotation = normalized(record.rotation);
    }
}

// "as04"/"as08": bits 0-3 position and uniform scale, 4-7 the rotation
// components, normalised when any of them came.
void readRecord04(MeshFileLegacyInput &in, const Quantised &bounds, BoneFrame &record) {
    const int flags = in.u8();
    for (int k = 0; k < 4; k++)
        if (flags & (1 << k)) record.position[k] = bounds.value(in, k);
    for (int k = 0; k < 4; k++)
        if (flags & (16 << k)) record.rotation[k] = in.snorm();
    if (flags & 0xF0) record.rotation = normalized(record.rotation);
}

}  // namespace

bool MeshFileSMESH::readFrames(MeshFileLegacyInput &in, bool uniform_scale) {
    if (!readFrameCount(in, uniform_scale ? POSE_SIZE_04 : POSE_SIZE_02)) return false;
    for (int f = 0; f < num_frames; f++) {
        for (int b = 0; b < bones.size(); b++) {
            BoneFrame &pose = record(f, b);
            pose = BoneFrame();
            if (uniform_scale) {
                pose.position = readVec4(in);
                pose.rotation = readQuat(in);
            } else {
                const Math::vec3 position = in.vec3();
                for (int k = 0; k < 3; k++) pose.position[k] = position[k];
                pose.rotation = readQuat(in);
                pose.scale = in.vec3();
            }
        }
        if (!uniform_scale) convertFrame(f);
    }
    if (uniform_scale) takeUniformScales();
    return true;
}

// Unflagged components carry the previous frame's model-space values, the
// space the file's flagged values arrive in: the converted record of a child
// is relative to its parent and would mix the two spaces.
bool MeshFileSMESH::load_as02(MeshFileLegacyInput &in) {
    if (!readSkeleton(in, true)) return false;
    Quantised position, scale;
    for (Quantised *bounds : {&position, &scale}) {
        const Math::vec3 min = in.vec3(), range = in.vec3();
        for (int k = 0; k < 3; k++) bounds->min[k] = min[k], bounds->range[k] = range[k];
    }
    if (!readFrameCount(in, 1)) return false;
    Vector<BoneFrame> model(bones.size());
    for (int f = 0; f < num_frames; f++) {
        for (int b = 0; b < bones.size(); b++) {
            readRecord02(in, position, scale, model[b]);
            record(f, b) = model[b];
        }
        convertFrame(f);
    }
    return true;
}

bool MeshFileSMESH::load_as04(MeshFileLegacyInput &in) {
    if (!readSkeleton(in, false)) return false;
    Quantised bounds;
    bounds.min = readVec4(in);
    bounds.range = readVec4(in);
    if (!readFrameCount(in, 1)) return false;
    for (int f = 0; f < num_frames; f++) {
        for (int b = 0; b < bones.size(); b++) {
            BoneFrame &pose = record(f, b);
            pose = f > 0 ? record(f - 1, b) : BoneFrame();
            readRecord04(in, bounds, pose);
        }
    }
    takeUniformScales();
    return true;
}

void MeshFileSMESH::takeUniformScales() {
    for (BoneFrame &pose : frames) {
        pose.scale = makeVec3(pose.position.w, pose.position.w, pose.position.w);
        pose.position.w = 1.0f;
    }
}

// Roots in increasing order, each bone's children after it. The walk keeps
// its own stack: a chain of bones as long as the skeleton allows must not
// nest calls. A child reads only its parent's matrix of this frame, so any
// parents-first order gives the same results.
void MeshFileSMESH::convertFrame(int f) {
    const int count = bones.size();
    transforms.resize(count);
    pending.clear();
    for (int b = count - 1; b >= 0; b--)
        if (bones[b].parent == -1) pending.append(b);
    while (pending.size() != 0) {
        const int b = pending[pending.size() - 1];
        pending.resize(pending.size() - 1);
        convert_bone(b, f);
        for (int c = child_start[b + 1] - 1; c >= child_start[b]; c--) pending.append(children[c]);
    }
}

// The bone's model-space matrix L becomes C = P^-1 L relative to its
// parent's matrix P, and the record is rewritten from C. A parent without an
// inverse (a zero scale) leaves C = L, and a zero column stays zero in the
// split, so no non-number comes from the conversion itself.
void MeshFileSMESH::convert_bone(int bone, int f) {
    BoneFrame &pose = record(f, bone);
    const Math::mat4 local = poseMatrix(pose);
    Math::mat4 relative = local;
    transforms[bone] = local;
    const int parent = bones[bone].parent;
    if (parent != -1) {
        const Math::mat4 &parent_transform = transforms[parent];
        const float det = blockDeterminant(parent_transform);
        const Math::mat4 inverse = inverse4x4(parent_transform);
        if (det != 0.0f && std::isfinite(det) && finiteMatrix(inverse)) {
            relative = matrixProduct(inverse, local);
            transforms[bone] = matrixProduct(parent_transform, relative);
        }
    }
    const TransformParts parts = splitMatrix(relative);
    for (int k = 0; k < 3; k++) pose.position[k] = parts.position[k];
    pose.rotation = parts.rotation;
    pose.scale = parts.scale;
}

}  // namespace Orvanel

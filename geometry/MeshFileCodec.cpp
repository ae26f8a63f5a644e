// Value forms, skeleton header and delta-coded frames of the native mesh and
// animation files (little-endian through the File's default byte order).
#include "geometry/MeshFileCodec.h"

#include <cmath>
#include <cstring>

#include "core/Vector.h"
#include "core/math/MatrixFormulas.h"

namespace Orvanel::MeshFileCodec {

namespace {

// The smallest difference that counts as a change, both from a default value in animationFlags and
// between frames in FloatCoder.
constexpr float CHANGE_LIMIT = 1e-6f;
// The range is kept symmetric, from -32767 to 32767, so a quaternion and its negation get mirrored
// codes and -32768 is never produced.
constexpr float QUAT_SCALE = 32767.0f;
constexpr float QUAT_UNIT = 1.0f / 32767.0f;

// Least bytes in the file: a string is a varint and its NUL; a bone adds its
// int16 parent; a frame record is at least its flags byte.
constexpr int64_t LEAST_STRING = 2;
constexpr int64_t LEAST_BONE = LEAST_STRING + 2;
constexpr int64_t LEAST_RECORD = 1;

// The clamp comes first, in float, so a huge value or a NaN never reaches an
// undefined float-to-integer conversion.
int quantiseClamped(float value, float scale, float low) {
    const float v = value * scale;
    // Only a NaN differs from itself. It has to be caught here, because both range tests below are
    // false for it and it would reach the cast.
    if (v != v) return 0;
    if (v > scale) return static_cast<int>(scale);
    if (v < low) return static_cast<int>(low);
    // The cast drops the fraction toward zero rather than rounding: 0.5 at scale 32767 is 16383.5
    // and becomes 16383.
    return static_cast<int>(v);
}

bool awayFrom(float value, float target) {
    return std::fabs(value - target) >= CHANGE_LIMIT;
}

bool awayFrom(const Math::vec3 &v, float target) {
    return awayFrom(v.x, target) || awayFrom(v.y, target) || awayFrom(v.z, target);
}

// Entry k of every frame vector, as the frame coder handles it.
struct BoneState {
    // Positions and scales are held as the coder's codes and the rotation in its quantised form,
    // so a later frame can be compared with what this one would put in the file.
    uint32_t position[3];
    QQuat rotation;
    uint32_t scale[3];
};

// Group 0 stands for positions and 1 for scales, here and in readFlagged, so a coder can treat the
// two differently. FloatCoder ignores both group and axis.
void codeVec3(const ComponentCoder &coder, const Math::vec3 &v, int group, uint32_t *out) {
    for (int axis = 0; axis < 3; axis++) out[axis] = coder.code(v[axis], group, axis);
}

// Axis x takes firstBit and y and z the next two bits: with firstBit 0x10, a change in y alone
// gives 0x20. The coder receives both values and codes and decides which of them to compare.
int changedBits(const ComponentCoder &coder, const Math::vec3 &before, const Math::vec3 &now, const uint32_t *beforeCode,
                const uint32_t *nowCode, int firstBit) {
    int bits = 0;
    for (int axis = 0; axis < 3; axis++)
        if (coder.changed(before[axis], now[axis], beforeCode[axis], nowCode[axis])) bits |= firstBit << axis;
    return bits;
}

// Only flagged axes are written, in x, y, z order with nothing between them. readFlagged has to
// walk the same bits in the same order.
void writeFlagged(File &file, const ComponentCoder &coder, const uint32_t *codes, int flags, int firstBit) {
    for (int axis = 0; axis < 3; axis++)
        if (flags & (firstBit << axis)) coder.write(file, codes[axis]);
}

// An axis whose bit is clear keeps what v already holds, so v must contain the previous frame's
// value, or the default in frame 0, before this call.
void readFlagged(File &file, const ComponentCoder &coder, Math::vec3 &v, int flags, int firstBit, int group) {
    for (int axis = 0; axis < 3; axis++)
        if (flags & (firstBit << axis)) v[axis] = coder.read(file, group, axis);
}

// Frame 0 keeps the defaults of new entries: position 0, identity, scale 0.
void sizeFrame(Mesh::AnimationFrame &frame, int count, int flags) {
    // Emptied first so that resize creates fresh entries and no value from an earlier use becomes
    // the base of frame 0. A group missing from flags stays empty.
    frame.positions.clear();
    frame.rotations.clear();
    frame.scales.clear();
    if (flags & FLAG_POSITIONS) frame.positions.resize(count);
    if (flags & FLAG_ROTATIONS) frame.rotations.resize(count);
    if (flags & FLAG_SCALES) frame.scales.resize(count);
}

}  // namespace

QQuat quantiseQuat(const Math::quat &q) {
    QQuat r;
    for (int k = 0; k < 4; k++) r.c[k] = static_cast<int16_t>(quantiseClamped(q[k], QUAT_SCALE, -QUAT_SCALE));
    return r;
}

void writeQQuat(File &file, const QQuat &q) {
    for (int k = 0; k < 4; k++) file.writeShort(q.c[k]);
}

// Truncation shortens the quaternion slightly, so it is normalised again. For example, 0.7071 in x
// and w is stored as 23169 twice, which decodes to a length of about 0.99997.
Math::quat decodeQQuat(const QQuat &q) {
    Math::quat r;
    for (int k = 0; k < 4; k++) r[k] = static_cast<float>(q.c[k]) * QUAT_UNIT;
    return MatrixFormulas::normalized(r);
}

Math::quat readQQuat(File &file) {
    QQuat q;
    for (int k = 0; k < 4; k++) q.c[k] = static_cast<int16_t>(file.readShort());
    return decodeQQuat(q);
}

// Maps 0 to 1 onto 0 to 65535, cutting the fraction: 0.5 gives 32767. Values below 0 and NaN give
// 0, and values above 1 give 65535.
int quantiseUnit(float value) {
    return quantiseClamped(value, 65535.0f, 0.0f);
}

void writeBounds(File &file, const Math::BoundBox &box, const Math::BoundSphere &sphere) {
    file.writeVec3(box.min);
    file.writeVec3(box.max);
    file.writeFloatArray(sphere.center, 3);
    file.writeFloat(sphere.radius);
}

void readBounds(File &file, Math::BoundBox &box, Math::BoundSphere &sphere) {
    box.min = file.readVec3();
    box.max = file.readVec3();
    file.readFloatArray(sphere.center, 3);
    sphere.radius = file.readFloat();
}

// Writes only bounds, names and parents. Bone transforms and frames have functions of their own,
// and readSkeletonHeader must follow this exact order.
void writeSkeletonHeader(File &file, const Mesh &mesh) {
    writeBounds(file, mesh.bound_box, mesh.bound_sphere);
    file.writeInt2(mesh.bones.size());
    for (const Mesh::Bone &bone : mesh.bones) {
        file.writeString2(bone.name);
        file.writeShort(bone.parent);
    }
    file.writeInt2(mesh.animations.size());
    for (const Mesh::Animation &animation : mesh.animations) file.writeString2(animation.name);
}

bool readSkeletonHeader(File &file, Mesh &mesh, Budget &budget) {
    readBounds(file, mesh.bound_box, mesh.bound_sphere);
    const int numBones = file.readInt2();
    // The count is checked against the budget before the resize, so a damaged file cannot request
    // storage out of proportion to its contents. On false the mesh is left partly filled: the
    // bounds are already replaced, and so are the bones if the animation count is what fails.
    if (!budget.fits(numBones, LEAST_BONE)) return false;
    mesh.bones.resize(numBones);
    for (Mesh::Bone &bone : mesh.bones) {
        bone.name = file.readString2();
        bone.parent = static_cast<int16_t>(file.readShort());
    }
    const int numAnimations = file.readInt2();
    if (!budget.fits(numAnimations, LEAST_STRING)) return false;
    mesh.animations.resize(numAnimations);
    for (Mesh::Animation &animation : mesh.animations) animation.name = file.readString2();
    return true;
}

void writeBoneTransforms(File &file, const Mesh &mesh) {
    for (const Mesh::Bone &bone : mesh.bones) {
        file.writeVec3(bone.position);
        file.writeQuat(bone.rotation);
        file.writeVec3(bone.scale);
    }
}

// No count is stored with the transforms. The loop relies on mesh.bones having its final size, so
// readSkeletonHeader has to run first.
void readBoneTransforms(File &file, Mesh &mesh) {
    for (Mesh::Bone &bone : mesh.bones) {
        bone.position = file.readVec3();
        bone.rotation = file.readQuat();
        bone.scale = file.readVec3();
    }
}

// One differing value in one frame is enough to flag its group for the whole animation. The
// defaults are position 0, identity rotation and scale 1. Rotations are compared by component, so
// (0, 0, 0, -1) counts as different although it turns nothing.
int animationFlags(const Mesh::Animation &animation) {
    int flags = 0;
    for (const Mesh::AnimationFrame &frame : animation.frames) {
        for (const Math::vec3 &p : frame.positions)
            if (awayFrom(p, 0.0f)) flags |= FLAG_POSITIONS;
        for (const Math::quat &r : frame.rotations)
            if (awayFrom(r.x, 0.0f) || awayFrom(r.y, 0.0f) || awayFrom(r.z, 0.0f) || awayFrom(r.w, 1.0f))
                flags |= FLAG_ROTATIONS;
        for (const Math::vec3 &s : frame.scales)
            if (awayFrom(s, 1.0f)) flags |= FLAG_SCALES;
    }
    return flags;
}

// Checks what writeFrames relies on when it indexes by bone: each group is either empty in every
// frame or has one entry per bone in every frame. With 3 bones and positions in frame 0, a later
// frame holding 2 positions makes this false.
bool framesWritable(const Mesh::Animation &animation) {
    const int count = animation.bones.size();
    // Without bones a frame adds no bytes to the file, so the reader cannot judge the frame count
    // by file size. Both sides apply this fixed cap instead.
    if (count == 0 && animation.frames.size() > MAX_EMPTY_FRAMES) return false;
    if (animation.frames.size() == 0) return true;
    const Mesh::AnimationFrame &first = animation.frames[0];
    // Frame 0 decides which groups exist, and the loop holds all frames to that choice.
    const bool has[3] = {first.positions.size() != 0, first.rotations.size() != 0, first.scales.size() != 0};
    for (const Mesh::AnimationFrame &frame : animation.frames) {
        const int sizes[3] = {frame.positions.size(), frame.rotations.size(), frame.scales.size()};
        for (int g = 0; g < 3; g++)
            if (sizes[g] != (has[g] ? count : 0)) return false;
    }
    return true;
}

// The code is the float's own bit pattern, so nothing is lost. memcpy takes the bits without
// breaking the aliasing rules.
uint32_t FloatCoder::code(float value, int, int) const {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// Compares the values and ignores the codes, so floats with different bits still count as
// unchanged when they are less than 1e-6 apart.
bool FloatCoder::changed(float before, float now, uint32_t, uint32_t) const {
    return awayFrom(now, before);
}

void FloatCoder::write(File &file, uint32_t code) const {
    file.writeUInt(code);
}

float FloatCoder::read(File &file, int, int) const {
    return file.readFloat();
}

void writeAnimationBones(File &file, const Mesh::Animation &animation) {
    file.writeInt2(animation.bones.size());
    for (short bone : animation.bones) file.writeShort(bone);
}

bool readAnimationBones(File &file, Mesh::Animation &animation, Budget &budget) {
    const int count = file.readInt2();
    // Each bone number takes 2 bytes in the file, and this is tested before the array is sized.
    if (!budget.fits(count, 2)) return false;
    animation.bones.resize(count);
    for (short &bone : animation.bones) bone = static_cast<short>(file.readShort());
    return true;
}

// Limit: the last frame's codes of 256 animated bones live on the stack;
// larger animations take the heap once. Each frame is compared with the
// previous frame (not with the last value written), so a component that
// creeps by less than the limit per frame is never written again.
void writeFrames(File &file, const Mesh::Animation &animation, int flags, const ComponentCoder &coder) {
    const int count = animation.bones.size();
    // The flags byte and the frame count come before any record, and readFrames expects them in
    // this order.
    file.writeUChar(flags);
    file.writeInt2(animation.frames.size());
    VectorStack<BoneState, 256> kept(count);
    const Math::vec3 zero{};
    const Math::quat identity{};
    for (int f = 0; f < animation.frames.size(); f++) {
        const Mesh::AnimationFrame &frame = animation.frames[f];
        // Frame 0 has no predecessor and is paired with itself, but the pair is only used when f
        // is above 0.
        const Mesh::AnimationFrame &before = animation.frames[f > 0 ? f - 1 : 0];
        for (int k = 0; k < count; k++) {
            // An empty group is coded from a substitute value, so every field of now is filled
            // before it is kept.
            const Math::vec3 &position = frame.positions.size() ? frame.positions[k] : zero;
            const Math::vec3 &scale = frame.scales.size() ? frame.scales[k] : zero;
            BoneState now;
            codeVec3(coder, position, 0, now.position);
            now.rotation = quantiseQuat(frame.rotations.size() ? frame.rotations[k] : identity);
            codeVec3(coder, scale, 1, now.scale);
            // Frame 0 writes every component of the flagged groups, giving later frames a complete
            // base to build on.
            int bits = flags;
            // Later frames write only what changed. If just the y position moves from 1.0 to 1.5,
            // the record is the byte 0x02 and a single code.
            if (f > 0) {
                const BoneState &old = kept[k];
                bits = 0;
                if (flags & FLAG_POSITIONS)
                    bits |= changedBits(coder, before.positions[k], position, old.position, now.position, 0x01);
                // Rotations are compared in quantised form and written whole. Any change of code
                // is written, so slow drift is not lost here as it can be for positions and
                // scales.
                if ((flags & FLAG_ROTATIONS) && now.rotation != old.rotation) bits |= FLAG_ROTATIONS;
                if (flags & FLAG_SCALES) bits |= changedBits(coder, before.scales[k], scale, old.scale, now.scale, 0x10);
            }
            // Must come after the comparisons, because old refers to this same entry.
            kept[k] = now;
            file.writeUChar(bits);
            writeFlagged(file, coder, now.position, bits, 0x01);
            if (bits & FLAG_ROTATIONS) writeQQuat(file, now.rotation);
            writeFlagged(file, coder, now.scale, bits, 0x10);
        }
    }
}

bool readFrames(File &file, Mesh::Animation &animation, Budget &budget, const ComponentCoder &coder) {
    const int count = animation.bones.size();
    const int flags = file.readUChar();
    const int numFrames = file.readInt2();
    if (numFrames < 0) return false;
    // There is one record per bone and frame, each at least a byte. The product is formed in 64
    // bits, since 100000 frames of 50000 bones would overflow an int.
    if (count == 0 ? numFrames > MAX_EMPTY_FRAMES : !budget.fits(static_cast<int64_t>(numFrames) * count, LEAST_RECORD))
        return false;
    animation.frames.resize(numFrames);
    for (int f = 0; f < numFrames; f++) {
        Mesh::AnimationFrame &frame = animation.frames[f];
        sizeFrame(frame, count, flags);
        for (int k = 0; k < count; k++) {
            const int bits = file.readUChar();
            // A record may only use groups announced in flags. sizeFrame left the others empty, so
            // accepting such a bit would index an empty array.
            if (bits & ~flags) return false;
            // The previous frame is copied first and the flagged components then replace parts of
            // it: (1, 2, 3) with bits 0x02 and a stored 5 becomes (1, 5, 3).
            if (f > 0) {
                const Mesh::AnimationFrame &before = animation.frames[f - 1];
                if (frame.positions.size()) frame.positions[k] = before.positions[k];
                if (frame.rotations.size()) frame.rotations[k] = before.rotations[k];
                if (frame.scales.size()) frame.scales[k] = before.scales[k];
            }
            // Position, rotation, scale is the order writeFrames uses. Records carry no length, so
            // reading them in another order would misplace everything that follows.
            if (bits & FLAG_POSITIONS) readFlagged(file, coder, frame.positions[k], bits, 0x01, 0);
            if (bits & FLAG_ROTATIONS) frame.rotations[k] = readQQuat(file);
            if (bits & FLAG_SCALES) readFlagged(file, coder, frame.scales[k], bits, 0x10, 1);
        }
    }
    return true;
}

}  // namespace Orvanel::MeshFileCodec

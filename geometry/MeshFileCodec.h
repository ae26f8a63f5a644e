#pragma once
// What the native mesh and animation files share: the value forms
// (quantised quaternions and weights, bounds), the skeleton header, the bone
// transforms, the guard that keeps a hostile count from allocating more than
// the file can hold, and the delta-coded animation frames. The two files
// differ only in how a position or scale component is stored (a float, or a
// 16-bit code over the animation's range), which the frame coder takes as a
// parameter.
#include <cstdint>

#include "core/File.h"
#include "core/Log.h"
#include "geometry/Mesh.h"

namespace Orvanel::MeshFileCodec {

constexpr int MAGIC_MS11 = 0x3131736D;
constexpr int MAGIC_MS12 = 0x3231736D;
constexpr int MAGIC_AN10 = 0x30316E61;

// Animation and frame-record flags.
constexpr int FLAG_POSITIONS = 0x07;  // one bit per axis: 0x01, 0x02, 0x04
constexpr int FLAG_ROTATIONS = 0x08;
constexpr int FLAG_SCALES = 0x70;  // 0x10, 0x20, 0x40

// An animation without animated bones takes no bytes per frame, so the file
// size cannot bound its frame count: this does (and the writers keep to it).
constexpr int MAX_EMPTY_FRAMES = 65536;

struct QQuat {
    int16_t c[4] = {};
    bool operator!=(const QQuat &o) const {
        return c[0] != o.c[0] || c[1] != o.c[1] || c[2] != o.c[2] || c[3] != o.c[3];
    }
};

// trunc(v * 32767) clamped to [-32767, 32767]; NaN codes as 0.
QQuat quantiseQuat(const Math::quat &q);
void writeQQuat(File &file, const QQuat &q);
// Each int16 times 1/32767, then normalised (times 1e9 when nearly zero).
Math::quat decodeQQuat(const QQuat &q);
Math::quat readQQuat(File &file);
// trunc(v * 65535) clamped to [0, 65535]; NaN codes as 0.
int quantiseUnit(float value);

void writeBounds(File &file, const Math::BoundBox &box, const Math::BoundSphere &sphere);
void readBounds(File &file, Math::BoundBox &box, Math::BoundSphere &sphere);

// Counts read from a hostile file: count times the least size of one element
// in the file must fit in the bytes left, so nothing is allocated that the
// file could not have filled.
class Budget {
public:
    explicit Budget(File &file) : file(file), size(file.getSize()) {}
    bool fits(int64_t count, int64_t leastBytes) {
        return count >= 0 && count * leastBytes <= size - file.tell();
    }

private:
    File &file;
    int64_t size;
};

// Mesh bounds, bone names and parents, animation names: the part of the
// header both files share. The reader answers false on a bad count.
void writeSkeletonHeader(File &file, const Mesh &mesh);
bool readSkeletonHeader(File &file, Mesh &mesh, Budget &budget);
void writeBoneTransforms(File &file, const Mesh &mesh);
void readBoneTransforms(File &file, Mesh &mesh);

// The components an animation stores (FLAG_* or-ed): positions away from 0,
// rotations away from the identity, scales away from 1, by at least 1e-6.
int animationFlags(const Mesh::Animation &animation);
// Each component vector of a frame is empty in every frame or holds one
// entry per animated bone in every frame; and a frame count the reader
// accepts. Otherwise the frames cannot be delta-coded.
bool framesWritable(const Mesh::Animation &animation);

// How one file stores a position or scale component. group is 0 for
// positions and 1 for scales, axis 0 to 2.
class ComponentCoder {
public:
    virtual ~ComponentCoder() = default;
    // The stored code of a value (a float's bits, or a 16-bit code).
    virtual uint32_t code(float value, int group, int axis) const = 0;
    // Whether a component is written again after moving from before to now.
    virtual bool changed(float before, float now, uint32_t beforeCode, uint32_t nowCode) const = 0;
    virtual void write(File &file, uint32_t code) const = 0;
    virtual float read(File &file, int group, int axis) const = 0;
};

// The native mesh file's form: plain float32, written again when it moved by
// at least 1e-6 from the previous frame.
class FloatCoder : public ComponentCoder {
public:
    uint32_t code(float value, int group, int axis) const override;
    bool changed(float before, float now, uint32_t beforeCode, uint32_t nowCode) const override;
    void write(File &file, uint32_t code) const override;
    float read(File &file, int group, int axis) const override;
};

// The animated-bone count and list, which the caller writes or has read,
// are not part of these. Writing: the flags byte, the frame count and the
// records. Reading: the same; false on a bad count or a record flagging a
// group the animation lacks.
void writeFrames(File &file, const Mesh::Animation &animation, int flags, const ComponentCoder &coder);
bool readFrames(File &file, Mesh::Animation &animation, Budget &budget, const ComponentCoder &coder);
// The bone count and list that start every animation record.
void writeAnimationBones(File &file, const Mesh::Animation &animation);
bool readAnimationBones(File &file, Mesh::Animation &animation, Budget &budget);

// The frame both native files share: open, read the header section with
// header(file, magic), then the bone transforms and body(file, budget); the
// closing magic must equal the first. Any refusal clears the mesh. member is
// "load_mesh" or "load_anim" for the messages.
template <class Header, class Body>
int loadNativeFile(Mesh &mesh, const char *name, const char *member, Header header, Body body) {
    File file;
    if (!file.open(name, "rb")) {
        Log::error("Mesh::%s(): can't open \"%s\" file\n", member, name);
        return 0;
    }
    int magic = 0;
    if (!header(file, magic)) {
        mesh.clear();
        return 0;
    }
    Budget budget(file);
    readBoneTransforms(file, mesh);
    if (!body(file, budget)) {
        Log::error("Mesh::%s(): bad data in \"%s\" file\n", member, file.getName());
        mesh.clear();
        return 0;
    }
    if (file.readInt() != magic) {
        Log::error("Mesh::%s(): wrong third magic in \"%s\" file\n", member, file.getName());
        mesh.clear();
        return 0;
    }
    return 1;
}

// The by-name header readers: member is "info_mesh" or "info_anim".
template <class Header>
int infoNativeFile(Mesh &mesh, const char *name, const char *member, Header header) {
    File file;
    if (!file.open(name, "rb")) {
        Log::error("Mesh::%s(): can't open \"%s\" file\n", member, name);
        return 0;
    }
    int magic = 0;
    if (header(file, magic)) return 1;
    mesh.clear();
    return 0;
}

}  // namespace Orvanel::MeshFileCodec

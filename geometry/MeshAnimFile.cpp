// The native animation file "an10": the skeleton and the animations without
// surfaces, positions and scales stored as 16-bit codes over each
// animation's own range.
#include "core/File.h"
#include "core/Log.h"
#include "geometry/Mesh.h"
#include "geometry/MeshFileCodec.h"

namespace Orvanel {

using namespace MeshFileCodec;

namespace {

// q16: (value - min) / range * 65535, truncated and clamped; a component is
// written again only when its code changed.
class RangeCoder : public ComponentCoder {
public:
    // minimum and range of positions (group 0) and scales (group 1)
    Math::vec3 minimum[2], range[2];

    // Worked example: an axis spanning 0 to 1 has range 2, so the value 1 gives 0.5 * 65535 =
    // 32767.5 and is stored as 32767.
    uint32_t code(float value, int group, int axis) const override {
        return static_cast<uint32_t>(quantiseUnit((value - minimum[group][axis]) / range[group][axis]));
    }
    // The two float values are ignored. A movement too small to alter the code costs no space, and
    // since codes are absolute rather than differences, skipping it lets no error build up over
    // the frames.
    bool changed(float, float, uint32_t beforeCode, uint32_t nowCode) const override { return beforeCode != nowCode; }
    void write(File &file, uint32_t code) const override { file.writeUShort(static_cast<int>(code)); }
    // Inverse of code() with the same minimum and range. Because codes are truncated, a value
    // comes back up to one step, range / 65535, below the original: 32767 over minimum 0 and range
    // 2 gives about 0.99998 instead of 1.
    float read(File &file, int group, int axis) const override {
        return static_cast<float>(file.readUShort()) * (1.0f / 65535.0f) * range[group][axis] + minimum[group][axis];
    }
};

// Per axis over every frame: the minimum, and maximum - minimum + 1, so the
// codes stay below 65535. Without values the minimum stays 1e9 and the
// range comes out as -2e9; both are written and never used.
void findRange(const Mesh::Animation &animation, Vector<Math::vec3> Mesh::AnimationFrame::*list, Math::vec3 &minimum,
               Math::vec3 &range) {
    Math::vec3 maximum;
    for (int axis = 0; axis < 3; axis++) minimum[axis] = 1e9f, maximum[axis] = -1e9f;
    for (const Mesh::AnimationFrame &frame : animation.frames) {
        // The member pointer picks the list, so one function serves both positions and scales.
        for (const Math::vec3 &v : frame.*list) {
            for (int axis = 0; axis < 3; axis++) {
                if (v[axis] < minimum[axis]) minimum[axis] = v[axis];
                if (v[axis] > maximum[axis]) maximum[axis] = v[axis];
            }
        }
    }
    // The added 1 also keeps the range of a constant axis at 1, so code() does not divide by zero.
    // The price is resolution on small movements: an axis spanning 0.01 uses only about 650 of the
    // codes.
    for (int axis = 0; axis < 3; axis++) range[axis] = maximum[axis] - minimum[axis] + 1.0f;
}

void writeRanges(File &file, const RangeCoder &coder) {
    // Minimum before range, positions before scales; readRanges() has to follow the same order.
    for (int group = 0; group < 2; group++) {
        file.writeVec3(coder.minimum[group]);
        file.writeVec3(coder.range[group]);
    }
}

void readRanges(File &file, RangeCoder &coder) {
    for (int group = 0; group < 2; group++) {
        coder.minimum[group] = file.readVec3();
        coder.range[group] = file.readVec3();
    }
}

}  // namespace

int Mesh::save_anim(const char *name) const {
    // Every animation is checked before the file is opened, so bad frames end the save before
    // anything is written.
    for (int a = 0; a < animations.size(); a++) {
        if (!framesWritable(animations[a])) {
            Log::error("Mesh::save_anim(): bad frames in animation %d\n", a);
            return 0;
        }
    }
    File file;
    if (!file.openForSave(name)) {
        Log::error("Mesh::save_anim(): can't create \"%s\" file\n", name);
        return 0;
    }
    file.writeInt(MAGIC_AN10);
    writeSkeletonHeader(file, *this);
    file.writeInt(MAGIC_AN10);
    writeBoneTransforms(file, *this);
    for (const Animation &animation : animations) {
        writeAnimationBones(file, animation);
        // A fresh coder for each animation, since the ranges are its own. They must be filled in
        // before writeFrames(), which encodes through them.
        RangeCoder coder;
        findRange(animation, &AnimationFrame::positions, coder.minimum[0], coder.range[0]);
        findRange(animation, &AnimationFrame::scales, coder.minimum[1], coder.range[1]);
        writeRanges(file, coder);
        writeFrames(file, animation, animationFlags(animation), coder);
    }
    file.writeInt(MAGIC_AN10);
    if (!file.commit()) {
        Log::error("Mesh::save_anim(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

int Mesh::info_anim(const char *name) {
    return infoNativeFile(*this, name, "info_anim", [this](File &file, int &magic) { return info_anim(file, magic); });
}

int Mesh::info_anim(File &file, int &magic) {
    // The value goes back to the caller through the reference even when it is wrong, and it is
    // what the second magic is compared with.
    magic = file.readInt();
    if (magic != MAGIC_AN10) {
        Log::error("Mesh::info_anim(): wrong first magic 0x%x in \"%s\" file\n", static_cast<unsigned>(magic),
                   file.getName());
        return 0;
    }
    Budget budget(file);
    if (!readSkeletonHeader(file, *this, budget)) {
        Log::error("Mesh::info_anim(): bad data in \"%s\" file\n", file.getName());
        return 0;
    }
    // A mismatch here shows that the skeleton header did not end where the reader stopped.
    if (file.readInt() != magic) {
        Log::error("Mesh::info_anim(): wrong second magic in \"%s\" file\n", file.getName());
        return 0;
    }
    return 1;
}

int Mesh::load_anim(const char *name) {
    auto header = [this](File &file, int &magic) { return info_anim(file, magic); };
    return loadNativeFile(*this, name, "load_anim", header, [this](File &file, Budget &budget) {
        // The loop fills animations that already exist in the mesh and adds none, so the header
        // has to be read first.
        for (Animation &animation : animations) {
            RangeCoder coder;
            if (!readAnimationBones(file, animation, budget)) return false;
            // The ranges sit between the bones and the frames, and readFrames() needs them to
            // decode. The first failure ends the loop with later animations unread.
            readRanges(file, coder);
            if (!readFrames(file, animation, budget, coder)) return false;
        }
        return true;
    });
}

}  // namespace Orvanel

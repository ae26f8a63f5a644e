// The path file: "pt05" (or the older "pt04"), the frame count, one record
// per frame holding only what changed since the previous frame, and the
// magic again. Values are little-endian.
#include <cmath>
#include <cstdint>

#include "core/File.h"
#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/Path.h"

namespace Orvanel {

using namespace MatrixFormulas;

namespace {

constexpr int MAGIC_PT04 = 0x34307470;
constexpr int MAGIC_PT05 = 0x35307470;

// Record flags: one bit per position and scale component, one for the
// rotation. The first record carries them all.
constexpr int FLAG_POSITION = 0x01;  // 0x02 and 0x04 for y and z
constexpr int FLAG_ROTATION = 0x08;
constexpr int FLAG_SCALE = 0x10;  // 0x20 and 0x40 for y and z
constexpr int FLAGS_ALL = 0x7F;

// Bytes around the records (two magics and the count), and the smallest
// record (flags and time).
constexpr int64_t FILE_FRAME_BYTES = 12;
constexpr int64_t MIN_RECORD_BYTES = 5;

// Limit: a component within 1e-6 of the previous frame's is not written.
constexpr float CHANGE_LIMIT = 1e-6f;

constexpr float ROTATION_SCALE = 32767.0f;
constexpr float ROTATION_UNIT = 1.0f / 32767.0f;

struct QuantisedRotation {
    int c[4];
    bool operator!=(const QuantisedRotation &o) const {
        return c[0] != o.c[0] || c[1] != o.c[1] || c[2] != o.c[2] || c[3] != o.c[3];
    }
};

// trunc(c * 32767) clamped to [-32767, 32767]. The clamp comes first, in
// float, so that a huge value or a NaN (stored as 0) never reaches an
// undefined conversion.
int quantise(float c) {
    const float v = c * ROTATION_SCALE;
    if (v != v) return 0;
    if (v > ROTATION_SCALE) return 32767;
    if (v < -ROTATION_SCALE) return -32767;
    return static_cast<int>(v);
}

QuantisedRotation quantise(const Math::quat &q) {
    return {{quantise(q.x), quantise(q.y), quantise(q.z), quantise(q.w)}};
}

int changedBits(const Math::vec3 &value, const Math::vec3 &previous, int firstBit) {
    int bits = 0;
    for (int k = 0; k < 3; k++)
        if (std::fabs(value[k] - previous[k]) >= CHANGE_LIMIT) bits |= firstBit << k;
    return bits;
}

void writeFlagged(File &file, const Math::vec3 &value, int flags, int firstBit) {
    for (int k = 0; k < 3; k++)
        if (flags & (firstBit << k)) file.writeFloat(value[k]);
}

void readFlagged(File &file, Math::vec3 &value, int flags, int firstBit) {
    for (int k = 0; k < 3; k++)
        if (flags & (firstBit << k)) value[k] = file.readFloat();
}

}  // namespace

Path::Path(const char *name) {
    load_path(name);
}

int Path::load(const char *name) {
    clear();
    return load_path(name);
}

int Path::save(const char *name) const {
    return save_path(name);
}

// Flags compare with the previous frame as held in memory, the rotation bit
// with its quantised components. A failed write leaves an existing file as it was.
int Path::save_path(const char *name) const {
    File file;
    if (!file.openForSave(name)) {
        Log::error("Path::save_path(): can't create \"%s\" file\n", name);
        return 0;
    }
    const int count = frames.size();
    file.writeInt(MAGIC_PT05);
    file.writeInt(count);
    QuantisedRotation previous = count ? quantise(frames[0].rotation) : QuantisedRotation{};
    for (int i = 0; i < count; i++) {
        const Frame &frame = frames[i];
        const QuantisedRotation rotation = quantise(frame.rotation);
        int flags = FLAGS_ALL;
        if (i > 0) {
            const Frame &before = frames[i - 1];
            flags = changedBits(frame.position, before.position, FLAG_POSITION) |
                    changedBits(frame.scale, before.scale, FLAG_SCALE) | (rotation != previous ? FLAG_ROTATION : 0);
        }
        file.writeUChar(flags);
        file.writeFloat(times[i]);
        writeFlagged(file, frame.position, flags, FLAG_POSITION);
        if (flags & FLAG_ROTATION)
            for (int k = 0; k < 4; k++) file.writeShort(rotation.c[k]);
        writeFlagged(file, frame.scale, flags, FLAG_SCALE);
        previous = rotation;
    }
    file.writeInt(MAGIC_PT05);
    if (!file.commit()) {
        Log::error("Path::save_path(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

int Path::load_path(const char *name) {
    File file;
    if (!file.open(name, "rb")) {
        Log::error("Path::load_path(): can't open \"%s\" file\n", name);
        return 0;
    }
    const int magic = file.readInt();
    if (magic != MAGIC_PT04 && magic != MAGIC_PT05) {
        Log::error("Path::load_path(): wrong first magic 0x%x in \"%s\" file\n", magic, name);
        return 0;
    }
    if (!read_frames(file)) return 0;
    if (file.readInt() != magic) {
        Log::error("Path::load_path(): wrong second magic in \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

// Limit: every record takes at least 5 bytes, so a count the file cannot
// hold is refused before anything is allocated. Reads past the end give
// zeros: a cut file repeats the last frame read, with time 0.
int Path::read_frames(File &file) {
    const int count = file.readInt();
    if (count < 0 || count > (file.getSize() - FILE_FRAME_BYTES) / MIN_RECORD_BYTES) {
        Log::error("Path::load_path(): bad number of frames %d in \"%s\" file\n", count, file.getName());
        return 0;
    }
    const int before = frames.size();
    times.resize(count);
    frames.resize(count);
    for (int i = before; i < count; i++) frames[i] = Frame();
    for (int i = 0; i < count; i++) {
        Frame &frame = frames[i];
        if (i > 0) frame = frames[i - 1];
        const int flags = file.readUChar();
        times[i] = file.readFloat();
        readFlagged(file, frame.position, flags, FLAG_POSITION);
        if (flags & FLAG_ROTATION) {
            Math::quat q;
            for (int k = 0; k < 4; k++) q[k] = static_cast<float>(static_cast<int16_t>(file.readShort())) * ROTATION_UNIT;
            frame.rotation = normalized(q);
        }
        readFlagged(file, frame.scale, flags, FLAG_SCALE);
    }
    return 1;
}

}  // namespace Orvanel

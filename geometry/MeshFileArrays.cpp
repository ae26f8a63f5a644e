// Elements go through a stack chunk so that a million vertices cost a few
// thousand stdio calls rather than millions.
#include "geometry/MeshFileArrays.h"

#include <bit>
#include <cstring>

#include "geometry/MeshFileCodec.h"

namespace Orvanel::MeshFileArrays {

namespace {

// The bulk functions copy memory to the file without swapping bytes, so a big-endian build would
// produce different files; it is stopped at compile time instead.
static_assert(std::endian::native == std::endian::little, "elements are copied as the file stores them");
// These types are written straight from arrays of structs. Padding inside them would end up in the
// file and break the fixed 8 bytes per element.
static_assert(sizeof(MeshFileCodec::QQuat) == 8 && sizeof(Math::vec2) == 8, "texture coordinates are stored packed");

// Limit: elements per stdio call.
constexpr int CHUNK = 1024;

// Calls step(first, count) over [0, total) in chunks.
template <class Step>
void chunked(int total, Step step) {
    // The last chunk takes what remains: a total of 2500 gives (0, 1024), (1024, 1024) and (2048,
    // 452). A total of 0 makes no call.
    for (int first = 0; first < total; first += CHUNK) step(first, total - first < CHUNK ? total - first : CHUNK);
}

}  // namespace

// The argument is a number of elements, not the largest index: 255 gives 1, 256 gives 2 and 65536
// gives 4. readIndices cannot detect a wrong width, so writer and reader must arrive at the same
// one.
int indexWidth(int64_t count) {
    return count <= 255 ? 1 : count <= 65535 ? 2 : 4;
}

bool indicesFit(const Vector<int> &indices, int width) {
    if (width == 4) return true;
    const unsigned limit = width == 1 ? 0xFFu : 0xFFFFu;
    // The cast turns a negative index into a huge unsigned value, so -1 fails at widths 1 and 2.
    // Width 4 keeps all 32 bits and accepts it.
    for (int index : indices)
        if (static_cast<unsigned>(index) > limit) return false;
    return true;
}

void writeBytes(File &file, const void *data, int64_t bytes) {
    if (bytes > 0) file.write(data, 1, static_cast<size_t>(bytes));
}

void readBytes(File &file, void *data, int64_t bytes) {
    if (bytes <= 0) return;
    const size_t got = file.read(data, 1, static_cast<size_t>(bytes));
    // Whatever arrived is kept and only the tail is cleared: if 8 of 12 bytes are read, the last 4
    // become zero. Callers can therefore use the whole buffer without looking at the byte count.
    memset(static_cast<char *>(data) + got, 0, static_cast<size_t>(bytes) - got);
}

void writeVec3s(File &file, const Vector<Math::vec3> &values) {
    chunked(values.size(), [&](int first, int count) {
        float packed[CHUNK * 3];
        // A vec3 carries a fourth float, w, so the array cannot be written in one piece; only the
        // 12 bytes of x, y and z are packed.
        for (int i = 0; i < count; i++) memcpy(packed + 3 * i, values[first + i].v, 12);
        writeBytes(file, packed, 12 * count);
    });
}

// The caller sizes the vector first; its size decides how many bytes are consumed.
void readVec3s(File &file, Vector<Math::vec3> &values) {
    chunked(values.size(), [&](int first, int count) {
        float packed[CHUNK * 3];
        readBytes(file, packed, 12 * count);
        for (int i = 0; i < count; i++) {
            Math::vec3 &v = values[first + i];
            memcpy(v.v, packed + 3 * i, 12);
            // The file holds no w, so it is set here rather than left at its earlier value.
            v.w = 0.0f;
        }
    });
}

void writeQQuats(File &file, const Vector<Math::quat> &values) {
    chunked(values.size(), [&](int first, int count) {
        MeshFileCodec::QQuat packed[CHUNK];
        for (int i = 0; i < count; i++) packed[i] = MeshFileCodec::quantiseQuat(values[first + i]);
        writeBytes(file, packed, 8 * count);
    });
}

void readQQuats(File &file, Vector<Math::quat> &values) {
    chunked(values.size(), [&](int first, int count) {
        MeshFileCodec::QQuat packed[CHUNK];
        readBytes(file, packed, 8 * count);
        for (int i = 0; i < count; i++) values[first + i] = MeshFileCodec::decodeQQuat(packed[i]);
    });
}

void writeVec2s(File &file, const Vector<Math::vec2> &values) {
    writeBytes(file, values.get(), 8 * static_cast<int64_t>(values.size()));
}

void readVec2s(File &file, Vector<Math::vec2> &values) {
    readBytes(file, values.get(), 8 * static_cast<int64_t>(values.size()));
}

// Narrow widths keep the low bits; readers widen without sign.
void writeIndices(File &file, const Vector<int> &indices, int width) {
    if (width == 4) return writeBytes(file, indices.get(), 4 * static_cast<int64_t>(indices.size()));
    chunked(indices.size(), [&](int first, int count) {
        uint8_t bytes[CHUNK];
        uint16_t words[CHUNK];
        for (int i = 0; i < count; i++) {
            bytes[i] = static_cast<uint8_t>(indices[first + i]);
            words[i] = static_cast<uint16_t>(indices[first + i]);
        }
        // Both buffers are filled for each chunk, but just the one matching the width is written.
        if (width == 1) writeBytes(file, bytes, count);
        else writeBytes(file, words, 2 * count);
    });
}

void readIndices(File &file, Vector<int> &indices, int width) {
    if (width == 4) return readBytes(file, indices.get(), 4 * static_cast<int64_t>(indices.size()));
    chunked(indices.size(), [&](int first, int count) {
        uint8_t bytes[CHUNK];
        uint16_t words[CHUNK];
        if (width == 1) readBytes(file, bytes, count);
        else readBytes(file, words, 2 * count);
        // The unsigned buffers make a stored byte 0xFF come back as 255 and not as -1.
        for (int i = 0; i < count; i++) indices[first + i] = width == 1 ? bytes[i] : words[i];
    });
}

}  // namespace Orvanel::MeshFileArrays

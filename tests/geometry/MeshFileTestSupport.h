#pragma once
// Shared by the mesh file tests: a scratch folder, whole-file reads and
// writes, and a little-endian byte writer that assembles expected files and
// hostile fixtures value by value.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/geometry/MeshTestSupport.h"

namespace MeshTest {

// A folder of its own per test process, removed with what it holds.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = testing::TempDir() + "orvanel-meshfile-XXXXXX";
        path = mkdtemp(pattern.data()) ? pattern : testing::TempDir();
    }
    ~ScratchDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator()(const std::string &name) const { return path + "/" + name; }
    std::string path;
};

inline std::string readFile(const std::string &name) {
    std::string bytes;
    FILE *file = fopen(name.c_str(), "rb");
    if (!file) return bytes;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, got);
    fclose(file);
    return bytes;
}

inline void writeFile(const std::string &name, const std::string &bytes) {
    FILE *file = fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr) << name;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

inline bool fileExists(const std::string &name) {
    struct stat info;
    return stat(name.c_str(), &info) == 0;
}

// Values as the native files store them (little-endian).
class Bytes {
public:
    Bytes &i32(int32_t v) { return raw(&v, 4); }
    Bytes &i16(int v) {
        const int16_t s = static_cast<int16_t>(v);
        return raw(&s, 2);
    }
    Bytes &u8(int v) {
        const uint8_t b = static_cast<uint8_t>(v);
        return raw(&b, 1);
    }
    Bytes &f32(float v) { return raw(&v, 4); }
    Bytes &vec3(float x, float y, float z) { return f32(x).f32(y).f32(z); }
    Bytes &magic(const char *four) { return raw(four, 4); }
    // The signed varint: bit 7 continues, bit 6 of the first byte is the
    // sign, then 6, 7, 7, 7 and 5 bits of the magnitude. The one-byte form
    // holds magnitudes up to 62.
    Bytes &varint(int v) {
        uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        const uint32_t limits[4] = {62, 8190, 0xFFFFE, 0x7FFFFFE};
        const int shifts[4] = {6, 13, 20, 27};
        uint32_t byte = (v < 0 ? 0x40u : 0u) | (magnitude & 0x3Fu);
        for (int i = 0; i < 4; i++) {
            if (magnitude <= limits[i]) return u8(static_cast<int>(byte));
            u8(static_cast<int>(byte | 0x80u));
            byte = (magnitude >> shifts[i]) & (i < 3 ? 0x7Fu : 0x1Fu);
        }
        return u8(static_cast<int>(byte));
    }
    Bytes &string(const std::string &text) {
        varint(static_cast<int>(text.size() + 1));
        return raw(text.c_str(), text.size() + 1);
    }
    // Invalid bounds, as a cleared mesh or a new surface has them.
    Bytes &invalidBounds() { return vec3(1e9f, 1e9f, 1e9f).vec3(-1e9f, -1e9f, -1e9f).vec3(0, 0, 0).f32(-1.0f); }
    Bytes &raw(const void *data, size_t size) {
        bytes.append(static_cast<const char *>(data), size);
        return *this;
    }
    std::string bytes;
};

// Faces assimp's reader counts in a file (its "Faces:" line), -1 when it
// cannot read it: the cross-check of our readers and writers.
inline int assimpFaces(const std::string &name) {
    FILE *pipe = popen(("assimp info '" + name + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return -1;
    char line[512];
    int faces = -1;
    while (fgets(line, sizeof(line), pipe)) sscanf(line, "Faces: %d", &faces);
    pclose(pipe);
    return faces;
}

inline bool haveAssimp() {
    return std::system("command -v assimp >/dev/null 2>&1") == 0;
}

// Offset and bytes of the first difference, for readable failures.
inline std::string firstDifference(const std::string &a, const std::string &b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
    if (i == a.size() && i == b.size()) return "same";
    char text[96];
    snprintf(text, sizeof(text), "sizes %zu and %zu, first difference at %zu", a.size(), b.size(), i);
    return text;
}

}  // namespace MeshTest

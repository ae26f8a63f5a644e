// The legacy readers on large files: a PLY text and an "mi08" mesh, each of
// a 1000 x 1000 vertex grid (1,000,000 vertices, 1,996,002 triangles), and
// an "ms08" skinned mesh of the same grid. Each load includes what the reader
// runs after reading (tangent frames for PLY, the weld for the others).
// Aims: PLY at 20 MB/s or more. The binary reads are a few percent of their
// loads: the weld of 6M corners (createIndices) takes the rest, so mi08 and
// ms08 follow the weld's own aim of 2 s per million corners.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "geometry/Mesh.h"

namespace {

using Orvanel::Mesh;

constexpr int SIDE = 1000;

std::string scratch(const char *extension) {
    return "/tmp/orvanel-bench-legacy-" + std::to_string(getpid()) + extension;
}

// Little-endian values appended to a byte string.
struct Bytes {
    std::string bytes;
    Bytes &raw(const void *data, size_t size) {
        bytes.append(static_cast<const char *>(data), size);
        return *this;
    }
    Bytes &i32(int32_t v) { return raw(&v, 4); }
    Bytes &u16(int v) {
        const uint16_t s = static_cast<uint16_t>(v);
        return raw(&s, 2);
    }
    Bytes &u8(int v) {
        const uint8_t b = static_cast<uint8_t>(v);
        return raw(&b, 1);
    }
    Bytes &f32(float v) { return raw(&v, 4); }
    Bytes &text(const char *s) {
        const size_t length = std::string(s).size() + 1;
        i32(static_cast<int32_t>(length));
        return raw(s, length);
    }
    Bytes &bounds() {
        for (int i = 0; i < 10; i++) f32(i < 3 ? 0.0f : 1.0f);
        return *this;
    }
};

float height(int x, int y) {
    return static_cast<float>((x * 7 + y * 13) % 17) * 0.01f;
}

// Calls corner(a, b, c) for the two triangles of every grid cell.
template <class Corner>
void eachTriangle(Corner corner) {
    for (int y = 0; y + 1 < SIDE; y++) {
        for (int x = 0; x + 1 < SIDE; x++) {
            const int v = y * SIDE + x;
            corner(v, v + 1, v + SIDE + 1);
            corner(v, v + SIDE + 1, v + SIDE);
        }
    }
}

constexpr int TRIANGLES = 2 * (SIDE - 1) * (SIDE - 1);

void plyText(std::string &out) {
    char line[128];
    snprintf(line, sizeof(line), "ply\nformat ascii 1.0\nelement vertex %d\n", SIDE * SIDE);
    out += line;
    out += "property float x\nproperty float y\nproperty float z\n";
    snprintf(line, sizeof(line), "element face %d\nproperty list uchar int vertex_indices\nend_header\n", TRIANGLES);
    out += line;
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            snprintf(line, sizeof(line), "%d %d %.2f\n", x, y, static_cast<double>(height(x, y)));
            out += line;
        }
    }
    eachTriangle([&](int a, int b, int c) {
        snprintf(line, sizeof(line), "3 %d %d %d\n", a, b, c);
        out += line;
    });
}

void mi08Bytes(std::string &out) {
    Bytes b;
    b.raw("mi08", 4).bounds().i32(1).text("grid").bounds();
    b.i32(SIDE * SIDE);
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            b.f32(static_cast<float>(x)).f32(static_cast<float>(y)).f32(height(x, y));
            b.u16(32767).u16(32767).u16(65535);
        }
    }
    b.i32(0).i32(0).i32(TRIANGLES);
    eachTriangle([&](int v0, int v1, int v2) { b.i32(v0).i32(v1).i32(v2); });
    out = std::move(b.bytes);
}

void ms08Bytes(std::string &out) {
    Bytes b;
    b.raw("ms08", 4).i32(2).text("root").i32(-1).text("tip").i32(0).i32(0);
    b.i32(1).text("skin").i32(SIDE * SIDE);
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            b.f32(static_cast<float>(x)).f32(static_cast<float>(y)).f32(height(x, y));
            b.u16(32767).u16(32767).u16(65535);
            b.u8(2).u16(0).u8(x % 256).u16(1).u8(255 - x % 256);
        }
    }
    b.i32(0).i32(0).i32(TRIANGLES);
    eachTriangle([&](int v0, int v1, int v2) { b.i32(v0).i32(v1).i32(v2); });
    out = std::move(b.bytes);
}

// The file is written once before the timing starts and removed after.
void runLoad(benchmark::State &state, const char *extension, void (*make)(std::string &)) {
    const std::string name = scratch(extension);
    std::string bytes;
    make(bytes);
    FILE *file = fopen(name.c_str(), "wb");
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) state.SkipWithError("can't write the file");
    if (file) fclose(file);
    Mesh mesh;
    for (auto _ : state)
        if (!mesh.load(name.c_str())) state.SkipWithError("load failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * static_cast<int64_t>(bytes.size()));
    unlink(name.c_str());
}

void loadPly(benchmark::State &state) {
    runLoad(state, ".ply", plyText);
}

void loadMi08(benchmark::State &state) {
    runLoad(state, ".mesh", mi08Bytes);
}

void loadMs08(benchmark::State &state) {
    runLoad(state, ".smesh", ms08Bytes);
}

}  // namespace

BENCHMARK(loadPly)->Unit(benchmark::kMillisecond);
BENCHMARK(loadMi08)->Unit(benchmark::kMillisecond);
BENCHMARK(loadMs08)->Unit(benchmark::kMillisecond);

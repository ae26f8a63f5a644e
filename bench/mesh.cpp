// Mesh records at 1,000,000 vertices: deep copies and assignFrom, surface
// merges and copies, and createBounds over three targets, against a plain
// memcpy of the same bytes. All of them should stay linear and close to it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "geometry/Mesh.h"

namespace {

using Orvanel::Mesh;
using Orvanel::Math::quat;
using Orvanel::Math::vec2;
using Orvanel::Math::vec3;

constexpr int VERTICES = 1000000;
constexpr int TARGETS = 3;

// One surface: three targets with positions, normals and tangents, weights,
// texture coordinates, colours and a triangle strip's worth of indices.
const Mesh &bigMesh() {
    static std::unique_ptr<Mesh> mesh;
    if (mesh) return *mesh;
    mesh = std::make_unique<Mesh>();
    int s = mesh->addSurface("big");
    for (int t = 1; t < TARGETS; t++) mesh->addSurfaceTarget(s);
    Mesh::Surface &surface = mesh->surfaces[s];
    for (int t = 0; t < TARGETS; t++) {
        Mesh::Target &target = surface.targets[t];
        target.vertices.resize(VERTICES);
        target.normals.resize(VERTICES);
        target.tangents.resize(VERTICES);
        for (int i = 0; i < VERTICES; i++) {
            float f = static_cast<float>(i);
            target.vertices[i] = vec3{{{f * 0.001f, static_cast<float>(t), f * -0.002f, 0.0f}}};
        }
    }
    surface.weights.resize(VERTICES);
    for (Mesh::Weight &weight : surface.weights) {
        weight.weights[0] = 1.0f;
        weight.count = 1;
    }
    surface.texcoords_0.resize(VERTICES);
    surface.colors.resize(VERTICES);
    for (int i = 0; i + 2 < VERTICES; i++) {
        for (int corner : {i, i + 1, i + 2}) mesh->addIndex(corner, s);
    }
    mesh->addBone("root");
    return *mesh;
}

int64_t surfaceBytes(const Mesh::Surface &surface) {
    int64_t bytes = 0;
    for (const Mesh::Target &target : surface.targets) {
        bytes += target.vertices.size() * int64_t(sizeof(vec3)) + target.normals.size() * int64_t(sizeof(vec3)) +
                 target.tangents.size() * int64_t(sizeof(quat));
    }
    bytes += surface.weights.size() * int64_t(sizeof(Mesh::Weight)) +
             surface.texcoords_0.size() * int64_t(sizeof(vec2)) + surface.colors.size() * 4 +
             (surface.cindices.size() + surface.tindices.size()) * int64_t(sizeof(int));
    return bytes;
}

// The floor of a deep copy: the same number of bytes copied into fresh memory.
void memcpyBaseline(benchmark::State &state) {
    int64_t bytes = surfaceBytes(bigMesh().surfaces[0]);
    std::vector<char> from(bytes, 1);
    for (auto _ : state) {
        char *to = static_cast<char *>(::operator new(bytes));
        memcpy(to, from.data(), bytes);
        benchmark::DoNotOptimize(to);
        ::operator delete(to);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void copyConstruct(benchmark::State &state) {
    const Mesh &source = bigMesh();
    for (auto _ : state) {
        Mesh copy(source);
        benchmark::DoNotOptimize(copy.surfaces.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * surfaceBytes(source.surfaces[0]));
}

// Into a mesh that already holds the same shape: the old records go first.
void assignFrom(benchmark::State &state) {
    const Mesh &source = bigMesh();
    Mesh mesh(source);
    for (auto _ : state) {
        mesh.assignFrom(source);
        benchmark::DoNotOptimize(mesh.surfaces.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * surfaceBytes(source.surfaces[0]));
}

// Merges the big surface into a small one of another mesh whose bones
// differ, so every weight is re-bound; the destination is reset untimed.
void mergeSurface(benchmark::State &state) {
    const Mesh &source = bigMesh();
    Mesh empty;
    empty.addBone("other");
    empty.addBone("root");
    int s = empty.addSurface("d");
    for (int t = 1; t < TARGETS; t++) empty.addSurfaceTarget(s);
    Mesh mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.assignFrom(empty);
        state.ResumeTiming();
        if (mesh.addMeshSurface(0, source, 0) != 0) state.SkipWithError("merge refused");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * surfaceBytes(source.surfaces[0]));
}

void copySurface(benchmark::State &state) {
    const Mesh &source = bigMesh();
    Mesh mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.clear();
        mesh.addBone("root");
        state.ResumeTiming();
        mesh.addMeshSurface("copy", source, 0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * surfaceBytes(source.surfaces[0]));
}

// Positions of three targets, read twice (box, then radius).
void createBounds(benchmark::State &state) {
    Mesh mesh(bigMesh());
    for (auto _ : state) {
        if (!mesh.createBounds()) state.SkipWithError("empty surface");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * VERTICES * TARGETS);
}

}  // namespace

BENCHMARK(memcpyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(copyConstruct)->Unit(benchmark::kMillisecond);
BENCHMARK(assignFrom)->Unit(benchmark::kMillisecond);
BENCHMARK(mergeSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(copySurface)->Unit(benchmark::kMillisecond);
BENCHMARK(createBounds)->Unit(benchmark::kMillisecond);

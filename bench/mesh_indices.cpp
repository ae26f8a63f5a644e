// Mesh index operations at about a million corners or triangles: welding a
// per-corner grid with normals, two texture-coordinate sets and colours
// (aim: within 2 s on one core), and the vertex-cache ordering of a welded
// grid of a million triangles (aim: within 1 s).
#include <benchmark/benchmark.h>

#include <memory>

#include "geometry/Mesh.h"

namespace {

using Orvanel::Mesh;
using Orvanel::Math::vec2;
using Orvanel::Math::vec3;
using Orvanel::Math::vec4;

vec3 point(float x, float y, float z) {
    return vec3{{{x, y, z, 0.0f}}};
}

// A square grid of quads, two triangles each, given per corner (408 quads a
// side: 998,784 corners).
const Mesh &cornerGrid() {
    static std::unique_ptr<Mesh> mesh;
    if (mesh) return *mesh;
    constexpr int side = 408;
    mesh = std::make_unique<Mesh>();
    int s = mesh->addSurface("grid");
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
            for (const auto &c : corners) {
                const float u = static_cast<float>(x + c[0]), v = static_cast<float>(y + c[1]);
                mesh->addVertex(point(u, v, 0.0f), s);
                mesh->addNormal(point(0.0f, 0.0f, 1.0f), s);
                mesh->addTexCoord0(vec2{{{u / side, v / side}}}, s);
                mesh->addTexCoord1(vec2{{{v / side, u / side}}}, s);
                mesh->addColor(vec4{{{u / side, v / side, 0.5f, 1.0f}}}, s);
            }
        }
    }
    return *mesh;
}

// The same grid welded (708 quads a side: 1,002,528 triangles), indexed
// alike in both spaces, rows in order.
const Mesh &weldedGrid() {
    static std::unique_ptr<Mesh> mesh;
    if (mesh) return *mesh;
    constexpr int side = 708;
    mesh = std::make_unique<Mesh>();
    int s = mesh->addSurface("grid");
    for (int y = 0; y <= side; y++) {
        for (int x = 0; x <= side; x++) mesh->addVertex(point(static_cast<float>(x), static_cast<float>(y), 0.0f), s);
    }
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const int v = y * (side + 1) + x;
            for (int c : {v, v + 1, v + side + 2, v, v + side + 2, v + side + 1}) mesh->addIndex(c, s);
        }
    }
    mesh->createBounds(s);
    return *mesh;
}

void createIndices(benchmark::State &state) {
    const Mesh &source = cornerGrid();
    Mesh mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.assignFrom(source);
        state.ResumeTiming();
        if (!mesh.createIndices(0)) state.SkipWithError("weld refused");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * source.surfaces[0].targets[0].vertices.size());
}

void optimizeVertexCache(benchmark::State &state) {
    const Mesh &source = weldedGrid();
    Mesh mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.assignFrom(source);
        state.ResumeTiming();
        if (!mesh.optimizeIndices(Mesh::MESH_VERTEX_CACHE, 0)) state.SkipWithError("optimisation refused");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * source.surfaces[0].cindices.size() / 3);
}

}  // namespace

BENCHMARK(createIndices)->Unit(benchmark::kMillisecond);
BENCHMARK(optimizeVertexCache)->Unit(benchmark::kMillisecond);

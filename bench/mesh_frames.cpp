// Normals, tangents, the intersection tree and surface transforms at about a
// million corners or triangles. Aims: crease normals and tangents linear in
// the corners (the re-weld aside); the tree over 1,002,528 triangles within
// 1.5 s, then segments averaging at most 20 us; setSurfaceTransform close to
// memory speed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/math/MatrixFormulas.h"
#include "geometry/Mesh.h"

namespace {

using Orvanel::Mesh;
using Orvanel::Math::mat4;
using Orvanel::Math::quat;
using Orvanel::Math::vec3;

// A plane grid of cells a side, its heights a gentle wave, so that normals
// differ from vertex to vertex and some creases exceed 30 degrees.
std::unique_ptr<Mesh> wavyGrid(int cells) {
    auto mesh = std::make_unique<Mesh>();
    int s = mesh->addPlaneSurface("grid", 1.0f, 1.0f, 1.0f / static_cast<float>(cells));
    for (vec3 &p : mesh->surfaces[s].targets[0].vertices) p.z = 0.02f * std::sin(p.x * 90.0f) * std::cos(p.y * 70.0f);
    return mesh;
}

// 408 cells a side: 332,928 triangles, 998,784 corners.
const Mesh &cornerMesh() {
    static std::unique_ptr<Mesh> mesh = wavyGrid(408);
    return *mesh;
}

// 708 cells a side: 1,002,528 triangles.
const Mesh &triangleMesh() {
    static std::unique_ptr<Mesh> mesh = wavyGrid(708);
    return *mesh;
}

void smoothNormals(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(cornerMesh());
        state.ResumeTiming();
        if (!mesh.createNormals(0, 0)) state.SkipWithError("refused");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * cornerMesh().surfaces[0].cindices.size());
}

void creaseNormals(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(cornerMesh());
        state.ResumeTiming();
        if (!mesh.createNormals(30.0f, 0, 0)) state.SkipWithError("refused");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * cornerMesh().surfaces[0].cindices.size());
}

void tangents(benchmark::State &state) {
    Mesh mesh(cornerMesh());
    for (auto _ : state) {
        if (!mesh.createTangents(0, 0)) state.SkipWithError("refused");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * cornerMesh().surfaces[0].cindices.size());
}

void buildTree(benchmark::State &state) {
    Mesh mesh(triangleMesh());
    for (auto _ : state) {
        if (!mesh.createIntersection(0)) state.SkipWithError("refused");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * triangleMesh().surfaces[0].cindices.size() / 3);
}

// One iteration is one segment, steep through the grid from random points
// above it to random points below, asking for point, normal and index.
void pickSegments(benchmark::State &state) {
    static Mesh mesh(triangleMesh());
    mesh.createIntersection(0);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> any(-0.5f, 0.5f);
    std::vector<vec3> ends(2 * 100000);
    for (size_t i = 0; i < ends.size(); i += 2) {
        ends[i] = vec3{{{any(random), any(random), 1.0f, 0.0f}}};
        ends[i + 1] = vec3{{{any(random), any(random), -1.0f, 0.0f}}};
    }
    size_t next = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        vec3 point, normal;
        int index = 0;
        hits += mesh.getIntersection(ends[next], ends[next + 1], &point, &normal, &index, 0);
        next = (next + 2) % ends.size();
    }
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// Positions, normals and tangents of 1,002,528 / 2 vertices moved and turned.
void surfaceTransform(benchmark::State &state) {
    Mesh mesh(triangleMesh());
    const mat4 m = Orvanel::MatrixFormulas::matrixProduct(Orvanel::MatrixFormulas::axisAngleMatrix(1.0f, 2.0f, 3.0f, 0.5f),
                                                          Orvanel::MatrixFormulas::translation(0.001f, 0.0f, 0.0f));
    const Mesh::Target &target = mesh.surfaces[0].targets[0];
    for (auto _ : state) {
        if (!mesh.setSurfaceTransform(m, 0, 0)) state.SkipWithError("refused");
    }
    const int64_t bytes = target.vertices.size() * int64_t(sizeof(vec3)) + target.normals.size() * int64_t(sizeof(vec3)) +
                          target.tangents.size() * int64_t(sizeof(quat));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes * 2);
}

}  // namespace

BENCHMARK(smoothNormals)->Unit(benchmark::kMillisecond);
BENCHMARK(creaseNormals)->Unit(benchmark::kMillisecond);
BENCHMARK(tangents)->Unit(benchmark::kMillisecond);
BENCHMARK(buildTree)->Unit(benchmark::kMillisecond);
BENCHMARK(pickSegments)->Unit(benchmark::kMicrosecond);
BENCHMARK(surfaceTransform)->Unit(benchmark::kMillisecond);

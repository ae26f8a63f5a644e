// Native mesh and animation files and OBJ text at about a million triangles
// (a welded grid with tangents and texture coordinates) and 100 bones over
// 1000 frames. Aims: native files at 100 MB/s or more each way; OBJ read at
// 20 MB/s or more (the read includes the weld of createIndices).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "geometry/Mesh.h"

namespace {

using Orvanel::Mesh;

// Sets the fourth float of the vector to 0, so that no component is left to chance.
Mesh::vec3 point(float x, float y, float z) {
    return Mesh::vec3{{{x, y, z, 0.0f}}};
}

// Benchmarks with the same extension share one name within a process. That works because they run
// one after another and each removes its file at the end.
std::string scratch(const char *extension) {
    return "/tmp/orvanel-bench-mesh-" + std::to_string(getpid()) + extension;
}

// Takes the size from the offset of the end of the file. A file that cannot be opened counts as 0
// bytes, so callers must ask before they unlink it.
int64_t fileSize(const std::string &name) {
    FILE *file = fopen(name.c_str(), "rb");
    if (!file) return 0;
    fseek(file, 0, SEEK_END);
    const int64_t size = ftell(file);
    fclose(file);
    return size;
}

// 708 quads a side: 1,002,528 triangles.
const Mesh &grid() {
    // Built on the first call and kept until the process ends; later calls return the same mesh at
    // no real cost, which lets the timed lambdas call this freely.
    static std::unique_ptr<Mesh> mesh;
    if (mesh) return *mesh;
    constexpr int side = 708;
    mesh = std::make_unique<Mesh>();
    int s = mesh->addSurface("grid");
    for (int y = 0; y <= side; y++) {
        for (int x = 0; x <= side; x++) {
            // One vertex, one tangent and one texture coordinate per point keep the three arrays
            // in step. The height is a sine wave along x, and the texture coordinates run from 0
            // to 1 across the grid.
            mesh->addVertex(point(static_cast<float>(x), static_cast<float>(y), std::sin(0.1f * static_cast<float>(x))), s);
            mesh->addTangent(Mesh::quat{{{0.0f, 0.0f, 0.0f, 1.0f}}}, s);
            mesh->addTexCoord0(Mesh::vec2{{{static_cast<float>(x) / side, static_cast<float>(y) / side}}}, s);
        }
    }
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            // Matches the row-by-row order in which the vertices were added. The first quad has v
            // = 0 and gives the triangles 0 1 710 and 0 710 709.
            const int v = y * (side + 1) + x;
            for (int c : {v, v + 1, v + side + 2, v, v + side + 2, v + side + 1}) mesh->addIndex(c, s);
        }
    }
    // Comes last, since the bounds depend on the vertices added above.
    mesh->createBounds(-1);
    return *mesh;
}

const Mesh &skeleton() {
    static std::unique_ptr<Mesh> mesh;
    if (mesh) return *mesh;
    mesh = std::make_unique<Mesh>();
    // Each bone is given the index of the one added just before it, and the first gets -1, so the
    // bones form a chain.
    for (int b = 0; b < 100; b++) mesh->addBone(("bone" + std::to_string(b)).c_str(), b - 1);
    // The reference stays good because no other animation is added while it is in use.
    Mesh::Animation &animation = mesh->animations[mesh->addAnimation("walk")];
    for (short b = 0; b < 100; b++) animation.bones.append(b);
    animation.frames.resize(1000);
    for (int f = 0; f < 1000; f++) {
        for (int b = 0; b < 100; b++) {
            const float t = 0.01f * static_cast<float>(f + b);
            // Bones are appended in the order of animation.bones, so entry b of each frame belongs
            // to bone b. Each bone runs a hundredth ahead of the one before: frame 50 of bone 10
            // has t = 0.6.
            animation.frames[f].positions.append(point(std::sin(t), std::cos(t), t));
            // A turn by t about the y axis. Sine and cosine of the same half angle give a
            // quaternion of length 1.
            animation.frames[f].rotations.append(Mesh::quat{{{0.0f, std::sin(t / 2), 0.0f, std::cos(t / 2)}}});
            animation.frames[f].scales.append(point(1, 1, 1));
        }
    }
    return *mesh;
}

// The source meshes are built before the timing starts.
template <class Save>
void runSave(benchmark::State &state, const char *extension, Save save) {
    grid();
    skeleton();
    const std::string name = scratch(extension);
    for (auto _ : state)
        if (!save(name.c_str())) state.SkipWithError("save failed");
    // Every pass writes the same content under the same name, so the size of the last file stands
    // for all of them.
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(name));
    unlink(name.c_str());
}

// Saves the file once, untimed, and then times the load alone. Both source meshes are built first,
// whichever of them the save uses.
template <class Save, class Load>
void runLoad(benchmark::State &state, const char *extension, Save save, Load load) {
    grid();
    skeleton();
    const std::string name = scratch(extension);
    save(name.c_str());
    for (auto _ : state)
        if (!load(name.c_str())) state.SkipWithError("load failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(name));
    unlink(name.c_str());
}

void saveMesh(benchmark::State &state) {
    runSave(state, ".mesh", [](const char *name) { return grid().save_mesh(name); });
}

void loadMesh(benchmark::State &state) {
    // The mesh outlives the passes, so from the second pass on the load goes into a mesh that
    // already holds the result of the one before.
    Mesh mesh;
    runLoad(state, ".mesh", [](const char *name) { return grid().save_mesh(name); },
            [&](const char *name) { return mesh.load(name); });
}

void saveAnimationMesh(benchmark::State &state) {
    runSave(state, ".mesh", [](const char *name) { return skeleton().save_mesh(name); });
}

void loadAnimationMesh(benchmark::State &state) {
    Mesh mesh;
    runLoad(state, ".mesh", [](const char *name) { return skeleton().save_mesh(name); },
            [&](const char *name) { return mesh.load(name); });
}

void saveAnim(benchmark::State &state) {
    runSave(state, ".anim", [](const char *name) { return skeleton().save_anim(name); });
}

void loadAnim(benchmark::State &state) {
    Mesh mesh;
    runLoad(state, ".anim", [](const char *name) { return skeleton().save_anim(name); },
            [&](const char *name) { return mesh.load(name); });
}

void saveObj(benchmark::State &state) {
    // Uses the general save under a name ending in .obj, where the native benchmarks call
    // save_mesh or save_anim directly.
    runSave(state, ".obj", [](const char *name) { return grid().save(name); });
}

void loadObj(benchmark::State &state) {
    Mesh mesh;
    runLoad(state, ".obj", [](const char *name) { return grid().save(name); }, [&](const char *name) { return mesh.load(name); });
}

}  // namespace

BENCHMARK(saveMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(loadMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(saveAnimationMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(loadAnimationMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(saveAnim)->Unit(benchmark::kMillisecond);
BENCHMARK(loadAnim)->Unit(benchmark::kMillisecond);
BENCHMARK(saveObj)->Unit(benchmark::kMillisecond);
BENCHMARK(loadObj)->Unit(benchmark::kMillisecond);

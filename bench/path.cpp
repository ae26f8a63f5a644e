// Path: closest-point queries on a 100,000-frame random walk through the
// built sphere tree against a walk over every segment, and the path file
// saved and loaded at 100,000 and 1,000,000 frames (linear: the time per
// frame stays flat).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <random>
#include <string>

#include "core/math/MatrixFormulas.h"
#include "geometry/Path.h"

using namespace Orvanel;
using MatrixFormulas::makeVec3;

namespace {

// Fills paths with a seeded random walk and times queries, tree builds and file round trips on
// them. The two closest-point benchmarks share one path from walk() and draw the same query
// points, so their times can be compared directly; the other two each fill a path of their own.
void randomWalk(Path &path, int count) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> step(-1.0f, 1.0f);
    path.setNumFrames(count);
    Math::vec3 p;
    for (int i = 0; i < count; i++) {
        p = makeVec3(p.x + step(random), p.y + step(random), p.z + step(random));
        path.setFramePosition(i, p);
        path.setFrameTime(i, static_cast<float>(i));
        path.setFrameRotation(i, MatrixFormulas::axisAngleQuat(0, 0, 1, static_cast<float>(i % 360)));
    }
}

Path &walk() {
    static Path path;
    // The static initialiser fills the path and builds its tree on the first call only, so later
    // callers pay nothing.
    static const bool filled = [] {
        randomWalk(path, 100000);
        path.update_tree();
        return true;
    }();
    (void)filled;
    return path;
}

Math::vec3 queryPoint(std::mt19937 &random) {
    std::uniform_real_distribution<float> box(-150.0f, 150.0f);
    return makeVec3(box(random), box(random), box(random));
}

void pathClosestTree(benchmark::State &state) {
    Path &path = walk();
    // The seed matches the one in the brute-force benchmark; drawing the point is timed in both.
    std::mt19937 random(9);
    for (auto _ : state) benchmark::DoNotOptimize(path.getClosestTime(queryPoint(random)));
}

// The same answer by looking at every segment.
void pathClosestBruteForce(benchmark::State &state) {
    const Path &path = walk();
    std::mt19937 random(9);
    for (auto _ : state) {
        const Math::vec3 point = queryPoint(random);
        float best = 1e9f;
        int frame = 0;
        // n frames make n - 1 segments, hence s + 1 in the bound.
        for (int s = 0; s + 1 < path.getNumFrames(); s++) {
            const Math::vec3 &a = path.getFramePosition(s);
            const Math::vec3 d = MatrixFormulas::difference(path.getFramePosition(s + 1), a);
            const float l = MatrixFormulas::dot3(d, d);
            // Projects the point onto the segment. For a = (0,0,0), d = (2,0,0) and point (3,1,0),
            // l is 4 and t is 6 / 4 = 1.5, clamped to 1, the segment's end. A segment too short to
            // divide by counts as its start point.
            float t = l >= 1e-6f ? MatrixFormulas::dot3(MatrixFormulas::difference(point, a), d) / l : 0.0f;
            t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
            const Math::vec3 e =
                MatrixFormulas::difference(makeVec3(a.x + d.x * t, a.y + d.y * t, a.z + d.z * t), point);
            // Squared distances order the same way as distances, so no root is needed; on a tie
            // the earlier segment stays.
            const float distance = MatrixFormulas::dot3(e, e);
            if (distance < best) best = distance, frame = s;
        }
        benchmark::DoNotOptimize(frame);
    }
}

void pathTreeBuild(benchmark::State &state) {
    Path path;
    randomWalk(path, 100000);
    for (auto _ : state) {
        // Writes frame 0's own position back, so the geometry is the same in every round.
        path.setFramePosition(0, path.getFramePosition(0));
        path.update_tree();
    }
}

void pathFileSaveLoad(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    Path path;
    randomWalk(path, count);
    // The process id keeps runs at the same time from sharing a file.
    const std::string name = "/tmp/orvanel-bench-path-" + std::to_string(getpid()) + ".path";
    for (auto _ : state) {
        path.save(name.c_str());
        Path loaded;
        loaded.load(name.c_str());
        benchmark::DoNotOptimize(loaded.getNumFrames());
    }
    unlink(name.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

}  // namespace

BENCHMARK(pathClosestTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(pathClosestBruteForce)->Unit(benchmark::kMicrosecond);
BENCHMARK(pathTreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(pathFileSaveLoad)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

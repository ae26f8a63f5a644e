// Bounding volumes: box, sphere and frustum tests and expansions per second,
// native over a table of 4096 points, and the same through script calls
// (1000 calls a pass).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/ScriptCycles.h"
#include "core/math/Bounds.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"

using namespace Orvanel;
using namespace Orvanel::Math;

namespace {

constexpr int POINTS = 4096;
// Must equal the literal 1000 in the loop of the script text in scriptCalls; changing only one of
// them makes the reported call rate wrong.
constexpr int SCRIPT_CALLS = 1000;

// A fixed spread of points around the unit cube, about half of them inside.
std::vector<vec3> pointTable() {
    std::vector<vec3> points(POINTS);
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // Sixteen bits of the seed map to the range from -1 up to but not including 1: 0 gives -1,
        // 32768 gives 0 and 65535 gives about 0.99997.
        return static_cast<float>((seed >> 8) & 0xffff) / 32768.0f - 1.0f;
    };
    // Scaling by 1.3 puts a coordinate inside -1 to 1 with a chance of about 0.77, and all three
    // with about 0.46. Braced initialisers are evaluated left to right, so x, y and z take
    // successive draws in a fixed order.
    for (vec3 &p : points) p = vec3{{{next() * 1.3f, next() * 1.3f, next() * 1.3f, 0.0f}}};
    return points;
}

BoundBox unitBox() {
    BoundBox box;
    box.set(vec3{{{-1, -1, -1, 0}}}, vec3{{{1, 1, 1, 0}}});
    return box;
}

BoundFrustum cubeFrustum() {
    BoundFrustum frustum;
    frustum.set(mat4(), mat4());
    return frustum;
}

// Volume is a template parameter, so the right inside() is chosen at compile time for each shape.
template <class Volume>
void pointTests(benchmark::State &state, const Volume &volume) {
    const std::vector<vec3> points = pointTable();
    for (auto _ : state) {
        int inside = 0;
        for (const vec3 &p : points) inside += volume.inside(p);
        // Using the sum keeps the compiler from dropping the inside() calls whose results feed it.
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}

void boxPointTests(benchmark::State &state) { pointTests(state, unitBox()); }
BENCHMARK(boxPointTests);

void spherePointTests(benchmark::State &state) {
    BoundSphere sphere;
    sphere.set(vec3(), 1.0f);
    pointTests(state, sphere);
}
BENCHMARK(spherePointTests);

void frustumPointTests(benchmark::State &state) { pointTests(state, cubeFrustum()); }
BENCHMARK(frustumPointTests);

// Small boxes around the table's points against one box and the frustum.
template <class Volume>
void boxTests(benchmark::State &state, const Volume &volume) {
    std::vector<BoundBox> boxes;
    // Boxes are built before timing starts, one per table point, so the item count can use POINTS.
    for (const vec3 &p : pointTable()) {
        BoundBox box;
        box.expand(p);
        // The second corner lies 0.1 further along each axis. For p.x = 0.95 the box reaches 1.05
        // and so straddles the face of the unit box at 1.
        box.expand(vec3{{{p.x + 0.1f, p.y + 0.1f, p.z + 0.1f, 0}}});
        boxes.push_back(box);
    }
    for (auto _ : state) {
        int inside = 0;
        for (const BoundBox &box : boxes) inside += volume.inside(box);
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}

void boxBoxTests(benchmark::State &state) { boxTests(state, unitBox()); }
BENCHMARK(boxBoxTests);

void frustumBoxTests(benchmark::State &state) { boxTests(state, cubeFrustum()); }
BENCHMARK(frustumBoxTests);

template <class Volume>
void expansions(benchmark::State &state) {
    const std::vector<vec3> points = pointTable();
    for (auto _ : state) {
        // A new volume per pass makes the expansion start over; a kept one would already cover all
        // the points after the first pass.
        Volume volume;
        for (const vec3 &p : points) volume.expand(p);
        benchmark::DoNotOptimize(volume);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK_TEMPLATE(expansions, BoundBox);
BENCHMARK_TEMPLATE(expansions, BoundSphere);

// One script function makes SCRIPT_CALLS row calls.
void scriptCalls(benchmark::State &state, const char *body) {
    // The body is pasted into the loop of cycle(), where it can use the three global volumes, the
    // point p and the counter n. The x of p cycles through -1, 0 and 1: i = 4 gives 4 % 3 - 1 = 0.
    const std::string text = std::string("BoundBox box = new BoundBox(vec3(-1, -1, -1), vec3(1, 1, 1));\n"
                                         "BoundSphere sphere = new BoundSphere(vec3(0, 0, 0), 1.0f);\n"
                                         "BoundFrustum frustum = new BoundFrustum(mat4_identity, mat4_identity);\n"
                                         "int valid() { return box.isValid() + sphere.isValid() + frustum.isValid(); }\n"
                                         "int cycle() { int n = 0; for (int i = 0; i < 1000; i++) { vec3 p = "
                                         "vec3(i % 3 - 1, 0.5, 0.25); ") +
                             body + " } return n; }\n";
    OrvanelBench::runScriptCycles(state, text, SCRIPT_CALLS);
}
BENCHMARK_CAPTURE(scriptCalls, boxInside, "n += box.inside(p);");
BENCHMARK_CAPTURE(scriptCalls, sphereInside, "n += sphere.inside(p);");
BENCHMARK_CAPTURE(scriptCalls, frustumInside, "n += frustum.inside(p);");
// Every p already lies within the box's corners, so repeated calls leave its extent as it was.
BENCHMARK_CAPTURE(scriptCalls, boxExpand, "box.expand(p);");
// The loop alone, to subtract.
BENCHMARK_CAPTURE(scriptCalls, loopOnly, "n += p.x > 0;");

}  // namespace

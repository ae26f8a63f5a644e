// Mesh and Curve2d rows through script calls per second (1000 calls a pass)
// against the same work in a direct native loop: getVertex and setVertex,
// getAnimationFrame with matrices, Curve2d.evaluate.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/ScriptCycles.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/Curve2d.h"
#include "geometry/Mesh.h"

using namespace Orvanel;
using namespace Orvanel::Math;

namespace {

// The script text in scriptCalls repeats this count as a literal 1000, in setup and in cycle, so
// the numbers must change together or the native and script rates stop being comparable.
constexpr int CALLS = 1000;
// Matches the literal 32 in the script's setup loop, which gives its animation frame that many
// bones.
constexpr int BONES = 32;

vec3 at(float x, float y, float z) { return MatrixFormulas::makeVec3(x, y, z); }

void nativeVertices(benchmark::State &state) {
    Mesh mesh;
    mesh.addSurface("s");
    for (int i = 0; i < CALLS; i++) mesh.addVertex(at(float(i), 0, 0), 0);
    for (auto _ : state) {
        for (int i = 0; i < CALLS; i++) {
            // Copied before the write, since the swap reads x and y after the old value would be
            // gone. Vertex 7 goes from (7, 0, 0) to (0, 7, 0) and back on the next pass, so the
            // values never grow.
            const vec3 v = mesh.surfaces[0].targets[0].vertices[i];
            mesh.setVertex(i, at(v.y, v.x, v.z), 0);
        }
        benchmark::DoNotOptimize(mesh.surfaces[0].targets[0].vertices[0]);
    }
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(nativeVertices);

// A frame of BONES rotations turned into T R S matrices, CALLS times.
void nativeFrameMatrices(benchmark::State &state) {
    // Sized once outside the timed loop, so the passes only overwrite elements.
    Vector<mat4> out;
    out.resize(BONES);
    for (auto _ : state) {
        for (int n = 0; n < CALLS; n++)
            for (int k = 0; k < BONES; k++)
                out[k] = MatrixFormulas::trsMatrix({at(float(k), 0, 0), quat(), at(1, 1, 1)});
        benchmark::DoNotOptimize(out[0]);
    }
    // An item is a whole frame, not a matrix: one pass counts 1000 items but builds 32,000
    // matrices.
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(nativeFrameMatrices);

void nativeCurveEvaluate(benchmark::State &state) {
    Curve2d curve;
    Math::vec2 a, b;
    b.x = 10.0f, b.y = 5.0f;
    curve.addKey(a);
    curve.addKey(b);
    for (auto _ : state) {
        float sum = 0.0f;
        // The arguments cycle through 0 to 9, staying below the second key's x of 10. Summing the
        // results gives DoNotOptimize a value that depends on every call.
        for (int i = 0; i < CALLS; i++) sum += curve.evaluate(float(i % 10));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(nativeCurveEvaluate);

// One script function makes CALLS row calls (two for the vertex pair).
void scriptCalls(benchmark::State &state, const char *body) {
    // The body is pasted inside the loop of cycle, so it must be complete statements and may use
    // i, n and the globals mesh, curve and frame.
    const std::string text =
        std::string("Mesh mesh = new Mesh();\n"
                    "Curve2d curve = new Curve2d();\n"
                    "mat4 frame[0];\n"
                    "int frames() { return frame.size(); }\n"
                    "int setup() {\n"
                    "    mesh.addSurface(\"s\");\n"
                    "    for (int i = 0; i < 1000; i++) mesh.addVertex(vec3(i, 0, 0), 0);\n"
                    "    mesh.addAnimation(\"a\");\n"
                    "    mesh.setNumAnimationFrames(0, 1);\n"
                    "    vec3 p[0]; quat r[0]; vec3 s[0];\n"
                    "    for (int k = 0; k < 32; k++) { p.append(vec3(k, 0, 0)); r.append(quat(vec4(0, 0, 0, 1))); "
                    "s.append(vec3(1, 1, 1)); }\n"
                    "    mesh.setAnimationFrame(0, 0, p, r, s);\n"
                    "    curve.addKey(vec2(0, 0));\n"
                    "    curve.addKey(vec2(10, 5));\n"
                    "    return 0;\n"
                    "}\n"
                    "float cycle() { float n = 0.0f; for (int i = 0; i < 1000; i++) { ") +
        body + " } return n; }\n";
    OrvanelBench::runScriptCycles(state, text, CALLS, "setup");
}
BENCHMARK_CAPTURE(scriptCalls, vertexPair, "vec3 v = mesh.getVertex(i, 0); mesh.setVertex(i, vec3(v.y, v.x, v.z), 0);");
BENCHMARK_CAPTURE(scriptCalls, frameMatrices, "mesh.getAnimationFrame(0, 0, frame);");
// The i % 10 and the addition to n also appear in loopOnly, so subtracting that case leaves
// roughly the cost of evaluate.
BENCHMARK_CAPTURE(scriptCalls, curveEvaluate, "n += curve.evaluate(i % 10);");
// The loop alone, to subtract.
BENCHMARK_CAPTURE(scriptCalls, loopOnly, "n += i % 10;");

}  // namespace

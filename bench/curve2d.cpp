// Curve2d: evaluate over a long key list (the linear segment search plus the
// bisection), and the hash after one edit (a full CRC pass) against a cached one.
#include <benchmark/benchmark.h>

#include "geometry/Curve2d.h"

using namespace Orvanel;

namespace {

Math::vec2 point(float x, float y) {
    Math::vec2 v;
    v.x = x;
    v.y = y;
    return v;
}

void fillCurve(Curve2d &curve, int count) {
    for (int i = 0; i < count; i++) {
        curve.addKey(point(float(i), float(i % 7)), point(-0.3f, 0.1f), point(0.3f, -0.1f));
    }
}

void evaluateBench(benchmark::State &state) {
    Curve2d curve;
    const int count = int(state.range(0));
    fillCurve(curve, count);
    float x = 0.37f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.evaluate(x));
        x += 0.731f;
        if (x >= float(count - 1)) x -= float(count - 1);
    }
}

void hashAfterEditBench(benchmark::State &state) {
    Curve2d curve;
    fillCurve(curve, int(state.range(0)));
    float y = 0;
    for (auto _ : state) {
        curve.setKeyPoint(0, point(0, y));
        y += 1;
        benchmark::DoNotOptimize(curve.getHash());
    }
}

void cachedHashBench(benchmark::State &state) {
    Curve2d curve;
    fillCurve(curve, int(state.range(0)));
    curve.getHash();
    for (auto _ : state) benchmark::DoNotOptimize(curve.getHash());
}

}  // namespace

BENCHMARK(evaluateBench)->Name("Curve2d/evaluate")->Arg(1000);
BENCHMARK(hashAfterEditBench)->Name("Curve2d/hashAfterEdit")->Arg(1000);
BENCHMARK(cachedHashBench)->Name("Curve2d/cachedHash")->Arg(1000);

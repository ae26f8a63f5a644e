// Value operators against their targets: in-place int and float add within
// a few nanoseconds, mat4 * mat4 within a few tens, nothing allocated in the
// loops after the first pass.
#include <benchmark/benchmark.h>

#include "script/values/Variable.h"
#include "tests/script/values/support/RuntimeDouble.h"

using namespace Orvanel;

namespace {

Math::mat4 sampleMat4() {
    Math::mat4 m;
    for (int i = 0; i < 16; i++) m.m[i] = 1.0f + 0.001f * static_cast<float>(i);
    return m;
}

// The scalar cases reset the left payload each pass, so that a pass does not
// wait for the previous result through memory: what is measured is the
// operator, not the latency of a chain of dependent adds.
void intAdd(benchmark::State &state) {
    Variable left, right;
    left.setInt(0);
    right.setInt(3);
    for (auto _ : state) {
        left.scalar.i = 1;
        left.add(right);
        benchmark::DoNotOptimize(&left);
    }
}

void floatAdd(benchmark::State &state) {
    Variable left, right;
    left.setFloat(1.0f);
    right.setFloat(0.5f);
    for (auto _ : state) {
        left.scalar.f = 1.0f;
        left.add(right);
        benchmark::DoNotOptimize(&left);
    }
}

void floatMul(benchmark::State &state) {
    Variable left, right;
    left.setFloat(1.0f);
    right.setFloat(1.0000001f);
    for (auto _ : state) {
        left.scalar.f = 1.0f;
        left.mul(right);
        benchmark::DoNotOptimize(&left);
    }
}

void vec4Add(benchmark::State &state) {
    Variable left, right;
    left.setVec4({{{1, 2, 3, 4}}});
    right.setVec4({{{0.5f, 0.25f, 0.125f, 1}}});
    for (auto _ : state) {
        left.add(right);
        benchmark::DoNotOptimize(&left);
    }
}

// The vector is reset each pass: the product replaces it in place.
void vec3TimesMat4(benchmark::State &state) {
    Variable vector, matrix;
    matrix.setMat4(sampleMat4());
    for (auto _ : state) {
        vector.setVec3({{{1, 2, 3, 0}}});
        vector.mul(matrix);
        benchmark::DoNotOptimize(&vector);
    }
}

void mat4TimesMat4(benchmark::State &state) {
    Variable left, right;
    left.setMat4(sampleMat4());
    right.setMat4(sampleMat4());
    for (auto _ : state) {
        left.mul(right);
        benchmark::DoNotOptimize(&left);
        benchmark::ClobberMemory();
    }
}

// The text is reset each pass so that it keeps the same length.
void stringPlusInt(benchmark::State &state) {
    Variable text, number;
    number.setInt(12345);
    for (auto _ : state) {
        text.setString("value=");
        text.add(number);
        benchmark::DoNotOptimize(&text);
    }
}

void vec3Equal(benchmark::State &state) {
    Variable a, b;
    a.setVec3({{{1, 2, 3, 0}}});
    b.setVec3({{{1, 2, 3.0000001f, 0}}});
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}

void stringLess(benchmark::State &state) {
    Variable a, b;
    a.setString("script/values/VariableCompare");
    b.setString("script/values/VariableConvert");
    for (auto _ : state) benchmark::DoNotOptimize(a < b);
}

BENCHMARK(intAdd);
BENCHMARK(floatAdd);
BENCHMARK(floatMul);
BENCHMARK(vec4Add);
BENCHMARK(vec3TimesMat4);
BENCHMARK(mat4TimesMat4);
BENCHMARK(stringPlusInt);
BENCHMARK(vec3Equal);
BENCHMARK(stringLess);

}  // namespace

// Native calls through free-function adapters against direct C++ calls of
// the same functions. Each adapter iteration writes the arguments into the
// stack slots as the machine's pushes do, runs the adapter and drops the
// result; "pushes only" measures the argument writes alone, so the adapter's
// own cost is the difference.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/Memory.h"
#include "script/binding/ExternFunction.h"

using namespace Orvanel;

namespace {

// Kept out of line, as a registered native function is.
[[gnu::noinline]] int addInts0() { return 1; }
[[gnu::noinline]] int addInts1(int a) { return a + 1; }
[[gnu::noinline]] int addInts2(int a, int b) { return a + b; }
[[gnu::noinline]] int addInts3(int a, int b, int c) { return a + b + c; }
[[gnu::noinline]] int addInts4(int a, int b, int c, int d) { return a + b + c + d; }
[[gnu::noinline]] float addFloats4(float a, float b, float c, float d) { return a + b + c + d; }
[[gnu::noinline]] int textLength(const char *text) { return text ? static_cast<int>(__builtin_strlen(text)) : 0; }
[[gnu::noinline]] int stringLength(const String &text) { return text.size(); }
[[gnu::noinline]] Math::vec3 addVec3(const Math::vec3 &a, const Math::vec3 &b) {
    return Math::vec3{{{a.x + b.x, a.y + b.y, a.z + b.z, 0}}};
}

struct Arguments {
    Math::vec3 vector{{{1, 2, 3, 0}}};
    // Written once per slot: afterwards setString reuses the slot's storage.
    const char *text = "a short text";
};

// Writes argument slot i (argument 1 on top) with the benchmark's kind.
enum class Kind { INT, FLOAT, TEXT, VEC3 };
void writeArgument(Variable &slot, Kind kind, int i, const Arguments &values) {
    switch (kind) {
        case Kind::INT:
            slot.setInt(i);
            break;
        case Kind::FLOAT:
            slot.setFloat(static_cast<float>(i));
            break;
        case Kind::TEXT:
            slot.setString(values.text);
            break;
        case Kind::VEC3:
            slot.setVec3(values.vector);
            break;
    }
}

// Adapters are made here, after the allocator has started.
void runAdapter(benchmark::State &state, ExternFunctionBase *(*make)(), Kind kind, int count) {
    std::unique_ptr<ExternFunctionBase> adapter(make());
    std::unique_ptr<VariableStack> stack(new VariableStack);
    const Arguments values;
    for (auto _ : state) {
        for (int i = count; i-- > 0;) writeArgument(stack->push(), kind, i, values);
        adapter->run(nullptr, *stack);
        benchmark::DoNotOptimize(stack->top());
        stack->drop();
    }
    state.SetItemsProcessed(state.iterations());
}

void pushesOnly(benchmark::State &state, Kind kind, int count) {
    std::unique_ptr<VariableStack> stack(new VariableStack);
    const Arguments values;
    for (auto _ : state) {
        for (int i = count; i-- > 0;) writeArgument(stack->push(), kind, i, values);
        benchmark::DoNotOptimize(stack->top());
        stack->drop(count);
    }
    state.SetItemsProcessed(state.iterations());
}

void directInts(benchmark::State &state) {
    int a = 1, b = 2, c = 3, d = 4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(addInts4(a, b, c, d));
    }
    state.SetItemsProcessed(state.iterations());
}

void directVec3(benchmark::State &state) {
    const Arguments values;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&values);
        benchmark::DoNotOptimize(addVec3(values.vector, values.vector));
    }
    state.SetItemsProcessed(state.iterations());
}

void directText(benchmark::State &state) {
    const Arguments values;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values.text);
        benchmark::DoNotOptimize(textLength(values.text));
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(
    runAdapter, int0, +[] { return createExternFunction(&addInts0); }, Kind::INT, 0);
BENCHMARK_CAPTURE(
    runAdapter, int1, +[] { return createExternFunction(&addInts1); }, Kind::INT, 1);
BENCHMARK_CAPTURE(
    runAdapter, int2, +[] { return createExternFunction(&addInts2); }, Kind::INT, 2);
BENCHMARK_CAPTURE(
    runAdapter, int3, +[] { return createExternFunction(&addInts3); }, Kind::INT, 3);
BENCHMARK_CAPTURE(
    runAdapter, int4, +[] { return createExternFunction(&addInts4); }, Kind::INT, 4);
BENCHMARK_CAPTURE(pushesOnly, int4, Kind::INT, 4);
BENCHMARK(directInts);
BENCHMARK_CAPTURE(
    runAdapter, float4, +[] { return createExternFunction(&addFloats4); }, Kind::FLOAT, 4);
BENCHMARK_CAPTURE(pushesOnly, float4, Kind::FLOAT, 4);
BENCHMARK_CAPTURE(
    runAdapter, constCharText1, +[] { return createExternFunction(&textLength); }, Kind::TEXT, 1);
BENCHMARK_CAPTURE(
    runAdapter, stringText1, +[] { return createExternFunction(&stringLength); }, Kind::TEXT, 1);
BENCHMARK_CAPTURE(pushesOnly, text1, Kind::TEXT, 1);
BENCHMARK(directText);
BENCHMARK_CAPTURE(
    runAdapter, vec3x2, +[] { return createExternFunction(&addVec3); }, Kind::VEC3, 2);
BENCHMARK_CAPTURE(pushesOnly, vec3x2, Kind::VEC3, 2);
BENCHMARK(directVec3);

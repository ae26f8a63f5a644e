// Script arrays: sorting a million ints, a million map inserts and a million lookups,
// a foreach over a million elements, element reads and writes through the
// machine entries, and walks of 1e5 and 1e6 text keys by key and by position. The runtime services the arrays reach come from the
// array test double until the user-class runtime and the machine are there.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "core/Memory.h"
#include "script/values/UserArray.h"
#include "tests/script/values/support/ArrayDouble.h"

using namespace Orvanel;

namespace {

constexpr int COUNT = 1000000;

std::vector<int> randomInts(int count) {
    std::mt19937 random(7);
    std::vector<int> values(count);
    for (int &value : values) value = static_cast<int>(random());
    return values;
}

// An Interpreter bound to the thread for the benchmark's lifetime.
struct Bound {
    std::unique_ptr<TestDouble::ArrayInterpreter> interpreter = std::make_unique<TestDouble::ArrayInterpreter>();
    Bound() { interpreter->enterContext(); }
    ~Bound() { interpreter->leaveContext(); }
};

void sortRandomInts(benchmark::State &state) {
    Bound bound;
    std::vector<int> values = randomInts(COUNT);
    UserArray &array = bound.interpreter->array(bound.interpreter->addArray());
    array.constructor(COUNT);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < COUNT; i++) array.getVector()[i].setInt(values[i]);
        state.ResumeTiming();
        array.sort_0();
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

// Keys in random order: every insert and lookup walks the tree from the root.
void mapInsert(benchmark::State &state) {
    Bound bound;
    std::vector<int> keys = randomInts(COUNT);
    UserArray &array = bound.interpreter->array(bound.interpreter->addArray());
    Variable key, value;
    for (auto _ : state) {
        state.PauseTiming();
        array.constructor(-1);
        state.ResumeTiming();
        for (int i = 0; i < COUNT; i++) {
            key.setInt(keys[i]);
            value.setInt(i);
            array.set(key, value);
        }
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void mapLookup(benchmark::State &state) {
    Bound bound;
    std::vector<int> keys = randomInts(COUNT);
    UserArray &array = bound.interpreter->array(bound.interpreter->addArray());
    array.constructor(-1);
    Variable key, out;
    for (int i = 0; i < COUNT; i++) {
        key.setInt(keys[i]);
        array.set(key, key);
    }
    for (auto _ : state) {
        for (int i = 0; i < COUNT; i++) {
            key.setInt(keys[i]);
            array.get(key, out);
        }
        benchmark::DoNotOptimize(&out);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void foreachValues(benchmark::State &state) {
    Bound bound;
    UserArray &array = bound.interpreter->array(bound.interpreter->addArray());
    array.constructor(COUNT);
    Variable loop;
    for (auto _ : state) {
        for (int more = array.forEachInit(loop); more; more = array.forEachStep(loop)) benchmark::DoNotOptimize(&loop);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

// A map of text keys as a word count makes, walked three ways: by key
// (foreach), by position in order (key(k) and get(k) for k = 0 .. n-1, as a
// script walks keys and values together) and by position in random order.
// The in-order walk should cost what foreach costs per step, the random one
// a walk down the tree.
UserArray &textMap(Bound &bound, int count) {
    UserArray &array = bound.interpreter->array(bound.interpreter->addArray());
    array.constructor(-1);
    Variable key;
    char text[16];
    for (int number : randomInts(count)) {
        snprintf(text, sizeof(text), "w%d", number);
        key.setString(text);
        array.set(key, key);
    }
    return array;
}

void mapForeachKeys(benchmark::State &state) {
    Bound bound;
    UserArray &array = textMap(bound, static_cast<int>(state.range(0)));
    Variable loop;
    for (auto _ : state) {
        for (int more = array.forEachKeyInit(loop); more; more = array.forEachKeyStep(loop))
            benchmark::DoNotOptimize(&loop);
    }
    state.SetItemsProcessed(state.iterations() * array.size());
}

void mapPositionsInOrder(benchmark::State &state) {
    Bound bound;
    UserArray &array = textMap(bound, static_cast<int>(state.range(0)));
    Variable key, value;
    for (auto _ : state) {
        for (int k = 0, n = array.size(); k < n; k++) {
            array.key(k, key);
            array.getAt(k, value);
        }
        benchmark::DoNotOptimize(&value);
    }
    state.SetItemsProcessed(state.iterations() * array.size());
}

void mapPositionsRandom(benchmark::State &state) {
    Bound bound;
    UserArray &array = textMap(bound, static_cast<int>(state.range(0)));
    std::vector<int> positions = randomInts(array.size());
    for (int &position : positions) position = static_cast<int>(static_cast<unsigned>(position) % array.size());
    Variable value;
    for (auto _ : state) {
        for (int position : positions) array.getAt(position, value);
        benchmark::DoNotOptimize(&value);
    }
    state.SetItemsProcessed(state.iterations() * array.size());
}

// The operand forms of push and pop: one read and one write per element.
void elementPushAndPop(benchmark::State &state) {
    Bound bound;
    UserArray &array = bound.interpreter->array(bound.interpreter->addArray());
    array.constructor(1024);
    VariableStack &stack = bound.interpreter->stack;
    Variable key;
    for (auto _ : state) {
        for (int i = 0; i < 1024; i++) {
            key.setInt(i);
            array.push(stack, key);
            array.pop(stack, key);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}

}  // namespace

BENCHMARK(sortRandomInts)->Unit(benchmark::kMillisecond);
BENCHMARK(mapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(mapLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(foreachValues)->Unit(benchmark::kMillisecond);
BENCHMARK(elementPushAndPop);
BENCHMARK(mapForeachKeys)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(mapPositionsInOrder)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(mapPositionsRandom)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

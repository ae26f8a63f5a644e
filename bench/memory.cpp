// Small-block allocate/free pairs: the pooled allocator against the C heap,
// on one and two threads.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/Memory.h"

namespace {

// A batch of live blocks per iteration, so that a pair is not just the same
// block going back and forth.
constexpr int BATCH = 64;

void pooledPairs(benchmark::State &state) {
    const uint64_t size = state.range(0);
    void *blocks[BATCH];
    for (auto _ : state) {
        for (void *&block : blocks) block = Orvanel::Memory::allocate(size);
        benchmark::DoNotOptimize(blocks);
        for (void *block : blocks) Orvanel::Memory::deallocate(block);
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}

void mallocPairs(benchmark::State &state) {
    const size_t size = state.range(0);
    void *blocks[BATCH];
    for (auto _ : state) {
        for (void *&block : blocks) block = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void *block : blocks) std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}

}  // namespace

BENCHMARK(pooledPairs)->Arg(16)->Arg(32)->Arg(64)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(mallocPairs)->Arg(16)->Arg(32)->Arg(64)->Threads(1)->Threads(2)->UseRealTime();

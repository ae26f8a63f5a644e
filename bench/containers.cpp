// Map against std::map: insert, find and erase of int and text keys in random order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/Map.h"
#include "core/Memory.h"
#include "core/String.h"
#include "core/Vector.h"

using namespace Orvanel;

namespace {

// Keys are distinct by construction: 3, 10, 17 and so on, up to 1399996 for 200000 keys. The seed
// changes only their order, so two calls with the same count return the same set.
std::vector<int> shuffledInts(int count, unsigned seed) {
    std::vector<int> keys(count);
    for (int i = 0; i < count; i++) keys[i] = i * 7 + 3;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
    return keys;
}

// Text keys of the length of typical names: a shared prefix and a number.
std::vector<std::string> shuffledTexts(int count, unsigned seed) {
    std::vector<std::string> keys;
    for (int key : shuffledInts(count, seed)) keys.push_back("symbol_" + std::to_string(key));
    return keys;
}

// Key sets converted once, outside the timed loops.
struct IntKeys {
    using Ours = Map<int, int>;
    using Std = std::map<int, int>;
    // Both lists hold the same keys in different orders, from seeds 1 and 2. Every lookup
    // therefore hits, and every erase finds its key.
    std::vector<int> insert, other;
    explicit IntKeys(int count) : insert(shuffledInts(count, 1)), other(shuffledInts(count, 2)) {}
};

// Offers the same member names as IntKeys, so the templates below work with either key set.
struct TextKeys {
    using Ours = Map<String, int>;
    using Std = std::map<std::string, int>;
    std::vector<std::string> insert, other;
    // The same texts as String, in the same order, so that the timed loops do not pay for the
    // conversion from std::string.
    Vector<String> insertOurs, otherOurs;
    explicit TextKeys(int count) : insert(shuffledTexts(count, 1)), other(shuffledTexts(count, 2)) {
        for (const auto &key : insert) insertOurs.append(String(key.c_str()));
        for (const auto &key : other) otherOurs.append(String(key.c_str()));
    }
};

template <class Keys>
void oursInsert(benchmark::State &state) {
    Keys keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The map lives inside the loop, so destroying the full tree is timed along with the
        // inserts, here and in stdInsert.
        typename Keys::Ours map;
        // The branch not taken is discarded at compile time. A plain if would not compile for
        // IntKeys, which has no insertOurs.
        if constexpr (std::is_same_v<Keys, TextKeys>) {
            // append hands back the node for the key, and the value is stored through it, matching
            // map[key] = 1 in stdInsert.
            for (const String &key : keys.insertOurs) map.append(key)->value = 1;
        } else {
            for (int key : keys.insert) map.append(key)->value = 1;
        }
        benchmark::DoNotOptimize(map.getRoot());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Keys>
void stdInsert(benchmark::State &state) {
    Keys keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        typename Keys::Std map;
        for (const auto &key : keys.insert) map[key] = 1;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Keys>
void oursFind(benchmark::State &state) {
    // The map is filled before the timed loop, so only find is measured. Lookups follow the second
    // order, so they do not simply retrace the order of insertion.
    Keys keys(static_cast<int>(state.range(0)));
    typename Keys::Ours map;
    if constexpr (std::is_same_v<Keys, TextKeys>) {
        for (const String &key : keys.insertOurs) map.append(key);
        for (auto _ : state)
            for (const String &key : keys.otherOurs) benchmark::DoNotOptimize(map.find(key));
    } else {
        for (int key : keys.insert) map.append(key);
        for (auto _ : state)
            for (int key : keys.other) benchmark::DoNotOptimize(map.find(key));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Keys>
void stdFind(benchmark::State &state) {
    Keys keys(static_cast<int>(state.range(0)));
    typename Keys::Std map;
    // Indexing alone inserts the key with a value of 0.
    for (const auto &key : keys.insert) map[key];
    for (auto _ : state)
        for (const auto &key : keys.other) benchmark::DoNotOptimize(map.find(key));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Insert every key, then erase them all in another order.
template <class Keys>
void oursInsertErase(benchmark::State &state) {
    Keys keys(static_cast<int>(state.range(0)));
    // The map is kept across iterations. It is empty again after each one, because the second list
    // removes exactly the keys the first one added.
    typename Keys::Ours map;
    for (auto _ : state) {
        if constexpr (std::is_same_v<Keys, TextKeys>) {
            for (const String &key : keys.insertOurs) map.append(key);
            for (const String &key : keys.otherOurs) map.remove(key);
        } else {
            for (int key : keys.insert) map.append(key);
            for (int key : keys.other) map.remove(key);
        }
        benchmark::DoNotOptimize(map.getRoot());
    }
    // One item is a key's insert and erase together, so this rate is not directly comparable with
    // the insert-only one.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Keys>
void stdInsertErase(benchmark::State &state) {
    Keys keys(static_cast<int>(state.range(0)));
    typename Keys::Std map;
    for (auto _ : state) {
        for (const auto &key : keys.insert) map[key];
        for (const auto &key : keys.other) map.erase(key);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Runs each benchmark with 100, 10000 and 200000 keys, to show how the cost grows with the depth
// of the tree. The caller supplies the closing semicolon.
#define CONTAINER_BENCH(function, keys) BENCHMARK_TEMPLATE(function, keys)->Arg(100)->Arg(10000)->Arg(200000)

CONTAINER_BENCH(oursInsert, IntKeys);
CONTAINER_BENCH(stdInsert, IntKeys);
CONTAINER_BENCH(oursFind, IntKeys);
CONTAINER_BENCH(stdFind, IntKeys);
CONTAINER_BENCH(oursInsertErase, IntKeys);
CONTAINER_BENCH(stdInsertErase, IntKeys);
CONTAINER_BENCH(oursInsert, TextKeys);
CONTAINER_BENCH(stdInsert, TextKeys);
CONTAINER_BENCH(oursFind, TextKeys);
CONTAINER_BENCH(stdFind, TextKeys);
CONTAINER_BENCH(oursInsertErase, TextKeys);
CONTAINER_BENCH(stdInsertErase, TextKeys);

}  // namespace

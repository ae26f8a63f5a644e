// Stream typed forms over a memory stream: the variable-length integers and
// strings of the compiled-state cache, and MSB array writes of the mesh files.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/Blob.h"

using namespace Orvanel;

namespace {

// Values handled in one pass by the Int2 benchmarks; the array benchmarks write three times as
// many, 12288.
constexpr int COUNT = 4096;

// Values spread over every Int2 length.
std::vector<int> int2Values() {
    // The seed is fixed, so the write and the read benchmark work on the same sequence in every
    // run.
    std::vector<int> values(COUNT);
    uint32_t seed = 11;
    for (int &v : values) {
        seed = seed * 1103515245u + 12345u;
        // The shift count is 0 to 30 and comes from the seed itself, so magnitudes run from full
        // width down to a bit or two, while the signed shift keeps the sign. The first seed is
        // 3548745448, or -746221848 as an int; its shift is 13862286 % 31 = 16, which gives
        // -11387.
        v = static_cast<int>(seed) >> ((seed >> 8) % 31);
    }
    return values;
}

void writeInt2(benchmark::State &state) {
    std::vector<int> values = int2Values();
    Blob blob;
    for (auto _ : state) {
        blob.clear();
        for (int v : values) blob.writeInt2(v);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * COUNT);
}

void readInt2(benchmark::State &state) {
    std::vector<int> values = int2Values();
    Blob blob;
    // Encoding happens once, outside the timed loop, so only decoding is measured.
    for (int v : values) blob.writeInt2(v);
    for (auto _ : state) {
        // Rewinding lets each pass decode the same COUNT values from the start.
        blob.seekSet(0);
        int sum = 0;
        for (int i = 0; i < COUNT; i++) sum += blob.readInt2();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * COUNT);
}

void writeString2(benchmark::State &state) {
    std::vector<char> text(state.range(0), 'n');
    // writeString2 is given only a pointer, so the text needs its terminating zero; an argument of
    // 8 makes 9 bytes here.
    text.push_back(0);
    Blob blob;
    for (auto _ : state) {
        blob.clear();
        for (int i = 0; i < 256; i++) blob.writeString2(text.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256);
}

void readString2(benchmark::State &state) {
    std::vector<char> text(state.range(0), 'n');
    text.push_back(0);
    Blob blob;
    for (int i = 0; i < 256; i++) blob.writeString2(text.data());
    for (auto _ : state) {
        blob.seekSet(0);
        for (int i = 0; i < 256; i++) benchmark::DoNotOptimize(blob.readString2().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256);
}

void writeFloatArrayMsb(benchmark::State &state) {
    std::vector<float> values(COUNT * 3);
    for (size_t i = 0; i < values.size(); i++) values[i] = float(i) * 0.25f;
    Blob blob;
    blob.setByteOrder(Stream::STREAM_MSB);
    for (auto _ : state) {
        blob.clear();
        // Set again after clear, so the write does not depend on whether clear keeps the byte
        // order.
        blob.setByteOrder(Stream::STREAM_MSB);
        benchmark::DoNotOptimize(blob.writeFloatArray(values.data(), int(values.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(values.size() * sizeof(float)));
}

void writeIntArrayMsb(benchmark::State &state) {
    std::vector<int> values(COUNT * 3);
    for (size_t i = 0; i < values.size(); i++) values[i] = int(i);
    Blob blob;
    for (auto _ : state) {
        blob.clear();
        blob.setByteOrder(Stream::STREAM_MSB);
        benchmark::DoNotOptimize(blob.writeIntArray(values.data(), int(values.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(values.size() * sizeof(int)));
}

}  // namespace

BENCHMARK(writeInt2);
BENCHMARK(readInt2);
// The arguments are text lengths without the terminator; at 100000 a pass handles 256 strings,
// about 25.6 million characters.
BENCHMARK(writeString2)->Arg(8)->Arg(200)->Arg(100000);
BENCHMARK(readString2)->Arg(8)->Arg(200)->Arg(100000);
BENCHMARK(writeFloatArrayMsb);
BENCHMARK(writeIntArrayMsb);

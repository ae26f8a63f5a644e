// Digest throughput over 64 MiB of data.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/Crc32.h"
#include "core/Md5.h"
#include "core/Sha1.h"
#include "core/Sha256.h"

using namespace Orvanel;

namespace {

const std::vector<uint8_t> &data() {
    // Filled once, by whichever benchmark runs first, and shared by all of them; each fetches it
    // before its timed loop.
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> v(size_t(64) << 20);
        uint32_t seed = 1;
        for (auto &b : v) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 23, since the low bits of such a generator repeat with short
            // periods.
            b = uint8_t(seed >> 16);
        }
        return v;
    }();
    return bytes;
}

// Digest must offer update, finish and a WORDS constant, which sizes the result array for each
// algorithm.
template <class Digest>
void digestBench(benchmark::State &state) {
    const auto &bytes = data();
    for (auto _ : state) {
        Digest digest;
        // The length is passed as an int; 64 MiB is 67108864, well within its range.
        digest.update(bytes.data(), int(bytes.size()));
        uint32_t words[Digest::WORDS];
        digest.finish(words, true);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void crc32Bench(benchmark::State &state) {
    const auto &bytes = data();
    for (auto _ : state) benchmark::DoNotOptimize(CRC32::of(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

BENCHMARK(digestBench<MD5>)->Name("MD5/64MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(digestBench<SHA1>)->Name("SHA1/64MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(digestBench<SHA256>)->Name("SHA256/64MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(crc32Bench)->Name("CRC32/64MiB")->Unit(benchmark::kMillisecond);

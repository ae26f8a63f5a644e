// Blob: compressed-form round trips against direct codec calls (the same
// unzeroed heap buffers per round), and byte-wise writes.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <memory>
#include <vector>

#include "core/Blob.h"
#include "core/Memory.h"

using namespace Orvanel;

namespace {

// 8 MiB of text-like data: compressible, but not trivially. Built in one
// exact-size buffer, as the Blob under test holds its copy.
const std::vector<uint8_t> &data() {
    // Initialised by the first call and kept until the process ends. The benchmarks below call
    // data() before their loops, so building the text is not timed.
    static std::vector<uint8_t> bytes = [] {
        static const char *words[] = {"stream ", "blob ", "digest ", "value ", "array ", "script ", "guid ", "\n"};
        std::vector<uint8_t> v(size_t(8) << 20);
        uint32_t seed = 7;
        for (size_t at = 0; at < v.size();) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 18 of the seed pick one of the eight words, then its top byte gives a
            // digit. From seed 7 the first step yields 3429651764, which selects index 4 and the
            // digit 4, so the text starts "array 4". Both writes check the end of the buffer, so
            // the last word may be cut short.
            for (const char *w = words[(seed >> 16) & 7]; *w && at < v.size(); w++) v[at++] = uint8_t(*w);
            if (at < v.size()) v[at++] = uint8_t('0' + (seed >> 24) % 10);
        }
        return v;
    }();
    return bytes;
}

// Every round trip reads its input from the same kind of buffer: a Blob.
Blob &sourceBlob() {
    // Held through a pointer that is not deleted, so the Blob stays valid until the process exits.
    static Blob *source = [] {
        Blob *blob = new Blob;
        blob->write(data().data(), 1, data().size());
        return blob;
    }();
    return *source;
}

// Shared body of blobZlib and blobLz4. The flag picks the codec and the benchmark argument, 0 or
// 1, picks the quality setting.
void blobRoundTrip(benchmark::State &state, bool lz4) {
    const auto &bytes = data();
    Blob &source = sourceBlob();
    bool quality = state.range(0) != 0;
    for (auto _ : state) {
        // Both Blobs are new in each round, so allocating their storage is part of the time, as it
        // is in the direct versions.
        Blob form, back;
        if (lz4)
            source.compressLz4(&form, quality);
        else
            source.compress(&form, quality);
        // The compressed form has just been written, so it is rewound before decompression reads
        // it from the start.
        form.seekSet(0);
        if (!(lz4 ? back.decompressLz4(&form) : back.decompress(&form)) || back.getSize() != bytes.size()) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    // Counts the uncompressed size once per round, although a round both compresses and
    // decompresses. The direct versions count the same way, which keeps the rates comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void directZlib(benchmark::State &state) {
    const auto &bytes = data();
    int level = state.range(0) ? 9 : 1;
    for (auto _ : state) {
        // An in-out value: it goes in as the worst-case capacity and comes back as the compressed
        // length, which uncompress then takes as its input size.
        uLongf packed = compressBound(uLong(bytes.size()));
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[packed]), back(new uint8_t[bytes.size()]);
        compress2(buffer.get(), &packed, sourceBlob().getData(), uLong(bytes.size()), level);
        uLongf raw = uLongf(bytes.size());
        if (uncompress(back.get(), &raw, buffer.get(), packed) != Z_OK) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void directLz4(benchmark::State &state) {
    const auto &bytes = data();
    // A higher acceleration trades compression ratio for speed; 1 is LZ4's default.
    int acceleration = state.range(0) ? 1 : 17;
    for (auto _ : state) {
        int bound = LZ4_compressBound(int(bytes.size()));
        std::unique_ptr<char[]> buffer(new char[size_t(bound)]), back(new char[bytes.size()]);
        const char *source = reinterpret_cast<const char *>(sourceBlob().getData());
        int packed = LZ4_compress_fast(source, buffer.get(), int(bytes.size()), bound, acceleration);
        // The return value is the decoded length, or negative for malformed input, so one
        // comparison covers both a failure and a short result.
        if (LZ4_decompress_safe(buffer.get(), back.get(), packed, int(bytes.size())) != int(bytes.size())) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void blobZlib(benchmark::State &state) { blobRoundTrip(state, false); }
void blobLz4(benchmark::State &state) { blobRoundTrip(state, true); }

// One byte per write: amortised growth, no copy per write.
void byteWrites(benchmark::State &state) {
    const int64_t count = state.range(0);
    for (auto _ : state) {
        // Starts empty in every iteration, so the whole growth up to count bytes is paid each
        // time.
        Blob blob;
        for (int64_t i = 0; i < count; i++) {
            uint8_t b = uint8_t(i);
            blob.write(&b, 1, 1);
        }
        benchmark::DoNotOptimize(blob.getData());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

}  // namespace

BENCHMARK(directZlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(blobZlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(directLz4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(blobLz4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(byteWrites)->Arg(1 << 10)->Arg(1 << 20);

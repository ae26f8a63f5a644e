// Json: parse and formatted write of a generated 20 MB document, in bytes
// per second of text.
#include <benchmark/benchmark.h>

#include <string>

#include "documents/Json.h"

using namespace Orvanel;

namespace {

// Records of names, numbers, strings with escapes, flags and small arrays,
// nested two levels, until the text reaches 20 MB.
const std::string &documentText() {
    static const std::string text = [] {
        std::string t = "[\n";
        uint32_t seed = 11;
        for (int record = 0; t.size() < (size_t(20) << 20); record++) {
            seed = seed * 1103515245u + 12345u;
            if (record) t += ",\n";
            t += "{\"id\": " + std::to_string(record) + ", \"name\": \"item\\t" + std::to_string(seed % 9973) +
                 "\", \"weight\": " + std::to_string((seed >> 8) % 100000) + ".25, \"active\": " +
                 ((seed & 1) ? "true" : "false") + ", \"position\": [" + std::to_string(seed % 640) + ", " +
                 std::to_string(seed % 480) + ", -1.5e2], \"tags\": {\"kind\": \"box\", \"note\": null}}";
        }
        return t + "\n]";
    }();
    return text;
}

void jsonParse(benchmark::State &state) {
    const std::string &text = documentText();
    for (auto _ : state) {
        Json json;
        if (!json.parse(text.c_str())) {
            state.SkipWithError("parse failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void jsonWriteFormatted(benchmark::State &state) {
    Json json;
    json.parse(documentText().c_str());
    int64_t bytes = 0;
    for (auto _ : state) {
        StringStack<256> out = json.getFormattedSubTree();
        bytes += out.size();
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK(jsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(jsonWriteFormatted)->Unit(benchmark::kMillisecond);

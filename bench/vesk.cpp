// Vesk: reading a large generated text (nodes with values, arguments, list
// values, comments and conditions), in bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "documents/VeskNode.h"

using namespace Orvanel;

namespace {

// The text is built by the first call and kept, so calling this ahead of the timing loop leaves
// the generation out of the measurement.
const std::string &documentText() {
    static const std::string text = [] {
        std::string t = "document root {\n";
        // The size is tested before each record, so the text ends slightly above 16 MiB with its
        // last record complete.
        for (int i = 0; t.size() < (size_t(16) << 20); i++) {
            const std::string n = std::to_string(i);
            t += "  material m" + n + " <blend=add depth=" + n + " color=[1 0.5 0.25 1]> {\n";
            t += "    // pass " + n + "\n    pass p = \"shader\\tname\" <cull=back>\n";
            t += "    if [quality > " + std::to_string(i % 4) + "] { texture t = #{ raw " + n + " #} }\n  }\n";
        }
        return t + "}\n";
    }();
    return text;
}

void veskParse(benchmark::State &state) {
    const std::string &text = documentText();
    for (auto _ : state) {
        VeskNode node;
        if (!node.parse(text.c_str())) {
            state.SkipWithError("parse failed");
            // SkipWithError does not leave a range-based loop by itself; the break does.
            break;
        }
    }
    // Valid after the loop, when iterations() holds the passes made.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

BENCHMARK(veskParse)->Unit(benchmark::kMillisecond);

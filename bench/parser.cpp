// Preprocessing speed: a 4 MB script with 50,000 lines and 200,000 macro
// uses, object-like and function-like, with comments and a skipped branch.
#include <benchmark/benchmark.h>

#include <string>

#include "script/compiler/Parser.h"

namespace {

// Times a preprocessing pass over text that is generated once, before the timed loop. Each
// iteration makes a new Parser, so no macro defined by one pass is there for the next.
std::string makeScript() {
    std::string text = "#define SCALE 4\n#define MUL(a, b) ((a) * (b))\n#define ADD(a, b) ((a) + (b))\n#define NAME value_\n";
    // The || keeps adding lines until both limits are met, the size and the line count.
    for (int i = 0; text.size() < 4000000 || i < 50000; i++) {
        if (i % 1000 == 0) text += "#if 0\nskipped text that is never compiled\n#endif\n";
        text += "x" + std::to_string(i) + " = MUL(SCALE, NAME) + ADD(SCALE, y) + z; // a comment to pad the line\n";
    }
    return text;
}

void BM_Preprocess(benchmark::State &state) {
    const std::string text = makeScript();
    for (auto _ : state) {
        Orvanel::Parser parser;
        char *out = parser.preprocessor(text.c_str(), "bench");
        benchmark::DoNotOptimize(out);
        // The caller owns the returned array; freeing it counts towards the time.
        delete[] out;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Preprocess)->Unit(benchmark::kMillisecond);

}  // namespace

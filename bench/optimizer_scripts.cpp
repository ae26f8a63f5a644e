// CPU-bound scripts loaded twice, as written and with "#pragma no_optimize"
// as their last line, and their main run alternately. Each benchmark
// reports both times per loop pass and the speedup (plain time / optimised
// time). Method calls on objects are measured on hand-built code in
// optimizer.cpp (BM_GainMethodCalls), since they need classes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/support/ScriptFile.h"
#include "script/runtime/Interpreter.h"

using namespace Orvanel;

namespace {

// Compares two interpreters running the same script, one with the optimizer and one without. Each
// benchmark function only builds source text; measureScript loads it in both forms, runs each main
// once untimed, then times the two in turn inside every iteration, so that drift in machine speed
// falls on both sums. LOOPS reaches the scripts as text through N and also divides the sums, so a
// new script has to loop exactly that often or its figures per pass come out wrong.
constexpr int LOOPS = 100000;

using OrvanelBench::ScriptFile;

void measureScript(benchmark::State &state, const std::string &source) {
    const ScriptFile optimised(source), plain(source + "\n#pragma no_optimize\n");
    Interpreter fast, slow;
    if (optimised.path.empty() || plain.path.empty() || !fast.load(optimised.path.c_str()) ||
        !slow.load(plain.path.c_str())) {
        state.SkipWithError("the script does not load");
        return;
    }
    // These first runs stay outside the timing and give the results compared below.
    Variable fastResult, slowResult;
    fast.runFunctionByName(fastResult, "main");
    slow.runFunctionByName(slowResult, "main");
    if (strcmp(fastResult.getTypeInfo().get(), slowResult.getTypeInfo().get()) != 0) {
        state.SkipWithError("the optimised script computes something else");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double plainTime = 0, optimisedTime = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The reading t1 ends one interval and starts the next, so both mains are timed with three
        // clock calls.
        slow.runFunctionByName(slowResult, "main");
        const auto t1 = Clock::now();
        fast.runFunctionByName(fastResult, "main");
        const auto t2 = Clock::now();
        plainTime += std::chrono::duration<double, std::nano>(t1 - t0).count();
        optimisedTime += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    // With 10 iterations there are 1,000,000 passes, so a sum of 5,000,000 ns is reported as 5 ns
    // per pass.
    const double passes = static_cast<double>(state.iterations()) * LOOPS;
    state.counters["plain_ns"] = plainTime / passes;
    state.counters["optimised_ns"] = optimisedTime / passes;
    state.counters["speedup"] = optimisedTime > 0 ? plainTime / optimisedTime : 0;
}

const std::string N = std::to_string(LOOPS);

void BM_ScriptArithmeticLoop(benchmark::State &state) {
    measureScript(state, "int main() {\n"
                         "    int sum = 0;\n"
                         "    for (int i = 0; i < " + N + "; i++) sum = sum + i * 3 - 1;\n"
                         "    return sum;\n"
                         "}\n");
}
BENCHMARK(BM_ScriptArithmeticLoop);

void BM_ScriptCompareAndBranch(benchmark::State &state) {
    // With half at 50000 the branch changes direction once, midway: a and b both end at 50000 and
    // main returns 0.
    measureScript(state, "int main() {\n"
                         "    int a = 0;\n"
                         "    int b = 0;\n"
                         "    int half = " + std::to_string(LOOPS / 2) + ";\n"
                         "    int i = 0;\n"
                         "    while (i < " + N + ") {\n"
                         "        if (i < half) a = a + 1; else b = b + 1;\n"
                         "        i = i + 1;\n"
                         "    }\n"
                         "    return a - b;\n"
                         "}\n");
}
BENCHMARK(BM_ScriptCompareAndBranch);

// Two calls per pass, one returning a value and one taking it. main doesn't reset g itself.
void BM_ScriptGetterAndSetter(benchmark::State &state) {
    measureScript(state, "int g = 0;\n"
                         "int get() { return g; }\n"
                         "void set(int v) { g = v; }\n"
                         "int main() {\n"
                         "    for (int i = 0; i < " + N + "; i++) set(get() + 1);\n"
                         "    return g;\n"
                         "}\n");
}
BENCHMARK(BM_ScriptGetterAndSetter);

// The mask keeps the index in 0 to 63, so pass 64 reads slot 0 again; table[5] adds a read at a
// constant index.
void BM_ScriptArrayReads(benchmark::State &state) {
    measureScript(state, "int table[64];\n"
                         "int main() {\n"
                         "    int sum = 0;\n"
                         "    for (int i = 0; i < " + N + "; i++) sum = sum + table[i & 63] + table[5];\n"
                         "    return sum;\n"
                         "}\n");
}
BENCHMARK(BM_ScriptArrayReads);

}  // namespace

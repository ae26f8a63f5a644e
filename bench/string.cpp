// String append, concatenation and formatting against std::string and snprintf.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/Memory.h"
#include "core/String.h"

using Orvanel::String;
using Orvanel::StringStack;

namespace {

// Fourteen characters, shared by both append benchmarks so that they build identical text.
const char *const piece = "piece of text ";

void appendString(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A new, empty string per pass puts all growth from nothing, and the release at the end of
        // the pass, inside the timing.
        String s;
        for (int i = 0; i < count; i++) s.append(piece);
        benchmark::DoNotOptimize(s.get());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void appendStdString(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < count; i++) s.append(piece);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void concatString(benchmark::State &state) {
    // The operands are built once, so a pass times only the two concatenations and the result: 29
    // + 1 + 18 = 48 characters.
    String left("a left operand of some length");
    String right("and its right side");
    for (auto _ : state) {
        StringStack<256> result = left + " " + right;
        benchmark::DoNotOptimize(result.get());
    }
}

void concatStdString(benchmark::State &state) {
    std::string left("a left operand of some length");
    std::string right("and its right side");
    for (auto _ : state) {
        std::string result = left + " " + right;
        benchmark::DoNotOptimize(result.data());
    }
}

void formatString(benchmark::State &state) {
    int i = 0;
    for (auto _ : state) {
        // The counter changes the text each pass, starting with "file.ovs:0: message (1.250)", so
        // the same formatting result is not repeated.
        StringStack<256> result = String::format("%s:%d: %s (%.3f)", "file.ovs", i++, "message", 1.25);
        benchmark::DoNotOptimize(result.get());
    }
}

void formatSnprintf(benchmark::State &state) {
    int i = 0;
    // The same 256 as the StringStack in formatString; the buffer is reused by every pass.
    char buffer[256];
    for (auto _ : state) {
        snprintf(buffer, sizeof(buffer), "%s:%d: %s (%.3f)", "file.ovs", i++, "message", 1.25);
        benchmark::DoNotOptimize(buffer);
    }
}

}  // namespace

// The arguments are appends per string: 4, 64 and 4096 pieces give 56, 896 and 57344 characters.
// Keep them equal to those of appendStdString, or the two rows no longer compare.
BENCHMARK(appendString)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(appendStdString)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(concatString);
BENCHMARK(concatStdString);
BENCHMARK(formatString);
BENCHMARK(formatSnprintf);

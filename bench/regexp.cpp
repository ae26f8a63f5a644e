// The regular-expression engine and RegExp against std::regex: compiling,
// skipping through a long text with the fastmap, a greedy loop over long
// runs, a loop with a choice in its body, replace over a large text with many matches, and the rate of matcher
// steps that the RegExp step budget is counted in.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "documents/RegExp.h"
#include "documents/RegexprPattern.h"

using Orvanel::RegExp;

namespace {

const char *const PATTERN = "([A-Za-z_][A-Za-z0-9_]*)[ \t]*=[ \t]*([0-9]+|\"[^\"]*\")";

// A compiled engine pattern with its fastmap, freed at the end.
struct Compiled {
    explicit Compiled(const std::string &text) {
        pattern.fastmap = fastmap;
        regexpr_compile(text.data(), static_cast<int>(text.size()), &pattern);
        regexpr_build_fastmap(&pattern);
    }
    ~Compiled() { std::free(pattern.program); }
    Orvanel::regexpr_pattern pattern;
    unsigned char fastmap[256] = {};
    Orvanel::regexpr_registers registers;
};

void compileRegExp(benchmark::State &state) {
    RegExp regexp;
    for (auto _ : state) benchmark::DoNotOptimize(regexp.compile(PATTERN));
}

void compileStdRegex(benchmark::State &state) {
    for (auto _ : state) {
        std::regex regex(PATTERN, std::regex::extended);
        benchmark::DoNotOptimize(&regex);
    }
}

// A byte that occurs once, at the end of 64 MiB: the search skips every
// other position without running the matcher.
std::string rareText() {
    std::string text(64 << 20, 'a');
    text.back() = 'Z';
    return text;
}

void searchRareByte(benchmark::State &state) {
    const std::string text = rareText();
    Compiled compiled("Z");
    for (auto _ : state)
        benchmark::DoNotOptimize(regexpr_search(&compiled.pattern, text.data(), static_cast<int>(text.size()), 0,
                                                static_cast<int>(text.size()), &compiled.registers));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void searchRareByteStdRegex(benchmark::State &state) {
    const std::string text = rareText();
    const std::regex regex("Z", std::regex::extended);
    for (auto _ : state) benchmark::DoNotOptimize(std::regex_search(text, regex));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

std::string run(int64_t length) {
    return std::string(static_cast<size_t>(length), 'a') + "c";
}

void greedyLoop(benchmark::State &state) {
    const std::string text = run(state.range(0));
    RegExp regexp("a*c");
    for (auto _ : state) benchmark::DoNotOptimize(regexp.match(text.c_str()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void greedyLoopStdRegex(benchmark::State &state) {
    const std::string text = run(state.range(0));
    const std::regex regex("a*c", std::regex::extended);
    for (auto _ : state) benchmark::DoNotOptimize(std::regex_match(text, regex));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// A loop whose body holds a choice keeps a failure point per round and
// checks at each round's end whether the round consumed anything.
void loopWithAlternatives(benchmark::State &state) {
    std::string text;
    while (text.size() < 1000) text += "abcd";
    text += "e";
    RegExp regexp("(ab|cd)*e");
    for (auto _ : state) benchmark::DoNotOptimize(regexp.match(text.c_str()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

std::string manyMatches() {
    std::string text;
    while (text.size() < (10u << 20)) text += "name = 42; other=\"text\" ";
    return text;
}

void replaceMany(benchmark::State &state) {
    const std::string text = manyMatches();
    RegExp regexp("[0-9]+");
    for (auto _ : state) benchmark::DoNotOptimize(regexp.replace(text.c_str(), "#").size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void replaceManyStdRegex(benchmark::State &state) {
    const std::string text = manyMatches();
    const std::regex regex("[0-9]+", std::regex::extended);
    for (auto _ : state) benchmark::DoNotOptimize(std::regex_replace(text, regex, "#").size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Steps per second of a backtracking-heavy match, with and without a step
// limit: what one unit of the RegExp budget costs, and what checking it costs.
void matcherSteps(benchmark::State &state) {
    std::string blowUp;
    for (int i = 0; i < 16; i++) blowUp += "(a|a)";
    Compiled compiled(blowUp + "b");
    const std::string text(16, 'a');
    int64_t steps = 0;
    for (auto _ : state) {
        compiled.pattern.stepLimit = state.range(0) ? int64_t{1} << 40 : 0;
        compiled.pattern.stepsTaken = 0;
        benchmark::DoNotOptimize(regexpr_match(&compiled.pattern, text.data(), static_cast<int>(text.size()), 0,
                                               &compiled.registers));
        steps += compiled.pattern.stepsTaken;
    }
    state.SetItemsProcessed(steps);
}

}  // namespace

BENCHMARK(compileRegExp);
BENCHMARK(compileStdRegex);
BENCHMARK(searchRareByte)->Unit(benchmark::kMillisecond);
BENCHMARK(searchRareByteStdRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(greedyLoop)->Arg(1000)->Arg(100000);
BENCHMARK(greedyLoopStdRegex)->Arg(1000)->Arg(10000);
BENCHMARK(loopWithAlternatives);
BENCHMARK(replaceMany)->Unit(benchmark::kMillisecond);
BENCHMARK(replaceManyStdRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(matcherSteps)->Arg(0)->Arg(1);

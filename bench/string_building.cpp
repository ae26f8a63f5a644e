// Building a text piece by piece in each form a script writes it, at 5e4 and
// at 5e5 pieces, as written and with "#pragma no_optimize". Each benchmark
// reports the CPU time of both sizes and their ratio per mode: linear
// building gives about 10, a copy of the whole text per piece about 100.
#include <benchmark/benchmark.h>

#include <time.h>

#include <string>

#include "bench/support/ScriptFile.h"
#include "script/runtime/Interpreter.h"

using namespace Orvanel;

namespace {

using OrvanelBench::ScriptFile;

constexpr int SMALL = 50000;
constexpr int LARGE = 500000;

// declarations: what the form needs before run(); body: the loop's
// statement over i, building the text that `result` names.
struct Form {
    const char *declarations;
    const char *setup;
    const char *body;
    const char *result;
};

std::string scriptOf(const Form &form, int pieces, bool optimised) {
    std::string text = form.declarations;
    text += "int run() {\n";
    text += form.setup;
    text += "    for (int i = 0; i < " + std::to_string(pieces) + "; i++) { " + form.body + " }\n";
    text += std::string("    return strlen(") + form.result + ");\n}\n";
    if (!optimised) text += "#pragma no_optimize\n";
    return text;
}

// One interpreter per size and mode; a pass runs each once.
// CPU time of the calling thread: other work on the machine does not count.
double threadMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void measureForm(benchmark::State &state, const Form &form) {
    struct Run {
        ScriptFile file;
        Interpreter interpreter;
        double milliseconds = 0;
    };
    Run runs[4] = {{ScriptFile(scriptOf(form, SMALL, true))}, {ScriptFile(scriptOf(form, LARGE, true))},
                   {ScriptFile(scriptOf(form, SMALL, false))}, {ScriptFile(scriptOf(form, LARGE, false))}};
    for (Run &run : runs) {
        if (run.file.path.empty() || !run.interpreter.load(run.file.path.c_str())) {
            state.SkipWithError("the script does not load");
            return;
        }
    }
    Variable result;
    for (auto _ : state) {
        for (Run &run : runs) {
            const double start = threadMilliseconds();
            run.interpreter.runFunctionByName(result, "run");
            run.milliseconds += threadMilliseconds() - start;
        }
    }
    const double passes = static_cast<double>(state.iterations());
    state.counters["opt_small_ms"] = runs[0].milliseconds / passes;
    state.counters["opt_large_ms"] = runs[1].milliseconds / passes;
    state.counters["opt_ratio"] = runs[1].milliseconds / runs[0].milliseconds;
    state.counters["plain_small_ms"] = runs[2].milliseconds / passes;
    state.counters["plain_large_ms"] = runs[3].milliseconds / passes;
    state.counters["plain_ratio"] = runs[3].milliseconds / runs[2].milliseconds;
}

const Form FORMS[] = {
    {"", "    string s = \"\";\n", "s += i;", "s"},
    {"", "    string s = \"\";\n    string piece = \"p\";\n", "s += piece + i;", "s"},
    {"", "    string s = \"\";\n", "s = s + i;", "s"},
    {"", "    string s = \"\";\n", "s += i; s += \",\";", "s"},
    {"class Log {\n    string text;\n    void add(int i) { text += i; }\n};\n",
     "    Log log = new Log();\n    log.text = \"\";\n", "log.add(i);", "log.text"},
    {"", "    string parts[] = (\"\", \"\");\n", "parts[i & 1] += i;", "parts[0]"},
    {"", "    string keyed[] = (\"k\": \"\");\n", "keyed[\"k\"] += i;", "keyed[\"k\"]"},
    {"string addTo(string t, int i) {\n    t += i;\n    return t;\n}\n", "    string s = \"\";\n",
     "s = addTo(s, i);", "s"},
};

void BM_AppendValue(benchmark::State &state) { measureForm(state, FORMS[0]); }
void BM_AppendSum(benchmark::State &state) { measureForm(state, FORMS[1]); }
void BM_AssignSum(benchmark::State &state) { measureForm(state, FORMS[2]); }
void BM_TwoAppends(benchmark::State &state) { measureForm(state, FORMS[3]); }
void BM_MemberInMethod(benchmark::State &state) { measureForm(state, FORMS[4]); }
void BM_ArrayElement(benchmark::State &state) { measureForm(state, FORMS[5]); }
void BM_MapValue(benchmark::State &state) { measureForm(state, FORMS[6]); }
void BM_ThroughFunction(benchmark::State &state) { measureForm(state, FORMS[7]); }

BENCHMARK(BM_AppendValue)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendSum)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssignSum)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoAppends)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberInMethod)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayElement)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapValue)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThroughFunction)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

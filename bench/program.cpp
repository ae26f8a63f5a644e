// The standalone program's fixed costs: building an Interpreter with every
// library and the standalone one, loading a script with an empty main,
// running main and tearing everything down. Kept to milliseconds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"

using namespace Orvanel;

namespace {

// A script file of its own for the run, removed after it.
class EmptyMainScript {
public:
    EmptyMainScript() {
        char pattern[] = "/tmp/orvanel-bench-XXXXXX.ovs";
        const int fd = mkstemps(pattern, 4);
        if (fd >= 0) {
            const char text[] = "int main() { return 0; }\n";
            if (write(fd, text, sizeof(text) - 1) == static_cast<ssize_t>(sizeof(text) - 1)) path = pattern;
            close(fd);
        }
    }
    ~EmptyMainScript() {
        if (!path.empty()) std::remove(path.c_str());
    }
    std::string path;
};

void constructAndDestroy(benchmark::State &state) {
    for (auto _ : state) {
        Interpreter *interpreter = new Interpreter;
        registerStandaloneLibrary(interpreter);
        delete interpreter;
    }
}

void startLoadRunAndShutDown(benchmark::State &state) {
    EmptyMainScript script;
    if (script.path.empty()) {
        state.SkipWithError("can't write the script");
        return;
    }
    for (auto _ : state) {
        Interpreter *interpreter = new Interpreter;
        registerStandaloneLibrary(interpreter);
        int code = -1;
        if (interpreter->load(script.path.c_str())) {
            Variable result;
            interpreter->runFunctionByName(result, "main");
            code = result.getIntSafe();
        }
        delete interpreter;
        if (code != 0) {
            state.SkipWithError("the script did not run");
            return;
        }
    }
}

// With the Interpreter built once: only the load and main's call.
void loadAndRunOnly(benchmark::State &state) {
    EmptyMainScript script;
    Interpreter interpreter;
    registerStandaloneLibrary(&interpreter);
    for (auto _ : state) {
        if (!interpreter.load(script.path.c_str())) {
            state.SkipWithError("the script did not load");
            return;
        }
        Variable result;
        interpreter.runFunctionByName(result, "main");
        benchmark::DoNotOptimize(result.getIntSafe());
    }
}

}  // namespace

BENCHMARK(constructAndDestroy)->Unit(benchmark::kMillisecond);
BENCHMARK(startLoadRunAndShutDown)->Unit(benchmark::kMillisecond);
BENCHMARK(loadAndRunOnly)->Unit(benchmark::kMicrosecond);

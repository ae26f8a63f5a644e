// Loading a large script from a valid compiled-state cache against
// compiling it: the same Interpreter loads the same file either way, so the
// difference is preprocessing plus restore against preprocessing plus
// compile, check and optimisation. The ratio of the two means is printed
// after the runs; the cache is meant to be clearly faster.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"

using namespace Orvanel;

namespace {

// A script of many functions, classes and arrays with real bodies.
std::string largeScript() {
    std::string text = "int total = 0;\n";
    for (int i = 0; i < 300; i++) {
        const std::string n = std::to_string(i);
        text += "class Item" + n + " {\n    int value = " + n + ";\n    float scale = 1.5;\n";
        text += "    int get(int a) { if (scale > 9.0) return 0; if (a > " + n + ") return value * a; return value + a; }\n};\n";
        text += "int values" + n + "[] = (" + n + ", 2, 3, 4);\n";
        text += "int compute" + n + "(int a, int b) {\n    int sum = 0;\n";
        text += "    for (int k = 0; k < a; k++) { sum += k * " + n + " + b; if (sum > 1000) break; }\n";
        text += "    switch (a) { case 1: sum += 1; break; case 2: sum += 2; break; default: sum += 3; }\n";
        text += "    Item" + n + " item = new Item" + n + "();\n    return sum + item.get(b) + values" + n + "[1];\n}\n";
    }
    text += "int main() { total = compute1(3, 4); return total; }\n";
    return text;
}

// A scratch script and cache path, removed afterwards.
class Files {
public:
    Files() {
        char pattern[] = "/tmp/orvanel-bench-cache-XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
        if (dir.empty()) return;
        script = dir + "/large.ovs";
        cache = dir + "/large.cache";
        FILE *file = fopen(script.c_str(), "wb");
        if (!file) return;
        const std::string text = largeScript();
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }
    ~Files() {
        std::remove(script.c_str());
        std::remove(cache.c_str());
        rmdir(dir.c_str());
    }
    std::string dir, script, cache;
};

double compileMean = 0;
double cacheMean = 0;

void loadRuns(benchmark::State &state, bool cached, double &mean) {
    Files files;
    Interpreter interpreter;
    registerStandaloneLibrary(&interpreter);
    // Writes the cache once.
    if (files.script.empty() || !interpreter.load(files.script.c_str(), files.cache.c_str())) {
        state.SkipWithError("can't load the script");
        return;
    }
    const char *cache = cached ? files.cache.c_str() : nullptr;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int loaded = interpreter.load(files.script.c_str(), cache);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!loaded) {
            state.SkipWithError("load failed");
            return;
        }
    }
    mean = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0;
    if (cached && compileMean > 0 && cacheMean > 0)
        printf("compile / cached load: %.2f\n", compileMean / cacheMean);
}

void compileLoad(benchmark::State &state) { loadRuns(state, false, compileMean); }
void cachedLoad(benchmark::State &state) { loadRuns(state, true, cacheMean); }

}  // namespace

BENCHMARK(compileLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(cachedLoad)->Unit(benchmark::kMillisecond);

// The core class library: Interpreter start-up with both libraries, value
// records against the plain typed writes they wrap, 1 MiB moved between a
// script array and a Blob against the native transfer, typed Xml arguments,
// Json arrays and pattern searches from scripts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/Blob.h"
#include "corelib/ValueRecords.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"

using namespace Orvanel;

namespace {

constexpr int MEBIBYTE = 1 << 20;

void startUp(benchmark::State &state) {
    for (auto _ : state) {
        Interpreter interpreter;
        benchmark::DoNotOptimize(interpreter.getNumExternClasses());
    }
}
BENCHMARK(startUp);

std::vector<Variable> mixedValues() {
    std::vector<Variable> values(1000);
    for (int i = 0; i < 1000; i++) {
        if (i % 3 == 0) values[i].setInt(i);
        else if (i % 3 == 1) values[i].setFloat(static_cast<float>(i));
        else values[i].setVec3(Math::vec3{1.0f, 2.0f, static_cast<float>(i)});
    }
    return values;
}

void valueRecords(benchmark::State &state) {
    const std::vector<Variable> values = mixedValues();
    Blob blob;
    Variable back;
    for (auto _ : state) {
        blob.clear();
        for (const Variable &value : values) ValueRecords::write(&blob, value);
        blob.seekSet(0);
        while (blob.isAvailable()) ValueRecords::read(&blob, back);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(valueRecords);

// The same payloads through the typed members, without tags.
void typedWrites(benchmark::State &state) {
    const std::vector<Variable> values = mixedValues();
    Blob blob;
    for (auto _ : state) {
        blob.clear();
        for (const Variable &value : values) {
            if (value.getType() == Variable::INT) blob.writeInt(value.scalar.i);
            else if (value.getType() == Variable::FLOAT) blob.writeFloat(value.scalar.f);
            else blob.writeVec3(value.payload.v3);
        }
        blob.seekSet(0);
        for (const Variable &value : values) {
            if (value.getType() == Variable::INT) benchmark::DoNotOptimize(blob.readInt());
            else if (value.getType() == Variable::FLOAT) benchmark::DoNotOptimize(blob.readFloat());
            else benchmark::DoNotOptimize(blob.readVec3());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(typedWrites);

// Loads a script text through a scratch file; a failed load ends the run.
void loadScript(benchmark::State &state, Interpreter &interpreter, const char *text) {
    const std::string path = "/tmp/orvanel-bench-corelib-" + std::to_string(getpid()) + ".ovs";
    FILE *file = std::fopen(path.c_str(), "w");
    std::fputs(text, file);
    std::fclose(file);
    if (!interpreter.load(path.c_str())) state.SkipWithError("the script did not load");
    std::remove(path.c_str());
}

// A script that writes a 1 MiB array into a Blob and reads it back.
void scriptArrayTransfer(benchmark::State &state) {
    Interpreter interpreter;
    loadScript(state, interpreter,
               "Blob b = new Blob();\nint a[0];\n"
               "int setup() { a.resize(1048576); return 0; }\n"
               "int cycle() { b.seekSet(0); b.write(a, 1048576); b.seekSet(0); return b.read(a, 1048576); }\n");
    Variable result;
    interpreter.runFunctionByName(result, "setup");
    for (auto _ : state) interpreter.runFunctionByName(result, "cycle");
    state.SetBytesProcessed(state.iterations() * 2 * int64_t(MEBIBYTE));
}
BENCHMARK(scriptArrayTransfer);

void nativeTransfer(benchmark::State &state) {
    std::vector<unsigned char> bytes(MEBIBYTE);
    Blob blob;
    for (auto _ : state) {
        blob.seekSet(0);
        blob.write(bytes.data(), 1, bytes.size());
        blob.seekSet(0);
        benchmark::DoNotOptimize(blob.read(bytes.data(), 1, bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * 2 * int64_t(MEBIBYTE));
}
BENCHMARK(nativeTransfer);

// re_search compiles a temporary pattern on every call; a kept RegExp
// compiles once. Both fill the same group array.
void patternSearch(benchmark::State &state, const char *cycle) {
    Interpreter interpreter;
    const std::string text = std::string("RegExp kept = new RegExp(\"(\\\\w+)=(\\\\w+)\");\nstring g[0];\n") +
                             "int temporary() { return re_search(\"a key=value b\", \"(\\\\w+)=(\\\\w+)\", g); }\n"
                             "int reused() { return kept.search(\"a key=value b\", g); }\n";
    loadScript(state, interpreter, text.c_str());
    Variable result;
    for (auto _ : state) interpreter.runFunctionByName(result, cycle);
}
BENCHMARK_CAPTURE(patternSearch, temporary, "temporary");
BENCHMARK_CAPTURE(patternSearch, reused, "reused");

// Typed Xml arguments written and read back through the wrappers, one
// type switch each way.
void xmlTypedArgs(benchmark::State &state) {
    Interpreter interpreter;
    loadScript(state, interpreter,
               "Xml x = new Xml(\"n\");\n"
               "int cycle() { int n = 0; for (int i = 0; i < 1000; i++) {"
               " x.setArg(\"i\", i); x.setArg(\"v\", vec3(i, 1, 2));"
               " n += x.getArg(\"i\", 0); vec3 v = x.getArg(\"v\", vec3(0, 0, 0)); n += v.y; } return n; }\n");
    Variable result;
    for (auto _ : state) interpreter.runFunctionByName(result, "cycle");
    state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(xmlTypedArgs);

// 100,000 numbers from a script array into Json children and back.
void jsonArrays(benchmark::State &state) {
    Interpreter interpreter;
    loadScript(state, interpreter,
               "Json j = new Json();\nint a[0];\nint b[0];\n"
               "int setup() { for (int i = 0; i < 100000; i++) a.append(i); return 0; }\n"
               "int cycle() { j.clearChildren(); j.setArray(a); j.getArray(b); return b.size(); }\n");
    Variable result;
    interpreter.runFunctionByName(result, "setup");
    for (auto _ : state) interpreter.runFunctionByName(result, "cycle");
    state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(jsonArrays);

}  // namespace

// Document nodes made by a script and handed to a tree: each round makes a
// root and a child, attaches the child (or, for Vesk, whose script side
// cannot attach, parses a child into the root and takes a handle to it) and
// deletes the root, which frees the child. Resident memory after 1e4 and
// after 1e6 rounds: what a round leaves behind shows as growth.
#include <benchmark/benchmark.h>

#include "bench/support/RoundsMemory.h"
#include "bench/support/ScriptFile.h"
#include "script/runtime/Interpreter.h"

using namespace Orvanel;

namespace {

const char *const SCRIPT = R"(
void jsonRounds(int count) {
    for (int i = 0; i < count; i++) {
        Json root = new Json();
        root.addChild(new Json("arr"));
        delete root;
    }
}
void xmlRounds(int count) {
    for (int i = 0; i < count; i++) {
        Xml root = new Xml("root");
        Xml child = new Xml("child");
        root.addChild(child);
        delete root;
    }
}
void veskRounds(int count) {
    for (int i = 0; i < count; i++) {
        VeskNode root = new VeskNode();
        root.parse("node n = 1 { child c = 2 }");
        VeskValue value = root.getValue();
        delete root;
    }
}
)";

void documentRounds(benchmark::State &state, const char *function) {
    OrvanelBench::ScriptFile script(SCRIPT);
    Interpreter interpreter;
    if (!interpreter.load(script.path.c_str())) return state.SkipWithError("the script did not load");
    OrvanelBench::runRounds(state, interpreter, function, 10000, 1000000);
}

void jsonAttachDelete(benchmark::State &state) { documentRounds(state, "jsonRounds"); }
void xmlAttachDelete(benchmark::State &state) { documentRounds(state, "xmlRounds"); }
void veskParseDelete(benchmark::State &state) { documentRounds(state, "veskRounds"); }

}  // namespace

BENCHMARK(jsonAttachDelete)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(xmlAttachDelete)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(veskParseDelete)->Iterations(1)->Unit(benchmark::kMillisecond);

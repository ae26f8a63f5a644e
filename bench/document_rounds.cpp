// Document nodes made by a script and handed to a tree: each round makes a
// root and two children, attaches them (or, for Vesk, whose script side
// cannot attach, parses a child into the root and takes a handle to its
// value) and deletes the root, which frees the rest. Resident memory after 1e4 and
// after 1e6 rounds: what a round leaves behind shows as growth.
#include <benchmark/benchmark.h>

#include "bench/support/RoundsMemory.h"
#include "bench/support/ScriptFile.h"
#include "script/runtime/Interpreter.h"

using namespace Orvanel;

namespace {

const char *const SCRIPT = R"(
// One child attached straight from new, one through a handle the script
// still holds when the root goes.
void jsonRounds(int count) {
    for (int i = 0; i < count; i++) {
        Json root = new Json();
        root.addChild(new Json("arr"));
        Json child = new Json("held");
        root.addChild(child);
        delete root;
    }
}
void xmlRounds(int count) {
    for (int i = 0; i < count; i++) {
        Xml root = new Xml("root");
        root.addChild(new Xml("first"));
        Xml child = new Xml("held");
        root.addChild(child);
        delete root;
    }
}
// Vesk trees come from text: the handle is to a value its node owns.
int gone = 0;
void veskRounds(int count) {
    for (int i = 0; i < count; i++) {
        VeskNode root = new VeskNode();
        root.parse("node n = 1 { child c = 2 }");
        VeskValue value = root.getValue();
        delete root;
        gone += is_deleted(value);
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

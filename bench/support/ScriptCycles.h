// A benchmark whose every iteration runs one function of a script: the text
// goes into a temporary file, loads into a fresh Interpreter, runs its
// setup function once when one is named, then the cycle function per
// iteration; each cycle counts as `items` items.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/ScriptFile.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"

namespace OrvanelBench {

inline void runScriptCycles(benchmark::State &state, const std::string &text, int items, const char *setup = nullptr,
                            const char *cycle = "cycle") {
    ScriptFile file(text);
    Orvanel::Interpreter interpreter;
    if (file.path.empty() || !interpreter.load(file.path.c_str())) {
        state.SkipWithError("the script did not load");
        return;
    }
    Orvanel::Variable result;
    if (setup) interpreter.runFunctionByName(result, setup);
    for (auto _ : state) interpreter.runFunctionByName(result, cycle);
    state.SetItemsProcessed(state.iterations() * items);
}

}  // namespace OrvanelBench

// A benchmark that runs rounds of a script function and watches the
// resident size: the function `name(int count)` runs `first` rounds, which
// also warm the allocator's pools, then the rest up to `total`. The resident
// megabytes after each part and their difference are reported as counters;
// memory that a round leaves behind shows as growth.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/ResidentMemory.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"

namespace OrvanelBench {

inline void runRounds(benchmark::State &state, Orvanel::Interpreter &interpreter, const char *name, int first,
                      int total) {
    Orvanel::Variable argument, result;
    double before = 0, after = 0;
    for (auto _ : state) {
        argument.setInt(first);
        interpreter.runFunctionByName(result, name, 1, &argument);
        before = residentMegabytes();
        argument.setInt(total - first);
        interpreter.runFunctionByName(result, name, 1, &argument);
        after = residentMegabytes();
    }
    state.counters["MB_first"] = before;
    state.counters["MB_last"] = after;
    state.counters["MB_growth"] = after - before;
    state.SetItemsProcessed(state.iterations() * total);
}

}  // namespace OrvanelBench

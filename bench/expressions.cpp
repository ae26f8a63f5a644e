// Compile time of expression-heavy texts grows linearly with their size:
// one long expression of n terms mixing folded operands, calls of indexes,
// conditionals and long && / || chains (the budget: O(n) in the report).
#include <benchmark/benchmark.h>

#include <string>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"

using namespace Orvanel;

namespace {

std::string generate(int terms) {
    std::string text = "x";
    for (int i = 0; i < terms; i++) {
        switch (i % 4) {
            case 0: text += " + a * (b - " + std::to_string(i) + ")"; break;
            case 1: text += " && v.x"; break;
            case 2: text += " || arr[x + " + std::to_string(i % 7) + "]"; break;
            default: text += " - (a ? b : 2)"; break;
        }
    }
    return text;
}

void BM_CompileLongExpression(benchmark::State &state) {
    Interpreter interpreter;
    interpreter.enterContext();
    NameSpace *global = new NameSpace(nullptr, nullptr);
    interpreter.globalNameSpace = global;
    for (const char *name : {"a", "b", "x"}) global->addVariable(Variable::INT, -1, name);
    global->addVariable(Variable::VEC3, -1, "v");
    global->addArray(Variable::INT, -1, "arr");
    const std::string text = generate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const int begin = interpreter.code.size();
        interpreter.parse_expression(text.c_str(), global);
        benchmark::DoNotOptimize(interpreter.code.size());
        interpreter.code.resize(begin);
    }
    state.SetComplexityN(state.range(0));
    interpreter.leaveContext();
}
BENCHMARK(BM_CompileLongExpression)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

}  // namespace

// Compile time of a generated flat script grows linearly with its size:
// n statements mixing declarations, assignments, branches, loops, switches
// and function definitions with calls (the budget: O(n) in the report).
#include <benchmark/benchmark.h>

#include <string>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"

using namespace Orvanel;

namespace {

std::string generate(int statements) {
    std::string text;
    for (int i = 0; i < statements; i++) {
        const std::string n = std::to_string(i);
        switch (i % 8) {
            case 0: text += "int v" + n + " = " + n + ", w" + n + "[4];\n"; break;
            case 1: text += "x += x * 2 - " + n + ";\n"; break;
            case 2: text += "if (x > " + n + ") { x--; } else if (x < 0) x = 0; else x++;\n"; break;
            case 3: text += "while (x < 10) { x++; if (x == 5) break; }\n"; break;
            case 4: text += "forloop (int i = 0; 10; 2) { arr[i] += i; }\n"; break;
            case 5: text += "switch (x) { case 1: x = 2; break; case 2: default: x = 3; }\n"; break;
            case 6: text += "int f" + n + "(int a, int &b, int c = 2) { b = a + c; return a; }\n"; break;
            default: text += "f" + std::to_string(i - 1) + "(x, x);\n"; break;
        }
    }
    return text;
}

void BM_CompileFlatScript(benchmark::State &state) {
    Interpreter interpreter;
    interpreter.enterContext();
    NameSpace *global = new NameSpace(nullptr, nullptr);
    interpreter.globalNameSpace = global;
    global->addVariable(Variable::INT, -1, "x");
    global->addArray(Variable::INT, -1, "arr");
    const std::string text = generate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each run declares its names in a scope of its own, dropped afterwards.
        NameSpace *scope = new NameSpace(global, nullptr);
        const int begin = interpreter.code.size();
        interpreter.compilePosition = -1;
        interpreter.braceDepth = 0;
        interpreter.parse(text.c_str(), scope);
        benchmark::DoNotOptimize(interpreter.code.size());
        interpreter.code.resize(begin);
        delete scope;
    }
    state.SetComplexityN(state.range(0));
    interpreter.leaveContext();
}
BENCHMARK(BM_CompileFlatScript)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

}  // namespace

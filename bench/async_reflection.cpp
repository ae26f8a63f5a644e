// The script classes of the built-in library: a queued call of an empty
// function through run, wait and getResult; Expression.run of a constant
// against a block; reflect("::") of a program with a thousand names.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/ScriptFile.h"
#include "script/library/Async.h"
#include "script/library/Expression.h"
#include "script/library/Reflection.h"
#include "script/runtime/Interpreter.h"

using namespace Orvanel;

namespace {

void BM_AsyncRunWaitResult(benchmark::State &state) {
    OrvanelBench::ScriptFile script("int empty() { return 0; }\n");
    Interpreter interpreter;
    interpreter.load(script.path.c_str());
    interpreter.enterContext();
    {
        Async async;
        Variable function;
        function.setString("empty");
        for (auto _ : state) {
            const int id = async.run(function);
            async.wait(id);
            benchmark::DoNotOptimize(async.getResult(id));
        }
    }
    interpreter.leaveContext();
}
BENCHMARK(BM_AsyncRunWaitResult);

// A constant needs no machine; a block enters it and returns int 0.
void BM_ExpressionRun(benchmark::State &state) {
    Interpreter interpreter;
    interpreter.enterContext();
    {
        Expression expression(state.range(0) ? "{ int x = 1; x = x + 2; }" : "1 + 2", 0);
        for (auto _ : state) benchmark::DoNotOptimize(expression.run());
    }
    interpreter.leaveContext();
}
BENCHMARK(BM_ExpressionRun)->Arg(0)->Arg(1);

void BM_ReflectGlobalScope(benchmark::State &state) {
    std::string text;
    for (int i = 0; i < 1000; i++) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
            case 0: text += "int v" + n + ";\n"; break;
            case 1: text += "int a" + n + "[0];\n"; break;
            case 2: text += "int f" + n + "(int x, float y) { return x; }\n"; break;
            default: text += "class C" + n + " { int m; };\n"; break;
        }
    }
    OrvanelBench::ScriptFile script(text);
    Interpreter interpreter;
    interpreter.load(script.path.c_str());
    interpreter.enterContext();
    {
        Reflection reflection;
        Variable target;
        target.setString("::");
        for (auto _ : state) benchmark::DoNotOptimize(reflection.reflect(target));
    }
    interpreter.leaveContext();
}
BENCHMARK(BM_ReflectGlobalScope);

}  // namespace

// Declaring and resolving names in one large scope: 16,000 variables and
// 8,000 functions declared, then each resolved by name (the budget is 50 ms
// per iteration). Without a name index this is quadratic.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "tests/script/values/support/ArrayDouble.h"

using namespace Orvanel;

namespace {

void BM_DeclareAndResolve(benchmark::State &state) {
    TestDouble::ArrayInterpreter interpreter;
    TestDouble::Binding binding(&interpreter);
    std::vector<std::string> variables, functions;
    for (int i = 0; i < 16000; i++) variables.push_back("variable_" + std::to_string(i));
    for (int i = 0; i < 8000; i++) functions.push_back("function_" + std::to_string(i));
    NameSpace *global = new NameSpace(nullptr, nullptr);
    for (auto _ : state) {
        NameSpace *scope = new NameSpace(global, "big");
        for (const std::string &name : variables) scope->addVariable(Variable::INT, -1, name.c_str());
        for (const std::string &name : functions) scope->addFunction(name.c_str(), 0);
        int sum = 0;
        for (const std::string &name : variables) sum += scope->getVariableID(name.c_str());
        for (const std::string &name : functions) sum += scope->getFunctionID(name.c_str(), 0);
        for (const std::string &name : functions) sum += scope->isVariable(name.c_str());
        benchmark::DoNotOptimize(sum);
        delete scope;
    }
    delete global;
}
BENCHMARK(BM_DeclareAndResolve)->Unit(benchmark::kMillisecond);

}  // namespace

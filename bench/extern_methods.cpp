// Method calls through a class record's run_function by object pointer:
// methods of 0, 1 and 3 int arguments, and a method inherited over two
// levels of base records. Each iteration writes the arguments into the stack
// slots as the machine's pushes do, runs the entry and drops the result.
#include <benchmark/benchmark.h>

#include <memory>

#include "script/binding/ExternClassRecord.h"

using namespace Orvanel;

namespace {

struct Top {
    [[gnu::noinline]] int zero() const { return value; }
    [[gnu::noinline]] int one(int a) { return value + a; }
    [[gnu::noinline]] int three(int a, int b, int c) const { return value + a + b + c; }
    int value = 1;
};
struct Middle : Top {};
struct Bottom : Middle {};

// The three records of the chain; the method index within Top's table.
struct Chain {
    ExternClass<Top> top;
    ExternClass<Middle> middle;
    ExternClass<Bottom> bottom;
    Chain() {
        top.addFunction("zero", &Top::zero);
        top.addFunction("one", &Top::one);
        top.addFunction("three", &Top::three);
        middle.addBaseClass(&top);
        bottom.addBaseClass(&middle);
    }
};

// Records are made here, after the allocator has started.
void callMethod(benchmark::State &state, int function, int count, bool throughBases) {
    Chain chain;
    ExternClassBase &record = throughBases ? static_cast<ExternClassBase &>(chain.bottom) : chain.top;
    std::unique_ptr<VariableStack> stack(new VariableStack);
    Bottom object;
    for (auto _ : state) {
        for (int i = count; i-- > 0;) stack->push().setInt(i);
        record.run_function(&object, function, nullptr, *stack);
        benchmark::DoNotOptimize(stack->top());
        stack->drop();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(callMethod, own0, 0, 0, false);
BENCHMARK_CAPTURE(callMethod, own1, 1, 1, false);
BENCHMARK_CAPTURE(callMethod, own3, 2, 3, false);
BENCHMARK_CAPTURE(callMethod, inheritedTwoLevels3, 2, 3, true);

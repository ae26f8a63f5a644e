// Finding the calling thread's Interpreter, alone and while worker threads
// bound to their own stacks do the same, and the entry and exit pair that
// every Interpreter entry point makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/Memory.h"
#include "script/runtime/Interpreter.h"
#include "tests/script/values/support/RuntimeDouble.h"

using namespace Orvanel;

namespace {

// Workers bound like asynchronous callers, each asking for its Interpreter
// in a loop until stopped.
class Workers {
public:
    Workers(Interpreter *interpreter, int count) {
        for (int i = 0; i < count; i++)
            threads.emplace_back([this, interpreter] {
                auto stack = std::make_unique<VariableStack>();
                IntStack intStack, waits;
                InstanceStack instances;
                Interpreter::bindThread(
                    ExecutionContext{interpreter, &intStack, &instances, stack.get(), &waits, -1, -1, 0});
                while (!stop.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(Interpreter::current());
                Interpreter::bindThread(ExecutionContext());
            });
    }
    ~Workers() {
        stop = true;
        for (std::thread &thread : threads) thread.join();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

void currentWithWorkers(benchmark::State &state) {
    auto interpreter = std::make_unique<Interpreter>();
    interpreter->enterContext();
    Workers workers(interpreter.get(), static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Interpreter::current());
    interpreter->leaveContext();
}

void currentOnAnUnboundThread(benchmark::State &state) {
    std::thread([&] {
        for (auto _ : state) benchmark::DoNotOptimize(Interpreter::current());
    }).join();
}

void enterAndLeave(benchmark::State &state) {
    auto interpreter = std::make_unique<Interpreter>();
    Workers workers(interpreter.get(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        interpreter->enterContext();
        interpreter->leaveContext();
    }
}

}  // namespace

BENCHMARK(currentWithWorkers)->Arg(0)->Arg(3);
BENCHMARK(currentOnAnUnboundThread);
BENCHMARK(enterAndLeave)->Arg(0)->Arg(3);

// Native objects as scripts use them, through a class record's object side:
// `new` then `delete` of a small class, making and dropping an object of a
// managed class (it dies with its last reference), and method calls through
// a handle in the untyped and the typed form. Each runs on one thread and on
// two threads sharing the record, so the second measures the record's lock
// under contention.
#include <benchmark/benchmark.h>

#include <memory>

#include "script/binding/ExternClassRecord.h"

using namespace Orvanel;

namespace {

struct Base {
    [[gnu::noinline]] int get() const { return value; }
    int value = 1;
};
struct Item : Base {
    [[gnu::noinline]] int add(int a) { return value += a; }
};

// The records shared by the threads of one benchmark; thread 0 makes them
// before the timed loop, whose start and end every thread waits for.
struct Records {
    ExternClass<Base> bases;
    ExternClass<Item> items;
    ExternClass<Item> managed{nullptr, nullptr, nullptr, nullptr, 1};
    Records() {
        bases.addFunction("get", &Base::get);
        items.addConstructor<>();
        items.addFunction("add", &Item::add);
        items.addBaseClass(&bases);
        managed.addConstructor<>();
    }
};
std::unique_ptr<Records> shared;

void setUp(const benchmark::State &state) {
    if (state.thread_index() == 0) shared = std::make_unique<Records>();
}
void tearDown(const benchmark::State &state) {
    if (state.thread_index() == 0) shared.reset();
}

void newAndDelete(benchmark::State &state) {
    setUp(state);
    std::unique_ptr<VariableStack> stack(new VariableStack);
    for (auto _ : state) {
        ExternClass<Item> &items = shared->items;
        const int id = items.construct(0, nullptr, *stack);
        items.destructor(id, items.get_instance(id), nullptr);
    }
    state.SetItemsProcessed(state.iterations());
    tearDown(state);
}

// The value that takes the handle retains it; dropping it releases the last
// reference, which deletes the managed object.
void managedCreateAndDrop(benchmark::State &state) {
    setUp(state);
    std::unique_ptr<VariableStack> stack(new VariableStack);
    for (auto _ : state) {
        ExternClass<Item> &managed = shared->managed;
        const int id = managed.construct(0, nullptr, *stack);
        const int instance = managed.get_instance(id);
        managed.retain_object(id, instance, nullptr);
        managed.release_object(id, instance, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
    tearDown(state);
}

// Each thread calls methods on an object of its own; the lookups of the
// handle share the record's lock.
void callThroughHandle(benchmark::State &state, bool typed) {
    setUp(state);
    std::unique_ptr<VariableStack> stack(new VariableStack);
    benchmark::DoNotOptimize(shared.get());
    ExternClass<Item> *items = nullptr;
    int id = -1, instance = 0;
    const ExternTypeId baseType = ExternTypeId::get<Base *>();
    for (auto _ : state) {
        if (!items) {
            // The first pass, after the start barrier, makes this thread's object.
            items = &shared->items;
            id = items->construct(0, nullptr, *stack);
            instance = items->get_instance(id);
            items->retain_object(id, instance, nullptr);
        }
        if (typed) {
            items->run_function(id, instance, 0, baseType, nullptr, *stack);
        } else {
            stack->push().setInt(1);
            items->run_function(id, instance, 0, nullptr, *stack);
        }
        benchmark::DoNotOptimize(stack->top());
        stack->drop();
    }
    state.SetItemsProcessed(state.iterations());
    tearDown(state);
}

}  // namespace

BENCHMARK(newAndDelete)->Threads(1)->Threads(2);
BENCHMARK(managedCreateAndDrop)->Threads(1)->Threads(2);
BENCHMARK_CAPTURE(callThroughHandle, untyped, false)->Threads(1)->Threads(2);
BENCHMARK_CAPTURE(callThroughHandle, typed, true)->Threads(1)->Threads(2);

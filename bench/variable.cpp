// Variable::set per value kind against a plain copy of a 48-byte struct.
// Object handles count their references through the runtime double of the
// value tests until the runtime itself is there.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/Memory.h"
#include "script/binding/ExternClassRecord.h"
#include "script/values/Variable.h"
#include "tests/script/values/support/RuntimeDouble.h"

using namespace Orvanel;

namespace {

struct alignas(16) Plain {
    unsigned char bytes[48];
};

void plainStructCopy(benchmark::State &state) {
    Plain source{};
    source.bytes[3] = 7;
    Plain target{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(&source);
        target = source;
        benchmark::DoNotOptimize(&target);
    }
}

// Assigns the source to one target again and again: after the first pass
// the target's cell or string object is reused.
void setFrom(benchmark::State &state, const Variable &source) {
    Variable target;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&source);
        target.set(source);
        benchmark::DoNotOptimize(&target);
    }
}

void setInt(benchmark::State &state) {
    Variable source;
    source.setInt(42);
    setFrom(state, source);
}

void setVec4(benchmark::State &state) {
    Variable source;
    source.setVec4({{{1, 2, 3, 4}}});
    setFrom(state, source);
}

void setDMat4(benchmark::State &state) {
    Variable source;
    source.setDMat4(Math::dmat4());
    setFrom(state, source);
}

void setString20(benchmark::State &state) {
    Variable source;
    source.setString("twenty bytes of text");
    setFrom(state, source);
}

// A native class whose handles the copies count on its real record.
struct Thing {
    int value = 0;
};

void setHandle(benchmark::State &state) {
    TestDouble::TestInterpreter interpreter;
    interpreter.addExternClass("Thing", new ExternClass<Thing>());
    TestDouble::Binding binding(&interpreter);
    Thing object;
    Variable source(&interpreter, ExternTypeId::get<Thing *>(), &object, 0, 0);
    setFrom(state, source);
}

}  // namespace

BENCHMARK(plainStructCopy);
BENCHMARK(setInt);
BENCHMARK(setVec4);
BENCHMARK(setDMat4);
BENCHMARK(setString20);
BENCHMARK(setHandle);

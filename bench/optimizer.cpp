// What the optimizer costs and what it gains.
//
// BM_OptimizeProgram times optimize on a generated program of N statement
// lines as the compiler writes them (arithmetic, constant expressions,
// branches, array stores); its time should grow linearly with N.
//
// The BM_Gain benchmarks run CPU-bound programs as compiled and as optimised
// on the real machine, in the same iteration, and report both times and the
// speedup (compiled time / optimised time) as counters: arithmetic loops,
// compare-and-branch loops, getter and setter calls, virtual method calls
// and getters on objects, and array reads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Optimizer.h"
#include "script/runtime/UserClass.h"
#include "script/values/UserArray.h"
#include "bench/support/AssembledProgram.h"
// The object-method calls are the real ones; the machine doubles cover the
// operations these programs never reach.
#define ORVANEL_TEST_REAL_USER_CALLS
#include "tests/script/runtime/support/MachineDoubles.h"

using namespace Orvanel;

namespace {

constexpr int LOOPS = 10000;

// The shared setup and, on top, arrays, functions and a run.
class Program : public OrvanelBench::AssembledProgram {
public:
    void patch(int address, int value) { interpreter->code[address] = value; }
    int array(int size) {
        char name[32];
        snprintf(name, sizeof name, "a%d", names++);
        const int id = global->addArray(Variable::INT, -1, name);
        interpreter->getUserArray(global->arrayIDs[NameSpace::indexOf(id)])->constructor(size);
        return id;
    }
    // A function of scope with numArgs parameters whose body starts here
    // with the prologue that pops them; parameters receives their ids.
    int function(NameSpace *scope, int numArgs, int *parameters = nullptr) {
        char name[32];
        snprintf(name, sizeof name, "f%d", names++);
        const int id = scope->addFunction(name, numArgs);
        NameSpace::FunctionEntry &entry = scope->functions[NameSpace::indexOf(id)];
        entry.space = new NameSpace(scope, nullptr);
        entry.space->functionID = id;
        entry.start = here();
        scope->functionAddressData[NameSpace::indexOf(id)] = entry.start;
        for (int i = 0; i < numArgs; i++) {
            NameSpace::Argument argument;
            argument.id = variable(entry.space);
            if (parameters) parameters[i] = argument.id;
            emit({OP_POPVAR, argument.id});
            entry.arguments.append(std::move(argument));
        }
        return id;
    }
    void endFunction(int id) {
        NameSpace *scope = interpreter->nameSpaces[NameSpace::scopeOf(id)];
        scope->functions[NameSpace::indexOf(id)].end = here();
    }

    // One run; answers the description of its result.
    StringStack<256> run(int address) {
        interpreter->machine->run(address, context);
        return context->stack->pop().getTypeInfo();
    }

};

// while (i < LOOPS) { body; i = i + 1; } around a body, as compiled;
// answers the loop's entry.
int countedLoop(Program &p, int i, const std::function<void()> &body, int result) {
    const int start = p.emit({OP_PUSHCONST, p.constant(0), OP_POPVAR, i});
    const int top = p.emit({OP_PUSHVAR, i, OP_LTC, p.constant(LOOPS), OP_JZ, 0});
    body();
    p.emit({OP_PUSHVAR, i, OP_ADDC, p.constant(1), OP_POPVAR, i, OP_JMP, top});
    p.patch(top + 5, p.here());
    p.emit({OP_PUSHVAR, result, OP_RET});
    return start;
}

// One workload: emits its whole program (functions first) and answers the
// entry of its main code.
using Workload = std::function<int(Program &)>;

// Runs the workload as compiled and as optimised, alternating, and reports
// both times per loop pass and the speedup.
void measureGain(benchmark::State &state, const Workload &workload) {
    Program p;
    // Each program is entered through a jump at its first word, which stays
    // where it is while the optimizer moves the code after it.
    const int compiled = p.emit({OP_JMP, 0});
    p.patch(compiled + 1, workload(p));
    const int optimised = p.emit({OP_JMP, 0});
    p.patch(optimised + 1, workload(p));
    p.interpreter->optimizer->optimize(optimised);
    // Both forms must compute the same before their times mean anything.
    try {
        const StringStack<256> expected = p.run(compiled);
        const StringStack<256> actual = p.run(optimised);
        if (strcmp(expected.get(), actual.get()) != 0) {
            fprintf(stderr, "compiled: %s, optimised: %s\n", expected.get(), actual.get());
            state.SkipWithError("the optimised program computes something else");
            return;
        }
    } catch (const char *message) {
        fprintf(stderr, "%s", message);
        state.SkipWithError("the program failed");
        return;
    }
    double compiledTime = 0, optimisedTime = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        p.run(compiled);
        const auto t1 = Clock::now();
        p.run(optimised);
        const auto t2 = Clock::now();
        compiledTime += std::chrono::duration<double, std::nano>(t1 - t0).count();
        optimisedTime += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double passes = static_cast<double>(state.iterations()) * LOOPS;
    state.counters["compiled_ns"] = compiledTime / passes;
    state.counters["optimised_ns"] = optimisedTime / passes;
    state.counters["speedup"] = optimisedTime > 0 ? compiledTime / optimisedTime : 0;
}

// sum = sum + i * 3 - 1.
void BM_GainArithmeticLoop(benchmark::State &state) {
    measureGain(state, [](Program &p) {
        const int i = p.variable(), sum = p.variable();
        return countedLoop(p, i, [&] {
            p.emit({OP_PUSHVAR, sum, OP_PUSHVAR, i, OP_PUSHCONST, p.constant(3), OP_MUL, OP_ADD, OP_PUSHCONST,
                    p.constant(1), OP_SUB, OP_POPVAR, sum});
        }, sum);
    });
}
BENCHMARK(BM_GainArithmeticLoop);

// if (i < half) a = a + 1; else b = b + 1;
void BM_GainCompareAndBranch(benchmark::State &state) {
    measureGain(state, [](Program &p) {
        const int i = p.variable(), half = p.variable(), a = p.variable(), b = p.variable();
        return countedLoop(p, i, [&] {
            const int branch = p.emit({OP_PUSHVAR, i, OP_PUSHVAR, half, OP_LT, OP_JZ, 0});
            p.emit({OP_PUSHVAR, a, OP_PUSHCONST, p.constant(1), OP_ADD, OP_POPVAR, a});
            const int skip = p.emit({OP_JMP, 0});
            p.patch(branch + 6, p.here());
            p.emit({OP_PUSHVAR, b, OP_PUSHCONST, p.constant(1), OP_ADD, OP_POPVAR, b});
            p.patch(skip + 1, p.here());
        }, a);
    });
}
BENCHMARK(BM_GainCompareAndBranch);

// set(get() + 1) with get() { return g; } and set(v) { g = v; }.
void BM_GainGetterAndSetter(benchmark::State &state) {
    measureGain(state, [](Program &p) {
        const int g = p.variable(), i = p.variable();
        const int get = p.function(p.global, 0);
        p.emit({OP_PUSHVAR, g, OP_RET, OP_PUSHCONST, p.constant(0), OP_RET});
        p.endFunction(get);
        int v = 0;
        const int set = p.function(p.global, 1, &v);
        p.emit({OP_PUSHVAR, v, OP_POPVAR, g, OP_PUSHCONST, p.constant(0), OP_RET});
        p.endFunction(set);
        return countedLoop(p, i, [&] {
            p.emit({OP_CALLF, get, OP_PUSHCONST, p.constant(1), OP_ADD, OP_CALLF, set, OP_POP});
        }, g);
    });
}
BENCHMARK(BM_GainGetterAndSetter);

// total = total + o.value() + o.next() on an object: a getter of a member
// and a method called through the virtual form that no class overrides.
void BM_GainMethodCalls(benchmark::State &state) {
    measureGain(state, [](Program &p) {
        char name[32];
        snprintf(name, sizeof name, "C%d", p.names++);
        const int c = p.global->addClass(name);
        NameSpace *body = p.global->classes[NameSpace::indexOf(c)].space = new NameSpace(p.global, name);
        body->classID = c;
        const int member = p.variable(body);
        const int value = p.function(body, 0);
        p.emit({OP_PUSHVAR, member, OP_RET, OP_PUSHCONST, p.constant(0), OP_RET});
        p.endFunction(value);
        const int next = p.function(body, 0);
        p.emit({OP_PUSHVAR, member, OP_ADDC, p.constant(1), OP_POPVAR, member, OP_PUSHVAR, member, OP_RET});
        p.endFunction(next);
        UserClass *record = p.interpreter->get_user_class(c);
        record->finish();
        const int object = p.variable(), total = p.variable(), i = p.variable();
        // The object is made when the program runs, as scripts make theirs:
        // it takes the class's method addresses as they are then.
        const int entry = p.emit({OP_CALLUCC, c, 0, OP_POPVAR, object, OP_JMP, 0});
        p.patch(entry + 6, countedLoop(p, i, [&] {
            p.emit({OP_PUSHVAR, total, OP_PUSHVAR, object, OP_CALLUCF, c, value, 0, OP_LEAVEOBJECTKEEP, c, OP_ADD,
                    OP_PUSHVAR, object, OP_CALLUCFV, c, next, 0, OP_LEAVEOBJECTKEEP, c, OP_ADD, OP_POPVAR, total});
        }, total));
        return entry;
    });
}
BENCHMARK(BM_GainMethodCalls);

// sum = sum + a[i & 63] + a[5].
void BM_GainArrayReads(benchmark::State &state) {
    measureGain(state, [](Program &p) {
        const int a = p.array(64), i = p.variable(), sum = p.variable();
        return countedLoop(p, i, [&] {
            p.emit({OP_PUSHVAR, sum, OP_PUSHVAR, i, OP_PUSHCONST, p.constant(63), OP_BAND, OP_ARRAYGET, a, OP_ADD,
                    OP_PUSHCONST, p.constant(5), OP_ARRAYGET, a, OP_ADD, OP_POPVAR, sum});
        }, sum);
    });
}
BENCHMARK(BM_GainArrayReads);

// N statement lines of the global code, four kinds in turn.
void BM_OptimizeProgram(benchmark::State &state) {
    Program p;
    const int a = p.variable(), b = p.variable(), c = p.variable(), d = p.variable(), i = p.variable();
    const int arr = p.array(4);
    const int k1 = p.constant(1), k2 = p.constant(2), k3 = p.constant(3), k4 = p.constant(4);
    for (int line = 0; line < state.range(0); line++) {
        switch (line % 4) {
            case 0:  // c = a * 2 + b - 3;
                p.emit({OP_PUSHVAR, a, OP_PUSHCONST, k2, OP_MUL, OP_PUSHVAR, b, OP_ADD, OP_PUSHCONST, k3, OP_SUB,
                        OP_POPVAR, c});
                break;
            case 1: {  // if (a < b) c = 1;
                const int branch = p.emit({OP_PUSHVAR, a, OP_PUSHVAR, b, OP_LT, OP_JZ, 0});
                p.emit({OP_PUSHCONST, k1, OP_POPVAR, c});
                p.patch(branch + 6, p.here());
                break;
            }
            case 2:  // d = 2 * 3 + 4;
                p.emit({OP_PUSHCONST, k2, OP_PUSHCONST, k3, OP_MUL, OP_PUSHCONST, k4, OP_ADD, OP_POPVAR, d});
                break;
            default:  // arr[i] = c;
                p.emit({OP_PUSHVAR, c, OP_PUSHVAR, i, OP_ARRAYSET, arr});
                break;
        }
    }
    p.emit({OP_RET0});
    const Vector<int> compiled = p.interpreter->code;
    for (auto _ : state) {
        state.PauseTiming();
        p.interpreter->code = compiled;
        state.ResumeTiming();
        p.interpreter->optimizer->optimize(0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeProgram)->RangeMultiplier(2)->Range(12500, 50000)->Complexity(benchmark::oN);

}  // namespace

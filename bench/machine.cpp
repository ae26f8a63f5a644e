// The execution loop on hand-assembled programs: a counted loop of adds and
// branches as the compiler writes it and as the optimizer fuses it, int and
// float arithmetic, string building, array access, calls of a small function
// and recursive calls (each call of a running function spills its locals).
// Every program loops LOOPS times inside one run; items are loop passes.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Opcodes.h"
#include "script/values/UserArray.h"
#include "bench/support/AssembledProgram.h"
// The operations these programs never reach, whose owners are not built yet.
#include "tests/script/runtime/support/MachineDoubles.h"

using namespace Orvanel;

namespace {

constexpr int LOOPS = 1000;

// The shared setup and, on top, functions and a run.
class Program : public OrvanelBench::AssembledProgram {
public:
    // A function of one parameter; its body starts by popping it.
    int function(int &parameter) {
        char name[32];
        snprintf(name, sizeof name, "f%d", names++);
        const int id = global->addFunction(name, 1);
        NameSpace::FunctionEntry &entry = global->functions[NameSpace::indexOf(id)];
        entry.space = new NameSpace(global, nullptr);
        NameSpace::Argument argument;
        argument.id = parameter = variable(entry.space);
        entry.arguments.append(std::move(argument));
        global->functionAddressData[NameSpace::indexOf(id)] = emit({OP_POPVAR, parameter});
        return id;
    }

    // One run of the program; its result is dropped.
    void run(int address) {
        interpreter->machine->run(address, context);
        context->stack->pop();
    }

};

void runLoops(benchmark::State &state, Program &program, int address) {
    for (auto _ : state) program.run(address);
    state.SetItemsProcessed(state.iterations() * LOOPS);
}

// i = 0; sum = 0; do { sum = sum + i; i = i + 1; } while (i < LOOPS), in the
// stack forms that the compiler emits.
void BM_LoopStackForms(benchmark::State &state) {
    Program p;
    const int i = p.variable(), sum = p.variable(), zero = p.constant(0), one = p.constant(1);
    const int start = p.emit({OP_PUSHCONST, zero, OP_POPVAR, i, OP_PUSHCONST, zero, OP_POPVAR, sum});
    const int loop = p.emit({OP_PUSHVAR, sum, OP_PUSHVAR, i, OP_ADD, OP_POPVAR, sum, OP_PUSHVAR, i, OP_PUSHCONST,
                             one, OP_ADD, OP_POPVAR, i, OP_PUSHVAR, i, OP_PUSHCONST, p.constant(LOOPS), OP_LT,
                             OP_JNZ, 0});
    p.interpreter->code[p.here() - 1] = loop;
    p.emit({OP_PUSHVAR, sum, OP_RET});
    runLoops(state, p, start);
}
BENCHMARK(BM_LoopStackForms);

// The same loop in the fused forms that the optimizer makes of it.
void BM_LoopFusedForms(benchmark::State &state) {
    Program p;
    const int i = p.variable(), sum = p.variable(), zero = p.constant(0);
    const int start = p.emit({OP_SETVARCONST, i, zero, OP_SETVARCONST, sum, zero});
    const int loop = p.emit({OP_PUSHVAR, sum, OP_ADDV, i, OP_POPVAR, sum, OP_INCVAR, i, OP_JLTVC, i,
                             p.constant(LOOPS), 0});
    p.interpreter->code[p.here() - 1] = loop;
    p.emit({OP_PUSHVAR, sum, OP_RET});
    runLoops(state, p, start);
}
BENCHMARK(BM_LoopFusedForms);

// x = x * 1.0001 + 0.5 in floats, counted by forloopc.
void BM_FloatArithmetic(benchmark::State &state) {
    Program p;
    const int i = p.variable(), x = p.variable();
    Variable factor, offset, zero;
    factor.setFloat(1.0001f);
    offset.setFloat(0.5f);
    zero.setFloat(0);
    const int start = p.emit({OP_SETVARCONST, i, p.constant(0), OP_SETVARCONST, x, p.constant(zero)});
    const int loop = p.emit({OP_MULVC, x, p.constant(factor), OP_ADDC, p.constant(offset), OP_POPVAR, x});
    p.emit({OP_FORLOOPC, i, p.constant(LOOPS), -1, loop, OP_PUSHVAR, x, OP_RET});
    runLoops(state, p, start);
}
BENCHMARK(BM_FloatArithmetic);

// A short text joined from two constants and stored, each pass.
void BM_StringBuilding(benchmark::State &state) {
    Program p;
    const int i = p.variable(), text = p.variable();
    Variable left, right;
    left.setString("machine ");
    right.setString("text");
    const int start = p.emit({OP_SETVARCONST, i, p.constant(0)});
    const int loop = p.emit({OP_ADDCV, p.constant(left), text, OP_POP, OP_PUSHCONST, p.constant(left), OP_ADDC,
                             p.constant(right), OP_POPVAR, text});
    p.emit({OP_FORLOOPC, i, p.constant(LOOPS), -1, loop, OP_PUSHVAR, text, OP_RET});
    runLoops(state, p, start);
}
BENCHMARK(BM_StringBuilding);

// a[i & 63] = a[i & 63] + i over a vector array of 64 ints.
void BM_ArrayAccess(benchmark::State &state) {
    Program p;
    const int i = p.variable(), slot = p.variable();
    const int a = p.global->addArray(Variable::INT, -1, "a");
    p.interpreter->userArrays[p.interpreter->nameSpaceArrays[NameSpace::scopeOf(a)][NameSpace::indexOf(a)]]->constructor(64);
    const int start = p.emit({OP_SETVARCONST, i, p.constant(0)});
    const int loop = p.emit({OP_BANDVC, i, p.constant(63), OP_POPVAR, slot, OP_PUSHARRAYVAR, a, slot, OP_ADDV, i,
                             OP_POPARRAYVAR, a, slot});
    p.emit({OP_FORLOOPC, i, p.constant(LOOPS), -1, loop, OP_PUSHCONST, p.constant(0), OP_RET});
    runLoops(state, p, start);
}
BENCHMARK(BM_ArrayAccess);

// x = f(x) with f(a) = a + 1: one frame call and return per pass.
void BM_Calls(benchmark::State &state) {
    Program p;
    int parameter = 0;
    const int f = p.function(parameter);
    p.emit({OP_PUSHVAR, parameter, OP_ADDC, p.constant(1), OP_RET});
    const int i = p.variable(), x = p.variable();
    const int start = p.emit({OP_SETVARCONST, i, p.constant(0), OP_SETVARCONST, x, p.constant(0)});
    const int loop = p.emit({OP_PUSHVAR, x, OP_CALLF, f, OP_POPVAR, x});
    p.emit({OP_FORLOOPC, i, p.constant(LOOPS), -1, loop, OP_PUSHVAR, x, OP_RET});
    runLoops(state, p, start);
}
BENCHMARK(BM_Calls);

// fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2); every inner call spills.
void BM_RecursiveCalls(benchmark::State &state) {
    Program p;
    int n = 0;
    const int fib = p.function(n);
    p.emit({OP_JGEVC, n, p.constant(2), 0});
    p.interpreter->code[p.here() - 1] = p.here() + 3;
    p.emit({OP_PUSHVAR, n, OP_RET});
    p.emit({OP_PUSHVAR, n, OP_SUBC, p.constant(1), OP_CALLF, fib, OP_PUSHVAR, n, OP_SUBC, p.constant(2), OP_CALLF,
            fib, OP_ADD, OP_RET});
    const int start = p.emit({OP_PUSHCONST, p.constant(15), OP_CALLF, fib, OP_RET});
    for (auto _ : state) p.run(start);
    // fib(15) makes 1973 calls.
    state.SetItemsProcessed(state.iterations() * 1973);
}
BENCHMARK(BM_RecursiveCalls);

}  // namespace

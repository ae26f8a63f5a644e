// Calls chosen at run time against their compiled forms: a script function
// called directly, by name and by id; the life of one script thread step
// (start, swap of the locals in and out, kill); and a run-time expression
// answered from the constant pool against one that runs the machine. The
// call programs loop LOOPS times inside one run; items are calls.
#include <benchmark/benchmark.h>

#include <initializer_list>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/UserThread.h"
#include "bench/support/AssembledProgram.h"

using namespace Orvanel;

namespace {

constexpr int LOOPS = 1000;
constexpr int LOCALS = 4;

// A bound Interpreter with a global scope and one function identity(x) that
// has a few more locals, as thread functions do.
class Program : public OrvanelBench::AssembledProgram {
public:
    Program() {
        function = global->addFunction("identity", 1);
        NameSpace::FunctionEntry &entry = global->functions[NameSpace::indexOf(function)];
        entry.space = new NameSpace(global, nullptr);
        NameSpace::Argument argument;
        argument.id = entry.space->addVariable(Variable::INT, -1, "x");
        entry.arguments.append(std::move(argument));
        for (int i = 0; i < LOCALS; i++) entry.space->addVariable(Variable::INT, -1, ("local" + std::to_string(i)).c_str());
        entry.start = emit({OP_POPVAR, entry.arguments[0].id, OP_PUSHVAR, entry.arguments[0].id, OP_RET});
        global->functionAddressData[NameSpace::indexOf(function)] = entry.start;
        counter = global->addVariable(Variable::INT, -1, "counter");
    }
    using AssembledProgram::constant;
    int constant(const char *text) {
        Variable v;
        v.setString(text);
        return constant(v);
    }
    // A loop of LOOPS calls, each pushing 7 and the words of `call`, whose
    // result is dropped.
    int loop(std::initializer_list<int> call) {
        const int start = emit({OP_SETVARCONST, counter, constant(0)});
        const int body = emit({OP_PUSHCONST, constant(7)});
        for (int word : call) interpreter->emit(word);
        emit({OP_POP, OP_INCVAR, counter, OP_JLTVC, counter, constant(LOOPS), body, OP_PUSHCONST, constant(0), OP_RET});
        return start;
    }
    void run(benchmark::State &state, int address) {
        for (auto _ : state) {
            interpreter->machine->run(address, context);
            context->stack->pop();
        }
        state.SetItemsProcessed(state.iterations() * LOOPS);
    }

    int function;
    int counter;
};

void BM_CallDirect(benchmark::State &state) {
    Program program;
    program.run(state, program.loop({OP_CALLF, program.function}));
}
BENCHMARK(BM_CallDirect);

void BM_CallByName(benchmark::State &state) {
    Program program;
    program.run(state, program.loop({OP_PUSHCONST, program.constant("identity"), OP_CALLFD, program.global->id, 1}));
}
BENCHMARK(BM_CallByName);

void BM_CallById(benchmark::State &state) {
    Program program;
    program.run(state, program.loop({OP_PUSHCONST, program.constant(program.function + 1), OP_CALLFD,
                                     program.global->id, 1}));
}
BENCHMARK(BM_CallById);

// One thread's whole life: made from its argument, one step with its
// locals swapped in and out, then killed.
void BM_ThreadStep(benchmark::State &state) {
    Program program;
    Interpreter &interpreter = *program.interpreter;
    for (auto _ : state) {
        program.context->stack->push().setInt(7);
        const int index = interpreter.addUserThread(new UserThread(program.function, *program.context->stack));
        benchmark::DoNotOptimize(interpreter.userThreads[index]->run(index, program.context));
        interpreter.killThread(index);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreadStep);

void runExpression(benchmark::State &state, const char *text) {
    Program program;
    const int id = program.interpreter->addExpression(text, 0);
    for (auto _ : state) benchmark::DoNotOptimize(program.interpreter->runExpression(id));
    state.SetItemsProcessed(state.iterations());
}
void BM_ExpressionConstant(benchmark::State &state) { runExpression(state, "1 + 2"); }
BENCHMARK(BM_ExpressionConstant);
void BM_ExpressionOnTheMachine(benchmark::State &state) { runExpression(state, "#pragma no_optimize\n1 + 2"); }
BENCHMARK(BM_ExpressionOnTheMachine);

}  // namespace

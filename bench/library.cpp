// The formatter, the scanner and the conversion built-ins, in calls per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "script/binding/ExternFunction.h"
#include "script/library/BuiltinConversions.h"
#include "script/library/FormatFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/values/UserArray.h"
#include "script/values/Variable.h"

using namespace Orvanel;

namespace {

// An Interpreter bound to the benchmark's thread for the whole run.
struct Bound {
    // The body runs once the interpreter member is built and the destructor runs before that
    // member is destroyed, so the context is entered and left on a live object.
    Bound() { interpreter.enterContext(); }
    ~Bound() { interpreter.leaveContext(); }
    Interpreter interpreter;
};

// The arguments are pushed last to first, which leaves the text for %s on top of the stack when
// the formatter starts and the character for %c at the bottom.
void formatFiveConversions(benchmark::State &state) {
    Bound bound;
    VariableStack &stack = bound.interpreter.stack;
    Variable text, number, real, wide, ch;
    text.setString("name");
    number.setInt(42);
    real.setDouble(3.25);
    wide.setLong(5000000000LL);
    // Five thousand million does not fit in 32 bits, so %ld has to carry a 64-bit value.
    ch.setInt('x');
    for (auto _ : state) {
        stack.push(ch);
        stack.push(wide);
        stack.push(real);
        stack.push(number);
        stack.push(text);
        StringStack<256> result = InterpreterFormatFunction(&bound.interpreter, "%s=%d (%.2f) %ld %c");
        benchmark::DoNotOptimize(result.get());
    }
    state.SetItemsProcessed(state.iterations());
}

// Both sizes exceed the width of 10, so %-10s adds no padding. At 16 the result has 2 * 16 + 5 =
// 37 characters, and at 4096 it has 8197, far past the 256 in the type of the result.
void formatLongTexts(benchmark::State &state) {
    Bound bound;
    VariableStack &stack = bound.interpreter.stack;
    const std::string big(static_cast<size_t>(state.range(0)), 'x');
    Variable text;
    text.setString(big.c_str());
    for (auto _ : state) {
        stack.push(text);
        stack.push(text);
        StringStack<256> result = InterpreterFormatFunction(&bound.interpreter, "[%s] [%-10s]");
        benchmark::DoNotOptimize(result.get());
    }
    // Counts the two copies of the text only, not the five literal characters.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

// The scanner is given the array by its id, so the array is registered once, before the timing,
// and serves every pass.
void scanFiveFields(benchmark::State &state) {
    Bound bound;
    UserArray *array = new UserArray();
    array->constructor(0);
    const int id = bound.interpreter.addUserArray(array);
    Variable result;
    for (auto _ : state) {
        Builtin::sscanf(result, "12 word 3.5 0x1F -7", "%d %s %f %d %i", id);
        benchmark::DoNotOptimize(result.scalar.i);
    }
    state.SetItemsProcessed(state.iterations());
    delete array;
    // The array was deleted by hand just above, so its slot is cleared before bound goes out of
    // scope; otherwise the interpreter would still hold a dangling pointer.
    bound.interpreter.userArrays[id] = nullptr;
}

// One conversion through its adapter, the way a script call runs it.
template <class Fn>
void conversion(benchmark::State &state, Fn function, const Variable &argument) {
    Bound bound;
    VariableStack &stack = bound.interpreter.stack;
    // Built once, outside the loop, so that a pass costs a push, the adapter's run and a pop of
    // the result.
    std::unique_ptr<ExternFunctionBase> adapter(createExternRetFunction(function));
    for (auto _ : state) {
        stack.push(argument);
        adapter->run(&bound.interpreter, stack);
        benchmark::DoNotOptimize(stack.pop().scalar.i);
    }
    state.SetItemsProcessed(state.iterations());
}

void intOfDouble(benchmark::State &state) {
    Variable v;
    v.setDouble(3.75);
    conversion(state, &Builtin::intOf, v);
}
void floatOfString(benchmark::State &state) {
    Variable v;
    // Sign, fraction and exponent in one text; the value is -125.
    v.setString("-12.5e1");
    conversion(state, &Builtin::floatOf, v);
}
void stringOfVec3(benchmark::State &state) {
    Variable v;
    Math::vec3 value;
    value.x = 1.5f, value.y = -2.0f, value.z = 0.25f;
    v.setVec3(value);
    conversion(state, &Builtin::stringOf, v);
}
void stringOfInt(benchmark::State &state) {
    Variable v;
    v.setInt(-123456);
    conversion(state, &Builtin::stringOf, v);
}

}  // namespace

BENCHMARK(formatFiveConversions);
BENCHMARK(formatLongTexts)->Arg(16)->Arg(4096);
BENCHMARK(scanFiveFields);
BENCHMARK(intOfDouble);
BENCHMARK(floatOfString);
BENCHMARK(stringOfVec3);
BENCHMARK(stringOfInt);

// Random programs in the forms the compiler writes (expressions on the
// stack, stores, conditions with jz and jnz, branches around else parts,
// counted loops, calls of built-ins and of small script functions), each run on the real machine as compiled and after
// optimize: the result or the error text and every variable must agree.
// Operands mix ints, longs, floats, vectors and strings, so comparisons
// meet NaN, vectors and unrelated types, and many operations fail.
#include <cmath>
#include <limits>
#include <random>

#include "tests/script/runtime/support/OptimizerFixture.h"

namespace MachineTest {
namespace {

using Words = std::vector<int>;

class OptimizerDifferential : public OptimizerFixture {
protected:
    static constexpr int NUM_VARIABLES = 5;

    OptimizerDifferential() : random(20261212) {
        Variable longSeven, nan, half, empty;
        longSeven.setLong(7);
        nan.setFloat(std::numeric_limits<float>::quiet_NaN());
        half.setFloat(0.5f);
        pool = {intValue(0), intValue(1), intValue(2),       intValue(-3),     longSeven,
                half,        nan,         floatValue(2.5f),  vec3Value(1, 5, 0), vec3Value(2, 3, 1),
                stringValue("ab"), stringValue("")};
        for (const Variable &value : pool) constants.push_back(constant(value));
        for (int i = 0; i < NUM_VARIABLES; i++) variables.push_back(variable(intValue(0)));
        for (const char *name : {"int", "float", "string"}) builtins.push_back(builtin(name, 1));
        builtins.push_back(builtin("vec2", 2));
        builtins.push_back(builtin("is_int", 1));
        for (int i = 0; i < 3; i++) counters.push_back(variable(intValue(0)));
        table = array(4);
        defineFunctions();
    }

    // Small functions before every program, compiled and then optimised as a
    // load would: a getter, a constant, a setter, array access, and a
    // function that forwards to one that computes. Optimised programs inline
    // the trivial ones.
    void defineFunctions() {
        const int start = here();
        getter = function();
        body(getter);
        emit({OP_PUSHVAR, variables[0], OP_RET});
        constantFunction = function();
        body(constantFunction);
        emit({OP_PUSHCONST, constants[3], OP_RET});
        setter = function({0});
        body(setter);
        emit({OP_PUSHVAR, parameter(setter, 0), OP_POPVAR, variables[1], OP_PUSHCONST, constants[0], OP_RET});
        arrayGet = function({0});
        body(arrayGet);
        emit({OP_PUSHVAR, parameter(arrayGet, 0), OP_ARRAYGET, table, OP_RET});
        arraySet = function({0, 0});
        body(arraySet);
        emit({OP_PUSHVAR, parameter(arraySet, 1), OP_PUSHVAR, parameter(arraySet, 0), OP_ARRAYSET, table, OP_RET0});
        const int negate = function({0});
        body(negate);
        emit({OP_PUSHVAR, parameter(negate, 0), OP_NEG, OP_RET});
        forward = function({0});
        body(forward);
        emit({OP_PUSHVAR, parameter(forward, 0), OP_CALLF, negate, OP_RET, OP_PUSHCONST, constants[0], OP_RET});
        functionOf(forward).end = here();
        emit({OP_RET0});  // the end of the code, as a load appends it
        optimizer().optimize(start);
        EXPECT_EQ(listing(Words(code().begin() + functionOf(forward).start, code().begin() + functionOf(forward).end)),
                  "callf " + std::to_string(negate) + "; ret");
    }

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    void push() {
        switch (pick(8)) {
            case 0: emit({OP_CALLF, pick(2) ? getter : constantFunction}); return;
            case 1: emit({OP_PUSHCONST, constants[pick(4)], OP_CALLF, pick(2) ? arrayGet : forward}); return;
            case 2:
            case 3:
            case 4: emit({OP_PUSHVAR, variables[pick(NUM_VARIABLES)]}); return;
            default: emit({OP_PUSHCONST, constants[pick(static_cast<int>(constants.size()))]}); return;
        }
    }
    // An expression that leaves one value.
    void expression(int depth) {
        if (depth == 0 || pick(3) == 0) return push();
        switch (pick(5)) {
            case 0:
            case 1: {
                static const int binary[] = {OP_MUL, OP_DIV, OP_MOD, OP_ADD, OP_SUB, OP_SHL, OP_SHR, OP_BAND,
                                             OP_BXOR, OP_BOR, OP_EQ, OP_NE, OP_LE, OP_GE, OP_LT, OP_GT};
                expression(depth - 1);
                expression(depth - 1);
                emit({binary[pick(16)]});
                return;
            }
            case 2:
                expression(depth - 1);
                emit({OP_NOT + pick(5)});
                return;
            case 3: {
                const int index = pick(static_cast<int>(builtins.size()));
                const int count = interpreter.externFunctions[builtins[index]].function->get_num_args();
                for (int i = 0; i < count; i++) expression(depth - 1);
                emit({OP_CALLEF, builtins[index]});
                return;
            }
            default:
                // A constant operand, as the compiler fuses them.
                expression(depth - 1);
                emit({OP_ADDC + pick(2), constants[pick(4)]});
                return;
        }
    }
    void store() {
        expression(3);
        emit({OP_POPVAR, variables[pick(NUM_VARIABLES)]});
    }
    void statement(int depth) {
        switch (depth > 0 ? pick(8) : pick(3)) {
            case 0: store(); return;
            case 1:
                expression(2);
                emit({OP_CALLF, setter, OP_POP});
                return;
            case 2:
                expression(2);
                emit({OP_PUSHCONST, constants[pick(4)], OP_CALLF, arraySet, OP_POP});
                return;
            case 3: {  // three passes of a loop: counter = 0; while (counter < 3)
                const int counter = counters[depth];
                const int three = constant(intValue(3)), one = constants[1];
                emit({OP_PUSHCONST, constants[0], OP_POPVAR, counter});
                const int top = emit({OP_PUSHVAR, counter, OP_PUSHCONST, three, OP_LT, OP_JZ, 0});
                statement(depth - 1);
                emit({OP_PUSHVAR, counter, OP_PUSHCONST, one, OP_ADD, OP_POPVAR, counter, OP_JMP, top});
                code()[top + 6] = here();
                return;
            }
            case 4:
                expression(2);
                emit({OP_POP});
                return;
            case 5: {  // if (condition) statement
                expression(2);
                const int jump = emit({pick(4) ? OP_JZ : OP_JNZ, 0});
                statement(depth - 1);
                code()[jump + 1] = here();
                return;
            }
            default: {  // if (condition) statement else statement
                expression(2);
                const int jump = emit({OP_JZ, 0});
                statement(depth - 1);
                const int skip = emit({OP_JMP, 0});
                code()[jump + 1] = here();
                statement(depth - 1);
                code()[skip + 1] = here();
                return;
            }
        }
    }
    // The result or the error, and every variable, of a run from start.
    std::string state(int start) {
        for (int i = 0; i < NUM_VARIABLES; i++) valueOf(variables[i]).set(pool[i * 2 % pool.size()]);
        for (int i = 0; i < 4; i++) arrayOf(table).set(intValue(i), pool[i * 3 % pool.size()]);
        std::string text = outcome(start);
        for (int id : variables) text += " | " + std::string(valueOf(id).getTypeInfo().get());
        for (int i = 0; i < 4; i++) {
            Variable element;
            arrayOf(table).get(intValue(i), element);
            text += " | " + std::string(element.getTypeInfo().get());
        }
        return text;
    }

    std::mt19937 random;
    std::vector<Variable> pool;
    std::vector<int> constants, variables, builtins, counters;
    int table = 0, getter = 0, constantFunction = 0, setter = 0, arrayGet = 0, arraySet = 0, forward = 0;
};

TEST_F(OptimizerDifferential, RandomProgramsComputeTheSameOptimised) {
    for (int index : builtins) ASSERT_GE(index, 0);
    int failures = 0, rewritten = 0;
    for (int program = 0; program < 400 && failures < 5; program++) {
        const int start = here();
        const int statements = 1 + pick(8);
        for (int i = 0; i < statements; i++) statement(2);
        expression(2);
        emit({OP_RET});
        const std::vector<int> compiled = words(start);
        const std::string expected = state(start);
        optimizer().optimize(start);
        if (words(start) != compiled) rewritten++;
        const std::string actual = state(start);
        if (actual != expected) {
            failures++;
            ADD_FAILURE() << "program " << program << "\n  compiled:  " << listing(compiled)
                          << "\n  optimised: " << listingFrom(start) << "\n  expected: " << expected
                          << "\n  actual:   " << actual;
        }
    }
    EXPECT_GT(rewritten, 300) << "most programs give the optimizer something to do";
}

}  // namespace
}  // namespace MachineTest

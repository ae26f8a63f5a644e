#pragma once
// Shared fixture of the machine tests: a real Interpreter bound to the test's
// thread, with a global scope, and helpers that hand-assemble code into its
// code vector, declare variables, arrays and script functions, and run the
// real machine. Include this header in exactly one source of a program (it
// includes the doubles, which define functions).
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Opcodes.h"
#include "script/values/UserArray.h"
#include "tests/script/runtime/support/MachineDoubles.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace MachineTest {

using namespace Orvanel;

// The shared value builders and throw capture, under the names these tests use.
inline constexpr auto intValue = &ScriptTest::I;
inline constexpr auto floatValue = &ScriptTest::F;
inline constexpr auto vec2Value = &ScriptTest::V2;
inline constexpr auto vec3Value = &ScriptTest::V3;
inline constexpr auto stringValue = &ScriptTest::S;
using ScriptTest::thrown;

class MachineFixture : public ::testing::Test {
protected:
    MachineFixture() {
        // The double's scope slot would shift every id by one.
        interpreter.clearScopes();
        global = new NameSpace(nullptr, nullptr);
        interpreter.globalNameSpace = global;
        context = Interpreter::get_context();
        doubles = Doubles();
    }
    // The Interpreter deletes the scope tree and the arrays it declared.
    ~MachineFixture() override { doubles = Doubles(); }

    // Code: the address of the next word, and words appended one by one.
    // (The double's own `code` member hides the code vector.)
    Vector<int> &code() { return static_cast<Interpreter &>(interpreter).code; }
    int here() { return code().size(); }
    int emit(std::initializer_list<int> words) {
        int address = here();
        for (int word : words) interpreter.emit(word);
        return address;
    }
    int constant(const Variable &value) { return interpreter.internConstant(value); }

    // A global variable with an initial value: its symbol id.
    int variable(const Variable &value, NameSpace *scope = nullptr) {
        scope = scope ? scope : global;
        int id = scope->addVariable(Variable::INT, -1, ("v" + std::to_string(names++)).c_str());
        valueOf(id).set(value);
        return id;
    }
    Variable &valueOf(int id) {
        return interpreter.nameSpaceVariables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
    }
    // A global array constructed with size (-1 for a map): its symbol id.
    int array(int size, NameSpace *scope = nullptr) {
        scope = scope ? scope : global;
        int id = scope->addArray(Variable::INT, -1, ("a" + std::to_string(names++)).c_str());
        arrayOf(id).constructor(size);
        return id;
    }
    int arrayID(int id) { return interpreter.nameSpaceArrays[NameSpace::scopeOf(id)][NameSpace::indexOf(id)]; }
    UserArray &arrayOf(int id) { return *interpreter.userArrays[arrayID(id)]; }

    // A script function of the global scope with one parameter variable per
    // entry of `references` (1 marks a by-reference parameter) in its own
    // scope. Its body is assembled later at `entry`; its symbol id is
    // returned.
    int function(std::initializer_list<int> references = {}) {
        int id = global->addFunction(("f" + std::to_string(names++)).c_str(), static_cast<int>(references.size()));
        NameSpace::FunctionEntry &entry = functionOf(id);
        entry.space = new NameSpace(global, nullptr);
        entry.space->functionID = id;
        for (int reference : references) {
            NameSpace::Argument argument;
            argument.reference = static_cast<uint8_t>(reference);
            argument.id = variable(Variable(), entry.space);
            entry.arguments.append(std::move(argument));
        }
        return id;
    }
    NameSpace::FunctionEntry &functionOf(int id) {
        return interpreter.nameSpaces[NameSpace::scopeOf(id)]->functions[NameSpace::indexOf(id)];
    }
    int parameter(int function, int index) { return functionOf(function).arguments[index].id; }
    // Sets the entry address of a function, and emits the prologue that pops
    // its parameters first parameter first, as compiled code does.
    int body(int function) {
        int address = here();
        NameSpace *scope = interpreter.nameSpaces[NameSpace::scopeOf(function)];
        scope->functionAddressData[NameSpace::indexOf(function)] = address;
        functionOf(function).start = address;
        for (const NameSpace::Argument &argument : functionOf(function).arguments) emit({OP_POPVAR, argument.id});
        return address;
    }

    // Runs the real machine from address on the test thread's context.
    void run(int address) { interpreter.machine->run(address, context); }
    VariableStack &stack() { return *context->stack; }
    int top() { return stack().getTop(); }
    // The top value's description, and popping it.
    std::string topInfo() { return stack().top().getTypeInfo().get(); }
    Variable popValue() { return Variable(stack().pop()); }

    TestDouble::ArrayInterpreter interpreter;
    TestDouble::Binding binding{&interpreter};
    NameSpace *global = nullptr;
    ExecutionContext *context = nullptr;
    int names = 0;
};

}  // namespace MachineTest

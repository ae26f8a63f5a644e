#pragma once
// Fixture of the tests that run hand-assembled code through the real
// machine with the real handlers of run-time named calls and object calls:
// script classes with methods, native functions that record what they
// popped, and a native class record that serves its constructor and
// function tables. Include in exactly one source of a program.
#include <string>
#include <vector>

#define ORVANEL_TEST_REAL_NAMED_CALLS
#define ORVANEL_TEST_REAL_USER_CALLS
#include "script/runtime/UserThread.h"
#include "tests/script/runtime/support/MachineFixture.h"

namespace MachineTest {

// A native function of numArgs parameters and a default text: pops what the
// context says the call pushed (numArgs when the compiler matched it), logs
// it first argument first, and pushes the count it popped.
class CountingFunction : public ExternFunctionBase {
public:
    CountingFunction(int numArgs, const char *defaults, std::vector<std::string> *log)
        : numArgs(numArgs), defaults(defaults), log(log) {}
    ExternFunctionBase *clone() const override { return new CountingFunction(numArgs, defaults.get(), log); }
    ExternTypeId get_result_type() const override { return ExternTypeId{0, "int"}; }
    int get_num_args() const override { return numArgs; }
    const String &get_defaults() const override { return defaults; }
    void run(Interpreter *, VariableStack &stack) override {
        const int pushed = Interpreter::get_context()->numArgs;
        const int count = pushed == -1 ? numArgs : pushed;
        std::string entry = "native";
        for (int i = 0; i < count; i++) entry += std::string(" ") + stack.pop().getTypeInfo().get();
        log->push_back(entry);
        stack.push().setInt(count);
    }

    int numArgs;
    String defaults;
    std::vector<std::string> *log;
};

// A native class record whose constructor and function tables the run-time
// lookups can read.
class DynamicClass : public TestDouble::TestExternClass {
public:
    DynamicClass(const std::string &name, int firstId) : TestExternClass(name, {{firstId, name.c_str()}}) {}
    int get_num_constructors() const override { return static_cast<int>(constructorArgs.size()); }
    int get_constructor_num_args(int index) const override { return constructorArgs.at(index); }
    int get_num_functions() const override { return static_cast<int>(methods.size()); }
    int has_function(const char *functionName) const override {
        for (const auto &method : methods)
            if (method.first == functionName) return 1;
        return 0;
    }
    int get_function_num_args(int index) const override { return methods.at(index).second; }
    const String &get_function_defaults(int) const override {
        static const String empty;
        return empty;
    }
};

class DynamicCallFixture : public MachineFixture {
protected:
    int k(int value) { return constant(intValue(value)); }
    int k(const char *text) { return constant(stringValue(text)); }

    // Runs code that ends at depth 0 with one value and answers its description.
    std::string result(int address) {
        const int before = top();
        run(address);
        EXPECT_EQ(top(), before + 1) << "one result";
        return popValue().getTypeInfo().get();
    }
    // The error a run raises; the stack goes back to where it was.
    std::string failure(int address) {
        const int before = top();
        std::string message = thrown([&] { run(address); });
        stack().setTop(before);
        return message;
    }

    // A global vector array holding the ints: its symbol id.
    int intArray(std::initializer_list<int> values) {
        const int id = array(static_cast<int>(values.size()));
        int i = 0;
        for (int value : values) arrayOf(id).getVector()[i++].setInt(value);
        return id;
    }
    // A native function registered under name: its function id.
    int native(const char *name, int numArgs, const char *defaults = "") {
        interpreter.addExternFunction(name, new CountingFunction(numArgs, defaults, &interpreter.log));
        return ~(interpreter.externFunctions.size() - 1);
    }

    // Script classes declared in the global scope, with methods whose body
    // starts right after the prologue that pops their parameters.
    int declareClass(const char *name) {
        const int id = global->addClass(name);
        NameSpace::ClassEntry &entry = global->classes[NameSpace::indexOf(id)];
        entry.space = new NameSpace(global, name);
        entry.space->classID = id;
        return id;
    }
    UserClass *record(int classID) { return interpreter.get_user_class(classID); }
    NameSpace *classScope(int classID) { return global->classes[NameSpace::indexOf(classID)].space; }
    int method(int classID, const char *name, int numArgs) {
        NameSpace *scope = classScope(classID);
        const int id = scope->addFunction(name, numArgs);
        NameSpace::FunctionEntry &entry = functionOf(id);
        entry.space = new NameSpace(scope, nullptr);
        entry.space->functionID = id;
        for (int i = 0; i < numArgs; i++) {
            NameSpace::Argument argument;
            argument.id = variable(Variable(), entry.space);
            entry.arguments.append(std::move(argument));
        }
        body(id);
        return id;
    }
    Variable object(int classID) {
        const auto made = record(classID)->createObject();
        Variable value;
        value.setUserClass(classID, made.first, made.second);
        return value;
    }
    // A native class added to the Interpreter's tables: its record.
    DynamicClass &nativeClass(const char *name) {
        auto *record = new DynamicClass(name, 9000 + 10 * interpreter.getNumExternClasses());
        interpreter.adopt(record);
        return *record;
    }
    int classIndex(const char *name) { return interpreter.findExternClass(name); }
};

}  // namespace MachineTest

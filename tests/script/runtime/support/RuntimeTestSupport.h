#pragma once
// Small adapters and a class record for the Interpreter tests. Each logs its
// clear and its destruction into one event list, so tests can check what the
// Interpreter did to them and in which order.
//
// Includes the values' runtime double, which defines the user-class members
// that values reach: include this header in exactly one source of a program.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "script/binding/ExternAdapters.h"
#include "script/runtime/Interpreter.h"
#include "tests/script/support/ScriptTestSupport.h"
#include "tests/script/values/support/RuntimeDouble.h"

namespace Orvanel::RuntimeTest {

inline std::vector<std::string> events;

// A free function of a fixed argument count: pops its arguments and pushes
// the count.
class TestFunction : public ExternFunctionBase {
public:
    TestFunction(std::string label, int numArgs, const char *defaults = "")
        : label(std::move(label)), numArgs(numArgs), defaults(defaults) {}
    ~TestFunction() override { events.push_back("function " + label); }

    ExternFunctionBase *clone() const override { return new TestFunction(label, numArgs, defaults.get()); }
    ExternTypeId get_result_type() const override { return ExternTypeId{-1, "int"}; }
    int get_num_args() const override { return numArgs; }
    const String &get_defaults() const override { return defaults; }
    void run(Interpreter *, VariableStack &stack) override {
        stack.drop(numArgs);
        stack.push().setInt(numArgs);
    }

    std::string label;
    int numArgs;
    String defaults;
};

// An int constant.
class TestVariable : public ExternVariableBase {
public:
    TestVariable(std::string label, int value) : label(std::move(label)), value(value) {}
    ~TestVariable() override { events.push_back("variable " + label); }

    ExternVariableBase *clone() const override { return new TestVariable(label, value); }
    int is_constant() const override { return 1; }
    Variable get_value(Interpreter *) const override {
        Variable result;
        result.setInt(value);
        return result;
    }
    void push_value(Interpreter *, VariableStack &stack) override { stack.push().setInt(value); }
    void push_element(Interpreter *, VariableStack &stack) override { stack.top().setInt(value); }
    void push_swizzle(Interpreter *, VariableStack &stack, int) override { stack.push().setInt(value); }

    std::string label;
    int value;
};

// A class record that logs its clear and its deletion.
class LoggedClass : public TestDouble::TestExternClass {
public:
    LoggedClass(std::string name, int firstId)
        : TestExternClass(name, {{firstId, "T*"}, {firstId + 1, "T"}, {firstId + 2, "const T*"}, {firstId + 3, "T"}}) {}
    ~LoggedClass() override { events.push_back("delete " + name); }
    void clear() override {
        events.push_back("clear " + name + " after " + std::to_string(releases) + " releases");
        TestExternClass::clear();
    }
};

using ScriptTest::messageOf;

using ScriptTest::stderrOf;

}  // namespace Orvanel::RuntimeTest

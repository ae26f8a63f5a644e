#pragma once
// Fixture of the built-in library tests: a real Interpreter bound to the
// test's thread with its VM stack and arrays, plus helpers that build values
// and run built-ins the way the machine does.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <memory>

#include "core/OGUID.h"
#include "script/binding/ExternFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/values/UserArray.h"
#include "script/values/Variable.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel::LibraryTest {

// A quiet NaN, for the built-ins' double inputs and results.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using ScriptTest::D;
using ScriptTest::DM4;
using ScriptTest::DV2;
using ScriptTest::DV3;
using ScriptTest::DV4;
using ScriptTest::F;
using ScriptTest::G;
using ScriptTest::I;
using ScriptTest::IV2;
using ScriptTest::IV3;
using ScriptTest::IV4;
using ScriptTest::L;
using ScriptTest::M4;
using ScriptTest::Q;
using ScriptTest::S;
using ScriptTest::V2;
using ScriptTest::V3;
using ScriptTest::V4;

// The value's type-info text ("int: 5", "vec3: 1 2 3", ...), or the message
// of a call that throws, prefixed with "error: ".
inline std::string info(const Variable &value) { return value.getTypeInfo().get(); }

inline std::string outcome(const std::function<std::string()> &call) {
    try {
        return call();
    } catch (const char *message) {
        return std::string("error: ") + message;
    }
}

// Everything the call writes to standard output.
inline std::string printedOut(const std::function<void()> &call) { return ScriptTest::stdoutOf(call); }

// "5", "5L", "2.5f", "2.5d", "'text'"; the type-info text otherwise.
inline std::string describe(const Variable &v) {
    std::string text = ScriptTest::describeScalar(v);
    return text.empty() ? info(v) : text;
}

using StackFn = void (*)(Interpreter *, VariableStack &);

class LibraryTest : public testing::Test {
protected:
    LibraryTest() { world.enterContext(); }
    ~LibraryTest() override {
        for (int id : arrays) {
            delete world.userArrays[id];
            world.userArrays[id] = nullptr;
        }
        world.leaveContext();
    }

    // Pushes a guard, then the arguments so that the first one is on top.
    // Answers the top at entry.
    int pushCall(const std::vector<Variable> &args) {
        stack.clear();
        stack.push().setString("guard");
        for (auto it = args.rbegin(); it != args.rend(); ++it) stack.push(*it);
        return stack.getTop();
    }
    bool guardIntact() {
        return stack[0].getType() == Variable::STRING && std::string(stack[0].getStringSafe()) == "guard";
    }

    // Runs the adapter on the arguments (first on top, above a guard), checks
    // that the result took the last argument's slot with the guard intact,
    // and answers the result; throws what the built-in throws. Why here:
    // every family of built-in tests calls through an adapter this way.
    Variable runAdapter(ExternFunctionBase &adapter, const std::vector<Variable> &args) {
        return runAdapter(adapter, args, static_cast<int>(args.size()));
    }
    // The same for an adapter that takes numArgs values off the stack.
    Variable runAdapter(ExternFunctionBase &adapter, const std::vector<Variable> &args, int numArgs) {
        const int entry = pushCall(args);
        adapter.run(&world, stack);
        EXPECT_EQ(stack.getTop(), entry - numArgs + 1);
        EXPECT_TRUE(guardIntact());
        return stack.top();
    }
    // The same through the adapter of a built-in that returns its result.
    template <class Fn>
    Variable run(Fn function, const std::vector<Variable> &args) {
        std::unique_ptr<ExternFunctionBase> adapter(createExternRetFunction(function));
        return runAdapter(*adapter, args);
    }
    // A stack built-in with its declared argument count: it must leave one
    // value in place of its arguments. Answers the result as describe()
    // shows it, or "error: " and the message.
    std::string callStack(StackFn function, int numArgs, const std::vector<Variable> &args) {
        std::unique_ptr<ExternFunctionBase> adapter(createExternStackFunction(function, numArgs, nullptr));
        return outcome([&] { return describe(runAdapter(*adapter, args, numArgs)); });
    }

    // Arrays of the Interpreter: their ids.
    int vectorOf(std::initializer_list<Variable> values) {
        UserArray *array = new UserArray();
        array->constructor(0);
        for (const Variable &value : values) array->getVector().append(value);
        return adopt(array);
    }
    int intVector(std::initializer_list<int> values) {
        UserArray *array = new UserArray();
        array->constructor(0);
        for (int value : values) array->getVector().append(I(value));
        return adopt(array);
    }
    int mapOf(std::initializer_list<std::pair<Variable, Variable>> entries) {
        UserArray *array = new UserArray();
        array->constructor(-1);
        for (const auto &[key, value] : entries) array->map().append(key)->value.set(value);
        return adopt(array);
    }
    UserArray &array(int id) { return *world.userArrays[id]; }
    // Vector: "1 2 3"; map: "k:v k:v" in key order.
    std::string content(int id) {
        UserArray &a = array(id);
        std::string text;
        auto add = [&](const std::string &item) {
            if (!text.empty()) text += ' ';
            text += item;
        };
        if (a.type == UserArray::VECTOR) {
            for (const Variable &v : a.getVector()) add(describe(v));
        } else {
            for (auto &node : a.map()) add(describe(node.key) + ":" + describe(node.value));
        }
        return text;
    }

    Interpreter world;
    VariableStack &stack = world.stack;

private:
    int adopt(UserArray *array) {
        const int id = world.addUserArray(array);
        arrays.push_back(id);
        return id;
    }
    std::vector<int> arrays;
};

}  // namespace Orvanel::LibraryTest

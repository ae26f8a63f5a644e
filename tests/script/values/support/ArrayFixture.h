#pragma once
// Fixture of the script array tests: an Interpreter double bound to the
// thread with its VM stack, builders of vector and map arrays, a compact
// text of an array's content, and error capture.
//
// Include in exactly one source of a test program (it includes ArrayDouble.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ArrayDouble.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {

using ScriptTest::D;
using ScriptTest::F;
using ScriptTest::I;
using ScriptTest::IV4;
using ScriptTest::L;
using ScriptTest::S;

// "5", "5L", "2.5f", "2.5d", "'text'", "(1,2,3,4)" for int vectors,
// "obj<class>:<index>" for user objects; the type name otherwise.
inline std::string describe(const Variable &v) {
    char text[128];
    switch (v.getType()) {
        case Variable::IVEC4:
            snprintf(text, sizeof(text), "(%d,%d,%d,%d)", v.payload.iv4.x, v.payload.iv4.y, v.payload.iv4.z,
                     v.payload.iv4.w);
            break;
        case Variable::VEC4:
            snprintf(text, sizeof(text), "(%g,%g,%g,%g)f", v.payload.v4.x, v.payload.v4.y, v.payload.v4.z,
                     v.payload.v4.w);
            break;
        case Variable::USER_CLASS:
            snprintf(text, sizeof(text), "obj%d:%d", v.payload.handle.classID, v.payload.handle.object);
            break;
        default: {
            std::string scalar = ScriptTest::describeScalar(v);
            return scalar.empty() ? Variable::typeNameOf(v.getType()) : scalar;
        }
    }
    return text;
}

class ArrayTest : public ::testing::Test {
protected:
    TestDouble::ArrayInterpreter world;
    TestDouble::Binding binding{&world};
    VariableStack &stack = world.stack;

    UserArray &array(int id) { return world.array(id); }

    int vectorOf(std::initializer_list<Variable> values, int elementType = 0, int classID = -1) {
        int id = world.addArray(elementType, classID);
        array(id).constructor(0);
        for (const Variable &value : values) array(id).getVector().append(value);
        return id;
    }
    int intVector(const std::vector<int> &values) {
        int id = vectorOf({});
        for (int value : values) array(id).getVector().append(I(value));
        return id;
    }
    int mapOf(std::initializer_list<std::pair<Variable, Variable>> entries) {
        int id = world.addArray();
        array(id).constructor(-1);
        for (const auto &[key, value] : entries) array(id).map().append(key)->value.set(value);
        return id;
    }

    // Vector: "1 2 3"; map: "k:v k:v" in key order.
    std::string content(int id) {
        UserArray &a = array(id);
        std::string text;
        if (a.type == UserArray::VECTOR) {
            for (const Variable &v : a.getVector()) {
                if (!text.empty()) text += ' ';
                text += describe(v);
            }
        } else {
            for (auto &node : a.map()) {
                if (!text.empty()) text += ' ';
                text += describe(node.key);
                text += ':';
                text += describe(node.value);
            }
        }
        return text;
    }

    // Pushes the arguments so that the first is on top.
    void pushArgs(std::initializer_list<Variable> args) {
        std::vector<Variable> list(args);
        for (auto it = list.rbegin(); it != list.rend(); ++it) stack.push(*it);
    }
    // Runs a method row with the arguments (first on top) on an empty stack.
    void run(int id, int row, std::initializer_list<Variable> args = {}) {
        stack.clear();
        pushArgs(args);
        array(id).runFunction(id, row, stack);
    }
    // The message of the failing call, "no error" when it succeeds.
    static std::string error(const std::function<void()> &call) { return ScriptTest::thrown(call, "no error"); }
    std::string runError(int id, int row, std::initializer_list<Variable> args = {}) {
        return error([&] { run(id, row, args); });
    }
    // The top entry after a run, described.
    std::string top() { return describe(stack.top()); }
};

}  // namespace Orvanel

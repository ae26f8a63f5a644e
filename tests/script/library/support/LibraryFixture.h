#pragma once
// Fixture of the built-in library tests: a real Interpreter bound to the
// test's thread with its VM stack and arrays, plus helpers that build values
// and run built-ins the way the machine does.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <memory>

#include "core/OGUID.h"
#include "script/runtime/Interpreter.h"
#include "script/values/UserArray.h"
#include "script/values/Variable.h"

namespace Orvanel::LibraryTest {

inline Variable I(int value) {
    Variable v;
    v.setInt(value);
    return v;
}
inline Variable L(int64_t value) {
    Variable v;
    v.setLong(value);
    return v;
}
inline Variable F(float value) {
    Variable v;
    v.setFloat(value);
    return v;
}
inline Variable D(double value) {
    Variable v;
    v.setDouble(value);
    return v;
}
inline Variable S(const char *value) {
    Variable v;
    v.setString(value);
    return v;
}
inline Variable IV4(int x, int y, int z, int w) {
    Variable v;
    Math::ivec4 value;
    value.x = x, value.y = y, value.z = z, value.w = w;
    v.setIVec4(value);
    return v;
}

inline Variable V2(float x, float y) {
    Variable v;
    Math::vec2 value;
    value.x = x, value.y = y;
    v.setVec2(value);
    return v;
}
inline Variable V3(float x, float y, float z) {
    Variable v;
    Math::vec3 value;
    value.x = x, value.y = y, value.z = z;
    v.setVec3(value);
    return v;
}
inline Variable V4(float x, float y, float z, float w) {
    Variable v;
    Math::vec4 value;
    value.x = x, value.y = y, value.z = z, value.w = w;
    v.setVec4(value);
    return v;
}
inline Variable DV2(double x, double y) {
    Variable v;
    Math::dvec2 value;
    value.x = x, value.y = y;
    v.setDVec2(value);
    return v;
}
inline Variable DV3(double x, double y, double z) {
    Variable v;
    Math::dvec3 value;
    value.x = x, value.y = y, value.z = z;
    v.setDVec3(value);
    return v;
}
inline Variable DV4(double x, double y, double z, double w) {
    Variable v;
    Math::dvec4 value;
    value.x = x, value.y = y, value.z = z, value.w = w;
    v.setDVec4(value);
    return v;
}
inline Variable IV2(int x, int y) {
    Variable v;
    Math::ivec2 value;
    value.x = x, value.y = y;
    v.setIVec2(value);
    return v;
}
inline Variable IV3(int x, int y, int z) {
    Variable v;
    Math::ivec3 value;
    value.x = x, value.y = y, value.z = z;
    v.setIVec3(value);
    return v;
}
inline Variable Q(float x, float y, float z, float w) {
    Variable v;
    Math::quat value;
    value.x = x, value.y = y, value.z = z, value.w = w;
    v.setQuat(value);
    return v;
}
inline Variable M4(const Math::mat4 &value) {
    Variable v;
    v.setMat4(value);
    return v;
}
inline Variable DM4(const Math::dmat4 &value) {
    Variable v;
    v.setDMat4(value);
    return v;
}
inline Variable G() {
    Variable v;
    v.setGUID(OGUID());
    return v;
}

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
inline std::string printedOut(const std::function<void()> &call) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    call();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// "5", "5L", "2.5f", "2.5d", "'text'"; the type-info text otherwise.
inline std::string describe(const Variable &v) {
    char text[64];
    switch (v.getType()) {
        case Variable::INT: snprintf(text, sizeof(text), "%d", v.scalar.i); break;
        case Variable::LONG: snprintf(text, sizeof(text), "%lldL", static_cast<long long>(v.payload.l)); break;
        case Variable::FLOAT: snprintf(text, sizeof(text), "%gf", v.scalar.f); break;
        case Variable::DOUBLE: snprintf(text, sizeof(text), "%gd", v.payload.d); break;
        case Variable::STRING: return std::string("'") + v.getStringSafe() + "'";
        default: return info(v);
    }
    return text;
}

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

    // Arrays of the Interpreter: their ids.
    int vectorOf(std::initializer_list<Variable> values) {
        UserArray *array = new UserArray();
        array->constructor(0);
        for (const Variable &value : values) array->vector.append(value);
        return adopt(array);
    }
    int intVector(std::initializer_list<int> values) {
        UserArray *array = new UserArray();
        array->constructor(0);
        for (int value : values) array->vector.append(I(value));
        return adopt(array);
    }
    int mapOf(std::initializer_list<std::pair<Variable, Variable>> entries) {
        UserArray *array = new UserArray();
        array->constructor(-1);
        for (const auto &[key, value] : entries) array->map.append(key)->value.set(value);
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
            for (const Variable &v : a.vector) add(describe(v));
        } else {
            for (auto &node : a.map) add(describe(node.key) + ":" + describe(node.value));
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

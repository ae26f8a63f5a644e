#pragma once
// Fixture of the math built-in tests: runs a built-in through the adapter
// that registers it, so the result lands in the slot of the last argument,
// and renders results exactly (floats with 9 digits, doubles with 17).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "script/binding/ExternFunction.h"
#include "tests/script/library/support/LibraryFixture.h"

namespace Orvanel::LibraryTest {

// "float: 0.100000001", "dvec2: 1 2", "ivec3: 1 2 3", "mat4: ..." with every
// component at full precision.
inline std::string exact(const Variable &v) {
    std::string text = Variable::typeNameOf(v.getType());
    text += ':';
    auto add = [&](const char *format, auto value) {
        char item[64];
        snprintf(item, sizeof(item), format, value);
        text += ' ';
        text += item;
    };
    const float *floats = nullptr;
    const double *doubles = nullptr;
    const int *ints = nullptr;
    int count = 0;
    switch (v.getType()) {
        case Variable::INT: add("%d", v.scalar.i); break;
        case Variable::LONG: add("%lld", static_cast<long long>(v.payload.l)); break;
        case Variable::FLOAT: add("%.9g", static_cast<double>(v.scalar.f)); break;
        case Variable::DOUBLE: add("%.17g", v.payload.d); break;
        case Variable::VEC2: floats = v.payload.v4.v, count = 2; break;
        case Variable::VEC3: floats = v.payload.v4.v, count = 3; break;
        case Variable::VEC4: floats = v.payload.v4.v, count = 4; break;
        case Variable::QUAT: floats = v.payload.q.q, count = 4; break;
        case Variable::IVEC2: ints = v.payload.iv4.v, count = 2; break;
        case Variable::IVEC3: ints = v.payload.iv4.v, count = 3; break;
        case Variable::IVEC4: ints = v.payload.iv4.v, count = 4; break;
        case Variable::DVEC2: doubles = reinterpret_cast<const double *>(v.data), count = 2; break;
        case Variable::DVEC3: doubles = reinterpret_cast<const double *>(v.data), count = 3; break;
        case Variable::DVEC4: doubles = reinterpret_cast<const double *>(v.data), count = 4; break;
        case Variable::MAT4: floats = v.getMat4Safe().m, count = 16; break;
        case Variable::DMAT4: doubles = v.getDMat4Safe().m, count = 12; break;
        default: return info(v);
    }
    for (int i = 0; i < count; i++) {
        if (floats) add("%.9g", static_cast<double>(floats[i]));
        if (doubles) add("%.17g", doubles[i]);
        if (ints) add("%d", ints[i]);
    }
    return text;
}

// A table row: the built-in's arguments and the expected exact result.
struct Row {
    std::vector<Variable> args;
    const char *expected;
};

class MathTest : public LibraryTest {
protected:
    // Runs the adapter on the arguments (first on top, above a guard) and
    // answers the exact result, or "error: " and the message.
    template <class Fn>
    std::string call(Fn function, const std::vector<Variable> &args) {
        return outcome([&] { return exact(run(function, args)); });
    }

    // Why here: the scalar, vector and interpolation tests check their tables
    // of rows alike, naming each failing row by its exact arguments.
    template <class Fn>
    void expectRows(Fn function, const std::vector<Row> &rows) {
        for (const Row &row : rows) {
            std::string args;
            for (const Variable &a : row.args) args += exact(a) + "; ";
            EXPECT_EQ(call(function, row.args), row.expected) << args;
        }
    }
};

}  // namespace Orvanel::LibraryTest

#pragma once
// Fixture of the matrix, quaternion, projection and transform built-in tests:
// runs a built-in through the adapter that registers it (so the result lands
// in the slot of the last argument, as in the machine) and compares results
// element by element in storage order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/binding/ExternFunction.h"
#include "tests/script/library/support/LibraryFixture.h"

namespace Orvanel::LibraryTest {

// The single-precision cosine of 90 degrees as the built-ins form it (not
// quite zero): the expected matrices hold it where a rotation does.
const float C90 = std::cos(90.0f * 0.017453292f);

// The stored elements of a math value: 16 floats of a mat4, 12 doubles of a
// dmat4, the components of a vector or quaternion, or one number.
inline std::vector<double> elementsOf(const Variable &v) {
    std::vector<double> e;
    switch (v.getType()) {
        case Variable::FLOAT: e.push_back(v.scalar.f); break;
        case Variable::DOUBLE: e.push_back(v.payload.d); break;
        case Variable::VEC3:
            for (int i = 0; i < 3; i++) e.push_back(v.payload.v3[i]);
            break;
        case Variable::VEC4:
            for (int i = 0; i < 4; i++) e.push_back(v.payload.v4[i]);
            break;
        case Variable::QUAT:
            for (int i = 0; i < 4; i++) e.push_back(v.payload.q[i]);
            break;
        case Variable::MAT4:
            for (float x : v.getMat4Safe().m) e.push_back(x);
            break;
        case Variable::DMAT4:
            for (double x : v.getDMat4Safe().m) e.push_back(x);
            break;
        default: break;
    }
    return e;
}

inline Math::mat4 mat4Of(std::initializer_list<float> elements) {
    Math::mat4 m;
    int i = 0;
    for (float x : elements) m[i++] = x;
    return m;
}

inline Math::dmat4 dmat4Of(std::initializer_list<double> elements) {
    Math::dmat4 m;
    int i = 0;
    for (double x : elements) m[i++] = x;
    return m;
}

// A mat4 that is the identity except for the listed (index, value) pairs.
inline Math::mat4 identityWith(std::initializer_list<std::pair<int, float>> changes) {
    Math::mat4 m;
    for (const auto &[index, value] : changes) m[index] = value;
    return m;
}

// A mat4 of zeros except for the listed (index, value) pairs.
inline Math::mat4 zerosWith(std::initializer_list<std::pair<int, float>> changes) {
    Math::mat4 m;
    for (float &x : m.m) x = 0.0f;
    for (const auto &[index, value] : changes) m[index] = value;
    return m;
}

inline std::vector<double> elementsOf(const Math::mat4 &m) { return std::vector<double>(m.m, m.m + 16); }

// A table case: what it is, the call, and the type and elements the result
// must have within tolerance. Why here: the construction and the transform
// tests list their cases in this one form.
struct ElementCase {
    std::string what;
    std::function<Variable()> call;
    Variable::Type type;
    std::vector<double> expected;
    double tolerance;
};

class MatrixTest : public LibraryTest {
protected:
    // The message the call throws, "(no error)" when it returns.
    template <class Fn>
    std::string error(Fn function, const std::vector<Variable> &args) {
        return ScriptTest::messageOf([&] { run(function, args); });
    }

    // The result has the type and its elements lie within tolerance of the
    // expected ones (exactly equal for a tolerance of 0).
    static void expectElements(const Variable &result, Variable::Type type, const std::vector<double> &expected,
                               double tolerance, const std::string &what) {
        ASSERT_EQ(result.getType(), type) << what << ": " << info(result);
        const std::vector<double> actual = elementsOf(result);
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); i++) {
            if (tolerance == 0.0)
                EXPECT_EQ(actual[i], expected[i]) << what << ", element " << i << ": " << info(result);
            else
                EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", element " << i << ": " << info(result);
        }
    }
};

}  // namespace Orvanel::LibraryTest

// The constants every script sees without declaring them: null and truth
// values, float constants of geometry, and the zero, one, epsilon and
// infinity values of every vector, matrix and quaternion type.
#include "script/compiler/NameSpace.h"

namespace Orvanel {

namespace {

// Stored floats; the epsilon of the double vectors is this float widened,
// not the double nearest to 1e-6.
constexpr float PI = 3.14159265358979323846f;
// One unit in the last place below the float nearest to 180 / pi.
constexpr float RAD2DEG = 57.2957763671875f;
constexpr float DEG2RAD = 0.01745329238474369f;
constexpr float EPSILON = 1e-6f;
constexpr float INFINITE = 1e9f;

template <class V, class T>
V filled(T value, int count) {
    V vector{};
    for (int i = 0; i < count; i++) vector[i] = value;
    return vector;
}

Math::mat4 matrixOf(float value) {
    Math::mat4 m;
    for (float &element : m.m) element = value;
    return m;
}

Math::dmat4 dmatrixOf(double value) {
    Math::dmat4 m;
    for (double &element : m.m) element = value;
    return m;
}

}  // namespace

// Every value is built in one local value that goes back to int 0 after each
// constant, so no constant inherits another's side storage.
void NameSpace::addBuiltinConstants() {
    Variable value;
    auto add = [&](const char *name) {
        addConstant(name, value);
        value.setInt(0);
    };
    auto addInt = [&](const char *name, int number) {
        value.setInt(number);
        add(name);
    };
    auto addFloat = [&](const char *name, float number) {
        value.setFloat(number);
        add(name);
    };

    addInt("NULL", 0);
    addInt("true", 1);
    addInt("false", 0);
    addInt("TRUE", 1);
    addInt("FALSE", 0);
    addFloat("PI", PI);
    addFloat("PI2", PI * 2.0f);
    addFloat("PI05", PI * 0.5f);
    addFloat("SQRT2", 1.41421356237309504880f);
    addFloat("RAD2DEG", RAD2DEG);
    addFloat("DEG2RAD", DEG2RAD);
    addFloat("EPSILON", EPSILON);
    addFloat("INFINITY", INFINITE);

    // Three-component vectors keep their hidden fourth element at 0.
    const char *const suffixes[4] = {"_zero", "_one", "_epsilon", "_infinity"};
    const float floats[4] = {0.0f, 1.0f, EPSILON, INFINITE};
    const double doubles[4] = {0.0, 1.0, static_cast<double>(EPSILON), static_cast<double>(INFINITE)};
    for (int k = 0; k < 4; k++) {
        value.setVec2(filled<Math::vec2>(floats[k], 2));
        add((StringStack<32>("vec2") + suffixes[k]).get());
    }
    for (int k = 0; k < 4; k++) {
        value.setVec3(filled<Math::vec3>(floats[k], 3));
        add((StringStack<32>("vec3") + suffixes[k]).get());
    }
    for (int k = 0; k < 4; k++) {
        value.setVec4(filled<Math::vec4>(floats[k], 4));
        add((StringStack<32>("vec4") + suffixes[k]).get());
    }
    for (int k = 0; k < 4; k++) {
        value.setDVec2(filled<Math::dvec2>(doubles[k], 2));
        add((StringStack<32>("dvec2") + suffixes[k]).get());
    }
    for (int k = 0; k < 4; k++) {
        value.setDVec3(filled<Math::dvec3>(doubles[k], 3));
        add((StringStack<32>("dvec3") + suffixes[k]).get());
    }
    for (int k = 0; k < 4; k++) {
        value.setDVec4(filled<Math::dvec4>(doubles[k], 4));
        add((StringStack<32>("dvec4") + suffixes[k]).get());
    }
    for (int k = 0; k < 2; k++) {
        value.setIVec2(filled<Math::ivec2>(k, 2));
        add(k ? "ivec2_one" : "ivec2_zero");
    }
    for (int k = 0; k < 2; k++) {
        value.setIVec3(filled<Math::ivec3>(k, 3));
        add(k ? "ivec3_one" : "ivec3_zero");
    }
    for (int k = 0; k < 2; k++) {
        value.setIVec4(filled<Math::ivec4>(k, 4));
        add(k ? "ivec4_one" : "ivec4_zero");
    }
    value.setMat4(matrixOf(0.0f));
    add("mat4_zero");
    value.setMat4(matrixOf(1.0f));
    add("mat4_one");
    value.setMat4(Math::mat4());
    add("mat4_identity");
    value.setDMat4(dmatrixOf(0.0));
    add("dmat4_zero");
    value.setDMat4(dmatrixOf(1.0));
    add("dmat4_one");
    value.setDMat4(Math::dmat4());
    add("dmat4_identity");
    value.setQuat(filled<Math::quat>(0.0f, 4));
    add("quat_zero");
    value.setQuat(Math::quat());
    add("quat_identity");
}

}  // namespace Orvanel

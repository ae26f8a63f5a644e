// The constants that every global scope starts with.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "script/compiler/NameSpace.h"
#include "tests/script/library/support/LibraryFixture.h"

namespace Orvanel::LibraryTest {
namespace {

// Checks the built-in constants on a scope filled afresh for each test. An entry of the scope
// holds a name and an index; the value itself sits in the interpreter's pool at that index, so the
// helpers first find the entry and then follow it. The tests compare order and printed values,
// then exact values that printing would round, then the sharing of pool entries, and last a second
// fill of the same scope.
class ConstantsTest : public LibraryTest {
protected:
    ConstantsTest() {
        global = new NameSpace(nullptr, nullptr);
        global->addBuiltinConstants();
    }
    ~ConstantsTest() override { delete global; }

    // Goes through the pool index, so entries 0 (NULL) and 2 (false) lead to the same Variable.
    const Variable &value(int entry) { return world.constants[global->constants[entry].index]; }
    // Searches by name from the start. An unknown name marks the test as failed but does not stop
    // it; the 0 returned is then the entry of NULL, so callers still index a valid entry.
    int entryOf(const char *name) {
        for (int i = 0; i < global->constants.size(); i++)
            if (std::string(global->constants[i].name.get()) == name) return i;
        ADD_FAILURE() << name;
        return 0;
    }
    const Variable &named(const char *name) { return value(entryOf(name)); }

    NameSpace *global;
};

TEST_F(ConstantsTest, FiftyOneConstantsInTheirOrderWithTheirValues) {
    // The printed form keeps six significant digits. In the dmat4 rows the fourth numbers of the
    // groups are fixed at 0, 0, 0 and 1, so dmat4_zero still ends in 1 and dmat4_one has a 0 in
    // each of its first three groups.
    const std::vector<std::pair<const char *, const char *>> expected = {
        {"NULL", "int: 0"},
        {"true", "int: 1"},
        {"false", "int: 0"},
        {"TRUE", "int: 1"},
        {"FALSE", "int: 0"},
        {"PI", "float: 3.14159"},
        {"PI2", "float: 6.28319"},
        {"PI05", "float: 1.5708"},
        {"SQRT2", "float: 1.41421"},
        {"RAD2DEG", "float: 57.2958"},
        {"DEG2RAD", "float: 0.0174533"},
        {"EPSILON", "float: 1e-06"},
        {"INFINITY", "float: 1e+09"},
        {"vec2_zero", "vec2: 0 0"},
        {"vec2_one", "vec2: 1 1"},
        {"vec2_epsilon", "vec2: 1e-06 1e-06"},
        {"vec2_infinity", "vec2: 1e+09 1e+09"},
        {"vec3_zero", "vec3: 0 0 0"},
        {"vec3_one", "vec3: 1 1 1"},
        {"vec3_epsilon", "vec3: 1e-06 1e-06 1e-06"},
        {"vec3_infinity", "vec3: 1e+09 1e+09 1e+09"},
        {"vec4_zero", "vec4: 0 0 0 0"},
        {"vec4_one", "vec4: 1 1 1 1"},
        {"vec4_epsilon", "vec4: 1e-06 1e-06 1e-06 1e-06"},
        {"vec4_infinity", "vec4: 1e+09 1e+09 1e+09 1e+09"},
        {"dvec2_zero", "dvec2: 0 0"},
        {"dvec2_one", "dvec2: 1 1"},
        {"dvec2_epsilon", "dvec2: 1e-06 1e-06"},
        {"dvec2_infinity", "dvec2: 1e+09 1e+09"},
        {"dvec3_zero", "dvec3: 0 0 0"},
        {"dvec3_one", "dvec3: 1 1 1"},
        {"dvec3_epsilon", "dvec3: 1e-06 1e-06 1e-06"},
        {"dvec3_infinity", "dvec3: 1e+09 1e+09 1e+09"},
        {"dvec4_zero", "dvec4: 0 0 0 0"},
        {"dvec4_one", "dvec4: 1 1 1 1"},
        {"dvec4_epsilon", "dvec4: 1e-06 1e-06 1e-06 1e-06"},
        {"dvec4_infinity", "dvec4: 1e+09 1e+09 1e+09 1e+09"},
        {"ivec2_zero", "ivec2: 0 0"},
        {"ivec2_one", "ivec2: 1 1"},
        {"ivec3_zero", "ivec3: 0 0 0"},
        {"ivec3_one", "ivec3: 1 1 1"},
        {"ivec4_zero", "ivec4: 0 0 0 0"},
        {"ivec4_one", "ivec4: 1 1 1 1"},
        {"mat4_zero", "mat4: (0 0 0 0) (0 0 0 0) (0 0 0 0) (0 0 0 0)"},
        {"mat4_one", "mat4: (1 1 1 1) (1 1 1 1) (1 1 1 1) (1 1 1 1)"},
        {"mat4_identity", "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)"},
        {"dmat4_zero", "dmat4: (0 0 0 0) (0 0 0 0) (0 0 0 0) (0 0 0 1)"},
        {"dmat4_one", "dmat4: (1 1 1 0) (1 1 1 0) (1 1 1 0) (1 1 1 1)"},
        {"dmat4_identity", "dmat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)"},
        {"quat_zero", "quat: 0 0 0 0"},
        {"quat_identity", "quat: 0 0 0 1"},
    };
    // Has to end the test on a mismatch, because the loop below indexes both lists up to 50.
    ASSERT_EQ(global->constants.size(), 51);
    for (int i = 0; i < 51; i++) {
        EXPECT_EQ(std::string(global->constants[i].name.get()), expected[i].first) << i;
        EXPECT_EQ(info(value(i)), expected[i].second) << expected[i].first;
    }
}

// The stored floats, widened to double without rounding.
TEST_F(ConstantsTest, FloatsAreTheExactStoredValues) {
    // The literals spell out the float nearest to each constant: PI is 3.1415927410125732 here,
    // not the double 3.141592653589793. 1e9 fits a float exactly.
    const std::vector<std::pair<const char *, double>> floats = {
        {"PI", 3.1415927410125732},       {"PI2", 6.2831854820251465},     {"PI05", 1.5707963705062866},
        {"SQRT2", 1.4142135381698608},    {"RAD2DEG", 57.2957763671875},   {"DEG2RAD", 0.01745329238474369},
        {"EPSILON", 9.999999974752427e-07}, {"INFINITY", 1e9},
    };
    for (const auto &[name, expected] : floats) {
        // Asserted before the read, since scalar.f is the value only when the type is FLOAT.
        ASSERT_EQ(named(name).getType(), Variable::FLOAT) << name;
        EXPECT_EQ(static_cast<double>(named(name).scalar.f), expected) << name;
    }
    // The double vectors carry the float epsilon widened, and exactly 1e9.
    char text[64];
    // Seventeen significant digits tell any two doubles apart. An epsilon stored as the double
    // 1e-06 would print 9.9999999999999995e-07 and fail.
    snprintf(text, sizeof(text), "%.17g", named("dvec3_epsilon").getDVec3Safe().x);
    EXPECT_STREQ(text, "9.9999999747524271e-07");
    for (const char *name : {"dvec2_epsilon", "dvec3_epsilon", "dvec4_epsilon"})
        EXPECT_EQ(const_cast<Variable &>(named(name)).getDVec2Safe().y, 9.999999974752427e-07) << name;
    EXPECT_EQ(named("dvec4_infinity").getDVec4Safe().w, 1e9);
    EXPECT_EQ(static_cast<double>(named("vec4_epsilon").payload.v4.w), 9.999999974752427e-07);
}

TEST_F(ConstantsTest, ThreeComponentVectorsKeepTheirHiddenElementZero) {
    // The printed form of a vec3 shows only x, y and z, so a stray w would pass the table test; it
    // is read from the payload instead.
    for (const char *name : {"vec3_zero", "vec3_one", "vec3_epsilon", "vec3_infinity"})
        EXPECT_EQ(named(name).payload.v3.w, 0.0f) << name;
    for (const char *name : {"dvec3_one", "dvec3_infinity"}) EXPECT_EQ(named(name).getDVec3Safe().w, 0.0) << name;
    EXPECT_EQ(named("ivec3_one").payload.iv3.w, 0);
}

// Equal values of one type share a pool entry; different types never do,
// and the epsilons stay apart from the zeros.
TEST_F(ConstantsTest, EqualValuesShareOnePoolEntry) {
    const int zero = global->constants[entryOf("NULL")].index;
    const int one = global->constants[entryOf("true")].index;
    EXPECT_EQ(global->constants[entryOf("false")].index, zero);
    EXPECT_EQ(global->constants[entryOf("FALSE")].index, zero);
    EXPECT_EQ(global->constants[entryOf("TRUE")].index, one);
    EXPECT_NE(zero, one);
    std::set<int> distinct;
    for (int i = 0; i < global->constants.size(); i++) distinct.insert(global->constants[i].index);
    // 51 names less three repeats: false and FALSE reuse the entry of NULL, and TRUE reuses that
    // of true.
    EXPECT_EQ(distinct.size(), 48u);
    EXPECT_EQ(world.constants.size(), 48);
    // Both hold four zeros, so only the type keeps them apart.
    EXPECT_NE(global->constants[entryOf("vec4_zero")].index, global->constants[entryOf("quat_zero")].index);
    // A pool that compared values with a tolerance as large as the epsilon would merge these
    // pairs.
    EXPECT_NE(global->constants[entryOf("vec2_zero")].index, global->constants[entryOf("vec2_epsilon")].index);
    EXPECT_NE(global->constants[entryOf("dvec2_zero")].index, global->constants[entryOf("dvec2_epsilon")].index);
}

TEST_F(ConstantsTest, AddingThemTwiceToOneScopeIsRefused) {
    EXPECT_EQ(outcome([&] {
                  global->addBuiltinConstants();
                  return std::string();
              }),
              "error: NameSpace::addConstant(): name \"NULL\" is already defined\n");
    // NULL is the first name of the list, so the refusal comes before anything is added and the
    // count stays the same.
    EXPECT_EQ(global->constants.size(), 51);
}

}  // namespace
}  // namespace Orvanel::LibraryTest

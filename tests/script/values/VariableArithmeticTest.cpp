// Arithmetic of values: + - * / % over every pair of tags, the precision of
// each promotion, integer wrap-around and division checks, string append,
// the hand-over to script class operators, and the unary operators.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "support/OperatorSamples.h"

using namespace Orvanel;
using namespace Orvanel::TestDouble;

namespace {

// Checks the in-place operators of Variable by comparing the text describe() gives for a result
// with the text expected. The table tests map a (left tag, right tag) pair to that text and pass
// the map and a small lambda to checkAllPairs, while the other tests build operands by hand where
// printed digits or shared samples are not enough. Failures are caught through messageOf and
// compared with the full message. Operators overwrite their left operand, so a test that reuses a
// value must restore it first or rely on the earlier result. The constants are the tag numbers
// used as table keys, and they must agree with Variable's own.
constexpr int E = -1, I = 0, L = 1, F = 2, D = 3, V2 = 4, V3 = 5, V4 = 6, D2 = 7, D3 = 8, D4 = 9, I2 = 10, I3 = 11,
              I4 = 12, M = 13, DM = 14, Q = 15, S = 16, U = 19;

using Table = OperatorFixture::Table;

// A script object on the left reaches its class's operator whatever the
// right value is, except an error text.
void addUserRow(Table &table, const std::string &result) {
    // Starts at 0, not at E (-1), because an object with an error text on its right fails with a
    // bad operands message instead of reaching its operator. The numeric loop also fills the right
    // tags 17, 18 and 20, which have no constant above.
    for (int r = 0; r <= 20; r++) table[{U, r}] = result;
}

// Adds nothing to the fixture. It gives these tests a suite name of their own, and googletest
// constructs a new fixture object for each test.
class VariableArithmeticTest : public OperatorFixture {};

// Samples: int 6, long 3, float 0.5, double 0.25, vec (1 2 3 4), dvec
// (0.5 1.5 2.5 3.5), ivec (8 -4 2 6), mat4 2I, dmat4 3I, quat (0 0 0 2),
// string "ab", a Counter object (+ answers int 103).
TEST_F(VariableArithmeticTest, AddOverEveryPairOfTags) {
    // Keys are {left, right}, and the result takes the wider precision: vec2 + double gives a
    // dvec2, 1 + 0.25 = 1.25. Int vectors have entries only for an int or a vector of their own
    // size, 8 + 6 = 14. There is no entry for a number on the left of a vector or a string. A
    // dmat4 prints its twelve stored numbers as a result, but sixteen when appended to a string,
    // where the implied last row is written out.
    Table t = {
        {{I, I}, "int 12"},     {{I, L}, "long 9"},     {{I, F}, "float 6.5"},   {{I, D}, "double 6.25"},
        {{L, I}, "long 9"},     {{L, L}, "long 6"},     {{L, F}, "float 3.5"},   {{L, D}, "double 3.25"},
        {{F, I}, "float 6.5"},  {{F, L}, "float 3.5"},  {{F, F}, "float 1"},     {{F, D}, "double 0.75"},
        {{D, I}, "double 6.25"}, {{D, L}, "double 3.25"}, {{D, F}, "double 0.75"}, {{D, D}, "double 0.5"},
        {{V2, I}, "vec2 7 8"}, {{V2, L}, "vec2 4 5"}, {{V2, F}, "vec2 1.5 2.5"}, {{V2, D}, "dvec2 1.25 2.25"},
        {{V2, V2}, "vec2 2 4"}, {{V2, D2}, "dvec2 1.5 3.5"},
        {{V3, I}, "vec3 7 8 9"}, {{V3, L}, "vec3 4 5 6"}, {{V3, F}, "vec3 1.5 2.5 3.5"},
        {{V3, D}, "dvec3 1.25 2.25 3.25"}, {{V3, V3}, "vec3 2 4 6"}, {{V3, D3}, "dvec3 1.5 3.5 5.5"},
        {{V4, I}, "vec4 7 8 9 10"}, {{V4, L}, "vec4 4 5 6 7"}, {{V4, F}, "vec4 1.5 2.5 3.5 4.5"},
        {{V4, D}, "dvec4 1.25 2.25 3.25 4.25"}, {{V4, V4}, "vec4 2 4 6 8"}, {{V4, D4}, "dvec4 1.5 3.5 5.5 7.5"},
        {{D2, I}, "dvec2 6.5 7.5"}, {{D2, L}, "dvec2 3.5 4.5"}, {{D2, F}, "dvec2 1 2"}, {{D2, D}, "dvec2 0.75 1.75"},
        {{D2, V2}, "dvec2 1.5 3.5"}, {{D2, D2}, "dvec2 1 3"},
        {{D3, I}, "dvec3 6.5 7.5 8.5"}, {{D3, L}, "dvec3 3.5 4.5 5.5"}, {{D3, F}, "dvec3 1 2 3"},
        {{D3, D}, "dvec3 0.75 1.75 2.75"}, {{D3, V3}, "dvec3 1.5 3.5 5.5"}, {{D3, D3}, "dvec3 1 3 5"},
        {{D4, I}, "dvec4 6.5 7.5 8.5 9.5"}, {{D4, L}, "dvec4 3.5 4.5 5.5 6.5"}, {{D4, F}, "dvec4 1 2 3 4"},
        {{D4, D}, "dvec4 0.75 1.75 2.75 3.75"}, {{D4, V4}, "dvec4 1.5 3.5 5.5 7.5"}, {{D4, D4}, "dvec4 1 3 5 7"},
        {{I2, I}, "ivec2 14 2"}, {{I2, I2}, "ivec2 16 -8"},
        {{I3, I}, "ivec3 14 2 8"}, {{I3, I3}, "ivec3 16 -8 4"},
        {{I4, I}, "ivec4 14 2 8 12"}, {{I4, I4}, "ivec4 16 -8 4 12"},
        {{M, M}, "mat4 4 0 0 0 0 4 0 0 0 0 4 0 0 0 0 4"},
        {{DM, DM}, "dmat4 6 0 0 0 6 0 0 0 6 0 0 0"},
        {{Q, Q}, "quat 0 0 0 4"},
        {{S, I}, "string ab6"}, {{S, L}, "string ab3"}, {{S, F}, "string ab0.5"}, {{S, D}, "string ab0.25"},
        {{S, V2}, "string ab1 2"}, {{S, V3}, "string ab1 2 3"}, {{S, V4}, "string ab1 2 3 4"},
        {{S, D2}, "string ab0.5 1.5"}, {{S, D3}, "string ab0.5 1.5 2.5"}, {{S, D4}, "string ab0.5 1.5 2.5 3.5"},
        {{S, I2}, "string ab8 -4"}, {{S, I3}, "string ab8 -4 2"}, {{S, I4}, "string ab8 -4 2 6"},
        {{S, M}, "string ab2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 2"},
        {{S, DM}, "string ab3 0 0 0 0 3 0 0 0 0 3 0 0 0 0 1"},
        {{S, Q}, "string ab0 0 0 2"}, {{S, S}, "string abab"},
    };
    // Writes the whole object row in one go, the object + object pair included. The answer differs
    // from one operator to the next, so a call that reached the wrong script operator shows up as
    // a wrong number.
    addUserRow(t, "int 103");
    checkAllPairs("add", [](Variable &l, const Variable &r) { l.add(r); }, t);
}

TEST_F(VariableArithmeticTest, SubOverEveryPairOfTags) {
    // Subtraction does not commute, so mirrored cells catch swapped operands: int 6 - long 3 is
    // long 3, while long 3 - int 6 is long -3. The string row of the add table has no counterpart
    // here.
    Table t = {
        {{I, I}, "int 0"},       {{I, L}, "long 3"},      {{I, F}, "float 5.5"},    {{I, D}, "double 5.75"},
        {{L, I}, "long -3"},     {{L, L}, "long 0"},      {{L, F}, "float 2.5"},    {{L, D}, "double 2.75"},
        {{F, I}, "float -5.5"},  {{F, L}, "float -2.5"},  {{F, F}, "float 0"},      {{F, D}, "double 0.25"},
        {{D, I}, "double -5.75"}, {{D, L}, "double -2.75"}, {{D, F}, "double -0.25"}, {{D, D}, "double 0"},
        {{V2, I}, "vec2 -5 -4"}, {{V2, L}, "vec2 -2 -1"}, {{V2, F}, "vec2 0.5 1.5"}, {{V2, D}, "dvec2 0.75 1.75"},
        {{V2, V2}, "vec2 0 0"}, {{V2, D2}, "dvec2 0.5 0.5"},
        {{V3, I}, "vec3 -5 -4 -3"}, {{V3, L}, "vec3 -2 -1 0"}, {{V3, F}, "vec3 0.5 1.5 2.5"},
        {{V3, D}, "dvec3 0.75 1.75 2.75"}, {{V3, V3}, "vec3 0 0 0"}, {{V3, D3}, "dvec3 0.5 0.5 0.5"},
        {{V4, I}, "vec4 -5 -4 -3 -2"}, {{V4, L}, "vec4 -2 -1 0 1"}, {{V4, F}, "vec4 0.5 1.5 2.5 3.5"},
        {{V4, D}, "dvec4 0.75 1.75 2.75 3.75"}, {{V4, V4}, "vec4 0 0 0 0"}, {{V4, D4}, "dvec4 0.5 0.5 0.5 0.5"},
        {{D2, I}, "dvec2 -5.5 -4.5"}, {{D2, L}, "dvec2 -2.5 -1.5"}, {{D2, F}, "dvec2 0 1"},
        {{D2, D}, "dvec2 0.25 1.25"}, {{D2, V2}, "dvec2 -0.5 -0.5"}, {{D2, D2}, "dvec2 0 0"},
        {{D3, I}, "dvec3 -5.5 -4.5 -3.5"}, {{D3, L}, "dvec3 -2.5 -1.5 -0.5"}, {{D3, F}, "dvec3 0 1 2"},
        {{D3, D}, "dvec3 0.25 1.25 2.25"}, {{D3, V3}, "dvec3 -0.5 -0.5 -0.5"}, {{D3, D3}, "dvec3 0 0 0"},
        {{D4, I}, "dvec4 -5.5 -4.5 -3.5 -2.5"}, {{D4, L}, "dvec4 -2.5 -1.5 -0.5 0.5"}, {{D4, F}, "dvec4 0 1 2 3"},
        {{D4, D}, "dvec4 0.25 1.25 2.25 3.25"}, {{D4, V4}, "dvec4 -0.5 -0.5 -0.5 -0.5"}, {{D4, D4}, "dvec4 0 0 0 0"},
        {{I2, I}, "ivec2 2 -10"}, {{I2, I2}, "ivec2 0 0"},
        {{I3, I}, "ivec3 2 -10 -4"}, {{I3, I3}, "ivec3 0 0 0"},
        {{I4, I}, "ivec4 2 -10 -4 0"}, {{I4, I4}, "ivec4 0 0 0 0"},
        {{M, M}, "mat4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {{DM, DM}, "dmat4 0 0 0 0 0 0 0 0 0 0 0 0"},
        {{Q, Q}, "quat 0 0 0 0"},
    };
    // 104 is the answer expected from the Counter object for minus, as opposed to 103 for plus.
    addUserRow(t, "int 104");
    checkAllPairs("sub", [](Variable &l, const Variable &r) { l.sub(r); }, t);
}

// Products: mat4 2I, dmat4 3I with its implied row (0 0 0 1), quat (0 0 0 2)
// whose unnormalised R(q) is the identity.
TEST_F(VariableArithmeticTest, MulOverEveryPairOfTags) {
    // Shared by mat4 * quat and quat * mat4. With x, y and z all zero, R(q) is the identity
    // whatever w is, so the factor 2 in w must not scale the matrix.
    const std::string mat2 = "mat4 2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 2";
    // Vector times vector works per component, 2 * 2 = 4 in the second place. A vec4 against the
    // dmat4 gives 3 6 9 4, because the implied row (0 0 0 1) leaves the fourth component alone. A
    // mat4 times a double stays a mat4, unlike a float vector, which becomes a double vector. A
    // quaternion on the left takes three- and four-component vectors, but on the right only the
    // three-component ones have an entry.
    Table t = {
        {{I, I}, "int 36"},       {{I, L}, "long 18"},      {{I, F}, "float 3"},       {{I, D}, "double 1.5"},
        {{L, I}, "long 18"},      {{L, L}, "long 9"},       {{L, F}, "float 1.5"},     {{L, D}, "double 0.75"},
        {{F, I}, "float 3"},      {{F, L}, "float 1.5"},    {{F, F}, "float 0.25"},    {{F, D}, "double 0.125"},
        {{D, I}, "double 1.5"},   {{D, L}, "double 0.75"},  {{D, F}, "double 0.125"},  {{D, D}, "double 0.0625"},
        {{V2, I}, "vec2 6 12"}, {{V2, L}, "vec2 3 6"}, {{V2, F}, "vec2 0.5 1"}, {{V2, D}, "dvec2 0.25 0.5"},
        {{V2, V2}, "vec2 1 4"}, {{V2, D2}, "dvec2 0.5 3"}, {{V2, M}, "vec2 2 4"}, {{V2, DM}, "dvec2 3 6"},
        {{V3, I}, "vec3 6 12 18"}, {{V3, L}, "vec3 3 6 9"}, {{V3, F}, "vec3 0.5 1 1.5"},
        {{V3, D}, "dvec3 0.25 0.5 0.75"}, {{V3, V3}, "vec3 1 4 9"}, {{V3, D3}, "dvec3 0.5 3 7.5"},
        {{V3, M}, "vec3 2 4 6"}, {{V3, DM}, "dvec3 3 6 9"}, {{V3, Q}, "vec3 1 2 3"},
        {{V4, I}, "vec4 6 12 18 24"}, {{V4, L}, "vec4 3 6 9 12"}, {{V4, F}, "vec4 0.5 1 1.5 2"},
        {{V4, D}, "dvec4 0.25 0.5 0.75 1"}, {{V4, V4}, "vec4 1 4 9 16"}, {{V4, D4}, "dvec4 0.5 3 7.5 14"},
        {{V4, M}, "vec4 2 4 6 8"}, {{V4, DM}, "dvec4 3 6 9 4"},
        {{D2, I}, "dvec2 3 9"}, {{D2, L}, "dvec2 1.5 4.5"}, {{D2, F}, "dvec2 0.25 0.75"},
        {{D2, D}, "dvec2 0.125 0.375"}, {{D2, V2}, "dvec2 0.5 3"}, {{D2, D2}, "dvec2 0.25 2.25"},
        {{D2, M}, "dvec2 1 3"}, {{D2, DM}, "dvec2 1.5 4.5"},
        {{D3, I}, "dvec3 3 9 15"}, {{D3, L}, "dvec3 1.5 4.5 7.5"}, {{D3, F}, "dvec3 0.25 0.75 1.25"},
        {{D3, D}, "dvec3 0.125 0.375 0.625"}, {{D3, V3}, "dvec3 0.5 3 7.5"}, {{D3, D3}, "dvec3 0.25 2.25 6.25"},
        {{D3, M}, "dvec3 1 3 5"}, {{D3, DM}, "dvec3 1.5 4.5 7.5"}, {{D3, Q}, "dvec3 0.5 1.5 2.5"},
        {{D4, I}, "dvec4 3 9 15 21"}, {{D4, L}, "dvec4 1.5 4.5 7.5 10.5"}, {{D4, F}, "dvec4 0.25 0.75 1.25 1.75"},
        {{D4, D}, "dvec4 0.125 0.375 0.625 0.875"}, {{D4, V4}, "dvec4 0.5 3 7.5 14"},
        {{D4, D4}, "dvec4 0.25 2.25 6.25 12.25"}, {{D4, M}, "dvec4 1 3 5 7"}, {{D4, DM}, "dvec4 1.5 4.5 7.5 3.5"},
        {{I2, I}, "ivec2 48 -24"}, {{I2, I2}, "ivec2 64 16"},
        {{I3, I}, "ivec3 48 -24 12"}, {{I3, I3}, "ivec3 64 16 4"},
        {{I4, I}, "ivec4 48 -24 12 36"}, {{I4, I4}, "ivec4 64 16 4 36"},
        {{M, I}, "mat4 12 0 0 0 0 12 0 0 0 0 12 0 0 0 0 12"}, {{M, L}, "mat4 6 0 0 0 0 6 0 0 0 0 6 0 0 0 0 6"},
        {{M, F}, "mat4 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"}, {{M, D}, "mat4 0.5 0 0 0 0 0.5 0 0 0 0 0.5 0 0 0 0 0.5"},
        {{M, V2}, "vec2 2 4"}, {{M, V3}, "vec3 2 4 6"}, {{M, V4}, "vec4 2 4 6 8"},
        {{M, D2}, "dvec2 1 3"}, {{M, D3}, "dvec3 1 3 5"}, {{M, D4}, "dvec4 1 3 5 7"},
        {{M, M}, "mat4 4 0 0 0 0 4 0 0 0 0 4 0 0 0 0 4"}, {{M, DM}, "dmat4 6 0 0 0 6 0 0 0 6 0 0 0"},
        {{M, Q}, mat2},
        {{DM, I}, "dmat4 18 0 0 0 18 0 0 0 18 0 0 0"}, {{DM, L}, "dmat4 9 0 0 0 9 0 0 0 9 0 0 0"},
        {{DM, F}, "dmat4 1.5 0 0 0 1.5 0 0 0 1.5 0 0 0"}, {{DM, D}, "dmat4 0.75 0 0 0 0.75 0 0 0 0.75 0 0 0"},
        {{DM, V2}, "dvec2 3 6"}, {{DM, V3}, "dvec3 3 6 9"}, {{DM, V4}, "dvec4 3 6 9 4"},
        {{DM, D2}, "dvec2 1.5 4.5"}, {{DM, D3}, "dvec3 1.5 4.5 7.5"}, {{DM, D4}, "dvec4 1.5 4.5 7.5 3.5"},
        {{DM, M}, "dmat4 6 0 0 0 6 0 0 0 6 0 0 0"}, {{DM, DM}, "dmat4 9 0 0 0 9 0 0 0 9 0 0 0"},
        {{DM, Q}, "dmat4 3 0 0 0 3 0 0 0 3 0 0 0"},
        {{Q, I}, "quat 0 0 0 12"}, {{Q, L}, "quat 0 0 0 6"}, {{Q, F}, "quat 0 0 0 1"}, {{Q, D}, "quat 0 0 0 0.5"},
        {{Q, V3}, "vec3 1 2 3"}, {{Q, V4}, "vec4 1 2 3 4"}, {{Q, D3}, "dvec3 0.5 1.5 2.5"},
        {{Q, D4}, "dvec4 0.5 1.5 2.5 3.5"}, {{Q, M}, mat2}, {{Q, DM}, "dmat4 3 0 0 0 3 0 0 0 3 0 0 0"},
        {{Q, Q}, "quat 0 0 0 4"},
    };
    // The object row holds for matrices and quaternions on the right too, since the class's
    // operator decides and not the built-in products.
    addUserRow(t, "int 100");
    checkAllPairs("mul", [](Variable &l, const Variable &r) { l.mul(r); }, t);
}

TEST_F(VariableArithmeticTest, DivOverEveryPairOfTags) {
    // Integer quotients are cut toward zero, per component for int vectors: 3 / 6 is 0, and ivec2
    // (8 -4) / 6 is 1 0, not 1 -1. The expected text carries six significant digits, 0.5 / 6 =
    // 0.0833333, so it cannot tell a float reciprocal from a double one;
    // DivisionByScalarUsesTheReciprocalOfItsCase compares the exact values. Matrices and
    // quaternions have entries for scalar divisors only.
    Table t = {
        {{I, I}, "int 1"},          {{I, L}, "long 2"},         {{I, F}, "float 12"},    {{I, D}, "double 24"},
        {{L, I}, "long 0"},         {{L, L}, "long 1"},         {{L, F}, "float 6"},     {{L, D}, "double 12"},
        {{F, I}, "float 0.0833333"}, {{F, L}, "float 0.166667"}, {{F, F}, "float 1"},     {{F, D}, "double 2"},
        {{D, I}, "double 0.0416667"}, {{D, L}, "double 0.0833333"}, {{D, F}, "double 0.5"}, {{D, D}, "double 1"},
        {{V2, I}, "vec2 0.166667 0.333333"}, {{V2, L}, "vec2 0.333333 0.666667"}, {{V2, F}, "vec2 2 4"},
        {{V2, D}, "dvec2 4 8"}, {{V2, V2}, "vec2 1 1"}, {{V2, D2}, "dvec2 2 1.33333"},
        {{V3, I}, "vec3 0.166667 0.333333 0.5"}, {{V3, L}, "vec3 0.333333 0.666667 1"}, {{V3, F}, "vec3 2 4 6"},
        {{V3, D}, "dvec3 4 8 12"}, {{V3, V3}, "vec3 1 1 1"}, {{V3, D3}, "dvec3 2 1.33333 1.2"},
        {{V4, I}, "vec4 0.166667 0.333333 0.5 0.666667"}, {{V4, L}, "vec4 0.333333 0.666667 1 1.33333"},
        {{V4, F}, "vec4 2 4 6 8"}, {{V4, D}, "dvec4 4 8 12 16"}, {{V4, V4}, "vec4 1 1 1 1"},
        {{V4, D4}, "dvec4 2 1.33333 1.2 1.14286"},
        {{D2, I}, "dvec2 0.0833333 0.25"}, {{D2, L}, "dvec2 0.166667 0.5"}, {{D2, F}, "dvec2 1 3"},
        {{D2, D}, "dvec2 2 6"}, {{D2, V2}, "dvec2 0.5 0.75"}, {{D2, D2}, "dvec2 1 1"},
        {{D3, I}, "dvec3 0.0833333 0.25 0.416667"}, {{D3, L}, "dvec3 0.166667 0.5 0.833333"},
        {{D3, F}, "dvec3 1 3 5"}, {{D3, D}, "dvec3 2 6 10"}, {{D3, V3}, "dvec3 0.5 0.75 0.833333"},
        {{D3, D3}, "dvec3 1 1 1"},
        {{D4, I}, "dvec4 0.0833333 0.25 0.416667 0.583333"}, {{D4, L}, "dvec4 0.166667 0.5 0.833333 1.16667"},
        {{D4, F}, "dvec4 1 3 5 7"}, {{D4, D}, "dvec4 2 6 10 14"}, {{D4, V4}, "dvec4 0.5 0.75 0.833333 0.875"},
        {{D4, D4}, "dvec4 1 1 1 1"},
        {{I2, I}, "ivec2 1 0"}, {{I2, I2}, "ivec2 1 1"},
        {{I3, I}, "ivec3 1 0 0"}, {{I3, I3}, "ivec3 1 1 1"},
        {{I4, I}, "ivec4 1 0 0 1"}, {{I4, I4}, "ivec4 1 1 1 1"},
        {{M, I}, "mat4 0.333333 0 0 0 0 0.333333 0 0 0 0 0.333333 0 0 0 0 0.333333"},
        {{M, L}, "mat4 0.666667 0 0 0 0 0.666667 0 0 0 0 0.666667 0 0 0 0 0.666667"},
        {{M, F}, "mat4 4 0 0 0 0 4 0 0 0 0 4 0 0 0 0 4"}, {{M, D}, "mat4 8 0 0 0 0 8 0 0 0 0 8 0 0 0 0 8"},
        {{DM, I}, "dmat4 0.5 0 0 0 0.5 0 0 0 0.5 0 0 0"}, {{DM, L}, "dmat4 1 0 0 0 1 0 0 0 1 0 0 0"},
        {{DM, F}, "dmat4 6 0 0 0 6 0 0 0 6 0 0 0"}, {{DM, D}, "dmat4 12 0 0 0 12 0 0 0 12 0 0 0"},
        {{Q, I}, "quat 0 0 0 0.333333"}, {{Q, L}, "quat 0 0 0 0.666667"}, {{Q, F}, "quat 0 0 0 4"},
        {{Q, D}, "quat 0 0 0 8"},
    };
    // 101 is the expected answer for division, also when the right value is one that no built-in
    // division accepts, such as a string.
    addUserRow(t, "int 101");
    checkAllPairs("div", [](Variable &l, const Variable &r) { l.div(r); }, t);
}

TEST_F(VariableArithmeticTest, ModOverEveryPairOfTags) {
    // An integer left operand keeps its own type: int 6 % long 3 is an int, not the long that add
    // would give. It has no entry for a float or double divisor. A float or double on the left
    // takes all four scalar types, for example double 0.25 % float 0.5 = double 0.25.
    Table t = {
        {{I, I}, "int 0"},      {{I, L}, "int 0"},      {{L, I}, "long 3"},     {{L, L}, "long 0"},
        {{F, I}, "float 0.5"},  {{F, L}, "float 0.5"},  {{F, F}, "float 0"},    {{F, D}, "double 0"},
        {{D, I}, "double 0.25"}, {{D, L}, "double 0.25"}, {{D, F}, "double 0.25"}, {{D, D}, "double 0"},
    };
    // Apart from this row only scalar pairs have a result, so vectors, matrices and strings have
    // no entry in the table.
    addUserRow(t, "int 102");
    checkAllPairs("mod", [](Variable &l, const Variable &r) { l.mod(r); }, t);
}

// Builds a scalar from a tag and a number.
Variable scalar(int tag, double value) {
    // The number travels as a double, which holds any 32-bit int exactly but not every 64-bit
    // integer. Longs near the 64-bit limits must therefore be set directly, as
    // LongWrapsAndMostNegativeByMinusOneWraps does.
    Variable v;
    switch (tag) {
        case Variable::INT: v.setInt(static_cast<int>(value)); break;
        case Variable::LONG: v.setLong(static_cast<int64_t>(value)); break;
        case Variable::FLOAT: v.setFloat(static_cast<float>(value)); break;
        // Any tag other than the three above ends up as a double, so a row must not pass a vector
        // or string tag here.
        default: v.setDouble(value); break;
    }
    return v;
}

TEST_F(VariableArithmeticTest, ScalarPromotionAndIntegerRules) {
    // Each row gives an operator, two tagged operands and the expected text. 65536 * 65536 is
    // 2^32, whose low 32 bits are 0. Division cuts toward zero, so -7 / 2 is -3, and the remainder
    // takes the sign of the left operand, so -7 % 3 is -1. The most negative int over -1 has no
    // int result and is undefined in plain C++, yet here it must give the same int back, with
    // remainder 0. Floating division by zero gives an infinity instead of an error, even when the
    // divisor is an int.
    struct Case {
        const char *operation;
        int leftTag;
        double left;
        int rightTag;
        double right;
        const char *expected;
    } cases[] = {
        {"add", I, 7, L, 5, "long 12"},
        {"mul", L, 3, F, 0.5, "float 1.5"},
        {"sub", F, 1.5, D, 0.25, "double 1.25"},
        {"add", I, 2147483647, I, 1, "int -2147483648"},
        {"mul", I, 65536, I, 65536, "int 0"},
        {"div", I, -7, I, 2, "int -3"},
        {"mod", I, -7, I, 3, "int -1"},
        {"mod", I, 7, L, 4, "int 3"},
        {"mod", I, -2147483648.0, I, -1, "int 0"},
        {"div", I, -2147483648.0, I, -1, "int -2147483648"},
        {"mod", L, -9, I, 4, "long -1"},
        {"mod", F, 7.5, I, 2, "float 1.5"},
        {"mod", D, -7.5, F, 2, "double -1.5"},
        {"div", F, 1, I, 0, "float inf"},
        {"div", D, -1, D, 0, "double -inf"},
        {"sub", I, -2147483648.0, I, 1, "int 2147483647"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.expected);
        Variable left = scalar(c.leftTag, c.left);
        Variable right = scalar(c.rightTag, c.right);
        // The copy into a std::string makes the comparisons below compare characters; == on two
        // const char pointers would compare addresses.
        std::string op = c.operation;
        if (op == "add") left.add(right);
        if (op == "sub") left.sub(right);
        if (op == "mul") left.mul(right);
        if (op == "div") left.div(right);
        if (op == "mod") left.mod(right);
        EXPECT_EQ(describe(left), c.expected);
    }
}

// 64-bit wrap and the long pair of div and mod, with the values built exactly.
TEST_F(VariableArithmeticTest, LongWrapsAndMostNegativeByMinusOneWraps) {
    // v is carried from step to step. INT64_MAX + 1 wraps to INT64_MIN, and that value is then the
    // dividend for the division and the remainder by -1, so the order of these steps matters.
    Variable v;
    v.setLong(INT64_MAX);
    Variable one;
    one.setInt(1);
    v.add(one);
    EXPECT_EQ(v.payload.l, INT64_MIN);
    Variable minusOne;
    minusOne.setLong(-1);
    // The true quotient is 2^63, one more than a long can hold. A bare C++ division would be
    // undefined here, so the operator needs its own way for a divisor of -1.
    v.div(minusOne);
    EXPECT_EQ(v.payload.l, INT64_MIN);
    v.mod(minusOne);
    EXPECT_EQ(v.payload.l, 0);
    // The remainder left 0 in v, so the most negative value is set again. Its negation does not
    // fit either and wraps back to itself.
    v.setLong(INT64_MIN);
    v.neg();
    EXPECT_EQ(v.payload.l, INT64_MIN);
    v.setLong(INT64_MIN);
    v.mul(minusOne);
    EXPECT_EQ(v.payload.l, INT64_MIN);
    v.setLong(INT64_MIN);
    v.dec();
    EXPECT_EQ(v.payload.l, INT64_MAX);
    Variable i;
    i.setInt(INT_MIN);
    i.mod(minusOne);  // int % long by -1 stays an int
    EXPECT_EQ(describe(i), "int 0");
    i.setInt(INT_MAX);
    // i now runs from INT_MAX over the edge to INT_MIN, and the neg() that follows works on that
    // wrapped value, not on a newly set one.
    i.inc();
    EXPECT_EQ(i.scalar.i, INT_MIN);
    i.neg();
    EXPECT_EQ(i.scalar.i, INT_MIN);
}

TEST_F(VariableArithmeticTest, IntegerDivisionAndModuloByZeroThrowBeforeAnyChange) {
    Variable zeroInt, zeroLong, i7, l7, iv, ivZero, ivOk;
    zeroInt.setInt(0);
    zeroLong.setLong(0);
    i7.setInt(7);
    l7.setLong(7);
    iv.setIVec3({{{4, 6, 8, 0}}});
    // Only the middle component is zero. The first one could be divided, 4 / 2 = 2, so an operator
    // that stored components as it went would have changed the left value before it met the zero.
    // The fourth number is not part of the ivec3 that describe() prints.
    ivZero.setIVec3({{{2, 0, 2, 0}}});
    const char *div = "Variable::div(): division by zero\n";
    const char *mod = "Variable::mod(): division by zero\n";
    // The rows hold pointers, so the same left operands serve several rows. That works only
    // because a failed operation leaves its left value as it was.
    std::vector<std::tuple<std::string, Variable *, Variable *, const char *>> cases = {
        {"div", &i7, &zeroInt, div}, {"div", &i7, &zeroLong, div}, {"div", &l7, &zeroInt, div},
        {"div", &l7, &zeroLong, div}, {"mod", &i7, &zeroInt, mod}, {"mod", &i7, &zeroLong, mod},
        {"mod", &l7, &zeroInt, mod}, {"mod", &l7, &zeroLong, mod}, {"div", &iv, &ivZero, div},
        {"div", &iv, &zeroInt, div},
    };
    for (auto &[op, left, right, message] : cases) {
        std::string before = describe(*left);
        SCOPED_TRACE(op + " " + before + " by " + describe(*right));
        // The captures with initialisers are needed because C++17 does not let a lambda capture
        // structured bindings directly.
        EXPECT_EQ(messageOf([&, op = op, left = left, right = right] {
                      if (op == "div") left->div(*right);
                      else left->mod(*right);
                  }),
                  message);
        // Compares type and value together through the text, so a left operand that had already
        // been promoted before the throw would fail too.
        EXPECT_EQ(describe(*left), before);
    }
    EXPECT_EQ(describe(iv), "ivec3 4 6 8");
}

TEST_F(VariableArithmeticTest, IntVectorsWrapAndDivideTowardZero) {
    Variable v;
    // The components cover both ends of the int range and an odd pair of opposite signs, where
    // wrapping and rounding direction show.
    v.setIVec4({{{INT_MIN, INT_MAX, -7, 7}}});
    Variable minusOne;
    minusOne.setInt(-1);
    // Work is done on a copy, and copy.set(v) restores it before each further operator; without
    // that, results would pile up across the checks.
    Variable copy(v);
    copy.div(minusOne);
    EXPECT_EQ(describe(copy), "ivec4 -2147483648 -2147483647 7 -7");
    copy.set(v);
    Variable two;
    two.setInt(2);
    // INT_MIN * 2 is -2^32, which wraps to 0, and INT_MAX * 2 is 2^32 - 2, which wraps to -2.
    // Adding v to its copy further down must give the same four numbers.
    copy.mul(two);
    EXPECT_EQ(describe(copy), "ivec4 0 -2 -14 14");
    copy.set(v);
    copy.add(v);
    EXPECT_EQ(describe(copy), "ivec4 0 -2 -14 14");
    copy.set(v);
    copy.neg();
    EXPECT_EQ(describe(copy), "ivec4 -2147483648 -2147483647 7 -7");
    copy.set(v);
    // -7 / 2 must give -3; halving by an arithmetic right shift would give -4.
    copy.div(two);
    EXPECT_EQ(describe(copy), "ivec4 -1073741824 1073741823 -3 3");
}

// Each reciprocal path, checked to the last bit.
TEST_F(VariableArithmeticTest, DivisionByScalarUsesTheReciprocalOfItsCase) {
    Variable ones;
    ones.setDMat4(scaledDMat4(1));
    // Fills all twelve stored doubles with 1, so an element after a division or product is exactly
    // the factor that was applied, with no further rounding to hide its precision.
    for (int i = 0; i < 12; i++) reinterpret_cast<double *>(ones.data->bytes)[i] = 1.0;
    Variable three;
    three.setInt(3);
    Variable byInt(ones);
    byInt.div(three);
    // For an int divisor the reciprocal is taken in float and then widened, giving
    // 0.3333333432674408. The literal on the next line pins that value, so computing it in double
    // would fail from the eighth digit on.
    EXPECT_EQ(reinterpret_cast<double *>(byInt.data->bytes)[5], static_cast<double>(1.0f / 3.0f));
    EXPECT_EQ(reinterpret_cast<double *>(byInt.data->bytes)[5], 0.3333333432674408);
    Variable threeD;
    threeD.setDouble(3);
    Variable byDouble(ones);
    byDouble.div(threeD);
    // With a double divisor the reciprocal keeps full double precision. The copy starts from ones
    // again, so the earlier division must not have touched the original.
    EXPECT_EQ(reinterpret_cast<double *>(byDouble.data->bytes)[5], 1.0 / 3.0);

    // 2^24 + 1 passes through float and becomes 2^24.
    Variable big;
    // 16777217 lies halfway between two floats and rounds to the even one, 16777216. A product
    // computed in double throughout would keep the final 1.
    big.setInt((1 << 24) + 1);
    Variable times(ones);
    times.mul(big);
    EXPECT_EQ(reinterpret_cast<double *>(times.data->bytes)[0], 16777216.0);

    // mat4 and quat by a double: the reciprocal in double, rounded to float.
    Variable seven;
    seven.setDouble(7);
    Variable q;
    q.setQuat({{{1, 1, 1, 1}}});
    q.div(seven);
    // The single rounding to float comes after the double reciprocal has been formed.
    EXPECT_EQ(q.payload.q.x, static_cast<float>(1.0 / 7.0));
    Variable sevenF;
    sevenF.setFloat(7);
    Variable m;
    m.setMat4(scaledMat4(1));
    m.div(sevenF);
    EXPECT_EQ(reinterpret_cast<float *>(m.data->bytes)[0], 1.0f / 7.0f);

    // A float vector by a double gives a double vector over the double reciprocal.
    Variable v;
    v.setVec2({{{1, 1}}});
    Variable tenth;
    tenth.setDouble(0.1);
    Variable product(v);
    // Forming 0.1 in float first would give about 0.10000000149, so the exact comparison below
    // shows that the factor stayed a double.
    product.mul(tenth);
    EXPECT_EQ(product.type, Variable::DVEC2);
    EXPECT_EQ(reinterpret_cast<double *>(product.data->bytes)[0], 0.1);
    Variable quotient(v);
    quotient.div(seven);
    EXPECT_EQ(reinterpret_cast<double *>(quotient.data->bytes)[1], 1.0 / 7.0);
    Variable floatQuotient(v);
    floatQuotient.div(three);
    // An int divisor keeps the vec2 a float vector, so the result is read from the payload inside
    // the value and not from a data cell.
    EXPECT_EQ(floatQuotient.payload.v2.y, 1.0f / 3.0f);
}

TEST_F(VariableArithmeticTest, MixedPrecisionResultsTakeACellAndKeepIt) {
    // A vec3 lives inside the value and needs no cell, but the dvec3 made by a double operand is
    // stored in one.
    Variable v;
    v.setVec3({{{1, 2, 3, 0}}});
    EXPECT_EQ(v.data, nullptr);
    Variable half;
    half.setDouble(0.5);
    v.mul(half);
    EXPECT_EQ(describe(v), "dvec3 0.5 1 1.5");
    Variable::Data *cell = v.data;
    // Stops the test if there is no cell. Otherwise two null pointers would compare equal at the
    // end and the reuse check would pass for nothing.
    ASSERT_NE(cell, nullptr);
    // The value goes back to a float vector and is then widened again. The second widening must
    // end in the same cell instead of taking another.
    v.setVec3({{{1, 2, 3, 0}}});
    v.add(half);
    EXPECT_EQ(v.data, cell);
}

TEST_F(VariableArithmeticTest, StringAppendKeepsEmbeddedNulsAndGrows) {
    Variable s;
    s.setString("v=");
    Variable v;
    v.setVec2({{{1, 0.5f}}});
    s.add(v);
    EXPECT_EQ(describe(s), "string v=1 0.5");

    Variable withNul;
    // The explicit length is needed because a plain C string would end at the embedded NUL.
    withNul.setString(String("x\0y", 3));
    s.setString("a");
    s.add(withNul);
    EXPECT_EQ(s.string->size(), 4);
    // Compares five bytes: the four characters, with the NUL among them, and the terminator after
    // the last one.
    EXPECT_EQ(memcmp(s.string->get(), "ax\0y", 5), 0);

    // Appending a value to itself doubles it, past the inline buffer.
    s.setString(std::string(200, 'z').c_str());
    // Source and destination are the same string, so growing the buffer could move the text that
    // is still being copied. The length must come out as 200 + 200 = 400.
    s.add(s);
    EXPECT_EQ(s.string->size(), 400);
    EXPECT_EQ(std::string(s.string->get()), std::string(400, 'z'));

    Variable l;
    // Lies outside the 32-bit range, so text made from a truncated int would differ.
    l.setLong(-5000000000LL);
    s.setString("");
    s.add(l);
    EXPECT_EQ(describe(s), "string -5000000000");
}

TEST_F(VariableArithmeticTest, ErrorTextsAlwaysEndInBadOperands) {
    // The error text on the right fails even against an object whose class defines the operator.
    // The empty call list shows that the check comes before any script code runs, which is why
    // addUserRow leaves this pair out.
    Variable l;
    l.setLong(1);
    Variable err = sample(E);
    EXPECT_EQ(messageOf([&] { l.add(err); }), "Variable::add(): bad operands long and error_string\n");
    EXPECT_EQ(messageOf([&] { counterObject.add(err); }),
              "Variable::add(): bad operands user class and error_string\n");
    EXPECT_TRUE(counter.operatorCalls.empty());
}

TEST_F(VariableArithmeticTest, ScriptOperatorsReplaceTheLeftValueOrFailThroughTheRuntime) {
    // left is a second reference to the Counter object. Storing the int answer must drop that
    // reference, and the count of 1 afterwards is the one counterObject holds.
    Variable left(counterObject);
    Variable right;
    right.setInt(1);
    left.mul(right);
    EXPECT_EQ(describe(left), "int 100");
    EXPECT_EQ(counter.objects[0]->references, 1) << "the replaced object reference is released";

    // This class has no minus operator, so the error comes from the interpreter and names the
    // operator and the class. The left value must still be an object afterwards, as it must when
    // the operator itself throws below.
    Variable plainValue(plainFirst);
    EXPECT_EQ(messageOf([&] { plainValue.sub(right); }),
              "Interpreter::user_class_operator(): can't find operator \"operator-\" in \"Outer::Plain\" class\n");
    EXPECT_EQ(plainValue.type, Variable::USER_CLASS);

    Variable throwing(throwerObject);
    EXPECT_EQ(messageOf([&] { throwing.mod(right); }), "Thrower::operator(): refused\n");
    EXPECT_EQ(throwing.type, Variable::USER_CLASS);

    // A returned object is counted once by the left value.
    counter.defineOperator(3, [this](Variable &r, const std::vector<const Variable *> &) { r.set(plainSecond); });
    Variable sum(counterObject);
    sum.add(right);
    EXPECT_EQ(sum.payload.handle.object, plainSecond.payload.handle.object);
    EXPECT_EQ(plain.objects[1]->references, 2);
}

TEST_F(VariableArithmeticTest, UnaryOperators) {
    // A null text means the operator must refuse that type. inv is the logical not, int 6 to 0,
    // and one is the bitwise complement, ~6 = -7; both take int and long only. Negated matrices
    // print -0 for their zero elements because the sign of each one is flipped.
    struct Case {
        int tag;
        const char *neg;
        const char *inc;
        const char *dec;
        const char *inv;
        const char *one;
    } cases[] = {
        {I, "int -6", "int 7", "int 5", "int 0", "int -7"},
        {L, "long -3", "long 4", "long 2", "long 0", "long -4"},
        {F, "float -0.5", "float 1.5", "float -0.5", nullptr, nullptr},
        {D, "double -0.25", "double 1.25", "double -0.75", nullptr, nullptr},
        {V3, "vec3 -1 -2 -3", nullptr, nullptr, nullptr, nullptr},
        {D2, "dvec2 -0.5 -1.5", nullptr, nullptr, nullptr, nullptr},
        {I4, "ivec4 -8 4 -2 -6", nullptr, nullptr, nullptr, nullptr},
        {M, "mat4 -2 -0 -0 -0 -0 -2 -0 -0 -0 -0 -2 -0 -0 -0 -0 -2", nullptr, nullptr, nullptr, nullptr},
        {DM, "dmat4 -3 -0 -0 -0 -3 -0 -0 -0 -3 -0 -0 -0", nullptr, nullptr, nullptr, nullptr},
        {Q, "quat -0 -0 -0 -2", nullptr, nullptr, nullptr, nullptr},
        {S, nullptr, nullptr, nullptr, nullptr, nullptr},
        {U, nullptr, nullptr, nullptr, nullptr, nullptr},
        {E, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    using Unary = void (*)(Variable &);
    // The order must match the expected array in the loop below, since both are read with the same
    // index k. The lambdas capture nothing, which lets them convert to the plain function pointer
    // type.
    const std::pair<const char *, Unary> operators[] = {
        {"neg", [](Variable &v) { v.neg(); }}, {"inc", [](Variable &v) { v.inc(); }},
        {"dec", [](Variable &v) { v.dec(); }}, {"inv", [](Variable &v) { v.inv(); }},
        {"one", [](Variable &v) { v.one(); }},
    };
    for (const Case &c : cases) {
        const char *expected[] = {c.neg, c.inc, c.dec, c.inv, c.one};
        for (int k = 0; k < 5; k++) {
            SCOPED_TRACE(std::string(operators[k].first) + " " + Variable::typeNameOf(c.tag));
            // A new sample for each operator keeps one result from becoming the input of the next.
            Variable v = sample(c.tag);
            std::string before = describe(v);
            std::string message = messageOf([&] { operators[k].second(v); });
            if (expected[k]) {
                // The text messageOf is expected to return when nothing was thrown, checked first
                // so that an unexpected error is reported with its message.
                EXPECT_EQ(message, "(no error)");
                EXPECT_EQ(describe(v), expected[k]);
            } else {
                EXPECT_EQ(message, std::string("Variable::") + operators[k].first + "(): bad operand " +
                                       Variable::typeNameOf(c.tag) + "\n");
                // A refused operator must leave both type and value alone.
                EXPECT_EQ(describe(v), before);
            }
        }
    }
    // The samples are nonzero, so the other half of the logical not, 0 to 1, is checked here
    // together with the complement of 0, which is -1.
    Variable zero;
    zero.setInt(0);
    zero.inv();
    EXPECT_EQ(describe(zero), "int 1");
    zero.setInt(0);
    zero.one();
    EXPECT_EQ(describe(zero), "int -1");
    Variable f;
    f.setFloat(0.0f);
    f.neg();
    // -0.0 and 0.0 compare equal, so only the sign bit shows the negation. Computing 0 - f would
    // give +0 and fail.
    EXPECT_TRUE(std::signbit(f.scalar.f));
}

}  // namespace

// Vector math built-ins: lengths, normalisation, products and reflection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "script/library/BuiltinVectorMath.h"
#include "tests/script/library/support/MathFixture.h"

namespace Orvanel::LibraryTest {
namespace {

// Pins the results and refusals of the vector built-ins, mostly as rows of arguments with the
// expected text, which carries the result type as well as the value. The rows show which type
// pairs are accepted, how integer results wrap at 32 bits and what happens to zero vectors. One
// test reads the raw float instead, because there the order of additions is the point.
class VectorMathTest : public MathTest {};

TEST_F(VectorMathTest, Lengths) {
    expectRows(&Builtin::length, {
        {{V3(3, 4, 0)}, "float: 5"},
        {{V2(3, 4)}, "float: 5"},
        {{V4(1, 1, 1, 1)}, "float: 2"},
        {{DV2(3, 4)}, "double: 5"},
        {{DV4(2, 2, 2, 2)}, "double: 4"},
        {{IV2(3, 4)}, "error: length(): unknown type of argument (ivec2)\n"},
        {{F(3)}, "error: length(): unknown type of argument (float)\n"},
        {{Q(0, 0, 0, 1)}, "error: length(): unknown type of argument (quat)\n"},
    });
    // Unlike length, the squared form needs no root, so it takes integer vectors and answers with
    // an int. 65536 squared is 2^32, which leaves 0 in 32 bits.
    expectRows(&Builtin::length2, {
        {{V3(3, 4, 12)}, "float: 169"},
        {{DV3(1, 2, 3)}, "double: 14"},
        {{IV2(3, 4)}, "int: 25"},
        {{IV4(1, 2, 3, 4)}, "int: 30"},
        {{IV2(65536, 0)}, "int: 0"},  // wraps at 32 bits
        {{S("abc")}, "error: length2(): unknown type of argument (string)\n"},
    });
}

TEST_F(VectorMathTest, Normalize) {
    // A zero vector stays zero instead of dividing by zero. The vec2 of length 1e-10 comes out as
    // 0.1, a scale of 1e9 and not 1e10, so extremely short vectors do not reach unit length.
    expectRows(&Builtin::normalize, {
        {{V3(0, 0, 0)}, "vec3: 0 0 0"},
        {{V3(0, 3, 4)}, "vec3: 0 0.600000024 0.800000012"},
        {{V2(1e-10f, 0)}, "vec2: 0.100000001 0"},
        {{Q(0, 0, 0, 2)}, "quat: 0 0 0 1"},
        {{DV2(3, 4)}, "dvec2: 0.60000000000000009 0.80000000000000004"},  // times 1 / 5, not divided by 5
        {{DV4(0, 0, 0, 0)}, "dvec4: 0 0 0 0"},
        {{V4(2, 0, 0, 0)}, "vec4: 1 0 0 0"},
        {{IV3(1, 0, 0)}, "error: normalize(): unknown type of argument (ivec3)\n"},
        {{D(2)}, "error: normalize(): unknown type of argument (double)\n"},
    });
    // Just x, y and z are measured and scaled; w passes through, even when the other three are
    // zero.
    expectRows(&Builtin::normalize3, {
        {{V4(3, 0, 4, 7)}, "vec4: 0.600000024 0 0.800000012 7"},
        {{DV4(0, 3, 4, -1)}, "dvec4: 0 0.60000000000000009 0.80000000000000004 -1"},
        {{V4(0, 0, 0, 5)}, "vec4: 0 0 0 5"},
        {{V3(3, 0, 4)}, "error: normalize3(): unknown type of argument (vec3)\n"},
    });
}

TEST_F(VectorMathTest, DotPairsAndAppendedOne) {
    // When the sizes differ by one, the shorter vector gets a 1 appended: (1, 2) with (3, 4, 5) is
    // 3 + 8 + 5 = 16, in either order. A gap of two is refused, as are the mix of vec3 with dvec3
    // and integer vectors of unequal size.
    expectRows(&Builtin::dot, {
        {{V2(1, 2), V2(3, 4)}, "float: 11"},
        {{V2(1, 2), V3(3, 4, 5)}, "float: 16"},
        {{V3(3, 4, 5), V2(1, 2)}, "float: 16"},
        {{V3(1, 2, 3), V3(4, 5, 6)}, "float: 32"},
        {{V3(1, 2, 3), V4(0, 0, 1, -5)}, "float: -2"},
        {{V4(0, 0, 1, -5), V3(1, 2, 3)}, "float: -2"},
        {{V4(1, 2, 3, 4), V4(1, 1, 1, 1)}, "float: 10"},
        {{DV4(1, 2, 3, 4), DV4(0.5, 0.5, 0.5, 0.5)}, "double: 5"},
        {{DV2(1, 2), DV3(3, 4, 5)}, "double: 16"},
        {{DV3(1, 2, 3), DV2(1, 1)}, "double: 6"},
        {{DV3(1, 2, 3), DV4(0, 0, 1, -5)}, "double: -2"},
        {{IV3(1, 2, 3), IV3(4, 5, 6)}, "int: 32"},
        {{IV2(65536, 1), IV2(65536, 1)}, "int: 1"},
        {{Q(1, 2, 3, 4), Q(1, 1, 1, 1)}, "float: 10"},
        {{V2(1, 2), V4(1, 2, 3, 4)}, "error: dot(): unknown type of arguments (vec2,vec4)\n"},
        {{V3(1, 2, 3), DV3(1, 2, 3)}, "error: dot(): unknown type of arguments (vec3,dvec3)\n"},
        {{DV2(1, 2), DV4(1, 2, 3, 4)}, "error: dot(): unknown type of arguments (dvec2,dvec4)\n"},
        {{IV2(1, 2), IV3(1, 2, 3)}, "error: dot(): unknown type of arguments (ivec2,ivec3)\n"},
        {{F(1), F(2)}, "error: dot(): unknown type of arguments (float,float)\n"},
    });
    // A w component is left out of the sum, so the 100s do not show: 1 + 2 + 3 = 6.
    expectRows(&Builtin::dot3, {
        {{V4(1, 2, 3, 100), V4(1, 1, 1, 100)}, "float: 6"},
        {{V3(1, 2, 3), V4(1, 1, 1, 9)}, "float: 6"},
        {{DV4(1, 2, 3, 100), DV3(2, 2, 2)}, "double: 12"},
        {{V3(1, 2, 3), DV3(1, 2, 3)}, "error: dot3(): unknown type of arguments (vec3,dvec3)\n"},
        {{V2(1, 2), V2(1, 2)}, "error: dot3(): unknown type of arguments (vec2,vec2)\n"},
    });
}

// The pairwise order of a four-wide register: (x x' + y y') + (z z' + w w').
TEST_F(VectorMathTest, FloatSumsArePairwise) {
    const float big = 16777216.0f;  // 2^24: adding 1 is lost
    Variable sum = run(&Builtin::dot, {V4(big, 1, 1, 1), V4(1, 1, 1, 1)});
    // Adding 1 to 2^24 rounds back to 2^24, but the other pair is summed first to 2, which
    // survives: 16777218. Adding from left to right would lose all three ones and stay at
    // 16777216, so the two orders can be told apart.
    EXPECT_EQ(sum.scalar.f, (big + 1.0f) + (1.0f + 1.0f));
    EXPECT_NE(sum.scalar.f, ((big + 1.0f) + 1.0f) + 1.0f);
    Variable mixed = run(&Builtin::dot, {V3(big, 1, 1), V4(1, 1, 1, 1)});
    // The vec3 with vec4 form adds from left to right instead, so here the ones are lost.
    EXPECT_EQ(mixed.scalar.f, ((big + 1.0f) + 1.0f) + 1.0f);
}

TEST_F(VectorMathTest, CrossAndReflect) {
    // The first argument sets the result type and the second is converted to it: vec3 accepts a
    // dvec3, but dvec3 and ivec3 refuse a vec3.
    expectRows(&Builtin::cross, {
        {{V3(1, 0, 0), V3(0, 1, 0)}, "vec3: 0 0 1"},
        {{V3(0, 1, 0), V3(1, 0, 0)}, "vec3: 0 0 -1"},
        {{V3(1, 0, 0), DV3(0, 0, 1)}, "vec3: 0 -1 0"},
        {{DV3(0, 0, 1), DV3(1, 0, 0)}, "dvec3: 0 1 0"},
        {{IV3(1, 2, 3), IV3(4, 5, 6)}, "ivec3: -3 6 -3"},
        {{IV3(65536, 0, 0), IV3(0, 65536, 0)}, "ivec3: 0 0 0"},
        {{DV3(1, 0, 0), V3(0, 1, 0)}, "error: Variable::getDVec3Safe(): can't convert vec3 to dvec3\n"},
        {{IV3(1, 0, 0), V3(0, 1, 0)}, "error: Variable::getIVec3Safe(): can't convert vec3 to ivec3\n"},
        {{V4(1, 0, 0, 0), V4(0, 1, 0, 0)}, "error: cross(): unknown type of arguments (vec4,vec4)\n"},
    });
    // Computes v - 2 (v.n) n without normalising n. For n = (0, 2, 0) the dot product is -2, so y
    // becomes -1 + 2 * 2 * 2 = 7; callers must pass a unit normal to get a true mirror image.
    expectRows(&Builtin::reflect_2, {
        {{V3(1, -1, 0), V3(0, 1, 0)}, "vec3: 1 1 0"},
        {{V3(1, -1, 0), V3(0, 2, 0)}, "vec3: 1 7 0"},
        {{DV3(1, -1, 0), DV3(0, 1, 0)}, "dvec3: 1 1 0"},
        {{V3(1, -1, 0), DV3(0, 1, 0)}, "vec3: 1 1 0"},
        {{V3(1, -1, 0), V2(0, 1)}, "error: Variable::getVec3Safe(): can't convert vec2 to vec3\n"},
        {{V2(1, -1), V2(0, 1)}, "error: reflect(): unknown type of arguments (vec2,vec2)\n"},
    });
}

}  // namespace
}  // namespace Orvanel::LibraryTest

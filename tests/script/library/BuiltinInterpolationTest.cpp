// Interpolation built-ins: lerp of every family, inverseLerp, the smooth
// steps and gradient4.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "script/library/BuiltinInterpolation.h"
#include "tests/script/library/support/MathFixture.h"

namespace Orvanel::LibraryTest {
namespace {


// Checks the interpolation built-ins by calling them with script values and comparing the outcome.
// Most tests are tables: a row pairs an argument list with the text it must give, either a type
// name and value or an error message, and expectRows runs the rows. Results that need a tolerance
// come from run instead and are compared by component, with transform building the matrices and
// expectNear comparing them. Many rows mix types on purpose, because the first argument decides
// the family and the later ones are converted to it or rejected.
class InterpolationTest : public MathTest {};

// Rotation about z by degrees, scaled per axis, then translated.
Math::mat4 transform(float degrees, float sx, float sy, float sz, float tx, float ty, float tz) {
    // The factor is pi / 180. The matrix is column-major, so a scale multiplies a whole column and
    // the translation sits in elements 12 to 14. Elements not assigned here, such as 15, keep the
    // identity values of a default mat4.
    const float a = degrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
    Math::mat4 m;
    m.m[0] = c * sx, m.m[1] = s * sx;
    m.m[4] = -s * sy, m.m[5] = c * sy;
    m.m[10] = sz;
    m.m[12] = tx, m.m[13] = ty, m.m[14] = tz;
    return m;
}

void expectNear(const Math::mat4 &actual, const Math::mat4 &expected, float tolerance) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

TEST_F(InterpolationTest, LerpOfNumbersAndVectors) {
    // The formula is a + (b - a) * k, so k = 2 between 1 and 3 gives 5. An int or long in front
    // yields a float, and vectors take the type of the first argument.
    expectRows(&Builtin::lerp, {
        {{I(1), I(3), D(0.5)}, "float: 2"},
        {{L(0), F(4), F(0.25f)}, "float: 1"},
        {{D(1), D(3), I(2)}, "double: 5"},  // k is not clamped
        {{D(1), D(3), D(-1)}, "double: -1"},
        {{V3(0, 0, 0), V3(2, 4, 6), F(0.5f)}, "vec3: 1 2 3"},
        {{V2(0, 0), DV2(10, 10), D(0.5)}, "vec2: 5 5"},
        {{DV2(0, 0), V2(4, 8), D(0.25)}, "dvec2: 1 2"},
        {{DV4(0, 0, 0, 0), DV4(1, 2, 3, 4), D(3)}, "dvec4: 3 6 9 12"},
        {{V3(0, 0, 0), V4(1, 1, 1, 1), F(0.5f)}, "error: Variable::getVec3Safe(): can't convert vec4 to vec3\n"},
        {{V3(0, 0, 0), V3(1, 1, 1), S("k")}, "error: Variable::getFloatSafe(): can't convert string to float\n"},
        {{S("a"), S("b"), F(0.5f)}, "error: lerp(): unknown type of argument (string)\n"},
    });
}

// k is a 16.16 fraction; every step wraps at 32 bits and the shift floors.
TEST_F(InterpolationTest, LerpOfIntegerVectorsIsFixedPoint) {
    // 65536 stands for 1, so 32768 is a half and 131072 gives 100 + 100 * 2 = 300. D(0.5) becomes
    // the int 0 and leaves a unchanged. A difference of -1 at a half is -32768 >> 16 = -1, while
    // +1 gives 0. A difference of 65536 times k = 65536 is 2^32, which wraps to 0, so that
    // component stays at a.
    expectRows(&Builtin::lerp, {
        {{IV2(0, 0), IV2(10, -10), I(32768)}, "ivec2: 5 -5"},
        {{IV2(0, 0), IV2(10, -10), D(0.5)}, "ivec2: 0 0"},
        {{IV2(0, 0), IV2(1, -1), I(32768)}, "ivec2: 0 -1"},
        {{IV3(0, 7, 0), IV3(65536, 7, 0), I(65536)}, "ivec3: 0 7 0"},
        {{IV4(100, 0, 0, 0), IV4(200, 0, 0, 0), I(131072)}, "ivec4: 300 0 0 0"},
        {{IV2(0, 0), V2(10.9f, 3), I(65536)}, "ivec2: 10 3"},
        {{IV3(0, 0, 0), V3(1, 1, 1), I(1)}, "error: Variable::getIVec3Safe(): can't convert vec3 to ivec3\n"},
    });
}

TEST_F(InterpolationTest, LerpOfQuaternionsStopsAtTheEnds) {
    // At or below 0, and for NaN, the first quaternion comes back untouched, and from 1 upward the
    // second does. The inputs with w = 2 and z = 3 are not unit length, so a normalization at the
    // ends would show up here.
    expectRows(&Builtin::lerp, {
        {{Q(0, 0, 0, 2), Q(0, 0, 1, 0), F(0)}, "quat: 0 0 0 2"},
        {{Q(0, 0, 0, 2), Q(0, 0, 1, 0), F(-1)}, "quat: 0 0 0 2"},
        {{Q(0, 0, 0, 2), Q(0, 0, 1, 0), D(NaN)}, "quat: 0 0 0 2"},
        {{Q(0, 0, 0, 2), Q(0, 0, 3, 0), F(1)}, "quat: 0 0 3 0"},
        {{Q(0, 0, 0, 2), Q(0, 0, 3, 0), F(5)}, "quat: 0 0 3 0"},
        {{Q(0, 0, 0.6f, 0.8f), Q(0, 0, -0.6f, -0.8f), F(0.5f)}, "quat: 0 0 0.600000024 0.800000012"},
        {{Q(0, 0, 0, 1), V4(0, 0, 0, 1), F(0.5f)}, "error: Variable::getQuatSafe(): can't convert vec4 to quat\n"},
    });
    // Halfway between identity and a quarter turn about z is an eighth turn.
    const float h = std::sqrt(0.5f);
    // Q(0, 0, h, h) has half angle 45 degrees, hence a 90 degree turn; the expected half angle is
    // 22.5 degrees, or pi / 8.
    Variable half = run(&Builtin::lerp, {Q(0, 0, 0, 1), Q(0, 0, h, h), F(0.5f)});
    EXPECT_NEAR(half.payload.q.z, std::sin(M_PI / 8), 1e-6);
    EXPECT_NEAR(half.payload.q.w, std::cos(M_PI / 8), 1e-6);
    // The shorter arc: toward -q2 the result is the same, on a's side.
    Variable flipped = run(&Builtin::lerp, {Q(0, 0, 0, 1), Q(0, 0, -h, -h), F(0.5f)});
    EXPECT_NEAR(flipped.payload.q.z, std::sin(M_PI / 8), 1e-6);
    EXPECT_NEAR(flipped.payload.q.w, std::cos(M_PI / 8), 1e-6);
}

// The parts are blended separately, not element by element. Halfway from the identity to a 90
// degree turn with scale 3, element 0 must be 2 * cos 45 = 1.414, where a plain average would give
// 0.5.
TEST_F(InterpolationTest, LerpOfMatricesBlendsTranslationRotationAndScale) {
    // Translation only: exact, rotation and scale untouched.
    EXPECT_EQ(call(&Builtin::lerp, {M4(transform(0, 1, 1, 1, 1, 2, 3)), M4(transform(0, 1, 1, 1, 5, 6, 7)), F(0.5f)}),
              "mat4: 1 0 0 0 0 1 0 0 0 0 1 0 3 4 5 1");
    // Halfway in angle, scale and translation.
    expectNear(run(&Builtin::lerp, {M4(transform(0, 1, 1, 1, 0, 0, 0)), M4(transform(90, 3, 3, 3, 4, 0, 0)), F(0.5f)})
                   .getMat4Safe(),
               transform(45, 2, 2, 2, 2, 0, 0), 1e-5f);
    // Beyond b: translation and scale extrapolate, the rotation stays b's.
    expectNear(run(&Builtin::lerp, {M4(transform(0, 1, 1, 1, 0, 0, 0)), M4(transform(90, 2, 2, 2, 10, 0, 0)), F(2)})
                   .getMat4Safe(),
               transform(90, 3, 3, 3, 20, 0, 0), 1e-5f);
    // A transform with itself comes back, mirrored ones included.
    for (const Math::mat4 &m : {transform(30, 2, 0.5f, 3, 1, -2, 5), transform(-120, 1, 2, -1.5f, 0, 0, 9)})
        expectNear(run(&Builtin::lerp, {M4(m), M4(m), F(0.3f)}).getMat4Safe(), m, 1e-5f);
    // Shear is dropped: column 1 keeps only its part along Y.
    Math::mat4 sheared;
    // This makes column 1 (0.5, 1, 0), whose part along Y is (0, 1, 0), the identity's own column.
    sheared.m[4] = 0.5f;
    expectNear(run(&Builtin::lerp, {M4(sheared), M4(sheared), F(0.5f)}).getMat4Safe(), Math::mat4(), 1e-6f);
    EXPECT_EQ(call(&Builtin::lerp, {M4(Math::mat4()), DM4(Math::dmat4()), F(0.5f)}),
              "error: Variable::getMat4Safe(): can't convert dmat4 to mat4\n");
}

TEST_F(InterpolationTest, LerpOfDMat4KeepsTheTranslationInDouble) {
    Math::dmat4 a, b;
    // A dmat4 has twelve elements, three per column, with the translation in 9 to 11 and the
    // diagonal at 0, 4 and 8. Half of 1e10 + 1 is 5000000000.5, which a float cannot hold because
    // its steps are 512 wide at that size.
    b.m[9] = 1e10 + 1;
    b.m[10] = -3;
    b.m[0] = 2, b.m[4] = 2, b.m[8] = 2;
    EXPECT_EQ(call(&Builtin::lerp, {DM4(a), DM4(b), D(0.5)}), "dmat4: 1.5 0 0 0 1.5 0 0 0 1.5 5000000000.5 -1.5 0");
    EXPECT_EQ(call(&Builtin::lerp, {DM4(a), M4(Math::mat4()), D(0.5)}),
              "error: Variable::getDMat4Safe(): can't convert mat4 to dmat4\n");
}

TEST_F(InterpolationTest, InverseLerpIsClamped) {
    // The result is (v - a) / (b - a) held to 0..1, per component for vectors: 8 in 0..4 is 2 and
    // becomes 1. When a equals b there is no division to rely on: a value above gives 1, an equal
    // or lower one 0.
    expectRows(&Builtin::inverseLerp, {
        {{D(0), D(10), D(5)}, "double: 0.5"},
        {{D(0), D(10), D(20)}, "double: 1"},
        {{D(0), D(10), D(-20)}, "double: 0"},
        {{D(1), D(1), D(1)}, "double: 0"},
        {{F(1), F(1), F(2)}, "float: 1"},
        {{F(1), F(1), F(0)}, "float: 0"},
        {{F(2), I(4), I(3)}, "float: 0.5"},
        {{V2(0, 0), V2(10, 4), V2(5, 8)}, "vec2: 0.5 1"},
        {{DV3(0, 0, 0), DV3(4, 4, 4), DV3(1, -1, 2)}, "dvec3: 0.25 0 0.5"},
        {{I(0), I(10), I(5)}, "error: inverseLerp(): unknown type of argument (int)\n"},
        {{IV2(0, 0), IV2(1, 1), IV2(0, 0)}, "error: inverseLerp(): unknown type of argument (ivec2)\n"},
    });
}

TEST_F(InterpolationTest, SmoothSteps) {
    // x * x * (3 - 2x): at 2 this is 4 * -1 = -4, at 0.25 it is 0.0625 * 2.5 = 0.15625.
    expectRows(&Builtin::smoothstep_1, {
        {{D(0.5)}, "double: 0.5"},
        {{D(2.0)}, "double: -4"},  // not clamped
        {{F(0.25f)}, "float: 0.15625"},
        {{I(1)}, "error: smoothstep(): unknown type of argument (int)\n"},
    });
    // x^3 * (x * (6x - 15) + 10): at 2 this is 8 * 4 = 32, so this form is not clamped either.
    expectRows(&Builtin::smootherstep_1, {
        {{D(0.5)}, "double: 0.5"},
        {{D(2.0)}, "double: 32"},
        {{L(1)}, "error: smootherstep(): unknown type of argument (long)\n"},
    });
    // The edges come first and the value last. The value is mapped to 0..1 and clamped before the
    // curve, so 1 in 0..4 is 0.25 and gives 0.15625, and an empty range gives 0.
    expectRows(&Builtin::smoothstep_3, {
        {{D(0), D(1), D(2)}, "double: 1"},
        {{F(0), F(2), F(1)}, "float: 0.5"},
        {{F(0), I(4), I(1)}, "float: 0.15625"},
        {{D(1), D(1), D(1)}, "double: 0"},
        {{D(0), D(1), S("x")}, "error: Variable::getDoubleSafe(): can't convert string to double\n"},
        {{I(0), I(1), I(2)}, "error: smoothstep(): unknown type of argument (int)\n"},
    });
    expectRows(&Builtin::smootherstep_3, {
        {{D(0), D(1), D(0.5)}, "double: 0.5"},
        {{F(0), F(1), F(-3)}, "float: 0"},
        {{V2(0, 0), D(1), D(2)}, "error: smootherstep(): unknown type of argument (vec2)\n"},
    });
}

TEST_F(InterpolationTest, Gradient4IsABand) {
    const Variable band = V4(0, 1, 2, 3);
    // The band rises from 0 at x to 1 at y, holds 1 up to z and falls back to 0 at w. At 2.5 the
    // falling side gives (3 - 2.5) / (3 - 2) = 0.5.
    expectRows(&Builtin::gradient4, {
        {{F(-1), band}, "float: 0"},
        {{I(0), band}, "float: 0"},
        {{D(0.5), band}, "float: 0.5"},
        {{I(1), band}, "float: 1"},
        {{F(1.5f), band}, "float: 1"},
        {{F(2.5f), band}, "float: 0.5"},
        {{I(3), band}, "float: 0"},
        {{I(9), band}, "float: 0"},
        {{F(0.5f), DV4(0, 1, 2, 3)}, "float: 0.5"},
        {{F(0.5f), V3(0, 1, 2)}, "error: Variable::getVec4Safe(): can't convert vec3 to vec4\n"},
        {{S("x"), band}, "error: Variable::getFloatSafe(): can't convert string to float\n"},
    });
}

}  // namespace
}  // namespace Orvanel::LibraryTest

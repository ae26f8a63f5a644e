// Transform builders, run through their adapters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "script/library/BuiltinTransforms.h"
#include "tests/script/library/support/MatrixFixture.h"

namespace Orvanel::LibraryTest {
namespace {

using namespace Builtin;

// Checks the matrix and quaternion builders against elements worked out by hand, and checks the
// error text for arguments they refuse. The larger tests keep a table whose rows defer a builder
// call in a lambda; a loop makes the call and compares type and elements within the row's
// tolerance. Matrix elements run column by column: a MAT4 has its translation at 12 to 14, while a
// DMAT4 lists twelve values, three per column, with the translation at 9 to 11. setTo and lookAt
// are also multiplied together to show that one undoes the other.
enum { AXIS_X, AXIS_Y, AXIS_Z, AXIS_NX, AXIS_NY, AXIS_NZ };

const float S90 = std::sin(90.0f * 0.017453292f);

class TransformsTest : public MatrixTest {};

TEST_F(TransformsTest, TranslateRotateScale) {
    const std::vector<double> t123 = elementsOf(identityWith({{12, 1}, {13, 2}, {14, 3}}));
    // 1e9 + 0.5 needs double: floats near 1e9 lie 64 apart, so a detour through float would lose
    // the half.
    const std::vector<double> wide = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1e9 + 0.5, 2, 3};
    // With three scalars the first argument picks the result type: an int or float first gives a
    // MAT4 even when a double follows, a double first gives a DMAT4. An element's index is column
    // * 4 + row, so rotateX has S90 at 6 (column 1, row 2) and -S90 at 9. The axis (0, 0, 2) must
    // give the same turn as rotateZ, so its length may not scale the result.
    const std::vector<ElementCase> cases = {
        {"vec3", [&] { return run(translate_1, {V3(1, 2, 3)}); }, Variable::MAT4, t123, 0},
        {"dvec3", [&] { return run(translate_1, {DV3(1e9 + 0.5, 2, 3)}); }, Variable::DMAT4, wide, 0},
        {"int first", [&] { return run(translate_3, {I(1), D(2), F(3)}); }, Variable::MAT4, t123, 0},
        {"float first", [&] { return run(translate_3, {F(1), I(2), L(3)}); }, Variable::MAT4, t123, 0},
        {"double first", [&] { return run(translate_3, {D(1e9 + 0.5), I(2), I(3)}); }, Variable::DMAT4, wide, 0},
        {"rotateX", [&] { return run(rotateX, {I(90)}); }, Variable::MAT4,
         elementsOf(identityWith({{5, C90}, {6, S90}, {9, -S90}, {10, C90}})), 0},
        {"rotateY", [&] { return run(rotateY, {I(90)}); }, Variable::MAT4,
         elementsOf(identityWith({{0, C90}, {2, -S90}, {8, S90}, {10, C90}})), 0},
        {"rotateZ", [&] { return run(rotateZ, {I(90)}); }, Variable::MAT4,
         elementsOf(identityWith({{0, C90}, {1, S90}, {4, -S90}, {5, C90}})), 0},
        {"rotate about a long axis", [&] { return run(rotate_2, {V3(0, 0, 2), I(90)}); }, Variable::MAT4,
         elementsOf(identityWith({{0, C90}, {1, S90}, {4, -S90}, {5, C90}})), 1e-7},
        {"rotate about x by components", [&] { return run(rotate_4, {I(3), I(0), I(0), I(90)}); }, Variable::MAT4,
         elementsOf(identityWith({{5, C90}, {6, S90}, {9, -S90}, {10, C90}})), 1e-7},
        {"scale vec3", [&] { return run(scale_1, {V3(2, 3, 4)}); }, Variable::MAT4,
         elementsOf(identityWith({{0, 2}, {5, 3}, {10, 4}})), 0},
        {"scale components", [&] { return run(scale_3, {I(2), F(3), D(4)}); }, Variable::MAT4,
         elementsOf(identityWith({{0, 2}, {5, 3}, {10, 4}})), 0},
    };
    for (const ElementCase &c : cases) expectElements(c.call(), c.type, c.expected, c.tolerance, c.what);
    // The float for 90 degrees lies slightly above pi/2, so its cosine is a tiny negative number
    // and not 0; the rotation rows expect that residue.
    EXPECT_NEAR(C90, -4.371139e-08, 1e-13);
    EXPECT_EQ(error(translate_1, {I(1)}), "translate(): unknown type of argument (int)\n");
    // A long is refused in first place, though the "float first" row takes one in third.
    EXPECT_EQ(error(translate_3, {L(1), I(2), I(3)}), "translate(): unknown type of arguments (long,int,int)\n");
    EXPECT_EQ(error(translate_3, {V3(1, 2, 3), S("y"), I(3)}),
              "translate(): unknown type of arguments (vec3,string,int)\n");
    // An int in first place is accepted, so the failure comes from converting the second argument
    // and the message names the getter, not translate().
    EXPECT_EQ(error(translate_3, {I(1), S("y"), I(3)}), "Variable::getFloatSafe(): can't convert string to float\n");
    EXPECT_EQ(error(rotate_2, {IV3(0, 0, 1), I(90)}), "Variable::getVec3Safe(): can't convert ivec3 to vec3\n");
    EXPECT_EQ(error(scale_1, {V4(1, 1, 1, 1)}), "Variable::getVec3Safe(): can't convert vec4 to vec3\n");
}

TEST_F(TransformsTest, ReflectInPlane) {
    // The vec4 is a plane, normal n in xyz and offset d in w, so (0, 1, 0, -2) is y = 2. The
    // mirror is I - 2 n n^T with translation -2 d n: element 5 becomes 1 - 2 = -1 and element 13
    // becomes 4, which sends y = 0 to 4.
    expectElements(run(reflect_1, {V4(0, 1, 0, -2)}), Variable::MAT4, elementsOf(identityWith({{5, -1}, {13, 4}})), 0,
                   "mirror in y = 2");
    expectElements(run(reflect_1, {DV4(0, 1, 0, -2e9)}), Variable::DMAT4, {1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 4e9, 0}, 0,
                   "mirror in y = 2e9, in double");
    // With n = (0.6, 0.8, 0) the diagonal is 1 - 0.72 = 0.28 and 1 - 1.28 = -0.28, the
    // off-diagonal -2 * 0.48 = -0.96, and the translation 2 n.
    expectElements(run(reflect_1, {V4(0.6f, 0.8f, 0, -1)}), Variable::MAT4,
                   elementsOf(identityWith({{0, 0.28f}, {1, -0.96f}, {4, -0.96f}, {5, -0.28f}, {12, 1.2f}, {13, 1.6f}})),
                   1e-6, "oblique unit normal");
    EXPECT_EQ(error(reflect_1, {V3(0, 1, 0)}), "reflect(): unknown type of argument (vec3)\n");
}

// A placement and its view undo each other for every axis choice.
TEST_F(TransformsTest, SetToAndLookAtAreInverses) {
    const Variable eye = V3(1, 2, 3), target = V3(4, -1, 7), up = V3(0, 1, 0);
    // Relies on the enumerators running from 0 to 5 with the positive axes first; axis % 3 and the
    // sign below depend on the same order.
    for (int axis = AXIS_X; axis <= AXIS_NZ; axis++) {
        const Math::mat4 place = run(setTo, {eye, target, up, I(axis)}).getMat4Safe();
        const Math::mat4 view = run(lookAt, {eye, target, up, I(axis)}).getMat4Safe();
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 4; r++) {
                double sum = 0;
                // Element (r, c) of view * place, summed in double so that the check adds little
                // rounding of its own.
                for (int k = 0; k < 4; k++) sum += static_cast<double>(view(r, k)) * place(k, c);
                EXPECT_NEAR(sum, r == c ? 1 : 0, 1e-6) << "axis " << axis << " row " << r << " column " << c;
            }
        // The chosen axis points at the target (or back at the eye).
        const int column = axis % 3;
        const float sign = axis < AXIS_NX ? 1.0f : -1.0f;
        const float length = 5.8309518f;  // |(3, -3, 4)|
        EXPECT_NEAR(place(0, column), sign * 3 / length, 1e-6) << axis;
        EXPECT_NEAR(place(1, column), sign * -3 / length, 1e-6) << axis;
        EXPECT_NEAR(place(2, column), sign * 4 / length, 1e-6) << axis;
    }
}

TEST_F(TransformsTest, SetToAndLookAtCases) {
    // For -Y toward (0, 1, 0) the Y column is (0, -1, 0), Z follows up, and X = Y x Z = (-1, 0,
    // 0), hence -1 at elements 0 and 5. An unknown axis leaves the rotation part zero: setTo still
    // stores the eye, but in lookAt the translation is the eye turned by that zero rotation, so it
    // vanishes too.
    const std::vector<ElementCase> cases = {
        {"camera on +z looking at the origin", [&] { return run(lookAt, {V3(0, 0, 5), V3(0, 0, 0), V3(0, 1, 0), I(AXIS_NZ)}); },
         Variable::MAT4, elementsOf(identityWith({{14, -5}})), 0},
        {"object on +z", [&] { return run(setTo, {V3(0, 0, 5), V3(0, 0, 0), V3(0, 1, 0), I(AXIS_NZ)}); }, Variable::MAT4,
         elementsOf(identityWith({{14, 5}})), 0},
        {"X toward the target", [&] { return run(setTo, {V3(0, 0, 0), V3(1, 0, 0), V3(0, 0, 1), I(AXIS_X)}); },
         Variable::MAT4, elementsOf(Math::mat4()), 0},
        {"-Y toward the target", [&] { return run(setTo, {V3(1, 2, 3), DV3(1, 5, 3), V3(0, 0, 1), I(AXIS_NY)}); },
         Variable::MAT4, elementsOf(identityWith({{0, -1}, {5, -1}, {12, 1}, {13, 2}, {14, 3}})), 0},
        {"unknown axis: zero axes", [&] { return run(setTo, {V3(1, 2, 3), V3(0, 0, 0), V3(0, 1, 0), I(6)}); },
         Variable::MAT4, elementsOf(zerosWith({{12, 1}, {13, 2}, {14, 3}, {15, 1}})), 0},
        {"unknown axis view", [&] { return run(lookAt, {V3(1, 2, 3), V3(0, 0, 0), V3(0, 1, 0), I(-1)}); },
         Variable::MAT4, elementsOf(zerosWith({{15, 1}})), 0},
        {"up along the line: second and third axes zero",
         [&] { return run(setTo, {V3(0, 0, 0), V3(0, 0, 3), V3(0, 0, 1), I(AXIS_Z)}); }, Variable::MAT4,
         elementsOf(zerosWith({{10, 1}, {15, 1}})), 0},
        {"large eye in double", [&] { return run(lookAt, {DV3(1e9 + 0.5, 0, 0), DV3(1e9 + 0.5, 0, -1), V3(0, 1, 0), I(AXIS_NZ)}); },
         Variable::DMAT4, {1, 0, 0, 0, 1, 0, 0, 0, 1, -(1e9 + 0.5), 0, 0}, 0},
        {"large placement in double", [&] { return run(setTo, {DV3(1e9 + 0.5, 0, 0), DV3(1e9 + 0.5, 0, -1), V3(0, 1, 0), I(AXIS_NZ)}); },
         Variable::DMAT4, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1e9 + 0.5, 0, 0}, 0},
    };
    for (const ElementCase &c : cases) expectElements(c.call(), c.type, c.expected, c.tolerance, c.what);
    // A dvec3 eye demands a dvec3 target, whereas the "-Y toward the target" row passes a dvec3
    // target with a vec3 eye.
    EXPECT_EQ(error(setTo, {DV3(0, 0, 0), V3(0, 0, 1), V3(0, 1, 0), I(AXIS_NZ)}),
              "Variable::getDVec3Safe(): can't convert vec3 to dvec3\n");
    EXPECT_EQ(error(setTo, {V4(0, 0, 0, 0), V3(0, 0, 1), V3(0, 1, 0), I(AXIS_NZ)}),
              "setTo(): unknown type of arguments (vec4,vec3,vec3)\n");
    EXPECT_EQ(error(lookAt, {I(0), I(1), V3(0, 1, 0), I(AXIS_NZ)}), "lookAt(): unknown type of arguments (int,int,vec3)\n");
    EXPECT_EQ(error(lookAt, {V3(0, 0, 0), IV3(0, 0, 1), V3(0, 1, 0), I(AXIS_NZ)}),
              "Variable::getVec3Safe(): can't convert ivec3 to vec3\n");
}

TEST_F(TransformsTest, RotationFromDirection) {
    const float h = std::sqrt(0.5f);
    // Elements are in x, y, z, w order. The rotation carries +Y onto the direction, with +Z as up
    // unless one is given, so (0, 3, 0) needs no turn. A direction parallel to up yields (0, 0.5,
    // 0.5, 0), whose length is sqrt(0.5), so callers can't assume a unit result.
    const std::vector<ElementCase> cases = {
        {"along y", [&] { return run(rotationFromDir_1, {V3(0, 3, 0)}); }, Variable::QUAT, {0, 0, 0, 1}, 0},
        {"along x: -90 about z", [&] { return run(rotationFromDir_1, {V3(1, 0, 0)}); }, Variable::QUAT, {0, 0, -h, h}, 1e-6},
        {"parallel to up: not a unit quaternion", [&] { return run(rotationFromDir_1, {V3(0, 0, 1)}); }, Variable::QUAT,
         {0, 0.5, 0.5, 0}, 0},
        {"own up vector", [&] { return run(rotationFromDir_2, {V3(0, 0, 1), V3(0, 1, 0)}); }, Variable::QUAT,
         {0, h, h, 0}, 1e-6},
    };
    for (const ElementCase &c : cases) expectElements(c.call(), c.type, c.expected, c.tolerance, c.what);
    EXPECT_EQ(error(rotationFromDir_2, {V3(0, 0, 1), Q(0, 0, 0, 1)}), "Variable::getVec3Safe(): can't convert quat to vec3\n");
}

TEST_F(TransformsTest, CubeFaces) {
    // Rounding residues where exact quarter and half turns would have 0; e2 is twice e1 and e3 is
    // their product. The faces are compared with tolerance 0, so a change in how the turns are
    // computed or multiplied can show up here.
    const float e1 = 1.21679644e-08f, e2 = 2.43359288e-08f, e3 = 2.96118721e-16f;
    const std::vector<Math::mat4> faces = {
        zerosWith({{0, e1}, {2, -1}, {4, e2}, {5, -1}, {6, e3}, {8, -1}, {9, -e2}, {10, -e1}, {15, 1}}),
        zerosWith({{0, e1}, {2, 1}, {4, -e2}, {5, -1}, {6, e3}, {8, 1}, {9, -e2}, {10, -e1}, {15, 1}}),
        zerosWith({{0, 1}, {5, e1}, {6, 1}, {9, -1}, {10, e1}, {15, 1}}),
        zerosWith({{0, 1}, {5, e1}, {6, -1}, {9, 1}, {10, e1}, {15, 1}}),
        zerosWith({{0, 1}, {5, -1}, {6, e2}, {9, -e2}, {10, -1}, {15, 1}}),
        zerosWith({{0, -1}, {1, e2}, {4, -e2}, {5, -1}, {10, 1}, {15, 1}}),
    };
    // Each face turns the view direction -Z toward its own axis, in the
    // order +X, -X, +Y, -Y, +Z, -Z that image conversion uses.
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; face++) {
        const Variable m = run(cubeTransform, {I(face)});
        expectElements(m, Variable::MAT4, elementsOf(faces[face]), 0, "face " + std::to_string(face));
        // Column 2 is the image of +Z, so its negative is where -Z ends up: face 0 has -1 at
        // element 8, which gives +X.
        for (int r = 0; r < 3; r++) EXPECT_NEAR(-m.getMat4Safe()(r, 2), directions[face][r], 1e-6) << face;
    }
    EXPECT_EQ(error(cubeTransform, {I(6)}), "cubeTransform(): bad face number 6\n");
    EXPECT_EQ(error(cubeTransform, {I(-1)}), "cubeTransform(): bad face number -1\n");
    EXPECT_EQ(error(cubeTransform, {F(2.5f)}), "(no error)");
}

}  // namespace
}  // namespace Orvanel::LibraryTest

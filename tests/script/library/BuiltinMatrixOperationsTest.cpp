// Matrix and quaternion operations, run through their adapters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "script/library/BuiltinMatrixOperations.h"
#include "tests/script/library/support/MatrixFixture.h"

namespace Orvanel::LibraryTest {
namespace {

using namespace Builtin;

const double PI = 3.14159265358979323846;

// Column-major product of two mat4 values, in double for the checks.
std::vector<double> product(const Math::mat4 &a, const Math::mat4 &b) {
    std::vector<double> p(16);
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            double sum = 0;
            // The cast makes each product of two floats exact in double, so the check adds almost
            // no rounding of its own.
            for (int k = 0; k < 4; k++) sum += static_cast<double>(a(r, k)) * b(k, c);
            // This is the order of elementsOf, so p[i] can be compared with IDENTITY[i].
            p[4 * c + r] = sum;
        }
    return p;
}

const std::vector<double> IDENTITY = elementsOf(Math::mat4());

// A rotation by 30 degrees about Z followed by a translation by (1, 2, 3).
Math::mat4 rigid() {
    // Element 1 is row 1 of column 0, so s there and -s in element 4 turn X towards Y.
    const float c = std::cos(30 * PI / 180), s = std::sin(30 * PI / 180);
    return identityWith({{0, c}, {1, s}, {4, -s}, {5, c}, {12, 1}, {13, 2}, {14, 3}});
}

class OperationsTest : public MatrixTest {};

TEST_F(OperationsTest, Orthonormalize) {
    // X = (2, 0, 0), Y = (1, 3, 0): Z = (0, 0, 6), Y' = (0, 12, 0).
    const Math::mat4 skewed = mat4Of({2, 0, 0, 4, 1, 3, 0, 3, 5, 5, 5, 3, 7, 8, 9, 2});
    // Y' is Z x X, and the columns are then normalised; the old column 2, (5, 5, 5), has no
    // influence. Normalising X scales its row 3 as well, from 4 to 4 / 2 = 2, while the two
    // columns made by cross products get 0 there. Column 3 stays as it was.
    expectElements(run(orthonormalize, {M4(skewed)}), Variable::MAT4,
                   {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 2}, 0, "mat4");
    // Column 0 is zero, and normalising it yields NaN without an error.
    const Variable degenerate = run(orthonormalize, {M4(mat4Of({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))});
    EXPECT_TRUE(std::isnan(degenerate.getMat4Safe()[0])) << info(degenerate);

    expectElements(run(orthonormalize, {DM4(dmat4Of({2, 0, 0, 1, 3, 0, 5, 5, 5, 7, 8, 1e9 + 0.5}))}), Variable::DMAT4,
                   {1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 1e9 + 0.5}, 0, "dmat4");
    // Parallel X and Y make Z zero and therefore Y' too. In a dmat4 these columns stay zero, where
    // the mat4 above got NaN from its zero column.
    expectElements(run(orthonormalize, {DM4(dmat4Of({2, 0, 0, 4, 0, 0, 5, 5, 5, 7, 8, 9}))}), Variable::DMAT4,
                   {1, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9}, 0, "dmat4, parallel columns");
    EXPECT_EQ(error(orthonormalize, {Q(0, 0, 0, 1)}), "orthonormalize(): unknown type of argument (quat)\n");
}

TEST_F(OperationsTest, RotationAndTransposes) {
    const Math::mat4 m = mat4Of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // The upper 3x3 block is copied without being orthonormalised; the translation and row 3
    // become those of the identity.
    expectElements(run(rotation, {M4(m)}), Variable::MAT4, {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 1}, 0,
                   "rotation of mat4");
    expectElements(run(rotation, {DM4(dmat4Of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))}), Variable::DMAT4,
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}, 0, "rotation of dmat4");
    expectElements(run(rotation, {Q(1, 2, 3, 4)}), Variable::MAT4,
                   {-25, 28, -10, 0, -20, -19, 20, 0, 22, 4, -9, 0, 0, 0, 0, 1}, 0, "rotation of quat");
    EXPECT_EQ(error(rotation, {V3(1, 2, 3)}), "rotation(): unknown type of argument (vec3)\n");

    expectElements(run(transpose, {M4(m)}), Variable::MAT4, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16},
                   0, "transpose");
    // Only elements 1 and 4, 2 and 8, and 6 and 9 change places.
    expectElements(run(transpose3, {M4(m)}), Variable::MAT4, {1, 5, 9, 4, 2, 6, 10, 8, 3, 7, 11, 12, 13, 14, 15, 16},
                   0, "transpose3 keeps row 3 and column 3");
    EXPECT_EQ(error(transpose, {DM4(Math::dmat4())}), "Variable::getMat4Safe(): can't convert dmat4 to mat4\n");
    EXPECT_EQ(error(transpose3, {Q(0, 0, 0, 1)}), "Variable::getMat4Safe(): can't convert quat to mat4\n");
}

TEST_F(OperationsTest, InversesOfMatrices) {
    // A general inverse undoes projective matrices too; the affine one
    // ignores row 3 and so differs from it there.
    const Math::mat4 projective = mat4Of({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0});
    // Multiplying back checks the result without listing its elements. Row 3 of the projective
    // matrix is 0 0 -1 0, so its inverse comes out right only if that row is used.
    for (const Math::mat4 &m : {rigid(), projective}) {
        const Variable inv = run(inverse, {M4(m)});
        const std::vector<double> p = product(m, inv.getMat4Safe());
        for (int i = 0; i < 16; i++) EXPECT_NEAR(p[i], IDENTITY[i], 1e-6) << info(inv);
    }
    // Column 1 is twice column 0, so the determinant is 0. No error is raised; the caller gets
    // elements that are not finite.
    const Variable singular = run(inverse, {M4(mat4Of({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}))});
    EXPECT_FALSE(std::isfinite(singular.getMat4Safe()[0])) << info(singular);

    const Variable general = run(inverse, {M4(rigid())});
    expectElements(run(inverse4, {M4(rigid())}), Variable::MAT4, elementsOf(general.getMat4Safe()), 1e-6,
                   "inverse4 of a rigid motion");
    Math::mat4 oddRow = rigid();
    // These four elements are row 3, which is 0 0 0 1 in a rigid motion.
    oddRow[3] = 1, oddRow[7] = 2, oddRow[11] = 3, oddRow[15] = 4;
    expectElements(run(inverse4, {M4(oddRow)}), Variable::MAT4, elementsOf(general.getMat4Safe()), 1e-6,
                   "inverse4 ignores row 3");
    const Variable projectiveInverse = run(inverse, {M4(oddRow)});
    // The largest difference over all elements is enough, as only some of them need to change. A
    // NaN cannot raise it, because fmax then returns the other operand.
    double largest = 0;
    for (int i = 0; i < 16; i++)
        largest = std::fmax(largest, std::fabs(projectiveInverse.getMat4Safe()[i] - general.getMat4Safe()[i]));
    EXPECT_GT(largest, 0.1) << "inverse reads row 3";
    // Scale (2, 4, 8) then translate (1, 2, 3): exact in binary.
    expectElements(run(inverse4, {M4(mat4Of({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1}))}), Variable::MAT4,
                   {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, -0.5, -0.5, -0.375, 1}, 0, "inverse4 of scale");

    // A quarter turn about Z with Z scaled by 2. The new translation is the inverted 3x3 block
    // applied to (1e9, 3, 0.5) and negated: -(3, -1e9, 0.25) = (-3, 1e9, -0.25).
    const Math::dmat4 far = dmat4Of({0, 1, 0, -1, 0, 0, 0, 0, 2, 1e9, 3, 0.5});
    expectElements(run(inverse, {DM4(far)}), Variable::DMAT4, {0, -1, 0, 1, 0, 0, 0, 0, 0.5, -3, 1e9, -0.25}, 0,
                   "affine inverse of dmat4");
    // Column 2 is zero, so the determinant is 0 and again shows only in the elements.
    const Variable flat = run(inverse, {DM4(dmat4Of({1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3}))});
    EXPECT_FALSE(std::isfinite(flat.getDMat4Safe()[8])) << info(flat);
    EXPECT_EQ(error(inverse, {V4(1, 2, 3, 4)}), "inverse(): unknown type of argument (vec4)\n");
    EXPECT_EQ(error(inverse4, {DM4(far)}), "Variable::getMat4Safe(): can't convert dmat4 to mat4\n");
}

TEST_F(OperationsTest, QuaternionInverseAndConjugate) {
    const float k = 1 / std::sqrt(30.0f);
    // The result is the conjugate of the normalised quaternion. It undoes the rotation, but equals
    // the algebraic inverse only at length 1: for w = 2 that would be 0.5. A zero quaternion comes
    // back as zero, not as NaN.
    expectElements(run(inverse, {Q(0, 0, 0, 2)}), Variable::QUAT, {0, 0, 0, 1}, 0, "normalised, not 0.5");
    expectElements(run(inverse, {Q(1, 2, 3, 4)}), Variable::QUAT, {-k, -2 * k, -3 * k, 4 * k}, 1e-7, "inverse");
    expectElements(run(inverse, {Q(0, 0, 0, 0)}), Variable::QUAT, {0, 0, 0, 0}, 0, "zero stays zero");
    expectElements(run(conjugate, {Q(1, 2, 3, 4)}), Variable::QUAT, {-1, -2, -3, 4}, 0, "conjugate");
    EXPECT_EQ(error(conjugate, {M4(Math::mat4())}), "conjugate(): unknown type of argument (mat4)\n");
}

TEST_F(OperationsTest, Angles) {
    const float h = std::sqrt(0.5f);
    struct Case {
        std::vector<Variable> args;
        double expected;
    };
    // Lengths do not matter. For quaternions the angle is twice the arc between them: the dot
    // product h gives acos(h) = 45 degrees, so 90. Its sign is ignored, since q and -q are the
    // same rotation. A zero vector gives 180 and no error.
    const std::vector<Case> twoArgs = {
        {{V3(1, 0, 0), V3(0, 1, 0)}, 90},
        {{V3(2, 0, 0), V3(1, 1, 0)}, 45},
        {{V3(1, 0, 0), V3(-3, 0, 0)}, 180},
        {{V3(0, 0, 0), V3(1, 0, 0)}, 180},
        {{Q(0, 0, 0, 1), Q(0, 0, h, h)}, 90},
        {{Q(0, 0, 0, 2), Q(0, 0, 0, 1)}, 0},
        {{Q(0, 0, h, h), Q(0, 0, -h, -h)}, 0},
        {{Q(0, 0, 0, 1), Q(0, 0, 1, 0)}, 180},
    };
    for (const Case &c : twoArgs) {
        const Variable result = run(getAngle_2, c.args);
        expectElements(result, Variable::FLOAT, {c.expected}, 1e-4, info(c.args[0]) + ", " + info(c.args[1]));
    }
    // The third vector only gives the sign, negative when it points against the cross product of
    // the first two. (1, 0, 1) x (-1, 0, 1) = (0, -2, 0) is opposite to (0, 1, 0), hence -90.
    // Opposite vectors have a zero cross product and give +180.
    const std::vector<Case> threeArgs = {
        {{V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, -1)}, -90},
        {{V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 5)}, 90},
        {{V3(1, 0, 1), V3(-1, 0, 1), V3(0, 1, 0)}, -90},
        {{V3(1, 0, 0), V3(-1, 0, 0), V3(0, 0, 1)}, 180},
    };
    for (const Case &c : threeArgs) {
        const Variable result = run(getAngle_3, c.args);
        expectElements(result, Variable::FLOAT, {c.expected}, 1e-4, info(c.args[0]) + ", " + info(c.args[1]));
    }
    EXPECT_EQ(error(getAngle_2, {V3(1, 0, 0), V4(1, 0, 0, 0)}), "getAngle(): unknown type of arguments (vec3,vec4)\n");
    EXPECT_EQ(error(getAngle_2, {V3(1, 0, 0), Q(0, 0, 0, 1)}), "getAngle(): unknown type of arguments (vec3,quat)\n");
    EXPECT_EQ(error(getAngle_2, {DV3(1, 0, 0), DV3(0, 1, 0)}),
              "getAngle(): unknown type of arguments (dvec3,dvec3)\n");
    EXPECT_EQ(error(getAngle_3, {V3(1, 0, 0), V3(0, 1, 0), DV3(0, 0, 1)}),
              "getAngle(): unknown type of arguments (vec3,vec3,dvec3)\n");
}

TEST_F(OperationsTest, RotateTowards) {
    const float c30 = std::cos(30 * PI / 180), s30 = std::sin(30 * PI / 180);
    const float h = std::sqrt(0.5f);
    // A quaternion stores half angles, so a turn by 45 degrees has the sine and cosine of 22.5.
    const float c22 = std::cos(22.5 * PI / 180), s22 = std::sin(22.5 * PI / 180);
    struct Case {
        std::vector<Variable> args;
        Variable::Type type;
        std::vector<double> expected;
        double tolerance;
    };
    // A vector keeps its own length while it turns, but a step beyond the remaining angle returns
    // the target itself, length included: 120 of 90 degrees gives (0, 2, 0). A negative step turns
    // a vector away from the target, yet leaves a quaternion at its start. Opposite vectors define
    // no plane of their own; the expected (0, -1, 0) is a turn about X.
    const std::vector<Case> cases = {
        {{V3(1, 0, 0), V3(0, 2, 0), F(30)}, Variable::VEC3, {c30, s30, 0}, 1e-6},
        {{V3(2, 0, 0), V3(0, 1, 0), I(30)}, Variable::VEC3, {2 * c30, 2 * s30, 0}, 1e-6},
        {{V3(1, 0, 0), V3(0, 2, 0), F(120)}, Variable::VEC3, {0, 2, 0}, 0},
        {{V3(1, 0, 0), V3(0, 2, 0), F(-30)}, Variable::VEC3, {c30, -s30, 0}, 1e-6},
        {{V3(1, 0, 0), V3(0, 2, 0), F(0)}, Variable::VEC3, {1, 0, 0}, 0},
        {{V3(0, 0, 1), V3(0, 0, -1), F(90)}, Variable::VEC3, {0, -1, 0}, 1e-6},
        {{Q(0, 0, h, h), Q(0, 0, h, h), F(10)}, Variable::QUAT, {0, 0, h, h}, 0},
        {{Q(0, 0, 0, 1), Q(0, 0, h, h), F(45)}, Variable::QUAT, {0, 0, s22, c22}, 1e-6},
        {{Q(0, 0, 0, 1), Q(0, 0, h, h), F(100)}, Variable::QUAT, {0, 0, h, h}, 0},
        {{Q(0, 0, 0, 1), Q(0, 0, h, h), F(-5)}, Variable::QUAT, {0, 0, 0, 1}, 0},
        // The shorter arc: the target's negation turns the same way.
        {{Q(0, 0, 0, 1), Q(0, 0, -h, -h), F(45)}, Variable::QUAT, {0, 0, s22, c22}, 1e-6},
    };
    for (const Case &c : cases)
        expectElements(run(rotateTowards, c.args), c.type, c.expected, c.tolerance,
                       info(c.args[0]) + " to " + info(c.args[1]) + " by " + info(c.args[2]));
    EXPECT_EQ(error(rotateTowards, {V3(1, 0, 0), Q(0, 0, 0, 1), F(1)}),
              "rotateTowards(): unknown type of arguments (vec3,quat, float)\n");
    EXPECT_EQ(error(rotateTowards, {V3(1, 0, 0), V3(0, 1, 0), S("x")}),
              "Variable::getFloatSafe(): can't convert string to float\n");
}

TEST_F(OperationsTest, Bezier) {
    struct Case {
        Variable xs, ys, x;
        Variable::Type type;
        double expected;
        double tolerance;
    };
    // The call finds the t at which the curve of xs reaches x and evaluates ys there. In the first
    // row symmetry gives t = 0.5, so y = (0 + 3 * 0 + 3 * 1 + 1) / 8 = 0.5. The type of ys decides
    // between FLOAT and DOUBLE. An x beyond either end returns the first y, so 2 gives 3 and not
    // 7, while x = 1 gives exactly 7.
    const std::vector<Case> cases = {
        {V4(0, 0.25, 0.75, 1), V4(0, 0, 1, 1), F(0.5), Variable::FLOAT, 0.5, 1e-6},
        {V4(0, 0.25, 0.75, 1), DV4(0, 0, 1, 1), F(0.5), Variable::DOUBLE, 0.5, 1e-6},
        {V4(0, 0.25, 0.75, 1), V4(3, 0, 1, 7), F(2), Variable::FLOAT, 3, 0},
        {V4(0, 0.25, 0.75, 1), V4(3, 0, 1, 7), F(-1), Variable::FLOAT, 3, 0},
        {V4(0, 0.25, 0.75, 1), V4(3, 0, 1, 7), F(0), Variable::FLOAT, 3, 0},
        {V4(0, 0.25, 0.75, 1), V4(3, 0, 1, 7), I(1), Variable::FLOAT, 7, 0},
        {V4(0, 0.25, 0.75, 1), DV4(3, 0, 1, 1e9 + 0.5), I(1), Variable::DOUBLE, 1e9 + 0.5, 0},
        // A straight line in both coordinates: y = 10 x.
        {V4(0, 1 / 3.0f, 2 / 3.0f, 1), V4(0, 10 / 3.0f, 20 / 3.0f, 10), F(0.25), Variable::FLOAT, 2.5, 1e-4},
        // A descending abscissa is searched the same way.
        {V4(1, 2 / 3.0f, 1 / 3.0f, 0), V4(10, 20 / 3.0f, 10 / 3.0f, 0), F(0.25), Variable::FLOAT, 2.5, 1e-4},
    };
    for (const Case &c : cases)
        expectElements(run(bezier, {c.xs, c.ys, c.x}), c.type, {c.expected}, c.tolerance,
                       info(c.ys) + " at " + info(c.x));
    EXPECT_EQ(error(bezier, {V4(0, 0, 1, 1), IV4(0, 0, 1, 1), F(0.5)}), "bezier(): unknown type of argument (ivec4)\n");
    // The type of ys is refused even when x lies at the end of the curve.
    EXPECT_EQ(error(bezier, {V4(0, 0, 1, 1), V3(0, 0, 1), F(1)}), "bezier(): unknown type of argument (vec3)\n");
    EXPECT_EQ(error(bezier, {V3(0, 0, 1), V4(0, 0, 1, 1), F(0.5)}),
              "Variable::getVec4Safe(): can't convert vec3 to vec4\n");
}

}  // namespace
}  // namespace Orvanel::LibraryTest

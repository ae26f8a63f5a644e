// Projection matrices, run through their adapters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "script/library/BuiltinProjection.h"
#include "tests/script/library/support/MatrixFixture.h"

namespace Orvanel::LibraryTest {
namespace {

using namespace Builtin;

// Checks projection matrices element by element against values worked out by hand. Each test
// passes typed arguments through run(), or error() for a refused type, and compares the result
// with a flat list of sixteen elements. The lists are column-major: 12, 13 and 14 hold the
// translation, and the element at row r and column c is 4 * c + r. frustumOf() builds the input
// matrices for the oblique and symmetry tests, so those also depend on frustum() being right.
class ProjectionTest : public MatrixTest {
protected:
    Variable frustumOf(float l, float r, float b, float t, float n, float f) {
        return run(frustum, {F(l), F(r), F(b), F(t), F(n), F(f)});
    }
};

struct Case {
    std::string what;
    std::vector<Variable> args;
    std::vector<double> expected;
    double tolerance;
};

TEST_F(ProjectionTest, OrthoAndFrustum) {
    const float big = 1.0f / 1e-6f;  // the reciprocal of the floored extent
    // For the off-centre box, x from 0 to 4 gives a scale of 2 / 4 = 0.5 and an offset of -(0 + 4)
    // / 4 = -1. Width and depth are floored differently: a tiny negative width becomes -1e-6 and
    // keeps its sign, while a depth of 1 - 5 = -4 is raised to +1e-6, which gives element 14 as
    // -(1 + 5) / 1e-6.
    const std::vector<Case> orthoCases = {
        {"unit box", {I(-1), I(1), I(-1), I(1), I(-1), I(1)}, elementsOf(identityWith({{10, -1}})), 0},
        {"off-centre box", {I(0), I(4), I(1), I(3), I(1), I(5)},
         elementsOf(identityWith({{0, 0.5f}, {5, 1}, {10, -0.5f}, {12, -1}, {13, -2}, {14, -1.5f}})), 0},
        {"zero width floored with +", {I(2), I(2), I(0), I(1), I(0), I(1)},
         elementsOf(identityWith({{0, 2 * big}, {5, 2}, {10, -2}, {12, 4 * -big}, {13, -1}, {14, -1}})), 0},
        {"tiny negative width floored with -", {F(1), F(1 - 5e-7f), I(0), I(1), I(0), I(1)},
         elementsOf(identityWith({{0, 2 * -big}, {5, 2}, {10, -2}, {12, (1 + (1 - 5e-7f)) * big}, {13, -1}, {14, -1}})), 0},
        {"zero depth floored", {I(0), I(1), I(0), I(1), I(5), I(5)},
         elementsOf(identityWith({{0, 2}, {5, 2}, {10, -2 / 1e-6f}, {12, -1}, {13, -1}, {14, 10 * -big}})), 0},
        {"far before near floored, no absolute value", {I(0), I(1), I(0), I(1), I(5), I(1)},
         elementsOf(identityWith({{0, 2}, {5, 2}, {10, -2 / 1e-6f}, {12, -1}, {13, -1}, {14, 6 * -big}})), 0},
    };
    for (const Case &c : orthoCases) expectElements(run(ortho, c.args), Variable::MAT4, c.expected, c.tolerance, c.what);

    // With near 1 and far 3, element 10 is -(3 + 1) / (3 - 1) = -2 and element 14 is -2 * 3 * 1 /
    // 2 = -3. Off-centre bounds show up in elements 8 and 9: x from -1 to 3 gives (3 - 1) / 4 =
    // 0.5.
    const std::vector<Case> frustumCases = {
        {"centred", {I(-1), I(1), I(-1), I(1), I(1), I(3)},
         elementsOf(zerosWith({{0, 1}, {5, 1}, {10, -2}, {11, -1}, {14, -3}})), 0},
        {"off-centre", {I(-1), I(3), I(-2), I(1), I(1), I(10)},
         elementsOf(zerosWith({{0, 0.5f}, {5, 2 / 3.0f}, {8, 0.5f}, {9, -1 / 3.0f}, {10, -11 / 9.0f}, {11, -1},
                               {14, -20 / 9.0f}})),
         1e-6},
        {"zero height floored", {I(-1), I(1), I(1), I(1), I(1), I(3)},
         elementsOf(zerosWith({{0, 1}, {5, 2 * big}, {9, 2 * big}, {10, -2}, {11, -1}, {14, -3}})), 0},
    };
    for (const Case &c : frustumCases)
        expectElements(run(frustum, c.args), Variable::MAT4, c.expected, c.tolerance, c.what);
    EXPECT_EQ(error(ortho, {I(0), I(1), I(0), I(1), I(0), S("far")}),
              "Variable::getFloatSafe(): can't convert string to float\n");
}

TEST_F(ProjectionTest, Perspective) {
    // The factor turns degrees into half the angle in radians: 60 * 0.008726646 is about 0.5236,
    // or 30 degrees.
    const float t30 = std::tan(60.0f * 0.008726646f);
    // Element 5 is one over the tangent of the half angle, and element 0 divides by the aspect as
    // well, so 90 degrees with an aspect of 2 gives 1 and 0.5. A zero angle has a tangent of 0,
    // which is floored to 1e-6.
    const std::vector<Case> cases = {
        {"90 degrees is exact", {I(90), I(2), I(1), I(3)},
         elementsOf(zerosWith({{0, 0.5f}, {5, 1}, {10, -2}, {11, -1}, {14, -3}})), 0},
        {"60 degrees", {I(60), I(1), F(0.1f), I(100)},
         elementsOf(zerosWith({{0, 1 / t30}, {5, 1 / t30}, {10, (0.1f + 100) * (-1 / (100 - 0.1f))}, {11, -1},
                               {14, 100 * -2.0f * 0.1f / (100 - 0.1f)}})),
         1e-6},  // the C library's tangent may differ in the last bit
        {"zero field of view floored", {I(0), I(1), I(1), I(10)},
         elementsOf(zerosWith({{0, 1 / 1e-6f}, {5, 1 / 1e-6f}, {10, 11 * (-1 / 9.0f)}, {11, -1}, {14, -20 / 9.0f}})),
         0},
    };
    for (const Case &c : cases)
        expectElements(run(perspective, c.args), Variable::MAT4, c.expected, c.tolerance, c.what);
    // The square root of 3, written as a literal so that it does not rest on t30.
    EXPECT_NEAR(run(perspective, {I(60), I(1), F(0.1f), I(100)}).getMat4Safe()[5], 1.7320508, 1e-6);
    // The 90-degree case skips the floor, so an aspect of 0 is infinite.
    EXPECT_TRUE(std::isinf(run(perspective, {I(90), I(0), I(1), I(2)}).getMat4Safe()[0]));
    // At other angles the product of tangent and aspect is floored, so an aspect of 0 gives a
    // large finite scale.
    EXPECT_EQ(run(perspective, {I(60), I(0), I(1), I(2)}).getMat4Safe()[0], 1 / 1e-6f);
}

// With P = frustum(-1, 1, -1, 1, 1, 3), rows 0, 1 and 3 stay and row 2
// (elements 2, 6, 10, 14) follows the plane.
TEST_F(ProjectionTest, ObliqueProjection) {
    const Variable p = frustumOf(-1, 1, -1, 1, 1, 3);
    struct Row2Case {
        Variable plane;
        std::vector<double> row2;
    };
    // For the first plane the new row is the plane minus row 3: (0, 0, -1, -1) - (0, 0, -1, 0) =
    // (0, 0, 0, -1). For the plane facing the other way the same difference, (0, 0, 2, 1), comes
    // out negated. The dvec4 row shows that a double plane is accepted.
    const std::vector<Row2Case> cases = {
        {V4(0, 0, -1, -1), {0, 0, 0, -1}},
        {V4(0, 0, -1, -2), {0, 0, 0, -2}},
        {DV4(0, 1, -1, -2), {0, 1, 0, -2}},
        {V4(0, 0, 1, 1), {0, 0, -2, -1}},
        // The same plane scaled by 6: the clip-space plane is brought back
        // to a unit z first, which leaves the projection as it was.
        {V4(0, 0, -6, -6), {0, 0, -2, -3}},
    };
    for (const Row2Case &c : cases) {
        // Starting from the untouched matrix makes the comparison also prove that the other three
        // rows did not change.
        std::vector<double> expected = elementsOf(p);
        for (int col = 0; col < 4; col++) expected[4 * col + 2] = c.row2[col];
        expectElements(run(obliqueProjection, {p, c.plane}), Variable::MAT4, expected, 1e-6, info(c.plane));
    }
    EXPECT_EQ(error(obliqueProjection, {p, IV4(0, 0, 1, 1)}), "Variable::getVec4Safe(): can't convert ivec4 to vec4\n");
    EXPECT_EQ(error(obliqueProjection, {DM4(Math::dmat4()), V4(0, 0, 1, 1)}),
              "Variable::getMat4Safe(): can't convert dmat4 to mat4\n");
}

TEST_F(ProjectionTest, SymmetryProjection) {
    // Each axis takes the larger distance from the centre on both sides: x from -1 to 3 becomes -3
    // to 3, and y from -2 to 1 becomes -2 to 2. Near and far stay as they were.
    expectElements(run(symmetryProjection, {frustumOf(-1, 3, -2, 1, 1, 10)}), Variable::MAT4,
                   elementsOf(frustumOf(-3, 3, -2, 2, 1, 10)), 1e-6, "widened on both axes");
    // Both y bounds are positive here, so the lower one has to cross the axis: 0.5 to 2 becomes -2
    // to 2.
    expectElements(run(symmetryProjection, {frustumOf(-4, 1, 0.5f, 2, 2, 5)}), Variable::MAT4,
                   elementsOf(frustumOf(-4, 4, -2, 2, 2, 5)), 1e-6, "frustum above the axis");
    const Variable centred = frustumOf(-2, 2, -1, 1, 1, 5);
    // A tolerance of 0 means a centred matrix must come back without any rounding.
    expectElements(run(symmetryProjection, {centred}), Variable::MAT4, elementsOf(centred), 0, "already centred");
    EXPECT_EQ(error(symmetryProjection, {V4(0, 0, 0, 0)}), "Variable::getMat4Safe(): can't convert vec4 to mat4\n");
}

}  // namespace
}  // namespace Orvanel::LibraryTest

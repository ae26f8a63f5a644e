// The mat4, dmat4 and quat constructors, run through their adapters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "script/library/BuiltinMatrixConstruction.h"
#include "tests/script/library/support/MatrixFixture.h"

namespace Orvanel::LibraryTest {
namespace {

using Builtin::dmat4_1;
using Builtin::dmat4_2;
using Builtin::dmat4_3;
using Builtin::dmat4_4;
using Builtin::mat4_1;
using Builtin::mat4_2;
using Builtin::mat4_3;
using Builtin::mat4_4;
using Builtin::quat_1;
using Builtin::quat_2;
using Builtin::quat_3;
using Builtin::quat_4;

// The single-precision sine and cosine of 45 degrees, as the constructors
// form them (the fixture has the cosine of 90).
const float S45 = std::sin(90.0f * 0.008726646f);
// The factor is half of pi / 180, so 90 gives the half angle, 45 degrees. The product is formed in
// float because the tests compare with a tolerance of 0, where a cosine taken in double could
// differ.
const float C45 = std::cos(90.0f * 0.008726646f);
// The float angle is not exactly pi / 2, so this is a tiny number and not 0. Expected values use
// it as computed.
const float C90H = std::cos(180.0f * 0.008726646f);

// The closure returns the error text, which checkErrors compares in full, line break included.
struct ErrorCase {
    std::string what;
    std::function<std::string()> call;
    std::string message;
};

class ConstructionTest : public MatrixTest {
protected:
    // An empty text from ScriptTest::thrown means the call returned normally. On any other text
    // the ASSERT leaves this function, since result was never filled, and the later rows do not
    // run. It ends only check, so the test body goes on with its next statement.
    void check(const std::vector<ElementCase> &cases) {
        for (const ElementCase &c : cases) {
            Variable result;
            const std::string thrown = ScriptTest::thrown([&] { result = c.call(); });
            ASSERT_EQ(thrown, "") << c.what;
            expectElements(result, c.type, c.expected, c.tolerance, c.what);
        }
    }
    void checkErrors(const std::vector<ErrorCase> &cases) {
        for (const ErrorCase &c : cases) EXPECT_EQ(c.call(), c.message) << c.what;
    }
};

// The parentheses ask for count copies of value; braces would make a list of the two arguments.
std::vector<double> repeated(double value, int count) { return std::vector<double>(count, value); }

// Gives the elements expected of a dmat4: three rows of each column, twelve in all, with row 3
// left out. Float to double is exact, so a tolerance of 0 still works. TRANSLATE567 becomes 1 0 0,
// 0 1 0, 0 0 1, 5 6 7.
std::vector<double> widened(const Math::mat4 &m) {
    std::vector<double> e;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 3; r++) e.push_back(m(r, c));
    return e;
}

// The rotation matrix of the quaternion (1, 2, 3, 4), not normalised.
const Math::mat4 Q1234 = mat4Of({-25, 28, -10, 0, -20, -19, 20, 0, 22, 4, -9, 0, 0, 0, 0, 1});
// A column has four elements, so 12, 13 and 14 are the top three rows of column 3, the
// translation.
const Math::mat4 TRANSLATE567 = identityWith({{12, 5}, {13, 6}, {14, 7}});
// Element 10 is z z (1 - c) + c, which rounds to just below 1.
const Math::mat4 ROTATE_Z90 = identityWith({{0, C90}, {1, 1}, {4, -1}, {5, C90}, {10, (1.0f - C90) + C90}});

TEST_F(ConstructionTest, Mat4FromOneValue) {
    // Elements 3, 7, 11 and 15 form row 3. A 9 in each shows that the copy keeps that row and does
    // not reset it to 0 0 0 1.
    const Math::mat4 junkRow = mat4Of({1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 10, 11, 12, 9});
    // One number fills all sixteen elements, not just the diagonal. The quaternion is converted
    // without normalising: element 0 is 1 - 2 (2 * 2 + 3 * 3) = -25. Text is read column by
    // column, so 5 6 7 land in elements 12 to 14.
    check({
        {"int fills all", [&] { return run(mat4_1, {I(2)}); }, Variable::MAT4, repeated(2, 16), 0},
        {"long fills all", [&] { return run(mat4_1, {L(-3)}); }, Variable::MAT4, repeated(-3, 16), 0},
        {"double rounds", [&] { return run(mat4_1, {D(0.1)}); }, Variable::MAT4, repeated(0.1f, 16), 0},
        {"vec3 translates", [&] { return run(mat4_1, {V3(5, 6, 7)}); }, Variable::MAT4, elementsOf(TRANSLATE567), 0},
        {"dvec3 translates", [&] { return run(mat4_1, {DV3(5, 6, 7)}); }, Variable::MAT4, elementsOf(TRANSLATE567), 0},
        {"mat4 copies", [&] { return run(mat4_1, {M4(junkRow)}); }, Variable::MAT4, elementsOf(junkRow), 0},
        {"dmat4 gains row 3", [&] { return run(mat4_1, {DM4(dmat4Of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))}); },
         Variable::MAT4, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}, 0},
        {"quat, not normalised", [&] { return run(mat4_1, {Q(1, 2, 3, 4)}); }, Variable::MAT4, elementsOf(Q1234), 0},
        {"text of sixteen numbers", [&] { return run(mat4_1, {S("1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1")}); },
         Variable::MAT4, elementsOf(TRANSLATE567), 0},
        {"text after sixteen numbers ignored", [&] { return run(mat4_1, {S("1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1 99")}); },
         Variable::MAT4, elementsOf(TRANSLATE567), 0},
    });
    // An ivec3 is refused although vec3 and dvec3 are taken as translations.
    checkErrors({
        {"fifteen numbers", [&] { return error(mat4_1, {S("1 0 0 0 0 1 0 0 0 0 1 0 5 6 7")}); },
         "mat4(): can't convert string to mat4\n"},
        {"ivec3", [&] { return error(mat4_1, {IV3(1, 2, 3)}); }, "mat4(): can't convert ivec3 to mat4\n"},
        {"vec4", [&] { return error(mat4_1, {V4(1, 2, 3, 4)}); }, "mat4(): can't convert vec4 to mat4\n"},
    });
}

TEST_F(ConstructionTest, Mat4FromSeveralValues) {
    const Math::mat4 columns = mat4Of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // The type of the first argument picks the form: a vector starts an axis and angle or a set of
    // columns, a quat comes with a translation. Angles are in degrees. With a zero axis the
    // products of axis components vanish from z z (1 - c) + c and its like, which leaves c on the
    // diagonal and 0 beside it.
    check({
        {"axis and angle", [&] { return run(mat4_2, {V3(0, 0, 1), I(90)}); }, Variable::MAT4,
         elementsOf(ROTATE_Z90), 0},
        {"axis is normalised", [&] { return run(mat4_2, {V3(0, 0, 2), F(90)}); }, Variable::MAT4,
         elementsOf(ROTATE_Z90), 0},
        {"dvec3 axis", [&] { return run(mat4_2, {DV3(0, 0, 1), D(90)}); }, Variable::MAT4, elementsOf(ROTATE_Z90), 0},
        {"zero axis scales by the cosine", [&] { return run(mat4_2, {V3(0, 0, 0), I(90)}); }, Variable::MAT4,
         elementsOf(identityWith({{0, C90}, {5, C90}, {10, C90}})), 0},
        {"quat and translation", [&] { return run(mat4_2, {Q(0, 0, 0, 1), V3(5, 6, 7)}); }, Variable::MAT4,
         elementsOf(TRANSLATE567), 0},
        {"quat and dvec3 translation", [&] { return run(mat4_2, {Q(0, 0, 0, 1), DV3(5, 6, 7)}); }, Variable::MAT4,
         elementsOf(TRANSLATE567), 0},
        {"three floats translate", [&] { return run(mat4_3, {I(5), F(6), D(7)}); }, Variable::MAT4,
         elementsOf(TRANSLATE567), 0},
        {"four vec4 columns", [&] { return run(mat4_4, {V4(1, 2, 3, 4), V4(5, 6, 7, 8), DV4(9, 10, 11, 12),
                                                         V4(13, 14, 15, 16)}); },
         Variable::MAT4, elementsOf(columns), 0},
        {"four numbers: axis and angle", [&] { return run(mat4_4, {I(0), I(0), I(1), I(90)}); }, Variable::MAT4,
         elementsOf(ROTATE_Z90), 0},
    });
    // The axis-angle matrix about a general axis keeps the rotation's
    // properties: orthonormal columns and the axis fixed.
    const Variable general = run(mat4_4, {F(1), F(2), F(3), F(37)});
    const Math::mat4 &m = general.getMat4Safe();
    // The unit axis: (1, 2, 3) has length sqrt(1 + 4 + 9).
    const float n[3] = {1 / std::sqrt(14.0f), 2 / std::sqrt(14.0f), 3 / std::sqrt(14.0f)};
    // A rotation leaves its own axis in place, so m times n must give n back.
    for (int r = 0; r < 3; r++) EXPECT_NEAR(m(r, 0) * n[0] + m(r, 1) * n[1] + m(r, 2) * n[2], n[r], 1e-6);
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
            const float d = m(0, a) * m(0, b) + m(1, a) * m(1, b) + m(2, a) * m(2, b);
            EXPECT_NEAR(d, a == b ? 1.0f : 0.0f, 1e-6);
        }
    // The trace of a rotation is 1 + 2 cos(angle), about 2.597 for 37 degrees. It fixes the size
    // of the angle but not its direction, as the transposed matrix has the same trace; the quarter
    // turns above cover the direction.
    EXPECT_NEAR(m(0, 0) + m(1, 1) + m(2, 2), 1 + 2 * std::cos(37 * M_PI / 180), 1e-6);
    // Arguments are converted from last to first, so with several bad ones the last is reported.
    // In the columns row the fourth is fine, and the int in third place fails before the vec2 is
    // reached.
    checkErrors({
        {"int first of two", [&] { return error(mat4_2, {I(1), I(2)}); }, "mat4(): can't convert int to mat4\n"},
        {"angle not a number", [&] { return error(mat4_2, {V3(0, 0, 1), S("x")}); },
         "Variable::getFloatSafe(): can't convert string to float\n"},
        {"quat with ivec3", [&] { return error(mat4_2, {Q(0, 0, 0, 1), IV3(1, 2, 3)}); },
         "Variable::getVec3Safe(): can't convert ivec3 to vec3\n"},
        {"columns converted last first", [&] { return error(mat4_4, {V4(0, 0, 0, 0), V2(0, 0), I(1), V4(0, 0, 0, 0)}); },
         "Variable::getVec4Safe(): can't convert int to vec4\n"},
        {"numbers converted last first", [&] { return error(mat4_4, {S("a"), V2(0, 0), I(1), I(2)}); },
         "Variable::getFloatSafe(): can't convert vec2 to float\n"},
    });
}

TEST_F(ConstructionTest, DMat4Forms) {
    const Math::mat4 junkRow = mat4Of({1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 10, 11, 12, 9});
    const std::vector<double> translation = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};
    // Floats near 1e9 are 64 apart, so a detour through float would turn 1e9 + 0.25 into 1e9 and
    // fail the exact comparison.
    const std::vector<double> columns = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1e9 + 0.25, 11, 12};
    // Precision depends on the source. A single double goes through float, so 0.1 comes out as
    // 0.10000000149011612, while a dvec3, text or three separate numbers keep their doubles.
    // Rotations equal the widened mat4 ones exactly. Text still lists four numbers per column, and
    // the fourth, here 7, is dropped.
    check({
        {"int fills all", [&] { return run(dmat4_1, {I(1)}); }, Variable::DMAT4, repeated(1, 12), 0},
        {"double through float", [&] { return run(dmat4_1, {D(0.1)}); }, Variable::DMAT4,
         repeated(0.10000000149011612, 12), 0},
        {"vec3 translates", [&] { return run(dmat4_1, {V3(5, 6, 7)}); }, Variable::DMAT4, translation, 0},
        {"dvec3 keeps doubles", [&] { return run(dmat4_1, {DV3(1e9 + 0.25, 0.1, -3)}); }, Variable::DMAT4,
         {1, 0, 0, 0, 1, 0, 0, 0, 1, 1e9 + 0.25, 0.1, -3}, 0},
        {"mat4 drops row 3", [&] { return run(dmat4_1, {M4(junkRow)}); }, Variable::DMAT4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0},
        {"dmat4 copies", [&] { return run(dmat4_1, {DM4(dmat4Of({1, 2, 3, 4, 5, 6, 7, 8, 9, 1e9 + 0.25, 11, 12}))}); },
         Variable::DMAT4, columns, 0},
        {"quat", [&] { return run(dmat4_1, {Q(1, 2, 3, 4)}); }, Variable::DMAT4, widened(Q1234), 0},
        {"text: doubles kept, row 3 dropped", [&] { return run(dmat4_1, {S("0.1 0 0 7 0 1 0 7 0 0 1 7 5 6 7 7")}); },
         Variable::DMAT4, {0.1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7}, 0},
        {"axis and angle", [&] { return run(dmat4_2, {V3(0, 0, 1), I(90)}); }, Variable::DMAT4, widened(ROTATE_Z90), 0},
        {"dvec3 axis", [&] { return run(dmat4_2, {DV3(0, 0, 3), I(90)}); }, Variable::DMAT4, widened(ROTATE_Z90), 0},
        {"quat and dvec3", [&] { return run(dmat4_2, {Q(0, 0, 0, 1), DV3(5, 6, 7)}); }, Variable::DMAT4,
         translation, 0},
        {"three doubles", [&] { return run(dmat4_3, {D(1e9 + 0.25), I(6), F(7)}); }, Variable::DMAT4,
         {1, 0, 0, 0, 1, 0, 0, 0, 1, 1e9 + 0.25, 6, 7}, 0},
        {"four dvec3 columns", [&] { return run(dmat4_4, {DV3(1, 2, 3), DV3(4, 5, 6), DV3(7, 8, 9),
                                                          DV3(1e9 + 0.25, 11, 12)}); },
         Variable::DMAT4, columns, 0},
        {"four numbers", [&] { return run(dmat4_4, {I(0), I(0), I(1), I(90)}); }, Variable::DMAT4,
         widened(ROTATE_Z90), 0},
    });
    // This is stricter than mat4: the translation beside a quat and the four columns must be
    // dvec3. Text needs sixteen numbers though only twelve are kept.
    checkErrors({
        {"fifteen numbers", [&] { return error(dmat4_1, {S("1 0 0 0 0 1 0 0 0 0 1 0 5 6 7")}); },
         "dmat4(): can't convert string to dmat4\n"},
        {"vec4", [&] { return error(dmat4_1, {V4(1, 2, 3, 4)}); }, "dmat4(): can't convert vec4 to dmat4\n"},
        {"quat with vec3", [&] { return error(dmat4_2, {Q(0, 0, 0, 1), V3(1, 2, 3)}); },
         "Variable::getDVec3Safe(): can't convert vec3 to dvec3\n"},
        {"string first of two", [&] { return error(dmat4_2, {S("a"), I(2)}); },
         "dmat4(): can't convert string to dmat4\n"},
        {"columns must be dvec3", [&] { return error(dmat4_4, {DV3(0, 0, 0), DV3(0, 0, 0), V3(0, 0, 0), DV3(0, 0, 0)}); },
         "Variable::getDVec3Safe(): can't convert vec3 to dvec3\n"},
    });
}

TEST_F(ConstructionTest, QuatForms) {
    const float c = C90H;  // cos 90 degrees: the w of a half turn
    // A half turn has trace -1 and w near 0, so the conversion cannot divide by w and starts from
    // the largest of x, y and z. About z that gives z = sqrt(1 + 1 + 1 + 1) / 2 = 1, and w is the
    // difference of elements 1 and 4 over 4 z: (2c + 2c) / 4 = c. A vec4 is taken without
    // normalising, but an axis is normalised first; a zero axis leaves only w, the cosine of the
    // half angle.
    check({
        {"vec4 as it is", [&] { return run(quat_1, {V4(1, 2, 3, 4)}); }, Variable::QUAT, {1, 2, 3, 4}, 0},
        {"quat copies", [&] { return run(quat_1, {Q(1, 2, 3, 4)}); }, Variable::QUAT, {1, 2, 3, 4}, 0},
        {"identity matrix", [&] { return run(quat_1, {M4(Math::mat4())}); }, Variable::QUAT, {0, 0, 0, 1}, 0},
        {"dmat4 identity", [&] { return run(quat_1, {DM4(Math::dmat4())}); }, Variable::QUAT, {0, 0, 0, 1}, 0},
        {"half turn about z comes back (fourth branch)",
         [&] { return run(quat_1, {M4(identityWith({{0, -1}, {1, 2 * c}, {4, -2 * c}, {5, -1}}))}); },
         Variable::QUAT, {0, 0, 1, c}, 0},
        {"half turn about x (second branch)", [&] { return run(quat_1, {M4(identityWith({{5, -1}, {10, -1}}))}); },
         Variable::QUAT, {1, 0, 0, 0}, 0},
        {"half turn about y (third branch)", [&] { return run(quat_1, {M4(identityWith({{0, -1}, {10, -1}}))}); },
         Variable::QUAT, {0, 1, 0, 0}, 0},
        {"text of four numbers", [&] { return run(quat_1, {S("0 0 0 1 9")}); }, Variable::QUAT, {0, 0, 0, 1}, 0},
        {"axis and angle", [&] { return run(quat_2, {V3(0, 0, 2), I(180)}); }, Variable::QUAT, {0, 0, 1, c}, 0},
        {"dvec3 axis", [&] { return run(quat_2, {DV3(1, 0, 0), I(90)}); }, Variable::QUAT, {S45, 0, 0, C45}, 0},
        {"zero axis", [&] { return run(quat_2, {V3(0, 0, 0), I(90)}); }, Variable::QUAT, {0, 0, 0, C45}, 0},
        {"three columns", [&] { return run(quat_3, {V3(1, 0, 0), V3(0, 1, 0), DV3(0, 0, 1)}); }, Variable::QUAT,
         {0, 0, 0, 1}, 0},
        {"euler about x", [&] { return run(quat_3, {I(90), I(0), I(0)}); }, Variable::QUAT, {S45, 0, 0, C45}, 0},
        {"euler about z", [&] { return run(quat_3, {I(0), I(0), F(90)}); }, Variable::QUAT, {0, 0, S45, C45}, 0},
        {"four numbers", [&] { return run(quat_4, {I(0), I(0), I(2), I(180)}); }, Variable::QUAT, {0, 0, 1, c}, 0},
    });
    // Conversion again runs from last to first: the vec4 is reported, and the int before it is not
    // reached.
    checkErrors({
        {"three numbers of text", [&] { return error(quat_1, {S("0 0 0")}); }, "quat(): can't convert string to quat\n"},
        {"vec3", [&] { return error(quat_1, {V3(1, 2, 3)}); }, "quat(): can't convert vec3 to quat\n"},
        {"axis of ivec3", [&] { return error(quat_2, {IV3(0, 0, 1), I(90)}); }, "quat(): can't convert ivec3 to quat\n"},
        {"third column first", [&] { return error(quat_3, {V3(1, 0, 0), I(1), V4(0, 0, 1, 0)}); },
         "Variable::getVec3Safe(): can't convert vec4 to vec3\n"},
        {"euler angles converted last first", [&] { return error(quat_3, {S("a"), V2(0, 0), I(1)}); },
         "Variable::getFloatSafe(): can't convert vec2 to float\n"},
    });
}

// Euler angles compose as the Hamilton product qX qY qZ, and a rotation's
// quaternion survives the trip through its matrix (up to the sign that makes
// w positive).
TEST_F(ConstructionTest, EulerOrderAndMatrixRoundTrip) {
    // Reading payload.q directly relies on four numbers giving a QUAT, which QuatForms checks
    // along with fixed values for such turns.
    auto axisAngle = [&](float x, float y, float z, float a) { return run(quat_4, {F(x), F(y), F(z), F(a)}).payload.q; };
    // The product p q turns a vector by q first and then by p. It does not commute: (1, 0, 0, 0)
    // times (0, 1, 0, 0) has z = 1, and swapped it has z = -1.
    auto hamilton = [](const Math::quat &p, const Math::quat &q) {
        Math::quat r;
        r.x = p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y;
        r.y = p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x;
        r.z = p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w;
        r.w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
        return r;
    };
    // The three angles differ and none is zero, so another order of the factors would give another
    // quaternion.
    const Math::quat expected = hamilton(hamilton(axisAngle(1, 0, 0, 30), axisAngle(0, 1, 0, 40)), axisAngle(0, 0, 1, 50));
    expectElements(run(quat_3, {I(30), I(40), I(50)}), Variable::QUAT, {expected.x, expected.y, expected.z, expected.w},
                   1e-6, "euler 30 40 50");

    // Half of 70 degrees is 35, so w is about 0.82. It has to be positive for the round trip to
    // return q and not its negation.
    const Math::quat q = axisAngle(1, -2, 0.5f, 70);
    const Variable matrix = run(mat4_1, {Q(q.x, q.y, q.z, q.w)});
    expectElements(run(quat_1, {matrix}), Variable::QUAT, {q.x, q.y, q.z, q.w}, 1e-6, "round trip, w > 0");
    // Matrix elements are built from products of two components, so q and -q give the same matrix.
    // The sign is lost there, and q is expected back in both cases.
    const Variable negated = run(mat4_1, {Q(-q.x, -q.y, -q.z, -q.w)});
    expectElements(run(quat_1, {negated}), Variable::QUAT, {q.x, q.y, q.z, q.w}, 1e-6, "round trip, w < 0");
    const Variable wide = run(dmat4_1, {Q(q.x, q.y, q.z, q.w)});
    expectElements(run(quat_1, {wide}), Variable::QUAT, {q.x, q.y, q.z, q.w}, 1e-6, "round trip through dmat4");
}

}  // namespace
}  // namespace Orvanel::LibraryTest

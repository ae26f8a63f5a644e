// Vector, matrix and quaternion products: row and column vectors, the
// implied rows, the unnormalised rotation matrix and in-place results.
#include "support/OperatorSamples.h"

using namespace Orvanel;
using namespace Orvanel::TestDouble;

namespace {

// Stored elements 1, 2, ..., 16 (column by column).
Variable counting() {
    Math::mat4 m;
    for (int i = 0; i < 16; i++) m.m[i] = static_cast<float>(i + 1);
    Variable v;
    v.setMat4(m);
    return v;
}

Variable vec2(float x, float y) {
    Variable v;
    v.setVec2({{{x, y}}});
    return v;
}

Variable vec3(float x, float y, float z) {
    Variable v;
    v.setVec3({{{x, y, z, 0}}});
    return v;
}

Variable quat(float x, float y, float z, float w) {
    Variable v;
    v.setQuat({{{x, y, z, w}}});
    return v;
}

class VariableProductsTest : public OperatorFixture {};

TEST_F(VariableProductsTest, RowVectorOnTheLeftColumnVectorOnTheRight) {
    Variable row = vec2(1, 2);
    row.mul(counting());
    EXPECT_EQ(describe(row), "vec2 9 25");
    Variable m = counting();
    m.mul(vec2(1, 2));
    EXPECT_EQ(describe(m), "vec2 24 28");

    // A point moved by a translation: from the fourth column on the left,
    // from the fourth row on the right.
    Math::mat4 t;
    t(0, 3) = 10;
    t(1, 3) = 20;
    t(2, 3) = 30;
    Variable translation;
    translation.setMat4(t);
    Variable moved(translation);
    moved.mul(vec3(1, 2, 3));
    EXPECT_EQ(describe(moved), "vec3 11 22 33");
    Variable unmoved = vec3(1, 2, 3);
    unmoved.mul(translation);
    EXPECT_EQ(describe(unmoved), "vec3 1 2 3");
}

TEST_F(VariableProductsTest, QuaternionRotatesUnnormalised) {
    Variable q = quat(1, 2, 3, 4);
    q.mul(vec3(1, -2, 0.5f));
    EXPECT_EQ(describe(q), "vec3 26 68 -54.5");
    Variable v = vec3(1, -2, 0.5f);
    v.mul(quat(1, 2, 3, 4));
    EXPECT_EQ(describe(v), "vec3 -86 28 9.5");

    Variable dv;
    dv.setDVec3({{{1, -2, 0.5, 0}}});
    Variable qd = quat(1, 2, 3, 4);
    qd.mul(dv);
    EXPECT_EQ(describe(qd), "dvec3 26 68 -54.5");
    dv.mul(quat(1, 2, 3, 4));
    EXPECT_EQ(describe(dv), "dvec3 -86 28 9.5");

    // The identity quaternion leaves quaternions and vec4s as they are,
    // the w component included.
    Variable identity = quat(0, 0, 0, 1);
    Variable p(identity);
    p.mul(quat(0.5f, -1, 2, 3));
    EXPECT_EQ(describe(p), "quat 0.5 -1 2 3");
    Variable w(identity);
    Variable v4;
    v4.setVec4({{{1, 2, 3, 7}}});
    w.mul(v4);
    EXPECT_EQ(describe(w), "vec4 1 2 3 7");
    Variable rotated = quat(1, 2, 3, 4);
    rotated.mul(v4);
    EXPECT_EQ(rotated.payload.v4.w, 7.0f);
}

TEST_F(VariableProductsTest, HamiltonProduct) {
    Variable i = quat(1, 0, 0, 0);
    i.mul(quat(0, 1, 0, 0));
    EXPECT_EQ(describe(i), "quat 0 0 1 0");
    Variable j = quat(0, 1, 0, 0);
    j.mul(quat(1, 0, 0, 0));
    EXPECT_EQ(describe(j), "quat 0 0 -1 0");
    Variable a = quat(1, 2, 3, 4);
    a.mul(quat(5, 6, 7, 8));
    EXPECT_EQ(describe(a), "quat 24 48 48 -6");
}

TEST_F(VariableProductsTest, MatrixProductsAndTheirTypes) {
    // Rotation by 90 degrees about z times a translation, both orders.
    Math::mat4 r;
    r(0, 0) = 0;
    r(0, 1) = -1;
    r(1, 0) = 1;
    r(1, 1) = 0;
    Math::mat4 t;
    t(0, 3) = 5;
    Variable rotation;
    rotation.setMat4(r);
    Variable translation;
    translation.setMat4(t);
    Variable rt(rotation);
    rt.mul(translation);
    EXPECT_EQ(describe(rt), "mat4 0 1 0 0 -1 0 0 0 0 0 1 0 0 5 0 1");
    Variable tr(translation);
    tr.mul(rotation);
    EXPECT_EQ(describe(tr), "mat4 0 1 0 0 -1 0 0 0 0 0 1 0 5 0 0 1");

    // mat4 * dmat4 and dmat4 * mat4 are dmat4s; vec3 * dmat4 is a dvec3.
    Variable d;
    Math::dmat4 dm;
    dm(0, 3) = 5;
    d.setDMat4(dm);
    Variable md(rotation);
    md.mul(d);
    EXPECT_EQ(describe(md), "dmat4 0 1 0 -1 0 0 0 0 1 0 5 0");
    Variable dmr(d);
    dmr.mul(rotation);
    EXPECT_EQ(describe(dmr), "dmat4 0 1 0 -1 0 0 0 0 1 5 0 0");
    Variable v = vec3(1, 2, 3);
    v.mul(d);
    EXPECT_EQ(describe(v), "dvec3 1 2 3");
    Variable column(d);
    column.mul(vec3(1, 2, 3));
    EXPECT_EQ(describe(column), "dvec3 6 2 3");

    // A dmat4 ignores the fourth row of a mat4 on its right.
    Math::mat4 odd = r;
    odd(3, 0) = 7;
    odd(3, 1) = -2;
    odd(3, 3) = 9;
    Variable oddRow;
    oddRow.setMat4(odd);
    Variable withOdd(d);
    withOdd.mul(oddRow);
    EXPECT_EQ(describe(withOdd), describe(dmr));
}

// The product replaces a value that is also its own right operand.
TEST_F(VariableProductsTest, ProductsWithTheSameValueOnBothSides) {
    Variable m = counting();
    Variable expected = counting();
    expected.mul(counting());
    m.mul(m);
    EXPECT_EQ(describe(m), describe(expected));
    Variable q = quat(1, 2, 3, 4);
    q.mul(q);
    EXPECT_EQ(describe(q), "quat 8 16 24 2");
    Variable d;
    Math::dmat4 dm;
    dm(0, 3) = 2;
    dm(1, 1) = 3;
    d.setDMat4(dm);
    d.mul(d);
    EXPECT_EQ(describe(d), "dmat4 1 0 0 0 9 0 0 0 1 4 0 0");

    // A mat4 becoming a dmat4 keeps its cell.
    Variable widened = counting();
    Variable::Data *cell = widened.data;
    widened.mul(d);
    EXPECT_EQ(widened.type, Variable::DMAT4);
    EXPECT_EQ(widened.data, cell);
    EXPECT_EQ(describe(widened), "dmat4 1 2 3 45 54 63 9 10 11 17 22 27");
}

TEST_F(VariableProductsTest, PairsThatAreNoProducts) {
    struct Case {
        Variable left;
        Variable right;
        const char *message;
    };
    Variable dv2;
    dv2.setDVec2({{{1, 2}}});
    Variable v4;
    v4.setVec4({{{1, 2, 3, 4}}});
    std::vector<Case> cases;
    cases.push_back({vec2(1, 2), quat(0, 0, 0, 1), "Variable::mul(): bad operands vec2 and quat\n"});
    cases.push_back({v4, quat(0, 0, 0, 1), "Variable::mul(): bad operands vec4 and quat\n"});
    cases.push_back({dv2, quat(0, 0, 0, 1), "Variable::mul(): bad operands dvec2 and quat\n"});
    cases.push_back({quat(0, 0, 0, 1), vec2(1, 2), "Variable::mul(): bad operands quat and vec2\n"});
    cases.push_back({quat(0, 0, 0, 1), dv2, "Variable::mul(): bad operands quat and dvec2\n"});
    cases.push_back({counting(), sample(10), "Variable::mul(): bad operands mat4 and ivec2\n"});
    for (Case &c : cases) {
        std::string before = describe(c.left);
        EXPECT_EQ(messageOf([&] { c.left.mul(c.right); }), c.message);
        EXPECT_EQ(describe(c.left), before);
    }
}

}  // namespace

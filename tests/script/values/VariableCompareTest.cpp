// The six comparisons over every pair of tags, tolerances, orderings of
// texts, identifiers and objects, script operators, and the exact identity
// test of the constant pool.
#include <bit>
#include <cmath>
#include <limits>

#include "support/OperatorSamples.h"

using namespace Orvanel;
using namespace Orvanel::TestDouble;

namespace {

constexpr int E = -1, I = 0, L = 1, F = 2, D = 3, V2 = 4, V3 = 5, V4 = 6, D2 = 7, D3 = 8, D4 = 9, I2 = 10, I3 = 11,
              I4 = 12, M = 13, DM = 14, Q = 15, S = 16, G = 17, P = 18, U = 19, X = 20;

using Comparison = int (Variable::*)(const Variable &) const;

class VariableCompareTest : public OperatorFixture {
protected:
    // Runs a comparison on every pair; cells not listed must throw the
    // operator's bad-operands message (or, for ==, give 0).
    void checkAllPairs(const char *name, Comparison comparison, const std::map<std::pair<int, int>, int> &expected,
                       bool unknownIsZero) {
        for (int l = -1; l <= 20; l++)
            for (int r = -1; r <= 20; r++) {
                SCOPED_TRACE(std::string(name) + " " + Variable::typeNameOf(l) + ", " + Variable::typeNameOf(r));
                Variable left = sample(l);
                Variable right = sample(r);
                int answer = -100;
                std::string message = messageOf([&] { answer = (left.*comparison)(right); });
                auto cell = expected.find({l, r});
                if (cell != expected.end() || unknownIsZero) {
                    EXPECT_EQ(message, "(no error)");
                    EXPECT_EQ(answer, cell != expected.end() ? cell->second : 0);
                } else {
                    EXPECT_EQ(message, std::string("Variable::") + name + "(): bad operands " +
                                           Variable::typeNameOf(l) + " and " + Variable::typeNameOf(r) + "\n");
                }
                EXPECT_EQ(describe(left), describe(sample(l)));
                EXPECT_EQ(describe(right), describe(sample(r)));
            }
    }
};

// Samples: int 6, long 3, float 0.5, double 0.25 (all different), vectors
// equal to themselves, the float and double vector samples different,
// ivecs (8 -4 ...), a Counter object whose == answers 5 and != 7.
std::map<std::pair<int, int>, int> equalCells() {
    std::map<std::pair<int, int>, int> cells;
    for (int l = I; l <= D; l++)
        for (int r = I; r <= D; r++) cells[{l, r}] = l == r;
    for (int t : {V2, V3, V4, D2, D3, D4, I2, I3, I4, M, DM, Q, S, G, X}) cells[{t, t}] = 1;
    for (int n = 0; n < 3; n++) {
        cells[{V2 + n, D2 + n}] = 0;
        cells[{D2 + n, V2 + n}] = 0;
    }
    return cells;
}

TEST_F(VariableCompareTest, EqualityOverEveryPairOfTags) {
    auto cells = equalCells();
    for (int r = E; r <= X; r++) cells[{U, r}] = 5;
    checkAllPairs("operator==", &Variable::operator==, cells, true);
}

TEST_F(VariableCompareTest, InequalityOverEveryPairOfTags) {
    auto cells = equalCells();
    for (auto &cell : cells) cell.second = !cell.second;
    for (int r = E; r <= X; r++) cells[{U, r}] = 7;
    checkAllPairs("operator!=", &Variable::operator!=, cells, false);
}

// Orderings: numbers by value; vectors against the family's own scalar or
// the same type; texts, identifiers and objects against their own kind.
TEST_F(VariableCompareTest, OrderingsOverEveryPairOfTags) {
    const double value[] = {6, 3, 0.5, 0.25};
    struct Ordering {
        const char *name;
        Comparison comparison;
        bool (*holds)(double, double);
        int self;
    } orderings[] = {
        {"operator<", &Variable::operator<, [](double a, double b) { return a < b; }, 0},
        {"operator<=", &Variable::operator<=, [](double a, double b) { return a <= b; }, 1},
        {"operator>", &Variable::operator>, [](double a, double b) { return a > b; }, 0},
        {"operator>=", &Variable::operator>=, [](double a, double b) { return a >= b; }, 1},
    };
    for (const Ordering &o : orderings) {
        std::map<std::pair<int, int>, int> cells;
        for (int l = I; l <= D; l++)
            for (int r = I; r <= D; r++) cells[{l, r}] = o.holds(value[l], value[r]);
        for (int t : {V2, V3, V4, D2, D3, D4, I2, I3, I4, S, G, U, X}) cells[{t, t}] = o.self;
        // vec (1 2 ..) against 0.5 and dvec (0.5 1.5 ..) against 0.25: every
        // component greater; ivec (8 -4 ..) against 6: neither.
        bool greater = o.holds(1, 0);
        for (int n = 0; n < 3; n++) {
            cells[{V2 + n, F}] = greater;
            cells[{D2 + n, D}] = greater;
            cells[{I2 + n, I}] = 0;
        }
        checkAllPairs(o.name, o.comparison, cells, false);
    }
}

constexpr auto floatValue = &ScriptTest::F;
constexpr auto doubleValue = &ScriptTest::D;
constexpr auto intValue = &ScriptTest::I;
constexpr auto longValue = &ScriptTest::L;

Variable text(const char *t, int length = -1) {
    Variable v;
    v.setString(String(t, length));
    return v;
}

TEST_F(VariableCompareTest, NumbersCompareInTheirCommonTypeWithinTheTolerance) {
    EXPECT_EQ(intValue(1) == floatValue(1.0000005f), 1);
    EXPECT_EQ(intValue(1) == floatValue(1.000002f), 0);
    EXPECT_EQ(intValue(16777217) == floatValue(16777216.0f), 1);
    EXPECT_EQ(longValue(4294967296LL) == intValue(0), 0);
    EXPECT_EQ(intValue(-1) == longValue(-1), 1);
    EXPECT_EQ(floatValue(0.1f) == doubleValue(0.1), 1);
    // Less and equal at once, closer than the tolerance.
    Variable a = floatValue(1.0f);
    Variable b = floatValue(std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(a < b, 1);
    EXPECT_EQ(a == b, 1);
    EXPECT_EQ(a != b, 0);
    // The double tolerance is the float one widened: a difference of 1e-6
    // (above 0x3EB0C6F7A0000000) is not equal, one just below it is.
    constexpr double epsilonD = static_cast<double>(std::bit_cast<float>(0x358637BDu));
    EXPECT_EQ(std::bit_cast<uint64_t>(epsilonD), 0x3EB0C6F7A0000000ull);
    EXPECT_EQ(doubleValue(0) == doubleValue(1e-6), 0);
    EXPECT_EQ(doubleValue(0) == doubleValue(std::nextafter(epsilonD, 0.0)), 1);
    EXPECT_EQ(doubleValue(0) == doubleValue(epsilonD), 0);
    // The float tolerance itself is not within it.
    EXPECT_EQ(floatValue(0) == floatValue(std::bit_cast<float>(0x358637BDu)), 0);
    EXPECT_EQ(floatValue(0) == floatValue(std::bit_cast<float>(0x358637BCu)), 1);
}

TEST_F(VariableCompareTest, NanAndInfinityFollowTheFormulas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Variable n = floatValue(nan);
    EXPECT_EQ(n == n, 0);
    EXPECT_EQ(n != n, 1);
    EXPECT_EQ(n < floatValue(1), 0);
    EXPECT_EQ(n >= floatValue(1), 0);
    EXPECT_EQ(doubleValue(std::nan("")) == intValue(0), 0);
    // An infinity equals itself (its difference alone would be NaN).
    EXPECT_EQ(floatValue(inf) == floatValue(inf), 1);
    EXPECT_EQ(doubleValue(-HUGE_VAL) == intValue(0), 0);
    EXPECT_EQ(floatValue(inf) == floatValue(-inf), 0);
    Variable v;
    v.setVec2({{{inf, 1}}});
    EXPECT_EQ(v == v, 1);
}

TEST_F(VariableCompareTest, VectorsCompareComponentByComponent) {
    Variable a, b, c;
    a.setVec3({{{1, 2, 3, 0}}});
    b.setVec3({{{2, 3, 4, 0}}});
    c.setVec3({{{2, 1, 4, 0}}});
    EXPECT_EQ(a < b, 1);
    EXPECT_EQ(a < c, 0);
    EXPECT_EQ(a > c, 0);
    EXPECT_EQ(a == c, 0);
    EXPECT_EQ(a <= c, 0);
    Variable iv;
    iv.setIVec2({{{1, 2}}});
    EXPECT_EQ(iv < intValue(3), 1);
    EXPECT_EQ(messageOf([&] { (void)(intValue(3) > iv); }), "Variable::operator>(): bad operands int and ivec2\n");
    EXPECT_EQ(messageOf([&] { (void)(a < doubleValue(1)); }), "Variable::operator<(): bad operands vec3 and double\n");
    // A float vector against a double vector compares in double.
    Variable f, d;
    f.setVec2({{{0.1f, 0.2f}}});
    d.setDVec2({{{0.1, 0.2}}});
    EXPECT_EQ(f == d, 1);
    EXPECT_EQ(d == f, 1);
    EXPECT_EQ(messageOf([&] { (void)(f < d); }), "Variable::operator<(): bad operands vec2 and dvec2\n");
    // The padding of a vec3 is no component.
    Variable p1, p2;
    p1.setVec3({{{1, 2, 3, 100}}});
    p2.setVec3({{{1, 2, 3, -100}}});
    EXPECT_EQ(p1 == p2, 1);
    EXPECT_EQ(p1.compare(p2), 1);
}

TEST_F(VariableCompareTest, TextsOrderByUnsignedBytes) {
    EXPECT_EQ(text("abc") < text("abcd"), 1);
    EXPECT_EQ(text("") <= text(""), 1);
    EXPECT_EQ(text("") < text(""), 0);
    EXPECT_EQ(text("b") > text("abcdef"), 1);
    EXPECT_EQ(text("\xC3\xA9") > text("z"), 1);
    EXPECT_EQ(text("abc") >= text("abc"), 1);
    // Embedded NULs count: equal only with the same length and bytes, and
    // the longer text orders after the shorter one it begins with.
    EXPECT_EQ(text("ab\0x", 4) == text("ab\0y", 4), 0);
    EXPECT_EQ(text("ab\0x", 4) < text("ab\0y", 4), 1);
    EXPECT_EQ(text("ab", 2) < text("ab\0", 3), 1);
    EXPECT_EQ(text("ab", 2) == text("ab\0", 3), 0);
    // The int 0 is the empty text; another int is no text.
    EXPECT_EQ(intValue(0) == text(""), 1);
    EXPECT_EQ(text("") == intValue(0), 1);
    EXPECT_EQ(intValue(0) == text("a"), 0);
    EXPECT_EQ(intValue(0) != text("a"), 1);
    EXPECT_EQ(intValue(1) == text(""), 0);
    EXPECT_EQ(messageOf([&] { (void)(intValue(1) != text("")); }),
              "Variable::operator!=(): bad operands int and string\n");
}

TEST_F(VariableCompareTest, IdentifiersOrderByTheirWordPairs) {
    auto guid = [](const char *digits) {
        OGUID g;
        g.setString(digits);
        Variable v;
        v.setGUID(g);
        return v;
    };
    // Words w0 .. w4, eight hex digits each.
    Variable base = guid("00000001000000000000000000000000000000ff");
    Variable w0 = guid("00000002000000000000000000000000000000ff");
    Variable w1 = guid("0000000000000001000000000000000000000000");
    Variable w2 = guid("00000001000000000000000100000000000000ff");
    EXPECT_EQ(base < w0, 1);
    EXPECT_EQ(w0 < w1, 1) << "w1 outranks w0";
    EXPECT_EQ(w1 < w2, 0);
    EXPECT_EQ(base < w2, 1);
    EXPECT_EQ(base <= base, 1);
    EXPECT_EQ(base == guid("00000001000000000000000000000000000000ff"), 1);
    EXPECT_EQ(base == w0, 0);
}

TEST_F(VariableCompareTest, ObjectsCompareByTheObjectNamed) {
    Variable nullUser;
    nullUser.setUserClass(plain.classID, -1, -1);
    Variable nullExtern;
    nullExtern.setExternClass(0, -1, -1);
    EXPECT_EQ(intValue(0) == nullUser, 1);
    EXPECT_EQ(nullUser == intValue(0), 1);
    EXPECT_EQ(intValue(0) == nullExtern, 1);
    EXPECT_EQ(nullExtern == intValue(0), 1);
    EXPECT_EQ(intValue(0) == plainFirst, 0);
    EXPECT_EQ(plainFirst != intValue(0), 1);
    EXPECT_EQ(messageOf([&] { (void)(plainFirst != intValue(2)); }),
              "Variable::operator!=(): bad operands user class and int\n");
    EXPECT_EQ(plainFirst == plainSecond, 0);
    EXPECT_EQ(plainFirst == Variable(plainFirst), 1);
    EXPECT_EQ(nodeFirst == nodeSecond, 0);
    // Two references to objects that are gone name the same nothing.
    Variable stale(plainSecond);
    plain.destructor(1, plainSecond.payload.handle.instance);
    EXPECT_EQ(stale == nullUser, 1);
    EXPECT_EQ(messageOf([&] { (void)(plainFirst == nodeFirst); }), "(no error)");
    EXPECT_EQ(plainFirst == nodeFirst, 0);
    EXPECT_EQ(messageOf([&] { (void)(plainFirst != nodeFirst); }),
              "Variable::operator!=(): bad operands user class and extern class\n");

    // Without a script operator objects order by address.
    bool firstLower = &nodes[0] < &nodes[1];
    EXPECT_TRUE(firstLower);
    EXPECT_EQ(nodeFirst < nodeSecond, 1);
    EXPECT_EQ(nodeSecond >= nodeFirst, 1);
    Variable p0 = plainFirst;
    UserClass::Object *a = p0.getUserClassObject(&interpreter);
    UserClass::Object *b = plainFirst.getUserClassObject(&interpreter);
    EXPECT_EQ(a, b);
    EXPECT_EQ(plainFirst <= p0, 1);
    EXPECT_EQ(plainFirst < p0, 0);
    EXPECT_EQ(messageOf([&] { (void)(plainFirst < intValue(0)); }),
              "Variable::operator<(): bad operands user class and int\n");
}

TEST_F(VariableCompareTest, ScriptOperatorsAnswerFirst) {
    // == and != run whatever the right value is; the orderings only against
    // another object.
    Variable err = sample(E);
    EXPECT_EQ(counterObject == err, 5);
    EXPECT_EQ(counterObject != plainFirst, 7);
    counter.defineOperator(11, [](Variable &r, const std::vector<const Variable *> &) { r.setDouble(-3.9); });
    EXPECT_EQ(counterObject < plainFirst, -3);
    EXPECT_EQ(messageOf([&] { (void)(counterObject < intValue(1)); }),
              "Variable::operator<(): bad operands user class and int\n");
    // An operator missing from the table is never asked for: the rows apply.
    counter.hideOperator(7);
    int calls = static_cast<int>(counter.operatorCalls.size());
    EXPECT_EQ(counterObject == Variable(counterObject), 1);
    EXPECT_EQ(static_cast<int>(counter.operatorCalls.size()), calls);
    // A result that is no number fails in its conversion; the count of a
    // returned object is given back.
    counter.defineOperator(8, [this](Variable &r, const std::vector<const Variable *> &) { r.set(plainSecond); });
    int references = plain.objects[1]->references;
    EXPECT_EQ(messageOf([&] { (void)(counterObject != intValue(0)); }),
              "Variable::getIntSafe(): can't convert user class to int\n");
    EXPECT_EQ(plain.objects[1]->references, references);
    EXPECT_EQ(messageOf([&] { (void)(throwerObject == intValue(0)); }), "Thrower::operator(): refused\n");
    EXPECT_EQ(counterObject.type, Variable::USER_CLASS);
}

TEST_F(VariableCompareTest, PalettesAndErrorTexts) {
    Variable p1 = sample(P);
    Variable p2 = sample(P);
    EXPECT_EQ(p1 == p2, 0);
    EXPECT_EQ(messageOf([&] { (void)(p1 != p2); }), "Variable::operator!=(): bad operands palette and palette\n");
    Variable e = sample(E);
    EXPECT_EQ(e == e, 0);
    Variable q1 = sample(Q);
    EXPECT_EQ(messageOf([&] { (void)(q1 < q1); }), "Variable::operator<(): bad operands quat and quat\n");
}

// Interning identity: every floating payload compares by its bits.
TEST_F(VariableCompareTest, CompareIsExact) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Variable vnan;
    vnan.setVec2({{{nan, 0}}});
    Variable otherNan;
    otherNan.setFloat(std::bit_cast<float>(0x7FC00001u));
    Variable d1, d2;
    d1.setDVec3({{{1, 2, 3, 0}}});
    d2.setDVec3({{{1, 2, 3 + 1e-12, 0}}});
    Variable m1, m2;
    m1.setMat4(Math::mat4());
    Math::mat4 nearly;
    nearly.m[7] = 1e-9f;
    m2.setMat4(nearly);
    Variable dm1, dm2;
    dm1.setDMat4(Math::dmat4());
    Math::dmat4 negativeZero;
    negativeZero.m[4 - 1] = -0.0;
    dm2.setDMat4(negativeZero);
    Variable small, zero3;
    small.setVec3({{{1e-7f, 0, 0, 0}}});
    zero3.setVec3({{{0, 0, 0, 0}}});
    Variable u1, u2;
    u1.set(plainFirst);
    u2.set(plainFirst);
    struct Case {
        Variable a;
        Variable b;
        int expected;
    };
    std::vector<Case> cases;
    cases.push_back({floatValue(0.0f), floatValue(-0.0f), 0});
    cases.push_back({doubleValue(0.0), doubleValue(-0.0), 0});
    cases.push_back({floatValue(0.1f), floatValue(0.1000001f), 0});
    cases.push_back({floatValue(nan), floatValue(nan), 1});
    cases.push_back({floatValue(nan), otherNan, 0});
    cases.push_back({vnan, vnan, 1});
    cases.push_back({small, zero3, 0});
    cases.push_back({d1, d2, 0});
    cases.push_back({d1, d1, 1});
    cases.push_back({m1, m2, 0});
    cases.push_back({dm1, dm2, 0});
    cases.push_back({intValue(1), longValue(1), 0});
    cases.push_back({intValue(7), intValue(7), 1});
    cases.push_back({text("a\0b", 3), text("a\0c", 3), 0});
    cases.push_back({text("abc"), text("abc"), 1});
    cases.push_back({u1, u2, 1});
    cases.push_back({plainFirst, plainSecond, 0});
    cases.push_back({sample(G), sample(G), 1});
    cases.push_back({sample(P), sample(I), 0});
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].a.compare(cases[i].b), cases[i].expected);
    }
    // Two null references of different classes are different handles.
    Variable n1, n2;
    n1.setUserClass(plain.classID, -1, -1);
    n2.setUserClass(counter.classID, -1, -1);
    EXPECT_EQ(n1.compare(n2), 0);
    EXPECT_EQ(n1 == n2, 1);
    Variable p = sample(P);
    Variable e = sample(E);
    EXPECT_EQ(messageOf([&] { p.compare(p); }), "Variable::compare(): unknown type of Variable\n");
    EXPECT_EQ(messageOf([&] { e.compare(e); }), "Variable::compare(): unknown type of Variable\n");
}

}  // namespace

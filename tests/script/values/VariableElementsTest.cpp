// Element access by index and component access by swizzle code.
#include <climits>

#include "support/OperatorSamples.h"

using namespace Orvanel;
using namespace Orvanel::TestDouble;

namespace {

// One tag goes to both sample() and Variable::typeNameOf(), so each number must select a sample
// value and the type name that the expected messages are built from.
constexpr int E = -1, I = 0, L = 1, F = 2, D = 3, V2 = 4, V3 = 5, V4 = 6, D2 = 7, D3 = 8, D4 = 9, I2 = 10, I3 = 11,
              I4 = 12, M = 13, DM = 14, Q = 15, S = 16, G = 17, P = 18, U = 19, X = 20;

// Count in bits 0-5, selectors from bit 6 on, six bits each.
int swizzle(std::initializer_list<int> selectors) {
    // The selectors {1, 0} give 2 | 1 << 6 | 0 << 12 = 66. Four selectors end at bit 29; a fifth
    // would start at bit 30 and reach past a 32-bit int, so the tests of larger counts pass a bare
    // count instead.
    int code = static_cast<int>(selectors.size());
    int shift = 6;
    for (int s : selectors) {
        // Nothing masks s, so a selector has to lie in 0 to 63 or it would spill into the bits of
        // the next one.
        code |= s << shift;
        shift += 6;
    }
    return code;
}

constexpr auto intValue = &ScriptTest::I;

// A mat4 whose stored elements are 1 .. 16, and a dmat4 of 1 .. 12.
Variable countingMat4() {
    Math::mat4 m;
    for (int i = 0; i < 16; i++) m.m[i] = static_cast<float>(i + 1);
    Variable v;
    v.setMat4(m);
    return v;
}

// Three elements are stored per column, so row r of column c holds 3 * c + r + 1. The fourth row,
// 0 0 0 1, has no storage, yet indexes still count it.
Variable countingDMat4() {
    Math::dmat4 m;
    for (int i = 0; i < 12; i++) m.m[i] = i + 1;
    Variable v;
    v.setDMat4(m);
    return v;
}

class VariableElementsTest : public OperatorFixture {};

// Index 0 and the last index of every type, and the first index past it.
TEST_F(VariableElementsTest, ElementReadsOfEveryTag) {
    // The expected texts depend on what sample() returns for each tag. For DM the last index, 15,
    // is the corner of the implied row, which is why it reads 1 although the stored diagonal holds
    // 3.
    struct Case {
        int tag;
        int last;
        const char *first;
        const char *lastValue;
    } cases[] = {
        {V2, 1, "float 1", "float 2"},        {V3, 2, "float 1", "float 3"},
        {V4, 3, "float 1", "float 4"},        {D2, 1, "double 0.5", "double 1.5"},
        {D3, 2, "double 0.5", "double 2.5"},  {D4, 3, "double 0.5", "double 3.5"},
        {I2, 1, "int 8", "int -4"},           {I3, 2, "int 8", "int 2"},
        {I4, 3, "int 8", "int 6"},            {M, 15, "float 2", "float 2"},
        {DM, 15, "double 3", "double 1"},     {Q, 3, "float 0", "float 2"},
        {S, 1, "int 97", "int 98"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Variable::typeNameOf(c.tag));
        Variable v = sample(c.tag);
        Variable result;
        v.getElement(result, intValue(0));
        EXPECT_EQ(describe(result), c.first);
        v.getElement(result, intValue(c.last));
        EXPECT_EQ(describe(result), c.lastValue);
        // A marker value: both failing reads below must leave the result as it was, which the
        // check for -5 proves.
        result.setInt(-5);
        // The message names the type of the index and not its value, so an index past the end and
        // a negative one produce the same text.
        EXPECT_EQ(messageOf([&] { v.getElement(result, intValue(c.last + 1)); }),
                  std::string("Variable::getElement(): can't get int element from ") + Variable::typeNameOf(c.tag) +
                      " variable\n");
        EXPECT_EQ(messageOf([&] { v.getElement(result, intValue(-1)); }),
                  std::string("Variable::getElement(): can't get int element from ") + Variable::typeNameOf(c.tag) +
                      " variable\n");
        EXPECT_EQ(describe(result), "int -5");
    }
    // These types have no elements, so even index 0 fails. Together with the table this covers
    // each tag but U, whose objects answer through their own get operator.
    for (int tag : {E, I, L, F, D, G, P, X}) {
        Variable v = sample(tag);
        Variable result;
        EXPECT_EQ(messageOf([&] { v.getElement(result, intValue(0)); }),
                  std::string("Variable::getElement(): can't get int element from ") + Variable::typeNameOf(tag) +
                      " variable\n");
    }
    // Only an int index of 0 or more is usable.
    Variable v3 = sample(V3);
    Variable result;
    for (int tag : {L, F, D, S}) {
        // A long, float or double index is refused outright and never converted to int; the
        // message names the type of the index first, then that of the indexed value.
        EXPECT_EQ(messageOf([&] { v3.getElement(result, sample(tag)); }),
                  std::string("Variable::getElement(): can't get ") + Variable::typeNameOf(tag) +
                      " element from vec3 variable\n");
    }
}

TEST_F(VariableElementsTest, MatrixElementsFollowStorageOrderAndTheImpliedRow) {
    Variable m = countingMat4();
    Variable d = countingDMat4();
    Variable result;
    // A mat4 stores all sixteen elements, so the index is the storage position: element 6 holds 6
    // + 1 = 7.
    m.getElement(result, intValue(6));
    EXPECT_EQ(describe(result), "float 7");
    // dmat4 index i is row i % 4 of column i / 4: index 9 is (1, 2), stored 3 * 2 + 1.
    d.getElement(result, intValue(9));
    EXPECT_EQ(describe(result), "double 8");
    // Each of these has i % 4 == 3, the implied row in columns 0 to 2, and reads as 0 without
    // touching storage.
    for (int i : {3, 7, 11}) {
        d.getElement(result, intValue(i));
        EXPECT_EQ(describe(result), "double 0");
    }
    d.getElement(result, intValue(15));
    EXPECT_EQ(describe(result), "double 1");
    // Row 3 ignores writes after converting the value.
    std::string before = describe(d);
    Variable five;
    five.setFloat(5);
    d.setElement(intValue(15), five);
    d.setElement(intValue(7), five);
    EXPECT_EQ(describe(d), before);
    // Index 3 lies in the implied row, where a write has no effect, but a vec2 still fails because
    // the conversion to double comes first.
    EXPECT_EQ(messageOf([&] { d.setElement(intValue(3), sample(V2)); }),
              "Variable::getDoubleSafe(): can't convert vec2 to double\n");
    // Index 13 is row 1 of column 3, stored at 3 * 3 + 1 = 10, so this write does take hold,
    // unlike the ones to row 3.
    d.setElement(intValue(13), five);
    d.getElement(result, intValue(13));
    EXPECT_EQ(describe(result), "double 5");
}

TEST_F(VariableElementsTest, ElementWritesConvertTheNewValue) {
    Variable v = sample(V3);
    Variable value;
    // The target's element type decides the conversion: 2.75 stays whole in a vec3 and is cut to 2
    // in an ivec2.
    value.setDouble(2.75);
    v.setElement(intValue(2), value);
    EXPECT_EQ(describe(v), "vec3 1 2 2.75");
    Variable iv = sample(I2);
    iv.setElement(intValue(1), value);
    EXPECT_EQ(describe(iv), "ivec2 8 2");
    Variable dv = sample(D2);
    Variable big;
    // A value beyond the int range shows that a long reaches the double element directly; the low
    // 32 bits of 1 << 40 are all zero, so a detour through a 32-bit int would lose it.
    big.setLong(1LL << 40);
    dv.setElement(intValue(0), big);
    EXPECT_EQ(dv.getDVec2Safe().x, 1099511627776.0);
    Variable q = sample(Q);
    q.setElement(intValue(0), intValue(3));
    EXPECT_EQ(describe(q), "quat 3 0 0 2");

    // Strings: sign-extended reads; writes keep the low byte of the int
    // reading, and a string value writes its length.
    Variable s;
    s.setString("abc");
    Variable result;
    s.getElement(result, intValue(1));
    EXPECT_EQ(describe(result), "int 98");
    // Index 3 equals the length of "abc" and is refused, so the terminating NUL can't be read as
    // an element.
    EXPECT_EQ(messageOf([&] { s.getElement(result, intValue(3)); }),
              "Variable::getElement(): can't get int element from string variable\n");
    // The low byte of 0x1FF is 0xFF, which reads back sign-extended as -1.
    s.setElement(intValue(0), intValue(0x1FF));
    s.getElement(result, intValue(0));
    EXPECT_EQ(describe(result), "int -1");
    Variable text;
    text.setString("four");
    s.setElement(intValue(1), text);
    s.getElement(result, intValue(1));
    EXPECT_EQ(describe(result), "int 4");
    // Element writes replace bytes in place and never change the length.
    EXPECT_EQ(s.string->size(), 3);

    Variable err;
    err.setVec2({{{1, 2}}});
    std::string before = describe(v);
    EXPECT_EQ(messageOf([&] { v.setElement(intValue(0), err); }),
              "Variable::getFloatSafe(): can't convert vec2 to float\n");
    EXPECT_EQ(messageOf([&] { v.setElement(intValue(3), value); }),
              "Variable::setElement(): can't set int element for vec3 variable\n");
    // The value 0 would be a valid position; the index fails for its type alone.
    Variable longIndex;
    longIndex.setLong(0);
    EXPECT_EQ(messageOf([&] { v.setElement(longIndex, value); }),
              "Variable::setElement(): can't set long element for vec3 variable\n");
    EXPECT_EQ(describe(v), before);
}

TEST_F(VariableElementsTest, ScriptObjectsIndexThroughGetAndSet) {
    Variable result;
    // User objects skip the int-index rule: the index goes to the script's get operator, and
    // whatever that returns becomes the result.
    counterObject.getElement(result, intValue(4));
    EXPECT_EQ(describe(result), "float 2.5");
    // A string index and a vec2 value both reach the set operator unconverted, as the recorded
    // text shows.
    counterObject.setElement(sample(S), sample(V2));
    EXPECT_EQ(lastSet, "string ab = vec2 1 2");
    // Setting an element must not replace the object itself with the assigned value.
    EXPECT_EQ(counterObject.type, Variable::USER_CLASS);
    EXPECT_EQ(messageOf([&] { plainFirst.getElement(result, intValue(0)); }),
              "Interpreter::user_class_operator(): can't find operator \"get\" in \"Outer::Plain\" class\n");
    EXPECT_EQ(messageOf([&] { plainFirst.setElement(intValue(0), intValue(1)); }),
              "Interpreter::user_class_operator(): can't find operator \"set\" in \"Outer::Plain\" class\n");
    EXPECT_EQ(describe(result), "float 2.5");
}

TEST_F(VariableElementsTest, SwizzleReads) {
    // Selectors 0 to 15 pick components, with the same numbering as getElement() for matrices,
    // while 16 yields the constant 0 and 32 the constant 1. One selector gives a scalar, more give
    // a vector of the source's component type, so a quat yields a vec2. A single constant is a
    // float whatever the source, even a string.
    struct Case {
        Variable value;
        int code;
        const char *expected;
    };
    Variable v2;
    v2.setVec2({{{10, 11}}});
    Variable identity;
    identity.setDMat4(Math::dmat4());
    std::vector<Case> cases;
    cases.push_back({v2, swizzle({1, 0}), "vec2 11 10"});
    cases.push_back({sample(V4), swizzle({16, 32, 0}), "vec3 0 1 1"});
    cases.push_back({identity, swizzle({15}), "double 1"});
    cases.push_back({identity, swizzle({11}), "double 0"});
    cases.push_back({sample(I2), swizzle({16}), "float 0"});
    cases.push_back({sample(S), swizzle({32}), "float 1"});
    // Selectors 15, 11 and 3 fall in the implied row and give 1, 0 and 0; 12 is row 0 of column 3,
    // stored at 9, and gives 10.
    cases.push_back({countingDMat4(), swizzle({15, 11, 12, 3}), "dvec4 1 0 10 0"});
    cases.push_back({countingMat4(), swizzle({15, 0, 5, 5}), "vec4 16 1 6 6"});
    cases.push_back({sample(Q), swizzle({3, 3}), "vec2 2 2"});
    cases.push_back({sample(I3), swizzle({2, 1, 0, 33}), "ivec4 2 -4 8 0"});
    cases.push_back({sample(D3), swizzle({2, 32}), "dvec2 2.5 1"});
    cases.push_back({sample(I4), swizzle({3}), "int 6"});
    for (Case &c : cases) {
        SCOPED_TRACE(c.expected);
        Variable result;
        c.value.getSwizzle(result, c.code);
        EXPECT_EQ(describe(result), c.expected);
    }
}

TEST_F(VariableElementsTest, SwizzleReadFailures) {
    // One bad selector fails the whole read, and the message lists all of them, with the constants
    // 16 and 32 shown as -1. Two constants still need a source that has components, so an int
    // fails. The bare codes 0, 5 and 63 carry a count outside 1 to 4 and no selectors.
    struct Case {
        int tag;
        int code;
        const char *message;
    } cases[] = {
        {I2, swizzle({2}), "Variable::getSwizzle(): bad component 2 for ivec2 variable\n"},
        {S, swizzle({0}), "Variable::getSwizzle(): bad component 0 for string variable\n"},
        {V3, swizzle({17}), "Variable::getSwizzle(): bad component 17 for vec3 variable\n"},
        {V3, swizzle({0, 3}), "Variable::getSwizzle(): bad components 0 3 for vec3 variable\n"},
        {V2, swizzle({32, 16, 2}), "Variable::getSwizzle(): bad components -1 -1 2 for vec2 variable\n"},
        {I, swizzle({16, 32}), "Variable::getSwizzle(): bad components -1 -1 for int variable\n"},
        {U, swizzle({0, 1, 2, 3}), "Variable::getSwizzle(): bad components 0 1 2 3 for user class variable\n"},
        {V4, 0, "Variable::getSwizzle(): can't get 0 components from vec4 variable\n"},
        {V4, 5, "Variable::getSwizzle(): can't get 5 components from vec4 variable\n"},
        {S, 63, "Variable::getSwizzle(): can't get 63 components from string variable\n"},
    };
    for (const Case &c : cases) {
        Variable v = sample(c.tag);
        Variable result;
        // The marker must survive, so a failed read may not leave a partly filled result.
        result.setInt(-9);
        EXPECT_EQ(messageOf([&] { v.getSwizzle(result, c.code); }), c.message);
        EXPECT_EQ(describe(result), "int -9");
    }
}

TEST_F(VariableElementsTest, SwizzleWrites) {
    struct Case {
        Variable target;
        int code;
        Variable value;
        const char *expected;
    };
    Variable v78;
    v78.setVec2({{{7, 8}}});
    Variable five;
    five.setFloat(5);
    Variable d3;
    d3.setDVec3({{{9, 8, 7, 0}}});
    std::vector<Case> cases;
    // Value components are written in selector order, so with {0, 0} x takes 7 and then 8, and the
    // last one stays.
    cases.push_back({sample(V2), swizzle({0, 0}), v78, "vec2 8 2"});
    cases.push_back({sample(V4), swizzle({3, 1}), v78, "vec4 1 8 3 7"});
    cases.push_back({sample(DM), swizzle({15}), five, "dmat4 3 0 0 0 3 0 0 0 3 0 0 0"});
    // The first three components fill the stored part of the fourth column; the 4 aimed at element
    // 15 is dropped without an error.
    cases.push_back({sample(DM), swizzle({12, 13, 14, 15}), sample(V4), "dmat4 3 0 0 0 3 0 0 0 3 1 2 3"});
    cases.push_back({sample(M), swizzle({12, 13, 14}), sample(V3), "mat4 2 0 0 0 0 2 0 0 0 0 2 0 1 2 3 2"});
    cases.push_back({sample(D2), swizzle({1, 0}), v78, "dvec2 8 7"});
    cases.push_back({sample(D4), swizzle({0, 1}), sample(V3), "dvec4 1 2 2.5 3.5"});
    // The value is converted to the target's component type, so an ivec2 is accepted for two
    // components of a dvec4.
    cases.push_back({sample(D4), swizzle({0, 1}), sample(I2), "dvec4 8 -4 2.5 3.5"});
    cases.push_back({sample(D3), swizzle({2, 1, 0}), d3, "dvec3 7 8 9"});
    cases.push_back({sample(D3), swizzle({2, 1, 0}), sample(V3), "dvec3 3 2 1"});
    cases.push_back({sample(I3), swizzle({2, 0}), v78, "ivec3 8 -4 7"});
    cases.push_back({sample(I4), swizzle({1}), five, "ivec4 8 5 2 6"});
    cases.push_back({sample(Q), swizzle({0, 1, 2, 3}), sample(V4), "quat 1 2 3 4"});
    for (Case &c : cases) {
        SCOPED_TRACE(c.expected);
        c.target.setSwizzle(c.code, c.value);
        EXPECT_EQ(describe(c.target), c.expected);
    }
    // The target may be its own source.
    Variable v = sample(V3);
    // The source has to be read in full before the first write. Copying one component at a time
    // would set z to 1 and then x from that new z, ending in 1 2 1.
    v.setSwizzle(swizzle({2, 1, 0}), v);
    EXPECT_EQ(describe(v), "vec3 3 2 1");
}

TEST_F(VariableElementsTest, SwizzleWriteFailuresChangeNothing) {
    // The value needs as many components as there are selectors and a type that converts: ivec3 to
    // vec3 doesn't. The constants 16 and 32 can be read but not written, and these messages print
    // them as they are, not as -1.
    struct Case {
        int tag;
        int code;
        int valueTag;
        const char *message;
    } cases[] = {
        {V3, swizzle({0, 1, 2}), I3, "Variable::getVec3Safe(): can't convert ivec3 to vec3\n"},
        {V3, swizzle({0, 1, 2}), V4, "Variable::getVec3Safe(): can't convert vec4 to vec3\n"},
        {V2, swizzle({16}), F, "Variable::setSwizzle(): bad component 16 for vec2 variable\n"},
        {V2, swizzle({0, 32}), V2, "Variable::setSwizzle(): bad components 0 32 for vec2 variable\n"},
        {M, swizzle({0, 1, 2, 16}), V4, "Variable::setSwizzle(): bad components 0 1 2 16 for mat4 variable\n"},
        {S, swizzle({0}), I, "Variable::setSwizzle(): bad component 0 for string variable\n"},
        {V4, 6, V4, "Variable::setSwizzle(): can't set 6 components for vec4 variable\n"},
        {I2, swizzle({0}), V2, "Variable::getIntSafe(): can't convert vec2 to int\n"},
        {D3, swizzle({0, 1, 2}), V4, "Variable::getDVec3Safe(): can't convert vec4 to dvec3\n"},
        {D2, swizzle({0, 1}), S, "Variable::getDVec2Safe(): can't convert string to dvec2\n"},
    };
    for (const Case &c : cases) {
        Variable v = sample(c.tag);
        Variable value = sample(c.valueTag);
        // The text taken beforehand exposes a partial write: for the mat4 case, the valid
        // selectors 0, 1 and 2 come before the bad 16 and must not have been stored.
        std::string before = describe(v);
        EXPECT_EQ(messageOf([&] { v.setSwizzle(c.code, value); }), c.message);
        EXPECT_EQ(describe(v), before);
    }
}

}  // namespace

// Script arrays of ints or doubles kept packed: which operations keep the
// packed form, which leave it, and that every method, message and state
// record of a packed vector equals those of a vector of the same Variables.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "support/ArrayFixture.h"

namespace Orvanel {
namespace {

class Packed : public ArrayTest {
protected:
    // A vector packed by appends of the values (all ints or all doubles).
    int appendedVector(const std::vector<Variable> &values) {
        int id = world.addArray();
        UserArray &a = array(id);
        a.constructor(0);
        for (const Variable &value : values) a.append_1(value);
        EXPECT_TRUE(a.isPacked());
        return id;
    }
    // A vector of the same values as Variables: it handed them out.
    int plainVector(const std::vector<Variable> &values) {
        int id = vectorOf({});
        for (const Variable &value : values) array(id).getVector().append(value);
        EXPECT_FALSE(array(id).isPacked());
        return id;
    }
    static std::string bytes(const UserArray &a) {
        Blob blob;
        a.saveState(&blob);
        return std::string(reinterpret_cast<const char *>(blob.getData()), blob.getSize());
    }
};

TEST_F(Packed, OnlyIntsFromAnEmptyVectorStayPacked) {
    int id = world.addArray();
    UserArray &a = array(id);
    // An int array's declaration packs at once, with no element.
    a.constructor(0);
    EXPECT_TRUE(a.isPacked());
    a.resize(3);
    a.set(I(0), I(7));
    a.append_1(I(8));
    EXPECT_TRUE(a.isPacked());
    EXPECT_EQ(a.packedStore<int32_t>().size(), 4);
    // A value of another type unpacks; the ints become int Variables.
    a.set(I(1), S("x"));
    EXPECT_FALSE(a.isPacked());
    EXPECT_EQ(a.packedStore<int32_t>().size(), 0);
    EXPECT_EQ(content(id), "7 'x' 0 8");
    // An array that handed out its Variables never packs again.
    a.clear();
    a.resize(2);
    EXPECT_FALSE(a.isPacked());
    EXPECT_EQ(content(id), "0 0");

    struct Case {
        const char *name;
        int elementType;
        Variable first;
        bool packed;
    };
    const Case cases[] = {
        {"int append", Variable::INT, I(5), true},
        {"double append", Variable::INT, D(5), true},
        {"double append to a double array", Variable::DOUBLE, D(-0.0), true},
        {"int append to a double array", Variable::DOUBLE, I(5), true},
        {"float append", Variable::INT, F(5), false},
        {"long append", Variable::INT, L(5), false},
        {"string append", Variable::INT, S("5"), false},
    };
    for (const Case &c : cases) {
        int fresh = world.addArray(c.elementType);
        array(fresh).constructor(0);
        array(fresh).append_1(c.first);
        EXPECT_EQ(array(fresh).isPacked(), c.packed) << c.name;
        EXPECT_EQ(array(fresh).size(), 1) << c.name;
    }
    // A declared size packs the defaults of ints only.
    int ints = world.addArray(Variable::INT);
    array(ints).constructor(3);
    EXPECT_TRUE(array(ints).isPacked());
    EXPECT_EQ(content(ints), "0 0 0");
    int doubles = world.addArray(Variable::DOUBLE);
    array(doubles).constructor(2);
    EXPECT_TRUE(array(doubles).isPacked());
    EXPECT_EQ(array(doubles).packedType(), Variable::DOUBLE);
    EXPECT_EQ(content(doubles), "0d 0d");
    int floats = world.addArray(Variable::FLOAT);
    array(floats).constructor(2);
    EXPECT_FALSE(array(floats).isPacked());
    EXPECT_EQ(array(floats).getVector()[0].getType(), Variable::FLOAT);
}

// A vector of doubles stays packed while only doubles are stored; a value
// of another type, new int 0 elements and a handed-out Variable unpack it,
// with each element as the Variables would hold it.
TEST_F(Packed, DoublesStayPackedOnlyWithDoubles) {
    struct Case {
        const char *name;
        std::function<void(UserArray &)> change;
        bool packed;
        const char *content;
    };
    // A foreach whose first step writes value back.
    const auto writeBack = [](const Variable &value) {
        return [value](UserArray &a) {
            Variable v;
            a.forEachInit(v);
            v.set(value);
            a.forEachStep(v);
        };
    };
    const Case cases[] = {
        {"double set", [](UserArray &a) { a.set(I(1), D(2.5)); }, true, "1.5d 2.5d infd"},
        {"int set", [](UserArray &a) { a.set(I(1), I(2)); }, false, "1.5d 2 infd"},
        {"string setAt", [](UserArray &a) { a.setAt(0, S("x")); }, false, "'x' -0d infd"},
        {"int append", [](UserArray &a) { a.append_1(I(3)); }, false, "1.5d -0d infd 3"},
        {"double insert", [](UserArray &a) { a.append_2(I(0), D(0.25)); }, true, "0.25d 1.5d -0d infd"},
        {"shrink", [](UserArray &a) { a.resize(2); }, true, "1.5d -0d"},
        {"grow", [](UserArray &a) { a.resize(4); }, false, "1.5d -0d infd 0"},
        {"sort", [](UserArray &a) { a.sort_0(); }, true, "-0d 1.5d infd"},
        {"remove", [](UserArray &a) { a.remove_1(I(0)); }, true, "-0d infd"},
        {"exchange", [](UserArray &a) { a.swap_2(I(0), I(2)); }, true, "infd -0d 1.5d"},
        {"foreach write-back of a double", writeBack(D(-1.0)), true, "-1d -0d infd"},
        {"foreach write-back of an int", writeBack(I(7)), false, "7 -0d infd"},
        {"Variables handed out, then emptied and refilled",
         [](UserArray &a) {
             a.getVector();
             a.clear();
             a.append_1(D(4.5));
         },
         false, "4.5d"},
        {"cleared, then filled with ints",
         [](UserArray &a) {
             a.clear();
             a.append_1(I(4));
         },
         true, "4"},
    };
    for (const Case &c : cases) {
        int id = appendedVector({D(1.5), D(-0.0), D(INFINITY)});
        c.change(array(id));
        EXPECT_EQ(array(id).isPacked(), c.packed) << c.name;
        EXPECT_EQ(content(id), c.content) << c.name;
    }
}

// Each row runs on a packed vector and on a vector of the same Variables
// (W: a second array of that same form), of ints and of doubles: the same
// result, the same message, the same elements after.
TEST_F(Packed, EveryRowActsAsOnVariables) {
    constexpr int W = -1000;
    struct Case {
        int row;
        std::vector<Variable> args;
    };
    const std::vector<Case> cases = {
        {1, {}},           {2, {I(7)}},        {2, {I(2)}},        {2, {I(-1)}},      {3, {I(40)}},
        {4, {}},           {5, {}},            {6, {I(1), I(2)}},  {7, {I(5)}},       {7, {S("x")}},
        {8, {I(1), I(9)}}, {8, {I(5), I(9)}},  {8, {I(6), I(9)}},  {8, {I(0), F(2)}}, {9, {I(W), I(1), I(2)}},
        {9, {I(W), I(2), I(9)}}, {10, {}},     {11, {I(2)}},       {11, {I(5)}},      {12, {I(1), I(2)}},
        {13, {I(1)}},      {14, {I(1)}},       {15, {I(2), I(7)}}, {15, {I(2), F(1.5f)}}, {15, {I(5), I(1)}},
        {16, {I(3)}},      {16, {F(3.5f)}},    {16, {I(5)}},       {17, {I(2)}},      {18, {I(10)}},
        {18, {F(10)}},     {18, {I(99)}},      {19, {I(99), I(-1)}}, {20, {I(4)}},    {21, {I(9), I(8)}},
        {21, {I(1), I(8)}}, {22, {I(25)}},     {23, {I(25)}},      {24, {I(W)}},      {25, {I(W)}},
        {26, {I(W)}},      {27, {I(0), I(4)}}, {27, {I(0), I(5)}}, {28, {I(W)}},      {29, {}},
        {30, {I(W)}},      {32, {I(2)}},       {33, {}},
        {7, {D(2.5)}},     {8, {I(1), D(-0.0)}}, {15, {I(2), D(9.5)}}, {18, {D(40)}}, {18, {D(0.0)}},
        {19, {D(99), D(-1)}}, {21, {I(9), D(8)}}, {22, {D(25)}}, {23, {D(-0.0)}},
    };
    // Ints, and doubles with values that only exact copies keep apart.
    const std::vector<Variable> values[] = {{I(30), I(10), I(40), I(20), I(10)},
                                            {D(30.5), D(-0.0), D(40), D(0.0), D(-INFINITY), D(-0.0)}};
    const std::vector<Variable> others[] = {{I(1), I(2), I(3), I(4), I(5)},
                                            {D(1), D(0.0), D(3.25), D(40), D(INFINITY)}};
    for (const Case &c : cases) {
        for (int set = 0; set < 2; set++) {
        std::string outcome[2];
        for (int form = 0; form < 2; form++) {
            int id = form ? plainVector(values[set]) : appendedVector(values[set]);
            int other = form ? plainVector(others[set]) : appendedVector(others[set]);
            std::vector<Variable> args;
            for (const Variable &arg : c.args)
                args.push_back(arg.getType() == Variable::INT && arg.scalar.i == W ? I(other) : arg);
            stack.clear();
            for (auto it = args.rbegin(); it != args.rend(); ++it) stack.push(*it);
            std::string message = error([&] { array(id).runFunction(id, c.row, stack); });
            if (message == "no error" && stack.getTop() >= 0) {
                const Variable &result = stack.top();
                // copy, swap, merge and sort with a second array answer an id.
                const bool isInt = result.getType() == Variable::INT &&
                                   (c.row == 25 || c.row == 26 || c.row == 28 || c.row == 30);
                message = isInt && result.scalar.i == id ? "ID" : isInt && result.scalar.i == other ? "W" : top();
            }
            outcome[form] = message + " | " + content(id) + " | " + content(other);
        }
        EXPECT_EQ(outcome[0], outcome[1]) << "row " << c.row << " set " << set;
        }
    }
}

// The state record of a packed vector is that of its Variables, and it
// reads back as those numbers with the foreach position.
TEST_F(Packed, StateRecordIsThatOfVariables) {
    struct Case {
        std::vector<Variable> values;
        const char *content;
    };
    const Case cases[] = {
        {{I(5), I(-3), I(2147483647), I(0)}, "5 -3 2147483647 0"},
        {{D(2.5), D(-0.0), D(INFINITY), D(NAN)}, "2.5d -0d infd nand"},
    };
    for (const Case &c : cases) {
        int packed = appendedVector(c.values);
        int plain = plainVector(c.values);
        Variable cursor;
        for (int id : {packed, plain}) {
            array(id).forEachInit(cursor);
            array(id).forEachStep(cursor);
        }
        EXPECT_TRUE(array(packed).isPacked());
        const std::string record = bytes(array(packed));
        EXPECT_EQ(record, bytes(array(plain))) << c.content;
        Blob blob;
        blob.write(record.data(), 1, record.size());
        blob.seekSet(0);
        int read = world.addArray();
        array(read).restoreState(&blob);
        EXPECT_EQ(content(read), c.content);
        EXPECT_EQ(array(read).cursorIndex, 1);
    }
}

}  // namespace
}  // namespace Orvanel

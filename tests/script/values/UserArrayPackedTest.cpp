// Script arrays of ints kept packed: which operations keep the packed form,
// which leave it, and that every method, message and state record of a
// packed vector equals those of a vector of the same int Variables.
#include <string>
#include <vector>

#include "core/Blob.h"
#include "support/ArrayFixture.h"

namespace Orvanel {
namespace {

class Packed : public ArrayTest {
protected:
    // A vector made packed by resize, its ints stored by set.
    int packedVector(const std::vector<int> &values) {
        int id = world.addArray();
        UserArray &a = array(id);
        a.constructor(0);
        a.resize(static_cast<int>(values.size()));
        for (int i = 0; i < static_cast<int>(values.size()); i++) a.set(I(i), I(values[i]));
        EXPECT_TRUE(a.isPacked());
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
    EXPECT_EQ(a.packedInts().size(), 4);
    // A value of another type unpacks; the ints become int Variables.
    a.set(I(1), S("x"));
    EXPECT_FALSE(a.isPacked());
    EXPECT_EQ(a.packedInts().size(), 0);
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
    int floats = world.addArray(Variable::FLOAT);
    array(floats).constructor(2);
    EXPECT_FALSE(array(floats).isPacked());
    EXPECT_EQ(array(floats).getVector()[0].getType(), Variable::FLOAT);
}

// Each row runs on a packed vector and on a vector of the same int
// Variables (W: a second array of that same form): the same result, the
// same message, the same elements after.
TEST_F(Packed, EveryRowActsAsOnIntVariables) {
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
    };
    const std::vector<int> values = {30, 10, 40, 20, 10};
    const std::vector<int> others = {1, 2, 3, 4, 5};
    for (const Case &c : cases) {
        std::string outcome[2];
        for (int form = 0; form < 2; form++) {
            int id = form ? intVector(values) : packedVector(values);
            int other = form ? intVector(others) : packedVector(others);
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
        EXPECT_EQ(outcome[0], outcome[1]) << "row " << c.row;
    }
}

// The state record of a packed vector is that of its int Variables, and it
// reads back as those ints with the foreach position.
TEST_F(Packed, StateRecordIsThatOfIntVariables) {
    const std::vector<int> values = {5, -3, 2147483647, 0};
    int packed = packedVector(values);
    int plain = intVector(values);
    Variable cursor;
    for (int id : {packed, plain}) {
        array(id).forEachInit(cursor);
        array(id).forEachStep(cursor);
    }
    EXPECT_TRUE(array(packed).isPacked());
    const std::string record = bytes(array(packed));
    EXPECT_EQ(record, bytes(array(plain)));
    Blob blob;
    blob.write(record.data(), 1, record.size());
    blob.seekSet(0);
    int read = world.addArray();
    array(read).restoreState(&blob);
    EXPECT_EQ(content(read), "5 -3 2147483647 0");
    EXPECT_EQ(array(read).cursorIndex, 1);
}

}  // namespace
}  // namespace Orvanel

// Script arrays: construction, key order, the method table and the stack
// discipline of every method row.
#include <functional>
#include <string>

#include "core/Blob.h"
#include "support/ArrayFixture.h"

namespace Orvanel {
namespace {

// One row of the method table run on an array: its arguments (W stands for
// the second array's id), how far the top moves, what the top holds ("ID":
// the array's own id, "W": the second array's) and what the array holds. The
// slots above the arguments hold 777 beforehand, so a row that leaves an
// unwritten entry shows it.
constexpr int W = -1000;
struct RowCase {
    int row;
    std::vector<int> args;
    // A row takes its arguments off and leaves one result, so in the tables below this is 1 minus
    // the number of arguments: 1 for none, -2 for three.
    int delta;
    const char *result;
    const char *content;
};

class Table : public ArrayTest {
protected:
    void expectRow(const RowCase &c, int a, int w) {
        stack.clear();
        // Eight slots are more than the three arguments and one result that the largest case uses,
        // so a result slot the row forgot to write would read 777.
        for (int i = 0; i < 8; i++) stack.push(I(777));
        stack.clear();
        // The arguments are pushed in reverse, so the first one ends on top, where the rows expect
        // it. W is replaced by the real id here because ids are known only once the arrays exist.
        for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) stack.push(I(*it == W ? w : *it));
        // Taken after the arguments are pushed, so the difference covers the row alone.
        int before = stack.getTop();
        array(a).runFunction(a, c.row, stack);
        EXPECT_EQ(stack.getTop() - before, c.delta) << "row " << c.row;
        std::string result = c.result;
        if (result == "ID") result = std::to_string(a);
        if (result == "W") result = std::to_string(w);
        EXPECT_EQ(top(), result) << "row " << c.row;
        EXPECT_EQ(content(a), c.content) << "row " << c.row;
    }
};

// Several rows share a name and differ only in their count, as "append" does with rows 7, 8 and 9,
// so both parts have to match. The numbers are the ones that the other tests pass to
// runFunction(); moving a row in the table breaks them all.
TEST_F(Table, GetFunctionResolvesByNameAndExactCountInTableOrder) {
    struct Case {
        const char *name;
        int count;
        int row;
    };
    const Case cases[] = {
        {"id", 0, 0},       {"size", 0, 1},      {"resize", 1, 2},  {"allocate", 1, 3},  {"clear", 0, 4},
        {"delete", 0, 5},   {"delete", 2, 6},    {"append", 1, 7},  {"append", 2, 8},    {"append", 3, 9},
        {"remove", 0, 10},  {"remove", 1, 11},   {"remove", 2, 12}, {"removeFast", 1, 13}, {"take", 1, 14},
        {"set", 2, 15},     {"get", 1, 16},      {"key", 1, 17},    {"find", 1, 18},     {"find", 2, 19},
        {"check", 1, 20},   {"check", 2, 21},    {"left", 1, 22},   {"right", 1, 23},    {"compare", 1, 24},
        {"copy", 1, 25},    {"swap", 1, 26},     {"swap", 2, 27},   {"merge", 1, 28},    {"sort", 0, 29},
        {"sort", 1, 30},    {"lerp", 3, 31},     {"step", 1, 32},   {"typeinfo", 0, 33}, {"call", -1, 34},
    };
    for (const Case &c : cases) EXPECT_EQ(UserArray::getFunction(c.name, c.count), c.row) << c.name << " " << c.count;
    // The machine answers this row of a vector without the table.
    EXPECT_EQ(UserArray::getFunction("size", 0), UserArray::SIZE_ROW);
    EXPECT_EQ(UserArray::getFunction("check", 1), UserArray::CHECK_ROW);

    struct Missing {
        const char *name;
        int count;
    };
    // Near misses: a known name with a count it lacks, another case of a letter, and an empty
    // name. "call" is listed with -1 and must match that number exactly, so a count of 0 is
    // refused as well.
    const Missing missing[] = {{"append", 4}, {"size", 1}, {"Size", 0}, {"call", 0}, {"delete", 1}, {"", 0}};
    for (const Missing &m : missing) {
        char expected[160];
        snprintf(expected, sizeof(expected), "UserArray::getFunction(): can't find \"%s\" function with %d arguments\n",
                 m.name, m.count);
        EXPECT_EQ(error([&] { UserArray::getFunction(m.name, m.count); }), expected);
    }
}

// A "[]" stands for each leading parameter that is an array: "lerp" takes two and then a plain
// weight, "append" with three arguments takes one and then two numbers. Rows missing from the list
// must answer a null pointer, not an empty text.
TEST_F(Table, ArgumentTextsMarkArrayParameters) {
    const std::pair<int, const char *> texts[] = {{9, "[]"},  {24, "[]"}, {25, "[]"}, {26, "[]"},
                                                  {28, "[]"}, {30, "[]"}, {31, "[],[]"}};
    for (int row = 0; row < UserArray::NUM_FUNCTIONS; row++) {
        const char *expected = nullptr;
        for (auto &[r, text] : texts)
            if (r == row) expected = text;
        const char *actual = UserArray::getFunctionDefaults(row);
        if (expected)
            EXPECT_STREQ(actual, expected) << row;
        else
            EXPECT_EQ(actual, nullptr) << row;
    }
}

// Every row on the vector 30 10 40 20 with w = 1 2 3 4.
TEST_F(Table, EveryVectorRowKeepsItsStackDiscipline) {
    // Some results to read the list by: delete(1, 2) removes two elements starting at 1, while
    // remove(1, 2) leaves the same 30 20. removeFast(0) fills the gap with the last element, so
    // the order becomes 20 10 40. append(w, 1, 2) adds two elements of w from position 1, which
    // are 2 and 3. A find or check that fails answers its second argument, here -5. Row 31 runs
    // with weight 0 and so gives the values of w, as floats.
    const RowCase cases[] = {
        {0, {}, 1, "ID", "30 10 40 20"},
        {1, {}, 1, "4", "30 10 40 20"},
        {2, {6}, 0, "6", "30 10 40 20 0 0"},
        {3, {100}, 0, "100", "30 10 40 20"},
        {4, {}, 1, "0", ""},
        {5, {}, 1, "0", ""},
        {6, {1, 2}, -1, "2", "30 20"},
        {7, {5}, 0, "5", "30 10 40 20 5"},
        {8, {1, 5}, -1, "5", "30 5 10 40 20"},
        {9, {W, 1, 2}, -2, "2", "30 10 40 20 2 3"},
        {10, {}, 1, "0", "30 10 40"},
        {11, {0}, 0, "0", "10 40 20"},
        {12, {1, 2}, -1, "2", "30 20"},
        {13, {0}, 0, "0", "20 10 40"},
        {14, {1}, 0, "10", "30 40 20"},
        {15, {2, 99}, -1, "99", "30 10 99 20"},
        {16, {3}, 0, "20", "30 10 40 20"},
        {17, {3}, 0, "3", "30 10 40 20"},
        {18, {40}, 0, "2", "30 10 40 20"},
        {19, {31, -5}, -1, "-5", "30 10 40 20"},
        {20, {3}, 0, "1", "30 10 40 20"},
        {21, {7, -5}, -1, "-5", "30 10 40 20"},
        {22, {25}, 0, "-1", "30 10 40 20"},
        {23, {25}, 0, "-1", "30 10 40 20"},
        {24, {W}, 0, "0", "30 10 40 20"},
        {25, {W}, 0, "W", "1 2 3 4"},
        {26, {W}, 0, "W", "1 2 3 4"},
        {27, {0, 3}, -1, "3", "20 10 40 30"},
        {28, {W}, 0, "W", "30 10 40 20 1 2 3 4"},
        {29, {}, 1, "0", "10 20 30 40"},
        {30, {W}, 0, "W", "10 20 30 40"},
        {31, {W, W, 0}, -2, "0", "1f 2f 3f 4f"},
        {32, {2}, 0, "2", "30 10 40 20"},
    };
    for (const RowCase &c : cases) {
        // Both arrays are made anew for each case, since rows change the array itself and "swap"
        // changes the second one too.
        const int v = intVector({30, 10, 40, 20});
        expectRow(c, v, intVector({1, 2, 3, 4}));
    }
}

// The expected texts are put together from the getTypeInfo() of single Variables, so the test
// fixes the brackets, separators and order but not how one value is written.
TEST_F(Table, TypeinfoListsElementsAndEntries) {
    int empty = vectorOf({});
    run(empty, 33);
    EXPECT_EQ(std::string(stack.top().getStringSafe()), "( )");

    int v = vectorOf({I(1), S("ab")});
    run(v, 33);
    std::string expected = std::string("( ") + I(1).getTypeInfo().get() + ", " + S("ab").getTypeInfo().get() + " )";
    EXPECT_EQ(std::string(stack.top().getStringSafe()), expected);

    // The entries are given as 2 and then 1, but the text must list them in key order.
    int m = mapOf({{I(2), F(0.5f)}, {I(1), S("x")}});
    run(m, 33);
    expected = std::string("( ") + I(1).getTypeInfo().get() + " : " + S("x").getTypeInfo().get() + ", " +
               I(2).getTypeInfo().get() + " : " + F(0.5f).getTypeInfo().get() + " )";
    EXPECT_EQ(std::string(stack.top().getStringSafe()), expected);
}

// The same on the map 1:10 2:20 3:30 with w = 7:70, for the rows that maps take.
TEST_F(Table, EveryMapRowKeepsItsStackDiscipline) {
    // set, get and key count the entries by position: get(0) answers 10, the value of key 1, and
    // key(2) answers 3. append, remove, take, check and swap go by key, so swap(1, 3) exchanges
    // the values 10 and 30. find looks for a value and answers its key, 2 for 20. append(2) on a
    // key already there resets its value to 0, and removing or taking the absent key 9 leaves the
    // map as it is.
    const RowCase cases[] = {
        {1, {}, 1, "3", "1:10 2:20 3:30"},
        {4, {}, 1, "0", ""},
        {5, {}, 1, "0", ""},
        {7, {2}, 0, "2", "1:10 2:0 3:30"},
        {7, {5}, 0, "5", "1:10 2:20 3:30 5:0"},
        {8, {0, 5}, -1, "5", "0:5 1:10 2:20 3:30"},
        {11, {2}, 0, "2", "1:10 3:30"},
        {11, {9}, 0, "9", "1:10 2:20 3:30"},
        {14, {3}, 0, "30", "1:10 2:20"},
        {14, {9}, 0, "0", "1:10 2:20 3:30"},
        {15, {0, 99}, -1, "99", "1:99 2:20 3:30"},
        {16, {0}, 0, "10", "1:10 2:20 3:30"},
        {17, {2}, 0, "3", "1:10 2:20 3:30"},
        {18, {20}, 0, "2", "1:10 2:20 3:30"},
        {18, {21}, 0, "-1", "1:10 2:20 3:30"},
        {19, {21, -5}, -1, "-5", "1:10 2:20 3:30"},
        {20, {0}, 0, "0", "1:10 2:20 3:30"},
        {20, {3}, 0, "1", "1:10 2:20 3:30"},
        {21, {3, -5}, -1, "30", "1:10 2:20 3:30"},
        {21, {0, -5}, -1, "-5", "1:10 2:20 3:30"},
        {24, {W}, 0, "0", "1:10 2:20 3:30"},
        {25, {W}, 0, "W", "7:70"},
        {26, {W}, 0, "W", "7:70"},
        {27, {1, 3}, -1, "3", "1:30 2:20 3:10"},
        {28, {W}, 0, "W", "1:10 2:20 3:30 7:70"},
        {32, {1}, 0, "1", "1:10 2:20 3:30"},
    };
    for (const RowCase &c : cases) {
        const int m = mapOf({{I(1), I(10)}, {I(2), I(20)}, {I(3), I(30)}});
        expectRow(c, m, mapOf({{I(7), I(70)}}));
    }
}

TEST_F(Table, RowsOutsideTheTableAndUnconstructedArraysAreRefused) {
    // The table has rows 0 to 34, so these are the numbers just outside either end.
    int v = intVector({1});
    EXPECT_EQ(runError(v, -1), "UserArray::runFunction(): unknown function\n");
    EXPECT_EQ(runError(v, 35), "UserArray::runFunction(): unknown function\n");

    // Each row's own message name on an array that was never constructed.
    const char *names[] = {nullptr,   "size",       "resize",   "allocate", "clear",   "delete_0",   "delete_2",
                           "append_1", "append_2",  "append_3", "remove_0", "remove_1", "remove_2",  "removeFast",
                           "do_take", "set",        "get",      "key",      "find_1",  "find_2",     "check_1",
                           "check_2", "left",       "right",    "compare",  "copy",    "swap_1",     "swap_2",
                           "merge",   "sort_0",     "sort_1",   "lerp",     "step",    "do_typeinfo"};
    int fresh = world.addArray();
    // The loop starts at 1 because row 0 has no message name, only a null pointer that must not be
    // joined to a string. Three zeros are enough arguments for the longest of these rows.
    for (int row = 1; row <= 33; row++) {
        std::string expected = std::string("UserArray::") + names[row] + "(): unknown array type\n";
        EXPECT_EQ(runError(fresh, row, {I(0), I(0), I(0)}), expected) << row;
    }

    // Methods that only vectors have, on a map.
    int m = mapOf({{I(0), I(0)}});
    // These twelve rows and those of the map table above make up rows 1 to 32 without overlap. A
    // row that maps begin to support has to move from here to that table.
    const std::pair<int, const char *> vectorOnly[] = {{2, "resize"},   {3, "allocate"},  {6, "delete_2"},
                                                       {9, "append_3"}, {10, "remove_0"}, {12, "remove_2"},
                                                       {13, "removeFast"}, {22, "left"},  {23, "right"},
                                                       {29, "sort_0"},  {30, "sort_1"},   {31, "lerp"}};
    for (auto &[row, name] : vectorOnly)
        EXPECT_EQ(runError(m, row, {I(0), I(0), I(0)}), std::string("UserArray::") + name + "(): unknown array type\n");
}

// The argument is a size when it is not negative. -1 makes an empty map, -2 a map that keeps its
// entries, and anything lower is refused.
TEST_F(Table, ConstructorResetsVectorsToTheElementDefaultAndEmptiesOrKeepsMaps) {
    int ints = world.addArray(Variable::INT);
    array(ints).constructor(3);
    EXPECT_EQ(content(ints), "0 0 0");
    // One element gets another value and one another type, so the second constructor(3) must
    // rewrite the elements that exist already and not just add the ones lacking.
    array(ints).getVector()[1].setInt(5);
    array(ints).getVector()[2].setString("x");
    array(ints).constructor(3);
    EXPECT_EQ(content(ints), "0 0 0");
    array(ints).constructor(1);
    EXPECT_EQ(content(ints), "0");

    int zero = world.addArray();
    array(zero).constructor(0);
    EXPECT_EQ(array(zero).type, UserArray::VECTOR);
    run(zero, 1);
    EXPECT_EQ(top(), "0");

    int strings = world.addArray(Variable::STRING);
    array(strings).constructor(2);
    EXPECT_EQ(content(strings), "'' ''");
    int quats = world.addArray(Variable::QUAT);
    array(quats).constructor(1);
    EXPECT_EQ(array(quats).getVector()[0].getType(), Variable::QUAT);
    // The default quaternion is the one for no rotation, not four zeros.
    EXPECT_EQ(array(quats).getVector()[0].payload.q.w, 1.0f);

    TestDouble::TestUserClass shape(7);
    world.addUserClass(&shape, "", "Shape");
    int objects = world.addArray(Variable::USER_CLASS, shape.classID);
    array(objects).constructor(2);
    for (const Variable &v : array(objects).getVector()) {
        EXPECT_EQ(v.getType(), Variable::USER_CLASS);
        EXPECT_EQ(v.payload.handle.classID, shape.classID);
        // An object value starts with its class set but with -1 for the object, which refers to
        // none.
        EXPECT_EQ(v.payload.handle.object, -1);
    }

    int m = mapOf({{I(1), I(10)}});
    array(m).constructor(-2);
    EXPECT_EQ(content(m), "1:10");
    array(m).constructor(-1);
    EXPECT_EQ(content(m), "");
    EXPECT_EQ(array(m).type, UserArray::MAP);

    EXPECT_EQ(error([&] { array(m).constructor(-3); }), "UserArray::constructor(): bad array size -3\n");
    // The refused size must leave the array the map it was.
    EXPECT_EQ(array(m).type, UserArray::MAP);
}

// A UserArray holds a vector and a map side by side, and type says which one is in use.
// plainValues() and map() reach a container whatever the type is, which lets the test look at the
// idle one; getVector() and getMap() refuse when the type does not fit.
TEST_F(Table, ReconstructingAsTheOtherKindLeavesTheIdleContainerAlone) {
    int id = intVector({1, 2});
    array(id).constructor(-1);
    EXPECT_EQ(array(id).type, UserArray::MAP);
    EXPECT_EQ(array(id).plainValues().size(), 2);
    array(id).map().append(I(5));
    // The vector part is reset to two zeros, while the entry added to the map just before has to
    // stay.
    array(id).constructor(2);
    EXPECT_EQ(content(id), "0 0");
    EXPECT_EQ(array(id).map().size(), 1);
    EXPECT_EQ(error([&] { array(id).getMap(); }), "UserArray::getMap(): is not a map array\n");
    // Turning back with -2 brings that entry to light again; -1 would have emptied the map.
    array(id).constructor(-2);
    EXPECT_EQ(array(id).map().size(), 1);
    EXPECT_EQ(error([&] { array(id).getVector(); }), "UserArray::getVector(): is not a vector array\n");
    EXPECT_EQ(error([&] { UserArray().size(); }), "UserArray::size(): unknown array type\n");
    // Packed ints kept by a vector that becomes a map are int Variables.
    int ints = world.addArray();
    array(ints).constructor(0);
    array(ints).resize(2);
    // Only the second element is set, so the 6 found later at index 1 shows that values kept their
    // places when they left the packed store.
    array(ints).set(I(1), I(6));
    array(ints).constructor(-1);
    EXPECT_FALSE(array(ints).isPacked());
    EXPECT_EQ(array(ints).packedStore<int32_t>().size(), 0);
    ASSERT_EQ(array(ints).plainValues().size(), 2);
    EXPECT_EQ(describe(array(ints).plainValues()[1]), "6");
}

TEST_F(Table, MapKeysFollowValueOrderAndEquality) {
    int m = mapOf({});
    // The keys are appended out of order and must come out sorted. append() returns the entry, so
    // the value can be set straight away.
    for (int key : {2, 1, 3}) array(m).map().append(I(key))->value.setInt(key * 10);
    EXPECT_EQ(content(m), "1:10 2:20 3:30");
    // int 1 and float 1.0 are one key.
    array(m).map().append(F(1.0f))->value.setInt(99);
    EXPECT_EQ(content(m), "1:99 2:20 3:30");

    int vecs = mapOf({});
    Math::vec3 v;
    v.x = 1;
    Variable key;
    key.setVec3(v);
    array(vecs).map().append(key);
    // Placing a key means comparing it with those present, and a string has no order against a
    // vec3. The size check below shows that the failed append added nothing.
    std::string message = error([&] { run(vecs, 7, {S("text")}); });
    EXPECT_NE(message.find("bad operands"), std::string::npos) << message;
    EXPECT_EQ(array(vecs).map().size(), 1);
}

// A restored map is searched as the saved one was: by every key in its own
// form and in an equal number of another type, past the size from which a
// map of alike keys is indexed.
TEST_F(Table, RestoredMapsSearchAsTheSavedOnes) {
    struct KeyCase {
        const char *name;
        std::function<Variable(int)> key;
        std::function<Variable(int)> equalKey;
    };
    // equalKey gives the same number in another type, for example int 5 for float 5, so finding it
    // needs a search by value and not by type. For texts both functions give the same string. The
    // last case mixes doubles at even places with ints at odd ones.
    const std::vector<KeyCase> cases = {
        {"floats", [](int i) { return F(static_cast<float>(i)); }, [](int i) { return I(i); }},
        {"texts", [](int i) { return S(("k" + std::to_string(i)).c_str()); }, [](int i) { return S(("k" + std::to_string(i)).c_str()); }},
        {"ints", [](int i) { return I(i * 7); }, [](int i) { return F(static_cast<float>(i * 7)); }},
        {"ints and doubles", [](int i) { return i % 2 ? I(i) : D(i); }, [](int i) { return i % 2 ? L(i) : I(i); }},
    };
    for (const KeyCase &c : cases) {
        const int count = 20;
        int saved = mapOf({});
        for (int i = 0; i < count; i++) array(saved).map().append(c.key(i))->value.setInt(i);
        Blob blob;
        array(saved).saveState(&blob);
        // The blob was just written and is at its end; it has to go back to the start before it
        // can be read.
        blob.seekSet(0);
        // No constructor() is called on the new array; restoreState() alone has to make it a map.
        int restored = world.addArray();
        array(restored).restoreState(&blob);
        EXPECT_EQ(content(restored), content(saved)) << c.name;
        for (int id : {saved, restored}) {
            VariableMap &map = array(id).map();
            for (int i = 0; i < count; i++) {
                for (const Variable &key : {c.key(i), c.equalKey(i)}) {
                    VariableMap::Node *node = map.find(key);
                    // Stops the test here, since the next line reads through the pointer.
                    ASSERT_NE(node, nullptr) << c.name << " key " << i << (id == saved ? " saved" : " restored");
                    EXPECT_EQ(node->value.scalar.i, i) << c.name;
                }
            }
            // This key is one beyond the key appended below, so it is absent from both maps in
            // either round.
            EXPECT_EQ(map.find(c.key(count + 1)), nullptr) << c.name;
            // Both maps must choose the same way of searching. This only says something in the
            // round of the restored map, as the saved one is compared with itself.
            EXPECT_EQ(map.searchesPlainly(c.key(0)), array(saved).map().searchesPlainly(c.key(0))) << c.name;
            // A key added after the restore is found by the same search.
            map.append(c.key(count))->value.setInt(count);
            EXPECT_EQ(map.find(c.equalKey(count))->value.scalar.i, count) << c.name;
        }
    }
}

}  // namespace
}  // namespace Orvanel

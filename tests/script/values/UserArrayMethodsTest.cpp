// Script arrays: the element methods on vectors and maps: their argument
// checks (made before any change), growth, map semantics, searches and
// cursor effects.
#include "support/ArrayFixture.h"

namespace Orvanel {
namespace {

using Methods = ArrayTest;

// Each bad call on the vector 30 10 40 20 (w: 1 2 3 4, e: empty, m: a map)
// throws its message and leaves the array as it was.
TEST_F(Methods, BadVectorArgumentsThrowBeforeAnyChange) {
    // v and w are built once for the whole table, so a call that changed either before throwing
    // would also spoil the cases after it.
    int v = intVector({30, 10, 40, 20});
    int w = intVector({1, 2, 3, 4});
    int three = intVector({1, 2, 3});
    int e = intVector({});
    int m = mapOf({{I(1), I(1)}});
    // An id that named an array once but no longer does. As an operand it has to fail with the
    // same message as a map or an id such as 999.
    int dead = world.addArray();
    array(dead).constructor(0);
    world.removeArray(dead);
    // row is the method number handed to runFunction, and args are listed in script order, first
    // argument first.
    struct Case {
        int row;
        std::vector<int> args;
        const char *message;
    };
    const char *notVector = "UserArray::getVector(): is not a vector array\n";
    // The limits matter here: delete_2 with {1, 4} fails because only 3 elements follow position
    // 1, and append_3 with {e, 0, 0} fails because an empty source has no position 0, even for a
    // count of 0. The two swap_2 rows show that the first index is checked before the second.
    const Case cases[] = {
        {2, {-1}, "UserArray::resize(): bad array size -1\n"},
        {3, {-2}, "UserArray::allocate(): bad array size -2\n"},
        {6, {4, 0}, "UserArray::delete_2(): bad array position 4\n"},
        {6, {-1, 1}, "UserArray::delete_2(): bad array position -1\n"},
        {6, {1, -1}, "UserArray::delete_2(): bad array size -1\n"},
        {6, {1, 4}, "UserArray::delete_2(): bad array size 4\n"},
        {8, {5, 7}, "UserArray::append_2(): bad array index 5\n"},
        {8, {-1, 7}, "UserArray::append_2(): bad array index -1\n"},
        {9, {w, 4, 0}, "UserArray::append_3(): bad array position 4\n"},
        {9, {w, 0, 5}, "UserArray::append_3(): bad array size 5\n"},
        {9, {w, 1, -1}, "UserArray::append_3(): bad array size -1\n"},
        {9, {e, 0, 0}, "UserArray::append_3(): bad array position 0\n"},
        {9, {m, 0, 0}, notVector},
        {9, {dead, 0, 0}, notVector},
        {9, {999, 0, 0}, notVector},
        {11, {4}, "UserArray::remove_1(): bad array index 4\n"},
        {12, {0, 5}, "UserArray::remove_2(): bad array size 5\n"},
        {12, {4, 0}, "UserArray::remove_2(): bad array position 4\n"},
        {13, {4}, "UserArray::removeFast(): bad array position 4\n"},
        {13, {-1}, "UserArray::removeFast(): bad array position -1\n"},
        {14, {4}, "UserArray::do_take(): bad array index 4\n"},
        {15, {4, 1}, "UserArray::set(): bad array index 4\n"},
        {16, {-1}, "UserArray::get(): bad array index -1\n"},
        {17, {4}, "UserArray::key(): bad array index 4\n"},
        {24, {m}, notVector},
        {25, {m}, notVector},
        {25, {dead}, notVector},
        {26, {m}, notVector},
        {27, {4, 9}, "UserArray::swap_2(): bad array index 4\n"},
        {27, {0, 9}, "UserArray::swap_2(): bad array index 9\n"},
        {28, {-5}, notVector},
        {30, {three}, "UserArray::sort_1(): bad array size 3\n"},
        {30, {m}, notVector},
        {31, {m, w, 0}, notVector},
        {31, {w, m, 0}, notVector},
        {31, {w, three, 0}, "UserArray::lerp(): bad array sizes 4 and 3\n"},
    };
    for (const Case &c : cases) {
        stack.clear();
        // Pushing from last to first leaves the first argument on top of the stack: {1, 4} pushes
        // 4, then 1.
        for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) stack.push(I(*it));
        EXPECT_EQ(error([&] { array(v).runFunction(v, c.row, stack); }), c.message) << "row " << c.row;
        EXPECT_EQ(content(v), "30 10 40 20") << "row " << c.row;
        // w is the source or operand in several rows, so a failed call must leave it alone as well
        // as the array it runs on.
        EXPECT_EQ(content(w), "1 2 3 4") << "row " << c.row;
    }
    // remove_0 takes no argument to get wrong; it fails on an empty array, hence e instead of v.
    EXPECT_EQ(runError(e, 10), "UserArray::remove_0(): bad array length 0\n");
}

TEST_F(Methods, BadMapArgumentsThrowBeforeAnyChange) {
    int m = mapOf({{I(1), I(10)}, {I(2), I(20)}, {I(3), I(30)}});
    int v = intVector({1});
    const char *notMap = "UserArray::getMap(): is not a map array\n";
    struct Case {
        int row;
        std::vector<int> args;
        const char *message;
    };
    // swap_2 looks its arguments up as keys, so 9 fails on either side. set, get and key count
    // positions 0 to 2, so 3 is rejected although key 3 exists.
    const Case cases[] = {
        {27, {1, 9}, "UserArray::swap_2(): uninitialized key\n"},
        {27, {9, 1}, "UserArray::swap_2(): uninitialized key\n"},
        {15, {3, 0}, "UserArray::set(): bad array index 3\n"},
        {16, {3}, "UserArray::get(): bad array index 3\n"},
        {17, {-1}, "UserArray::key(): bad array index -1\n"},
        {24, {v}, notMap},
        {25, {v}, notMap},
        {25, {999}, notMap},
        {26, {v}, notMap},
        {28, {v}, notMap},
    };
    for (const Case &c : cases) {
        stack.clear();
        for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) stack.push(I(*it));
        EXPECT_EQ(error([&] { array(m).runFunction(m, c.row, stack); }), c.message) << "row " << c.row;
        EXPECT_EQ(content(m), "1:10 2:20 3:30") << "row " << c.row;
    }
}

TEST_F(Methods, VectorsGrowByTheirRules) {
    int v = intVector({});
    UserArray &a = array(v);
    // One at a time: (n + 1) + (n + 1) / 2 + 1.
    const std::pair<int, int> appends[] = {{1, 2}, {2, 2}, {3, 5}, {5, 5}, {6, 10}};
    // Growth happens when the buffer is full: from n = 0 it is 1 + 0 + 1 = 2, from n = 2 it is 3 +
    // 1 + 1 = 5, and from n = 5 it is 6 + 3 + 1 = 10. Each appended value is the size before the
    // append, which gives 0 to 5.
    for (auto [size, capacity] : appends) {
        while (a.getVector().size() < size) run(v, 7, {I(a.getVector().size())});
        EXPECT_EQ(a.getVector().getCapacity(), capacity) << size;
    }
    // "allocate" and "resize" to exactly the count; the size or cursor stays.
    a.cursorIndex = 3;
    run(v, 3, {I(17)});
    EXPECT_EQ(a.getVector().getCapacity(), 17);
    EXPECT_EQ(a.getVector().size(), 6);
    // Asking for less than the present capacity changes nothing; the buffer does not shrink.
    run(v, 3, {I(4)});
    EXPECT_EQ(a.getVector().getCapacity(), 17);
    run(v, 2, {I(20)});
    EXPECT_EQ(a.getVector().getCapacity(), 20);
    EXPECT_EQ(content(v), "0 1 2 3 4 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    // Shrinking drops the elements but keeps the buffer of 20. The cursor is not pulled back
    // either: it stays at 3 although 2 elements remain.
    run(v, 2, {I(2)});
    EXPECT_EQ(content(v), "0 1");
    EXPECT_EQ(a.getVector().getCapacity(), 20);
    EXPECT_EQ(a.cursorIndex, 3);

    // k at once: (n + k) + (n + k) / 2 + 1.
    int exact = intVector({1, 2});
    array(exact).getVector().resize(2);
    int source = intVector({7, 8, 9});
    run(exact, 9, {I(source), I(0), I(3)});
    // With n = 2 and k = 3 this is 5 + 2 + 1 = 8. The merge below reaches the same figure from the
    // two zeros that resize put in first.
    EXPECT_EQ(array(exact).getVector().getCapacity(), 8);
    int merged = intVector({});
    run(merged, 2, {I(2)});
    run(merged, 28, {I(source)});
    EXPECT_EQ(array(merged).getVector().getCapacity(), 8);
    EXPECT_EQ(content(merged), "0 0 7 8 9");
}

TEST_F(Methods, ElementsOfTheArrayItselfAreCopiedBeforeTheBufferMoves) {
    // The text is meant to live on the heap, so that reading the element after its buffer was
    // released would not go unnoticed as it might with a short string.
    const char *text = "first text long enough for the heap";
    int v = vectorOf({S(text), S("second")});
    // The vector must be full, or the append would find spare room, the buffer would not move and
    // the test would prove nothing.
    ASSERT_EQ(array(v).getVector().getCapacity(), array(v).getVector().size());
    array(v).append_1(array(v).getVector()[0]);
    EXPECT_EQ(content(v), "'first text long enough for the heap' 'second' 'first text long enough for the heap'");
    int u = vectorOf({S(text), S("second")});
    ASSERT_EQ(array(u).getVector().getCapacity(), array(u).getVector().size());
    // Inserting at 0 also shifts the very element being inserted, so the value has to be taken
    // before the shift as well as before the buffer moves.
    array(u).append_2(I(0), array(u).getVector()[0]);
    EXPECT_EQ(content(u), "'first text long enough for the heap' 'first text long enough for the heap' 'second'");

    // "append" of a range and "merge" read the array as it stood before.
    int w = intVector({1, 2, 3});
    run(w, 9, {I(w), I(1), I(2)});
    EXPECT_EQ(content(w), "1 2 3 2 3");
    // Merging an array with itself adds the five elements it had at the start; a loop that
    // followed the growing size would not end.
    run(w, 28, {I(w)});
    EXPECT_EQ(content(w), "1 2 3 2 3 1 2 3 2 3");
}

TEST_F(Methods, CopyOntoItselfKeepsTheData) {
    int v = vectorOf({S("kept text that lives on the heap"), I(2)});
    // Emptying the target before reading the source would lose everything here, as both are the
    // same array. The cursor still goes to the size, 2, as after a copy from another array.
    run(v, 25, {I(v)});
    EXPECT_EQ(content(v), "'kept text that lives on the heap' 2");
    EXPECT_EQ(array(v).cursorIndex, 2);
    int m = mapOf({{I(1), S("one")}});
    run(m, 25, {I(m)});
    EXPECT_EQ(content(m), "1:'one'");
    run(m, 28, {I(m)});
    EXPECT_EQ(content(m), "1:'one'");
    run(m, 26, {I(m)});
    EXPECT_EQ(content(m), "1:'one'");
}

TEST_F(Methods, MapsAreReadByPositionButTestedByKey) {
    // The pairs are given out of order, but the map keeps them by key, so positions 0, 1 and 2 are
    // keys 0, 5 and 9. Position 1 therefore reads 50 although there is no key 1.
    int m = mapOf({{I(5), I(50)}, {I(0), I(7)}, {I(9), I(90)}});
    run(m, 16, {I(0)});
    EXPECT_EQ(top(), "7");
    run(m, 16, {I(1)});
    EXPECT_EQ(top(), "50");
    run(m, 20, {I(1)});
    EXPECT_EQ(top(), "0");
    run(m, 20, {I(9)});
    EXPECT_EQ(top(), "1");
    run(m, 21, {I(1), S("none")});
    EXPECT_EQ(top(), "'none'");
    // Asking for a missing key with a fallback must not insert that key.
    EXPECT_EQ(array(m).map().size(), 3);
    // "merge" overwrites the keys that both have.
    int other = mapOf({{I(9), I(-9)}, {I(4), I(-4)}});
    run(m, 28, {I(other)});
    EXPECT_EQ(content(m), "0:7 4:-4 5:50 9:-9");
    // Rows 16 and 27 take their numbers differently: here 0 and 9 are keys. The values 7 and -9
    // change places and the keys stay where they are.
    run(m, 27, {I(0), I(9)});
    EXPECT_EQ(content(m), "0:-9 4:-4 5:50 9:7");
}

TEST_F(Methods, FindUsesTheValueToleranceAndMapsAnswerKeys) {
    int v = vectorOf({F(1.0f), F(2.0000001f), I(2)});
    // An int can match a float, and the first match wins, so the answer is position 1 and not the
    // int 2 at position 2. A string searched among numbers is simply not found; it does not throw.
    run(v, 18, {I(2)});
    EXPECT_EQ(top(), "1");
    run(v, 18, {S("x")});
    EXPECT_EQ(top(), "-1");
    int m = mapOf({{S("b"), I(2)}, {S("a"), I(2)}, {S("c"), I(3)}});
    // Both "b" and "a" hold 2. The search goes in key order, not in the order of insertion, so it
    // answers "a".
    run(m, 18, {I(2)});
    EXPECT_EQ(top(), "'a'");
    run(m, 19, {I(4), S("none")});
    EXPECT_EQ(top(), "'none'");
}

TEST_F(Methods, LeftAndRightBisectSortedVectors) {
    struct Case {
        std::vector<int> values;
        int v, left, right;
    };
    // For a value that is absent, left and right are the positions on either side of the gap, with
    // -1 where there is none. For a value that is present, right is the element the bisection hit
    // and left the one before it. Among duplicates the hit need not be the first: in 1 3 3 3 7 the
    // middle position 2 is hit, so left is 1, which also holds 3.
    const Case cases[] = {
        {{1, 3, 5, 7}, 5, 1, 2}, {{1, 3, 5, 7}, 4, 1, 2},  {{1, 3, 5, 7}, 0, -1, 0},
        {{1, 3, 5, 7}, 9, 3, -1}, {{1, 3, 5, 7}, 1, -1, 0}, {{1, 3, 5, 7}, 7, 2, 3},
        {{}, 1, -1, -1},          {{1, 3, 3, 3, 7}, 3, 1, 2}, {{2, 2}, 2, -1, 0},
        {{1, 3, 5, 7, 9, 11, 13}, 11, 4, 5},
    };
    for (const Case &c : cases) {
        int id = intVector(c.values);
        run(id, 22, {I(c.v)});
        EXPECT_EQ(top(), std::to_string(c.left)) << c.v;
        run(id, 23, {I(c.v)});
        EXPECT_EQ(top(), std::to_string(c.right)) << c.v;
    }
    // The search for 2 has to go past 1 and then compare with the string, which throws.
    int mixed = vectorOf({I(1), S("a")});
    EXPECT_NE(runError(mixed, 22, {I(2)}).find("Variable::operator<(): bad operands"), std::string::npos);
}

TEST_F(Methods, CompareWalksBothArraysSideBySide) {
    struct Case {
        std::vector<int> a, b;
        const char *result;
    };
    const Case vectors[] = {{{1, 2}, {1, 2}, "1"}, {{1, 2}, {1, 3}, "0"}, {{1}, {1, 2}, "0"}, {{}, {}, "1"}};
    for (const Case &c : vectors) {
        int a = intVector(c.a), b = intVector(c.b);
        run(a, 24, {I(b)});
        EXPECT_EQ(top(), c.result);
    }
    int m = mapOf({{I(1), I(10)}, {I(2), I(20)}});
    // The same pairs inserted in another order must compare equal, since both maps are walked in
    // key order.
    int same = mapOf({{I(2), I(20)}, {I(1), I(10)}});
    int otherKey = mapOf({{I(1), I(10)}, {I(3), I(20)}});
    int otherValue = mapOf({{I(1), I(10)}, {I(2), I(21)}});
    int strings = mapOf({{I(1), S("x")}, {I(2), I(20)}});
    run(m, 24, {I(same)});
    EXPECT_EQ(top(), "1");
    run(m, 24, {I(otherKey)});
    EXPECT_EQ(top(), "0");
    run(m, 24, {I(otherValue)});
    EXPECT_EQ(top(), "0");
    // Comparing an int value with a string throws instead of answering 0, unlike the search for a
    // string among numbers above.
    EXPECT_NE(runError(m, 24, {I(strings)}).find("Variable::operator!=(): bad operands"), std::string::npos);
}

TEST_F(Methods, SwapExchangesWholeContainersAndSingleValues) {
    int a = intVector({1, 2, 3});
    int b = intVector({9});
    array(b).cursorIndex = 1;
    run(a, 26, {I(b)});
    EXPECT_EQ(content(a), "9");
    EXPECT_EQ(content(b), "1 2 3");
    // The array the method runs on gets its new size, 1, as its cursor. The other array keeps the
    // 1 it was given, although it now holds 3 elements.
    EXPECT_EQ(array(a).cursorIndex, 1);
    EXPECT_EQ(array(b).cursorIndex, 1);
    int m = mapOf({{I(1), I(10)}});
    int n = mapOf({{I(2), I(20)}, {I(3), I(30)}});
    run(m, 26, {I(n)});
    EXPECT_EQ(content(m), "2:20 3:30");
    EXPECT_EQ(content(n), "1:10");
}

// A foreach over the other map holds a node that the swap hands to this
// array; clearing this array afterwards must not leave the other's cursor on
// a freed node.
TEST_F(Methods, SwappingMapsRestartsTheOtherArraysCursor) {
    int m = mapOf({{I(1), I(10)}});
    int n = mapOf({{I(2), I(20)}, {I(3), I(30)}});
    Variable loop;
    ASSERT_EQ(array(n).forEachInit(loop), 1);
    run(m, 26, {I(n)});
    // The clear frees the nodes for keys 2 and 3, which belonged to n when its foreach began. With
    // its cursor null, n's next step ends the loop instead of following a freed node.
    run(m, 4);
    EXPECT_EQ(array(n).cursorNode, nullptr);
    EXPECT_EQ(array(n).forEachStep(loop), 0);
    EXPECT_EQ(content(n), "1:10");
}

// Which methods reset the cursors: vector cursor at 2, map cursor on key 2.
TEST_F(Methods, MethodsResetCursorsAsTheyChangeContainers) {
    struct VectorCase {
        int row;
        std::vector<int> args;
        int cursor;  // -1: the new size
    };
    // An argument of -2 stands for the id of w, which is known only inside the loop. Inserting or
    // removing at 0 leaves the cursor at 2, so it then points at another element. Copy and swap
    // give 5, and merge gives 4 + 5 = 9.
    const VectorCase vectorCases[] = {
        {2, {9}, 2},  {4, {}, 0},   {5, {}, 0},      {7, {1}, 2},  {8, {0, 1}, 2}, {11, {0}, 2},
        {14, {0}, 2}, {15, {0, 5}, 2}, {25, {-2}, -1}, {26, {-2}, -1}, {28, {-2}, -1}, {29, {}, 2},
    };
    for (const VectorCase &c : vectorCases) {
        int v = intVector({4, 3, 2, 1});
        int w = intVector({7, 8, 9, 10, 11});
        array(v).cursorIndex = 2;
        stack.clear();
        for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) stack.push(I(*it == -2 ? w : *it));
        array(v).runFunction(v, c.row, stack);
        EXPECT_EQ(array(v).cursorIndex, c.cursor == -1 ? array(v).getVector().size() : c.cursor) << "row " << c.row;
    }

    struct MapCase {
        int row;
        std::vector<int> args;
        bool kept;
    };
    // The cursor survives calls that read or overwrite existing entries. Adding or removing a key
    // resets it, and so does removing key 9, which is not in the map.
    const MapCase mapCases[] = {
        {4, {}, false},      {5, {}, false},      {7, {5}, false},  {8, {5, 1}, false}, {11, {9}, false},
        {11, {2}, false},    {14, {2}, false},    {15, {1, 5}, true}, {20, {2}, true},    {21, {2, 0}, true},
        {16, {1}, true},     {25, {-2}, false},   {26, {-2}, false}, {27, {1, 3}, true},  {28, {-2}, false},
    };
    for (const MapCase &c : mapCases) {
        int m = mapOf({{I(1), I(10)}, {I(2), I(20)}, {I(3), I(30)}});
        int other = mapOf({{I(7), I(70)}});
        array(m).cursorNode = array(m).map().find(I(2));
        stack.clear();
        for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) stack.push(I(*it == -2 ? other : *it));
        array(m).runFunction(m, c.row, stack);
        if (c.kept)
            EXPECT_EQ(array(m).cursorNode, array(m).map().find(I(2))) << "row " << c.row;
        else
            EXPECT_EQ(array(m).cursorNode, nullptr) << "row " << c.row;
    }
}

TEST_F(Methods, TakeHandsOverTheElement) {
    int v = vectorOf({S("a"), S("moved text that lives on the heap"), S("c")});
    run(v, 14, {I(1)});
    EXPECT_EQ(top(), "'moved text that lives on the heap'");
    EXPECT_EQ(content(v), "'a' 'c'");
    int m = mapOf({{S("k"), S("value text that lives on the heap")}});
    // On a map, take goes by key, whereas the vector above is given a position. The entry leaves
    // the map together with its value.
    run(m, 14, {S("k")});
    EXPECT_EQ(top(), "'value text that lives on the heap'");
    EXPECT_EQ(content(m), "");
}

TEST_F(Methods, StepMovesTheCursorWithinTheArray) {
    int v = intVector({1, 2, 3});
    UserArray &a = array(v);
    a.cursorIndex = 0;
    // The cursor stays within 0 to the size, where 3 is the place just past the last element;
    // steps beyond either end stop there.
    run(v, 32, {I(5)});
    EXPECT_EQ(a.cursorIndex, 3);
    run(v, 32, {I(1)});
    EXPECT_EQ(a.cursorIndex, 3);
    run(v, 32, {I(-5)});
    EXPECT_EQ(a.cursorIndex, 0);
    run(v, 32, {I(2)});
    run(v, 32, {I(-1)});
    EXPECT_EQ(a.cursorIndex, 1);
    // The cursor is at 1, so a plain int sum would overflow; the result must still stop at 3. The
    // next call steps back by the smallest int and must stop at 0.
    run(v, 32, {I(0x7FFFFFFF)});
    EXPECT_EQ(a.cursorIndex, 3);
    run(v, 32, {I(-0x7FFFFFFF - 1)});
    EXPECT_EQ(a.cursorIndex, 0);

    int m = mapOf({{I(1), I(10)}, {I(2), I(20)}, {I(3), I(30)}, {I(4), I(40)}});
    UserArray &b = array(m);
    b.cursorNode = b.map().first();
    run(m, 32, {I(2)});
    EXPECT_EQ(describe(b.cursorNode->key), "3");
    run(m, 32, {I(-1)});
    EXPECT_EQ(describe(b.cursorNode->key), "2");
    // The two ends of a map differ: stepping back too far stays on the first key, while stepping
    // past the last leaves a null cursor.
    run(m, 32, {I(-10)});
    EXPECT_EQ(describe(b.cursorNode->key), "1");
    run(m, 32, {I(10)});
    EXPECT_EQ(b.cursorNode, nullptr);
    // A null cursor has nowhere to step back from.
    run(m, 32, {I(-1)});
    EXPECT_EQ(b.cursorNode, nullptr);
}

}  // namespace
}  // namespace Orvanel

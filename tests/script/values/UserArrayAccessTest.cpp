// Script arrays: the machine's element entries (get, set, push, pop, the
// component and swizzle forms), the two foreach loops and the clean-up of
// removed user classes.
#include "support/ArrayFixture.h"

namespace Orvanel {
namespace {

using Access = ArrayTest;

// A swizzle code: the count, then one 6-bit selector per component.
int swizzle(std::initializer_list<int> selectors) {
    // The count sits in the low 6 bits and selector k starts at bit 6 * (k + 1). For swizzle({3,
    // 1}) that gives 2 | 3 << 6 | 1 << 12 = 4290.
    int code = static_cast<int>(selectors.size()), shift = 6;
    for (int selector : selectors) {
        code |= selector << shift;
        shift += 6;
    }
    return code;
}

TEST_F(Access, VectorsAreReadAndWrittenInsideTheirSize) {
    int v = intVector({1, 2, 3, 4, 5});
    Variable out;
    // A float key is cut to an int, 2.9 to 2, so the third element answers.
    array(v).get(F(2.9f), out);
    EXPECT_EQ(describe(out), "3");
    array(v).set(I(4), S("x"));
    EXPECT_EQ(content(v), "1 2 3 4 'x'");

    // The access is kept as a callable so that it runs, and throws, only inside error().
    struct Case {
        std::function<void()> access;
        const char *message;
    };
    // An ivec4 key is checked component by component from x, and the message names the first bad
    // one: (-2, 1, 5, 2) reports -2 although 5 is out of range too.
    const Case cases[] = {
        {[&] { array(v).get(I(5), out); }, "UserArray::get(): bad array index 5\n"},
        {[&] { array(v).get(I(-1), out); }, "UserArray::get(): bad array index -1\n"},
        {[&] { array(v).set(I(5), I(0)); }, "UserArray::set(): bad array index 5\n"},
        {[&] { array(v).get(IV4(0, 1, 5, 2), out); }, "UserArray::get(): bad array index 5\n"},
        {[&] { array(v).set(IV4(-2, 1, 5, 2), I(0)); }, "UserArray::set(): bad array index -2\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(error(c.access), c.message);
    // The refused writes have left the elements as they were.
    EXPECT_EQ(content(v), "1 2 3 4 'x'");

    // An int-vector key other than ivec4 is converted to an int: its message.
    Math::ivec2 pair;
    Variable key;
    key.setIVec2(pair);
    // Only the name of the failing conversion is looked for, so the rest of its message may change
    // without breaking this test.
    std::string message = error([&] { array(v).get(key, out); });
    EXPECT_NE(message.find("getIntSafe"), std::string::npos) << message;

    // An array that was only added has no kind yet, and both directions must refuse it before any
    // index is looked at.
    int fresh = world.addArray();
    EXPECT_EQ(error([&] { array(fresh).get(I(0), out); }), "UserArray::get(): unknown array type\n");
    EXPECT_EQ(error([&] { array(fresh).set(I(0), out); }), "UserArray::set(): unknown array type\n");
}

// The size of every kind: a vector answers inline whether it holds packed
// ints or Variables, a map and an array of no kind take the other way.
TEST_F(Access, EveryKindAnswersItsSize) {
    // Starting empty and appending ints one at a time leaves the vector packed. The string in the
    // next vector forces the Variable form instead. The two asserts below make sure both layouts
    // are really under test.
    int packed = vectorOf({});
    for (int value : {1, 2, 3}) array(packed).append_1(I(value));
    int values = vectorOf({I(1), S("x")});
    int empty = vectorOf({});
    int m = mapOf({{I(1), I(10)}, {I(2), I(20)}});
    ASSERT_TRUE(array(packed).isPacked());
    ASSERT_FALSE(array(values).isPacked());
    const std::pair<int, int> sizes[] = {{packed, 3}, {values, 2}, {empty, 0}, {m, 2}};
    for (const auto &[id, size] : sizes) EXPECT_EQ(array(id).size(), size) << id;
    // The size is asked again after an insert, so a count kept from the first call would show.
    array(m).set(I(3), I(30));
    EXPECT_EQ(array(m).size(), 3);
    int fresh = world.addArray();
    EXPECT_EQ(error([&] { array(fresh).size(); }), "UserArray::size(): unknown array type\n");
}

TEST_F(Access, AnIvec4KeyGathersAndScattersByTheFirstElementsType) {
    int floats = vectorOf({F(10), F(20), F(30), F(40)});
    Variable out;
    array(floats).get(IV4(3, 2, 1, 0), out);
    EXPECT_EQ(describe(out), "(40,30,20,10)f");
    // Element 0 is an int, so the result is an ivec4 and the float at index 1 is cut from 20.5 to
    // 20 both times it is gathered.
    int ints = vectorOf({I(10), F(20.5f), I(30), I(40)});
    array(ints).get(IV4(3, 1, 1, 0), out);
    EXPECT_EQ(describe(out), "(40,20,20,10)");
    // The key begins with index 1, which holds an int, yet the result is a dvec4: the type comes
    // from element 0 of the vector, not from the first element the key names.
    int doubles = vectorOf({D(1.5), I(2)});
    array(doubles).get(IV4(1, 0, 1, 0), out);
    EXPECT_EQ(out.getType(), Variable::DVEC4);
    EXPECT_EQ(out.getDVec4Safe().x, 2.0);
    EXPECT_EQ(out.getDVec4Safe().y, 1.5);
    // Strings have no four-component form, so gathering and scattering both refuse, whatever value
    // is offered.
    int strings = vectorOf({S("a")}, Variable::STRING);
    EXPECT_EQ(error([&] { array(strings).get(IV4(0, 0, 0, 0), out); }), "UserArray::get(): unknown type of variable 16\n");
    EXPECT_EQ(error([&] { array(strings).set(IV4(0, 0, 0, 0), out); }), "UserArray::set(): unknown type of variable 16\n");

    // Scatters: the last of repeated indices wins.
    int target = intVector({0, 0, 0});
    // Components are stored in the order x, y, z, w: 7 goes to index 0, 8 to 1, 9 to 2, and then 6
    // replaces the 7 at index 0.
    array(target).set(IV4(0, 1, 2, 0), IV4(7, 8, 9, 6));
    EXPECT_EQ(content(target), "6 8 9");
    int longs = vectorOf({L(0), L(0)});
    // Index 1 takes 1 and then 3, index 0 takes 2 and then 4. The int components are stored as
    // longs, the type of element 0.
    array(longs).set(IV4(1, 0, 1, 0), IV4(1, 2, 3, 4));
    EXPECT_EQ(content(longs), "4L 3L");
    // The second element starts as an int and ends as the float 3.5: a scatter replaces the
    // element's type along with its value.
    int fs = vectorOf({F(0), I(0)});
    Math::vec4 four;
    four.x = 0.5f, four.y = 1.5f, four.z = 2.5f, four.w = 3.5f;
    Variable fv;
    fv.setVec4(four);
    array(fs).set(IV4(0, 1, 1, 1), fv);
    EXPECT_EQ(content(fs), "0.5f 3.5f");
}

TEST_F(Access, MapsInsertOnWriteButNeverOnRead) {
    int m = mapOf({{I(1), I(10)}});
    Variable out;
    // A read of a missing key throws and adds no entry, which the content check after it confirms.
    EXPECT_EQ(error([&] { array(m).get(I(2), out); }), "UserArray::get(): uninitialized key\n");
    EXPECT_EQ(content(m), "1:10");
    // The cursor is parked on the first node so that the insert below can be seen to leave it
    // alone; a foreach in progress depends on that.
    array(m).cursorNode = array(m).map().first();
    array(m).set(I(2), S("two"));
    EXPECT_EQ(content(m), "1:10 2:'two'");
    EXPECT_EQ(array(m).cursorNode, array(m).map().first());
    // Number keys match by value across types, so the float 2.0 finds the entry stored under the
    // int 2.
    array(m).get(F(2.0f), out);
    EXPECT_EQ(describe(out), "'two'");
}

TEST_F(Access, StackFormsReplaceAndConsumeTheirEntries) {
    int v = intVector({5, 6, 7});
    stack.clear();
    // getTop() is the index of the top entry, -1 when the stack is empty. Here the key is replaced
    // by its element, so the depth stays at 0.
    stack.push(I(2));
    array(v).push(stack);
    EXPECT_EQ(stack.getTop(), 0);
    EXPECT_EQ(top(), "7");
    // With the key passed as an argument there is nothing on the stack to replace, so the element
    // is added and the depth grows by one.
    array(v).push(stack, I(0));
    EXPECT_EQ(stack.getTop(), 1);
    EXPECT_EQ(top(), "5");

    // The key must lie above the value; pop takes both. The form with a key argument, further
    // down, takes the value alone.
    stack.clear();
    stack.push(I(99));  // value
    stack.push(I(1));   // key
    array(v).pop(stack);
    EXPECT_EQ(stack.getTop(), -1);
    EXPECT_EQ(content(v), "5 99 7");
    stack.push(I(42));
    array(v).pop(stack, I(0));
    EXPECT_EQ(stack.getTop(), -1);
    EXPECT_EQ(content(v), "42 99 7");
}

TEST_F(Access, ComponentsAndSwizzlesOfElements) {
    Math::vec4 value;
    value.x = 1, value.y = 2, value.z = 3, value.w = 4;
    Variable element;
    element.setVec4(value);
    int v = vectorOf({element});
    int m = mapOf({{S("k"), element}});

    // The component lies above the key, and the two are replaced by one float: component 2 of (1,
    // 2, 3, 4) is z, 3.
    stack.clear();
    stack.push(I(0));  // key
    stack.push(I(2));  // component
    array(v).pushElement(stack);
    EXPECT_EQ(stack.getTop(), 0);
    EXPECT_EQ(top(), "3f");

    // A component write takes three entries, with the value at the bottom. It changes the y of the
    // map's element in place.
    stack.clear();
    stack.push(F(9));  // value
    stack.push(S("k"));
    stack.push(I(1));
    array(m).popElement(stack);
    EXPECT_EQ(stack.getTop(), -1);
    EXPECT_EQ(array(m).map().first()->value.payload.v4.y, 9.0f);

    // The map's element is now (1, 9, 3, 4). Selectors 3 and 1 pick w and then y, so the vec2 is
    // (4, 9), in selector order.
    stack.push(S("k"));
    array(m).pushSwizzle(stack, swizzle({3, 1}));
    EXPECT_EQ(stack.getTop(), 0);
    EXPECT_EQ(stack.top().getType(), Variable::VEC2);
    EXPECT_EQ(stack.top().payload.v2.x, 4.0f);
    EXPECT_EQ(stack.top().payload.v2.y, 9.0f);

    stack.clear();
    Math::vec2 pair;
    pair.x = -1, pair.y = -2;
    Variable source;
    source.setVec2(pair);
    stack.push(source);
    // The key goes above the source vector. Selectors 0 and 3 send its x to the element's x and
    // its y to the element's w.
    stack.push(I(0));
    array(v).popSwizzle(stack, swizzle({0, 3}));
    EXPECT_EQ(stack.getTop(), -1);
    EXPECT_EQ(array(v).getVector()[0].payload.v4.x, -1.0f);
    EXPECT_EQ(array(v).getVector()[0].payload.v4.w, -2.0f);

    struct Case {
        std::function<void()> access;
        const char *message;
    };
    // Each case clears the stack and lays out its own operands, so whatever a failed call leaves
    // behind cannot affect the next one.
    const Case cases[] = {
        {[&] { stack.clear(); stack.push(I(1)); stack.push(I(0)); array(v).pushElement(stack); },
         "UserArray::pushElement(): bad array index 1\n"},
        {[&] { stack.clear(); stack.push(S("z")); stack.push(I(0)); array(m).pushElement(stack); },
         "UserArray::pushElement(): uninitialized key\n"},
        {[&] { stack.clear(); stack.push(I(1)); stack.push(I(3)); stack.push(I(0)); array(v).popElement(stack); },
         "UserArray::popElement(): bad array index 3\n"},
        {[&] { stack.clear(); stack.push(I(1)); stack.push(S("z")); stack.push(I(0)); array(m).popElement(stack); },
         "UserArray::popElement(): uninitialized key\n"},
        {[&] { stack.clear(); stack.push(I(-1)); array(v).pushSwizzle(stack, swizzle({0})); },
         "UserArray::pushSwizzle(): bad array index -1\n"},
        {[&] { stack.clear(); stack.push(S("z")); array(m).pushSwizzle(stack, swizzle({0})); },
         "UserArray::pushSwizzle(): uninitialized key\n"},
        {[&] { stack.clear(); stack.push(I(1)); stack.push(I(2)); array(v).popSwizzle(stack, swizzle({0})); },
         "UserArray::popSwizzle(): bad array index 2\n"},
        {[&] { stack.clear(); stack.push(I(1)); stack.push(S("z")); array(m).popSwizzle(stack, swizzle({0})); },
         "UserArray::popSwizzle(): uninitialized key\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(error(c.access), c.message);
    // Writing a component or swizzle under the missing key "z" added no entry, unlike set(), which
    // inserts.
    EXPECT_EQ(array(m).map().size(), 1);

    int fresh = world.addArray();
    const char *names[] = {"pushElement", "popElement", "pushSwizzle", "popSwizzle"};
    // These calls stand in the same order as names, since the loop below pairs them by index.
    const std::function<void()> calls[] = {
        [&] { array(fresh).pushElement(stack); }, [&] { array(fresh).popElement(stack); },
        [&] { array(fresh).pushSwizzle(stack, 1); }, [&] { array(fresh).popSwizzle(stack, 1); }};
    for (int i = 0; i < 4; i++) {
        stack.clear();
        // Three entries are enough for the form that takes the most, popElement with its value,
        // key and component.
        for (int j = 0; j < 3; j++) stack.push(I(0));
        EXPECT_EQ(error(calls[i]), std::string("UserArray::") + names[i] + "(): unknown array type\n");
    }
}

// Runs a foreach over values; body gets each value and may change it.
std::vector<std::string> forEach(UserArray &a, const std::function<void(Variable &)> &body) {
    std::vector<std::string> seen;
    Variable loop;
    // The step stores the loop variable into the current element before it moves on. The body's
    // change to the last element is therefore kept by the very step that answers 0 and ends the
    // loop.
    for (int more = a.forEachInit(loop); more; more = a.forEachStep(loop)) {
        seen.push_back(describe(loop));
        body(loop);
    }
    return seen;
}

std::vector<std::string> forEachKey(UserArray &a) {
    std::vector<std::string> seen;
    Variable loop;
    for (int more = a.forEachKeyInit(loop); more; more = a.forEachKeyStep(loop)) seen.push_back(describe(loop));
    return seen;
}

TEST_F(Access, ForeachWritesTheLoopVariableBack) {
    int v = intVector({1, 2, 3});
    // The texts are noted before the body runs, so they show the old values while the array ends
    // up with the new ones.
    EXPECT_EQ(forEach(array(v), [](Variable &x) { x.setInt(0); }), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(content(v), "0 0 0");
    EXPECT_EQ(forEachKey(array(v)), (std::vector<std::string>{"0", "1", "2"}));

    // The keys are given out of order on purpose: the walk follows key order, 1, 2, 3, not the
    // order of insertion.
    int m = mapOf({{I(3), I(30)}, {I(1), I(10)}, {I(2), I(20)}});
    EXPECT_EQ(forEach(array(m), [](Variable &x) { x.setInt(x.scalar.i + 1); }),
              (std::vector<std::string>{"10", "20", "30"}));
    EXPECT_EQ(content(m), "1:11 2:21 3:31");
    EXPECT_EQ(forEachKey(array(m)), (std::vector<std::string>{"1", "2", "3"}));

    int empty = intVector({});
    EXPECT_TRUE(forEach(array(empty), [](Variable &) { FAIL(); }).empty());
    EXPECT_TRUE(forEachKey(array(empty)).empty());
    int emptyMap = mapOf({});
    EXPECT_TRUE(forEach(array(emptyMap), [](Variable &) { FAIL(); }).empty());

    int fresh = world.addArray();
    Variable loop;
    // The steps are called without a successful init, so each entry has to check the array's kind
    // for itself.
    const std::pair<std::function<int()>, const char *> calls[] = {
        {[&] { return array(fresh).forEachInit(loop); }, "forEachInit"},
        {[&] { return array(fresh).forEachStep(loop); }, "forEachStep"},
        {[&] { return array(fresh).forEachKeyInit(loop); }, "forEachKeyInit"},
        {[&] { return array(fresh).forEachKeyStep(loop); }, "forEachKeyStep"},
    };
    for (auto &[call, name] : calls)
        EXPECT_EQ(error([&] { call(); }), std::string("UserArray::") + name + "(): unknown array type\n");
}

TEST_F(Access, TheCursorBelongsToTheArray) {
    // "step" inside the body skips elements; a method that resets the map
    // cursor ends the walk at the next step.
    int v = intVector({1, 2, 3, 4, 5});
    // Each round moves the cursor twice, once in the body and once in the loop's own step, so
    // indices 0, 2 and 4 are visited.
    EXPECT_EQ(forEach(array(v), [&](Variable &) { array(v).step(1); }), (std::vector<std::string>{"1", "3", "5"}));
    int m = mapOf({{I(1), I(1)}, {I(2), I(2)}, {I(3), I(3)}});
    EXPECT_EQ(forEach(array(m), [&](Variable &) { array(m).append_2(I(9), I(9)); }), (std::vector<std::string>{"1"}));
    EXPECT_EQ(content(m), "1:1 2:2 3:3 9:9");

    // Two loops over one array share one cursor: the inner one ends the outer.
    int w = intVector({1, 2, 3});
    std::vector<std::string> inner;
    // The inner loop runs to its end during the first round and leaves the shared cursor there, so
    // the outer step finds nothing more and the inner loop is run just once.
    std::vector<std::string> outer = forEach(array(w), [&](Variable &) {
        std::vector<std::string> seen = forEachKey(array(w));
        inner.insert(inner.end(), seen.begin(), seen.end());
    });
    EXPECT_EQ(outer, (std::vector<std::string>{"1"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"0", "1", "2"}));

    // Emptying the map by running its declaration again frees the cursor's
    // node: the loop ends instead of stepping from it.
    int d = mapOf({{I(1), I(1)}, {I(2), I(2)}});
    EXPECT_EQ(forEach(array(d), [&](Variable &) { array(d).constructor(-1); }), (std::vector<std::string>{"1"}));

    // A vector that shrinks under the loop ends it instead of being read past its end.
    int s = intVector({1, 2, 3, 4});
    // After the first round one element is left; the step from index 0 to 1 meets the new size and
    // stops.
    EXPECT_EQ(forEach(array(s), [&](Variable &) { array(s).getVector().resize(1); }), (std::vector<std::string>{"1"}));
}

TEST_F(Access, RemovingAUserClassResetsItsValuesAndErasesItsKeys) {
    TestDouble::TestUserClass gone(7), kept(8);
    world.addUserClass(&gone, "", "Gone");
    world.addUserClass(&kept, "", "Kept");
    // Makes an object of the class and wraps its class id, index and generation in a Variable.
    auto object = [](TestDouble::TestUserClass &cls) {
        auto [index, generation] = cls.createObject();
        Variable v;
        v.setUserClass(cls.classID, index, generation);
        return v;
    };
    Variable a = object(gone), b = object(kept);
    int v = vectorOf({a, I(1), b, a});
    // The kept class has created one object, so its index is 0.
    const std::string keptText = "obj" + std::to_string(kept.classID) + ":0";
    array(v).removeUserClass(gone.classID);
    EXPECT_EQ(content(v), "0 1 " + keptText + " 0");
    // Both elements that named the object have given up their references; the one that remains
    // belongs to the local variable a.
    EXPECT_EQ(gone.objects[0]->references, 1);

    // An object of the removed class in a value position becomes 0 and its entry stays; only an
    // object used as a key, as in the next map, takes the entry with it.
    int m = mapOf({{I(1), a}, {I(2), b}, {I(3), I(3)}});
    array(m).removeUserClass(gone.classID);
    EXPECT_EQ(content(m), "1:0 2:" + keptText + " 3:3");

    // One object key: linked without a comparison.
    int keyed = mapOf({{a, I(1)}});
    // The cursor is set on the node about to be erased. It must be null afterwards, or the step
    // below would walk on from a freed node; from null it answers 0.
    array(keyed).cursorNode = array(keyed).map().first();
    array(keyed).removeUserClass(gone.classID);
    EXPECT_EQ(content(keyed), "");
    EXPECT_EQ(array(keyed).cursorNode, nullptr);
    Variable loop;
    EXPECT_EQ(array(keyed).forEachStep(loop), 0);

    // Whatever the array's kind, both containers are cleaned.
    int fresh = world.addArray();
    // The value goes straight into the plain container, so the array still has no kind when the
    // class is removed.
    array(fresh).plainValues().append(a);
    array(fresh).removeUserClass(gone.classID);
    EXPECT_EQ(describe(array(fresh).plainValues()[0]), "0");
}

}  // namespace
}  // namespace Orvanel

// Lookups of compiled names: class and function ids, the catching entries
// and their cache, argument counts, global variables and array elements,
// array kinds and class names. Each lookup fails in its own way: thrown,
// printed, caught and printed, or silent.
#include <cstring>
#include <string>
#include <vector>

#include "tests/script/runtime/support/ScriptScopes.h"

namespace Orvanel::RuntimeTest {
namespace {

// Fixture shared by the lookup tests. Each lookup must tell three things apart in a single int: a
// script function is its symbol id plus one, an extern function is the complement of its table
// index (index 0 becomes -1), and 0 is left over to mean that nothing was found.
class NameQueryTest : public ScriptScopes {
protected:
    // The declarations are chosen to collide. Both f overloads sit in the global scope with the
    // one-argument form first, limit is registered twice with probeOther in between, and area
    // appears in Shape at positions 0 and 2. A search that stops at the first matching name would
    // therefore give wrong answers.
    NameQueryTest() {
        mainID = declareFunction(global, "main", 0);
        f1 = declareFunction(global, "f", 1);
        f2 = declareFunction(global, "f", 2);
        interpreter.addExternFunction("probe", new TestFunction("probe", 1));
        interpreter.addExternFunction("limit", new TestFunction("limit2", 2, ",0"));
        interpreter.addExternFunction("probeOther", new TestFunction("other", 0));
        interpreter.addExternFunction("limit", new TestFunction("limit3", 3));
        shape = new TestDouble::TestExternClass("Shape", {{801, "Shape*"}});
        shape->methods = {{"area", 0}, {"scale", 1}, {"area", 1}};
        interpreter.adopt(shape);
    }

    // Index of the extern function of that name and count.
    int index(const char *name, int numArgs) {
        for (int i = 0; i < interpreter.get_num_extern_functions(); i++)
            if (strcmp(interpreter.get_extern_function_name(i).get(), name) == 0 &&interpreter.get_num_extern_function_args(i) == numArgs)
                return i;
        // ADD_FAILURE does not stop the test, so a value must still be returned. Callers
        // complement it, and ~(-1000) is 999, far past the functions registered here.
        ADD_FAILURE() << name;
        return -1000;
    }

    int mainID, f1, f2;
    TestDouble::TestExternClass *shape;
};

// Walks one table through getFunctionID, which reports failure by throwing. A count of -1 accepts
// whatever overload comes first, so "f" with -1 gives f1 and not f2. A class method is answered by
// its position in the method list: area with one argument is entry 2.
TEST_F(NameQueryTest, FunctionIdsComeFromTheScopeThenTheExternTablesThenClassMethods) {
    struct Case {
        const char *name;
        int numArgs;
        int id;
        // Null marks a row that must succeed. The texts differ by the step that gave up: a known
        // extern name with the wrong count, a single colon rejected by the parser, or a name found
        // nowhere.
        const char *message;
    };
    const Case cases[] = {
        {"main", 0, mainID + 1, nullptr},
        {"main", -1, mainID + 1, nullptr},
        {"f", 2, f2 + 1, nullptr},
        {"f", -1, f1 + 1, nullptr},
        {"probe", -1, ~index("probe", 1), nullptr},
        {"::probe", 1, ~index("probe", 1), nullptr},
        {"limit", 3, ~index("limit", 3), nullptr},
        {"limit", 5, 0, "Interpreter::get_extern_function(): can't find \"limit\" function with 5 arguments\n"},
        {"Shape::area", 1, 2, nullptr},
        {"::Shape::scale", 1, 1, nullptr},
        {"Shape::scale", 2, 0, "Interpreter::getFunctionID(): can't find \"Shape::scale\" function with 2 arguments\n"},
        {"Shape:area", 0, 0, "Parser::expectSymbol(): bad 'a' symbol expecting ':'\n"},
        {"Nope::area", 0, 0, "Interpreter::getFunctionID(): can't find \"Nope::area\" function with 0 arguments\n"},
        {"missing", 1, 0, "Interpreter::getFunctionID(): can't find \"missing\" function with 1 arguments\n"},
        {"", 0, 0, "Interpreter::getFunctionID(): can't find \"\" function with 0 arguments\n"},
    };
    for (const Case &test : cases) {
        // Stays 0 when the lookup throws, because the assignment inside the lambda is then never
        // reached. Failing rows expect 0 for that reason.
        int id = 0;
        EXPECT_EQ(thrown([&] { id = interpreter.getFunctionID(test.name, test.numArgs); }),
                  test.message ? test.message : "(no error)")
            << test.name;
        EXPECT_EQ(id, test.id) << test.name;
    }
    // A scope given explicitly is searched instead of the global one.
    NameSpace *inner = new NameSpace(global, "Inner");
    // g exists in Inner alone, so the three checks below show the direction of the search: Inner
    // finds its own g, Inner also finds main in its parent, but the global scope does not look
    // down into Inner.
    int local = declareFunction(inner, "g", 0);
    EXPECT_EQ(interpreter.getFunctionID("g", 0, inner), local + 1);
    EXPECT_EQ(interpreter.getFunctionID("main", 0, inner), mainID + 1);
    EXPECT_EQ(thrown([&] { interpreter.getFunctionID("g", 0); }),
              "Interpreter::getFunctionID(): can't find \"g\" function with 0 arguments\n");
}

// getFunction wraps the lookup in a cache keyed by "name:count" and turns a thrown error into a
// printed one with the answer 0.
TEST_F(NameQueryTest, GetFunctionCachesOnlySuccessesAndPrintsEveryFailure) {
    EXPECT_EQ(interpreter.getFunction("main", 0), mainID + 1);
    EXPECT_EQ(interpreter.functionCache.size(), 1);
    ASSERT_NE(interpreter.functionCache.find(String("main:0")), nullptr);
    // The cached id is answered without a new lookup.
    interpreter.functionCache.find(String("main:0"))->value = 77;
    EXPECT_EQ(interpreter.getFunction("main", 0), 77);

    const std::string missing = "Interpreter::getFunctionID(): can't find \"missing\" function with 1 arguments\n";
    // The second round is the point of the loop: if the failure had been cached, the same request
    // would be answered without printing the message again.
    for (int round = 0; round < 2; round++) {
        int id = -1;
        EXPECT_EQ(printed([&] { id = interpreter.getFunction("missing", 1); }), missing);
        EXPECT_EQ(id, 0);
    }
    EXPECT_EQ(interpreter.functionCache.size(), 1);
    // The error is thrown while a lookup is under way, so a binding made for it has to be undone
    // on the failure path as well. A top above 0 would mean that one was left behind.
    EXPECT_EQ(interpreter.getContextTop(), 0) << "the fixture's own binding is all that is left";
}

TEST_F(NameQueryTest, IsFunctionIsSilentAndLooksAtEveryOverload) {
    const std::pair<const char *, int> yes[] = {{"main", 0}, {"f", 2}, {"probe", 1}, {"::probe", 1}, {"limit", 3}};
    // Shape::area is refused although the class has that method without arguments, so isFunction
    // does not answer for class methods. The limit row has a known name but no overload with four
    // arguments.
    const std::pair<const char *, int> no[] = {{"main", 1}, {"probe", 2}, {"Shape::area", 0}, {"", 0}, {"limit", 4}};
    // One capture covers both loops, so a message from any single row would make the output
    // non-empty.
    std::string output = printed([&] {
        for (auto [name, count] : yes) EXPECT_EQ(interpreter.isFunction(name, count), 1) << name;
        for (auto [name, count] : no) EXPECT_EQ(interpreter.isFunction(name, count), 0) << name;
    });
    EXPECT_EQ(output, "");
    // No function called cached was declared. The answer 1 can come only from the cache entry,
    // which shows that isFunction reads the same cache that getFunction fills.
    interpreter.functionCache.append(String("cached:4"))->value = 5;
    EXPECT_EQ(interpreter.isFunction("cached", 4), 1);
}

// The two id lookups throw here, while the other entries print and return a neutral value. A
// caller of the printing entries has to look at the result, since no exception reaches it.
TEST_F(NameQueryTest, EveryLookupHasItsOwnAnswerWhenNothingIsLoaded) {
    TestDouble::TestInterpreter bare;
    EXPECT_EQ(thrown([&] { bare.getFunctionID("main", 0); }),
              "Interpreter::getFunctionID(): interpreter is not loaded\n");
    EXPECT_EQ(thrown([&] { bare.getClassID("Shape"); }), "Interpreter::getClassID(): interpreter is not loaded\n");
    int answer = -1;
    EXPECT_EQ(printed([&] { answer = bare.getFunction("main", 0); }),
              "Interpreter::getFunction(): global namespace is NULL\n");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(printed([&] { answer = bare.isFunction("main", 0); }),
              "Interpreter::isFunction(): global namespace is NULL\n");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(printed([&] { answer = bare.isVariable("x"); }), "Interpreter::isVariable(): interpreter is not loaded\n");
    EXPECT_EQ(answer, 0);
    Variable value;
    // Starts at 3 so that the int 0 checked below must have been assigned from the failed
    // getVariable and cannot be a leftover.
    value.setInt(3);
    EXPECT_EQ(printed([&] { value = bare.getVariable("x"); }), "Interpreter::getVariable(): interpreter is not loaded\n");
    EXPECT_EQ(value.type, Variable::INT);
    EXPECT_EQ(value.scalar.i, 0);
    EXPECT_EQ(printed([&] { bare.setVariable("x", value); }), "Interpreter::setVariable(): interpreter is not loaded\n");
}

TEST_F(NameQueryTest, ArgumentCountsOfScriptAndExternIds) {
    // Both signs go through the same call: positive ids are reduced by one to reach the script
    // function, negative ones are complemented to reach the extern table.
    const std::pair<int, int> counts[] = {{f2 + 1, 2}, {mainID + 1, 0}, {~index("limit", 3), 3}, {~index("probe", 1), 1}};
    for (auto [id, count] : counts) EXPECT_EQ(interpreter.getNumFunctionArgs(id), count) << id;

    // Two well-formed ids that lead nowhere: one names a scope that does not exist, the other an
    // index past the functions of the global scope. The added one matches the form in which
    // getFunctionID hands out script ids.
    const int farScope = NameSpace::makeID(0, 5000) + 1, farIndex = NameSpace::makeID(40, global->id) + 1;
    // -1000 is the complement of 999, so it is taken for an extern index and the message comes
    // from getExternFunction. The other rows are refused by getNumFunctionArgs itself.
    const std::pair<int, std::string> bad[] = {
        {0, "Interpreter::getNumFunctionArgs(): bad function id 0\n"},
        {-1000, "Interpreter::getExternFunction(): bad function id -1000\n"},
        {farScope, "Interpreter::getNumFunctionArgs(): bad function id " + std::to_string(farScope) + "\n"},
        {farIndex, "Interpreter::getNumFunctionArgs(): bad function id " + std::to_string(farIndex) + "\n"},
    };
    for (const auto &[id, message] : bad) {
        int count = -1;
        EXPECT_EQ(printed([&] { count = interpreter.getNumFunctionArgs(id); }), message);
        EXPECT_EQ(count, 0);
    }
}

TEST_F(NameQueryTest, ClassIdsAndNamesFollowTheDeclaringScopes) {
    NameSpace *outer = new NameSpace(global, "Outer");
    NameSpace *inner = new NameSpace(outer, "Inner");
    int node = declareClass("Node", -1, inner);
    int top = declareClass("Top");
    int shapeIndex = interpreter.findExternClass("Shape");

    struct Case {
        const char *name;
        NameSpace *scope;
        int id;
        const char *message;
    };
    // Class ids carry no added one, unlike function ids, so the script rows compare with the
    // declared id directly. Extern classes are still complemented. Node is visible from Inner or
    // by its full path, but not by its bare name from the global scope.
    const Case cases[] = {
        {"Top", nullptr, top, nullptr},
        {"Outer::Inner::Node", nullptr, node, nullptr},
        {"Node", inner, node, nullptr},
        {"Top", inner, top, nullptr},
        {"Shape", nullptr, ~shapeIndex, nullptr},
        {"::Shape", inner, ~shapeIndex, nullptr},
        {"Node", nullptr, 0, "Interpreter::getClassID(): unknown class \"Node\"\n"},
        {"", nullptr, 0, "Interpreter::getClassID(): unknown class \"\"\n"},
    };
    for (const Case &test : cases) {
        int id = 0;
        EXPECT_EQ(thrown([&] { id = interpreter.getClassID(test.name, test.scope); }),
                  test.message ? test.message : "(no error)")
            << test.name;
        EXPECT_EQ(id, test.id) << test.name;
    }

    // The name comes back with its scopes, in the same form that getClassID accepts above, so name
    // and id can be turned into each other.
    EXPECT_STREQ(interpreter.get_user_class_name(node).get(), "Outer::Inner::Node");
    EXPECT_STREQ(interpreter.get_user_class_name(top).get(), "Top");
    // A negative id, an index that is too high, a scope that does not exist and the id of an
    // extern class. All must give an empty name or a null pointer, so callers need no check
    // beforehand.
    const int unknown[] = {-1, NameSpace::makeID(9, global->id), NameSpace::makeID(0, 4000), ~shapeIndex};
    for (int id : unknown) {
        EXPECT_STREQ(interpreter.get_user_class_name(id).get(), "") << id;
        EXPECT_EQ(interpreter.get_user_class(id), nullptr) << id;
        EXPECT_EQ(interpreter.get_user_class_object(id, 0, 0), nullptr) << id;
    }
}

// Adds a global int x = 5, a vector a = {10, 11, 12} and a map m to the base fixture, whose
// constructor has already run and filled the global scope.
class GlobalValueTest : public NameQueryTest {
protected:
    GlobalValueTest() {
        global->addVariable(Variable::INT, -1, "x");
        // x is the first variable added to the global scope, so its value lies in slot 0. Adding
        // another variable before it would shift that slot.
        global->values[0].setInt(5);
        vector = declareArray(global, "a", Variable::INT, 3);
        for (int i = 0; i < 3; i++) interpreter.getUserArray(vector)->getVector()[i].setInt(10 + i);
        // The size -2 makes this a map and not a vector; the kind test below relies on it.
        map = declareArray(global, "m", Variable::INT, -2);
    }
    int vector = -1, map = -1;
};

TEST_F(GlobalValueTest, VariablesAndVectorElementsByNameWithTheirMessages) {
    struct Case {
        const char *name;
        int value;  // what get gives (int)
        const char *miss;  // the text after "Interpreter::<operation>(): ", null when found
    };
    // The messages show how far each name got. With a numeric index the array name is looked up
    // alone, so b[0] complains about "b"; with a[x] the whole text is treated as a name. A bare a
    // is no variable, because arrays are kept apart from scalars.
    const Case cases[] = {
        {"x", 5, nullptr},
        {"a[2]", 12, nullptr},
        {"a[0]", 10, nullptr},
        {"a[3]", 0, "bad array index \"3\" for \"a\" variable\n"},
        {"a[-1]", 0, "bad array index \"-1\" for \"a\" variable\n"},
        {"a[x]", 0, "unknown variable \"a[x]\"\n"},
        {"b[0]", 0, "unknown variable \"b\"\n"},
        {"a", 0, "unknown variable \"a\"\n"},
        {"", 0, "unknown variable \"\"\n"},
        {"nope", 0, "unknown variable \"nope\"\n"},
    };
    for (const Case &test : cases) {
        Variable value;
        std::string get = printed([&] { value = interpreter.getVariable(test.name); });
        EXPECT_EQ(get, test.miss ? std::string("Interpreter::getVariable(): ") + test.miss : "") << test.name;
        EXPECT_EQ(value.type, Variable::INT) << test.name;
        EXPECT_EQ(value.scalar.i, test.value) << test.name;

        int found = -1;
        // Even a bad index must stay silent here, although getVariable prints a message for the
        // same name.
        EXPECT_EQ(printed([&] { found = interpreter.isVariable(test.name); }), "") << test.name;
        EXPECT_EQ(found, test.miss ? 0 : 1) << test.name;

        // Each found row is overwritten with 100 after its value was checked. A second row for the
        // same element would read 100, so a name may appear only once among the found rows.
        Variable stored;
        stored.setInt(100);
        std::string set = printed([&] { interpreter.setVariable(test.name, stored); });
        EXPECT_EQ(set, test.miss ? std::string("Interpreter::setVariable(): ") + test.miss : "") << test.name;
        if (!test.miss) {
            EXPECT_EQ(interpreter.getVariable(test.name).scalar.i, 100) << test.name;
        }
    }
    // Nothing was stored by a failed set.
    EXPECT_EQ(interpreter.getUserArray(vector)->getVector().size(), 3);
    // a[1] has no row in the table, so it still holds 11 unless a write to a neighbour or a
    // refused index went astray.
    EXPECT_EQ(interpreter.getUserArray(vector)->getVector()[1].scalar.i, 11);
}

// The error from getVector passes through all three entries uncaught, so even isVariable, silent
// for the other misses, can throw when the name refers to a map.
TEST_F(GlobalValueTest, AMapArrayRefusesElementAccessWithItsOwnMessage) {
    const char *message = "UserArray::getVector(): is not a vector array\n";
    Variable value;
    EXPECT_EQ(thrown([&] { interpreter.getVariable("m[0]"); }), message);
    EXPECT_EQ(thrown([&] { interpreter.setVariable("m[0]", value); }), message);
    EXPECT_EQ(thrown([&] { interpreter.isVariable("m[0]"); }), message);
}

TEST_F(GlobalValueTest, ArrayKindsByIdAreSilentForIdsThatNameNoArray) {
    // The size -3 gives an array whose kind is not settled yet: it exists, but it is neither map
    // nor vector.
    int unconstructed = declareArray(global, "u", Variable::INT, -3);
    int removed = declareArray(global, "r", Variable::INT, 1);
    interpreter.removeUserArray(removed);
    const struct {
        int id, isMap, isVector;
    } cases[] = {{vector, 0, 1}, {map, 1, 0}, {unconstructed, 0, 0}, {removed, 0, 0}, {-1, 0, 0}, {999, 0, 0}};
    for (const auto &test : cases) {
        EXPECT_EQ(interpreter.isArrayMap(test.id), test.isMap) << test.id;
        EXPECT_EQ(interpreter.isArrayVector(test.id), test.isVector) << test.id;
    }
    // Removing the same id twice is harmless: the second call answers 0 and the id is still listed
    // once among the free ones.
    EXPECT_EQ(interpreter.removeUserArray(removed), 0);
    EXPECT_EQ(interpreter.freeArrayIds.size(), 1);
}

}  // namespace
}  // namespace Orvanel::RuntimeTest

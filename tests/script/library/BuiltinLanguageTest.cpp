// Language and thread built-ins on an Interpreter without a loaded script,
// run through the adapters that register them: throw, type descriptions,
// the failures of the lookups by name, function-id tests, array kinds,
// the thread queries on an empty table and the fixed reports. Lookups in a
// loaded program are covered by the script tests.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/binding/ExternFunction.h"
#include "script/library/BuiltinLanguage.h"
#include "tests/script/library/support/MathFixture.h"

namespace Orvanel::LibraryTest {
namespace {

// Runs language and thread built-ins against a bare Interpreter and compares their results as
// text. Calls go through the helpers call, run and callStack, or through an adapter that is built
// in the test and run on values laid out by pushCall. Failures come in two styles that the tests
// keep apart: thrown errors turn into text starting with "error: ", while messages that are only
// printed are captured with stderrOf next to the returned value. Function ids for the extern
// functions are derived from their table index, which externIndex looks up.
class LanguageTest : public MathTest {
protected:
    // The index of the extern function of that name and count.
    int externIndex(const char *name, int numArgs) {
        // The count is part of the search because a name can be overloaded: "rand" is registered
        // with no arguments and with two.
        for (int i = 0; i < world.get_num_extern_functions(); i++)
            if (std::strcmp(world.get_extern_function_name(i).get(), name) == 0 && world.get_num_extern_function_args(i) == numArgs)
                return i;
        // ADD_FAILURE records the failure and carries on, which a fatal ASSERT could not do in a
        // function that returns a value. The 0 merely lets the caller finish.
        ADD_FAILURE() << name;
        return 0;
    }
};

TEST_F(LanguageTest, ThrowFormatsItsValuesOrCarriesNoText) {
    struct Case {
        std::vector<Variable> args;
        const char *expected;
    };
    // The int 0 means no text and gives the bare "throw", whereas an empty string still gives
    // "throw(): ". Another int such as 7 is treated as a text argument and fails to convert. The
    // text is formatted even without values, so "100%%" loses one percent sign, and no newline is
    // added.
    const std::vector<Case> cases = {
        {{I(0)}, "error: throw\n"},
        {{S("bad value %d\n"), I(3)}, "error: throw(): bad value 3\n"},
        {{S("%s and %g"), S("text"), D(2.5)}, "error: throw(): text and 2.5"},
        {{S("")}, "error: throw(): "},
        {{S("100%%")}, "error: throw(): 100%"},
        {{V3(1, 2, 3)}, "error: Variable::getStringSafe(): can't convert vec3 to string\n"},
        {{I(7)}, "error: Variable::getStringSafe(): can't convert int to string\n"},
    };
    // The count 1 and the default text "0,..." are those of the throw row in the function table,
    // so the cases can pass further values after the first.
    std::unique_ptr<ExternFunctionBase> adapter(createExternStackFunction(&Builtin::throwText, 1, "0,..."));
    for (const Case &c : cases) {
        EXPECT_EQ(outcome([&] {
                      pushCall(c.args);
                      adapter->run(&world, stack);
                      // Reached only if throwText returns, and then the text matches none of the
                      // expected errors.
                      return std::string("(returned)");
                  }),
                  c.expected);
    }
}

TEST_F(LanguageTest, TypeDescriptions) {
    Variable error;
    error.setType(Variable::ERROR_STRING);
    struct Case {
        Variable value;
        const char *id, *name, *info;
    };
    // The expected id is the numeric type. A null info means the row fixes no literal text, so the
    // guid is compared with getTypeInfo alone.
    const std::vector<Case> cases = {
        {I(5), "int: 0", "'int'", "'int: 5'"},
        {L(5), "int: 1", "'long'", "'long: 5'"},
        {F(2.5f), "int: 2", "'float'", "'float: 2.5'"},
        {S(""), "int: 16", "'string'", "'string: \"\"'"},
        {V3(1, 2, 3), "int: 5", "'vec3'", "'vec3: 1 2 3'"},
        {IV4(1, 2, 3, 4), "int: 12", "'ivec4'", "'ivec4: 1 2 3 4'"},
        {error, "int: -1", "'error_string'", "'error_string: \"\"'"},
        {G(), "int: 17", "'guid'", nullptr},
    };
    for (const Case &c : cases) {
        const std::string name = Variable::typeNameOf(c.value.getType());
        EXPECT_EQ(call(&Builtin::typeID, {c.value}), c.id) << name;
        EXPECT_EQ(describe(run(&Builtin::typeOf, {c.value})), c.name) << name;
        const std::string info = describe(run(&Builtin::typeinfo, {c.value}));
        EXPECT_EQ(info, "'" + std::string(c.value.getTypeInfo().get()) + "'") << name;
        if (c.info) {
            EXPECT_EQ(info, c.info) << name;
        }
    }
}

// Before a load there is no global namespace to look names up in.
TEST_F(LanguageTest, LookupsByNameBeforeALoad) {
    struct Case {
        std::function<std::string()> call;
        const char *expected;
        const char *printed;
    };
    // The calls are stored as lambdas so that each runs later, inside the capture of stderr. An
    // argument of the wrong type is reported as such even though nothing is loaded. The variable
    // lookups and get_function print their message and return 0, while classid, functionid and
    // is_function throw and print nothing.
    const std::vector<Case> cases = {
        {[&] { return call(&Builtin::classid, {S("Shape")}); },
         "error: Interpreter::getClassID(): interpreter is not loaded\n", ""},
        {[&] { return call(&Builtin::classid, {F(1)}); }, "error: classid(): unknown type of argument (float)\n", ""},
        {[&] { return call(&Builtin::functionid, {S("main"), I(-1)}); },
         "error: Interpreter::getFunctionID(): interpreter is not loaded\n", ""},
        {[&] { return call(&Builtin::functionid, {I(3), I(-1)}); },
         "error: functionid(): unknown type of argument (int)\n", ""},
        {[&] { return call(&Builtin::get_variable, {S("x")}); }, "int: 0",
         "Interpreter::getVariable(): interpreter is not loaded\n"},
        {[&] { return call(&Builtin::is_variable, {S("x")}); }, "int: 0",
         "Interpreter::isVariable(): interpreter is not loaded\n"},
        {[&] { return call(&Builtin::get_function, {S("main"), I(0)}); }, "int: 0",
         "Interpreter::getFunction(): global namespace is NULL\n"},
        {[&] { return call(&Builtin::is_function, {S("main"), I(0)}); },
         "error: Interpreter::isFunction(): global namespace is NULL\n", ""},
    };
    for (const Case &c : cases) {
        std::string result;
        EXPECT_EQ(ScriptTest::stderrOf([&] { result = c.call(); }), c.printed) << c.expected;
        EXPECT_EQ(result, c.expected);
    }
    // set_variable returns no value, so it runs through the plain adapter and its outcome is read
    // from the top of the stack, which must hold int 0 and not the 1 that was passed.
    std::unique_ptr<ExternFunctionBase> setter(createExternFunction(&Builtin::set_variable));
    EXPECT_EQ(ScriptTest::stderrOf([&] {
                  pushCall({S("x"), I(1)});
                  setter->run(&world, stack);
              }),
              "Interpreter::setVariable(): interpreter is not loaded\n");
    EXPECT_EQ(info(stack.top()), "int: 0");
}

// An int is a function id; one that names no function matches no count,
// 0 included, and the lookup says so.
TEST_F(LanguageTest, FunctionIdsMatchTheirArgumentCount) {
    // The id of an extern function is the complement of its table index: index 0 has id -1 and
    // index 100000 has id -100001. Ids from 0 upward therefore cannot collide with them, and a bad
    // one is reported by a different lookup.
    const int typeidID = ~externIndex("typeid", 1);
    const int randID = ~externIndex("rand", 2);
    struct Case {
        Variable function;
        int numArgs;
        const char *expected;
        std::string printed;
    };
    // Values that are not ints answer 0 without a message, since no lookup by id takes place for
    // them.
    const std::vector<Case> cases = {
        {I(typeidID), 1, "int: 1", ""},
        {I(typeidID), 2, "int: 0", ""},
        {I(randID), 2, "int: 1", ""},
        {I(0), 0, "int: 0", "Interpreter::getNumFunctionArgs(): bad function id 0\n"},
        {I(~100000), 0, "int: 0", "Interpreter::getExternFunction(): bad function id -100001\n"},
        {I(12345), 0, "int: 0", "Interpreter::getNumFunctionArgs(): bad function id 12345\n"},
        {F(1), 0, "int: 0", ""},
        {V2(1, 1), 0, "int: 0", ""},
    };
    for (const Case &c : cases) {
        std::string result;
        EXPECT_EQ(ScriptTest::stderrOf([&] { result = call(&Builtin::is_function, {c.function, I(c.numArgs)}); }),
                  c.printed)
            << describe(c.function);
        EXPECT_EQ(result, c.expected) << describe(c.function);
    }
}

TEST_F(LanguageTest, ArrayKinds) {
    const int vector = intVector({1, 2});
    const int map = mapOf({{S("k"), I(1)}});
    const std::vector<Row> rows = {
        {{I(vector)}, "int: 1 0"},
        {{I(map)}, "int: 0 1"},
        {{I(9999)}, "int: 0 0"},
    };
    for (const Row &row : rows) {
        // substr(5) cuts the "int: " off the second result, so a row reads as the is_vector answer
        // followed by the is_map answer. An id that names no array gives 0 for both and no error.
        const std::string both = call(&Builtin::is_vector, row.args) + " " + call(&Builtin::is_map, row.args).substr(5);
        EXPECT_EQ(both, row.expected);
    }
}

TEST_F(LanguageTest, ThreadQueriesOnAnEmptyTable) {
    // The -1 returned for "no thread" is not an id itself: passing it on to is_thread throws, as
    // the row for -1 below shows.
    EXPECT_EQ(callStack(&Builtin::get_thread, 0, {}), "-1");
    EXPECT_EQ(callStack(&Builtin::is_thread, 1, {I(0)}), "error: Interpreter::isThread(): bad thread id 0\n");
    EXPECT_EQ(callStack(&Builtin::is_thread, 1, {I(-1)}), "error: Interpreter::isThread(): bad thread id -1\n");
    EXPECT_EQ(callStack(&Builtin::kill_thread, 1, {I(0)}), "error: Interpreter::killThread(): bad thread id 0\n");
    EXPECT_EQ(callStack(&Builtin::run_threads, 0, {}), "1");
}

TEST_F(LanguageTest, ReportsThisProgramDoesNotProduce) {
    const std::string debugging = "'this binary is built without debugging support\n'";
    // ~0 is the default argument of get_extern_info in the function table; an explicit 0 must give
    // the same report.
    EXPECT_EQ(describe(run(&Builtin::get_extern_info, {I(~0)})), "'this binary is built without extern info\n'");
    EXPECT_EQ(describe(run(&Builtin::get_extern_info, {I(0)})), "'this binary is built without extern info\n'");
    using Report = void (*)(Variable &);
    // The five functions share one signature, a result reference and no arguments, so one loop
    // covers them.
    for (Report report : {&Builtin::get_stack_dump, &Builtin::get_call_stack, &Builtin::get_analyze,
                          &Builtin::get_disassemble, &Builtin::get_memory_usage})
        EXPECT_EQ(describe(run(report, {})), debugging);
}

}  // namespace
}  // namespace Orvanel::LibraryTest

// The RegExp record and the pattern globals: rows as registered, the
// globals closing the function table, and the array form's ownership of
// what it stores.
#include <gtest/gtest.h>

#include <string>

#include "documents/RegExp.h"
#include "script/binding/ExternClass.h"
#include "script/binding/ExternFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"
#include "tests/corelib/support/CoreScripts.h"

using namespace Orvanel;

namespace {

TEST(RegExpClass, RowsInRegistrationOrder) {
    Interpreter interpreter;
    ExternClassBase *record = interpreter.getExternClass(interpreter.findExternClass("RegExp"));
    ASSERT_EQ(record->get_num_constructors(), 2);
    EXPECT_EQ(record->get_constructor_num_args(0), 0);
    EXPECT_EQ(record->get_constructor_num_args(1), 1);
    const ExternTypeId INT = ExternTypeId::get<int>();
    const ExternTypeId TEXT = ExternTypeId::get<const char *>();
    const ExternTypeId STACK_TEXT = ExternTypeId::get<StringStack<256>>();
    const struct {
        const char *name;
        int numArgs;
        const char *defaults;
        ExternTypeId result;
    } rows[] = {
        {"compile", 1, "", INT},     {"getGroup", 1, "", TEXT},   {"getNumGroups", 0, "", INT},
        {"isCompiled", 0, "", INT},  {"match", 1, "", INT},       {"replace", 2, "", STACK_TEXT},
        {"search", 1, "", INT},      {"search", 2, ",[]", INT},
    };
    ASSERT_EQ(record->get_num_functions(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < record->get_num_functions(); i++) {
        const ExternClassFunctionInfo &row = record->get_function_info(i);
        EXPECT_STREQ(row.name.get(), rows[i].name) << i;
        EXPECT_EQ(row.num_args, rows[i].numArgs) << i;
        EXPECT_STREQ(row.getDefaults().get(), rows[i].defaults) << i;
        EXPECT_TRUE(row.type == rows[i].result) << i;
        EXPECT_EQ(row.base_index, -1) << i;
    }
}

// re_match, re_search and re_replace are the last globals of the library.
TEST(RegExpClass, GlobalsCloseTheFunctionTable) {
    Interpreter interpreter;
    const int count = interpreter.get_num_extern_functions();
    const struct {
        const char *name;
        int numArgs;
        const char *defaults;
    } globals[] = {{"re_match", 2, ""}, {"re_search", 3, ",,[]"}, {"re_replace", 3, ""}};
    for (int i = 0; i < 3; i++) {
        const int index = count - 3 + i;
        EXPECT_EQ(interpreter.get_extern_function(globals[i].name), index) << globals[i].name;
        EXPECT_EQ(interpreter.get_extern_function_name(index), String(globals[i].name));
        EXPECT_EQ(interpreter.get_num_extern_function_args(index), globals[i].numArgs) << globals[i].name;
        EXPECT_STREQ(interpreter.externFunctions[index].function->get_defaults().get(), globals[i].defaults)
            << globals[i].name;
    }
    // The global follows RegExp's record: the class is registered before it.
    EXPECT_EQ(interpreter.findExternClass("RegExp"), interpreter.getNumExternClasses() - 1);
}

// The array form empties the array first and appends exactly the groups;
// every stored text is the script's own copy, alive after the object dies.
TEST(RegExpClass, ArraySearchStoresGroupsOnly) {
    CoreScriptsTest::CoreScripts scripts;
    const struct {
        const char *pattern;
        const char *text;
        const char *result;
    } cases[] = {
        {"(a+)(b+)", "xaabbby", "'2:aa,bbb,'"},
        {"(a)(x)?", "a", "'1:a,'"},  // groups end at the first that did not take part
        {"a+", "aaa", "'0:'"},       // the whole match is never stored
        {"(q)", "aaa", "'0:'"},
    };
    for (const auto &c : cases) {
        const std::string body = std::string("string a[3] = (\"1\", \"2\", \"3\"); { RegExp r = new RegExp(\"") +
                                 c.pattern + "\"); r.search(\"" + c.text +
                                 "\", a); delete r; } string s = format(\"%d:\", a.size());"
                                 " for (int i = 0; i < a.size(); i++) s += a[i] + \",\"; return s;";
        const std::string got = scripts.runMain(body);
        EXPECT_NE(got.find(c.result), std::string::npos) << c.pattern << "\n" << got;
    }
}

}  // namespace

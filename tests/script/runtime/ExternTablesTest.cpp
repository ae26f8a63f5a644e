// Registration of extern libraries, variables, functions and classes: the
// duplicate rules with their messages, the name and identity maps, and the
// lookups by name, index and function id.
#include <gtest/gtest.h>

#include "support/RuntimeTestSupport.h"

using namespace Orvanel;
using namespace Orvanel::RuntimeTest;

namespace {

// Matching is on the whole, exact name. The prefix "lo" is not found, and neither is "::log": a
// leading "::" is not skipped here, though the variable, function and class lookups below do skip
// it.
TEST(ExternTablesTest, LibraryNamesAreASetAndASecondNameIsRefused) {
    Interpreter interpreter;
    EXPECT_EQ(stderrOf([&] { interpreter.addExternLibrary("log"); }), "");
    EXPECT_EQ(stderrOf([&] { interpreter.addExternLibrary("log"); }),
              "Interpreter::addExternLibrary(): \"log\" library is already defined\n");
    EXPECT_EQ(interpreter.externLibraries.size(), 1);
    EXPECT_TRUE(interpreter.is_extern_library("log"));
    EXPECT_FALSE(interpreter.is_extern_library("lo"));
    EXPECT_FALSE(interpreter.is_extern_library("::log"));
}

TEST(ExternTablesTest, VariablesByNameAndARefusedAdapterIsDeleted) {
    // The event list outlives a single test, so it is emptied first; leftovers would break the
    // exact comparison below.
    events.clear();
    Interpreter interpreter;
    // The built-in library's constants come first.
    const int base = interpreter.externVariables.size();
    interpreter.addExternVariable("LIMIT_X", new TestVariable("LIMIT_X", 1));
    interpreter.addExternVariable("LIMIT_Y", new TestVariable("LIMIT_Y", 2));
    EXPECT_EQ(stderrOf([&] { interpreter.addExternVariable("LIMIT_X", new TestVariable("second LIMIT_X", 3)); }),
              "Interpreter::addExternVariable(): \"LIMIT_X\" variable is already defined\n");
    // The adapter's own label differs from the name it is registered under, so the event tells
    // which object was deleted. Exactly one entry also shows that the two accepted adapters are
    // still alive at this point.
    EXPECT_EQ(events, std::vector<std::string>({"variable second LIMIT_X"}));
    // This must stop the test on failure, because the checks below index the table at base.
    ASSERT_EQ(interpreter.externVariables.size(), base + 2);
    EXPECT_EQ(interpreter.externVariableNames.size(), base + 2);
    EXPECT_EQ(interpreter.get_extern_variable("LIMIT_Y"), base + 1);
    // A leading "::" is skipped, so both spellings reach the same entry.
    EXPECT_EQ(interpreter.get_extern_variable("::LIMIT_X"), base);
    // The value is 1, not 3: the refused registration did not replace the first adapter.
    EXPECT_EQ(static_cast<TestVariable *>(interpreter.externVariables[base].variable)->value, 1);
    EXPECT_EQ(messageOf([&] { interpreter.get_extern_variable("LIMIT_Z"); }),
              "Interpreter::get_extern_variable(): can't find \"LIMIT_Z\" variable\n");
    EXPECT_TRUE(interpreter.is_extern_variable("::LIMIT_Y"));
    EXPECT_FALSE(interpreter.is_extern_variable("LIMIT"));
    EXPECT_FALSE(interpreter.is_extern_variable(""));
}

// f with one argument, g, then f with two: overloads need not be adjacent.
// They follow the built-in functions every Interpreter registers first.
class ExternFunctionTableTest : public testing::Test {
protected:
    // The initializer reads the count before the body adds anything, so base is the index of the
    // first function added here. The table then holds f/1 at base, g/0 at base + 1, f/2 at base +
    // 2, f/3 at base + 3 and h/2 at base + 4. Only g/0 and f/3 are given a default text.
    ExternFunctionTableTest() : base(interpreter.get_num_extern_functions()) {
        events.clear();
        interpreter.addExternFunction("f", new TestFunction("f/1", 1));
        interpreter.addExternFunction("g", new TestFunction("g/0", 0, ",1"));
        interpreter.addExternFunction("f", new TestFunction("f/2", 2));
        interpreter.addExternFunction("f", new TestFunction("f/3", 3, "1"));
        interpreter.addExternFunction("h", new TestFunction("h/2", 2));
    }
    // The text the lookups print for the function id of table index i.
    std::string idText(int index) const { return std::to_string(~(base + index)); }
    // Declaration order matters: members are initialized in this order, so the interpreter must
    // come before base and names, which both query it.
    Interpreter interpreter;
    const int base;
    // Taken before the constructor body runs, like base. Names are counted apart from functions
    // because overloads share one name.
    const int names = static_cast<int>(interpreter.externFunctionNames.size());
};

TEST_F(ExternFunctionTableTest, OverloadsDifferInCountAndTheNameMapsToTheFirst) {
    EXPECT_EQ(stderrOf([&] { interpreter.addExternFunction("f", new TestFunction("another f/2", 2)); }),
              "Interpreter::addExternFunction(): \"f\" function with 2 arguments is already defined\n");
    // The refused adapter is deleted by the table, so the caller must not use or delete it after
    // the call.
    EXPECT_EQ(events, std::vector<std::string>({"function another f/2"}));
    // The same count under another name is no duplicate.
    EXPECT_EQ(stderrOf([&] { interpreter.addExternFunction("ff", new TestFunction("ff/2", 2)); }), "");
    // Five functions from the fixture plus ff make six. The names grow by four only, f, g, h and
    // ff, since the three overloads of f share one entry.
    EXPECT_EQ(interpreter.get_num_extern_functions(), base + 6);
    EXPECT_EQ(static_cast<int>(interpreter.externFunctionNames.size()), names + 4);
    // Without a count the lookup gives the overload registered first, f/1, however many follow.
    EXPECT_EQ(interpreter.get_extern_function("f"), base + 0);
    EXPECT_EQ(interpreter.get_extern_function("::h"), base + 4);
    EXPECT_EQ(interpreter.get_extern_function_name(base + 2).get(), std::string("f"));
    EXPECT_EQ(interpreter.get_num_extern_function_args(base + 3), 3);
    EXPECT_TRUE(interpreter.is_extern_function("::ff"));
    EXPECT_FALSE(interpreter.is_extern_function("fff"));
}

TEST_F(ExternFunctionTableTest, LookupByCountFallsBackToAnOverloadWithDefaultsOnlyWithTheFlag) {
    struct Case {
        const char *name;
        int numArgs;
        int flag;
        int index;  // -1: the message below
        const char *message;
    };
    // An exact count needs no flag. With the flag and no exact match, an overload with a default
    // text is taken: f with 0 arguments passes over f/1 and f/2, which have none, and gives f/3.
    // The fallback does not compare counts, so g/0 is found even for 5 arguments. h has no default
    // text, so the flag does not help it. An unknown name gets a message without a count, and that
    // message keeps the "::" as it was passed.
    const Case cases[] = {
        {"f", 1, 0, 0, nullptr},
        {"f", 2, 0, 2, nullptr},
        {"::f", 3, 0, 3, nullptr},
        {"f", 0, 1, 3, nullptr},  // the first f with a default text, whatever its count
        {"g", 5, 1, 1, nullptr},
        {"h", 1, 1, -1, "Interpreter::get_extern_function(): can't find \"h\" function with 1 arguments\n"},
        {"f", 0, 0, -1, "Interpreter::get_extern_function(): can't find \"f\" function with 0 arguments\n"},
        {"::k", 0, 1, -1, "Interpreter::get_extern_function(): can't find \"::k\" function\n"},
    };
    for (const Case &c : cases) {
        // Names the failing row by function, count and flag, since all rows share the same checks.
        SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.numArgs) + " flag " + std::to_string(c.flag));
        if (c.index >= 0) {
            EXPECT_EQ(interpreter.get_extern_function(c.name, c.numArgs, c.flag), base + c.index);
        } else {
            EXPECT_EQ(messageOf([&] { interpreter.get_extern_function(c.name, c.numArgs, c.flag); }), c.message);
        }
    }
    EXPECT_EQ(messageOf([&] { interpreter.get_extern_function("k"); }),
              "Interpreter::get_extern_function(): can't find \"k\" function\n");
}

TEST_F(ExternFunctionTableTest, AdaptersByFunctionIdOrByNameAndCountPrintTheirMisses) {
    // A function id is the bitwise complement of the table index: index 0 gives -1 and index 5
    // gives -6. Ids of extern functions are therefore negative, which is why 0 and 2 are refused
    // below.
    EXPECT_EQ(interpreter.getExternFunction(~(base + 2)), interpreter.externFunctions[base + 2].function);
    EXPECT_EQ(interpreter.getExternFunction("f", 3), interpreter.externFunctions[base + 3].function);
    struct Miss {
        std::function<ExternFunctionBase *()> lookup;
        std::string message;
    };
    // The ids cover both ends of the range. ~(base + 5) is one past the last of the five added
    // functions. The smallest int complements to 2147483647, far beyond the table; it is written
    // as a subtraction because 2147483648 does not fit in an int literal.
    const Miss misses[] = {
        {[&] { return interpreter.getExternFunction(0); }, "Interpreter::getExternFunction(): bad function id 0\n"},
        {[&] { return interpreter.getExternFunction(2); }, "Interpreter::getExternFunction(): bad function id 2\n"},
        {[&] { return interpreter.getExternFunction(~(base + 5)); },
         "Interpreter::getExternFunction(): bad function id " + idText(5) + "\n"},
        {[&] { return interpreter.getExternFunction(-2147483647 - 1); },
         "Interpreter::getExternFunction(): bad function id -2147483648\n"},
        {[&] { return interpreter.getExternFunction("f", 4); },
         "Interpreter::getExternFunction(): can't find \"f\" extern function with 4 arguments\n"},
        // The name is taken as it is.
        {[&] { return interpreter.getExternFunction("::f", 1); },
         "Interpreter::getExternFunction(): can't find \"::f\" extern function\n"},
    };
    for (const Miss &miss : misses) {
        // Starts as a non-null dummy that is never dereferenced, so the null check below proves
        // that the lookup itself returned null.
        ExternFunctionBase *found = reinterpret_cast<ExternFunctionBase *>(1);
        EXPECT_EQ(stderrOf([&] { found = miss.lookup(); }), miss.message);
        EXPECT_EQ(found, nullptr);
    }
}

class ExternClassTableTest : public testing::Test {
protected:
    // The counts and both records are member initializers, so they are ready before this body
    // runs. The fixture never deletes a and b after handing them over.
    ExternClassTableTest() {
        events.clear();
        interpreter.addExternClass("A", a);
        interpreter.addExternClass("B", b);
    }
    // Must stay declared before first and firstTypes, which are computed from it before A and B
    // are added.
    Interpreter interpreter;
    // A and B follow the library's classes: A at first, B at first + 1.
    const int first = interpreter.getNumExternClasses();
    const int firstTypes = interpreter.externClassTypes.size();
    LoggedClass *a = new LoggedClass("A", 6000);
    LoggedClass *b = new LoggedClass("B", 6100);
};

TEST_F(ExternClassTableTest, EachOfTheFourIdentitiesFindsItsClass) {
    // Two classes with four identities each add eight entries to the type map.
    EXPECT_EQ(interpreter.externClassTypes.size(), firstTypes + 8);
    for (int form = 0; form < 4; form++) {
        EXPECT_EQ(interpreter.findExternClass(a->identities[form]), first) << form;
        EXPECT_EQ(interpreter.findExternClass(b->identities[form]), first + 1) << form;
    }
    // An identity that belongs to neither class gives -1 and prints or throws nothing that the
    // test has to catch.
    EXPECT_EQ(interpreter.findExternClass(ExternTypeId{6004, "T"}), -1);
    EXPECT_EQ(interpreter.findExternClass("B"), first + 1);
    // By name the match is exact; the script lookups skip a leading "::".
    EXPECT_EQ(interpreter.findExternClass("::B"), -1);
    EXPECT_EQ(interpreter.get_extern_class("::B"), first + 1);
    EXPECT_TRUE(interpreter.is_extern_class("::A"));
    EXPECT_FALSE(interpreter.is_extern_class("a"));
    EXPECT_EQ(messageOf([&] { interpreter.get_extern_class("::C"); }),
              "Interpreter::get_extern_class(): can't find \"::C\" class\n");
}

// The two refusals have different causes: sameName brings a new type under a taken name, while
// sameType brings a free name for the type already registered as A. Both messages quote the name
// being added, so the second says "Alias" and not "A".
TEST_F(ExternClassTableTest, ASecondNameOrASecondRecordOfAKnownTypeIsRefusedAndNotTaken) {
    LoggedClass *sameName = new LoggedClass("A", 6200);
    LoggedClass *sameType = new LoggedClass("Alias", 6000);
    EXPECT_EQ(stderrOf([&] { interpreter.addExternClass("A", sameName); }),
              "Interpreter::addExternClass(): \"A\" class is already defined\n");
    EXPECT_EQ(stderrOf([&] { interpreter.addExternClass("Alias", sameType); }),
              "Interpreter::addExternClass(): \"Alias\" class is already defined\n");
    // A refusal must leave no partial entry: the class, name and type counts are unchanged, and
    // neither the new identity of sameName nor the name "Alias" can be found.
    EXPECT_EQ(interpreter.getNumExternClasses(), first + 2);
    EXPECT_EQ(interpreter.externClassNames.size(), first + 2);
    EXPECT_EQ(interpreter.externClassTypes.size(), firstTypes + 8);
    EXPECT_EQ(interpreter.findExternClass(sameName->identities[0]), -1);
    EXPECT_EQ(interpreter.findExternClass("Alias"), -1);
    interpreter.clear();
    // The refused records stay with their maker: neither cleared nor deleted.
    EXPECT_EQ(events, std::vector<std::string>({"clear A after 0 releases", "clear B after 0 releases"}));
    // Unlike refused variable and function adapters, which the table deletes, a refused class
    // record must be freed by the caller.
    delete sameName;
    delete sameType;
}

TEST_F(ExternClassTableTest, RecordsAndNamesByIndexPrintABadIndex) {
    EXPECT_EQ(interpreter.getExternClass(first + 1), b);
    EXPECT_STREQ(interpreter.getExternClassName(first), "A");
    // The indices are one below the range, one past B, and 1073741824, far outside the table. Both
    // lookups print the index and return null instead of reading the table.
    for (int index : {-1, first + 2, 1 << 30}) {
        SCOPED_TRACE(index);
        const std::string number = std::to_string(index);
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(interpreter.getExternClass(index), nullptr); }),
                  "Interpreter::getExternClass(): bad type " + number + "\n");
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(interpreter.getExternClassName(index), nullptr); }),
                  "Interpreter::getExternClassName(): bad type " + number + "\n");
    }
}

}  // namespace

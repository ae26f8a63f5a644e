// The standalone library on a real Interpreter, called through runFunction
// as native code would call it: its registrations, the four log functions
// and the argument functions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/platform/ProcessOs.h"
#include "script/binding/ExternAdapters.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {
namespace {

using ScriptTest::describeScalar;
using ScriptTest::F;
using ScriptTest::I;
using ScriptTest::S;
using ScriptTest::stderrOf;
using ScriptTest::stdoutOf;
using ScriptTest::V3;

class StandaloneLibraryTest : public ::testing::Test {
protected:
    StandaloneLibraryTest() {
        registerStandaloneLibrary(&interpreter);
        // runFunction wants a loaded program: an empty global scope stands in.
        interpreter.enterContext();
        interpreter.globalNameSpace = new NameSpace(nullptr, nullptr);
        interpreter.leaveContext();
        getScriptArguments().clear();
        getProgramPath() = String("");
    }
    ~StandaloneLibraryTest() override {
        getScriptArguments().clear();
        getProgramPath() = String("");
    }

    int idOf(const char *name) { return ~interpreter.get_extern_function(name); }
    Variable call(const char *name, std::vector<Variable> args) {
        Variable result;
        interpreter.runFunction(result, idOf(name), static_cast<int>(args.size()), args.data());
        return result;
    }
    int stackTop() { return interpreter.stack.getTop(); }

    Interpreter interpreter;
};

TEST_F(StandaloneLibraryTest, RegistersTheLibraryAndSixFunctionsInOrderWithTheirCountsAndDefaults) {
    struct Row {
        const char *name;
        int numArgs;
        const char *defaults;
    };
    const Row rows[] = {
        {"log.message", 1, ",..."}, {"log.warning", 1, ",..."}, {"log.error", 1, ",..."},
        {"log.fatal", 1, ",..."},   {"getNumArgs", 0, ""},      {"getArg", 1, ""},
    };
    EXPECT_EQ(interpreter.is_extern_library("log"), 1);
    const int first = interpreter.get_num_extern_functions() - 6;
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(interpreter.get_extern_function(rows[i].name), first + i);
        ExternFunctionBase *function = interpreter.getExternFunction(~(first + i));
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->get_num_args(), rows[i].numArgs);
        EXPECT_STREQ(function->get_defaults().get(), rows[i].defaults);
    }
    // A second registration is refused with the duplicate message and changes nothing.
    const int count = interpreter.get_num_extern_functions();
    std::string err = stderrOf([&] { registerStandaloneLibrary(&interpreter); });
    EXPECT_NE(err.find("\"log\" library is already defined"), std::string::npos) << err;
    EXPECT_EQ(interpreter.get_num_extern_functions(), count);
}

// Each log function formats with the values below its format, prints the
// text unchanged in one piece and answers int 0; the stack is as before.
TEST_F(StandaloneLibraryTest, LogFunctionsFormatAndPrintUnchangedOnTheirStream) {
    struct Row {
        const char *name;
        std::vector<Variable> args;
        const char *out;
        const char *err;
    };
    const Row rows[] = {
        {"log.message", {S("%d + %s = %.1f\n"), I(2), S("two"), F(4.0f)}, "2 + two = 4.0\n", ""},
        {"log.message", {S("no newline")}, "no newline", ""},
        {"log.message", {S("%%d stays %s"), S("literal")}, "%d stays literal", ""},
        {"log.message", {I(0)}, "", ""},
        {"log.warning", {S("careful: %d\n"), I(7)}, "", "careful: 7\n"},
        {"log.error", {S("careful: %d\n"), I(7)}, "", "careful: 7\n"},
        {"log.error", {I(0)}, "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + describeScalar(row.args[0]));
        Variable result;
        std::string err;
        const int before = stackTop();
        std::string out = stdoutOf([&] { err = stderrOf([&] { result = call(row.name, row.args); }); });
        EXPECT_EQ(out, row.out);
        EXPECT_EQ(err, row.err);
        EXPECT_EQ(describeScalar(result), "0");
        EXPECT_EQ(stackTop(), before);
    }
}

// A format that is not a text, or a format asking for more values than the
// call has, ends the call with a message; the result stays int -1.
TEST_F(StandaloneLibraryTest, BadFormatsEndTheCallWithTheirMessage) {
    struct Row {
        const char *name;
        std::vector<Variable> args;
        const char *message;
    };
    const Row rows[] = {
        {"log.message", {V3(1, 2, 3)}, "Variable::getStringSafe(): can't convert vec3 to string\n"},
        {"log.error", {I(5)}, "Variable::getStringSafe(): can't convert int to string\n"},
        {"log.message", {S("%d %d\n"), I(1)}, "InterpreterFormatFunction(): bad arguments for \"%d %d\n\" string\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        Variable result;
        std::string out, err;
        out = stdoutOf([&] { err = stderrOf([&] { result = call(row.name, row.args); }); });
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, row.message);
        EXPECT_EQ(describeScalar(result), "-1");
        EXPECT_EQ(stackTop(), -1);
    }
}

// Values the caller left on the stack are not the call's: a format that
// wants more than the call pushed fails instead of taking them.
TEST_F(StandaloneLibraryTest, AFormatDoesNotReachIntoTheCallersValues) {
    ExecutionContext *context = interpreter.enterContext();
    context->stack->push(I(11));
    context->stack->push(I(22));
    Variable result;
    std::string out, err;
    const Variable args[] = {S("%d\n")};
    out = stdoutOf([&] { err = stderrOf([&] { interpreter.runFunction(result, idOf("log.message"), 1, args); }); });
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("bad arguments"), std::string::npos) << err;
    ASSERT_EQ(context->stack->getTop(), 1);
    EXPECT_EQ(describeScalar((*context->stack)[0]), "11");
    EXPECT_EQ(describeScalar((*context->stack)[1]), "22");
    context->stack->clear();
    interpreter.leaveContext();
}

TEST_F(StandaloneLibraryTest, LogFatalPrintsFlushesEarlierOutputAndAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // stdout goes to stderr in the dying child, so the pattern sees whether
    // the buffered text came out, and came out before the message.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            std::fputs("pending ", stdout);  // buffered, not flushed
            call("log.fatal", {S("fatal %d\n"), I(3)});
        },
        "pending fatal 3");
}

// getArg(-1) is the program path; 0 to count-1 the script arguments; any
// other index fails with the one message.
TEST_F(StandaloneLibraryTest, ArgumentFunctionsReadTheProcessWideValues) {
    getProgramPath() = String("/opt/bin/orvanel");
    getScriptArguments().append(String("dir/script.ovs"));
    getScriptArguments().append(String("-x"));
    EXPECT_EQ(describeScalar(call("getNumArgs", {})), "2");

    struct Row {
        int index;
        const char *value;  // null: the bad-number error
    };
    const Row rows[] = {{-1, "/opt/bin/orvanel"}, {0, "dir/script.ovs"}, {1, "-x"}, {2, nullptr}, {-2, nullptr}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.index);
        Variable result;
        std::string err = stderrOf([&] { result = call("getArg", {I(row.index)}); });
        if (row.value) {
            EXPECT_EQ(describeScalar(result), std::string("'") + row.value + "'");
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(describeScalar(result), "-1");
            EXPECT_EQ(err, "get_arg(): bad argument number\n");
        }
    }
}

// The kernel's name of the running program is an absolute path to this test.
TEST(ProcessPathTest, ExecutablePathIsTheAbsolutePathOfTheRunningProgram) {
    String path("unchanged");
    ASSERT_TRUE(ProcessOs::getExecutablePath(path));
    std::string text = path.get();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], '/');
    EXPECT_NE(text.find("StandaloneLibraryTest"), std::string::npos) << text;
}

}  // namespace
}  // namespace Orvanel

// Loading scripts from files into a real Interpreter: bad input, the
// preprocessor settings around a load, the closing of the code, error
// reports while compiling and while running the global code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/StandaloneLibrary.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {
namespace {

using ScriptFilesTest::ScriptFiles;
using ScriptTest::describeScalar;
using ScriptTest::stderrOf;
using ScriptTest::stdoutOf;

class InterpreterLoadTest : public ::testing::Test {
protected:
    int load(const std::string &path, std::string *err = nullptr) {
        int result = 0;
        std::string text = stderrOf([&] { result = interpreter.load(path.c_str()); });
        if (err) *err = text;
        return result;
    }
    // Nothing of a failed program remains.
    void expectNothingLoaded() {
        EXPECT_EQ(interpreter.globalNameSpace, nullptr);
        EXPECT_EQ(interpreter.code.size(), 0);
        EXPECT_EQ(interpreter.constants.size(), 0);
        EXPECT_EQ(interpreter.stack.getTop(), -1);
        EXPECT_EQ(Interpreter::current(), nullptr);
    }

    InterpreterLoadTest() { registerStandaloneLibrary(&interpreter); }

    ScriptFiles files;
    Interpreter interpreter;
};

// Every file that is not a readable script text fails with a message and
// leaves nothing loaded, without a crash or a hang.
TEST_F(InterpreterLoadTest, BadInputFailsCleanly) {
    const std::string nul = files.write("nul.ovs", std::string("int main() { return 1; }\0// hidden\n", 36));
    const std::string utf16 = files.write("utf16.ovs", std::string("\xFF\xFEi\0n\0t\0 \0\0\0", 12));
    const std::string binary = files.write("binary.ovs", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16));
    const std::string huge = files.path("huge.ovs");
    {
        const std::string made = files.write("huge.ovs", "");
        ASSERT_EQ(truncate(made.c_str(), 0x20000000LL + 16), 0);  // sparse: takes no disk space
    }
    struct Row {
        std::string path;
        std::string err;
    };
    const Row rows[] = {
        {files.path("missing.ovs"), "Interpreter::load(): can't open \"" + files.path("missing.ovs") + "\" file\n"},
        {files.dir, "Interpreter::load(): can't open \"" + files.dir + "\" file\n"},
        {nul, "Parser::load(): \"" + nul + "\" file holds a NUL byte\nInterpreter::load(): can't open \"" + nul +
                  "\" file\n"},
        {utf16, "Parser::load(): \"" + utf16 + "\" file holds a NUL byte\nInterpreter::load(): can't open \"" + utf16 +
                    "\" file\n"},
        {binary, "Parser::load(): \"" + binary + "\" file holds a NUL byte\nInterpreter::load(): can't open \"" +
                     binary + "\" file\n"},
        {huge, "Parser::load(): can't open \"" + huge + "\" file\nInterpreter::load(): can't open \"" + huge +
                   "\" file\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        std::string err;
        EXPECT_EQ(load(row.path, &err), 0);
        EXPECT_EQ(err, row.err);
        expectNothingLoaded();
    }
    int result = 1;
    std::string err = stderrOf([&] { result = interpreter.load(nullptr); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "Interpreter::load(): bad arguments\n");
}

// A loaded program's code ends with the closing ret0; its global code ran
// once; the thread binding is back as it was.
TEST_F(InterpreterLoadTest, ALoadCompilesClosesAndRunsTheGlobalCodeOnce) {
    const std::string script = files.write("ok.ovs",
                                           "int counter = 41;\n"
                                           "counter++;\n"
                                           "log.message(\"global code\\n\");\n"
                                           "int main() { return counter; }\n");
    int result = 0;
    std::string out = stdoutOf([&] { EXPECT_EQ(stderrOf([&] { result = interpreter.load(script.c_str()); }), ""); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "global code\n");
    ASSERT_GT(interpreter.code.size(), 0);
    EXPECT_NE(interpreter.globalNameSpace, nullptr);
    EXPECT_EQ(interpreter.stack.getTop(), -1);
    EXPECT_EQ(interpreter.gotoFixups.size(), 0);
    EXPECT_EQ(Interpreter::current(), nullptr);
    EXPECT_EQ(interpreter.getContextTop(), -1);
    Variable value;
    interpreter.runFunctionByName(value, "main");
    EXPECT_EQ(describeScalar(value), "42");
}

// Defines, pragmas and include directories set before the load survive it;
// what the script defined, and __VERSION__, end with it.
TEST_F(InterpreterLoadTest, ScriptDefinesEndWithTheLoadCommandLineDefinesStay) {
    const std::string script = files.write("defines.ovs",
                                           "#define FROM_SCRIPT 1\n"
                                           "#pragma from_script\n"
                                           "#ifdef FROM_LINE\n"
                                           "string seen = \"line\";\n"
                                           "#else\n"
                                           "string seen = \"none\";\n"
                                           "#endif\n"
                                           "string version = __VERSION__;\n"
                                           "int main() { return 0; }\n");
    interpreter.setDefine("FROM_LINE");
    interpreter.addIncludePath("some/dir");
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        std::string err;
        ASSERT_EQ(load(script, &err), 1) << err;
        EXPECT_STREQ(interpreter.getVariable("seen").getStringSafe(), "line");
        EXPECT_STREQ(interpreter.getVariable("version").getStringSafe(), "2.90");
        EXPECT_TRUE(interpreter.parser.isDefined("FROM_LINE"));
        EXPECT_FALSE(interpreter.parser.isDefined("FROM_SCRIPT"));
        EXPECT_FALSE(interpreter.parser.isDefined("__VERSION__"));
        EXPECT_FALSE(interpreter.parser.isPragma("from_script"));
        ASSERT_EQ(interpreter.parser.getNumIncludePaths(), 1);
        EXPECT_STREQ(interpreter.parser.getIncludePath(0), "some/dir/");
        EXPECT_EQ(interpreter.parser.getFiles().size(), 0);
    }
    // A failed load restores them as well.
    std::string err;
    EXPECT_EQ(load(files.write("bad.ovs", "#define FROM_SCRIPT 1\nint x = ;\n"), &err), 0);
    EXPECT_FALSE(interpreter.parser.isDefined("FROM_SCRIPT"));
    EXPECT_TRUE(interpreter.parser.isDefined("FROM_LINE"));
}

// Compile errors name the failing line and its place; errors of the global
// code are the message alone. Either way nothing stays loaded.
TEST_F(InterpreterLoadTest, ErrorsWhileCompilingShowTheLineErrorsWhileRunningOnlyTheMessage) {
    // The compiler's own wording after its name is its business: the rows
    // hold the start of the report, up to the failing token.
    struct Row {
        const char *name;
        const char *text;
        std::string err;
    };
    const Row rows[] = {
        {"compile.ovs", "int a = 1;\nint b = a + missing;\nint main() { return 0; }\n",
         "int b = a + missing;\n" + files.path("compile.ovs") +
             ":2: Interpreter::parse_expression(): unknown token \"missing\""},
        {"label.ovs", "int main() { return 0; }\ngoto nowhere;\n", "Interpreter::load(): can't find \"nowhere\" label\n"},
        {"run.ovs", "int a = 1;\nlog.message(\"ran\\n\");\nlog.message(getArg(a));\nint main() { return 0; }\n",
         "get_arg(): bad argument number\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string err;
        const std::string path = files.write(row.name, row.text);
        const std::string out = stdoutOf([&] { EXPECT_EQ(load(path, &err), 0); });
        EXPECT_EQ(out, std::string(row.name) == "run.ovs" ? "ran\n" : "");
        EXPECT_EQ(err.substr(0, row.err.size()), row.err);
        EXPECT_EQ(err.back(), '\n');
        EXPECT_EQ(err.find('\n'), row.err.find('\n')) << "one line of source at most";
        expectNothingLoaded();
    }
}

// A second load replaces the first program: its names are gone.
TEST_F(InterpreterLoadTest, ASecondLoadDropsTheFirstProgram) {
    std::string err;
    ASSERT_EQ(load(files.write("first.ovs", "int onlyFirst = 1;\nint main() { return onlyFirst; }\n"), &err), 1) << err;
    ASSERT_EQ(load(files.write("second.ovs", "int onlySecond = 2;\nint main() { return onlySecond; }\n"), &err), 1)
        << err;
    EXPECT_EQ(interpreter.isVariable("onlySecond"), 1);
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(interpreter.isVariable("onlyFirst"), 0); }), "");
    Variable value;
    interpreter.runFunctionByName(value, "main");
    EXPECT_EQ(describeScalar(value), "2");
}

}  // namespace
}  // namespace Orvanel

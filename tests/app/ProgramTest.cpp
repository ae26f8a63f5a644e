// The standalone program in process: the option walk, the usage and version
// texts, and whole runs from the argument list to the exit code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "script/runtime/Interpreter.h"
#include "script/runtime/Program.h"
#include "script/runtime/StandaloneLibrary.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {
namespace {

using ScriptFilesTest::ScriptFiles;
using ScriptTest::stderrOf;
using ScriptTest::stdoutOf;

Vector<String> argumentsOf(const std::vector<std::string> &words) {
    Vector<String> arguments;
    for (const std::string &word : words) arguments.append(String(word.c_str()));
    return arguments;
}

std::vector<std::string> wordsOf(const Vector<String> &list) {
    std::vector<std::string> words;
    for (const String &text : list) words.push_back(text.get());
    return words;
}

// Builds the whole usage text for an exact comparison. The version comes from getVersionString(),
// so the text stays right when the build changes. An empty program name leaves two blanks after
// "Run script:".
std::string usageFor(const std::string &program) {
    return "OrvanelScript standalone interpreter\nVersion: " + std::string(getVersionString().get()) +
           "\n\nRun script: " + program +
           " script.ovs\n\nCommand line options:\n  -define  <value>    pass an external definition (#DEFINE) to "
           "the script interpreter\n";
}

// True when text has the shape: '9' a digit, 'f' a lowercase hex digit,
// 'A' an uppercase and 'a' a lowercase letter, '*' one or more non-blanks up
// to the next pattern character, anything else itself.
bool hasShape(const std::string &text, const std::string &shape) {
    size_t t = 0;
    for (size_t s = 0; s < shape.size(); s++) {
        const char c = shape[s];
        if (c == '*') {
            const char stop = s + 1 < shape.size() ? shape[s + 1] : ' ';
            const size_t start = t;
            while (t < text.size() && text[t] != ' ' && text[t] != stop) t++;
            // A star that took nothing fails the match: "1..3.4" is refused at the second star.
            if (t == start) return false;
            continue;
        }
        if (t >= text.size()) return false;
        const char x = text[t++];
        // The casts matter: the ctype functions take an unsigned char value or EOF, and a plain
        // char may be negative.
        const bool fits = c == '9'   ? isdigit(static_cast<unsigned char>(x))
                          : c == 'f' ? isdigit(static_cast<unsigned char>(x)) || (x >= 'a' && x <= 'f')
                          : c == 'A' ? isupper(static_cast<unsigned char>(x))
                          : c == 'a' ? islower(static_cast<unsigned char>(x))
                                     : x == c;
        if (!fits) return false;
    }
    return t == text.size();
}

TEST(ProgramTest, VersionTextIsFourNumbersARevisionAndTheBuildDate) {
    const std::string version = getVersionString().get();
    // The branch name may hold '-' itself: the revision is its last 8 characters.
    const size_t numbersEnd = version.find(' ');
    // When there is no first blank, numbersEnd + 1 wraps to 0, this search finds nothing either,
    // and the assertion below stops the test before substr uses the positions.
    const size_t revisionEnd = version.find(' ', numbersEnd + 1);
    ASSERT_NE(revisionEnd, std::string::npos) << version;
    const std::string numbers = version.substr(0, numbersEnd);
    const std::string revision = version.substr(numbersEnd + 1, revisionEnd - numbersEnd - 1);
    const std::string date = version.substr(revisionEnd + 1);
    // '*' accepts any non-blank, so the shape alone would pass "a.b.c.d"; the second test limits
    // the text to digits and dots.
    EXPECT_TRUE(hasShape(numbers, "*.*.*.*") && numbers.find_first_not_of("0123456789.") == std::string::npos)
        << numbers;
    // More than 8 characters leaves at least one for the branch name, and keeps size() - 8 from
    // wrapping below zero.
    ASSERT_GT(revision.size(), 8u) << revision;
    EXPECT_TRUE(hasShape(revision.substr(revision.size() - 8), "-fffffff")) << revision;
    EXPECT_TRUE(hasShape(date, "Aaa 99 9999 99:99:99")) << date;
    const std::string month = date.substr(0, 3);
    // Capitals stand in this list only where a month begins. Together with the upper, lower, lower
    // shape checked above, a hit cannot straddle two names, as "anF" would.
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(month), std::string::npos) << month;
    EXPECT_EQ(stdoutOf([] { printVersion(); }), version + "\n");
}

// Each row: the command line, what the walk decides, what it prints, and
// the state it leaves: defines, include directories and script arguments.
TEST(ProgramTest, OptionWalkAppliesOptionsInOrderAndPassesTheRestToTheScript) {
    struct Row {
        std::vector<std::string> line;
        ProgramOptions result;
        const char *printed;  // "usage", "version" or ""
        std::vector<std::string> defined;
        std::vector<std::string> includes;
        std::vector<std::string> scriptArgs;
    };
    // One, two or three dashes introduce an option. An option that needs a value but is the last
    // word goes to the script, as "-include_path" does in the fourth row. Backslashes in script
    // arguments become slashes, and an include directory gets a closing slash unless it has one.
    // Help and version end the walk: "X" before "--help" is defined, "Y" after it is not, and
    // "tail" after "---v" is not passed on. Names must match whole, so "-vv" and "-helpme" go to
    // the script.
    const Row rows[] = {
        {{"orv", "script.ovs", "-define", "DEBUG", "-include_path", "lib", "a", "b"},
         ProgramOptions::RUN, "", {"DEBUG"}, {"lib/"}, {"script.ovs", "a", "b"}},
        {{"orv", "-define", "FOO"}, ProgramOptions::RUN, "", {"FOO"}, {}, {}},
        {{"orv", "s.ovs", "-x", "--", "-", "---define"}, ProgramOptions::RUN, "", {}, {}, {"s.ovs", "-x", "--", "-", "---define"}},
        {{"orv", "s.ovs", "-include_path"}, ProgramOptions::RUN, "", {}, {}, {"s.ovs", "-include_path"}},
        {{"orv", "dir\\script.ovs", "a\\b\\c"}, ProgramOptions::RUN, "", {}, {}, {"dir/script.ovs", "a/b/c"}},
        {{"orv", "s.ovs", "--define", "A", "---include_path", "inc/"}, ProgramOptions::RUN, "", {"A"}, {"inc/"}, {"s.ovs"}},
        {{"orv", "-define", "X", "--help", "-define", "Y"}, ProgramOptions::USAGE, "usage", {"X"}, {}, {}},
        {{"orv", "s.ovs", "-h"}, ProgramOptions::USAGE, "usage", {}, {}, {"s.ovs"}},
        {{"orv", "s.ovs", "-include_path", "p", "---v", "tail"}, ProgramOptions::VERSION, "version", {}, {"p/"}, {"s.ovs"}},
        {{"orv", "--version"}, ProgramOptions::VERSION, "version", {}, {}, {}},
        {{"orv", "s.ovs", "-vv", "-helpme"}, ProgramOptions::RUN, "", {}, {}, {"s.ovs", "-vv", "-helpme"}},
    };
    for (const Row &row : rows) {
        std::string trace;
        for (const std::string &word : row.line) trace += word + " ";
        SCOPED_TRACE(trace);
        // A fresh interpreter per row keeps the defines and include directories of one row out of
        // the next.
        Interpreter interpreter;
        Vector<String> scriptArgs;
        ProgramOptions result = ProgramOptions::RUN;
        std::string out = stdoutOf([&] { result = applyOptions(interpreter, argumentsOf(row.line), scriptArgs); });
        EXPECT_EQ(static_cast<int>(result), static_cast<int>(row.result));
        std::string expected = std::string(row.printed) == "usage"     ? usageFor("orv")
                               : std::string(row.printed) == "version" ? std::string(getVersionString().get()) + "\n"
                                                                       : "";
        EXPECT_EQ(out, expected);
        for (const std::string &name : row.defined) EXPECT_TRUE(interpreter.parser.isDefined(name.c_str())) << name;
        // Only the row with "--help" before "-define Y" can fail this: it shows that the walk
        // stopped there.
        EXPECT_FALSE(interpreter.parser.isDefined("Y"));
        std::vector<std::string> includes;
        for (int i = 0; i < interpreter.parser.getNumIncludePaths(); i++)
            includes.push_back(interpreter.parser.getIncludePath(i));
        EXPECT_EQ(includes, row.includes);
        EXPECT_EQ(wordsOf(scriptArgs), row.scriptArgs);
    }
}

// stderr is compared whole, so the pair of equal defines must give exactly one report.
TEST(ProgramTest, ARepeatedDefineIsReportedAndKeepsOneDefinition) {
    Interpreter interpreter;
    Vector<String> scriptArgs;
    std::string err = stderrOf([&] {
        applyOptions(interpreter, argumentsOf({"orv", "s.ovs", "-define", "TWICE", "-define", "TWICE"}), scriptArgs);
    });
    EXPECT_EQ(err, "Parser::setDefine(): \"TWICE\" is already defined\n");
    EXPECT_TRUE(interpreter.parser.isDefined("TWICE"));
}

// Whole runs: what they print and the exit code the process would return.
struct RunResult {
    int code;
    std::string out;
    std::string err;
};

RunResult runWith(const std::vector<std::string> &line) {
    // argv needs writable char pointers. The copy provides them, stays alive through the call and
    // leaves the caller's row untouched.
    std::vector<std::string> words = line;
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    RunResult result{};
    result.out = stdoutOf([&] {
        // The captures are nested so that one run feeds both: stderr is taken inside, stdout
        // around it.
        result.err = stderrOf([&] { result.code = runProgram(static_cast<int>(argv.size()), argv.data()); });
    });
    return result;
}

TEST(ProgramTest, WithoutArgumentsTheUsageNamesTheProgramAsTyped) {
    for (const char *program : {"orvanel", "./build/orvanel", ""}) {
        SCOPED_TRACE(program);
        RunResult run = runWith({program});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, usageFor(program));
        EXPECT_EQ(run.err, "");
    }
    // Not even a program name.
    RunResult run{};
    // With a count of 0 there is no argv[0] to read, and argv is null; the usage appears with an
    // empty name.
    run.out = stdoutOf([&] { run.code = runProgram(0, nullptr); });
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, usageFor(""));
}

TEST(ProgramTest, RunsFromArgumentsToExitCode) {
    ScriptFiles files;
    // The first message appears only when FROM_LINE reached the parser before the script was
    // preprocessed. The result 300 lies above 255: a shell would see only its low byte, 44, so the
    // test checks the int that runProgram returns.
    const std::string script = files.write("main.ovs",
                                           "int main() {\n"
                                           "#ifdef FROM_LINE\n"
                                           "    log.message(\"defined\\n\");\n"
                                           "#endif\n"
                                           "    log.message(\"%d %s %s\\n\", getNumArgs(), getArg(0), getArg(1));\n"
                                           "    return 300;\n"
                                           "}\n");
    struct Row {
        std::vector<std::string> line;
        int code;
        std::string out;
        std::string err;
    };
    // The first row leaves two arguments, the script itself and "x/y"; the define and its value
    // are not counted. "--help" ends with code 0 and no script output. Without a script, the load
    // is tried with the first word after the program name, here "-define", and fails with code 1.
    const Row rows[] = {
        {{"orv", script, "x\\y", "-define", "FROM_LINE"}, 300, "defined\n2 " + script + " x/y\n", ""},
        {{"orv", script, "-z"}, 300, "2 " + script + " -z\n", ""},
        {{"orv", script, "--help"}, 0, usageFor("orv"), ""},
        {{"orv", "-define", "FOO"}, 1, "", "Interpreter::load(): can't open \"-define\" file\n"},
        {{"orv", files.path("missing.ovs")}, 1, "",
         "Interpreter::load(): can't open \"" + files.path("missing.ovs") + "\" file\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line[1]);
        RunResult run = runWith(row.line);
        EXPECT_EQ(run.code, row.code);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
    }
}

// getArg(-1) is the running program's file as the system names it, not
// the name it was started under.
TEST(ProgramTest, ProgramPathIsTheRunningProgramNotArgumentZero) {
    ScriptFiles files;
    const std::string script = files.write("path.ovs", "int main() { log.message(\"%s\\n\", getArg(-1)); return 0; }\n");
    char self[4096];
    // readlink writes no closing zero, so the length is kept and used to build the expected
    // string. A failure gives -1, which must not reach the cast to size_t below.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    // If getArg(-1) took its answer from argv[0], this made-up name would appear in the output.
    RunResult run = runWith({"started-as-this", script});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, std::string(self, static_cast<size_t>(length)) + "\n");
    EXPECT_EQ(run.err, "");
}

// main's value goes through the int conversion; what cannot be converted,
// a missing main and a failing main give -1 with their messages.
TEST(ProgramTest, ExitCodeIsMainsValueAsAnInt) {
    struct Row {
        const char *body;
        int code;
        const char *err;
    };
    // Floats are cut toward zero, so -3.9 gives -3 and not -4. 4294967298 is 2^32 + 2 and keeps
    // its low 32 bits, giving 2. The rows with -1 need their messages compared as well, because -1
    // could also be a value that main returned. The last script loads but has no main, and both
    // the lookup and the call report.
    const Row rows[] = {
        {"int main() { return 42; }", 42, ""},
        {"int main() { return -3; }", -3, ""},
        {"float main() { return 3.9; }", 3, ""},
        {"float main() { return -3.9; }", -3, ""},
        {"string main() { return \"abc\"; }", 3, ""},
        {"int main() { return 4294967298L; }", 2, ""},
        {"int main() { return vec3(1, 2, 3); }", -1, "Variable::getIntSafe(): can't convert vec3 to int\n"},
        {"int main() { return getArg(9); }", -1, "get_arg(): bad argument number\n"},
        {"int helper() { return 0; }", -1,
         "Interpreter::getFunctionID(): can't find \"main\" function with 0 arguments\n"
         "Interpreter::runFunction(): bad function id 0\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body);
        ScriptFiles files;
        const std::string script = files.write("exit.ovs", std::string(row.body) + "\n");
        RunResult run = runWith({"orv", script});
        EXPECT_EQ(run.code, row.code);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, row.err);
    }
}

}  // namespace
}  // namespace Orvanel

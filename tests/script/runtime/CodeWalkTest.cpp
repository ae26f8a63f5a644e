// Walking compiled code with the operand-count table must land exactly on
// the instructions the machine executes: every word the walk meets as an
// operation is a known operation, the walk ends at the last word, and every
// address operand names the start of an instruction (or the end of the code).
// The code comes from every end-to-end script, compiled as written and with
// the optimizer switched off, so the statement and expression compilers and
// the optimizer's rewrites are all covered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/StandaloneLibrary.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {
namespace {

std::vector<std::string> endToEndScripts() {
    std::vector<std::string> scripts;
    const char *data = getenv("ORVANEL_TEST_DATA");
    if (!data) return scripts;
    const std::filesystem::path root = std::filesystem::path(data).parent_path() / "scripts";
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".ovs") scripts.push_back(it->path().string());
    }
    return scripts;
}

// The problems of one code vector, empty when the walk is clean.
std::string walkProblems(const Vector<int> &code) {
    std::set<int> starts;
    std::vector<std::pair<int, int>> targets;  // (instruction address, target)
    int position = 0;
    while (position < code.size()) {
        const int op = opcodeOf(code[position]);
        if (!isOpcode(op)) return "unknown operation " + std::to_string(code[position]) + " at " +
                                  std::to_string(position);
        starts.insert(position);
        if (position + instructionSize(op) > code.size())
            return std::string(opcodeName(op)) + " at " + std::to_string(position) + " runs past the end";
        for (int i = 0; i < operandCount(op); i++) {
            if (operandKind(op, i) == OPERAND_ADDRESS) targets.emplace_back(position, code[position + 1 + i]);
        }
        position += instructionSize(op);
    }
    for (const auto &[at, target] : targets) {
        if (target != code.size() && !starts.count(target))
            return std::string(opcodeName(opcodeOf(code[at]))) + " at " + std::to_string(at) +
                   " jumps off the instruction starts (" + std::to_string(target) + ")";
    }
    return "";
}

// The walk itself must see the faults it is there to catch.
TEST(CodeWalk, FindsBadOperationsTruncatedInstructionsAndMisplacedTargets) {
    struct Row {
        std::vector<int> words;
        const char *problem;  // start of the expected problem, "" when clean
    };
    const Row rows[] = {
        {{OP_NOP, OP_JMP, 3, OP_RET0}, ""},
        {{OP_NOP, OP_JMP, 3}, ""},  // the end of the code is a valid target
        {{OP_NOP, OP_JMP, 4}, "jmp at 1 jumps off the instruction starts"},
        {{OP_NOP, 200}, "unknown operation 200 at 1"},
        {{OP_NOP, OP_JMP}, "jmp at 1 runs past the end"},
        {{OP_JMP, 1, OP_RET0}, "jmp at 0 jumps off the instruction starts"},
    };
    for (const Row &row : rows) {
        Vector<int> code;
        for (int word : row.words) code.append(word);
        const std::string problem = walkProblems(code);
        EXPECT_EQ(problem.substr(0, strlen(row.problem)), row.problem) << problem;
        if (!*row.problem) {
            EXPECT_EQ(problem, "");
        }
    }
}

TEST(CodeWalk, EveryCompiledScriptWalksOntoInstructionStarts) {
    const std::vector<std::string> scripts = endToEndScripts();
    ASSERT_FALSE(scripts.empty()) << "no end-to-end scripts found";
    int walked = 0;
    for (const std::string &script : scripts) {
        for (const bool optimize : {true, false}) {
            Interpreter interpreter;
            registerStandaloneLibrary(&interpreter);
            if (!optimize) interpreter.parser.addPragma("no_optimize");
            int loaded = 0;
            // Scripts that test failing loads print their message; their code is gone.
            ScriptTest::stderrOf([&] { ScriptTest::stdoutOf([&] { loaded = interpreter.load(script.c_str()); }); });
            if (!loaded) continue;
            walked++;
            EXPECT_EQ(walkProblems(interpreter.code), "") << script << (optimize ? "" : " (no_optimize)");
        }
    }
    EXPECT_GT(walked, 0);
}

}  // namespace
}  // namespace Orvanel

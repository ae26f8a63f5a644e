// The check that restored code passes before it may run: the walk with the
// operand-count table and the operands against the Interpreter's tables.
// Each row is a small program with one fault (or none) that the check must
// name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/compiler/NameSpace.h"
#include "script/runtime/CodeCheck.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"

namespace Orvanel {
namespace {

struct Row {
    std::vector<int> code;
    const char *problem;  // "" when the program is sound
};

TEST(StateCacheCodeCheck, EveryOperandAndTargetMustNameSomethingThatExists) {
    Interpreter interpreter;
    interpreter.enterContext();
    interpreter.globalNameSpace = new NameSpace(nullptr, nullptr);
    NameSpace *global = interpreter.globalNameSpace;
    const int variable = global->addVariable(Variable::INT, -1, "v");
    Variable one;
    one.setInt(1);
    interpreter.internConstant(one);
    const int numExtern = interpreter.externFunctions.size();
    const int badVariable = NameSpace::makeID(5, global->id);
    const int badScopeVariable = NameSpace::makeID(0, 77);
    const Row rows[] = {
        {{OP_PUSHCONST, 0, OP_PUSHVAR, variable, OP_RET0}, ""},
        {{OP_NOP, OP_JMP, 3, OP_RET0}, ""},
        {{OP_JMP, 1, OP_RET0}, "jmp at 0 has a bad operand 1"},
        {{OP_JMP, 3}, "jmp at 0 has a bad operand 3"},
        {{OP_NOP, 220}, "unknown operation 220 at 1"},
        {{OP_NOP | 0x100, OP_RET0}, "unknown operation 256 at 0"},
        {{OP_NOP, OP_JMP}, "jmp at 1 runs past the end"},
        {{OP_NOP, OP_NOP}, "nop at 1 ends the code"},
        {{OP_PUSHCONST, 1, OP_RET0}, "pushconst at 0 has a bad operand 1"},
        {{OP_PUSHCONST, -1, OP_RET0}, "pushconst at 0 has a bad operand -1"},
        {{OP_PUSHVAR, badVariable, OP_RET0}, "pushvar at 0 has a bad operand"},
        {{OP_PUSHVAR, badScopeVariable, OP_RET0}, "pushvar at 0 has a bad operand"},
        {{OP_CALLEF, numExtern - 1, OP_RET0}, ""},
        {{OP_CALLEF, numExtern, OP_RET0}, "callef at 0 has a bad operand"},
        {{OP_CALLF, NameSpace::makeID(0, global->id), OP_RET0}, "callf at 0 has a bad operand"},
        {{OP_NEWARRAY, NameSpace::makeID(0, global->id), OP_RET0}, "newarray at 0 has a bad operand"},
    };
    for (const Row &row : rows) {
        interpreter.code.clear();
        for (int word : row.code) interpreter.code.append(word);
        const std::string problem = CodeCheck::check(&interpreter).get();
        EXPECT_EQ(problem.substr(0, strlen(row.problem)), row.problem);
        if (!*row.problem) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem, "");
        }
    }
    // Stored addresses outside the instruction starts are refused as well.
    interpreter.code.clear();
    for (int word : std::vector<int>{OP_NOP, OP_JMP, 3, OP_RET0}) interpreter.code.append(word);
    interpreter.labels.append(String("here"))->value = 2;
    EXPECT_STREQ(CodeCheck::check(&interpreter).get(), "bad label address");
    interpreter.labels.clear();
    interpreter.leaveContext();
}

}  // namespace
}  // namespace Orvanel

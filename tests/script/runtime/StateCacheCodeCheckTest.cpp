// The check that restored code passes before it may run: the walk with the
// operand-count table and the operands against the Interpreter's tables.
// Each row is a small program with one fault (or none) that the check must
// name.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/CodeCheck.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/StandaloneLibrary.h"
#include "script/runtime/UserClass.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/runtime/support/StateCacheSupport.h"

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
    // A class whose body holds one variable and two arrays: its index 1
    // names an array only, which a member store would write as a variable.
    const int klass = global->addClass("Holder");
    NameSpace *body = new NameSpace(global, "Holder");
    const int member = body->addVariable(Variable::INT, -1, "n");
    body->addArray(Variable::INT, -1, "a");
    body->addArray(Variable::INT, -1, "b");
    const int arrayOnly = NameSpace::makeID(1, body->id);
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
        {{OP_STOREREAD, klass, member, OP_STOREMEMBER, klass, member, OP_RET0}, ""},
        {{OP_STOREREAD, klass, arrayOnly, OP_RET0}, "storeread at 0 has a bad operand"},
        {{OP_STOREMEMBER, klass, arrayOnly, OP_RET0}, "storemember at 0 has a bad operand"},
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

// Counted loops of every fused step form, each body one compound
// assignment (the form the machine may spin): `edge` a double, so that the
// first loop's step takes the test it was made from.
constexpr const char *LOOPS = R"(
double edge = 4.5;
int count = 3;
int low = 1;
int main() {
    double sum = 0;
    for (int i = 0; i < edge; i++) sum += i;
    for (int j = 0; j <= count; j++) sum += j;
    for (int k = 5; k > 0; k--) sum += k;
    for (int m = 3; m >= 0; m--) sum += m;
    for (int n = 0; n < 4; n++) sum += n;
    for (int r = 0; r <= 2; r++) sum += r;
    for (int s = count; s > low; s--) sum += s;
    for (int t = count; t >= low; t--) sum += t;
    log.message("%g\n", sum);
    return sum;
}
)";

// One changed word of the loop around the fused step at `step`: its test
// at `test` (the body less six words) and the exit jump after the test.
struct Tamper {
    const char *what;
    std::function<void(std::vector<int> &code, int step, int test)> change;
};

// The fused step of the same direction and bound form with the other relation.
int otherFusedStep(int op) {
    const FusedStep *own = std::find_if(std::begin(FUSED_STEPS), std::end(FUSED_STEPS),
                                        [op](const FusedStep &form) { return form.fused == op; });
    for (const FusedStep &form : FUSED_STEPS)
        if (form.fused != op && form.step == own->step && operandKind(form.fused, 1) == operandKind(op, 1))
            return form.fused;
    return -1;
}

// A compare-and-jump of the same operand form that no loop test is.
int otherTest(int test) { return operandKind(test, 1) == OPERAND_VARIABLE ? OP_JEQVV : OP_JEQVC; }

TEST(StateCacheCodeCheck, AFusedLoopStepMustFindItsOwnTestAndExitBeforeItsBody) {
    ScriptFilesTest::ScriptFiles files;
    const std::string script = files.write("loops.ovs", LOOPS);
    Interpreter compiler;
    registerStandaloneLibrary(&compiler);
    int loaded = 0;
    ScriptTest::stdoutOf([&] { ScriptTest::stderrOf([&] { loaded = compiler.load(script.c_str()); }); });
    ASSERT_EQ(loaded, 1);
    Blob saved;
    ASSERT_EQ(compiler.save_state(&saved), 1);
    const std::vector<uint8_t> state = StateCacheTest::bytesOf(saved);
    const std::vector<int> code(compiler.code.get(), compiler.code.get() + compiler.code.size());
    // The code section's words, little-endian as the state was written.
    const std::vector<uint8_t> codeBytes(reinterpret_cast<const uint8_t *>(code.data()),
                                         reinterpret_cast<const uint8_t *>(code.data() + code.size()));
    const auto found = std::search(state.begin(), state.end(), codeBytes.begin(), codeBytes.end());
    ASSERT_NE(found, state.end());
    const size_t codeOffset = static_cast<size_t>(found - state.begin());

    std::vector<int> steps;
    std::set<int> forms;
    for (int at = 0; at < static_cast<int>(code.size()); at += instructionSize(code[at])) {
        if (fusedStepTest(code[at]) < 0) continue;
        steps.push_back(at);
        forms.insert(code[at]);
    }
    ASSERT_EQ(forms.size(), std::size(FUSED_STEPS)) << "the loops compile to every fused step";

    // Another bound of the same kind: `sum` (the body's target, no loop's
    // counter or bound) or another constant.
    const int sum = code[code[steps[0] + 3] + 1];
    const auto other = [sum](int op, int bound) {
        return operandKind(op, 1) == OPERAND_VARIABLE ? sum : bound == 0 ? 1 : 0;
    };
    const Tamper tampers[] = {
        {"body at 0", [](std::vector<int> &c, int step, int) { c[step + 3] = 0; }},
        {"body one instruction on",
         [](std::vector<int> &c, int step, int) { c[step + 3] += instructionSize(c[c[step + 3]]); }},
        {"step counter", [&](std::vector<int> &c, int step, int) { c[step + 1] = sum; }},
        {"step bound", [&](std::vector<int> &c, int step, int) { c[step + 2] = other(c[step], c[step + 2]); }},
        {"step relation", [](std::vector<int> &c, int step, int) { c[step] = otherFusedStep(c[step]); }},
        {"test counter", [&](std::vector<int> &c, int, int test) { c[test + 1] = sum; }},
        {"test bound", [&](std::vector<int> &c, int, int test) { c[test + 2] = other(c[test], c[test + 2]); }},
        {"test relation", [](std::vector<int> &c, int, int test) { c[test] = otherTest(c[test]); }},
        {"test target", [](std::vector<int> &c, int step, int test) { c[test + 3] = step; }},
        {"exit jump", [](std::vector<int> &c, int, int test) { c[test + 4] = OP_JNZ; }},
        {"exit target", [](std::vector<int> &c, int, int test) { c[test + 5] = test; }},
    };

    Interpreter interpreter;
    registerStandaloneLibrary(&interpreter);
    for (const int step : steps) {
        for (const Tamper &tamper : tampers) {
            std::vector<int> changed = code;
            tamper.change(changed, step, code[step + 3] - FUSED_TEST_WORDS);
            ASSERT_NE(changed, code) << tamper.what;
            std::vector<uint8_t> bytes = state;
            std::copy_n(reinterpret_cast<const uint8_t *>(changed.data()), codeBytes.size(),
                        bytes.begin() + static_cast<long>(codeOffset));
            Blob blob;
            StateCacheTest::fill(blob, bytes, Stream::STREAM_LSB);
            int result = -1;
            const std::string err = ScriptTest::stderrOf([&] { result = interpreter.restore_state(&blob); });
            EXPECT_EQ(result, 0) << tamper.what << " of " << opcodeName(code[step]) << " at " << step;
            EXPECT_EQ(err, "Interpreter::restore_state(): bad code: " + std::string(opcodeName(changed[step])) + " at " +
                               std::to_string(step) + " has no matching loop test\n")
                << tamper.what;
            EXPECT_EQ(interpreter.code.size(), 0) << tamper.what;
        }
    }
    // Untouched, the state restores and runs as compiled.
    const std::string cache = files.write("loops.cache", std::string(8, '\0') + std::string(state.begin(), state.end()));
    const StateCacheTest::ScriptRun run = StateCacheTest::runScript(interpreter, nullptr, cache.c_str());
    EXPECT_EQ(run.loaded, 1) << run.err;
    EXPECT_EQ(run.out, "57\n");
    EXPECT_EQ(run.exitCode, 57);
}

// A virtual call runs the override its class names for the function, by
// symbol id alone: an id that names no function is refused.
TEST(StateCacheCodeCheck, AnOverrideMustNameAFunction) {
    ScriptFilesTest::ScriptFiles files;
    const std::string script = files.write("virtual.ovs", R"(
class Base {
    virtual int get() { return 1; }
};
class Derived : Base {
    int get() { return 2; }
};
int main() {
    Base b = new Derived();
    return b.get();
}
)");
    Interpreter interpreter;
    registerStandaloneLibrary(&interpreter);
    const StateCacheTest::ScriptRun run = StateCacheTest::runScript(interpreter, script.c_str(), nullptr);
    ASSERT_EQ(run.exitCode, 2) << run.err;
    ASSERT_STREQ(CodeCheck::check(&interpreter).get(), "");
    UserClass *derived = nullptr;
    for (UserClass *record : interpreter.userClasses)
        if (record && record->overrides.size()) derived = record;
    ASSERT_NE(derived, nullptr);
    int overridden = 0;
    for (const auto &override : derived->overrides) overridden = override.key;
    auto *entry = derived->overrides.find(overridden);
    const int own = entry->value;
    const int scope = NameSpace::scopeOf(own);
    const int numFunctions = interpreter.nameSpaces[scope]->functions.size();
    for (const int bad : {NameSpace::makeID(numFunctions, scope), NameSpace::makeID(0, interpreter.nameSpaces.size()), -1}) {
        entry->value = bad;
        EXPECT_STREQ(CodeCheck::check(&interpreter).get(), "bad override function") << bad;
    }
    entry->value = own;
}

}  // namespace
}  // namespace Orvanel

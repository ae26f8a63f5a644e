// The code of every end-to-end script, compiled as written and with the
// optimizer switched off, must pass the check a restored program passes:
// the walk with the operand-count table lands exactly on the instructions
// the machine executes, and every operand and stored code address names
// something that exists. This covers the statement, expression and class
// compilers and the optimizer's rewrites with real programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/runtime/CodeCheck.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel {
namespace {

TEST(CodeWalk, EveryCompiledScriptPassesTheCodeCheck) {
    const std::vector<std::string> scripts = ScriptTest::endToEndScripts();
    ASSERT_FALSE(scripts.empty()) << "no end-to-end scripts found";
    int checked = 0;
    for (const std::string &script : scripts) {
        for (const bool optimize : {true, false}) {
            Interpreter interpreter;
            registerStandaloneLibrary(&interpreter);
            if (!optimize) interpreter.parser.addPragma("no_optimize");
            int loaded = 0;
            // Scripts that test failing loads print their message; their code is gone.
            ScriptTest::stderrOf([&] { ScriptTest::stdoutOf([&] { loaded = interpreter.load(script.c_str()); }); });
            if (!loaded) continue;
            checked++;
            EXPECT_EQ(std::string(CodeCheck::check(&interpreter).get()), "")
                << script << (optimize ? "" : " (no_optimize)");
        }
    }
    // Most scripts load; only those testing load errors do not.
    EXPECT_GT(checked, static_cast<int>(scripts.size()));
}

}  // namespace
}  // namespace Orvanel

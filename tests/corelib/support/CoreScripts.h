#pragma once
// Runs whole scripts against a fresh Interpreter with the core library, in
// a scratch directory of their own (tests of one file run in parallel).
#include <string>

#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"
#include "tests/script/runtime/support/ScriptFiles.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace CoreScriptsTest {

using namespace Orvanel;

class CoreScripts {
public:
    // main's result ("5", "'text'" ...), or everything printed when the load
    // or the run fails; a new Interpreter each time.
    std::string run(const std::string &text) {
        Interpreter interpreter;
        const std::string path = files.write("main.ovs", text);
        std::string result;
        const std::string errors = ScriptTest::stderrOf([&] {
            if (!interpreter.load(path.c_str())) return;
            Variable value;
            interpreter.runFunctionByName(value, "main");
            result = ScriptTest::describeScalar(value);
        });
        return errors.empty() ? result : errors;
    }
    // The script text with main's body; the helpers below are in scope.
    std::string runMain(const std::string &body) { return run(HELPERS + "\nstring main() {\n" + body + "\n}\n"); }

    // A path in the scratch directory.
    std::string path(const std::string &name) const { return files.path(name); }

    ScriptFilesTest::ScriptFiles files;

private:
    // bytes(b): the whole content of a Blob as hex pairs, the position kept.
    inline static const std::string HELPERS =
        "string bytes(Blob b) { long at = b.tell(); string s = \"\"; b.seekSet(0);"
        " for (int c = b.getc(); c != -1; c = b.getc()) s += format(\"%02x\", c);"
        " b.seekSet(at); return s; }\n";
};

}  // namespace CoreScriptsTest

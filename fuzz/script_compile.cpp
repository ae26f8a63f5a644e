// Hostile script texts through the preprocessor and the compiler: defines
// and conditions, the compile with its gotos and scope checks, the optimiser
// and the class finish, as a load does them, but the global code is never
// run (a text may call anything a script can). A text must compile or fail
// with a thrown message; the compiler's own nesting limits (statements,
// expressions, conditions, macro depth and expansion work) keep slow texts
// bounded, and the fuzzer's timeout finds any that are not. The preprocessor
// settings go back after each text, as after a load.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "script/compiler/NameSpace.h"
#include "script/runtime/CodeCheck.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Optimizer.h"
#include "script/runtime/StandaloneLibrary.h"
#include "script/runtime/UserClass.h"

using Orvanel::Interpreter;

namespace {

void compile(Interpreter &interpreter, const char *text) {
    interpreter.globalNameSpace = new Orvanel::NameSpace(nullptr, nullptr);
    interpreter.globalNameSpace->addBuiltinConstants();
    interpreter.parse(text, interpreter.globalNameSpace);
    interpreter.braceDepth = 0;
    interpreter.compilePosition = -1;
    interpreter.emit(Orvanel::OP_RET0);
    for (auto &fixup : interpreter.gotoFixups) {
        const auto *label = interpreter.labels.find(fixup.value);
        if (!label) throw "missing label";
        interpreter.code[fixup.key] = label->value;
    }
    interpreter.gotoFixups.clear();
    for (int id = 0; id < interpreter.nameSpaces.size(); id++)
        if (interpreter.nameSpaces[id]) interpreter.nameSpaces[id]->check(0);
    if (!interpreter.parser.isPragma("no_optimize")) interpreter.optimizer->optimize(0);
    for (int id = 0; id < interpreter.userClasses.size(); id++)
        if (interpreter.userClasses[id]) interpreter.userClasses[id]->finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Interpreter *interpreter = [] {
        auto *made = new Interpreter();
        Orvanel::registerStandaloneLibrary(made);
        return made;
    }();
    const std::string source(reinterpret_cast<const char *>(data), size);
    interpreter->enterContext();
    Orvanel::Parser::Settings saved = interpreter->parser.getSettings();
    char *text = interpreter->parser.preprocessor(source.c_str(), "fuzz.ovs");
    if (text) {
        bool compiled = false;
        try {
            compile(*interpreter, text);
            compiled = true;
        } catch (const char *) {
            interpreter->gotoFixups.clear();
        }
        // A compiled program must pass the same walk a restored cache does.
        if (compiled && Orvanel::CodeCheck::check(interpreter).size() != 0) abort();
    }
    delete[] text;
    interpreter->parser.setSettings(std::move(saved));
    interpreter->clear();
    interpreter->leaveContext();
    return 0;
}

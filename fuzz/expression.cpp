// Hostile run-time expression texts: one expression, or a block in braces
// with a scope of its own (the first byte's low bit is the flag that lets a
// block see the global names). A compile fails with a printed message or
// adds a record; a constant one is read back without the machine. Nothing
// else is run: a text may call anything a script can. The Interpreter is
// cleared after each text, so records do not pile up.
#include <cstdint>
#include <string>

#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"

using Orvanel::Interpreter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Interpreter *interpreter = [] {
        auto *made = new Interpreter();
        Orvanel::registerStandaloneLibrary(made);
        return made;
    }();
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    int id = interpreter->addExpression(text.c_str(), data[0] & 1);
    if (id >= 0) {
        interpreter->setExpressionName(id, "fuzz");
        if (interpreter->expressions[id].constant >= 0) interpreter->runExpression(id);
        interpreter->removeExpression(id);
    }
    interpreter->clear();
    return 0;
}

// Hostile compiled-state caches: a cache file is input from disk. Its body
// goes to Interpreter::restore_state, which must refuse a damaged one with a
// message and leave the Interpreter cleared, or restore a program that
// passes the code check; never read or write out of bounds or allocate by
// an unchecked count. A restored program is not run.
#include <cstdint>
#include <cstdlib>

#include "core/Blob.h"
#include "script/runtime/CodeCheck.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"

using Orvanel::Interpreter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Interpreter *interpreter = [] {
        auto *made = new Interpreter();
        Orvanel::registerStandaloneLibrary(made);
        return made;
    }();
    Orvanel::Blob body;
    if (size) body.write(data, 1, size);
    body.seekSet(0);
    if (interpreter->restore_state(&body)) {
        if (Orvanel::CodeCheck::check(interpreter).size() != 0) abort();
    } else if (interpreter->globalNameSpace || interpreter->code.size() != 0) {
        abort();
    }
    interpreter->clear();
    return 0;
}

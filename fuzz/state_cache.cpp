// Hostile compiled-state caches: a cache file is input from disk. Its body
// goes to Interpreter::restore_state, which must refuse a damaged one with a
// message and leave the Interpreter cleared, or restore a program that
// passes the code check; never read or write out of bounds or allocate by
// an unchecked count.
//
// In the libFuzzer tree, where the machine counts the operations it
// dispatches (MachineBudget.h), a restored program then runs as the program
// runs one: loaded from the cache, which runs its global code, then main,
// then its destructors, each for at most STEPS operations. A code check
// that lets through code the machine cannot run safely shows there. Only
// programs whose native calls stay inside the process run: a hostile one
// could otherwise remove files, open sockets, start processes or end the
// fuzzer. Most mutations there spare the registrations' fingerprint, which
// every cache of this target shares. The other trees' replays run nothing,
// having no bound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Blob.h"
#include "script/runtime/CodeCheck.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"

#ifdef ORVANEL_STEP_BUDGET
#include <set>

#include "script/runtime/MachineBudget.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/Optimizer.h"
#endif

using Orvanel::Interpreter;

namespace {

// One Interpreter for the whole run, registered as the program registers its own.
Interpreter *fuzzedInterpreter() {
    static Interpreter *interpreter = [] {
        auto *made = new Interpreter();
        Orvanel::registerStandaloneLibrary(made);
        return made;
    }();
    return interpreter;
}

}  // namespace

#ifdef ORVANEL_STEP_BUDGET
namespace {

// Operations per run: every program of the corpus ends well within it,
// and a loop that never ends costs a few milliseconds.
constexpr int64_t STEPS = 200000;

// The native functions a run may reach: the built-ins without effects that
// the optimiser folds, and the log but its fatal entry. Extern classes, the
// calls by name and the method calls by value could reach any other.
bool staysInside(Interpreter *interpreter) {
    static const std::set<std::string> allowed = [] {
        std::set<std::string> names(Orvanel::Optimizer::PURE_FUNCTIONS,
                                    Orvanel::Optimizer::PURE_FUNCTIONS + Orvanel::Optimizer::NUM_PURE_FUNCTIONS);
        names.insert({"log.message", "log.warning", "log.error"});
        return names;
    }();
    const Orvanel::Vector<int> &code = interpreter->code;
    // The code check has walked the code: every step lands on an operation.
    for (int at = 0; at < code.size(); at += Orvanel::instructionSize(code[at])) {
        switch (code[at]) {
            case Orvanel::OP_CALLEF:
            case Orvanel::OP_CALLEFP:
                if (!allowed.count(interpreter->externFunctions[code[at + 1]].name.get())) return false;
                break;
            case Orvanel::OP_CALLFD:
            case Orvanel::OP_CALLFT:
            case Orvanel::OP_CALLECC:
            case Orvanel::OP_CALLECF:
            case Orvanel::OP_CALLECFP:
            case Orvanel::OP_CALLCCD:
            case Orvanel::OP_CALLCFD: return false;
            default: break;
        }
    }
    return true;
}

// Loads the body as a cache file (its header is not compared without a
// script), which runs the global code, then main; then clears the
// Interpreter, destructors and all. The file lives in the temporary folder
// for the load alone.
void runAsProgram(Interpreter *interpreter, const uint8_t *data, size_t size) {
    const char *folder = getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/state_cache_fuzz.XXXXXX";
    const int fd = mkstemp(path.data());
    FILE *file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!file) abort();
    const int32_t header[2] = {0, 0};
    if (fwrite(header, sizeof(header), 1, file) != 1 || (size && fwrite(data, size, 1, file) != 1)) abort();
    fclose(file);
    Orvanel::MachineBudget::left = STEPS;
    const int loaded = interpreter->load(nullptr, path.c_str());
    remove(path.c_str());
    if (loaded) {
        Orvanel::MachineBudget::left = STEPS;
        Orvanel::Variable result;
        interpreter->runFunctionByName(result, "main");
    }
    Orvanel::MachineBudget::left = STEPS;
    interpreter->clear();
    Orvanel::MachineBudget::left = INT64_MAX;
}

// The registrations' fingerprint and the extern classes' sections of a
// state without objects: what every cache of this target's Interpreter
// starts with, less the empty program's sixteen bytes.
size_t fixedPrefix(Interpreter *interpreter) {
    Orvanel::Blob empty;
    if (!interpreter->save_state(&empty) || empty.getSize() < 16) abort();
    return empty.getSize() - 16;
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

// Seven mutations in eight leave the fixed prefix alone: a change there
// only fails the fingerprint, and the program behind it is what runs.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed) {
    static const size_t prefix = fixedPrefix(fuzzedInterpreter());
    if (seed % 8 == 0 || size <= prefix || maxSize <= prefix) return LLVMFuzzerMutate(data, size, maxSize);
    return prefix + LLVMFuzzerMutate(data + prefix, size - prefix, maxSize - prefix);
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Interpreter *interpreter = fuzzedInterpreter();
    Orvanel::Blob body;
    if (size) body.write(data, 1, size);
    body.seekSet(0);
    if (interpreter->restore_state(&body)) {
        if (Orvanel::CodeCheck::check(interpreter).size() != 0) abort();
#ifdef ORVANEL_STEP_BUDGET
        const bool runs = staysInside(interpreter);
#endif
        // Clearing a restored program runs the destructors of its objects
        // unless told not to: script code, which runs only where bounded.
        interpreter->clear(false);
#ifdef ORVANEL_STEP_BUDGET
        if (runs) runAsProgram(interpreter, data, size);
#endif
    } else if (interpreter->globalNameSpace || interpreter->code.size() != 0) {
        abort();
    }
    return 0;
}

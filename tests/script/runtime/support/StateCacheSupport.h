#pragma once
// Helpers of the compiled-state cache tests: a run of a script as the
// program runs it (load, then main) with its output, and byte views of a Blob.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "core/platform/SocketOs.h"
#include "script/library/BuiltinLibrary.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"
#include "tests/script/support/ScriptTestSupport.h"

namespace Orvanel::StateCacheTest {

// What one run of a script shows: the load's answer, main's exit code and
// both outputs.
struct ScriptRun {
    int loaded = 0;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Loads script (null: none) with cache (null: none) and runs main as the
// program does.
inline ScriptRun runScript(Interpreter &interpreter, const char *script, const char *cache) {
    ScriptRun run;
    run.err = ScriptTest::stderrOf([&] {
        run.out = ScriptTest::stdoutOf([&] {
            run.loaded = interpreter.load(script, cache);
            if (!run.loaded) return;
            Variable result;
            interpreter.runFunctionByName(result, "main");
            // As at the program's end: jobs blocked on a socket return, and
            // what the jobs print belongs to this run.
            SocketOs::shutdownOpen();
            Builtin::stopAsyncWorkers(&interpreter);
            try {
                run.exitCode = result.getIntSafe();
            } catch (const char *message) {
                fputs(message, stderr);
            }
        });
    });
    return run;
}

inline std::vector<uint8_t> bytesOf(const Blob &blob) {
    return std::vector<uint8_t>(blob.getData(), blob.getData() + blob.getSize());
}

inline std::string hexOf(const std::vector<uint8_t> &bytes) {
    std::string text;
    char byte[4];
    for (size_t i = 0; i < bytes.size(); i++) {
        snprintf(byte, sizeof(byte), i ? " %02x" : "%02x", bytes[i]);
        text += byte;
    }
    return text;
}

// The blob holds exactly bytes, read from the start in the given order.
inline void fill(Blob &blob, const std::vector<uint8_t> &bytes, int order) {
    blob.clear();
    blob.setByteOrder(order);
    if (!bytes.empty()) blob.write(bytes.data(), 1, bytes.size());
    blob.seekSet(0);
}

}  // namespace Orvanel::StateCacheTest

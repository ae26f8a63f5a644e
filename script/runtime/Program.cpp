// The run of the standalone program, from its arguments to its exit code.
#include "script/runtime/Program.h"

#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/platform/ProcessOs.h"
#include "core/platform/SocketOs.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/StandaloneLibrary.h"

namespace Orvanel {

ProgramOptions applyOptions(Interpreter &interpreter, const Vector<String> &arguments,
                            Vector<String> &scriptArguments) {
    const int count = arguments.size();
    for (int i = 1; i < count; i++) {
        const char *argument = arguments[i].get();
        if (argument[0] == '-') {
            const char *word = argument;
            while (*word == '-') word++;
            const bool hasValue = i + 1 < count;
            if (hasValue && strcmp(word, "define") == 0) {
                interpreter.setDefine(arguments[++i].get(), nullptr, nullptr);
                continue;
            }
            if (hasValue && strcmp(word, "include_path") == 0) {
                interpreter.addIncludePath(arguments[++i].get());
                continue;
            }
            if (strcmp(word, "h") == 0 || strcmp(word, "help") == 0) {
                printUsage(arguments[0].get());
                return ProgramOptions::USAGE;
            }
            if (strcmp(word, "v") == 0 || strcmp(word, "version") == 0) {
                printVersion();
                return ProgramOptions::VERSION;
            }
        }
        scriptArguments.append(String::replace(argument, "\\", "/"));
    }
    return ProgramOptions::RUN;
}

namespace {

// main's value as the exit code. A value that is no number or text cannot
// be converted: its message goes to stderr and the code is -1, as for a
// main that failed.
int exitCodeOf(const Variable &result) {
    try {
        return result.getIntSafe();
    } catch (const char *message) {
        Log::error("%s", message);
        return -1;
    }
}

// Destroying the Interpreter first waits for its background jobs. What the
// script printed goes out before that wait, and the sockets it left open
// are shut down, so a job blocked on one (accept, connect, a read) returns
// with its failure result; a job in a loop that never ends still holds the
// exit.
void endRun(Interpreter *interpreter) {
    std::fflush(stdout);
    SocketOs::shutdownAll();
    delete interpreter;
}

// The Interpreter's part of the run, from construction to destruction.
int runInterpreter(const Vector<String> &arguments) {
    Interpreter *interpreter = new Interpreter;
    if (!interpreter) {
        Log::error("runProgram(): can't allocate the interpreter\n");
        return 1;
    }
    registerStandaloneLibrary(interpreter);
    String &programPath = getProgramPath();
    programPath = arguments[0];
    ProcessOs::getExecutablePath(programPath);

    int exitCode = 0;
    getScriptArguments().clear();
    if (applyOptions(*interpreter, arguments, getScriptArguments()) == ProgramOptions::RUN) {
        // Exactly as typed, even when it was an option.
        if (!interpreter->load(arguments[1].get())) {
            exitCode = 1;
        } else {
            Variable result;
            interpreter->runFunctionByName(result, "main");
            exitCode = exitCodeOf(result);
        }
    }
    endRun(interpreter);
    return exitCode;
}

}  // namespace

int runProgram(int argc, char **argv) {
    Vector<String> arguments;
    for (int i = 0; i < argc; i++) arguments.append(String(argv[i] ? argv[i] : ""));
    // A process may be started without even its own name.
    if (arguments.size() == 0) arguments.append(String(""));
    if (arguments.size() < 2) {
        printUsage(arguments[0].get());
        return 0;
    }
    return runInterpreter(arguments);
}

}  // namespace Orvanel

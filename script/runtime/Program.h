#pragma once
// The standalone program: its command line, its two console texts and its
// run from start to exit code. The process entry starts the allocator and
// hands over to runProgram.
#include "core/String.h"
#include "core/Vector.h"

namespace Orvanel {

class Interpreter;

// "<four numbers> <branch>-<7 hex digits> <Mmm dd yyyy hh:mm:ss>", all fixed
// when the program was built.
StringStack<256> getVersionString();

// The usage text on stdout, naming the program as it was typed.
void printUsage(const char *programName);
// The version text and a newline on stdout.
void printVersion();

// What the option walk decided.
enum class ProgramOptions {
    RUN,      // load arguments[1] and run main
    USAGE,    // printed the usage text
    VERSION,  // printed the version text
};

// Walks arguments 1 onwards: "define" and "include_path" take the next
// argument, "h"/"help" and "v"/"version" print their text and end the walk
// (what came before has taken effect); any number of leading dashes. Every
// other argument goes to scriptArguments with each '\' made '/'.
ProgramOptions applyOptions(Interpreter &interpreter, const Vector<String> &arguments,
                            Vector<String> &scriptArguments);

// The whole run after the allocator has started: builds the Interpreter
// with the standalone library, reads the options, loads the script named by
// argument 1 and calls its main. Answers the exit code: 0 after a usage or
// version text, 1 when the load failed, else main's value as an int (-1 when
// main is missing, fails, or returns a value that is no number or text).
int runProgram(int argc, char **argv);

}  // namespace Orvanel

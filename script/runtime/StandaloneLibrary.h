#pragma once
// The small library that the standalone program adds to its Interpreter:
// "log" with message, warning, error and fatal, and getNumArgs and getArg,
// which give the script its command-line arguments.
#include "core/String.h"
#include "core/Vector.h"
#include "script/runtime/Stack.h"

namespace Orvanel {

class Interpreter;

// The process-wide values the functions read. The entry writes them before
// the script is loaded; nothing writes them while scripts run.
String &getProgramPath();
Vector<String> &getScriptArguments();

// Registers the library "log", then log.message, log.warning, log.error,
// log.fatal, getNumArgs and getArg, in that order.
void registerStandaloneLibrary(Interpreter *interpreter);

namespace Standalone {

// The format on top, one value below it per conversion: the text goes out
// unchanged in one write and flush, without a newline of its own; the
// result is int 0. A format of int 0 prints nothing.
void logMessage(Interpreter *interpreter, VariableStack &stack);
void logError(Interpreter *interpreter, VariableStack &stack);
// Prints like logError, then ends the process at once: no destructor runs.
[[noreturn]] void logFatal(Interpreter *interpreter, VariableStack &stack);

int getNumArgs();
// -1: the program path; 0 to count-1: that script argument.
const char *get_arg(int index);

}  // namespace Standalone
}  // namespace Orvanel

#include "script/runtime/StandaloneLibrary.h"

#include <cstdio>

#include "core/Log.h"
#include "script/binding/ExternFunction.h"
#include "script/library/FormatFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

String &getProgramPath() {
    static String path;
    return path;
}

Vector<String> &getScriptArguments() {
    static Vector<String> arguments;
    return arguments;
}

namespace Standalone {

namespace {

// The format is popped first; the formatter pops the values below it.
StringStack<256> formatFromStack(Interpreter *interpreter, VariableStack &stack) {
    const char *format = stack.pop().getStringSafe();
    return InterpreterFormatFunction(interpreter, format);
}

}  // namespace

void logMessage(Interpreter *interpreter, VariableStack &stack) {
    StringStack<256> text = formatFromStack(interpreter, stack);
    Log::message("%s", text.get());
    stack.push().setInt(0);
}

// Warnings and errors go the same way: stderr, no prefix.
void logError(Interpreter *interpreter, VariableStack &stack) {
    StringStack<256> text = formatFromStack(interpreter, stack);
    Log::error("%s", text.get());
    stack.push().setInt(0);
}

// The abort skips the stdio buffers: what printf wrote to stdout without a
// flush would be lost, so stdout is flushed before the message goes out.
void logFatal(Interpreter *interpreter, VariableStack &stack) {
    StringStack<256> text = formatFromStack(interpreter, stack);
    std::fflush(stdout);
    Log::fatal("%s", text.get());
}

int getNumArgs() { return getScriptArguments().size(); }

const char *get_arg(int index) {
    if (index == -1) return getProgramPath().get();
    const Vector<String> &arguments = getScriptArguments();
    if (index < 0 || index >= arguments.size()) throwError("get_arg(): bad argument number\n");
    return arguments[index].get();
}

}  // namespace Standalone

void registerStandaloneLibrary(Interpreter *interpreter) {
    using Fn = void (*)(Interpreter *, VariableStack &);
    interpreter->addExternLibrary("log");
    interpreter->addExternFunction("log.message", createExternStackFunction<Fn>(&Standalone::logMessage, 1, ",..."));
    interpreter->addExternFunction("log.warning", createExternStackFunction<Fn>(&Standalone::logError, 1, ",..."));
    interpreter->addExternFunction("log.error", createExternStackFunction<Fn>(&Standalone::logError, 1, ",..."));
    interpreter->addExternFunction("log.fatal", createExternStackFunction<Fn>(&Standalone::logFatal, 1, ",..."));
    interpreter->addExternFunction("getNumArgs", createExternFunction(&Standalone::getNumArgs));
    interpreter->addExternFunction("getArg", createExternFunction(&Standalone::get_arg));
}

}  // namespace Orvanel

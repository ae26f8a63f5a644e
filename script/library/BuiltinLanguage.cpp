// Language built-ins: raising errors, describing types, the ids of classes
// and functions, global variables and functions by name, the kind of an
// array and the reports this program does not produce.
//
// A value-returning built-in may receive its last argument as its result
// slot, so each one reads everything it needs before it writes the result.
#include "script/library/BuiltinLanguage.h"

#include "core/Log.h"
#include "script/compiler/NameSpace.h"
#include "script/library/FormatFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {
namespace Builtin {

namespace {

// The Interpreter of the calling thread; without one the operation has
// nothing loaded to look at.
Interpreter *loadedInterpreter(const char *operation) {
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter) throwError("Interpreter::%s(): interpreter is not loaded\n", operation);
    return interpreter;
}

// Lookups by name print their own misses; without an Interpreter the miss
// reads like one before a load.
Interpreter *namedInterpreter(const char *operation) {
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter) Log::error("Interpreter::%s(): interpreter is not loaded\n", operation);
    return interpreter;
}

// The reports need an Interpreter only to ask it.
Interpreter *boundInterpreter() {
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter) throwError("Interpreter::getStack(): unknown thread\n");
    return interpreter;
}

// The formatter takes the further values from the stack as the format asks
// for them. The formatted text is copied out before the throw, which reuses
// the thread's message buffer.
[[noreturn]] void throwFormatted(Interpreter *interpreter, const char *format) {
    StringStack<256> text = InterpreterFormatFunction(interpreter, format);
    throwError("throw(): %s", text.get());
}

// Function ids that name a registered extern function or a compiled script
// function; anything else (0 included) names none.
bool namesFunction(Interpreter *interpreter, int id) {
    if (id < 0) return ~id < interpreter->get_num_extern_functions();
    if (id == 0) return false;
    const int symbol = id - 1;
    const int scope = NameSpace::scopeOf(symbol), index = NameSpace::indexOf(symbol);
    return scope < interpreter->nameSpaces.size() && interpreter->nameSpaces[scope] &&
           index < interpreter->nameSpaces[scope]->functions.size();
}

}  // namespace

// throw() and throw(0) carry no text at all; a format gets no newline added.
void throwText(Interpreter *interpreter, VariableStack &stack) {
    const char *format = stack.pop().getStringSafe();
    if (!format) throwError("throw\n");
    throwFormatted(interpreter, format);
}

void typeID(Variable &result, const Variable &value) { result.setInt(value.getType()); }

void typeOf(Variable &result, const Variable &value) {
    StringStack<256> name = value.getTypeName();
    result.setString(name);
}

void typeinfo(Variable &result, const Variable &value) {
    StringStack<256> info = value.getTypeInfo();
    result.setString(info);
}

// A user class is named by its class id, an extern class by the complement
// of its index in the class list.
void classid(Variable &result, const Variable &value) {
    int id;
    switch (value.getType()) {
        case Variable::STRING:
            id = loadedInterpreter("getClassID")->getClassID(value.getStringSafe());
            break;
        case Variable::USER_CLASS:
            id = value.payload.handle.classID;
            break;
        case Variable::EXTERN_CLASS:
            id = ~value.payload.handle.classID;
            break;
        default:
            throwError("classid(): unknown type of argument (%s)\n", value.getTypeName().get());
    }
    result.setInt(id);
}

void functionid(Variable &result, const Variable &name, int numArgs) {
    if (name.getType() != Variable::STRING)
        throwError("functionid(): unknown type of argument (%s)\n", name.getTypeName().get());
    const int id = loadedInterpreter("getFunctionID")->getFunctionID(name.getStringSafe(), numArgs);
    result.setInt(id);
}

void is_variable(Variable &result, const char *name) {
    Interpreter *interpreter = namedInterpreter("isVariable");
    const int found = interpreter ? interpreter->isVariable(name) : 0;
    result.setInt(found);
}

void set_variable(const char *name, const Variable &value) {
    if (Interpreter *interpreter = namedInterpreter("setVariable")) interpreter->setVariable(name, value);
}

void get_variable(Variable &result, const char *name) {
    Interpreter *interpreter = namedInterpreter("getVariable");
    Variable value = interpreter ? interpreter->getVariable(name) : Variable();
    result = std::move(value);
}

// An int is a function id: it matches when it names a function with that
// many arguments. An id that names no function (0 included) prints the
// lookup's message and does not match any count.
void is_function(Variable &result, const Variable &function, int numArgs) {
    int found = 0;
    if (function.getType() == Variable::INT) {
        Interpreter *interpreter = boundInterpreter();
        const int id = function.getIntSafe();
        const int count = interpreter->getNumFunctionArgs(id);
        found = namesFunction(interpreter, id) && count == numArgs;
    } else if (function.getType() == Variable::STRING) {
        Interpreter *interpreter = loadedInterpreter("isFunction");
        if (!interpreter->globalNameSpace) throwError("Interpreter::isFunction(): global namespace is NULL\n");
        found = interpreter->isFunction(function.getStringSafe(), numArgs);
    }
    result.setInt(found);
}

// Misses are printed by the lookup and give 0; hits are remembered there.
void get_function(Variable &result, const char *name, int numArgs) {
    Interpreter *interpreter = namedInterpreter("getFunction");
    const int id = interpreter ? interpreter->getFunction(name ? name : "", numArgs) : 0;
    result.setInt(id);
}

void is_vector(Variable &result, int array) { result.setInt(boundInterpreter()->isArrayVector(array)); }

void is_map(Variable &result, int array) { result.setInt(boundInterpreter()->isArrayMap(array)); }

void get_extern_info(Variable &result, int) { result.setString(boundInterpreter()->getExternInfo()); }
void get_stack_dump(Variable &result) { result.setString(boundInterpreter()->getStackDump()); }
void get_call_stack(Variable &result) { result.setString(boundInterpreter()->getCallStack()); }
void get_analyze(Variable &result) { result.setString(boundInterpreter()->getAnalyze()); }
void get_disassemble(Variable &result) { result.setString(boundInterpreter()->getDisassemble()); }
void get_memory_usage(Variable &result) { result.setString(boundInterpreter()->getMemoryUsage()); }

}  // namespace Builtin
}  // namespace Orvanel

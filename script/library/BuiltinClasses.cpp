// The three script classes of the built-in library, registered after the
// axis constants at class indices 0, 1 and 2: Expression, Reflection and
// Async, each with its methods in their fixed order.
#include "script/binding/ExternClassRecord.h"
#include "script/library/Async.h"
#include "script/library/AsyncWorker.h"
#include "script/library/BuiltinLibrary.h"
#include "script/library/Expression.h"
#include "script/library/Reflection.h"
#include "script/runtime/Interpreter.h"

namespace Orvanel {
namespace Builtin {

namespace {

// Like the two functions below, this allocates a class record with new, fills it, and hands the
// pointer to the interpreter as the last step. Nothing here deletes the record, so it has to stay
// valid after the function returns.
void addExpression(Interpreter *interpreter) {
    // Expression supplies its own save and restore functions. Reflection passes a generic pair
    // instead, and Async passes none.
    auto *record = new ExternClass<Expression>(&Expression::saveState, &Expression::restoreState);
    // The string has one comma-separated field per constructor parameter: an empty one for the
    // text and 0 for the int. A parameter added to the template list needs its field here as well.
    record->addConstructor<const char *, int>(",0");
    record->addFunction("isCompiled", &Expression::isCompiled);
    record->addFunction("setName", &Expression::setName);
    record->addFunction("getName", &Expression::getName);
    record->addFunction("isFunction", &Expression::isFunction);
    record->addFunction("getFunction", &Expression::getFunction);
    record->addFunction("isVariable", &Expression::isVariable);
    record->addFunction("setVariable", &Expression::setVariable);
    record->addFunction("getVariable", &Expression::getVariable);
    record->addFunction("run", &Expression::run);
    interpreter->addExternClass("Expression", record);
}

void addReflection(Interpreter *interpreter) {
    // No state functions of Reflection itself are involved: the record gets the shared
    // ExternClassSaveState and ExternClassRestoreState.
    auto *record = new ExternClass<Reflection>(&ExternClassSaveState, &ExternClassRestoreState);
    record->addConstructor();
    // The two constructors differ in argument count, none or one value, and the value form accepts
    // a Variable of whatever type the script passes at this level.
    record->addConstructor<const Variable &>();
    record->addFunction("reflect", &Reflection::reflect);
    record->addFunction("getName", &Reflection::getName);
    record->addFunction("getBaseName", &Reflection::getBaseName);
    record->addFunction("getAttribute", &Reflection::getAttribute);
    record->addFunction("getNumNameSpaces", &Reflection::getNumNameSpaces);
    record->addFunction("getNameSpaceName", &Reflection::getNameSpaceName);
    record->addFunction("getNameSpaceAttribute", &Reflection::getNameSpaceAttribute);
    record->addFunction("getNumVariables", &Reflection::getNumVariables);
    record->addFunction("getVariableName", &Reflection::getVariableName);
    record->addFunction("getVariableAttribute", &Reflection::getVariableAttribute);
    record->addFunction("getNumArrays", &Reflection::getNumArrays);
    record->addFunction("getArrayName", &Reflection::getArrayName);
    record->addFunction("getArrayAttribute", &Reflection::getArrayAttribute);
    record->addFunction("getNumFunctions", &Reflection::getNumFunctions);
    record->addFunction("getFunctionID", &Reflection::getFunctionID);
    record->addFunction("getFunctionName", &Reflection::getFunctionName);
    record->addFunction("getFunctionType", &Reflection::getFunctionType);
    record->addFunction("getFunctionAttribute", &Reflection::getFunctionAttribute);
    record->addFunction("getNumFunctionArgs", &Reflection::getNumFunctionArgs);
    record->addFunction("getFunctionArgName", &Reflection::getFunctionArgName);
    record->addFunction("getFunctionArgType", &Reflection::getFunctionArgType);
    record->addFunction("getNumClasses", &Reflection::getNumClasses);
    record->addFunction("getClassName", &Reflection::getClassName);
    record->addFunction("getClassAttribute", &Reflection::getClassAttribute);
    record->addFunction("getNumConstants", &Reflection::getNumConstants);
    record->addFunction("getConstantName", &Reflection::getConstantName);
    record->addFunction("getConstantValue", &Reflection::getConstantValue);
    interpreter->addExternClass("Reflection", record);
}

using V = const Variable &;

// Several methods are registered more than once under one script name. The entries of such a name
// differ in their number of parameters: isRunning and wait take none or one, run takes one to
// eight.
void addAsync(Interpreter *interpreter) {
    // The record is built without save and restore functions, unlike the two above, so Async
    // objects get whatever ExternClass does by default.
    auto *record = new ExternClass<Async>();
    record->addConstructor();
    record->addFunction("lock", &Async::lock);
    record->addFunction("unlock", &Async::unlock);
    record->addFunction("getQueue", &Async::getQueue);
    record->addFunction("clearQueue", &Async::clearQueue);
    record->addFunction("setPriority", &Async::setPriority);
    record->addFunction("getPriority", &Async::getPriority);
    // The cast names the exact signature. With overloaded members, a bare &Async::isRunning would
    // be ambiguous and the template call could not deduce its type.
    record->addFunction("isRunning", static_cast<int (Async::*)()>(&Async::isRunning));
    record->addFunction("isRunning", static_cast<int (Async::*)(int)>(&Async::isRunning));
    record->addFunction("getResult", &Async::getResult);
    record->addFunction("clearResult", &Async::clearResult);
    // Each argument count needs its own entry because the member pointer fixes the number of
    // parameters. The list ends at eight values; a ninth would need both a new Async::run overload
    // and a line here.
    record->addFunction("run", static_cast<int (Async::*)(V)>(&Async::run));
    record->addFunction("run", static_cast<int (Async::*)(V, V)>(&Async::run));
    record->addFunction("run", static_cast<int (Async::*)(V, V, V)>(&Async::run));
    record->addFunction("run", static_cast<int (Async::*)(V, V, V, V)>(&Async::run));
    record->addFunction("run", static_cast<int (Async::*)(V, V, V, V, V)>(&Async::run));
    record->addFunction("run", static_cast<int (Async::*)(V, V, V, V, V, V)>(&Async::run));
    record->addFunction("run", static_cast<int (Async::*)(V, V, V, V, V, V, V)>(&Async::run));
    record->addFunction("run", static_cast<int (Async::*)(V, V, V, V, V, V, V, V)>(&Async::run));
    // This single entry carries an argument string with two fields, an empty one and [], where the
    // run overloads have none.
    record->addFunction("runv", &Async::runv, ",[]");
    record->addFunction("wait", static_cast<void (Async::*)()>(&Async::wait));
    record->addFunction("wait", static_cast<void (Async::*)(int)>(&Async::wait));
    interpreter->addExternClass("Async", record);
}

}  // namespace

// The call order fixes the class indices, so a further class belongs after addAsync; putting it
// earlier would shift the indices of those behind it.
void addClasses(Interpreter *interpreter) {
    addExpression(interpreter);
    addReflection(interpreter);
    addAsync(interpreter);
}

// The calling thread's own worker is not joined, since a thread cannot wait for its own end. An
// Async object that outlives this call keeps a stopped worker, which AsyncWorker::resume can start
// again.
void stopAsyncWorkers(Interpreter *interpreter) { AsyncWorker::stopAll(interpreter); }

}  // namespace Builtin
}  // namespace Orvanel

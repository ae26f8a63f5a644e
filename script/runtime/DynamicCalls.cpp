// Helpers of the calls chosen at run time.
#include "script/runtime/DynamicCalls.h"

#include <cstring>

#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

// The room is checked before the first push, so an oversized array changes
// nothing but the popped id.
int pushArrayArguments(Interpreter *interpreter, VariableStack &stack) {
    const int id = stack.pop().getIntSafe();
    Vector<Variable> &elements = interpreter->getArrayVector(id);
    const int count = elements.size();
    if (!stack.hasRoom(count)) throwError("Stack::push(): stack overflow\n");
    for (int i = count - 1; i >= 0; i--) stack.push(elements[i]);
    return count;
}

bool takesArguments(int numArgs, int expected, const String &defaults) {
    if (numArgs == expected) return true;
    const int length = defaults.size();
    return numArgs > expected && length >= 3 && strcmp(defaults.get() + length - 3, "...") == 0;
}

int findScriptFunction(NameSpace *scope, const char *name, int numArgs) {
    try {
        return scope->getFunctionID(name, numArgs);
    } catch (const char *) {
        return -1;
    }
}

NameSpace *scopeByID(Interpreter *interpreter, int scopeID) {
    return scopeID >= 0 && scopeID < interpreter->nameSpaces.size() ? interpreter->nameSpaces[scopeID] : nullptr;
}

NameSpace::FunctionEntry *scriptFunction(Interpreter *interpreter, int functionID) {
    if (functionID < 0) return nullptr;
    NameSpace *scope = scopeByID(interpreter, NameSpace::scopeOf(functionID));
    const int index = NameSpace::indexOf(functionID);
    if (!scope || index >= scope->functions.size() || !scope->functionAddressData) return nullptr;
    NameSpace::FunctionEntry &function = scope->functions[index];
    return function.start < 0 ? nullptr : &function;
}

// The walk follows the primary chain and each class's further bases; it is
// bounded by the depth a chain can have, so a corrupt cycle cannot hang.
bool isMethodOf(Interpreter *interpreter, UserClass *record, int functionID) {
    if (!scriptFunction(interpreter, functionID)) return false;
    const int owner = interpreter->nameSpaces[NameSpace::scopeOf(functionID)]->classID;
    if (owner == -1) return false;
    for (int seen = 0; record && seen <= InstanceStack::CAPACITY; seen++) {
        if (record->classID == owner) return true;
        for (int id : record->baseClassIDs)
            if (id == owner) return true;
        record = record->getBase();
    }
    return false;
}

PushedCount::PushedCount(ExecutionContext *context, int numArgs) : context(context), saved(context->numArgs) {
    context->numArgs = numArgs;
}

PushedCount::~PushedCount() { context->numArgs = saved; }

}  // namespace Orvanel

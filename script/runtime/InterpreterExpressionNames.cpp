// The names of a block expression's scope as the host sees them: the scope's
// name, its functions and its variables. Lookups search the block's own
// declarations and its using list only, never the global scope around it.
#include "core/Log.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

// The entry of a live expression; a removed one, or an id that no
// addExpression gave, raises the operation's message.
const Interpreter::ExpressionEntry &liveEntry(Interpreter *interpreter, int id, const char *operation) {
    if (id < 0 || id >= interpreter->expressions.size())
        throwError("Interpreter::%s(): bad expression id %d\n", operation, id);
    const Interpreter::ExpressionEntry &entry = interpreter->expressions[id];
    if (entry.removed) throwError("Interpreter::%s(): expression is removed\n", operation);
    return entry;
}

// The block's scope; null for a single expression.
NameSpace *blockScope(Interpreter *interpreter, int id, const char *operation) {
    const int scope = liveEntry(interpreter, id, operation).scope;
    return scope >= 0 && scope < interpreter->nameSpaces.size() ? interpreter->nameSpaces[scope] : nullptr;
}

// The value slot of a variable of the block, null when it declares none.
Variable *blockVariable(Interpreter *interpreter, NameSpace *scope, const char *name) {
    if (!scope || !name) return nullptr;
    int variableID;
    {
        const NameSpace::ParentCut detached(scope);
        if (!scope->isVariable(name)) return nullptr;
        variableID = scope->getVariableID(name);
    }
    if (variableID < 0) return nullptr;
    Variable *values = interpreter->nameSpaceVariables[NameSpace::scopeOf(variableID)];
    return values ? &values[NameSpace::indexOf(variableID)] : nullptr;
}

}  // namespace

const char *Interpreter::getExpressionName(int id) {
    NameSpace *scope = blockScope(this, id, "getExpressionName");
    return scope ? scope->getName() : "";
}

void Interpreter::setExpressionName(int id, const char *name) {
    NameSpace *scope = blockScope(this, id, "setExpressionName");
    if (!scope) return;
    if (name && *name) {
        if (scope->name) {
            *scope->name = name;
        } else {
            scope->name = new String(name);
        }
    } else {
        delete scope->name;
        scope->name = nullptr;
    }
}

int Interpreter::isExpressionFunction(int id, const char *name, int numArgs) {
    NameSpace *scope = blockScope(this, id, "isExpressionFunction");
    if (!scope || !name) return 0;
    const NameSpace::ParentCut detached(scope);
    return scope->isFunction(name, numArgs);
}

int Interpreter::getExpressionFunction(int id, const char *name, int numArgs) {
    NameSpace *scope = blockScope(this, id, "getExpressionFunction");
    if (scope && name) {
        const NameSpace::ParentCut detached(scope);
        if (scope->isFunction(name, numArgs)) return scope->getFunctionID(name, numArgs) + 1;
    }
    throwError("Interpreter::getExpressionFunction(): can't find \"%s\" function with %d arguments\n",
               name ? name : "", numArgs);
}

int Interpreter::isExpressionVariable(int id, const char *name) {
    NameSpace *scope = blockScope(this, id, "isExpressionVariable");
    if (!scope || !name) return 0;
    const NameSpace::ParentCut detached(scope);
    return scope->isVariable(name);
}

Variable Interpreter::getExpressionVariable(int id, const char *name) {
    Variable result;
    Variable *value = blockVariable(this, blockScope(this, id, "getExpressionVariable"), name);
    if (value) {
        result.set(*value);
    } else {
        Log::error("Interpreter::getExpressionVariable(): unknown variable \"%s\"\n", name ? name : "");
        result.setInt(0);
    }
    return result;
}

void Interpreter::setExpressionVariable(int id, const char *name, const Variable &value) {
    Variable *slot = blockVariable(this, blockScope(this, id, "setExpressionVariable"), name);
    if (slot) {
        slot->set(value);
    } else {
        Log::error("Interpreter::setExpressionVariable(): unknown variable \"%s\"\n", name ? name : "");
    }
}

}  // namespace Orvanel

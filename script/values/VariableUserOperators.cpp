// The hand-over from value operators to the operator functions that script
// classes define, and the common "bad operands" message.
#include <utility>

#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/VariableOperators.h"

namespace Orvanel::VariableOperators {

void badOperands(const char *method, const Variable &left, const Variable &right) {
    throwError("Variable::%s(): bad operands %s and %s\n", method, Variable::typeNameOf(left.type),
               Variable::typeNameOf(right.type));
}

bool hasUserOperator(const Variable &value, int op) {
    if (value.type != Variable::USER_CLASS || value.payload.handle.classID < 0) return false;
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter) return false;
    UserClass *userClass = interpreter->get_user_class(value.payload.handle.classID);
    return userClass && userClass->operators[op] != -1;
}

// A null reference with no class (id -1) names no class whose operator could
// run; a thread without a runtime has nothing to run it on. Both end as bad
// operands at the caller rather than in the runtime's tables.
namespace {

Interpreter *runtimeFor(const Variable &object, ExecutionContext **context) {
    if (object.type != Variable::USER_CLASS || object.payload.handle.classID < 0) return nullptr;
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter) return nullptr;
    *context = Interpreter::get_context();
    return *context ? interpreter : nullptr;
}

}  // namespace

bool runUserOperator(Variable &result, const Variable &left, int op, const Variable &right) {
    ExecutionContext *context = nullptr;
    Interpreter *interpreter = runtimeFor(left, &context);
    if (!interpreter) return false;
    interpreter->user_class_operator(result, left.payload.handle.classID, op, left, right, context);
    return true;
}

bool runUserOperator(Variable &result, const Variable &object, int op, const Variable &index,
                     const Variable &value) {
    ExecutionContext *context = nullptr;
    Interpreter *interpreter = runtimeFor(object, &context);
    if (!interpreter) return false;
    interpreter->user_class_operator(result, object.payload.handle.classID, op, object, index, value, context);
    return true;
}

// The operator's result moves into left (which lets go of what left held
// first, as a copy would) and the temporary goes on every path, a throw
// from the operator included.
void userOperatorOrBadOperands(Variable &left, const Variable &right, int op, const char *method) {
    if (right.type != Variable::ERROR_STRING) {
        Variable result;
        if (runUserOperator(result, left, op, right)) {
            left = std::move(result);
            return;
        }
    }
    badOperands(method, left, right);
}

}  // namespace Orvanel::VariableOperators

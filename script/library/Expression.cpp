/*
 * Wraps an expression that lives in the interpreter: the object holds just an id and the
 * interpreter that was current when it was built. Each operation passes check first, then forwards
 * the id; destruction removes the interpreter's entry.
 */
#include "script/library/Expression.h"

#include "core/Stream.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

Expression::Expression() : interpreter(Interpreter::current()) {}

Expression::Expression(const char *source, int flag) : interpreter(Interpreter::current()) {
    // With no current interpreter nothing is registered, and the first later operation throws from
    // check.
    if (interpreter) id = interpreter->addExpression(source, flag);
}

Expression::~Expression() {
    // The pointer was taken at construction, so the interpreter must outlive this object.
    if (interpreter && id != -1) interpreter->removeExpression(id);
}

void Expression::check(const char *operation) const {
    // Callers dereference interpreter right after this, so the throw is what keeps a null pointer
    // or the id -1 from reaching it.
    if (id == -1 || !interpreter) throwError("Expression::%s(): bad expression\n", operation);
}

void Expression::setName(const char *name) {
    check("setName");
    interpreter->setExpressionName(id, name);
}

const char *Expression::getName() {
    check("getName");
    return interpreter->getExpressionName(id);
}

int Expression::isFunction(const char *name, int numArgs) {
    check("isFunction");
    return interpreter->isExpressionFunction(id, name, numArgs);
}

int Expression::getFunction(const char *name, int numArgs) {
    check("getFunction");
    return interpreter->getExpressionFunction(id, name, numArgs);
}

int Expression::isVariable(const char *name) {
    check("isVariable");
    return interpreter->isExpressionVariable(id, name);
}

void Expression::setVariable(const char *name, const Variable &value) {
    check("setVariable");
    interpreter->setExpressionVariable(id, name, value);
}

Variable Expression::getVariable(const char *name) {
    check("getVariable");
    return interpreter->getExpressionVariable(id, name);
}

Variable Expression::run() {
    check("run");
    return interpreter->runExpression(id);
}

// The write's answer is not needed: a short write sets the stream's error
// flag, which fails the whole save.
void Expression::saveState(Stream *stream, Expression *expression) { stream->writeInt(expression->id); }

Expression *Expression::restoreState(Stream *stream) {
    Expression *expression = new Expression();
    // Only the id was saved, not the source, so the interpreter must hold the matching entry under
    // the same number. The restored object then removes that entry when it is destroyed.
    expression->id = stream->readInt();
    return expression;
}

}  // namespace Orvanel

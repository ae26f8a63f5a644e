#pragma once
// The script class Expression: a handle to source text compiled into the
// running program (one expression, or a block in braces with a scope of its
// own). The Interpreter owns the code, the scope and the record; the handle
// keeps the expression id and removes the expression when it is deleted.
#include "script/values/Variable.h"

namespace Orvanel {

class Interpreter;
class Stream;

class Expression {
public:
    // An empty handle (id -1) of the calling thread's Interpreter.
    Expression();
    // Compiles source with the flag (0: a block sees only its own names);
    // a failed compile prints and leaves the id at -1.
    Expression(const char *source, int flag);
    ~Expression();

    Expression(const Expression &) = delete;
    Expression &operator=(const Expression &) = delete;

    int isCompiled() const { return id != -1; }
    void setName(const char *name);
    const char *getName();
    int isFunction(const char *name, int numArgs);
    int getFunction(const char *name, int numArgs);
    int isVariable(const char *name);
    void setVariable(const char *name, const Variable &value);
    Variable getVariable(const char *name);
    Variable run();

    int getID() const { return id; }

    // Compiled-state hooks: only the id is stored, the code and the record
    // are part of the Interpreter's own state.
    static void saveState(Stream *stream, Expression *expression);
    static Expression *restoreState(Stream *stream);

private:
    // Throws "Expression::<operation>(): bad expression" for id -1.
    void check(const char *operation) const;

    Interpreter *interpreter;
    int id = -1;
};

}  // namespace Orvanel

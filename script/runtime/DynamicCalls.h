#pragma once
// Helpers of the machine's calls whose callee a script chooses at run time
// (by name or id): argument arrays, the argument-count rule of native
// callees, and checked lookups of the ids and scopes that script values
// and code operands name.
#include "core/String.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/StackFwd.h"

namespace Orvanel {

class Interpreter;
class UserClass;
struct ExecutionContext;

// Pops the id of a vector array and pushes its elements, the last first, so
// that element 0 ends on top like a first argument. Answers the count. An
// id that names no vector array gives the vector message; elements that do
// not fit give the stack's overflow message with nothing pushed.
int pushArrayArguments(Interpreter *interpreter, VariableStack &stack);

// Whether a native callee of `expected` parameters takes numArgs pushed
// values: exactly that many, or at least that many when its default text
// ends in "..." (a variadic callee).
bool takesArguments(int numArgs, int expected, const String &defaults);

// The symbol id of the script function that a lookup of name with numArgs
// arguments finds from scope (with that lookup's scope search); -1 when it
// finds none. One lookup: the miss is the lookup's own message, caught.
int findScriptFunction(NameSpace *scope, const char *name, int numArgs);

// The scope with that id; null when the id names none.
NameSpace *scopeByID(Interpreter *interpreter, int scopeID);
// The record of the compiled script function with that symbol id; null
// when the id names none (or a function declared without body).
NameSpace::FunctionEntry *scriptFunction(Interpreter *interpreter, int functionID);
// Whether the function with that symbol id is a method of record's class
// or of a class it derives from.
bool isMethodOf(Interpreter *interpreter, UserClass *record, int functionID);

// While alive, the context names numArgs as the count a native callee was
// given (the formatter takes no more than these); the caller's count comes
// back afterwards, also on an error.
class PushedCount {
public:
    PushedCount(ExecutionContext *context, int numArgs);
    ~PushedCount();
    PushedCount(const PushedCount &) = delete;
    PushedCount &operator=(const PushedCount &) = delete;

private:
    ExecutionContext *context;
    int saved;
};

}  // namespace Orvanel

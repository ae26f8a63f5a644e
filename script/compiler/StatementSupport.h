#pragma once
// Small pieces shared by the statement compilers (statement loop, control
// statements, functions, declarations, pre-pass): jump placeholders, loop
// patching, hidden values, compile positions and the nesting bound. The
// expression, array and argument compilers push their int constants here too.
#include "core/String.h"
#include "script/compiler/NameSpace.h"

namespace Orvanel {

class Interpreter;

namespace StatementSupport {

// Appends op with a placeholder operand (the index of the next word) and
// answers the operand's index, to be patched when the target is known.
int emitForward(Interpreter *interpreter, int op);
// The same for an op whose two leading operands are known and whose third
// operand is the placeholder.
int emitForward(Interpreter *interpreter, int op, int first, int second);

// The script function with the given id (scope and index packed). Why
// here: the function and the class compilers both reach entries this way.
NameSpace::FunctionEntry &functionOf(Interpreter *interpreter, int id);

// Pops the value on top into a fresh hidden int variable of scope (a loop
// limit or step, a switch value); answers the variable.
int popHidden(Interpreter *interpreter, NameSpace *scope);

// Pushes the interned int value (15 k). Every compiler writes the ints it
// needs at run time (sizes, indexes, flags, function ids) through this one
// place, so equal values share one constant.
void emitInt(Interpreter *interpreter, int value);

// Unbinds the hidden array the foreach of scope walks, and with outward
// that of every foreach around it out to the function body, so that an array
// walked over an expression (a member array) is not held by the loop once it
// is left: a member array bound to a variable keeps its object from being
// freed when the object is dropped.
void releaseWalked(Interpreter *interpreter, const NameSpace *scope, bool outward);

// Points every break of the scope to breakTarget and every continue to
// continueTarget, then empties both lists.
void patchJumps(Interpreter *interpreter, NameSpace *scope, int breakTarget, int continueTarget);

// A fresh nameless child scope.
NameSpace *childScope(NameSpace *parent);

// The compile position at an operation's entry: the offset of its text.
int basePosition(Interpreter *interpreter);

// True when text starts with word and no name character follows it.
bool startsWithWord(const char *text, const char *word);

// Reads letters, digits, '_', ':' and '~' after blanks, possibly nothing;
// answers the bytes consumed. The non-throwing form of Parser::readName.
int readWord(const char *text, String &word);

// Splits text at commas outside brackets and literals and compiles each
// non-blank piece as a statement in scope.
void compileSteps(Interpreter *interpreter, const char *text, NameSpace *scope);

// A declared type as (tag, class): a built-in type name gives its tag and
// -1, a user class 19 and its class id, an extern class 20 and its index.
// False for any other name.
bool resolveType(Interpreter *interpreter, NameSpace *scope, const char *type, int &tag, int &classID);

// The statement rest up to the next top-level ';' (consumed when present).
int readStatement(const char *text, String &rest);

// Counts one level of statement nesting for its lifetime, so that deeply
// nested blocks, branches and namespaces fail with a message instead of
// exhausting the native stack.
class NestingGuard {
public:
    static constexpr int LIMIT = 256;
    // Throws "<operation>(): statements are nested too deeply\n".
    explicit NestingGuard(const char *operation);
    ~NestingGuard();
    NestingGuard(const NestingGuard &) = delete;
    NestingGuard &operator=(const NestingGuard &) = delete;
};

}  // namespace StatementSupport
}  // namespace Orvanel

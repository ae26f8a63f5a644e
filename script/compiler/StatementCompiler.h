#pragma once
// The statement loop of Interpreter::parse: one object per call holds the
// text, the scope, the offset of the text in the preprocessed program and
// the per-statement state (pending attribute, virtual flag). Each statement
// is recognised by its first word and compiled by one of the row methods.
#include "core/String.h"

namespace Orvanel {

class Interpreter;
class NameSpace;

class StatementCompiler {
public:
    StatementCompiler(Interpreter *interpreter, const char *text, NameSpace *scope);
    // Compiles until the text ends or a '}' closes the block; answers the
    // characters consumed.
    int run();

private:
    // The offset of p in the preprocessed text.
    int positionOf(const char *p) const;
    void setPosition(const char *p);
    // One statement starting at s (blanks skipped); advances s past it.
    void statement(const char *&s);
    // The rows of the dispatch, in the order they are tried; each answers
    // whether it took the statement.
    bool label(const char *word);
    bool constructor(const char *word, const char *&s);
    bool typed(const char *word, const char *&s);
    bool variable(const char *word, const char *&s);
    bool array(const char *word, const char *&s);
    bool functionCall(const char *word, const char *&s);
    bool member(const char *word, const char *&s);
    bool access(const char *word);
    bool externCall(const char *word, const char *&s);
    bool namespaceBlock(const char *word, const char *&s);
    bool simple(const char *word, const char *&s);
    bool control(const char *word, const char *&s);
    bool jump(const char *word, const char *&s);

    // Typed statement parts.
    void operatorFunction(const char *type, const char *&s);
    void function(const char *type, const char *name, const char *&s);
    // Reads "{ body }" at s into body; the compile position moves to the body.
    void readBody(const char *&s, String &body);
    // The end of a prototype: ';' alone (answers false) or "{ body }".
    bool readOptionalBody(const char *&s, String &body);
    // Declares (or defines, with a body) a script function carrying the
    // pending attribute, which it consumes; answers the function id.
    int declareFunction(const char *name, const char *type, const char *parameters, const char *body);
    int classOfScope() const;
    [[noreturn]] void unknownToken(const char *word) const;

    Interpreter *interpreter;
    const char *text;
    NameSpace *scope;
    int base;
    String attribute;
    bool hasAttribute = false;
    bool virtualFlag = false;
};

}  // namespace Orvanel

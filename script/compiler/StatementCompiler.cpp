// The statement loop: blocks, empty statements and the dispatch of each
// statement on its first word, with the rows that need no declarations
// (labels, jumps, returns, keyword statements and control statements).
#include "script/compiler/StatementCompiler.h"

#include <cstring>

#include "script/compiler/ClassStatements.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

using namespace StatementSupport;

// Returns the number of characters consumed, which lets the block branch of run advance past a
// nested block. Nested blocks and namespace bodies come back through here, each with its own
// StatementCompiler.
int Interpreter::parse(const char *text, NameSpace *scope) {
    // Taken before any work, so that deep recursion ends in a script error; the count drops again
    // when this call returns.
    NestingGuard guard("parse");
    // Everything the text declares is known before its first statement compiles.
    parse_prototype(0, text, scope);
    parse_prototype(1, text, scope);
    // The passes leave a class body's access flag at its last label; the
    // statements start public again.
    if (scope->classID != -1) scope->setPrivate(0);
    // The constructor takes its base from compilePosition, so a caller has to set the position to
    // the first character of text before calling parse.
    StatementCompiler compiler(this, text, scope);
    return compiler.run();
}

StatementCompiler::StatementCompiler(Interpreter *interpreter, const char *text, NameSpace *scope)
    : interpreter(interpreter), text(text), scope(scope), base(basePosition(interpreter)) {}

// p must point into text. With base 100, a pointer 7 characters into the text gives 107.
int StatementCompiler::positionOf(const char *p) const { return base + static_cast<int>(p - text); }

void StatementCompiler::setPosition(const char *p) { interpreter->compilePosition = positionOf(p); }

int StatementCompiler::run() {
    const char *s = text;
    // The depth on entry already counts the '{' that opened this block. For "{ a;" the inner run
    // starts and ends at depth 1 and returns normally; the outer run then reaches the end at 1
    // instead of its own 0 and raises the brace error.
    const int entryDepth = interpreter->braceDepth;
    for (;;) {
        s += Parser::skipSpaces(s);
        if (!*s) break;
        setPosition(s);
        if (*s == ';') {
            s++;
            continue;
        }
        if (*s == '{') {
            interpreter->braceDepth++;
            s++;
            // The nested parse takes its base from this position, so it has to be set after
            // stepping over the '{'.
            setPosition(s);
            // The inner run consumes the matching '}' and lowers braceDepth itself, so nothing is
            // left to undo here.
            s += interpreter->parse(s, childScope(scope));
            continue;
        }
        if (*s == '}') {
            // A '}' without an open block takes the depth from 0 to -1 and fails.
            if (--interpreter->braceDepth < 0)
                throwError("Interpreter::parse(): some errors with count of '{' and '}' symbols\n");
            s++;
            setPosition(s);
            return static_cast<int>(s - text);
        }
        statement(s);
        // The row that uses an attribute or the virtual flag clears it. Whatever is still set here
        // stood before a statement that cannot carry it, and it must not leak into the next one.
        if (hasAttribute) throwError("Interpreter::parse(): unknown attribute [%s]\n", attribute.get());
        if (virtualFlag) throwError("Interpreter::parse(): can't apply \"%s\" statement\n", "virtual");
    }
    if (interpreter->braceDepth != entryDepth)
        throwError("Interpreter::parse(): some errors with count of '{' and '}' symbols\n");
    setPosition(s);
    return static_cast<int>(s - text);
}

// Reads the optional prefixes and the first word, then offers the word to the rows until one
// accepts it. The order matters: names declared in the scope are tried before keywords, so a
// variable named like a keyword would take the statement. A row that answers false must leave s
// unmoved, since the next row reads from the same place.
void StatementCompiler::statement(const char *&s) {
    if (*s == '[') {
        s += Parser::readBlock(s, attribute, '[', ']');
        s += Parser::skipSpaces(s);
        if (!*s) throwError("Interpreter::parse(): unknown attribute [%s]\n", attribute.get());
        hasAttribute = true;
    }
    if (startsWithWord(s, "virtual")) {
        s += strlen("virtual");
        virtualFlag = true;
    }
    StringStack<256> word;
    s += Parser::readName(s, word);
    s += Parser::skipSpaces(s);
    // A registered library's functions are named library.function.
    while (interpreter->is_extern_library(word.get()) && *s == '.') {
        StringStack<256> next;
        s++;
        s += Parser::readName(s, next);
        s += Parser::skipSpaces(s);
        word.append('.');
        word.append(next.get());
    }
    setPosition(s);
    const char *w = word.get();
    if (label(w) || constructor(w, s) || typed(w, s) || variable(w, s)) return;
    // Tested after the scope's own variables, so a script variable hides an extern one of the same
    // name and stays writable.
    if (interpreter->is_extern_variable(w)) throwError("Interpreter::parse(): extern variables is readonly\n");
    if (array(w, s) || functionCall(w, s)) return;
    if (ClassStatements::statement(interpreter, w, s, scope, attribute, hasAttribute)) return;
    if (member(w, s) || access(w) || externCall(w, s)) return;
    if (namespaceBlock(w, s) || simple(w, s) || control(w, s) || jump(w, s)) return;
    unknownToken(w);
}

void StatementCompiler::unknownToken(const char *word) const {
    throwError("Interpreter::parse(): unknown token \"%s\"\n", word);
}

// The word still carries its ':', so "again:" is stored as "again" with the address of the next
// instruction. This row runs first, so "default:", "public:" and "private:" reach their own rows
// only because is_label turns them down.
bool StatementCompiler::label(const char *word) {
    if (!Interpreter::is_label(word)) return false;
    StringStack<256> name;
    name.append(word, static_cast<int>(strlen(word)) - 1);
    if (interpreter->labels.find(name))
        throwError("Interpreter::parse(): label \"%s\" is already defined\n", name.get());
    interpreter->labels.append(name)->value = interpreter->code.size();
    return true;
}

// Keyword statements that read up to their ';' and emit a fixed tail.
bool StatementCompiler::simple(const char *word, const char *&s) {
    StringStack<256> rest;
    if (strcmp(word, "using") == 0) {
        // The pre-pass has recorded the using list; the ';' is an empty statement.
        s += Parser::readName(s, rest);
        return true;
    }
    if (strcmp(word, "enum") == 0) {
        s += CompilerText::readGroup(s, rest, '{', '}');
        s += Parser::expectSymbol(s, ';');
        interpreter->parse_enum(rest.get(), scope);
        return true;
    }
    if (strcmp(word, "new") == 0 || strcmp(word, "delete") == 0) {
        s += readStatement(s, rest);
        if (word[0] == 'n') {
            // The dispatch has already consumed the keyword, so it is put back for the expression
            // compiler: "new Foo(1);" is compiled as "new Foo(1)". The created object is then
            // popped, as a statement has no use for it.
            StringStack<256> expression("new ");
            expression.append(rest.get());
            interpreter->parse_expression(expression.get(), scope);
            interpreter->emit(OP_POP);
        } else {
            interpreter->parse_expression(rest.get(), scope);
            interpreter->emit(OP_CALLCD);
        }
        return true;
    }
    if (strcmp(word, "goto") == 0) {
        s += readStatement(s, rest);
        interpreter->parse_goto(rest.get(), scope);
        return true;
    }
    if (strcmp(word, "call") == 0 || strcmp(word, "thread") == 0) {
        s += CompilerText::readGroup(s, rest, '(', ')');
        s += Parser::expectSymbol(s, ';');
        // The first letter is enough to tell "call" from "thread", as no other word gets into this
        // branch. The result is dropped in both cases.
        interpreter->parse_dynamic_function(word[0] == 'c' ? OP_CALLFD : OP_CALLFT, rest.get(), scope);
        interpreter->emit(OP_POP);
        return true;
    }
    if (strcmp(word, "yield") == 0) {
        s += readStatement(s, rest);
        interpreter->parse_yield_function(rest.get(), scope);
        return true;
    }
    if (strcmp(word, "wait") == 0 || strcmp(word, "return") == 0) {
        s += readStatement(s, rest);
        // OP_WAIT and OP_RET need an operand on the stack, so a bare "return;" compiles like
        // "return 0;".
        if (CompilerText::isBlank(rest.get()))
            emitInt(interpreter, 0);
        else
            interpreter->parse_expression(rest.get(), scope);
        // Runs after the expression, which may still read an array being walked, and before
        // OP_RET, after which nothing more of this path would execute.
        if (word[0] == 'r') releaseWalked(interpreter, scope, true);
        interpreter->emit(word[0] == 'w' ? OP_WAIT : OP_RET);
        return true;
    }
    if (strcmp(word, "breakpoint") == 0) {
        s += Parser::expectSymbol(s, ';');
        interpreter->emit(OP_BREAKPOINT, scope->id);
        return true;
    }
    return false;
}

// Each control statement compiles in a statement scope of its own.
bool StatementCompiler::control(const char *word, const char *&s) {
    // The position in this table is the case number in the switch below, with "switch" as the
    // default, so a new keyword has to change the table, the loop bound of 8 and the cases
    // together.
    static const char *const keywords[] = {"if", "forloop", "foreach", "foreachkey", "for", "while", "do", "switch"};
    int which = -1;
    for (int i = 0; i < 8 && which < 0; i++)
        if (strcmp(word, keywords[i]) == 0) which = i;
    if (which < 0) return false;
    // Created only after a keyword has matched, so other words leave no empty scope behind.
    NameSpace *statementScope = childScope(scope);
    switch (which) {
        case 0: s += interpreter->parse_if(s, statementScope); break;
        case 1: s += interpreter->parse_forloop(s, statementScope); break;
        case 2: s += interpreter->parse_for_each(s, statementScope, 0); break;
        case 3: s += interpreter->parse_for_each(s, statementScope, 1); break;
        case 4: s += interpreter->parse_for(s, statementScope); break;
        case 5: s += interpreter->parse_while(s, statementScope); break;
        case 6: s += interpreter->parse_do(s, statementScope); break;
        default: s += interpreter->parse_switch(s, statementScope); break;
    }
    return true;
}

// break, continue and the two switch labels.
bool StatementCompiler::jump(const char *word, const char *&s) {
    if (strcmp(word, "break") == 0) {
        NameSpace *target = nullptr;
        if (scope->isInLoop())
            target = scope->findLoop();
        else if (scope->isInSwitch())
            target = scope->findSwitch();
        if (!target) throwError("Interpreter::parse(): break statement not within loop or switch\n");
        // The jump target is unknown yet. The operand's index waits in the target scope's list
        // until patchJumps fills it in. The ';' is not read here; run takes it as an empty
        // statement.
        target->breaks.append(emitForward(interpreter, OP_JMP));
        return true;
    }
    if (strcmp(word, "continue") == 0) {
        // Only a loop is looked for, so a continue inside a switch applies to the loop around it.
        NameSpace *target = scope->findLoop();
        if (!target) throwError("Interpreter::parse(): continue statement not within loop\n");
        target->continues.append(emitForward(interpreter, OP_JMP));
        return true;
    }
    if (strcmp(word, "case") == 0) {
        s += interpreter->parse_case(s, scope);
        return true;
    }
    if (strcmp(word, "default:") == 0) {
        NameSpace *target = scope->findSwitch();
        if (!target) throwError("Interpreter::parse(): default statement not within switch\n");
        // No instruction is emitted: the switch only remembers where the code after the label
        // begins.
        target->defaultAddress = interpreter->code.size();
        return true;
    }
    return false;
}

}  // namespace Orvanel

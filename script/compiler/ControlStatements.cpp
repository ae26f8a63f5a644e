// Branches and loops: if / else, while, do, for, forloop, foreach,
// foreachkey, switch with its case labels, and goto. Each operation gets the
// text after its keyword and the statement scope, and answers the characters
// it consumed. Forward jumps carry placeholders patched when the target is known.
#include <cstring>

#include "script/binding/ExternAdapters.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

using namespace StatementSupport;

namespace {

// A header "( ... )" read from text; answers the characters consumed.
int readHeader(const char *text, String &header) { return CompilerText::readGroup(text, header, '(', ')'); }

// The body statement at s (one statement or one braced block) read into
// body; s moves past it. The compile position goes to the body's first
// character, so errors inside it report the body's own line. text and base
// are the operation's text and its compile position at entry.
void readBody(Interpreter *interpreter, const char *text, int base, const char *&s, String &body) {
    const int origin = Parser::skipSpaces(s);
    const int length = Parser::readArea(s, body);
    interpreter->compilePosition = base + static_cast<int>(s - text) + origin;
    s += length;
}

// The header "( first ; second ; rest )" of for, forloop and foreach read at
// s, which moves past it; answers the rest, which stays in header.
const char *readLoopHeader(const char *&s, String &header, String &first, String &second) {
    s += readHeader(s, header);
    const char *rest = header.get();
    rest += Parser::readBlock(rest, first, 0, ';');
    rest += Parser::readBlock(rest, second, 0, ';');
    return rest;
}

// Compiles a loop body in a new loop scope of scope; answers the loop scope.
NameSpace *compileLoopBody(Interpreter *interpreter, const char *body, NameSpace *scope) {
    NameSpace *loop = childScope(scope);
    loop->loopFlag = 1;
    interpreter->parse(body, loop);
    loop->loopFlag = 0;
    return loop;
}

// The end of a loop with an exit jump: the exit and every break go to the
// current end of the code, every continue to next.
void finishLoop(Interpreter *interpreter, NameSpace *loop, int exitOperand, int next) {
    interpreter->code[exitOperand] = interpreter->code.size();
    patchJumps(interpreter, loop, interpreter->code.size(), next);
}

// The first name of text that names a variable visible from scope, else the
// last name read (which then fails the variable lookup). Numbers and other
// characters between names are passed over.
int loopVariable(const char *text, NameSpace *scope) {
    StringStack<256> name;
    const char *s = text;
    while (*s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c == '"' || c == '\'') {
            s += Parser::literalLength(s);
        } else if (c >= '0' && c <= '9') {
            while (Parser::isNameChar(static_cast<unsigned char>(*s))) s++;
        } else if (Parser::isNameStart(c)) {
            s += Parser::readName(s, name);
            if (scope->isVariable(name.get())) break;
        } else {
            s++;
        }
    }
    // An empty name would give no message and no variable.
    if (name.size() == 0) throwError("NameSpace::getVariableID(): can't find \"%s\" variable\n", "");
    return scope->getVariableID(name.get());
}

// The init item of for and forloop: a declaration list compiles as one
// statement; anything else is split at top-level commas like the steps, so
// "i = 0, j = 0" sets both instead of failing at the comma.
void compileInit(Interpreter *interpreter, const char *text, NameSpace *scope) {
    StringStack<256> word;
    readWord(text, word);
    if (Interpreter::is_builtin_type(word.get()) || scope->isClass(word.get()) ||
        interpreter->is_extern_class(word.get()))
        interpreter->parse(text, scope);
    else
        compileSteps(interpreter, text, scope);
}

}  // namespace

int Interpreter::parse_if(const char *text, NameSpace *scope) {
    const int base = basePosition(this);
    const char *s = text;
    // An else-if chain compiles arm by arm here, each arm in a scope of its
    // own, so long chains need neither recursion nor re-reading the rest.
    VectorStack<int, 16> exits;
    NameSpace *armScope = scope;
    for (;;) {
        StringStack<256> condition, body;
        s += readHeader(s, condition);
        parse_expression(condition.get(), armScope);
        const int skip = emitForward(this, OP_JZ);
        readBody(this, text, base, s, body);
        parse(body.get(), childScope(armScope));
        s += Parser::skipSpaces(s);
        // Only the whole word: "elsewhere = 1;" is the next statement.
        if (!startsWithWord(s, "else")) {
            code[skip] = code.size();
            break;
        }
        exits.append(emitForward(this, OP_JMP));
        code[skip] = code.size();
        s += 4;
        s += Parser::skipSpaces(s);
        if (startsWithWord(s, "if")) {
            s += 2;
            compilePosition = base + static_cast<int>(s - text);
            armScope = childScope(scope);
            continue;
        }
        readBody(this, text, base, s, body);
        parse(body.get(), childScope(armScope));
        s += Parser::skipSpaces(s);
        break;
    }
    for (int exit : exits) code[exit] = code.size();
    return static_cast<int>(s - text);
}

int Interpreter::parse_while(const char *text, NameSpace *scope) {
    const int base = basePosition(this);
    const char *s = text;
    StringStack<256> condition, body;
    const int top = code.size();
    s += readHeader(s, condition);
    parse_expression(condition.get(), scope);
    const int exit = emitForward(this, OP_JZ);
    readBody(this, text, base, s, body);
    NameSpace *loop = compileLoopBody(this, body.get(), scope);
    emit(OP_JMP, top);
    finishLoop(this, loop, exit, top);
    return static_cast<int>(s - text);
}

int Interpreter::parse_do(const char *text, NameSpace *scope) {
    const int base = basePosition(this);
    const char *s = text;
    StringStack<256> condition, body;
    const int top = code.size();
    readBody(this, text, base, s, body);
    NameSpace *loop = compileLoopBody(this, body.get(), scope);
    s += Parser::expectName(s, "while");
    s += readHeader(s, condition);
    s += Parser::expectSymbol(s, ';');
    const int next = code.size();
    parse_expression(condition.get(), scope);
    emit(OP_JNZ, top);
    patchJumps(this, loop, code.size(), next);
    return static_cast<int>(s - text);
}

int Interpreter::parse_for(const char *text, NameSpace *scope) {
    const int base = basePosition(this);
    const char *s = text;
    StringStack<256> header, init, condition, body;
    const char *h = readLoopHeader(s, header, init, condition);
    compileInit(this, init.get(), scope);
    const int top = code.size();
    if (CompilerText::isBlank(condition.get()))
        emitInt(this, 1);
    else
        parse_expression(condition.get(), scope);
    const int exit = emitForward(this, OP_JZ);
    readBody(this, text, base, s, body);
    NameSpace *loop = compileLoopBody(this, body.get(), scope);
    compilePosition = base;
    const int next = code.size();
    compileSteps(this, h, scope);
    emit(OP_JMP, top);
    finishLoop(this, loop, exit, next);
    return static_cast<int>(s - text);
}

int Interpreter::parse_forloop(const char *text, NameSpace *scope) {
    const int base = basePosition(this);
    const char *s = text;
    StringStack<256> header, init, limit, body;
    const char *h = readLoopHeader(s, header, init, limit);
    compileInit(this, init.get(), scope);
    const int counter = loopVariable(init.get(), scope);
    // A limit that is one int constant is compared directly: its push becomes
    // two no-operation words. Any other limit is evaluated once into a hidden variable.
    const int limitAt = code.size();
    parse_expression(limit.get(), scope);
    int limitOperand;
    const bool constant = code.size() - limitAt == 2 && code[limitAt] == OP_PUSHCONST &&
                          constants[code[limitAt + 1]].getType() == Variable::INT;
    if (constant) {
        limitOperand = code[limitAt + 1];
        code[limitAt] = code[limitAt + 1] = OP_NOP;
    } else {
        limitOperand = popHidden(this, scope);
    }
    int step = -1;
    if (!CompilerText::isBlank(h)) {
        parse_expression(h, scope);
        step = popHidden(this, scope);
    }
    const int entry = emitForward(this, constant ? OP_JGEVC : OP_JGEVV, counter, limitOperand);
    const int top = code.size();
    readBody(this, text, base, s, body);
    NameSpace *loop = compileLoopBody(this, body.get(), scope);
    compilePosition = base;
    const int next = code.size();
    emit(constant ? OP_FORLOOPC : OP_FORLOOPV, counter, limitOperand, step, top);
    finishLoop(this, loop, entry, next);
    return static_cast<int>(s - text);
}

int Interpreter::parse_for_each(const char *text, NameSpace *scope, int key) {
    const int base = basePosition(this);
    const char *s = text;
    StringStack<256> header, item, source, body, name;
    const char *h = readLoopHeader(s, header, item, source);

    // The loop variable: an existing variable alone, or a declaration.
    int counter;
    const int first = Parser::readName(item.get(), name);
    if (scope->isVariable(name.get())) {
        Parser::expectSymbol(item.get() + first, 0);
        counter = scope->getVariableID(name.get());
    } else {
        parse(item.get(), scope);
        counter = loopVariable(item.get() + first, scope);
    }

    // The array: a named array itself, or any array expression kept in a hidden array.
    int array = -1;
    const char *src = source.get() + Parser::skipSpaces(source.get());
    if (*src != '(') {
        const int n = Parser::readName(src, name);
        if (scope->isVariable(name.get())) {
            StringStack<256> member;
            const int dot = Parser::expectSymbol(src + n, '.');
            Interpreter::read_member_name(src + n + dot, member);
            if (member.size() == 0) Parser::readName(src + n + dot, member);
        } else if (!scope->isArray(name.get())) {
            throwError("Interpreter::parse_for_each(): \"%s\" is not a user array\n", name.get());
        } else if (Parser::getSymbol(src + n) != '[') {
            Parser::expectSymbol(src + n, 0);
            array = scope->getArrayID(name.get());
        }
    }
    if (array == -1) {
        parse_expression_array(src, scope);
        array = scope->addArray(Variable::INT, -1, nullptr);
        emit(OP_POPARRAYID, array);
        scope->walkedArray = array;
    }

    const int entry = emitForward(this, key ? OP_FOREACHKEY : OP_FOREACH, array, counter);
    const int top = code.size();
    readBody(this, text, base, s, body);
    NameSpace *loop = compileLoopBody(this, body.get(), scope);
    compilePosition = base;
    const int next = code.size();
    compileSteps(this, h, scope);
    emit(key ? OP_FOREACHKEYNEXT : OP_FOREACHNEXT, array, counter, top);
    finishLoop(this, loop, entry, next);
    // The end and every break land here; a return lets go on its own way out.
    releaseWalked(this, scope, false);
    scope->walkedArray = -1;
    return static_cast<int>(s - text);
}

int Interpreter::parse_switch(const char *text, NameSpace *scope) {
    const int base = basePosition(this);
    const char *s = text;
    StringStack<256> value, body;
    s += readHeader(s, value);
    parse_expression(value.get(), scope);
    const int hidden = popHidden(this, scope);
    NameSpace *cases = childScope(scope);
    const int fallback = emitForward(this, OP_SWITCH, cases->id, hidden);
    s += Parser::skipSpaces(s);
    compilePosition = base + static_cast<int>(s - text) + 1;
    s += CompilerText::readGroup(s, body, '{', '}');
    cases->switchFlag = 1;
    parse(body.get(), cases);
    cases->switchFlag = 0;
    code[fallback] = cases->defaultAddress ? cases->defaultAddress : code.size();
    patchJumps(this, cases, code.size(), code.size());
    return static_cast<int>(s - text);
}

int Interpreter::parse_case(const char *text, NameSpace *scope) {
    NameSpace *target = scope->findSwitch();
    if (!target) throwError("Interpreter::parse_case(): case statement not within switch\n");
    StringStack<256> label;
    int n = read_case_label(text, label);
    n += Parser::expectSymbol(text + n, ':');
    int value;
    if (scope->isConstant(label.get())) {
        value = constants[scope->getConstant(label.get())].getIntSafe();
    } else if (is_extern_variable(label.get())) {
        value = externVariables[get_extern_variable(label.get())].variable->get_value(this).getIntSafe();
    } else {
        Variable constant;
        value = parse_expression_constant(constant, label.get(), scope).getIntSafe();
    }
    target->cases.append(value)->value = code.size();
    return n;
}

void Interpreter::parse_goto(const char *text, NameSpace *scope) {
    const char *s = text + Parser::skipSpaces(text);
    const unsigned char c = static_cast<unsigned char>(*s);
    // A label is a plain name; anything else names the label at run time.
    bool computed = !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    StringStack<256> name;
    if (!computed) {
        const int n = Parser::readName(s, name);
        computed = !CompilerText::isBlank(s + n) || scope->isVariable(name.get());
    }
    if (computed) {
        parse_expression(text, scope);
        emit(OP_GOTOD);
        return;
    }
    emit(OP_JMP, 0);
    gotoFixups.append(code.size() - 1)->value = name.get();
}

}  // namespace Orvanel

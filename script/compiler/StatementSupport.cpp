/*
 * Gives the statement compilers their common tools: jumps whose targets are filled in later,
 * constants, hidden variables, child scopes, type lookup and a nesting limit. emitForward returns
 * the index of a jump operand, which scopes collect until patchJumps writes the real address into
 * the code. The nesting counter belongs to the thread and changes only through the lifetime of
 * NestingGuard objects.
 */
#include "script/compiler/StatementSupport.h"

#include <cstring>

#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel::StatementSupport {

namespace {
// Statement nesting of the calling thread: one compilation runs on one thread.
thread_local int nesting = 0;
}  // namespace

// With 10 words of code the opcode goes to 10 and its operand to 11, which is returned. Until it
// is patched the operand holds 12, the next instruction, so the jump just falls through.
int emitForward(Interpreter *interpreter, int op) {
    const int operand = interpreter->code.size() + 1;
    interpreter->emit(op, operand + 1);
    return operand;
}

// Two operands come before the target: at code size 10 the target sits at 13 and first holds 14.
int emitForward(Interpreter *interpreter, int op, int first, int second) {
    const int operand = interpreter->code.size() + 3;
    interpreter->emit(op, first, second, operand + 1);
    return operand;
}

NameSpace::FunctionEntry &functionOf(Interpreter *interpreter, int id) {
    return interpreter->nameSpaces[NameSpace::scopeOf(id)]->functions[NameSpace::indexOf(id)];
}

// Moves the value on top of the stack into a new INT variable of scope and returns its id for
// later use.
int popHidden(Interpreter *interpreter, NameSpace *scope) {
    const int hidden = scope->addVariable(Variable::INT, -1, nullptr);
    interpreter->emit(OP_POPVAR, hidden);
    return hidden;
}

void emitInt(Interpreter *interpreter, int value) {
    Variable constant;
    constant.setInt(value);
    interpreter->emit(OP_PUSHCONST, interpreter->internConstant(constant));
}

// Stores -1 in the walkedArray of each scope that has one. With outward set it climbs through the
// parents and stops after the first scope that has a functionID, so a return never touches arrays
// walked outside its function; otherwise only the given scope is handled.
void releaseWalked(Interpreter *interpreter, const NameSpace *scope, bool outward) {
    for (; scope; scope = outward && scope->functionID == -1 ? scope->parent : nullptr) {
        if (scope->walkedArray == -1) continue;
        emitInt(interpreter, -1);
        interpreter->emit(OP_POPARRAYID, scope->walkedArray);
    }
}

void patchJumps(Interpreter *interpreter, NameSpace *scope, int breakTarget, int continueTarget) {
    for (int operand : scope->breaks) interpreter->code[operand] = breakTarget;
    for (int operand : scope->continues) interpreter->code[operand] = continueTarget;
    // Emptied after patching, so a second call cannot redirect jumps that already have their
    // targets.
    scope->breaks.clear();
    scope->continues.clear();
}

NameSpace *childScope(NameSpace *parent) { return new NameSpace(parent, nullptr); }

// A negative position means that none is set, and offsets then count from 0.
int basePosition(Interpreter *interpreter) { return interpreter->compilePosition < 0 ? 0 : interpreter->compilePosition; }

// Matches whole words only: "virtual int" starts with "virtual", "virtually" does not.
bool startsWithWord(const char *text, const char *word) {
    const size_t length = strlen(word);
    return strncmp(text, word, length) == 0 && !Parser::isNameChar(static_cast<unsigned char>(text[length]));
}

// Returns the characters consumed, leading blanks included; word ends up empty if no name follows.
int readWord(const char *text, String &word) {
    word.clear();
    int n = Parser::skipSpaces(text);
    const int start = n;
    while (Parser::isNameChar(static_cast<unsigned char>(text[n]))) n++;
    word.append(text + start, n - start);
    return n;
}

void compileSteps(Interpreter *interpreter, const char *text, NameSpace *scope) {
    StringStack<256> step;
    while (*text) {
        // Only commas outside brackets separate steps: "i = 0, j = f(1, 2)" gives two steps, not
        // three. Blank steps are skipped.
        const int length = CompilerText::findTopLevel(text, ',', false);
        step.clear();
        step.append(text, length);
        if (!CompilerText::isBlank(step.get())) interpreter->parse(step.get(), scope);
        text += length;
        if (*text == ',') {
            text++;
        } else if (*text) {
            // A closing bracket without its opening one.
            Parser::expectSymbol(text, ',');
        }
    }
}

// Built-in types win over script classes, and those over extern classes. classID stays -1 for a
// built-in type; on false, tag is left unset.
bool resolveType(Interpreter *interpreter, NameSpace *scope, const char *type, int &tag, int &classID) {
    classID = -1;
    if (Interpreter::is_builtin_type(type)) {
        tag = Interpreter::get_builtin_type(type);
    } else if (scope->isClass(type)) {
        tag = Variable::USER_CLASS;
        classID = scope->getClassID(type);
    } else if (interpreter->is_extern_class(type)) {
        tag = Variable::EXTERN_CLASS;
        classID = interpreter->get_extern_class(type);
    } else {
        return false;
    }
    return true;
}

int readStatement(const char *text, String &rest) { return Parser::readBlock(text, rest, 0, ';'); }

NestingGuard::NestingGuard(const char *operation) {
    // Checked before counting: a constructor that throws gets no destructor call, so an increment
    // made earlier would never be undone.
    if (nesting >= LIMIT) throwError("Interpreter::%s(): statements are nested too deeply\n", operation);
    nesting++;
}

NestingGuard::~NestingGuard() { nesting--; }

}  // namespace Orvanel::StatementSupport

#include "script/compiler/EnteredStores.h"

#include <cctype>

#include "core/String.h"
#include "core/Vector.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel::EnteredStores {

namespace {

// The registers a computed text waits in, and how it goes there and back;
// with fewer texts the last registers are used.
constexpr int REGISTERS = 3;
constexpr int PUSHES[REGISTERS] = {OP_PUSHSCRATCH0, OP_PUSHSCRATCH1, OP_PUSHSCRATCH2};

void stash(Interpreter *interpreter, int slot) {
    if (slot == 0) {
        // Register A is set from the top without a pop of its own.
        interpreter->emit(OP_SETSCRATCH0);
        interpreter->emit(OP_POP);
    } else {
        interpreter->emit(slot == 1 ? OP_POPSCRATCH1 : OP_POPSCRATCH2);
    }
}

bool related(Interpreter *interpreter, int classID, int other) {
    UserClass *record = interpreter->get_user_class(classID);
    UserClass *otherRecord = interpreter->get_user_class(other);
    return (record && record->derivesFrom(other)) || (otherRecord && otherRecord->derivesFrom(classID));
}

// Whether an entry of owner installs the storage of the method class of
// scope or of one of its bases.
bool sharesScopes(Interpreter *interpreter, NameSpace *scope, int owner) {
    const int classID = scope->findClassID();
    if (classID == -1) return false;
    if (related(interpreter, classID, owner)) return true;
    UserClass *record = interpreter->get_user_class(classID);
    if (!record) return false;
    for (int base : record->baseClassIDs)
        if (related(interpreter, base, owner)) return true;
    return false;
}

bool isClassScope(Interpreter *interpreter, int id) {
    return interpreter->nameSpaces[NameSpace::scopeOf(id)]->classID != -1;
}

// Whether name, as the expression compiler resolves it (constants first),
// is this, super or a member of a class.
bool namesMember(Interpreter *interpreter, NameSpace *scope, const char *name) {
    if (strcmp(name, "this") == 0 || strcmp(name, "super") == 0) return true;
    if (scope->isConstant(name)) return false;
    if (scope->isVariable(name)) return isClassScope(interpreter, scope->getVariableID(name));
    if (scope->isArray(name)) return isClassScope(interpreter, scope->getArrayID(name));
    if (scope->isFunction(name)) return isClassScope(interpreter, scope->getFunctionID(name));
    return false;
}

// Past a literal opened by the quote at s.
const char *skipLiteral(const char *s) {
    const char quote = *s++;
    while (*s && *s != quote) s += (*s == '\\' && s[1]) ? 2 : 1;
    return *s ? s + 1 : s;
}

// The operations a value computed without entering may consist of: they
// read and compute, and any script code they come to run (an operator of a
// class) finds the object entered first.
bool readsAndComputes(int op) {
    return op == OP_PUSHVAR || op == OP_PUSHCONST || op == OP_PUSHVARVAR || op == OP_PUSHCONSTCONST ||
           op == OP_PUSHMEMBER || op == OP_NEG || (op >= OP_MUL && op <= OP_SUBCV);
}

// The code from start on becomes store, then whatever followed the old
// store's leave at after (an update's value as an expression).
template <typename Words>
void rewrite(Vector<int> &code, int start, int after, const Words &store) {
    Vector<int> rewritten;
    for (int value : store) rewritten.append(value);
    for (int i = after; i < code.size(); i++) rewritten.append(code[i]);
    code.resize(start);
    for (int value : rewritten) code.append(value);
}

}  // namespace

bool hidesNames(Interpreter *interpreter, NameSpace *scope, int owner, const char *text) {
    if (!text || !sharesScopes(interpreter, scope, owner)) return false;
    char before = 0;  // the last non-blank character before s
    for (const char *s = text; *s;) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c == '"' || c == '\'') {
            s = skipLiteral(s);
            before = c;
        } else if (std::isdigit(c)) {
            while (Parser::isNameChar(static_cast<unsigned char>(*s)) || *s == '.') s++;
            before = '0';
        } else if (Parser::isNameStart(c) || (c == ':' && s[1] == ':')) {
            // A qualified name reads on through its "::".
            const char *start = s;
            while (Parser::isNameChar(static_cast<unsigned char>(*s)) || (*s == ':' && s[1] == ':'))
                s += *s == ':' ? 2 : 1;
            const String name(start, static_cast<int>(s - start));
            if (before != '.' && namesMember(interpreter, scope, name.get())) return true;
            before = 'a';
        } else {
            if (!std::isspace(c)) before = static_cast<char>(c);
            s++;
        }
    }
    return false;
}

void compileOutside(Interpreter *interpreter, NameSpace *scope, int owner, int leave,
                    const std::function<void(const UpdateOperand &)> &update) {
    struct Text {
        String text;
        bool array;
    };
    Vector<Text> texts;
    const int start = interpreter->code.size();
    update([&](const char *text, bool array) { texts.append(Text{String(text), array}); });
    interpreter->code.resize(start);
    const int count = texts.size();
    if (count > REGISTERS) throwError("Interpreter::parse_user_class(): too many values for a member update\n");
    const UpdateOperand compile = VariableUpdates::inPlace(interpreter, scope);
    for (const Text &text : texts) compile(text.text.get(), text.array);
    const int first = REGISTERS - count;
    for (int i = count - 1; i >= 0; i--) stash(interpreter, first + i);
    interpreter->emit(OP_ENTEROBJECT, owner);
    int next = first;
    update([&](const char *, bool) { interpreter->emit(PUSHES[next++]); });
    interpreter->emit(leave, owner);
}

void skipEntry(Interpreter *interpreter, int start, int owner, int id) {
    Vector<int> &code = interpreter->code;
    const int size = code.size();
    if (size < start + 6 || code[start] != OP_ENTEROBJECT || code[start + 1] != owner) return;
    int word = start + 2;
    // A step of the member, `incvar m` or `decvar m`, is the compound store
    // `m = m + 1` (or - 1) in the member's own type: read, step, write.
    const int step = code[word] == OP_INCVAR ? OP_INC : code[word] == OP_DECVAR ? OP_DEC : -1;
    if (step != -1) {
        if (code[word + 1] != id || code[word + 2] != OP_LEAVEOBJECT || code[word + 3] != owner) return;
        const int stepped[] = {OP_STOREBEGIN, owner, OP_STOREREAD, owner, id, step, OP_STOREMEMBER, owner, id};
        rewrite(code, start, word + 4, stepped);
        return;
    }
    const bool compound = code[word] == OP_PUSHVAR && code[word + 1] == id;
    if (compound) word += 2;
    // The value: its operations, the values they leave (above the member
    // read for a compound store, which only its last operation combines
    // with).
    const int valueStart = word;
    const int floor = compound ? 2 : 1;
    int depth = compound ? 1 : 0;
    int last = -1;  // the last operation's word
    while (word < size && code[word] != OP_POPVAR) {
        const int op = code[word];
        if (!readsAndComputes(op) || word + instructionSize(op) > size) return;
        // A variable of the member's scope would read the entered object.
        for (int i = 0; i < operandCount(op); i++) {
            const int operand = code[word + 1 + i];
            if (operandKind(op, i) == OPERAND_VARIABLE && NameSpace::scopeOf(operand) == NameSpace::scopeOf(id)) return;
        }
        // Only an operation that leaves a value may follow one that went
        // down to the member read.
        if (last != -1 && depth < floor) return;
        const int delta = instructionStackDelta(&code[word]);
        if (depth + delta < 1 || (delta < 0 && depth < 2)) return;
        depth += delta;
        last = word;
        word += instructionSize(op);
    }
    if (last == -1 || word + 4 > size || code[word + 1] != id || code[word + 2] != OP_LEAVEOBJECT ||
        code[word + 3] != owner || depth != 1)
        return;
    // A compound store ends its value with the combining operation.
    if (compound && (code[last] < OP_MUL || code[last] > OP_SUB)) return;
    Vector<int> rewritten;
    rewritten.append(OP_STOREBEGIN);
    rewritten.append(owner);
    if (compound) {
        rewritten.append(OP_STOREREAD);
        rewritten.append(owner);
        rewritten.append(id);
    }
    for (int i = valueStart; i < word; i++) rewritten.append(code[i]);
    rewritten.append(OP_STOREMEMBER);
    rewritten.append(owner);
    rewritten.append(id);
    rewrite(code, start, word + 4, rewritten);
}

}  // namespace Orvanel::EnteredStores

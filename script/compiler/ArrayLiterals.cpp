// Array literals: the items of a vector or a map literal compiled into the
// array that holds them.
#include "script/compiler/ArrayLiterals.h"

#include "core/String.h"
#include "core/Vector.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/ExpressionCompiler.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel::ArrayLiterals {

namespace {

// The first item decides: a ':' at depth 0 (not one of a "::" pair) within
// it, or as the last non-blank character of the body, makes a map.
bool isMapLiteral(const char *body) {
    const int colon = CompilerText::findTopLevel(body, ':', true);
    if (body[colon] != ':') return false;
    const int comma = CompilerText::findTopLevel(body, ',', false);
    return colon < comma || CompilerText::isBlank(body + colon + 1);
}

// One item of a literal: a map's key with its value, or a vector's value
// (key empty).
struct Item {
    String key;
    String value;
};

// The items in their order. A map key without a value ends the list with
// an item of no value, whose store fails with its message when the items
// before it have compiled.
Vector<Item> readItems(const char *body, bool map) {
    Vector<Item> items;
    StringStack<256> key, value;
    for (const char *p = body;;) {
        if (map) {
            p += Parser::readBlock(p, key, 0, ':');
            if (key.size() == 0) break;
        }
        p += Parser::readBlock(p, value, 0, ',');
        if (value.size() == 0 && !map) break;
        items.append(Item{map ? String(key) : String(), String(value)});
        if (value.size() == 0) break;
    }
    return items;
}

// Past a quoted literal opened at s.
const char *skipQuoted(const char *s) {
    const char quote = *s++;
    while (*s && *s != quote) s += (*s == '\\' && s[1]) ? 2 : 1;
    return *s ? s + 1 : s;
}

// Whether text can be nothing but a constant: one quoted literal, one
// number, or the name of a constant, with an optional sign. Anything else
// (a call above all) is never compiled for a look, since its code could not
// be taken back.
bool looksConstant(Interpreter *interpreter, const char *text, NameSpace *scope) {
    const char *s = text + Parser::skipSpaces(text);
    if (*s == '-' || *s == '+') s += 1 + Parser::skipSpaces(s + 1);
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c == '"' || c == '\'') return CompilerText::isBlank(skipQuoted(s));
    if (c >= '0' && c <= '9') {
        while (Parser::isNameChar(static_cast<unsigned char>(*s)) || *s == '.') s++;
        return CompilerText::isBlank(s);
    }
    if (!CompilerText::isName(s)) return false;
    const StringStack<256> name = String::trim(s);
    return scope->isConstant(name.get()) || interpreter->is_extern_variable(name.get());
}

// Whether the code from start on is the literal's `newarray` followed by
// stores of pushed constants alone: the value, then the key (a vector's
// index comes from emitInt, a constant too).
bool storesConstants(const Vector<int> &code, int start) {
    if (start + 4 > code.size() || code[start] != OP_PUSHCONST || code[start + 2] != OP_NEWARRAY) return false;
    int at = start + 4;
    for (; at + 6 <= code.size(); at += 6)
        if (code[at] != OP_PUSHCONST || code[at + 2] != OP_PUSHCONST || code[at + 4] != OP_ARRAYSET) return false;
    return at == code.size();
}

void emitItems(Interpreter *interpreter, const Vector<Item> &items, bool map, NameSpace *scope, int target) {
    StatementSupport::emitInt(interpreter, map ? -1 : items.size());
    interpreter->emit(OP_NEWARRAY, target);
    for (int i = 0; i < items.size(); i++) {
        if (items[i].value.size() == 0)
            throwError("Interpreter::parse_expression_array(): bad value for \"%s\" key\n", items[i].key.get());
        // The value first: the store takes the key from the top.
        interpreter->parse_expression(items[i].value.get(), scope);
        if (map)
            interpreter->parse_expression(items[i].key.get(), scope);
        else
            StatementSupport::emitInt(interpreter, i);
        interpreter->emit(OP_ARRAYSET, target);
    }
}

}  // namespace

void emit(Interpreter *interpreter, const char *body, NameSpace *scope, int target) {
    const bool map = isMapLiteral(body);
    emitItems(interpreter, readItems(body, map), map, scope, target);
}

bool fillInPlace(Interpreter *interpreter, const char *initialiser, NameSpace *scope, int target) {
    CompileDepth depth(interpreter, "parse_expression_array", initialiser);
    const char *s = initialiser + Parser::skipSpaces(initialiser);
    if (*s != '(') return false;
    StringStack<256> body;
    s += CompilerText::readGroup(s, body, '(', ')');
    if (!CompilerText::isBlank(s)) return false;
    const bool map = isMapLiteral(body.get());
    const Vector<Item> items = readItems(body.get(), map);
    for (const Item &item : items)
        if (item.value.size() == 0 || !looksConstant(interpreter, item.value.get(), scope) ||
            (map && !looksConstant(interpreter, item.key.get(), scope)))
            return false;
    // A constant that compiles to more than a push (a folded sign, an
    // extern value read at run time) leaves the literal to the hidden array.
    Vector<int> &code = interpreter->code;
    const int start = code.size();
    emitItems(interpreter, items, map, scope, target);
    if (storesConstants(code, start)) return true;
    code.resize(start);
    return false;
}

}  // namespace Orvanel::ArrayLiterals

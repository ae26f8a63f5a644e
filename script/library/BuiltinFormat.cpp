// format, printf and sscanf.
#include <cstdio>
#include <cstring>

#include "core/Vector.h"
#include "script/library/FormatFunction.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace Builtin {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char *skipSpace(const char *text) {
    while (isSpace(*text)) text++;
    return text;
}

bool isWidthByte(char c) { return c && std::strchr("0123456789.lL ", c); }

// The format is on top; the formatter pops the values below it.
StringStack<256> formatFromStack(Interpreter *interpreter, VariableStack &stack) {
    const char *format = stack.pop().getStringSafe();
    return InterpreterFormatFunction(interpreter, format);
}

// Reads one token of the text for a conversion: up to a blank, the stop
// character or the end, at most width characters when width is not 0.
const char *readToken(const char *text, char stop, int width, StringStack<256> &token) {
    const char *end = text;
    while (*end && !isSpace(*end) && *end != stop && (width == 0 || end - text < width)) end++;
    token.clear();
    token.append(text, static_cast<int>(end - text));
    return end;
}

}  // namespace

void format(Interpreter *interpreter, VariableStack &stack) {
    StringStack<256> text = formatFromStack(interpreter, stack);
    stack.push().setString(text);
}

// Written to the same stdio stream as the log functions, so their output
// keeps the order of the calls; no newline and no flush.
void printf(Interpreter *interpreter, VariableStack &stack) {
    StringStack<256> text = formatFromStack(interpreter, stack);
    std::fwrite(text.get(), 1, static_cast<size_t>(text.size()), stdout);
    stack.push().setInt(0);
}

// A null text or format reads as the empty text. A format that ends after
// '%' or inside its width stops the scan; nothing past either end is read.
void sscanf(Variable &result, const char *text, const char *format, int values) {
    Interpreter *interpreter = Interpreter::current();
    if (!interpreter) throwError("Interpreter::getStack(): unknown thread\n");
    Vector<Variable> &array = interpreter->getArrayVector(values);
    array.clear();
    const char *s = text ? text : "";
    const char *f = format ? format : "";
    StringStack<256> width;
    StringStack<256> token;
    while (*s && *f) {
        f = skipSpace(f);
        if (!*f) break;
        if (*f != '%') {
            s = skipSpace(s);
            while (*f && *f == *s && !isSpace(*f)) {
                f++;
                s++;
            }
            if (*f != '%' && *f != *s) break;
            continue;
        }
        s = skipSpace(s);
        if (!*s) break;
        width.clear();
        bool wide = false;
        for (f++; isWidthByte(*f); f++) {
            if (*f == 'l' || *f == 'L') wide = true;
            width.append(*f);
        }
        const char conversion = *f;
        if (!conversion) break;
        const char stop = f[1];
        const int limit = String::atoi(width.get());
        Variable value;
        switch (conversion) {
            case 'd':
            case 'D':
            case 'i':
            case 'I':
                s = readToken(s, stop, limit, token);
                if (wide) value.setLong(String::atol(token.get()));
                else value.setInt(String::atoi(token.get()));
                break;
            case 'x':
            case 'X': {
                s = readToken(s, stop, limit, token);
                StringStack<256> hex("0x");
                hex.append(token);
                if (wide) value.setLong(String::atol(hex.get()));
                else value.setInt(String::atoi(hex.get()));
                break;
            }
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'e':
            case 'E':
                s = readToken(s, stop, limit, token);
                if (wide) value.setDouble(String::atod(token.get()));
                else value.setFloat(static_cast<float>(String::atod(token.get())));
                break;
            case 's':
            case 'S':
                s = readToken(s, stop, limit, token);
                value.setString(token);
                break;
            case 'c':
            case 'C':
                value.setInt(static_cast<signed char>(*s));
                s++;
                break;
            default:
                throwError("sscanf(): unknown format \"%c\" in \"%s\" string\n", conversion, format);
        }
        array.append(std::move(value));
        f++;
    }
    result.setInt(array.size());
}

}  // namespace Builtin
}  // namespace Orvanel

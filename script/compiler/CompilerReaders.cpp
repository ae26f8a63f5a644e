// Readers for the words the scanners do not cover: a case label that may
// hold "::" but ends at the label's ':', a class name that ends at the ':'
// before a base class, a run of adjacent string literals, and a member name
// that may be empty. Each empties its output and answers the bytes consumed,
// leading blanks included.
#include "script/compiler/Parser.h"
#include "script/runtime/Interpreter.h"

namespace Orvanel {

namespace {

bool isLetterOrDigit(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

int Interpreter::read_case_label(const char *text, String &label) {
    label.clear();
    int n = Parser::skipSpaces(text);
    const int start = n;
    for (;;) {
        const int c = static_cast<unsigned char>(text[n]);
        if (c == 0 || Parser::isBlank(c)) break;
        if (c == ':') {
            if (text[n + 1] != ':') break;
            n += 2;
            continue;
        }
        n++;
    }
    label.append(text + start, n - start);
    return n;
}

int Interpreter::read_class_name(const char *text, String &name) {
    name.clear();
    int n = Parser::skipSpaces(text);
    const int start = n;
    for (;;) {
        const int c = static_cast<unsigned char>(text[n]);
        if (c == ':' && text[n + 1] == ':') {
            n += 2;
        } else if (isLetterOrDigit(c) || c == '_' || c == '~') {
            n++;
        } else {
            break;
        }
    }
    name.append(text + start, n - start);
    return n;
}

int Interpreter::read_string_literal(const char *text, String &literal) {
    literal.clear();
    int n = Parser::skipSpaces(text);
    if (text[n] != '"') Parser::expectSymbol(text + n, '"');
    StringStack<256> part;
    for (;;) {
        n += Parser::readBlock(text + n, part, '"', '"');
        literal.append(part);
        if (Parser::getSymbol(text + n) != '"') break;
        n += Parser::skipSpaces(text + n);
    }
    return n;
}

int Interpreter::read_member_name(const char *text, String &name) {
    name.clear();
    int n = Parser::skipSpaces(text);
    const int start = n;
    while (isLetterOrDigit(static_cast<unsigned char>(text[n])) || text[n] == '_' || text[n] == ':' ||
           text[n] == '~')
        n++;
    name.append(text + start, n - start);
    return n;
}

}  // namespace Orvanel

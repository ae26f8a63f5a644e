#include "script/binding/ExternCallArguments.h"

#include <cstring>

#include "script/compiler/Parser.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

// The variadic mark is the whole rest of the text, nothing before or after.
bool restIsVariadic(const char *rest) { return rest && strcmp(rest, "...") == 0; }

// Reads the next item of a default text and advances past its comma; past
// the end every item is empty.
void readItem(const char *&rest, String &item) {
    if (!rest || !*rest) {
        item.clear();
        return;
    }
    rest += Parser::readBlock(rest, item, 0, ',');
}

bool isBlankText(const char *text) {
    while (Parser::isBlank(static_cast<unsigned char>(*text))) text++;
    return *text == 0;
}

// The raw contents of one or more adjacent string literals that make up the
// whole item; false for any other form of item.
bool readFormatLiterals(const char *item, String &contents) {
    const char *s = item + Parser::skipSpaces(item);
    if (*s != '"') return false;
    contents.clear();
    while (*s == '"') {
        s++;
        while (*s && *s != '"') {
            // A backslash keeps the next character from ending the literal.
            if (*s == '\\' && s[1]) contents.append(*s++);
            contents.append(*s++);
        }
        if (*s != '"') return false;
        s++;
        s += Parser::skipSpaces(s);
    }
    return *s == 0;
}

}  // namespace

int ExternCallArguments::countConversions(const char *format) {
    int count = 0;
    for (const char *s = format; *s; s++) {
        if (*s != '%') continue;
        if (s[1] == 0) break;
        if (s[1] == '%') {
            s++;
            continue;
        }
        count++;
    }
    return count;
}

ExternCallArguments::ExternCallArguments(int numArgs, const char *arguments, const char *defaults) {
    const char *rest = defaults;
    StringStack<256> item, current;

    // The call's own arguments; the list ends at the first empty one. Each
    // takes the next default item, except past a variadic mark, where the
    // item read last stays in force.
    const char *s = arguments ? arguments : "";
    for (;;) {
        const int consumed = Parser::readBlock(s, item, 0, ',');
        if (item.size() == 0) break;
        s += consumed;
        const int index = list.size();
        if (restIsVariadic(rest)) {
            if (index == 0) throwError("Interpreter::parse_args(): bad variable-length argument\n");
            if (formatIndex < 0) formatIndex = index - 1;
        } else {
            readItem(rest, current);
        }
        list.append(Argument{String(item), strcmp(current.get(), "[]") == 0});
    }
    numGiven = list.size();

    if (restIsVariadic(rest)) {
        if (numGiven == 0) throwError("Interpreter::parse_args(): bad variable-length argument\n");
        if (formatIndex < 0) formatIndex = numGiven - 1;
    }
    if (formatIndex >= 0) formatLiteral = checkFormat();

    if (numGiven > numArgs && !restIsVariadic(rest))
        throwError("Interpreter::parse_args(): too many arguments for function with %d arguments\n", numArgs);
    if (numGiven >= numArgs) return;

    if (!defaults || !*defaults) throwError("Interpreter::parse_args(): too few arguments\n");
    for (int i = numGiven; i < numArgs; i++) {
        // A variadic mark is no default: the parameter stays missing.
        if (restIsVariadic(rest))
            item.clear();
        else
            readItem(rest, item);
        if (item.size() == 0) throwError("Interpreter::parse_args(): too few arguments\n");
        if (strcmp(item.get(), "[]") == 0)
            throwError("Interpreter::parse_args(): arrays can't be used in default arguments\n");
        list.append(Argument{String(item), 0});
    }
    // Items beyond the last missing parameter are an error only when a call
    // needed defaults and some remain.
    if (rest && !isBlankText(rest) && !restIsVariadic(rest))
        throwError("Interpreter::parse_args(): too many default arguments\n");
}

bool ExternCallArguments::checkFormat() const {
    StringStack<256> contents;
    const char *format = list[formatIndex].text.get();
    if (!readFormatLiterals(format, contents)) return false;
    const int conversions = countConversions(contents.get());
    const int following = list.size() - formatIndex - 1;
    if (conversions < following) throwError("Interpreter::parse_args(): too many arguments for format %s\n", format);
    if (conversions > following) throwError("Interpreter::parse_args(): too few arguments for format %s\n", format);
    return true;
}

}  // namespace Orvanel

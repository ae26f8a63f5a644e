/*
 * Walks zero-terminated source text by character, so that callers can cut an expression, a group
 * or a name out of a longer string. The functions keep no state between calls and answer an offset
 * or a yes or no. A group that is not opened or closed properly is reported through
 * Parser::expectSymbol.
 */
#include "script/compiler/CompilerText.h"

#include "core/String.h"
#include "script/compiler/Parser.h"

namespace Orvanel::CompilerText {

int findTopLevel(const char *text, int stop, bool pairedColons) {
    int depth = 0;
    int n = 0;
    for (;;) {
        const int c = static_cast<unsigned char>(text[n]);
        if (c == 0) return n;
        if (c == '"' || c == '\'') {
            n += Parser::literalLength(text + n);
            continue;
        }
        // With stop ':' the text "a[b:c]:d" answers 6, since the colon at 3 lies at depth 1.
        if (depth == 0 && c == stop && stop != 0) {
            if (!(pairedColons && c == ':' && text[n + 1] == ':')) return n;
            n += 2;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            depth++;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) return n;
            depth--;
        }
        n++;
    }
}

int readGroup(const char *text, String &block, int open, int close) {
    const int blanks = Parser::skipSpaces(text);
    if (text[blanks] != open) Parser::expectSymbol(text + blanks, open);
    const int n = Parser::readBlock(text, block, open, close);
    // Every character between the symbols is copied: one short, the close is missing.
    if (n != blanks + block.size() + 2) Parser::expectSymbol(text + n, close);
    return n;
}

bool isBlank(const char *text) {
    while (Parser::isBlank(static_cast<unsigned char>(*text))) text++;
    return *text == 0;
}

bool isName(const char *text) {
    text += Parser::skipSpaces(text);
    const unsigned char first = static_cast<unsigned char>(*text);
    if (!Parser::isNameStart(first)) return false;
    while (Parser::isNameChar(static_cast<unsigned char>(*text))) text++;
    // Anything but blanks after the name fails, so "a b" is no name.
    return isBlank(text);
}

}  // namespace Orvanel::CompilerText

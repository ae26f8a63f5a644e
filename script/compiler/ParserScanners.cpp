// The lexical scanners: the text rules of the whole compiler. Each takes a
// pointer into NUL-terminated text, writes what it read into the caller's
// String (emptied first) and answers the bytes consumed, blanks included.
#include "script/compiler/Parser.h"

#include <cstring>

namespace Orvanel {

namespace {

// The 30 delimiters of the preprocessor; every other byte belongs to a word.
struct DelimiterTable {
    // False marks a word byte. NUL is not a delimiter either, so callers must test for the end of
    // the text themselves.
    bool table[256] = {};
    DelimiterTable() {
        for (const char *s = " \t\n\r,.=:;()[]{}<>+-*/%!&|^?\"'#"; *s; s++) table[static_cast<unsigned char>(*s)] = true;
    }
};
const DelimiterTable delimiters;

bool isDecimalDigit(int c) { return c >= '0' && c <= '9'; }

// Characters a numeric constant may hold besides digits and exponent signs.
bool isConstantChar(int c) {
    // Tests single characters, not the form of the number; readConstant() adds the sign that may
    // follow an exponent letter.
    if (isDecimalDigit(c)) return true;
    switch (c) {
        case '.': case 'x': case 'X': case 'a': case 'b': case 'c': case 'd': case 'e': case 'f': case 'l':
        case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'L':
            return true;
        default:
            return false;
    }
}

}  // namespace

// The mask turns a negative char into a valid index: -1 becomes 255.
bool Parser::isDelimiter(int c) { return delimiters.table[c & 0xFF]; }

// Length of the literal opened at text[0]; closed tells whether its own quote ended it.
static int literalSpan(const char *text, bool &closed) {
    const char quote = text[0];
    int i = 1;
    closed = false;
    // A line feed doesn't end a literal; its own quote or the end of the text does.
    while (text[i]) {
        if (text[i] == '\\') {
            // Steps over the backslash alone. If the NUL comes next, the loop condition sees it,
            // so the scan can't run past the end.
            i++;
            // An escaped backslash or quote loses its meaning; anything else is examined normally.
            if (text[i] == '\\' || text[i] == quote) i++;
            continue;
        }
        if (text[i] == quote) {
            closed = true;
            return i + 1;
        }
        i++;
    }
    // Without a closing quote the length reaches up to the NUL, not past it.
    return i;
}

// text[0] must be the opening quote. The answer is at least 1, so loops that skip by it always
// advance.
int Parser::literalLength(const char *text) {
    bool closed;
    return literalSpan(text, closed);
}

int Parser::charConstantLength(const char *text) {
    if (text[0] != '\'') return 0;
    // A backslash is left to the next test, or the first three bytes of '\'' would pass as a whole
    // constant. Each test for 0 comes before the read of the byte behind it.
    if (text[1] != '\\' && text[1] != 0 && text[2] == '\'') return 3;
    if (text[1] == '\\' && text[2] != 0 && text[3] == '\'') return 4;
    return 0;
}

int Parser::skipSpaces(const char *text) {
    int n = 0;
    while (isBlank(text[n])) n++;
    return n;
}

// Peeks at the next character after the blanks without consuming it; 0 means the end of the text.
int Parser::getSymbol(const char *text) { return static_cast<unsigned char>(text[skipSpaces(text)]); }

// A symbol of 0 asks for the end of the text, and the NUL is then not counted: "  ;" with ';'
// answers 3, while two blanks with 0 answer 2.
int Parser::expectSymbol(const char *text, int symbol) {
    const int n = skipSpaces(text);
    const int c = static_cast<unsigned char>(text[n]);
    if (c == symbol) return symbol ? n + 1 : n;
    if (c == 0) error("Parser::expectSymbol(): end of string expecting '%c'\n", symbol);
    if (symbol) error("Parser::expectSymbol(): bad '%c' symbol expecting '%c'\n", c, symbol);
    error("Parser::expectSymbol(): bad '%c' symbol expecting end of string\n", c);
}

int Parser::readName(const char *text, String &name) {
    name.clear();
    int n = skipSpaces(text);
    if (!isNameStart(static_cast<unsigned char>(text[n]))) {
        // The message quotes the rest of the line from the bad character on.
        StringStack<256> line;
        readLine(text + n, line);
        error("Parser::readName(): bad name \"%s\"\n", line.get());
    }
    const int start = n;
    while (isNameChar(static_cast<unsigned char>(text[n]))) n++;
    // The count includes the leading blanks but the name doesn't: "  foo(" answers 5 and gives
    // "foo".
    name.append(text + start, n - start);
    return n;
}

int Parser::expectName(const char *text, const char *expected) {
    StringStack<256> name;
    const int n = readName(text, name);
    // The whole name is compared, so a longer name that merely begins with the expected one fails.
    if (strcmp(name.get(), expected) != 0)
        error("Parser::expectName(): expecting \"%s\" but have \"%s\" name\n", expected, name.get());
    return n;
}

// Blanks alone end a token, so "a+b c" gives "a+b". At the end of the text the token is empty and
// no error is raised.
int Parser::readToken(const char *text, String &token) {
    token.clear();
    int n = skipSpaces(text);
    const int start = n;
    while (text[n] && !isBlank(text[n])) n++;
    token.append(text + start, n - start);
    return n;
}

int Parser::readLine(const char *text, String &line) {
    line.clear();
    int n = skipSpaces(text);
    int start = n;
    for (;;) {
        const char c = text[n];
        // The line feed that ends the line is left for the caller.
        if (c == 0 || c == '\n') break;
        if (c == '\\' && text[n + 1] == '\n') {
            // A continuation: both are consumed and one line feed is written.
            line.append(text + start, n - start);
            line.append('\n');
            n += 2;
            start = n;
            continue;
        }
        n++;
    }
    line.append(text + start, n - start);
    return n;
}

int Parser::readConstant(const char *text, String &constant) {
    constant.clear();
    int n = skipSpaces(text);
    if (text[n] == '\'') {
        constant.append('\'');
        n++;
        if (text[n] == '\\') constant.append(text[n++]);
        // Takes the character after an optional backslash. The guard keeps n on the NUL of a
        // cut-off constant, which then fails the quote test.
        if (text[n]) constant.append(text[n++]);
        if (text[n] != '\'') error("Parser::readConstant(): bad character constant\n");
        constant.append('\'');
        return n + 1;
    }
    const int start = n;
    for (;;) {
        const char c = text[n];
        if (isConstantChar(static_cast<unsigned char>(c))) {
            // A sign belongs to the number just after an exponent letter: "1e-5+2" gives "1e-5"
            // and answers 4. If nothing fits, the constant is empty and no error is raised.
            n++;
        } else if ((c == '-' || c == '+') && n > start && (text[n - 1] == 'e' || text[n - 1] == 'E')) {
            n++;
        } else {
            break;
        }
    }
    constant.append(text + start, n - start);
    return n;
}

// Reads up to the close symbol that stands outside nested pairs, and stores the text without the
// outer symbols. With open = 0 there is no opening symbol: close = ',' on "f(a,b),c" stores
// "f(a,b)" and answers 7.
int Parser::readBlock(const char *text, String &block, int open, int close) {
    block.clear();
    int n = skipSpaces(text);
    int pairs = 0, parens = 0, braces = 0;
    if (static_cast<unsigned char>(text[n]) == open) {
        if (open == 0) return n;
        n++;
        pairs = 1;
        // The opening symbol also counts as a parenthesis or brace, so its closer brings both
        // counters back to zero together.
        if (open == '(') parens = 1;
        if (open == '{') braces = 1;
        if (open == '"' || open == '\'') {
            // The block is a literal whose opening quote was the open symbol.
            bool closed;
            // The span starts at the opening quote, already consumed, hence the -1. For "ab" in
            // double quotes the span is 4 and length is 3; two bytes are stored and the answer is
            // 4.
            const int length = literalSpan(text + n - 1, closed) - 1;
            if (closed && open == close) {
                block.append(text + n, length - 1);
                return n + length;
            }
            block.append(text + n, length);
            n += length;
        }
    }
    for (;;) {
        const int c = static_cast<unsigned char>(text[n]);
        // Running out of text is no error here: the block holds what was read so far.
        if (c == 0) return n;
        // Literals go in whole, so brackets inside quotes don't change the counters.
        if (c == '"' || c == '\'') {
            bool closed;
            const int length = literalSpan(text + n, closed);
            if (closed && c == close) {
                // The literal's closing quote is the closing symbol.
                block.append(text + n, length - 1);
                return n + length;
            }
            block.append(text + n, length);
            n += length;
            continue;
        }
        // Counters in a fixed order: parentheses, braces, the symbol pair.
        if (c == '(') {
            parens++;
        } else if (c == ')' && --parens < 0) {
            // With no opening symbol, this ')' belongs to the enclosing text: it ends the block
            // and is left unread.
            if (open == 0 && close == ')') return n;
            error("Parser::readBlock(): some errors with count of '(' and ')' symbols\n");
        }
        if (c == '{') {
            braces++;
        } else if (c == '}' && --braces < 0) {
            error("Parser::readBlock(): some errors with count of '{' and '}' symbols\n");
        }
        if (open && close) {
            if (c == open) {
                pairs++;
            } else if (c == close && --pairs < 0) {
                error("Parser::readBlock(): some errors with count of '%c' and '%c' symbols\n", open, close);
            }
        }
        // Tested after the counters took c in. In "(a(b)c)d" the inner ')' leaves them at 1 and is
        // stored; the outer one brings them to 0, so the block is "a(b)c" and the answer 7.
        if (parens == 0 && braces == 0 && pairs == 0 && c == close) return n + 1;
        block.append(static_cast<char>(c));
        n++;
    }
}

// Reads one statement, its last character included: up to a ';' outside all brackets, or the '}'
// that closes the outermost brace. "for(;;){a;}b" stops after the '}' and answers 11, since the
// earlier semicolons stand inside brackets.
int Parser::readArea(const char *text, String &area) {
    area.clear();
    int n = skipSpaces(text);
    int parens = 0, braces = 0;
    bool sawBrace = false;
    for (;;) {
        const char c = text[n];
        // Text that ends early is returned as read, without an error.
        if (c == 0) return n;
        if (c == '"' || c == '\'') {
            const int length = literalLength(text + n);
            area.append(text + n, length);
            n += length;
            continue;
        }
        area.append(c);
        n++;
        if (c == '(') {
            parens++;
        } else if (c == ')') {
            if (--parens < 0) error("Parser::readArea(): some errors with count of '(' and ')' symbols\n");
        } else if (c == '{') {
            braces++;
            sawBrace = true;
        } else if (c == '}') {
            if (--braces < 0) error("Parser::readArea(): some errors with count of '{' and '}' symbols\n");
            if (braces == 0 && sawBrace) return n;
        } else if (c == ';' && parens == 0 && braces == 0) {
            return n;
        }
    }
}

}  // namespace Orvanel

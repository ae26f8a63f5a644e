// The two condition evaluators: #if / #elif over integers and define values,
// #ifdef / #ifndef over the existence of defines. Both read the text left to
// right without building a tree.
#include "script/compiler/Parser.h"

#include <cstring>

#include "core/Set.h"

namespace Orvanel {

namespace {

// Parentheses and "&&" / "||" chains recurse; deeper text fails to parse
// instead of exhausting the stack.
constexpr int MAX_DEPTH = 256;

enum State { START, VALUE, EQUAL, NOT_EQUAL, LESS_EQUAL, GREATER_EQUAL, LESS, GREATER, AND, OR };

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Length of the parenthesised group at text[0] up to its matching ')' (only
// parentheses count), or -1 when the text ends first.
int groupLength(const char *text) {
    int depth = 0;
    for (int i = 0; text[i]; i++) {
        if (text[i] == '(') {
            depth++;
        } else if (text[i] == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

// Copies the inside of the parenthesised group at s into word and answers
// the group's length; an unclosed group is reported with the caller's message.
int readGroup(const char *s, StringStack<256> &word, const char *unbalanced, const char *text) {
    const int length = groupLength(s);
    if (length < 0) Parser::error(unbalanced, text);
    word = StringStack<256>(s + 1, length - 2);
    return length;
}

// The steps both evaluators share, failing with their own cantParse
// message. On entry: the nesting is within bounds and the text not empty.
void checkEntry(const char *text, int depth, const char *cantParse) {
    if (depth > MAX_DEPTH || !*text) Parser::error(cantParse, text);
}

// Skips blanks at s; true at the end of the text, which must follow a value.
bool atEnd(const char *&s, int state, const char *cantParse, const char *text) {
    s += Parser::skipSpaces(s);
    if (*s) return false;
    if (state != VALUE) Parser::error(cantParse, text);
    return true;
}

// True at "&&" or "||", which must follow a value.
bool atLogical(const char *s, int state, const char *cantParse, const char *text) {
    if (!((s[0] == '&' && s[1] == '&') || (s[0] == '|' && s[1] == '|'))) return false;
    if (state != VALUE) Parser::error(cantParse, text);
    return true;
}

int compare(int state, int left, int right) {
    switch (state) {
        case EQUAL: return left == right;
        case NOT_EQUAL: return left != right;
        case LESS_EQUAL: return left <= right;
        case GREATER_EQUAL: return left >= right;
        case LESS: return left < right;
        case GREATER: return left > right;
        default: return right;
    }
}

// A number operand: the constant reader's text, and with it the octal
// prefix 0o that the reader stops at, so that atoi takes all three prefixes.
int readOperand(const char *s, String &word) {
    int n = Parser::readConstant(s, word);
    if (strcmp(word.get(), "0") == 0 && (s[n] == 'o' || s[n] == 'O')) {
        word.append(s[n++]);
        if (isDigit(s[n])) {
            StringStack<256> digits;
            n += Parser::readConstant(s + n, digits);
            word.append(digits);
        }
    }
    return n;
}

}  // namespace

int Parser::parse_if(const char *text) const { return parseIf(text, 0); }

int Parser::parseIf(const char *text, int depth) const {
    static const char *const CANT_PARSE = "Parser::parse_if(): can't parse \"%s\" expression\n";
    checkEntry(text, depth, CANT_PARSE);
    static const struct {
        const char *symbol;
        State state;
    } comparisons[] = {{"==", EQUAL}, {"!=", NOT_EQUAL}, {"<=", LESS_EQUAL}, {">=", GREATER_EQUAL}, {"<", LESS}, {">", GREATER}};
    const char *s = text;
    int result = 0;
    int state = START;
    StringStack<256> word;
    for (;;) {
        if (atEnd(s, state, CANT_PARSE, text)) return result;
        // "&&" and "||" take the whole rest of the text as their right operand.
        if (atLogical(s, state, CANT_PARSE, text)) {
            if ((s[0] == '&') == (result == 0)) return result != 0;
            return parseIf(s + 2, depth + 1) != 0;
        }
        bool isComparison = false;
        for (const auto &comparison : comparisons) {
            const size_t length = strlen(comparison.symbol);
            if (strncmp(s, comparison.symbol, length) == 0) {
                if (state != VALUE) error(CANT_PARSE, text);
                state = comparison.state;
                s += length;
                isComparison = true;
                break;
            }
        }
        if (isComparison) continue;
        if (state == VALUE) error(CANT_PARSE, text);
        int operand;
        if (*s == '(') {
            const int length = readGroup(
                s, word, "Parser::parse_if(): some errors with count of '(' and ')' symbols in \"%s\" expression\n", text);
            operand = parseIf(word.get(), depth + 1);
            s += length;
        } else if (isDigit(*s)) {
            s += readOperand(s, word);
            operand = String::atoi(word.get());
        } else {
            const bool negate = *s == '!';
            if (negate) s++;
            s += readName(s, word);
            if (strcmp(word.get(), "defined") == 0) {
                if (getSymbol(s) != '(') expectSymbol(s, '(');
                s += readBlock(s, word, '(', ')');
                operand = isDefined(word.get()) ? 1 : 0;
            } else {
                // Follow define values while the text names a define; a name
                // met twice is a cycle and ends as an unknown token.
                Set<String> seen;
                while (isDefined(word.get())) {
                    if (seen.find(word)) error("Parser::parse_if(): unknown token \"%s\" in \"%s\" expression\n", word.get(), text);
                    seen.append(word);
                    word = getDefine(word.get());
                }
                if (!isDigit(word[0])) error("Parser::parse_if(): unknown token \"%s\" in \"%s\" expression\n", word.get(), text);
                operand = String::atoi(word.get());
            }
            if (negate) operand = !operand;
        }
        result = compare(state, result, operand);
        state = VALUE;
    }
}

int Parser::parse_ifdef(const char *text) const { return parseIfdef(text, 0); }

int Parser::parseIfdef(const char *text, int depth) const {
    static const char *const CANT_PARSE = "Parser::parse_ifdef(): can't parse \"%s\" expression\n";
    static const char *const PARENS = "Parser::parse_ifdef(): some errors with count of '(' and ')' symbols in \"%s\" expression\n";
    checkEntry(text, depth, CANT_PARSE);
    const char *s = text;
    int result = 0;
    int state = START;
    StringStack<256> word;
    for (;;) {
        if (atEnd(s, state, CANT_PARSE, text)) return result;
        if (atLogical(s, state, CANT_PARSE, text)) {
            state = s[0] == '&' ? AND : OR;
            s += 2;
            continue;
        }
        if (state == VALUE) error(CANT_PARSE, text);
        int operand;
        const bool negateGroup = s[0] == '!' && s[1] == '(';
        if (s[0] == '(' || negateGroup) {
            if (negateGroup) s++;
            const int length = readGroup(s, word, PARENS, text);
            operand = parseIfdef(word.get(), depth + 1);
            if (negateGroup) operand = !operand;
            s += length;
        } else if (s[0] == '!') {
            s++;
            s += readToken(s, word);
            operand = isDefined(word.get()) ? 0 : 1;
        } else {
            s += readToken(s, word);
            operand = isDefined(word.get()) ? 1 : 0;
        }
        // Both operators have one precedence and group from the left.
        if (state == AND) {
            result = result && operand;
        } else if (state == OR) {
            result = result || operand;
        } else {
            result = operand;
        }
        state = VALUE;
    }
}

}  // namespace Orvanel

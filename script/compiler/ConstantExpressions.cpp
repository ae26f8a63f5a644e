// Compile-time constants: literals in all their forms, named constants,
// constant extern variables and the folding forms typeid, classid and
// functionid; and the enum declarations built on them. The pragmas no_long,
// warn_long, no_double and warn_double act here and nowhere else.
#include <cstring>

#include "script/binding/ExternAdapters.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/ExpressionCompiler.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHexDigit(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// '\x' escapes of character constants; -1 for an unknown one.
int escapeValue(int c) {
    // Returns the character's code as a number; -1 cannot clash with one of them, and
    // characterConstant tests for it.
    switch (c) {
        case '0': return 0;
        case 'a': return 7;
        case 'b': return 8;
        case 't': return 9;
        case 'n': return 10;
        case 'v': return 11;
        case 'f': return 12;
        case 'r': return 13;
        case '\'': return 39;
        case '"': return 34;
        case '\\': return 92;
        default: return -1;
    }
}

// body stands at the opening quote. For '\n' s ends on the 'n', value is 10, and the closing quote
// must follow at s[1].
void characterConstant(Variable &result, const char *body) {
    const char *s = body + 1;
    int value = static_cast<unsigned char>(*s);
    if (*s == '\\') value = escapeValue(static_cast<unsigned char>(*++s));
    // The test for 0 comes before s[1] is read, so a text that ends after the opening quote is not
    // read past its terminator.
    if (value < 0 || *s == 0 || s[1] != '\'')
        throwError("Interpreter::parse_expression_constant(): bad character constant \"%s\"\n", body);
    // The byte counts as a signed 8-bit number.
    result.setInt(static_cast<signed char>(value));
}

// The caller has checked the "0x", so digits start at offset 2. An 'f' counts as a digit here,
// never as a float suffix; an 'L' selects the long type.
void hexConstant(Variable &result, const char *body) {
    const char *s = body + 2;
    while (isHexDigit(static_cast<unsigned char>(*s))) s++;
    const bool isLong = *s == 'L' || *s == 'l';
    if (isLong) s++;
    if (!CompilerText::isBlank(s))
        throwError("Interpreter::parse_expression_constant(): bad hex constant \"%s\"", body);
    if (isLong)
        result.setLong(String::atol(body));
    else
        result.setInt(String::atoi(body));
}

// Checks the spelling one character at a time with three flags, and converts only when all of it
// has passed. In "1.5e-3f" the '.' sets dot, the 'e' sets exponent, the '-' is accepted because it
// follows the 'e' and precedes a digit, and the 'f' sets suffix.
void floatConstant(Interpreter *interpreter, Variable &result, const char *body) {
    bool dot = false, exponent = false, suffix = false;
    const char *s = body;
    for (; *s && !Parser::isBlank(static_cast<unsigned char>(*s)); s++) {
        const int c = static_cast<unsigned char>(*s);
        const char *error = nullptr;
        if (isDigit(c)) {
            if (suffix) error = "digit after 'f'";
        } else if (c == '.') {
            if (dot)
                error = "too many '.'";
            else if (exponent)
                error = "'.' after 'e'";
            else if (suffix)
                error = "'.' after 'f'";
            dot = true;
        } else if (c == 'e' || c == 'E') {
            // Looks one character ahead, so an 'e' with nothing usable behind it, as in "1e", is
            // refused at the 'e' itself.
            const int next = static_cast<unsigned char>(s[1]);
            if (exponent)
                error = "too many 'e'";
            else if (suffix)
                error = "'e' after 'f'";
            else if (!isDigit(next) && next != '-' && next != '+')
                error = "error after 'e'";
            exponent = true;
        } else if (c == 'f' || c == 'F') {
            if (suffix) error = "too many 'f'";
            suffix = true;
        } else if (c == '+' || c == '-') {
            // A sign is legal only directly after the 'e' and before a digit. These cases throw at
            // once because their messages also print the character.
            if (suffix)
                throwError("Interpreter::parse_expression_constant(): bad float constant \"%s\" '%c' after 'f'\n",
                           body, c);
            if (s == body || (s[-1] != 'e' && s[-1] != 'E'))
                throwError("Interpreter::parse_expression_constant(): bad float constant \"%s\" error before '%c'\n",
                           body, c);
            if (!isDigit(static_cast<unsigned char>(s[1])))
                throwError("Interpreter::parse_expression_constant(): bad float constant \"%s\" error after '%c'\n",
                           body, c);
        } else {
            throwError("Interpreter::parse_expression_constant(): bad float constant \"%s\" unknown symbol '%c'\n",
                       body, c);
        }
        if (error) throwError("Interpreter::parse_expression_constant(): bad float constant \"%s\" %s\n", body, error);
    }
    // The loop stops at the first blank; only further blanks may follow it.
    if (!CompilerText::isBlank(s))
        throwError("Interpreter::parse_expression_constant(): bad float constant \"%s\"\n", body);
    const double value = String::atod(body);
    if (suffix || interpreter->parser.isPragma("no_double")) {
        result.setFloat(static_cast<float>(value));
        return;
    }
    if (interpreter->parser.isPragma("warn_double"))
        throwError("Interpreter::parse_expression_constant(): double constant \"%s\"\n", body);
    result.setDouble(value);
}

// Reads digits, an optional 'L', and optionally a shift. With no shift, count and direction stay 0
// and the right shift by 0 below returns the value unchanged.
void integerConstant(Interpreter *interpreter, Variable &result, const char *body, NameSpace *scope) {
    const char *s = body;
    while (isDigit(static_cast<unsigned char>(*s))) s++;
    const bool suffix = *s == 'L' || *s == 'l';
    if (suffix) s++;
    s += Parser::skipSpaces(s);
    int count = 0, direction = 0;
    if ((s[0] == '<' && s[1] == '<') || (s[0] == '>' && s[1] == '>')) {
        direction = s[0] == '<' ? 1 : -1;
        Variable shift;
        // The shift count goes back through the general reader, so it can be any constant that
        // reader accepts, not just digits.
        interpreter->parse_expression_constant(shift, s + 2, scope);
        count = shift.getIntSafe();
    } else if (*s) {
        throwError("Interpreter::parse_expression_constant(): bad integer constant \"%s\"\n", body);
    }
    // Under no_long the 'L' is accepted but ignored and the value is read as an int, so warn_long
    // has no effect then.
    if (!suffix || interpreter->parser.isPragma("no_long")) {
        const int value = String::atoi(body);
        // The mask keeps the count within 0 to 31, since C++ leaves larger shifts undefined: 1 <<
        // 33 becomes 1 << 1, which is 2. The long branch does the same with 63.
        const int bits = count & 31;
        if (direction > 0)
            result.setInt(static_cast<int>(static_cast<uint32_t>(value) << bits));
        else
            result.setInt(value >> bits);
        return;
    }
    if (interpreter->parser.isPragma("warn_long"))
        throwError("Interpreter::parse_expression_constant(): long constant \"%s\"\n", body);
    const int64_t value = String::atol(body);
    const int bits = count & 63;
    if (direction > 0)
        result.setLong(static_cast<int64_t>(static_cast<uint64_t>(value) << bits));
    else
        result.setLong(value >> bits);
}

// typeid(T), classid(C) and functionid(f[, n]); false for any other body.
bool foldedConstant(Interpreter *interpreter, Variable &result, const char *body, NameSpace *scope) {
    static const char *const WORDS[] = {"typeid", "classid", "functionid"};
    for (const char *word : WORDS) {
        const size_t length = strlen(word);
        // Only the beginning is compared, so a longer word such as "typeidx" also gets in and then
        // fails at the missing '('. Constants and extern variables are looked up before this
        // function is called, so such names still work for them.
        if (strncmp(body, word, length) != 0) continue;
        const char *s = body + length;
        s += Parser::skipSpaces(s);
        if (*s != '(') Parser::expectSymbol(s, '(');
        StringStack<256> argument;
        s += CompilerText::readGroup(s, argument, '(', ')');
        if (!CompilerText::isBlank(s))
            throwError("Interpreter::parse_expression_constant(): bad %s constant \"%s\"\n", word, body);
        // The three words differ in their first letter, which is enough to tell them apart.
        if (word[0] == 't') {
            result.setInt(Interpreter::get_builtin_type(String::trim(argument.get()).get()));
        } else if (word[0] == 'c') {
            result.setInt(interpreter->getClassID(String::trim(argument.get()).get(), scope));
        } else {
            StringStack<256> name;
            const int n = Parser::readBlock(argument.get(), name, 0, ',');
            // -1 is passed on when no argument count is given. For "functionid(f, 2)" the text
            // behind the comma is read as a constant and count is 2.
            int count = -1;
            if (!CompilerText::isBlank(argument.get() + n)) {
                Variable value;
                count = interpreter->parse_expression_constant(value, argument.get() + n, scope).getIntSafe();
            }
            result.setInt(interpreter->getFunctionID(String::trim(name.get()).get(), count, scope));
        }
        return true;
    }
    return false;
}

}  // namespace

// The first character of the body picks the reader. It can be entered again from within, through a
// shift count or the second argument of functionid. The result is returned by reference so that
// calls can be chained.
Variable &Interpreter::parse_expression_constant(Variable &result, const char *text, NameSpace *scope) {
    CompileDepth depth(this, "parse_expression_constant", text);
    result.setInt(0);
    const char *s = text + Parser::skipSpaces(text);
    bool negative = false;
    if (*s == '-' || *s == '+') {
        negative = *s == '-';
        s++;
        s += Parser::skipSpaces(s);
    }
    // The order of the tests below matters: 0x1E contains an 'E' and must be taken as hex before
    // the float test searches for one. A number such as "1f", with no '.' or 'e', goes to the
    // integer reader and is refused there.
    const char *body = s;
    const int c = static_cast<unsigned char>(*body);
    if (c == '\'') {
        characterConstant(result, body);
    } else if (c == '0' && (body[1] == 'x' || body[1] == 'X')) {
        hexConstant(result, body);
    } else if ((isDigit(c) || c == '.') && strpbrk(body, ".eE")) {
        floatConstant(this, result, body);
    } else if (isDigit(c)) {
        integerConstant(this, result, body, scope);
    } else {
        StringStack<256> name = String::trim(body);
        if (scope->isConstant(name.get())) {
            result = constants[scope->getConstant(name.get())];
        } else if (is_extern_variable(name.get())) {
            // An extern variable is read at compile time, so only one that declares itself
            // constant is accepted.
            ExternVariableBase *variable = externVariables[get_extern_variable(name.get())].variable;
            if (!variable->is_constant())
                throwError("Interpreter::parse_expression_constant(): bad extern constant \"%s\"\n", body);
            result = variable->get_value(this);
        } else if (!foldedConstant(this, result, body, scope)) {
            throwError("Interpreter::parse_expression_constant(): bad constant \"%s\"\n", body);
        }
    }
    // The sign is applied last, to the finished value including any shift: -1 << 4 is -(1 << 4),
    // so -16.
    if (negative) result.neg();
    return result;
}

// current carries the value from one name to the next: "A, B = 5, C" gives 0, 5 and 6. A comma
// after the last name is allowed, because the loop ends at the terminator before it reads a name.
void Interpreter::parse_enum(const char *body, NameSpace *scope) {
    Variable current;
    current.setInt(0);
    const char *s = body;
    for (;;) {
        s += Parser::skipSpaces(s);
        if (*s == 0) break;
        StringStack<256> name;
        s += Parser::readName(s, name);
        s += Parser::skipSpaces(s);
        if (*s == '=') {
            StringStack<256> value;
            // Reading starts behind the '=' and the extra 1 counts it. The value's text ends at
            // the next ',' or at the end of the body.
            s += Parser::readBlock(s + 1, value, 0, ',') + 1;
            parse_expression_constant(current, value.get(), scope);
        } else if (*s == 0 || *s == ',') {
            // At the end of the text s must stay on the terminator, where the next round stops.
            if (*s) s++;
        } else {
            throwError("Interpreter::parse_enum(): unknown token '%c' in \"%s\" expression\n", *s, body);
        }
        // Each name enters the scope before the next is read, so a later value can refer to an
        // earlier one, as in "A = 2, B = A".
        scope->addConstant(name.get(), current);
        current.inc();
    }
}

}  // namespace Orvanel

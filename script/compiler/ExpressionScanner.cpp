// The scanner half of the expression compiler: text to postfix tokens.
#include <cstring>

#include "script/compiler/CompilerText.h"
#include "script/compiler/ExpressionCompiler.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

using namespace ExpressionToken;

namespace ExpressionToken {

// Turns expression text into postfix tokens with two lists: operands go straight to output, while
// operators wait in operators until a later operator, a ')' or the end of the text moves them
// over. The flag afterOperand steers the scan: it tells a prefix operator from a binary one and
// makes two operands in a row an error. compile() lets scan() finish before write() walks the
// output list. Texts that need compiling of their own, such as ternary branches and function
// bodies, stay unparsed in their token until then.
TokenList::~TokenList() {
    if (data != local) delete[] data;
}

// Returns the next slot for the caller to fill. The reference holds only until the next push() on
// the same list, because growing moves the tokens to a new block.
Token &TokenList::push() {
    if (count == capacity) {
        Token *grown = new Token[capacity * 2];
        if (!grown) throwError("Interpreter::parse_expression(): can't allocate memory\n");
        for (int i = 0; i < count; i++) grown[i] = std::move(data[i]);
        // While data still points at local there is no heap block to free; after an earlier growth
        // there is.
        if (data != local) delete[] data;
        data = grown;
        capacity *= 2;
    }
    return data[count++];
}

void TokenList::moveTopTo(TokenList &other) {
    // The list must not be empty; the loops that call this test size() first.
    other.push() = std::move(data[count - 1]);
    pop();
}

}  // namespace ExpressionToken

// Only the pointers are kept, so text must stay alive until compile() is done: scan() walks it and
// the error messages quote it.
ExpressionCompiler::ExpressionCompiler(Interpreter *interpreter, const char *text, NameSpace *scope)
    : interpreter(interpreter), text(text), scope(scope) {}

void ExpressionCompiler::compile() {
    scan();
    write();
}

void ExpressionCompiler::errorBefore(int c) {
    throwError("Interpreter::parse_expression(): error before '%c' in \"%s\" expression\n", c, text);
}

void ExpressionCompiler::unknownToken(int c) {
    throwError("Interpreter::parse_expression(): unknown token '%c' in \"%s\" expression\n", c, text);
}

void ExpressionCompiler::cantParse() {
    throwError("Interpreter::parse_expression(): can't parse \"%s\" expression\n", text);
}

// Operators of at least that priority go to the output, down to the nearest '('.
void ExpressionCompiler::flush(int priority) {
    // Taking equal priorities as well makes operators group to the left: at the second '-' of a -
    // b - c the first one goes out, giving a b - c -. Stopping at OPEN keeps operators outside a
    // parenthesis from being written before its content is complete.
    while (operators.size() && operators.top().kind != OPEN &&
           Interpreter::get_priority(operators.top().kind) >= priority)
        operators.moveTopTo(output);
}

// The flush comes before the push, or the new operator would itself be on top and go out ahead of
// its right operand.
void ExpressionCompiler::pushBinary(int kind) {
    flush(Interpreter::get_priority(kind));
    operators.push().kind = kind;
    afterOperand = false;
    lastBinary = true;
}

Token &ExpressionCompiler::newOperand() { return output.push(); }

void ExpressionCompiler::scan() {
    const char *s = text;
    bool afterIncrement = false;  // a prefix ++ or -- came last
    lastBinary = false;
    // A piece that may not follow an operand, named in the message.
    auto errorBeforeText = [this](const char *piece) {
        throwError("Interpreter::parse_expression(): error before \"%s\" in \"%s\" expression\n", piece, text);
    };
    // The token holds the pool index of the value, not the value. Callers must have refused a
    // preceding operand already, as nothing is checked here.
    auto pushConstant = [this](const Variable &value) {
        Token &token = newOperand();
        token.kind = CONSTANT;
        token.value = interpreter->internConstant(value);
        afterOperand = true;
        lastBinary = false;
    };
    for (;;) {
        s += Parser::skipSpaces(s);
        // The cast keeps bytes above 127 from turning negative.
        const int c = static_cast<unsigned char>(*s);
        if (c == 0) break;
        // Zero has to be handled before this line, since strchr also matches the terminator and
        // would take the end of the text for an operator.
        const bool operatorChar = strchr("*/%+-!~=<>&|^?", c) != nullptr;
        // Refuses texts such as ++-a, because an increment needs a variable or element directly
        // before it in the output.
        if (afterIncrement && operatorChar) errorBefore(c);
        afterIncrement = false;
        if (c == '?') {
            scanTernary(s);
        } else if (c == '(') {
            // Call parentheses are read by scanName together with the name, so a '(' that arrives
            // here after an operand, as in 2 (3), is an error.
            if (afterOperand) errorBefore('(');
            parens++;
            operators.push().kind = OPEN;
            // Cleared so that the empty group in a + () is reported as unparsable and not as an
            // error before ')'.
            lastBinary = false;
            s++;
        } else if (c == ')') {
            if (--parens < 0)
                throwError("Interpreter::parse_expression(): some errors with count of '(' and ')' symbols in "
                           "\"%s\" expression\n",
                           text);
            if (lastBinary) errorBefore(')');
            // "()" or a prefix operator without operand: nothing to close.
            if (!afterOperand) cantParse();
            while (operators.size() && operators.top().kind != OPEN) operators.moveTopTo(output);
            if (operators.size()) operators.pop();
            s++;
        } else if (operatorChar) {
            // A flush only moves tokens from one list to the other, so the sum of both sizes grows
            // just when a new token was added.
            const int before = output.size() + operators.size();
            scanOperator(s);
            const int kind = operators.size() ? operators.top().kind : -1;
            afterIncrement = output.size() + operators.size() > before && !afterOperand &&
                             (kind == PRE_INC || kind == PRE_DEC);
        } else if ((c >= '0' && c <= '9') || c == '.' || c == '\'') {
            // A number may begin with its point, as in .5. The constant is read before the operand
            // check so that the message can quote all of it.
            StringStack<256> constant;
            s += Parser::readConstant(s, constant);
            if (afterOperand) errorBeforeText(constant.get());
            Variable value;
            interpreter->parse_expression_constant(value, constant.get(), scope);
            pushConstant(value);
        } else if (c == '"') {
            StringStack<256> literal;
            s += Interpreter::read_string_literal(s, literal);
            if (afterOperand) errorBeforeText(literal.get());
            Variable value;
            value.setString(String::stripslashes(literal.get()));
            pushConstant(value);
        } else if (c == '[' && s[1] == ']') {
            if (afterOperand) errorBeforeText("[]");
            // An anonymous function: its parameters and body, compiled when written.
            s += 2;
            Token token;
            token.kind = ANONYMOUS_FUNCTION;
            s += CompilerText::readGroup(s, token.arguments, '(', ')');
            s += CompilerText::readGroup(s, token.index, '{', '}');
            pushOperand(std::move(token));
        } else if (Parser::isNameStart(c)) {
            // After an operand, is can only be the type test; elsewhere it goes to scanName like
            // other names. A longer word such as isle after an operand is refused with the whole
            // word in the message.
            if (afterOperand && c == 'i' && s[1] == 's') {
                StringStack<256> word, type;
                s += Parser::readName(s, word);
                if (strcmp(word.get(), "is") != 0) errorBeforeText(word.get());
                s += Parser::readName(s, type);
                flush(Interpreter::get_priority(IS));
                Token &token = operators.push();
                token.kind = IS;
                token.name = type.get();
                // The type name is already inside the token, so the test counts as a finished
                // operand and a is int && b can go on with an operator.
                afterOperand = true;
                lastBinary = false;
            } else {
                scanName(s);
            }
        } else {
            unknownToken(c);
        }
    }
    // Only a missing ')' is left to report, since a surplus one has failed in the loop.
    if (parens != 0)
        throwError("Interpreter::parse_expression(): some errors with count of '(' and ')' symbols in \"%s\" "
                   "expression\n",
                   text);
    // Catches a text that ends on an operator, such as a + or a &&.
    if (!afterOperand) cantParse();
    while (operators.size()) {
        if (operators.top().kind == OPEN)
            operators.pop();
        else
            operators.moveTopTo(output);
    }
}

// One operator at s; s moves past it.
void ExpressionCompiler::scanOperator(const char *&s) {
    const int c = static_cast<unsigned char>(s[0]);
    const int next = static_cast<unsigned char>(s[1]);
    // Shifts are taken here because the table below would match << as a single <.
    const bool shift = (c == '<' && next == '<') || (c == '>' && next == '>');
    if ((strchr("*/%+-!~", c) && !(c == '!' && next == '=')) || shift) {
        // Two equal signs are read as one operator when they touch: a--b is a-- followed by b,
        // which is then refused, while a - -b subtracts a negated b.
        const bool twice = (c == '+' || c == '-') && next == c;
        if (!afterOperand) {
            int kind;
            if (twice)
                kind = c == '+' ? PRE_INC : PRE_DEC;
            else if (c == '!')
                kind = NOT;
            else if (c == '~')
                kind = COMPLEMENT;
            else if (c == '+')
                kind = PLUS;
            else if (c == '-')
                kind = NEGATE;
            else
                throwError("Interpreter::parse_expression(): bad unary operator '%c' in \"%s\" expression\n", c,
                           text);
            // A prefix operator binds to the operand that follows: nothing moves.
            operators.push().kind = kind;
            lastBinary = false;
            s += twice ? 2 : 1;
            return;
        }
        // afterOperand stays true, so an operator may follow but no second operand. writeIncrement
        // later looks for the target one place before this token.
        if (twice) {
            flush(Interpreter::get_priority(POST_INC));
            operators.push().kind = c == '+' ? POST_INC : POST_DEC;
            s += 2;
            return;
        }
        int kind;
        // '!' and '~' have no binary form, so a ~ b ends in the default case.
        switch (c) {
            case '*': kind = MUL; break;
            case '/': kind = DIV; break;
            case '%': kind = MOD; break;
            case '+': kind = ADD; break;
            case '-': kind = SUB; break;
            case '<': kind = SHL; break;
            case '>': kind = SHR; break;
            default: unknownToken(c);
        }
        s += shift ? 2 : 1;
        pushBinary(kind);
        return;
    }
    // Order matters: the first match wins, so a longer spelling must stand before its own prefix,
    // or a <= b would be read as a < with a stray '='.
    static const struct {
        const char *text;
        int kind;
    } OPERATORS[] = {{"==", EQ}, {"!=", NE}, {"<=", LE}, {">=", GE}, {"<", LT},  {">", GT},
                     {"&&", AND}, {"||", OR}, {"&", BAND}, {"^", BXOR}, {"|", BOR}};
    for (const auto &entry : OPERATORS) {
        const size_t length = strlen(entry.text);
        if (strncmp(s, entry.text, length) != 0) continue;
        // The message has room for one character, so a misplaced && is reported as '&'.
        if (!afterOperand) errorBefore(entry.text[length - 1]);
        s += length;
        pushBinary(entry.kind);
        return;
    }
    unknownToken(c);
}

// "?": the branches stay text in the token; the condition is what the output
// holds down to the enclosing '(' (which stays for the ')' that closes it).
void ExpressionCompiler::scanTernary(const char *&s) {
    if (!afterOperand)
        throwError("Interpreter::parse_expression(): error before '?' in \"%s\" expression\n", text);
    s++;
    StringStack<256> yes, no;
    if (Parser::getSymbol(s) == '(') {
        s += CompilerText::readGroup(s, yes, '(', ')');
        s += Parser::expectSymbol(s, ':');
    } else {
        s += Parser::skipSpaces(s);
        const int end = CompilerText::findTopLevel(s, ':', true);
        yes.append(s, end);
        s += end;
        s += Parser::expectSymbol(s, ':');
    }
    if (Parser::getSymbol(s) == '(') {
        s += CompilerText::readGroup(s, no, '(', ')');
    } else {
        s += Parser::skipSpaces(s);
        const int end = CompilerText::findTopLevel(s, 0, false);
        no.append(s, end);
        s += end;
    }
    // Each branch is compiled later as an expression of its own; refusing a blank one here lets
    // the message quote the whole text.
    if (CompilerText::isBlank(yes.get()) || CompilerText::isBlank(no.get()))
        throwError("Interpreter::parse_expression(): can't parse ternary operator in \"%s\" expression\n", text);
    while (operators.size() && operators.top().kind != OPEN) operators.moveTopTo(output);
    // The condition has gone to the output first, so the token ends up behind it: a < b ? c : d
    // becomes a b < TERNARY.
    Token &token = operators.push();
    token.kind = TERNARY;
    token.name = yes.get();
    token.arguments = no.get();
    afterOperand = true;
    lastBinary = false;
}

}  // namespace Orvanel

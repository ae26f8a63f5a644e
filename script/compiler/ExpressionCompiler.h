#pragma once
// The expression compiler: one expression text in, code words out that leave
// exactly one value on the machine stack. A scanner turns the text into
// tokens in postfix order (operator stack, precedence climbing); a writer
// walks them, folds a constant or plain-variable right operand into its
// operator, adds the short-circuit jumps of && and ||, and places ++ and --
// before or after the whole expression. Sub-texts (indexes, arguments,
// branches) stay text in their token and compile recursively when written.
#include "core/String.h"
#include "core/Vector.h"

namespace Orvanel {

class Interpreter;
class NameSpace;

namespace ExpressionToken {
// Operand kinds (0 to 38) and operator codes (39 to 66); the Interpreter's
// get_priority and get_stack_delta read the same numbers.
enum Kind {
    CONSTANT = 0,
    VARIABLE = 1,
    VARIABLE_ELEMENT = 2,
    VARIABLE_SWIZZLE = 3,
    EXTERN_VARIABLE = 4,
    EXTERN_ELEMENT = 5,
    EXTERN_SWIZZLE = 6,
    ARRAY_ELEMENT = 8,
    ARRAY_ELEMENT2 = 9,
    ARRAY_SWIZZLE = 10,
    IS = 11,
    ANONYMOUS_FUNCTION = 12,
    SCRIPT_CALL = 13,
    SCRIPT_CALL_ELEMENT = 14,
    SCRIPT_CALL_SWIZZLE = 15,
    SCRIPT_CALL_OBJECT = 16,
    SCRIPT_CALL_EXTERN = 17,
    EXTERN_CALL = 18,
    EXTERN_CALL_ELEMENT = 19,
    EXTERN_CALL_SWIZZLE = 20,
    EXTERN_CALL_OBJECT = 21,
    DYNAMIC_CALL = 22,
    ARRAY_METHOD = 23,
    CAST_OBJECT = 24,
    NEW_OBJECT = 25,
    VARIABLE_MEMBER = 26,
    ARRAY_MEMBER = 27,
    THIS = 30,
    CAST_EXTERN = 31,
    NEW_EXTERN = 32,
    VARIABLE_EXTERN = 33,
    ARRAY_EXTERN = 34,
    DYNAMIC_METHOD = 37,
    DYNAMIC_NEW = 38,
    PRE_INC = 39,
    PRE_DEC = 40,
    POST_INC = 41,
    POST_DEC = 42,
    NOT = 43,
    COMPLEMENT = 44,
    PLUS = 45,
    NEGATE = 46,
    MUL = 47,
    DIV = 48,
    MOD = 49,
    ADD = 50,
    SUB = 51,
    SHL = 52,
    SHR = 53,
    BAND = 54,
    BXOR = 55,
    BOR = 56,
    EQ = 57,
    NE = 58,
    LE = 59,
    GE = 60,
    LT = 61,
    GT = 62,
    AND = 63,
    OR = 64,
    TERNARY = 65,
    OPEN = 66,
};

struct Token {
    int kind = 0;
    int value = -1;    // constant index, variable id, extern index, array id or class id
    int op = -1;       // call operation, or 15 for a folded extern constant
    int swizzle = 0;
    int classID = -1;
    String name;       // name, the type of `is`, or the true branch of ?:
    String arguments;  // argument text, or the false branch of ?:
    String index;
    String index2;
    String member;
};

// A list of tokens that keeps its first 32 in place and allocates only for
// longer expressions.
class TokenList {
public:
    static constexpr int INLINE = 32;

    TokenList() = default;
    ~TokenList();
    TokenList(const TokenList &) = delete;
    TokenList &operator=(const TokenList &) = delete;

    int size() const { return count; }
    Token &operator[](int i) { return data[i]; }
    Token &top() { return data[count - 1]; }
    Token &push();
    // Moves the top token to the end of other.
    void moveTopTo(TokenList &other);
    void pop() { data[--count] = Token(); }

private:
    Token local[INLINE];
    Token *data = local;
    int count = 0;
    int capacity = INLINE;
};

}  // namespace ExpressionToken

// Counts one level of sub-text compilation for its lifetime. Every compiler
// entry that can be reached again from its own sub-texts takes one, so a
// deeply nested text fails with a message instead of exhausting the stack.
class CompileDepth {
public:
    static constexpr int LIMIT = 64;
    // Throws "<operation>(): expression is nested too deeply in "<text>"".
    CompileDepth(Interpreter *interpreter, const char *operation, const char *text);
    ~CompileDepth();
    CompileDepth(const CompileDepth &) = delete;
    CompileDepth &operator=(const CompileDepth &) = delete;

private:
    Interpreter *interpreter;
};

class ExpressionCompiler {
public:
    ExpressionCompiler(Interpreter *interpreter, const char *text, NameSpace *scope);
    void compile();

private:
    // Scanner.
    void scan();
    void scanTernary(const char *&s);
    void scanOperator(const char *&s);
    void scanName(const char *&s);
    // Reads a name operand's token; s stands after the name.
    void nameOperand(ExpressionToken::Token &token, const char *&s);
    bool variableOperand(ExpressionToken::Token &token, int id, const char *&s);
    bool arrayOperand(ExpressionToken::Token &token, const char *&s);
    bool thisOperand(ExpressionToken::Token &token, const char *&s);
    bool externFunctionOperand(ExpressionToken::Token &token, const char *&s);
    bool scriptFunctionOperand(ExpressionToken::Token &token, const char *&s);
    // Objects followed by a member chain (s at the '.'), casts and new.
    void memberOperand(ExpressionToken::Token &token, const char *&s, int tag, int classID, int userKind,
                       int externKind, int further);
    bool castOperand(ExpressionToken::Token &token, const char *&s);
    void variableMember(ExpressionToken::Token &token, const char *&s);
    bool newOperand(ExpressionToken::Token &token, const char *&s);
    // Moves every operator of at least that priority down to the nearest '('.
    void flush(int priority);
    void pushBinary(int kind);
    void pushOperand(ExpressionToken::Token &&token);
    ExpressionToken::Token &newOperand();
    [[noreturn]] void errorBefore(int c);
    [[noreturn]] void unknownToken(int c);
    [[noreturn]] void cantParse();
    [[noreturn]] void unknownName(const char *name);

    // Writer.
    void write();
    void writeOperand(ExpressionToken::Token &token);
    void writeBinary(int kind);
    // The object operands; false for any other kind.
    bool writeObjectOperand(ExpressionToken::Token &token);
    void writeIncrement(int position);
    int hiddenVariable();

    Interpreter *interpreter;
    const char *text;
    NameSpace *scope;
    ExpressionToken::TokenList output;
    ExpressionToken::TokenList operators;
    int parens = 0;
    bool afterOperand = false;
    bool lastBinary = false;  // a binary operator (or the start) came last
};

}  // namespace Orvanel

// The writer half of the expression compiler: postfix tokens to code words.
#include "script/compiler/ExpressionCompiler.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

using namespace ExpressionToken;

// Turns the postfix tokens of one expression into words at the end of the interpreter's code list.
// write() first works out where && and || must jump, then emits the prefix increments, the tokens
// in order and the postfix increments. Indexes and ternary branches kept as text in a token come
// back through Interpreter::parse_expression, each with a compiler of its own, and CompileDepth
// bounds that recursion. All levels append to the same code list, so places to patch are kept as
// positions in it, not as pointers.
CompileDepth::CompileDepth(Interpreter *interpreter, const char *operation, const char *text)
    : interpreter(interpreter) {
    // The check stands before the count goes up, because a constructor that ends in an error gets
    // no destructor call to take the count back.
    if (interpreter->compileDepth >= LIMIT)
        throwError("Interpreter::%s(): expression is nested too deeply in \"%s\"\n", operation, text);
    interpreter->compileDepth++;
}

CompileDepth::~CompileDepth() { interpreter->compileDepth--; }

void Interpreter::parse_expression(const char *text, NameSpace *scope) {
    // Must live for the whole call, since write() re-enters this method for nested texts and each
    // level has to be counted while it is open.
    CompileDepth depth(this, "parse_expression", text);
    ExpressionCompiler compiler(this, text, scope);
    compiler.compile();
}

namespace {

// Relies on the plain binary kinds forming one run from MUL to GT, with AND and OR outside it. A
// kind placed inside the run would be written as a plain operator.
bool isBinary(int kind) { return kind >= MUL && kind <= GT; }

// The stack form of a binary operator token.
int plainOperation(int kind) {
    // Only the offset within a group is carried over, so each group of kinds must have the same
    // order as its opcodes: MUL has offset 0 and gives OP_MUL, EQ gives OP_EQ. A new operator
    // needs the same place in both lists.
    if (kind <= SUB) return OP_MUL + kind - MUL;
    if (kind <= SHR) return OP_SHL + kind - SHL;
    if (kind <= BOR) return OP_BAND + kind - BAND;
    return OP_EQ + kind - EQ;
}

}  // namespace

// Each call makes another variable, so results that are needed at the same time, as in
// f()[g()[0]], do not overwrite each other.
int ExpressionCompiler::hiddenVariable() { return scope->addVariable(Variable::INT, -1, nullptr); }

void ExpressionCompiler::write() {
    const int count = output.size();
    // Where the left operand of each && and || ends: walking back from the
    // token before the operator, the sum of stack effects first reaches 1 at
    // the start of the right operand.
    // Indexed by token position, so that long chains of && and || stay linear.
    struct Jump {
        // Position of the && or || in output; its kind there selects the jump opcode.
        int operatorAt;
        int next = -1;  // the next jump after the same left operand
        // Position of the jump's target word in the code, known once the jump has been emitted.
        int patch = -1;
    };
    Vector<Jump> jumps;
    Vector<int> firstJumpAfter(count);  // token position -> first jump after it, -1 for none
    Vector<int> jumpOfOperator(count);  // && or || position -> its jump
    for (int i = 0; i < count; i++) firstJumpAfter[i] = jumpOfOperator[i] = -1;
    for (int i = 0; i < count; i++) {
        if (output[i].kind != AND && output[i].kind != OR) continue;
        int sum = 0, start = -1;
        // For a && b * c the tokens are a b c * &&. Walking back from * the sum runs -1, 0, 1 and
        // reaches 1 at b, so the jump belongs after a.
        for (int j = i - 1; j >= 0; j--) {
            sum += Interpreter::get_stack_delta(output[j].kind);
            if (sum == 1) {
                start = j;
                break;
            }
        }
        // -1 means that the right operand is incomplete, and 0 that no token is left in front of
        // it to be the left operand.
        if (start <= 0) cantParse();
        jumpOfOperator[i] = jumps.size();
        jumps.append(Jump{i, firstJumpAfter[start - 1]});
        firstJumpAfter[start - 1] = jumps.size() - 1;
    }

    // Emitted ahead of all tokens, so ++a + a adds the new value twice.
    for (int i = 0; i < count; i++)
        if (output[i].kind == PRE_INC || output[i].kind == PRE_DEC) writeIncrement(i);

    int foldAt = -1;  // address of the push the token just written emitted, when it may fold
    for (int i = 0; i < count; i++) {
        Token &token = output[i];
        const int kind = token.kind;
        int fold = -1;
        if (isBinary(kind)) {
            const int plain = plainOperation(kind);
            if (foldAt >= 0) {
                // Only the opcode word is replaced and the operand word behind it stays. For a + 2
                // the push of 2 becomes the constant form of OP_ADD with the same pool index, and
                // no separate add is emitted.
                const bool constant = interpreter->code[foldAt] == OP_PUSHCONST;
                interpreter->code[foldAt] = constant ? constantFormOf(plain) : variableFormOf(plain);
            } else {
                interpreter->emit(plain);
            }
        } else if (kind == NOT) {
            interpreter->emit(OP_NOT);
        } else if (kind == COMPLEMENT) {
            interpreter->emit(OP_BNOT);
        } else if (kind == NEGATE) {
            interpreter->emit(OP_NEG);
        } else if (kind == PLUS || (kind >= PRE_INC && kind <= POST_DEC)) {
            // Nothing in place: increments go before or after the whole expression.
        } else if (kind == IS) {
            // Built-in names win over script classes, and those over extern ones. The two operands
            // are the value tag and the class id, which is 0 for a built-in type.
            const char *type = token.name.get();
            if (Interpreter::is_builtin_type(type))
                interpreter->emit(OP_IS, Interpreter::get_builtin_type(type), 0);
            else if (scope->isClass(type))
                interpreter->emit(OP_IS, Variable::USER_CLASS, interpreter->getClassID(type, scope));
            else if (interpreter->is_extern_class(type))
                interpreter->emit(OP_IS, Variable::EXTERN_CLASS, interpreter->getClassID(type, scope));
            else
                throwError("Interpreter::parse_expression(): bad type name \"%s\"\n", type);
        } else if (kind == TERNARY) {
            // Both targets are written as 0 and patched when known. With OP_JZ at 10 and a true
            // branch of three words at 12 to 14, OP_JMP takes 15 and 16, so word 11 becomes 17,
            // the start of the false branch; if that has two words, word 16 becomes 19.
            interpreter->emit(OP_JZ, 0);
            const int skipTrue = interpreter->code.size() - 1;
            interpreter->parse_expression(token.name.get(), scope);
            interpreter->emit(OP_JMP, 0);
            const int skipFalse = interpreter->code.size() - 1;
            interpreter->code[skipTrue] = interpreter->code.size();
            interpreter->parse_expression(token.arguments.get(), scope);
            interpreter->code[skipFalse] = interpreter->code.size();
        } else if (kind == AND || kind == OR) {
            // Reached after the right operand, whose value is the result, so the constant is
            // jumped over. With OP_JMP at 20 its target is 24; the short-circuit jump lands at 22,
            // where emitInt pushes 0 for && or 1 for ||. The 4 holds only while emitInt writes
            // exactly two words.
            interpreter->emit(OP_JMP, interpreter->code.size() + 4);
            interpreter->code[jumps[jumpOfOperator[i]].patch] = interpreter->code.size();
            StatementSupport::emitInt(interpreter, kind == AND ? 0 : 1);
        } else {
            const int at = interpreter->code.size();
            writeOperand(token);
            // Only these two kinds are written as a single push starting at this position, which
            // is what the merge with a following operator needs.
            if (kind == CONSTANT || kind == VARIABLE) fold = at;
        }
        for (int j = firstJumpAfter[i]; j != -1; j = jumps[j].next) {
            interpreter->emit(output[jumps[j].operatorAt].kind == AND ? OP_JZ : OP_JNZ, 0);
            jumps[j].patch = interpreter->code.size() - 1;
            // The push is no longer the last instruction, so it must not be merged with an
            // operator.
            fold = -1;
        }
        foldAt = fold;
    }

    // The result is already on the stack, so a++ + a has read the old value twice, and each
    // increment must leave the stack as it found it.
    for (int i = 0; i < count; i++)
        if (output[i].kind == POST_INC || output[i].kind == POST_DEC) writeIncrement(i);
}

void ExpressionCompiler::writeOperand(Token &token) {
    Interpreter *in = interpreter;
    switch (token.kind) {
        case CONSTANT: in->emit(OP_PUSHCONST, token.value); break;
        case VARIABLE: in->emit(OP_PUSHVAR, token.value); break;
        case VARIABLE_ELEMENT:
            in->parse_expression(token.index.get(), scope);
            in->emit(OP_VARELEMENT, token.value);
            break;
        case VARIABLE_SWIZZLE: in->emit(OP_PUSHVARSWIZZLE, token.value, token.swizzle); break;
        case EXTERN_VARIABLE:
            // For a constant the scanner has replaced the variable index in token.value with a
            // pool index, so the two cases must not be mixed up.
            if (token.op == OP_PUSHCONST)
                in->emit(OP_PUSHCONST, token.value);
            else
                in->emit(OP_PUSHEXTERN, token.value);
            break;
        case EXTERN_ELEMENT:
            in->parse_expression(token.index.get(), scope);
            in->emit(OP_PUSHEXTERNELEMENT, token.value);
            break;
        case EXTERN_SWIZZLE: in->emit(OP_PUSHEXTERNSWIZZLE, token.value, token.swizzle); break;
        case ARRAY_ELEMENT:
            in->parse_expression(token.index.get(), scope);
            in->emit(OP_ARRAYGET, token.value);
            break;
        case ARRAY_ELEMENT2:
            // The first index goes on the stack before the second; writeIncrement relies on the
            // same order.
            in->parse_expression(token.index.get(), scope);
            in->parse_expression(token.index2.get(), scope);
            in->emit(OP_PUSHARRAYELEMENT, token.value);
            break;
        case ARRAY_SWIZZLE:
            in->parse_expression(token.index.get(), scope);
            in->emit(OP_PUSHARRAYSWIZZLE, token.value, token.swizzle);
            break;
        case EXTERN_CALL:
        case EXTERN_CALL_ELEMENT:
        case EXTERN_CALL_SWIZZLE: {
            in->parse_extern_function(token.name.get(), OP_CALLEF, token.arguments.get(), scope);
            if (token.kind == EXTERN_CALL) break;
            // The result is kept in a hidden variable of its own to be read from.
            const int hidden = hiddenVariable();
            in->emit(OP_POPVAR, hidden);
            if (token.kind == EXTERN_CALL_SWIZZLE) {
                in->emit(OP_PUSHVARSWIZZLE, hidden, token.swizzle);
            } else {
                // The index is compiled after the result is stored, so calls inside it cannot
                // disturb the result on the stack.
                in->parse_expression(token.index.get(), scope);
                in->emit(OP_VARELEMENT, hidden);
            }
            break;
        }
        case DYNAMIC_CALL: in->parse_dynamic_function(token.op, token.arguments.get(), scope); break;
        case DYNAMIC_NEW: in->parse_class_constructor(token.arguments.get(), scope); break;
        case DYNAMIC_METHOD:
            // The object is pushed between the two halves of the call, and both halves get the
            // same argument text. A value of -1 means that no variable was named, so the object is
            // this or super.
            in->parse_class_dynamic_function_begin(token.arguments.get(), scope);
            if (token.value == -1)
                in->emit(OP_PUSHTHIS, token.classID);
            else
                in->emit(OP_PUSHVAR, token.value);
            in->parse_class_dynamic_function_end(token.arguments.get(), scope);
            break;
        case THIS: in->emit(OP_PUSHTHIS, token.classID); break;
        case ANONYMOUS_FUNCTION: {
            // Known only by its id: the value is the function id + 1.
            const int id = in->parse_user_function_prototype(nullptr, "void", token.arguments.get(), token.index.get(),
                                                             nullptr, scope);
            StatementSupport::emitInt(in, id + 1);
            break;
        }
        case SCRIPT_CALL:
        case SCRIPT_CALL_ELEMENT:
        case SCRIPT_CALL_SWIZZLE: {
            // For this.f(args) the scanner has already put the function id into token.value; a
            // plain f(args) is resolved here by its argument count.
            in->parse_user_function_call(token.value, token.name.get(), token.op, token.arguments.get(), scope);
            if (token.kind == SCRIPT_CALL) break;
            const int hidden = hiddenVariable();
            in->emit(OP_POPVAR, hidden);
            if (token.kind == SCRIPT_CALL_SWIZZLE) {
                in->emit(OP_PUSHVARSWIZZLE, hidden, token.swizzle);
            } else {
                in->parse_expression(token.index.get(), scope);
                in->emit(OP_VARELEMENT, hidden);
            }
            break;
        }
        case ARRAY_METHOD:
            in->parse_user_array_function(token.value, token.member.get(), token.arguments.get(), scope);
            break;
        default:
            // Object operands are written in their own method; a kind that it does not know either
            // is an error.
            if (!writeObjectOperand(token)) cantParse();
    }
}

// ++ or -- on the operand token right before position.
void ExpressionCompiler::writeIncrement(int position) {
    if (position == 0) cantParse();
    const bool up = output[position].kind == PRE_INC || output[position].kind == POST_INC;
    const int step = up ? OP_INC : OP_DEC;
    // Parentheses leave no token, so (a)++ finds a. In a++++ the second increment finds the first
    // one here and ends in the default case.
    Token &operand = output[position - 1];
    Interpreter *in = interpreter;
    switch (operand.kind) {
        case VARIABLE: in->emit(up ? OP_INCVAR : OP_DECVAR, operand.value); break;
        case VARIABLE_ELEMENT:
            in->parse_expression(operand.index.get(), scope);
            // The index stays on the stack for the read and is kept in scratch 0 for the store. It
            // is compiled before the scratch is set, and no other expression is compiled until the
            // scratch has been used, because an increment inside the index uses the same scratch.
            in->emit(OP_SETSCRATCH0);
            in->emit(OP_VARELEMENT, operand.value);
            in->emit(step);
            in->emit(OP_PUSHSCRATCH0);
            in->emit(OP_POPVARELEMENT, operand.value);
            break;
        case VARIABLE_SWIZZLE:
            in->emit(OP_PUSHVARSWIZZLE, operand.value, operand.swizzle);
            in->emit(step);
            in->emit(OP_POPVARSWIZZLE, operand.value, operand.swizzle);
            break;
        case ARRAY_ELEMENT:
            in->parse_expression(operand.index.get(), scope);
            in->emit(OP_SETSCRATCH0);
            in->emit(OP_ARRAYGET, operand.value);
            in->emit(step);
            in->emit(OP_PUSHSCRATCH0);
            in->emit(OP_ARRAYSET, operand.value);
            break;
        case ARRAY_ELEMENT2:
            in->parse_expression(operand.index.get(), scope);
            in->parse_expression(operand.index2.get(), scope);
            // For a[2][3]++ on a value of 7 the stack holds 2 3. Scratch 1 takes the 3, scratch 0
            // copies the 2, and pushing the 3 back restores 2 3 for the read.
            in->emit(OP_POPSCRATCH1);
            in->emit(OP_SETSCRATCH0);
            in->emit(OP_PUSHSCRATCH1);
            in->emit(OP_PUSHARRAYELEMENT, operand.value);
            in->emit(step);
            // The store expects the new value below both indexes, so the stack is now 8 2 3.
            in->emit(OP_PUSHSCRATCH0);
            in->emit(OP_PUSHSCRATCH1);
            in->emit(OP_POPARRAYELEMENT, operand.value);
            break;
        case ARRAY_SWIZZLE:
            in->parse_expression(operand.index.get(), scope);
            in->emit(OP_SETSCRATCH0);
            // The read uses up the index, which is why it is pushed again from scratch 0 above the
            // changed value.
            in->emit(OP_PUSHARRAYSWIZZLE, operand.value, operand.swizzle);
            in->emit(step);
            in->emit(OP_PUSHSCRATCH0);
            in->emit(OP_POPARRAYSWIZZLE, operand.value, operand.swizzle);
            break;
        // Constants, call results and object members have no store form here, so 5++ and f()++ are
        // refused.
        default: cantParse();
    }
}

}  // namespace Orvanel

// Declarations of variables and arrays, and the statements that change them:
// assignment, compound assignment, increment and decrement of a variable,
// its element or swizzle, an array element, its swizzle or component, and
// the method calls of arrays.
#include <cstring>

#include "script/compiler/ArrayLiterals.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/ObjectMembers.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/compiler/UpdateOperands.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

using namespace StatementSupport;

namespace {

// The update operators in the order they are tested; the operation of a
// compound form combines the element (below) with the value (on top).
struct Update {
    const char *text;
    int op;  // -1 for "=", OP_INC / OP_DEC for ++ / --
};
const Update UPDATES[] = {
    {"=", -1},         {"*=", OP_MUL},  {"/=", OP_DIV},  {"%=", OP_MOD},  {"+=", OP_ADD}, {"-=", OP_SUB},
    {"<<=", OP_SHL},   {">>=", OP_SHR}, {"&=", OP_BAND}, {"^=", OP_BXOR}, {"|=", OP_BOR}, {"++", OP_INC},
    {"--", OP_DEC},
};

// The operator at s (blanks skipped), null when none; s moves past it and,
// for ++ and --, nothing may follow.
const Update *readUpdate(const char *&s) {
    s += Parser::skipSpaces(s);
    for (const Update &update : UPDATES) {
        const size_t length = strlen(update.text);
        if (strncmp(s, update.text, length) != 0) continue;
        s += length;
        if (update.op == OP_INC || update.op == OP_DEC) Parser::expectSymbol(s, 0);
        return &update;
    }
    return nullptr;
}

// What follows a name or an element: "[j]", ".swizzle", ".call(args)" or nothing.
struct Selector {
    enum Kind { NONE, INDEX, SWIZZLE, CALL } kind = NONE;
    StringStack<256> text;  // the index or the call arguments
    int swizzle = 0;
};

void readSelector(const char *&s, Selector &selector) {
    s += Parser::skipSpaces(s);
    if (*s == '[') {
        s += CompilerText::readGroup(s, selector.text, '[', ']');
        selector.kind = Selector::INDEX;
    } else if (*s == '.') {
        StringStack<256> member;
        s++;
        s += Interpreter::read_member_name(s, member);
        if (strcmp(member.get(), "call") == 0) {
            s += CompilerText::readGroup(s, selector.text, '(', ')');
            Parser::expectSymbol(s, 0);
            selector.kind = Selector::CALL;
        } else {
            selector.swizzle = Interpreter::get_swizzle(member.get());
            selector.kind = Selector::SWIZZLE;
        }
    }
}

bool isObjectType(int type) { return type == Variable::USER_CLASS || type == Variable::EXTERN_CLASS; }

UserArray *arrayOf(Interpreter *interpreter, int id) {
    NameSpace *owner = interpreter->nameSpaces[NameSpace::scopeOf(id)];
    return interpreter->userArrays[owner->arrayIDs[NameSpace::indexOf(id)]];
}

// A variable and an array element share the statements that treat their
// value as an object: push emits the value, classOf tells its object class.

// ".member ..." on an object value; false when text is no such member.
bool compileObjectMember(Interpreter *interpreter, int id, const char *text, NameSpace *scope,
                         bool (*classOf)(Interpreter *, int, int &, int &), const std::function<void()> &push) {
    int objectTag, objectClass;
    if (Parser::getSymbol(text) != '.' || !classOf(interpreter, id, objectTag, objectClass)) return false;
    const char *member = text + Parser::expectSymbol(text, '.');
    ObjectMembers::onPushed(interpreter, objectTag, objectClass, true, member, scope, push);
    return true;
}

// The dynamic call ".call(args)" on the value, its result dropped; false for
// any other selector.
bool compileDynamicCall(Interpreter *interpreter, const Selector &selector, NameSpace *scope,
                        const std::function<void()> &push) {
    if (selector.kind != Selector::CALL) return false;
    interpreter->parse_class_dynamic_function_begin(selector.text.get(), scope);
    push();
    interpreter->parse_class_dynamic_function_end(selector.text.get(), scope);
    interpreter->emit(OP_POP);
    return true;
}

// A compound update (or ++ / --) of an element whose index is on top of the
// stack: the index waits in register A and the value in register B while get
// pushes the element; the result ends below the index, ready for the store.
void compileIndexedUpdate(Interpreter *interpreter, const Update *update, const char *value,
                          const UpdateOperand &operand, const std::function<void()> &get) {
    const bool step = update->op == OP_INC || update->op == OP_DEC;
    if (!step) {
        operand(value, false);
        interpreter->emit(OP_POPSCRATCH1);
    }
    interpreter->emit(OP_SETSCRATCH0);
    get();
    if (!step) interpreter->emit(OP_PUSHSCRATCH1);
    interpreter->emit(update->op);
    interpreter->emit(OP_PUSHSCRATCH0);
}

// The update operator at s, which must be one; what names the target in
// the message ("variable", "array variable").
const Update *expectUpdate(const char *&s, const char *operation, const char *what) {
    const Update *update = readUpdate(s);
    if (!update) {
        s += Parser::skipSpaces(s);
        throwError("Interpreter::%s(): unknown operation \"%s\" for %s\n", operation, s, what);
    }
    return update;
}

}  // namespace

void Interpreter::parse_variable_constructor(const char *type, const char *text, const char *attribute,
                                             NameSpace *scope) {
    if (CompilerText::isBlank(text)) throwError("Interpreter::parse_variable_constructor(): empty string\n");
    const char *s = text;
    StringStack<256> name, initialiser, size;
    while (*(s += Parser::skipSpaces(s))) {
        s += Parser::readName(s, name);
        s += Parser::skipSpaces(s);
        int tag, classID;
        if (!resolveType(this, scope, type, tag, classID))
            throwError("Interpreter::parse_variable_constructor(): unknown type \"%s\"\n", type);
        if (*s == 0 || *s == ',' || *s == '=') {
            if (*s == '=') {
                // The initialiser compiles before the name exists: x = x + 1 reads an outer x.
                s += Parser::readBlock(s + 1, initialiser, 0, ',') + 1;
                parse_expression(initialiser.get(), scope);
            } else if (*s == ',') {
                s++;
            }
            const int id = scope->addVariable(tag, classID, name.get());
            scope->variables[NameSpace::indexOf(id)].attribute = static_cast<int8_t>(scope->addAttribute(attribute));
            if (initialiser.size()) emit(OP_POPVAR, id);
            initialiser.clear();
            continue;
        }
        if (*s != '[') throwError("Interpreter::parse_variable_constructor(): unknown token '%c' after \"%s\"\n", *s, name.get());
        s += CompilerText::readGroup(s, size, '[', ']');
        s += Parser::skipSpaces(s);
        const int id = scope->addArray(tag, classID, name.get());
        scope->arrays[NameSpace::indexOf(id)].attribute = static_cast<int8_t>(scope->addAttribute(attribute));
        if (*s == '=') {
            s += Parser::readBlock(s + 1, initialiser, 0, ',') + 1;
            // A member filled in place keeps the array its part owns: no
            // hidden array to make at each `new`, none to bind, and the
            // initialiser stays one the construction plan can apply.
            if (scope->classID == -1 || !ArrayLiterals::fillInPlace(this, initialiser.get(), scope, id)) {
                parse_expression_array(initialiser.get(), scope);
                emit(OP_POPARRAYID, id);
            }
            initialiser.clear();
        } else if (*s == 0 || *s == ',') {
            // With a size a vector of default elements, without one an emptied map.
            if (CompilerText::isBlank(size.get()))
                emitInt(this, -1);
            else
                parse_expression(size.get(), scope);
            emit(OP_NEWARRAY, id);
            if (*s == ',') s++;
        } else {
            throwError("Interpreter::parse_variable_constructor(): unknown token '%c' after \"%s\"\n", *s, name.get());
        }
    }
}

void Interpreter::parse_variable(int id, const char *text, NameSpace *scope) {
    VariableUpdates::variable(this, id, text, scope, VariableUpdates::inPlace(this, scope));
}

void Interpreter::parse_user_array_variable(int id, const char *index, const char *text, NameSpace *scope) {
    VariableUpdates::arrayElement(this, id, index, text, scope, VariableUpdates::inPlace(this, scope));
}

namespace VariableUpdates {

UpdateOperand inPlace(Interpreter *in, NameSpace *scope) {
    return [in, scope](const char *text, bool array) {
        if (array)
            in->parse_expression_array(text, scope);
        else
            in->parse_expression(text, scope);
    };
}

void variable(Interpreter *in, int id, const char *text, NameSpace *scope, const UpdateOperand &operand) {
    const auto push = [&] { in->emit(OP_PUSHVAR, id); };
    if (compileObjectMember(in, id, text, scope, ObjectMembers::classOfVariable, push)) return;
    const char *s = text;
    Selector selector;
    readSelector(s, selector);
    if (compileDynamicCall(in, selector, scope, push)) return;
    const Update *update = expectUpdate(s, "parse_variable", "variable");
    const bool step = update->op == OP_INC || update->op == OP_DEC;
    switch (selector.kind) {
        case Selector::NONE:
            if (update->op == -1) {
                operand(s, false);
            } else if (step) {
                in->emit(update->op == OP_INC ? OP_INCVAR : OP_DECVAR, id);
                return;
            } else {
                in->emit(OP_PUSHVAR, id);
                operand(s, false);
                in->emit(update->op);
            }
            in->emit(OP_POPVAR, id);
            return;
        case Selector::SWIZZLE:
            if (update->op == -1) {
                operand(s, false);
            } else {
                in->emit(OP_PUSHVARSWIZZLE, id, selector.swizzle);
                if (!step) operand(s, false);
                in->emit(update->op);
            }
            in->emit(OP_POPVARSWIZZLE, id, selector.swizzle);
            return;
        default:
            if (update->op == -1) {
                operand(s, false);
                operand(selector.text.get(), false);
            } else {
                operand(selector.text.get(), false);
                compileIndexedUpdate(in, update, s, operand, [&] { in->emit(OP_VARELEMENT, id); });
            }
            in->emit(OP_POPVARELEMENT, id);
            return;
    }
}

void arrayElement(Interpreter *in, int id, const char *index, const char *text, NameSpace *scope,
                  const UpdateOperand &operand) {
    const auto push = [&] {
        in->parse_expression(index, scope);
        in->emit(OP_ARRAYGET, id);
    };
    if (compileObjectMember(in, id, text, scope, ObjectMembers::classOfArray, push)) return;
    const char *s = text;
    Selector selector;
    readSelector(s, selector);
    if (compileDynamicCall(in, selector, scope, push)) return;
    const Update *update = expectUpdate(s, "parse_user_array_variable", "array variable");
    const bool assign = update->op == -1;
    const bool step = update->op == OP_INC || update->op == OP_DEC;
    if (assign) operand(s, false);
    operand(index, false);
    switch (selector.kind) {
        case Selector::NONE:
        case Selector::SWIZZLE: {
            const bool swizzle = selector.kind == Selector::SWIZZLE;
            if (!assign) {
                compileIndexedUpdate(in, update, s, operand, [&] {
                    if (swizzle)
                        in->emit(OP_PUSHARRAYSWIZZLE, id, selector.swizzle);
                    else
                        in->emit(OP_ARRAYGET, id);
                });
            }
            if (swizzle)
                in->emit(OP_POPARRAYSWIZZLE, id, selector.swizzle);
            else
                in->emit(OP_ARRAYSET, id);
            return;
        }
        default:
            operand(selector.text.get(), false);
            if (!assign) {
                // j waits in register B, the value in register C, i in register A.
                if (!step) {
                    operand(s, false);
                    in->emit(OP_POPSCRATCH2);
                }
                in->emit(OP_POPSCRATCH1);
                in->emit(OP_SETSCRATCH0);
                in->emit(OP_PUSHSCRATCH1);
                in->emit(OP_PUSHARRAYELEMENT, id);
                if (!step) in->emit(OP_PUSHSCRATCH2);
                in->emit(update->op);
                in->emit(OP_PUSHSCRATCH0);
                in->emit(OP_PUSHSCRATCH1);
            }
            in->emit(OP_POPARRAYELEMENT, id);
            return;
    }
}

}  // namespace VariableUpdates

void Interpreter::parse_user_array_function(int id, const char *name, const char *arguments, NameSpace *scope) {
    const int count = get_num_args(arguments);
    UserArray *array = arrayOf(this, id);
    if (strcmp(name, "call") != 0) {
        const int row = UserArray::getFunction(name, count);
        parse_args(count, arguments, UserArray::getFunctionDefaults(row), scope);
        emit(OP_CALLAF, id, row);
        return;
    }
    // call: the element type and class travel with the arguments.
    if (isObjectType(array->elementType) && count == 0)
        throwError("Interpreter::parse_user_array_function(): too few arguments for function\n");
    const int row = UserArray::getFunction("call", -1);
    parse_args(count, arguments, nullptr, scope);
    emitInt(this, array->elementType);
    emitInt(this, array->classID);
    emitInt(this, count);
    emit(OP_CALLAF, id, row);
}

}  // namespace Orvanel

// Name operands of the expression compiler: what a name means decides the
// token, tried in a fixed order (constant, variable, extern variable, array,
// this / super, function, class, new, call, thread).
#include <cstring>

#include "script/binding/ExternAdapters.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/ExpressionCompiler.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/ObjectMembers.h"
#include "script/compiler/Parser.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

using namespace ExpressionToken;

namespace {

bool isObjectType(int type) { return type == Variable::USER_CLASS || type == Variable::EXTERN_CLASS; }

// The value a variable holds now; its tag tells the compiler whether a '.'
// after the name is a swizzle or a member.
const Variable &currentValue(Interpreter *interpreter, int id) {
    return interpreter->nameSpaces[NameSpace::scopeOf(id)]->values[NameSpace::indexOf(id)];
}

UserArray *arrayOf(Interpreter *interpreter, int id) {
    NameSpace *owner = interpreter->nameSpaces[NameSpace::scopeOf(id)];
    return interpreter->userArrays[owner->arrayIDs[NameSpace::indexOf(id)]];
}

// Reads "(args)" at s into arguments.
void readArguments(const char *&s, String &arguments) {
    if (Parser::getSymbol(s) != '(') Parser::expectSymbol(s, '(');
    s += CompilerText::readGroup(s, arguments, '(', ')');
}

// Reads ".name" at s; the name may be empty.
void readMember(const char *&s, String &member) {
    s += Parser::expectSymbol(s, '.');
    s += Interpreter::read_member_name(s, member);
}

const char *withoutGlobalScope(const char *name) { return strncmp(name, "::", 2) == 0 ? name + 2 : name; }

}  // namespace

void ExpressionCompiler::pushOperand(Token &&token) {
    output.push() = std::move(token);
    afterOperand = true;
    lastBinary = false;
}

void ExpressionCompiler::scanName(const char *&s) {
    StringStack<256> name;
    s += Parser::readName(s, name);
    // A library's functions and variables are named library.name.
    while (interpreter->is_extern_library(name.get()) && Parser::getSymbol(s) == '.') {
        StringStack<256> next;
        s += Parser::expectSymbol(s, '.');
        s += Parser::readName(s, next);
        name.append('.');
        name.append(next.get());
    }
    if (afterOperand)
        throwError("Interpreter::parse_expression(): error before \"%s\" in \"%s\" expression\n", name.get(), text);
    Token token;
    token.name = name.get();
    nameOperand(token, s);
    pushOperand(std::move(token));
}

void ExpressionCompiler::nameOperand(Token &token, const char *&s) {
    const char *name = token.name.get();
    if (scope->isConstant(name)) {
        token.kind = CONSTANT;
        token.value = scope->getConstant(name);
        return;
    }
    if (scope->isVariable(name)) {
        if (!variableOperand(token, scope->getVariableID(name), s)) variableMember(token, s);
        return;
    }
    if (interpreter->is_extern_variable(name)) {
        const int index = interpreter->get_extern_variable(name);
        token.value = index;
        const int next = Parser::getSymbol(s);
        if (next == '[') {
            s += CompilerText::readGroup(s, token.index, '[', ']');
            token.kind = EXTERN_ELEMENT;
        } else if (next == '.') {
            readMember(s, token.member);
            token.kind = EXTERN_SWIZZLE;
            token.swizzle = Interpreter::get_swizzle(token.member.get());
        } else {
            token.kind = EXTERN_VARIABLE;
            ExternVariableBase *variable = interpreter->externVariables[index].variable;
            // A constant is read once, here, and becomes a pool constant.
            if (variable->is_constant()) {
                token.op = 15;
                token.value = interpreter->internConstant(variable->get_value(interpreter));
            }
        }
        return;
    }
    if (scope->isArray(name)) {
        if (!arrayOperand(token, s)) {
            int tag, classID;
            ObjectMembers::classOfArray(interpreter, token.value, tag, classID);
            memberOperand(token, s, tag, classID, ARRAY_MEMBER, ARRAY_EXTERN, 2);
        }
        return;
    }
    if (strcmp(name, "this") == 0 || strcmp(name, "super") == 0) {
        if (thisOperand(token, s)) return;
        if (token.value == -1 || Parser::getSymbol(s) != '.') unknownName(name);
        variableMember(token, s);
        return;
    }
    if (scriptFunctionOperand(token, s)) return;
    if (externFunctionOperand(token, s)) return;
    if (castOperand(token, s) || newOperand(token, s)) return;
    if (strcmp(name, "new") == 0 && Parser::getSymbol(s) == '(') {
        readArguments(s, token.arguments);
        token.kind = DYNAMIC_NEW;
        return;
    }
    if ((strcmp(name, "call") == 0 || strcmp(name, "thread") == 0) && Parser::getSymbol(s) == '(') {
        readArguments(s, token.arguments);
        token.kind = DYNAMIC_CALL;
        token.op = name[0] == 'c' ? 53 : 54;
        return;
    }
    unknownName(name);
}

// Script functions, class casts, "new C(...)", array methods and member
// chains of objects are compiled with the function and class declarations.
void ExpressionCompiler::unknownName(const char *name) {
    throwError("Interpreter::parse_expression(): unknown token \"%s\" in \"%s\" expression\n", name, text);
}

// A variable holding an object, followed by a member chain.
void ExpressionCompiler::variableMember(Token &token, const char *&s) {
    int tag, classID;
    ObjectMembers::classOfVariable(interpreter, token.value, tag, classID);
    memberOperand(token, s, tag, classID, VARIABLE_MEMBER, VARIABLE_EXTERN, 2);
}

// v, v[i], v.sw and v.call(args); false when the rest belongs to a member chain.
bool ExpressionCompiler::variableOperand(Token &token, int id, const char *&s) {
    token.value = id;
    const int next = Parser::getSymbol(s);
    if (next == '[') {
        s += CompilerText::readGroup(s, token.index, '[', ']');
        token.kind = VARIABLE_ELEMENT;
        return true;
    }
    if (next != '.') {
        token.kind = VARIABLE;
        return true;
    }
    if (isObjectType(currentValue(interpreter, id).getType())) return false;
    readMember(s, token.member);
    if (strcmp(token.member.get(), "call") == 0) {
        readArguments(s, token.arguments);
        token.kind = DYNAMIC_METHOD;
        return true;
    }
    token.kind = VARIABLE_SWIZZLE;
    token.swizzle = Interpreter::get_swizzle(token.member.get());
    return true;
}

// a[i], a[i][j] and a[i].sw of an array of plain values.
bool ExpressionCompiler::arrayOperand(Token &token, const char *&s) {
    const int id = scope->getArrayID(token.name.get());
    token.value = id;
    const int next = Parser::getSymbol(s);
    if (next == '.') {
        readMember(s, token.member);
        readArguments(s, token.arguments);
        token.kind = ARRAY_METHOD;
        return true;
    }
    if (next != '[') throwError("Interpreter::parse_expression(): arrays can't be used in expressions\n");
    s += CompilerText::readGroup(s, token.index, '[', ']');
    const int after = Parser::getSymbol(s);
    if (after == '[') {
        s += CompilerText::readGroup(s, token.index2, '[', ']');
        token.kind = ARRAY_ELEMENT2;
        return true;
    }
    if (after != '.') {
        token.kind = ARRAY_ELEMENT;
        return true;
    }
    if (isObjectType(arrayOf(interpreter, id)->elementType)) return false;
    readMember(s, token.member);
    token.kind = ARRAY_SWIZZLE;
    token.swizzle = Interpreter::get_swizzle(token.member.get());
    return true;
}

// this and super: the current object of the class being compiled (super: of
// its first base class), or a member variable of that class.
bool ExpressionCompiler::thisOperand(Token &token, const char *&s) {
    int classID = scope->findClassID();
    if (classID != -1 && token.name.get()[0] == 's') {
        NameSpace *owner = interpreter->nameSpaces[NameSpace::scopeOf(classID)];
        const int record = owner->classes[NameSpace::indexOf(classID)].userClass;
        classID = record >= 0 ? interpreter->userClasses[record]->baseClassID : -1;
    }
    if (classID == -1)
        throwError("Interpreter::parse_expression(): can't apply \"%s\" statement\n", token.name.get());
    token.classID = classID;
    if (Parser::getSymbol(s) != '.') {
        token.kind = THIS;
        return true;
    }
    NameSpace *body = interpreter->nameSpaces[NameSpace::scopeOf(classID)]->classes[NameSpace::indexOf(classID)].space;
    const char *after = s;
    StringStack<256> member;
    after += Parser::expectSymbol(after, '.');
    after += Interpreter::read_member_name(after, member);
    if (strcmp(member.get(), "call") == 0) {
        s = after;
        token.member = member.get();
        readArguments(s, token.arguments);
        token.kind = DYNAMIC_METHOD;
        return true;
    }
    if (body && Parser::getSymbol(after) == '(' && !body->isVariable(member.get()) && body->isFunction(member.get())) {
        s = after;
        token.name = member.get();
        readArguments(s, token.arguments);
        token.kind = SCRIPT_CALL;
        token.value = body->getFunctionID(member.get(), Interpreter::get_num_args(token.arguments.get()));
        token.op = 52;
        return true;
    }
    if (!body || !body->isVariable(member.get())) return false;
    // Only members: a global of the same name is no this.m.
    const int id = body->getVariableID(member.get());
    if (interpreter->nameSpaces[NameSpace::scopeOf(id)]->classID == -1) return false;
    s = after;
    return variableOperand(token, id, s);
}

// Calls of script functions, alone or followed by an index or a swizzle of
// the result; the function is resolved by argument count when written.
bool ExpressionCompiler::scriptFunctionOperand(Token &token, const char *&s) {
    const char *name = token.name.get();
    if (Parser::getSymbol(s) != '(' || !scope->isFunction(name)) return false;
    readArguments(s, token.arguments);
    token.op = 63;
    const int next = Parser::getSymbol(s);
    if (next == '[') {
        s += CompilerText::readGroup(s, token.index, '[', ']');
        token.kind = SCRIPT_CALL_ELEMENT;
    } else if (next == '.') {
        const int id = scope->getFunctionID(name, Interpreter::get_num_args(token.arguments.get()));
        const char *type = interpreter->nameSpaces[NameSpace::scopeOf(id)]->functions[NameSpace::indexOf(id)].type.get();
        // A returned object takes a member chain.
        int tag, classID;
        if (ObjectMembers::classOfType(interpreter, scope, type, tag, classID)) {
            memberOperand(token, s, tag, classID, SCRIPT_CALL_OBJECT, SCRIPT_CALL_EXTERN, -1);
            return true;
        }
        readMember(s, token.member);
        token.kind = SCRIPT_CALL_SWIZZLE;
        token.swizzle = Interpreter::get_swizzle(token.member.get());
    } else {
        token.kind = SCRIPT_CALL;
    }
    return true;
}

// Calls of extern functions, and the folding forms typeid(T), classid(C) and
// functionid(f[, n]), which fold to a constant when their argument qualifies.
bool ExpressionCompiler::externFunctionOperand(Token &token, const char *&s) {
    const char *name = token.name.get();
    if (Parser::getSymbol(s) != '(') return false;
    if (scope->isFunction(name)) return false;
    const bool folding = strcmp(name, "typeid") == 0 || strcmp(name, "classid") == 0 || strcmp(name, "functionid") == 0;
    if (!folding && !interpreter->is_extern_function(withoutGlobalScope(name))) return false;
    readArguments(s, token.arguments);
    if (folding) {
        StringStack<256> argument;
        Parser::readBlock(token.arguments.get(), argument, 0, ',');
        StringStack<256> bare = String::trim(argument.get());
        bool qualifies;
        if (name[0] == 't')
            qualifies = Interpreter::is_builtin_type(bare.get());
        else if (name[0] == 'c')
            qualifies = scope->isClass(bare.get()) || interpreter->is_extern_class(bare.get());
        else
            // A qualified name folds even when it names nothing yet; a string
            // literal holding "::" is a run-time lookup by text, not a name.
            qualifies = scope->isFunction(bare.get()) || interpreter->is_extern_function(bare.get()) ||
                        (bare.get()[0] != '"' && strstr(bare.get(), "::") != nullptr);
        if (qualifies) {
            StringStack<256> call;
            call.printf("%s(%s)", name, token.arguments.get());
            Variable value;
            interpreter->parse_expression_constant(value, call.get(), scope);
            token.kind = CONSTANT;
            token.value = interpreter->internConstant(value);
            return true;
        }
        if (!interpreter->is_extern_function(name)) unknownName(name);
    }
    const int next = Parser::getSymbol(s);
    if (next == '[') {
        s += CompilerText::readGroup(s, token.index, '[', ']');
        token.kind = EXTERN_CALL_ELEMENT;
    } else if (next == '.') {
        const int index = interpreter->get_extern_function(name, Interpreter::get_num_args(token.arguments.get()), 1);
        // A native object as result takes one method call.
        const int resultClass =
            interpreter->findExternClass(interpreter->externFunctions[index].function->get_result_type());
        if (resultClass >= 0) {
            memberOperand(token, s, Variable::EXTERN_CLASS, resultClass, EXTERN_CALL_OBJECT, EXTERN_CALL_OBJECT, 0);
            return true;
        }
        readMember(s, token.member);
        token.kind = EXTERN_CALL_SWIZZLE;
        token.swizzle = Interpreter::get_swizzle(token.member.get());
    } else {
        token.kind = EXTERN_CALL;
    }
    return true;
}

}  // namespace Orvanel

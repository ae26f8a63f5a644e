// Object operands of the expression compiler: variables, array elements and
// call results followed by a member chain, casts ⟨C(x).m...⟩ and ⟨new C(args)⟩
// with its anonymous-subclass form. The chain stays text in the token and
// is compiled by the member compiler of the object's class kind.
#include <cstring>

#include "script/compiler/CompilerText.h"
#include "script/compiler/ExpressionCompiler.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/ObjectMembers.h"
#include "script/compiler/Parser.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

using namespace ExpressionToken;

namespace {

// Reads the chain after an object's '.' (s at the '.'): a member with
// optional "(args)" or "[index]" groups, then up to further parts ".name"
// of the same form (-1: any number).
void readChain(const char *&s, String &chain, int further) {
    s += Parser::expectSymbol(s, '.');
    const char *begin = s;
    StringStack<256> name, group;
    for (int part = 0;; part++) {
        s += Interpreter::read_member_name(s, name);
        if (name.size() == 0) Parser::readName(s, name);
        if (Parser::getSymbol(s) == '(') s += CompilerText::readGroup(s, group, '(', ')');
        while (Parser::getSymbol(s) == '[') s += CompilerText::readGroup(s, group, '[', ']');
        if (Parser::getSymbol(s) != '.' || (further >= 0 && part >= further)) break;
        s += Parser::expectSymbol(s, '.');
    }
    chain.clear();
    chain.append(begin, static_cast<int>(s - begin));
}

bool isUserKind(int kind) {
    return kind == SCRIPT_CALL_OBJECT || kind == CAST_OBJECT || kind == NEW_OBJECT || kind == VARIABLE_MEMBER ||
           kind == ARRAY_MEMBER;
}

}  // namespace

void ExpressionCompiler::memberOperand(Token &token, const char *&s, int tag, int classID, int userKind,
                                       int externKind, int further) {
    token.kind = tag == Variable::USER_CLASS ? userKind : externKind;
    token.classID = classID;
    readChain(s, token.member, further);
}

// C(x).member... for a user or extern class C.
bool ExpressionCompiler::castOperand(Token &token, const char *&s) {
    int tag, classID;
    if (Parser::getSymbol(s) != '(' ||
        !ObjectMembers::classOfType(interpreter, scope, token.name.get(), tag, classID))
        return false;
    s += CompilerText::readGroup(s, token.arguments, '(', ')');
    if (Parser::getSymbol(s) != '.') unknownName(token.name.get());
    // Only the member and its arguments belong to the cast.
    memberOperand(token, s, tag, classID, CAST_OBJECT, CAST_EXTERN, 0);
    return true;
}

// new C(args), new C(args) { members } and new E(args).
bool ExpressionCompiler::newOperand(Token &token, const char *&s) {
    if (strcmp(token.name.get(), "new") != 0 || !Parser::isNameStart(Parser::getSymbol(s))) return false;
    StringStack<256> name;
    s += Interpreter::read_class_name(s, name);
    int tag, classID;
    if (!ObjectMembers::classOfType(interpreter, scope, name.get(), tag, classID)) unknownName(token.name.get());
    token.name = name.get();
    token.classID = classID;
    s += CompilerText::readGroup(s, token.arguments, '(', ')');
    token.kind = tag == Variable::USER_CLASS ? NEW_OBJECT : NEW_EXTERN;
    if (token.kind == NEW_OBJECT && Parser::getSymbol(s) == '{') {
        s += CompilerText::readGroup(s, token.index, '{', '}');
        token.value = 1;  // members of an anonymous subclass follow
    }
    return true;
}

bool ExpressionCompiler::writeObjectOperand(Token &token) {
    Interpreter *in = interpreter;
    const int tag = isUserKind(token.kind) ? Variable::USER_CLASS : Variable::EXTERN_CLASS;
    switch (token.kind) {
        case VARIABLE_MEMBER:
        case VARIABLE_EXTERN:
            ObjectMembers::onPushed(in, tag, token.classID, false, token.member.get(), scope,
                                    [&] { in->emit(OP_PUSHVAR, token.value); });
            return true;
        case ARRAY_MEMBER:
        case ARRAY_EXTERN:
            ObjectMembers::onPushed(in, tag, token.classID, false, token.member.get(), scope, [&] {
                in->parse_expression(token.index.get(), scope);
                in->emit(OP_ARRAYGET, token.value);
            });
            return true;
        case SCRIPT_CALL_OBJECT:
        case SCRIPT_CALL_EXTERN:
            in->parse_user_function_call(token.value, token.name.get(), token.op, token.arguments.get(), scope);
            ObjectMembers::onTop(in, tag, token.classID, false, token.member.get(), scope);
            return true;
        case EXTERN_CALL_OBJECT:
            in->parse_extern_function(token.name.get(), OP_CALLEF, token.arguments.get(), scope);
            ObjectMembers::onTop(in, tag, token.classID, false, token.member.get(), scope);
            return true;
        case CAST_OBJECT:
        case CAST_EXTERN:
            in->parse_expression(token.arguments.get(), scope);
            ObjectMembers::onTop(in, tag, token.classID, false, token.member.get(), scope);
            return true;
        case NEW_OBJECT: {
            int classID = token.classID;
            if (token.value == 1)
                classID = in->parse_user_class_prototype(nullptr, token.name.get(), token.index.get(), nullptr, scope);
            in->parse_user_class_constructor(classID, token.arguments.get(), scope);
            return true;
        }
        case NEW_EXTERN: in->parse_extern_class_constructor(token.classID, token.arguments.get(), scope); return true;
        default: return false;
    }
}

}  // namespace Orvanel

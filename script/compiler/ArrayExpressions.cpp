// Array expressions: where the language expects an array, code that pushes
// one array id: an array name, an array member of a user-class object, or an
// array literal (a vector or a map kept in a hidden array slot).
#include "script/compiler/ArrayLiterals.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/ExpressionCompiler.h"
#include "script/compiler/NativeArguments.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// The body scope of a user class id.
NameSpace *classBody(Interpreter *interpreter, int classID) {
    // The id packs the declaring scope and the slot within it. The result is null while the class
    // has no body scope yet, so callers test it before use.
    return interpreter->nameSpaces[NameSpace::scopeOf(classID)]->classes[NameSpace::indexOf(classID)].space;
}

}  // namespace

// The form is chosen at compile time from the first character and from what the name is declared
// as in scope. In the literal, plain name and member forms, syntax and names are checked before
// any code is emitted.
void Interpreter::parse_expression_array(const char *text, NameSpace *scope) {
    CompileDepth depth(this, "parse_expression_array", text);
    const char *s = text + Parser::skipSpaces(text);
    const int c = static_cast<unsigned char>(*s);
    if (!Parser::isNameStart(c)) {
        if (c != '(')
            throwError("Interpreter::parse_expression_array(): unknown token '%c' in \"%s\" expression\n", c, text);
        StringStack<256> body;
        // Only blanks may follow the closing parenthesis, so `(1, 2)[0]` is refused here.
        s += CompilerText::readGroup(s, body, '(', ')');
        Parser::expectSymbol(s, 0);
        // The slot has no name, so scripts cannot reach it. It belongs to this place in the
        // source: running the code again refills the same slot. For `(4, 5)` the code makes an
        // array of size 2, stores 4 at 0 and 5 at 1, then pushes the slot's id.
        const int hidden = scope->addArray(Variable::INT, -1, nullptr);
        ArrayLiterals::emit(this, body.get(), scope, hidden);
        emit(OP_PUSHARRAYID, hidden);
        return;
    }

    StringStack<256> name, member;
    s += Parser::readName(s, name);
    // Variables are looked up first, so a name that is both a variable and an array is taken as
    // the variable.
    if (scope->isVariable(name.get())) {
        const int id = scope->getVariableID(name.get());
        const Variable &value = nameSpaces[NameSpace::scopeOf(id)]->values[NameSpace::indexOf(id)];
        // A native method that gives a list fills an array of its own.
        if (value.getType() == Variable::EXTERN_CLASS && Parser::getSymbol(s) == '.') {
            // Reads ahead through its own pointer, leaving s at the dot. If the call is declined,
            // the type test below raises the error, since EXTERN_CLASS is not USER_CLASS.
            const char *rest = s + Parser::expectSymbol(s, '.');
            if (NativeArguments::compileListCall(this, id, value.payload.handle.classID, rest, scope)) return;
        }
        if (value.getType() != Variable::USER_CLASS)
            throwError("Interpreter::parse_expression_array(): \"%s\" is not a user array\n", name.get());
        s += Parser::expectSymbol(s, '.');
        s += Parser::readName(s, member);
        Parser::expectSymbol(s, 0);
        const int classID = value.payload.handle.classID;
        NameSpace *body = classBody(this, classID);
        if (!body || !body->isArray(member.get()))
            throwError("Interpreter::parse_expression_array(): \"%s.%s\" is not a user array\n", name.get(),
                       member.get());
        // The member's id is fixed per class, so the object must be entered before the id is
        // pushed. Enter and leave carry the same class id.
        emit(OP_PUSHVAR, id);
        emit(OP_ENTEROBJECT, classID);
        emit(OP_PUSHARRAYID, body->getArrayID(member.get()));
        emit(OP_LEAVEOBJECTKEEP, classID);
        return;
    }
    if (!scope->isArray(name.get()))
        throwError("Interpreter::parse_expression_array(): \"%s\" is not a user array\n", name.get());
    const int id = scope->getArrayID(name.get());
    if (Parser::getSymbol(s) != '[') {
        Parser::expectSymbol(s, 0);
        emit(OP_PUSHARRAYID, id);
        return;
    }
    // The id leads to a slot in its scope, and that slot holds the index into userArrays.
    UserArray *array = userArrays[nameSpaces[NameSpace::scopeOf(id)]->arrayIDs[NameSpace::indexOf(id)]];
    if (array->elementType != Variable::USER_CLASS)
        throwError("Interpreter::parse_expression_array(): \"%s\" is not a user array\n", name.get());
    // Accepts exactly `name[index].member`; a further `.x` or `[i]` fails at the end check.
    StringStack<256> index;
    s += CompilerText::readGroup(s, index, '[', ']');
    s += Parser::expectSymbol(s, '.');
    s += Parser::readName(s, member);
    Parser::expectSymbol(s, 0);
    NameSpace *body = classBody(this, array->classID);
    if (!body || !body->isArray(member.get()))
        throwError("Interpreter::parse_expression_array(): \"%s.%s\" is not a user array\n", name.get(),
                   member.get());
    // For `items[i + 1].list` this compiles `i + 1`; the fetched element then takes the place the
    // pushed variable has in the form above.
    parse_expression(index.get(), scope);
    emit(OP_ARRAYGET, id);
    emit(OP_ENTEROBJECT, array->classID);
    emit(OP_PUSHARRAYID, body->getArrayID(member.get()));
    emit(OP_LEAVEOBJECTKEEP, array->classID);
}

}  // namespace Orvanel

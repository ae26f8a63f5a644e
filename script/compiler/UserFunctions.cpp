// Script functions: declaration and definition, calls with their argument
// pushes and the copy-back of reference parameters, and yield.
#include <cstring>

#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/ReferenceTargets.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/values/UserArray.h"

namespace Orvanel {

using namespace StatementSupport;

namespace {

// One parameter as written: "type [&] name [[]] [= default]".
struct Parameter {
    // An empty defaultText means that the parameter has no default, so a bare "=" with nothing
    // after it counts as none.
    StringStack<256> type, name, defaultText;
    bool reference = false;
    bool array = false;
};

// Reads the word at s, which must not be empty; part names it in the message.
void readPart(const char *&s, String &word, const char *part, const char *function) {
    // readWord does not throw on an empty word, which leaves room for a message naming both the
    // missing part and the function.
    s += readWord(s, word);
    if (word.size() == 0)
        throwError("Interpreter::parse_user_function_prototype(): can't read argument %s in \"%s\" function\n", part,
                   function);
    s += Parser::skipSpaces(s);
}

// Walks the item from left to right. "int &v = 3" gives type "int", reference set, name "v" and
// default "3"; "int v[]" sets array instead. The '&' is looked for between type and name, and the
// brackets must be empty, since a parameter carries no size.
void readParameter(const char *item, const char *function, Parameter &parameter) {
    const char *s = item;
    readPart(s, parameter.type, "type", function);
    if (*s == '&') {
        parameter.reference = true;
        s++;
    }
    readPart(s, parameter.name, "name", function);
    if (*s == '[') {
        // expectSymbol counts from s + 1, so the added 1 accounts for the '[' itself.
        s += Parser::expectSymbol(s + 1, ']') + 1;
        parameter.array = true;
        s += Parser::skipSpaces(s);
    }
    if (*s == '=') {
        s++;
        // The default runs to the end of the item and is kept as text, uncompiled.
        parameter.defaultText = s + Parser::skipSpaces(s);
    } else {
        // Without a default the item must end here, so stray text after the name is an error.
        Parser::expectSymbol(s, 0);
    }
}

// The argument items of a call, one per parameter; an empty item takes the
// parameter's default text.
void readArguments(NameSpace::FunctionEntry &function, const char *arguments, Vector<String> &items,
                   const char *operation) {
    const char *s = arguments;
    StringStack<256> item;
    for (int i = 0; i < function.arguments.size(); i++) {
        s += Parser::readBlock(s, item, 0, ',');
        // With parameters "int a, int b = 5" and arguments "1", the second item is blank and
        // becomes "5". The default is substituted as text, so it later compiles in the scope of
        // the call, not in that of the declaration.
        if (CompilerText::isBlank(item.get())) item = function.arguments[i].defaultText.get();
        // Still empty here means that neither the call nor the declaration supplied a value.
        if (item.size() == 0) throwError("Interpreter::%s(): too few arguments\n", operation);
        items.append(String(item.get()));
    }
    if (!CompilerText::isBlank(s)) throwError("Interpreter::%s(): too many arguments\n", operation);
}

}  // namespace

// Declares a function when body is null and defines it otherwise; answers its id. The entry is
// found or created first, then one pass over the parameters records or checks them and, for a
// definition, emits the code that pops the arguments, and last the body is compiled behind those
// pops.
int Interpreter::parse_user_function_prototype(const char *name, const char *type, const char *parameters,
                                               const char *body, const char *attribute, NameSpace *scope) {
    const char *shown = name ? name : "";
    const int count = get_num_args(parameters);
    int id = -1;
    bool same = false;
    bool declared;
    {
        // An enclosing scope's function of the same name is another function.
        NameSpace::ParentCut own(scope);
        declared = scope->isFunction(name, count);
        if (declared) id = scope->getFunctionID(name, count);
    }
    // Outside a class a match found here is the same function. In a class the match must also
    // belong to this very scope; otherwise the else branch below adds a separate entry for the
    // overriding function.
    if (declared) {
        // In a class, a function found in a base class is overridden, not defined.
        same = scope->classID == -1 || nameSpaces[NameSpace::scopeOf(id)] == scope;
    }
    if (same) {
        // A start of -1 marks a function that has no body yet, so a prototype may be repeated,
        // even after the definition, while a second body is refused.
        NameSpace::FunctionEntry &function = functionOf(this, id);
        if (body && function.start != -1)
            throwError("Interpreter::parse_user_function_prototype(): function \"%s\" is already defined\n", shown);
        // A null type and an empty one count as equal; other types are compared as written.
        if ((function.type.size() || (type && *type)) && strcmp(function.type.get(), type ? type : "") != 0)
            throwError("Interpreter::parse_user_function_prototype(): different function type \"%s\" in \"%s\" function\n",
                       type ? type : "", shown);
    } else {
        id = scope->addFunction(name, count);
        // Parameters and body names live in this child scope. Its functionID is what lets a yield
        // inside the body find the function it belongs to.
        NameSpace *space = childScope(scope);
        space->functionID = id;
        StringStack<256> display = scope->getFullName();
        display.append(shown);
        display.append("()");
        Variable text;
        text.setString(display.get());
        space->addConstant("__FUNC__", text);
        NameSpace::FunctionEntry &function = functionOf(this, id);
        function.space = space;
        function.type = type ? type : "";
    }
    NameSpace *owner = nameSpaces[NameSpace::scopeOf(id)];
    const int index = NameSpace::indexOf(id);
    if (attribute && *attribute) owner->functions[index].attribute = static_cast<int8_t>(owner->addAttribute(attribute));

    int skip = -1;
    if (body) {
        // The body is compiled into the surrounding code, so execution arriving here has to jump
        // over it. If the code holds 100 words, the jump sits at 100, its operand at 101 and start
        // is 102; once the body ends at 150, code[101] becomes 150.
        skip = emitForward(this, OP_JMP);
        owner->functions[index].start = code.size();
        owner->functionAddresses[index] = code.size();
    }
    NameSpace *space = owner->functions[index].space;
    const char *s = parameters;
    StringStack<256> item;
    for (int i = 0;; i++) {
        s += Parser::readBlock(s, item, 0, ',');
        // The first blank item ends the list, so an empty parameter list leaves the loop at once.
        if (CompilerText::isBlank(item.get())) break;
        Parameter parameter;
        readParameter(item.get(), shown, parameter);
        int tag, classID;
        // Types are resolved in the enclosing scope, not in the function's own.
        if (!resolveType(this, scope, parameter.type.get(), tag, classID))
            throwError("Interpreter::parse_user_function_prototype(): unknown type of argument \"%s\" in \"%s\" function\n",
                       parameter.type.get(), shown);
        NameSpace::FunctionEntry &function = owner->functions[index];
        int symbol;
        if (!same) {
            NameSpace::Argument argument;
            if (parameter.array) {
                symbol = space->addArray(tag, classID, parameter.name.get());
                space->isArray(parameter.name.get());
            } else {
                symbol = space->addVariable(tag, classID, parameter.name.get());
                space->isVariable(parameter.name.get());
            }
            argument.name = parameter.name.get();
            argument.type = parameter.type.get();
            argument.defaultText = parameter.defaultText.get();
            argument.reference = parameter.reference;
            argument.array = parameter.array;
            argument.id = symbol;
            function.arguments.append(std::move(argument));
        } else {
            // A prototype met again: the parameters must agree; a new name
            // renames the body's variable so the definition's names hold.
            if (i >= function.arguments.size())
                throwError("Interpreter::parse_user_function_prototype(): different argument prototype \"%s\" in \"%s\" function\n",
                           parameter.name.get(), shown);
            NameSpace::Argument &argument = function.arguments[i];
            // The comparison is textual: "= 1 + 1" and "= 2" differ, and a definition that leaves
            // out the prototype's default is refused too.
            if (strcmp(argument.type.get(), parameter.type.get()) != 0 ||
                strcmp(argument.defaultText.get(), parameter.defaultText.get()) != 0 ||
                argument.reference != parameter.reference || argument.array != parameter.array)
                throwError("Interpreter::parse_user_function_prototype(): different argument prototype \"%s\" in \"%s\" function\n",
                           argument.name.get(), shown);
            if (strcmp(argument.name.get(), parameter.name.get()) != 0) {
                // The new name must still be free in the function's scope, or two symbols there
                // would share it.
                if (space->checkName(parameter.name.get()))
                    throwError("Interpreter::parse_user_function_prototype(): bad argument name \"%s\" in \"%s\" function\n",
                               parameter.name.get(), shown);
                if (argument.array)
                    space->renameArray(argument.name.get(), parameter.name.get());
                else
                    space->renameVariable(argument.name.get(), parameter.name.get());
                argument.name = parameter.name.get();
            }
            // Renaming leaves the symbol's id alone, so the pop below addresses the variable the
            // prototype created.
            symbol = argument.id;
        }
        // The first parameter is bound first: it is the value on top.
        if (body) emit(parameter.array ? OP_POPARRAYID : OP_POPVAR, symbol);
    }
    if (body) {
        parse(body, space);
        // Ends a body that runs off its last statement without returning; without it execution
        // would continue into the code that follows.
        emit(OP_RET0);
        owner->functions[index].end = code.size();
        code[skip] = code.size();
    }
    return id;
}

// Compiles a whole call: argument pushes, the call, then the copy-back. An id of -1 is looked up
// by name and argument count. The name may be null just when an id is given and op is OP_CALLF,
// since it is searched for "::" otherwise.
int Interpreter::parse_user_function_call(int id, const char *name, int op, const char *arguments, NameSpace *scope) {
    if (id == -1) id = scope->getFunctionID(name, get_num_args(arguments));
    parse_user_function_begin(id, arguments, scope);
    const int classID = scope->findClassID();
    // A qualified name such as "Base::f" picks one exact function, so it is called directly even
    // inside a class. An unqualified call in a class passes the class id along as well.
    if (op == OP_CALLF || strstr(name, "::") || classID == -1)
        emit(OP_CALLF, id);
    else
        emit(OP_CALLTHISV, classID, id);
    parse_user_function_end(id, arguments, scope);
    return id;
}

// Emits the argument pushes. For f(1, 2) the 2 is pushed before the 1, and the pops at the
// function's start then bind 1 to the first parameter and 2 to the second.
void Interpreter::parse_user_function_begin(int id, const char *arguments, NameSpace *scope) {
    NameSpace::FunctionEntry &function = functionOf(this, id);
    Vector<String> items;
    readArguments(function, arguments, items, "parse_user_function_begin");
    for (int i = 0; i < items.size(); i++) {
        if (!functionOf(this, id).arguments[i].reference) continue;
        // The result is dropped here, as the store is compiled after the call; an error raised by
        // classify comes before any argument code is emitted.
        ReferenceTarget::classify(this, items[i].get(), scope, "parse_user_function_begin");
    }
    // Last to first, so the first argument ends on top.
    for (int i = items.size() - 1; i >= 0; i--) {
        if (functionOf(this, id).arguments[i].array)
            parse_expression_array(items[i].get(), scope);
        else
            parse_expression(items[i].get(), scope);
    }
}

// Reference parameters are copied back after the call rather than aliased, so the caller's
// variable changes when the function has returned. The arguments are split again here, so id,
// arguments and scope must be those given to parse_user_function_begin. The copies run first to
// last: if f(x, x) leaves 1 and 2 in its two reference parameters, x ends as 2.
void Interpreter::parse_user_function_end(int id, const char *arguments, NameSpace *scope) {
    Vector<String> items;
    readArguments(functionOf(this, id), arguments, items, "parse_user_function_end");
    for (int i = 0; i < items.size(); i++) {
        const NameSpace::Argument &argument = functionOf(this, id).arguments[i];
        if (!argument.reference) continue;
        // Both values are taken from the entry before classify runs, so the reference to it is not
        // used afterwards.
        const int parameter = argument.id;
        const bool arrayParameter = argument.array;
        const ReferenceTarget reference =
            ReferenceTarget::classify(this, items[i].get(), scope, "parse_user_function_end");
        switch (reference.kind) {
            // There is no place to store into, so what the function did to this parameter is
            // dropped.
            case ReferenceTarget::VALUE: break;
            case ReferenceTarget::ARRAY:
                // The array id is handed over, not the elements: the caller's array is bound to
                // whatever array the parameter holds on return.
                emit(OP_PUSHARRAYID, parameter);
                emit(OP_POPARRAYID, reference.id);
                break;
            case ReferenceTarget::VARIABLE:
                // An array parameter hands its array id back to the variable that held one.
                if (arrayParameter) {
                    emit(OP_PUSHARRAYID, parameter);
                    emit(OP_POPVAR, reference.id);
                    break;
                }
                [[fallthrough]];
            default:
                // The push is passed as a callback so that emitStore decides at which point of the
                // store the value goes on the stack.
                reference.emitStore(this, scope, [&] { emit(OP_PUSHVAR, parameter); });
                break;
        }
    }
}

// Compiles a yield, which is valid just inside a function, at any depth of scopes that
// findFunctionID can see through.
void Interpreter::parse_yield_function(const char *text, NameSpace *scope) {
    const int id = scope->findFunctionID();
    if (id == -1) throwError("Interpreter::parse_yield_function(): can't yield from this statement\n");
    // A bare yield still hands over a value, 0, so OP_YIELD finds one on top in both cases.
    if (CompilerText::isBlank(text))
        emitInt(this, 0);
    else
        parse_expression(text, scope);
    emit(OP_YIELD, id);
    // The next call enters after the yield with fresh arguments on the stack:
    // they are dropped, the parameters keep the first call's values.
    for (int i = 0; i < functionOf(this, id).arguments.size(); i++) emit(OP_POP);
}

}  // namespace Orvanel

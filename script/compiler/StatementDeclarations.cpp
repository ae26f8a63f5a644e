// Statement rows that declare or use names: constructors and destructors,
// typed statements (declarations, functions, operator functions), statements
// on variables and arrays, script and extern calls, this / super members,
// access labels and namespace blocks.
#include <cstring>

#include "core/Log.h"
#include "script/compiler/ClassStatements.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementCompiler.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

using namespace StatementSupport;

namespace {

bool isObjectTypeName(Interpreter *interpreter, NameSpace *scope, const char *type) {
    return scope->isClass(type) || interpreter->is_extern_class(type);
}

}  // namespace

// Uses the scope's own class id and no wider search, so constructors are recognised only directly
// in a scope that carries a class, not in a block within one.
int StatementCompiler::classOfScope() const { return scope->classID; }

void StatementCompiler::readBody(const char *&s, String &body) {
    s += Parser::skipSpaces(s);
    // The position moves just past the '{' before the text is copied out, so code compiled from
    // the copy is located at the body. After blanks, s has to stand on the '{'.
    setPosition(s + 1);
    s += CompilerText::readGroup(s, body, '{', '}');
}

// On false, body is left as it was; callers then pass a null body, which makes the statement a
// prototype only.
bool StatementCompiler::readOptionalBody(const char *&s, String &body) {
    if (Parser::getSymbol(s) == ';') {
        s += Parser::expectSymbol(s, ';');
        return false;
    }
    readBody(s, body);
    return true;
}

// A null body declares and a null attribute means none was written. Clearing hasAttribute
// afterwards is what keeps run from rejecting the attribute as unknown.
int StatementCompiler::declareFunction(const char *name, const char *type, const char *parameters, const char *body) {
    const int id = interpreter->parse_user_function_prototype(name, type, parameters, body,
                                                              hasAttribute ? attribute.get() : nullptr, scope);
    hasAttribute = false;
    return id;
}

// Takes "Name(...)" and "~Name(...)" when Name is the class of this scope. Both become ordinary
// void functions with mangled names: for a class Foo they are "__Foo__" and "__~Foo__".
bool StatementCompiler::constructor(const char *word, const char *&s) {
    const int classID = classOfScope();
    if (classID == -1 || *s != '(') return false;
    NameSpace::ClassEntry *entry = findClassEntry(interpreter, classID);
    if (!entry) return false;
    const bool destructor = word[0] == '~';
    // Skips the '~' for the comparison only; word keeps it, so the two mangled names stay
    // distinct.
    if (strcmp(destructor ? word + 1 : word, entry->name.get()) != 0) return false;
    StringStack<256> name("__"), parameters, body;
    name.append(word);
    name.append("__");
    s += CompilerText::readGroup(s, parameters, '(', ')');
    bool hasBody = true;
    if (!destructor && Parser::getSymbol(s) == ':') {
        // One base initialiser: the body starts with the call of the base's constructor.
        StringStack<256> baseName, arguments, rest;
        s += Parser::expectSymbol(s, ':');
        s += Parser::readName(s, baseName);
        s += CompilerText::readGroup(s, arguments, '(', ')');
        readBody(s, rest);
        body = "__";
        // "Foo(int a) : Base(a) { b = 1; }" yields the body "__Base__(a); b = 1; ". A qualified
        // base such as "n::Base" becomes "__n__Base__", because "::" cannot stand inside a
        // function name.
        body.append(String::replace(baseName.get(), "::", "__").get());
        body.append("__(");
        body.append(arguments.get());
        body.append(");");
        body.append(rest.get());
    } else {
        hasBody = readOptionalBody(s, body);
    }
    // Without a body this only announces the constructor or destructor, and a later statement can
    // supply the body.
    declareFunction(name.get(), "void", parameters.get(), hasBody ? body.get() : nullptr);
    return true;
}

// Handles statements that begin with a type. What follows decides the form: '(' directly after the
// type is a cast, "operator" with a symbol is an operator function, a name followed by '(' is a
// function, and anything else is a variable declaration.
bool StatementCompiler::typed(const char *word, const char *&s) {
    const bool builtin = Interpreter::is_builtin_type(word);
    if (!builtin && !isObjectTypeName(interpreter, scope, word)) return false;
    if (*s == '(') {
        // Casts of objects belong to the member compiler; a value type has none.
        if (builtin) throwError("Interpreter::parse(): unknown token '%s'\n", word);
        ClassStatements::castCall(interpreter, word, s, scope);
        return true;
    }
    StringStack<256> name;
    s += Parser::readName(s, name);
    // The test of *s is needed because strchr also finds the terminating zero, so the end of the
    // text would otherwise count as an operator symbol.
    if (strcmp(name.get(), "operator") == 0 && *s && strchr("*/%+-=!<>", *s)) {
        operatorFunction(word, s);
        return true;
    }
    if (Parser::getSymbol(s) != '(') {
        // The rest keeps its blanks, so "int a b;" is no declaration of "ab".
        StringStack<256> rest;
        s += readStatement(s, rest);
        name.append(' ');
        name.append(rest.get());
        // Takes the whole list after the type as one text, so initialisers and further names are
        // left to the called method. The attribute counts as used from here on.
        interpreter->parse_variable_constructor(word, name.get(), hasAttribute ? attribute.get() : "", scope);
        hasAttribute = false;
        return true;
    }
    s += Parser::skipSpaces(s);
    function(word, name.get(), s);
    return true;
}

void StatementCompiler::operatorFunction(const char *type, const char *&s) {
    // Two-character symbols must stand before their one-character prefixes: with "<" ahead of
    // "<=", the text "<=(" would match "<" and leave a stray "=".
    static const char *const symbols[] = {"*", "/", "%", "+", "-", "==", "!=", "<=", ">=", "<", ">"};
    const char *symbol = nullptr;
    for (const char *candidate : symbols) {
        if (strncmp(s, candidate, strlen(candidate)) == 0) {
            symbol = candidate;
            break;
        }
    }
    // Reached by a lone '=' or '!', which typed lets through because they can begin "==" and "!=".
    if (!symbol) throwError("Interpreter::parse(): unknown token '%c'\n", *s);
    s += strlen(symbol);
    // The symbol becomes part of the function name, so "operator==" is declared as
    // "__operator==__".
    StringStack<256> name("__operator"), parameters, body;
    name.append(symbol);
    name.append("__");
    s += CompilerText::readGroup(s, parameters, '(', ')');
    const bool hasBody = readOptionalBody(s, body);
    declareFunction(name.get(), type, parameters.get(), hasBody ? body.get() : nullptr);
}

// Reads the parameter list and then one of three endings: "= 0;" for a pure function, ';' for a
// prototype, or a body in braces.
void StatementCompiler::function(const char *type, const char *name, const char *&s) {
    StringStack<256> parameters, body;
    s += CompilerText::readGroup(s, parameters, '(', ')');
    s += Parser::skipSpaces(s);
    bool hasBody = true;
    if (*s == '=') {
        // Pure functions make sense only within a class, whose name also goes into the message of
        // the generated body. hasBody stays true on this path, so the function is defined with
        // that body.
        const int classID = scope->findClassID();
        if (classID == -1) throwError("Interpreter::parse(): can't declare abstract function from this statement\n");
        s++;
        s += Parser::skipSpaces(s);
        if (*s != '0') throwError("Interpreter::parse(): invalid pure specifier (only '= 0' is allowed)\n");
        s++;
        s += Parser::expectSymbol(s, ';');
        // Calling a function without a body fails at run time with its name.
        body.printf("throw(\"%s::%s(): pure virtual function called\\n\");",
                    interpreter->get_user_class_name(classID).get(), name);
    } else {
        hasBody = readOptionalBody(s, body);
    }
    const int id = declareFunction(name, type, parameters.get(), hasBody ? body.get() : nullptr);
    // The function has to be declared first, because the class record stores its id. This is the
    // only place that clears virtualFlag, so "virtual" before a constructor, an operator or a
    // variable ends in the error raised by run.
    if (virtualFlag) {
        UserClass *record = interpreter->get_user_class(scope->findClassID());
        if (!record) throwError("Interpreter::parse(): can't declare virtual function from this statement\n");
        record->addVirtualFunction(id);
        virtualFlag = false;
    }
}

// Passes on everything after the name: for "x = y + 1;" parse_variable gets the id of x and the
// text "= y + 1".
bool StatementCompiler::variable(const char *word, const char *&s) {
    if (!scope->isVariable(word)) return false;
    const int id = scope->getVariableID(word);
    StringStack<256> rest;
    s += readStatement(s, rest);
    interpreter->parse_variable(id, rest.get(), scope);
    return true;
}

bool StatementCompiler::array(const char *word, const char *&s) {
    if (!scope->isArray(word)) return false;
    const int id = scope->getArrayID(word);
    StringStack<256> index, rest;
    // Three forms are accepted: "a[i] = 3;" works on one element, "a = b;" replaces the array, and
    // "a.f(x);" calls an array method. Any other character after the name is an error.
    if (*s == '[') {
        s += CompilerText::readGroup(s, index, '[', ']');
        s += readStatement(s, rest);
        interpreter->parse_user_array_variable(id, index.get(), rest.get(), scope);
    } else if (*s == '=') {
        s++;
        s += readStatement(s, rest);
        interpreter->parse_expression_array(rest.get(), scope);
        // The expression leaves an array on the stack, and this instruction stores it under the
        // id, so no extra pop is needed.
        interpreter->emit(OP_POPARRAYID, id);
    } else if (*s == '.') {
        StringStack<256> method;
        s++;
        s += Parser::readName(s, method);
        s += CompilerText::readGroup(s, rest, '(', ')');
        s += Parser::expectSymbol(s, ';');
        interpreter->parse_user_array_function(id, method.get(), rest.get(), scope);
        // The method's result has no taker in a statement, so it is removed to keep the stack
        // level.
        interpreter->emit(OP_POP);
    } else {
        throwError("Interpreter::parse(): unknown operation '%c'\n", *s);
    }
    return true;
}

bool StatementCompiler::functionCall(const char *word, const char *&s) {
    // Without the '(' the word is left to later rows, even if a function has that name.
    if (*s != '(' || !scope->isFunction(word)) return false;
    StringStack<256> arguments;
    s += CompilerText::readGroup(s, arguments, '(', ')');
    // The -1 leaves the choice of function to the call compiler, which returns the id it picked;
    // the return type below is read from that id.
    const int id = interpreter->parse_user_function_call(-1, word, OP_CALLTHISV, arguments.get(), scope);
    if (Parser::getSymbol(s) == '.') {
        NameSpace *owner = interpreter->nameSpaces[NameSpace::scopeOf(id)];
        // The declared return type decides whether a '.' may follow: "f().g();" is accepted only
        // when f returns a script or extern class, and a built-in type raises the error.
        const char *type = owner->functions[NameSpace::indexOf(id)].type.get();
        // Member chains on returned objects are compiled with the classes.
        if (isObjectTypeName(interpreter, scope, type)) {
            ClassStatements::resultMember(interpreter, type, s, scope);
            return true;
        }
        throwError("Interpreter::parse(): unknown function type \"%s\"\n", type);
    }
    s += Parser::expectSymbol(s, ';');
    // Emitted whatever the return type, void included, so a script function has to leave exactly
    // one value behind. The 0 pushed for a bare "return;" fits this rule.
    interpreter->emit(OP_POP);
    return true;
}

// Compiles "this.m" and "super.m" statements by looking m up in the class body: variables first,
// then arrays, then functions.
bool StatementCompiler::member(const char *word, const char *&s) {
    const bool super = strcmp(word, "super") == 0;
    if (!super && strcmp(word, "this") != 0) return false;
    int classID = scope->findClassID();
    if (classID != -1 && super) {
        UserClass *record = interpreter->get_user_class(classID);
        // Only super moves to the base class. Without a class record the id becomes -1, and the
        // entry test below rejects the statement.
        classID = record ? record->baseClassID : -1;
    }
    NameSpace::ClassEntry *entry = findClassEntry(interpreter, classID);
    if (!entry || !entry->space) throwError("Interpreter::parse(): can't apply \"%s\" statement\n", word);
    NameSpace *body = entry->space;
    StringStack<256> name, rest;
    s += Parser::expectSymbol(s, '.');
    s += Parser::readName(s, name);
    // Only members count: a global of the same name is no this.m.
    if (body->isVariable(name.get())) {
        const int id = body->getVariableID(name.get());
        // The lookup can return a name from an enclosing scope. The owner of the id tells them
        // apart: a classID of -1 means the name belongs to no class, and the search goes on.
        if (interpreter->nameSpaces[NameSpace::scopeOf(id)]->classID != -1) {
            s += readStatement(s, rest);
            interpreter->parse_variable(id, rest.get(), scope);
            return true;
        }
    }
    if (body->isArray(name.get())) {
        const int id = body->getArrayID(name.get());
        if (interpreter->nameSpaces[NameSpace::scopeOf(id)]->classID != -1) {
            // Here an array can only be assigned as a whole; the index and method forms of the
            // array row are not read.
            s += Parser::expectSymbol(s, '=');
            s += readStatement(s, rest);
            interpreter->parse_expression_array(rest.get(), scope);
            interpreter->emit(OP_POPARRAYID, id);
            return true;
        }
    }
    if (Parser::getSymbol(s) == '(') {
        s += CompilerText::readGroup(s, rest, '(', ')');
        s += Parser::expectSymbol(s, ';');
        // Overloads are told apart by argument count, so f(1) and f(1, 2) may give different ids.
        // For super the search starts in the base class body, which is how an overridden function
        // is still reached.
        const int id = body->getFunctionID(name.get(), Interpreter::get_num_args(rest.get()));
        interpreter->parse_user_function_call(id, name.get(), OP_CALLF, rest.get(), scope);
        interpreter->emit(OP_POP);
        return true;
    }
    // Also reached when the name exists only outside the classes and no call follows it.
    throwError("Interpreter::parse(): unknown \"%s\" class member \"%s\"\n",
               interpreter->get_user_class_name(classID).get(), name.get());
}

// A label changes the flag of the current scope and lasts until the next label there. The word
// includes its ':', so "public" alone is not taken.
bool StatementCompiler::access(const char *word) {
    const bool isPublic = strcmp(word, "public:") == 0;
    if (!isPublic && strcmp(word, "private:") != 0) return false;
    if (scope->findClassID() == -1) throwError("Interpreter::parse(): can't apply \"%s\" statement\n", word);
    scope->setPrivate(isPublic ? 0 : 1);
    return true;
}

// The word may be a joined name such as "library.function", put together by the statement
// dispatch. Unlike the script call row, this one emits no OP_POP after the call.
bool StatementCompiler::externCall(const char *word, const char *&s) {
    if (*s != '(' || !interpreter->is_extern_function(word)) return false;
    StringStack<256> arguments;
    s += CompilerText::readGroup(s, arguments, '(', ')');
    s += Parser::expectSymbol(s, ';');
    interpreter->parse_extern_function(word, OP_CALLEFP, arguments.get(), scope);
    return true;
}

bool StatementCompiler::namespaceBlock(const char *word, const char *&s) {
    if (strcmp(word, "namespace") != 0) return false;
    StringStack<256> name, body;
    s += Parser::readName(s, name);
    s += Parser::expectSymbol(s, '{');
    // expectSymbol only checks for the '{' here. Stepping back returns it to readBody, which reads
    // the whole group with its braces.
    s--;
    readBody(s, body);
    // A ';' after the block is reported in the log but does not stop compiling; run later skips it
    // as an empty statement.
    if (Parser::getSymbol(s) == ';') {
        const int after = positionOf(s);
        const char *file = interpreter->parser.getFileName(after);
        Log::error("%s:%d: redundant ';' symbol after namespace %s { }\n", file ? file : "",
                   interpreter->parser.getLineNumber(after), name.get());
    }
    // The block does not create its name space: it must exist already, as parse runs its prototype
    // passes before the first statement.
    NameSpace *space = scope->findNameSpace(name.get());
    if (!space) throwError("Interpreter::parse(): can't get \"%s\" namespace\n", name.get());
    // Done before the body is compiled, so the name space already carries its attribute when the
    // statements inside it are read.
    space->attribute = static_cast<int8_t>(space->addAttribute(hasAttribute ? attribute.get() : ""));
    hasAttribute = false;
    // s stands just past the '}', so going back over that brace and the body gives the start. With
    // s at offset 30 and a body of 4 characters the position is 25.
    setPosition(s - body.size() - 1);  // the body's first character
    // The copied body has no outer braces, so this parse runs to the end of the text and leaves
    // braceDepth as it found it.
    interpreter->parse(body.get(), space);
    return true;
}

}  // namespace Orvanel

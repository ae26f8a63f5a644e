// Statement rows and pre-pass rules of classes and templates.
#include "script/compiler/ClassStatements.h"

#include <cstring>

#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/ObjectMembers.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel::ClassStatements {

using namespace StatementSupport;

namespace {

// ⟨template NAME<params> DECLARATION { BODY }⟩ from s after the keyword:
// the name, the parameter text and the recorded text.
int readTemplate(const char *text, String &name, String &parameters, String &recorded) {
    // The four steps must run in this order, because each reads from where the previous one left
    // s. The result is the distance s moved, so a caller adds it to its own position.
    const char *s = text;
    StringStack<256> declaration, body;
    s += Parser::readName(s, name);
    // The '<' must come; readBlock then reads the group it opens.
    s += Parser::expectSymbol(s, '<') - 1;
    s += Parser::readBlock(s, parameters, '<', '>');
    s += Parser::skipSpaces(s);
    // The first '{' ends the declaration, whatever stands before it. When there is none,
    // expectSymbol is called on the terminator to raise the error, so open is not null below.
    const char *open = strchr(s, '{');
    if (!open) Parser::expectSymbol(s + strlen(s), '{');
    declaration.append(s, static_cast<int>(open - s));
    s = open;
    s += CompilerText::readGroup(s, body, '{', '}');
    // For "A<T> { int x; }" only the inner text " int x; " is recorded. For "A<T> class B { int x;
    // }" the braces are put back and "class B { int x; }" is recorded.
    if (CompilerText::isBlank(declaration.get())) {
        recorded = body.get();
    } else {
        recorded = declaration.get();
        recorded.append('{');
        recorded.append(body.get());
        recorded.append('}');
    }
    return static_cast<int>(s - text);
}

// Only peeks at the next symbol and consumes nothing. Both tests are needed, since a comparison
// such as "a < b" also has a word before '<'.
bool isTemplateUse(const char *word, const char *s, NameSpace *scope) {
    return Parser::getSymbol(s) == '<' && scope->isTemplate(word);
}

}  // namespace

// Each taken form moves s past its text and answers true. On false s is untouched, so the caller
// can try the word as something else.
bool statement(Interpreter *interpreter, const char *word, const char *&s, NameSpace *scope, String &attribute,
               bool &hasAttribute) {
    if (strcmp(word, "class") == 0) {
        s += interpreter->parse_class_statement(s, hasAttribute ? attribute.get() : nullptr, scope);
        // The attribute belongs to this class alone; left pending, it would also reach the next
        // statement that takes one.
        hasAttribute = false;
        return true;
    }
    if (isTemplateUse(word, s, scope)) {
        StringStack<256> arguments;
        s += Parser::readBlock(s, arguments, '<', '>');
        // The ';' is consumed before the template is expanded, so s already stands behind the
        // statement when parse_template runs.
        s += Parser::expectSymbol(s, ';');
        interpreter->parse_template(word, arguments.get(), scope);
        return true;
    }
    if (strcmp(word, "template") == 0) {
        StringStack<256> name, parameters, recorded;
        // Only the length matters here; the three texts are read to find the end and then dropped.
        s += readTemplate(s, name, parameters, recorded);
        return true;
    }
    return false;
}

// The type is resolved before s moves. A plain variable and any other value then take different
// routes to the member chain.
void castCall(Interpreter *interpreter, const char *type, const char *&s, NameSpace *scope) {
    int tag, classID;
    if (!ObjectMembers::classOfType(interpreter, scope, type, tag, classID))
        throwError("Interpreter::parse(): unknown token '%s'\n", type);
    StringStack<256> value, member;
    s += CompilerText::readGroup(s, value, '(', ')');
    s += Parser::expectSymbol(s, '.');
    s += readStatement(s, member);
    // isName tolerates blanks around the name but the scope lookup gets the text as given, so
    // "Type( x )" needs the trim.
    StringStack<256> bare = String::trim(value.get());
    if (CompilerText::isName(bare.get()) && scope->isVariable(bare.get())) {
        const int id = scope->getVariableID(bare.get());
        // A variable needs no expression compile: the push is handed over as a callback, and
        // ObjectMembers emits it.
        ObjectMembers::onPushed(interpreter, tag, classID, true, member.get(), scope,
                                [&] { interpreter->emit(OP_PUSHVAR, id); });
        return;
    }
    interpreter->parse_expression(value.get(), scope);
    ObjectMembers::onTop(interpreter, tag, classID, true, member.get(), scope);
}

// Differs from castCall in that no value is compiled here: the call's result is already there for
// the chain to work on.
void resultMember(Interpreter *interpreter, const char *type, const char *&s, NameSpace *scope) {
    int tag, classID;
    if (!ObjectMembers::classOfType(interpreter, scope, type, tag, classID))
        throwError("Interpreter::parse(): unknown function type \"%s\"\n", type);
    StringStack<256> member;
    s += Parser::expectSymbol(s, '.');
    s += readStatement(s, member);
    ObjectMembers::onTop(interpreter, tag, classID, true, member.get(), scope);
}

int prototypeRule(Interpreter *interpreter, int pass, const char *word, const char *text, NameSpace *scope,
                  int position) {
    const char *s = text;
    if (strcmp(word, "template") == 0) {
        StringStack<256> name, parameters, recorded;
        s += readTemplate(s, name, parameters, recorded);
        // Recording happens in pass 0 only; other passes just step over the text.
        if (pass == 0) interpreter->parse_template_definition(name.get(), parameters.get(), recorded.get(), scope);
        return static_cast<int>(s - text);
    }
    if (strcmp(word, "class") != 0) return -1;
    StringStack<256> name, base, other, body;
    s += Interpreter::read_class_name(s, name);
    s += Parser::skipSpaces(s);
    // Qualified names name classes declared elsewhere.
    if (name.size() == 0 || strstr(name.get(), "::")) return static_cast<int>(s - text);
    int id;
    if (*s == ':') {
        s++;
        s += Interpreter::read_class_name(s, base);
        if (base.size() == 0) Parser::readName(s, base);
        s += Parser::skipSpaces(s);
        // Further bases are added by the class statement.
        while (*s == ',') {
            s++;
            s += Interpreter::read_class_name(s, other);
            s += Parser::skipSpaces(s);
        }
        // The prototype call runs in every pass that reaches it, and its id is what leads to the
        // class's name space below.
        id = interpreter->parse_user_class_prototype(name.get(), base.get(), nullptr, nullptr, scope);
    } else {
        id = interpreter->parse_user_class_prototype(name.get(), nullptr, nullptr, nullptr, scope);
    }
    // Without a body, as in "class A;", the rest is left for the caller to consume.
    if (*s != '{') return static_cast<int>(s - text);
    // Offset of the first character after the '{'. For " A { int x; }" the brace is at 3 and
    // bodyAt is 4, so with position 100 the body starts at 104.
    const int bodyAt = static_cast<int>(s - text) + 1;
    const int saved = interpreter->compilePosition;
    s += CompilerText::readGroup(s, body, '{', '}');
    NameSpace *space = findClassEntry(interpreter, id)->space;
    // The nested pass sees only the copied body, counted from 0, so the base is moved to the
    // body's place in the whole text and put back afterwards.
    interpreter->compilePosition = position + bodyAt;
    {
        NestingGuard guard("parse_prototype");
        interpreter->parse_prototype(pass, body.get(), space);
    }
    interpreter->compilePosition = saved;
    // The body records its templates again when it compiles.
    space->templates.clear();
    return static_cast<int>(s - text);
}

// Mirrors the template use in statement(), but calls parse_template_prototype instead of
// parse_template.
int prototypeInstance(Interpreter *interpreter, const char *word, const char *text, NameSpace *scope) {
    if (!isTemplateUse(word, text, scope)) return -1;
    const char *s = text;
    StringStack<256> arguments;
    s += Parser::readBlock(s, arguments, '<', '>');
    s += Parser::expectSymbol(s, ';');
    interpreter->parse_template_prototype(word, arguments.get(), scope);
    return static_cast<int>(s - text);
}

}  // namespace Orvanel::ClassStatements

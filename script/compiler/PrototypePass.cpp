// The declaration pre-pass: before a text compiles, two quick scans declare
// what its statements may use before the definition stands (namespaces in
// pass 0; function and constructor prototypes and using lists in pass 1).
// Blocks are skipped whole; only namespace bodies are entered. No code.
#include <cstring>

#include "script/compiler/ClassStatements.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

using namespace StatementSupport;

namespace {

// Finds the namespace of a qualified name under scope, creating every
// missing part; an empty part (a leading, trailing or doubled "::") fails.
NameSpace *declareNameSpace(NameSpace *scope, const char *name) {
    NameSpace *found = scope->findNameSpace(name);
    if (found) return found;
    NameSpace *current = scope;
    const char *part = name;
    for (;;) {
        const char *split = strstr(part, "::");
        const int length = split ? static_cast<int>(split - part) : static_cast<int>(strlen(part));
        if (length == 0) throwError("Interpreter::parse_prototype(): bad namespace name \"%s\"\n", name);
        StringStack<256> component;
        component.append(part, length);
        NameSpace *child = current->findNameSpace(component.get());
        current = child ? child : new NameSpace(current, component.get());
        if (!split) return current;
        part = split + 2;
    }
}

// The namespace named by a using: under the parent of scope, then each
// further ancestor, and last under scope itself.
NameSpace *findUsing(NameSpace *scope, const char *name) {
    for (NameSpace *ancestor = scope->parent; ancestor; ancestor = ancestor->parent) {
        NameSpace *found = ancestor->findNameSpace(name);
        if (found) return found;
    }
    return scope->findNameSpace(name);
}

bool isTypeName(Interpreter *interpreter, NameSpace *scope, const char *word) {
    return Interpreter::is_builtin_type(word) || scope->isClass(word) || interpreter->is_extern_class(word);
}

}  // namespace

void Interpreter::parse_prototype(int pass, const char *text, NameSpace *scope) {
    const int saved = compilePosition;
    const int base = basePosition(this);
    // Members before the first access label are public, on every pass.
    if (scope->classID != -1) scope->setPrivate(0);
    StringStack<256> block, word;
    const char *s = text;
    for (;;) {
        s += Parser::skipSpaces(s);
        const unsigned char c = static_cast<unsigned char>(*s);
        if (!c || c == '}') break;
        compilePosition = base + static_cast<int>(s - text);
        if (c == '"' || c == '\'') {
            // Character constants are skipped whole too: a quoted '{' opens no block.
            s += Parser::literalLength(s);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            s += Parser::readBlock(s, block, c, c == '(' ? ')' : c == '[' ? ']' : '}');
            continue;
        }
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c == '~')) {
            s++;
            continue;
        }
        s += Parser::readName(s, word);
        s += Parser::skipSpaces(s);
        const char *w = word.get();

        if (pass == 1) {
            NameSpace::ClassEntry *entry = scope->classID != -1 ? findClassEntry(this, scope->classID) : nullptr;
            if (entry && *s == '(' && strcmp(w, entry->name.get()) == 0) {
                StringStack<256> name("__");
                name.append(w);
                name.append("__");
                s += CompilerText::readGroup(s, block, '(', ')');
                parse_user_function_prototype(name.get(), "void", block.get(), nullptr, nullptr, scope);
                continue;
            }
            if (isTypeName(this, scope, w)) {
                if (!Parser::isNameStart(static_cast<unsigned char>(*s))) continue;
                StringStack<256> name;
                s += Parser::readName(s, name);
                s += Parser::skipSpaces(s);
                if (*s == '(' && !strstr(name.get(), "::")) {
                    s += CompilerText::readGroup(s, block, '(', ')');
                    parse_user_function_prototype(name.get(), w, block.get(), nullptr, nullptr, scope);
                }
                continue;
            }
            const int instance = ClassStatements::prototypeInstance(this, w, s, scope);
            if (instance >= 0) {
                s += instance;
                continue;
            }
        }

        const int rule = ClassStatements::prototypeRule(this, pass, w, s, scope, base + static_cast<int>(s - text));
        if (rule >= 0) {
            s += rule;
            continue;
        }
        if (strcmp(w, "public:") == 0 || strcmp(w, "private:") == 0) {
            if (scope->findClassID() == -1)
                throwError("Interpreter::parse_prototype(): can't apply \"%s\" statement\n", w);
            scope->setPrivate(w[1] == 'u' ? 0 : 1);
        } else if (strcmp(w, "namespace") == 0) {
            StringStack<256> name;
            s += Parser::readName(s, name);
            s += Parser::skipSpaces(s);
            const int bodyAt = static_cast<int>(s - text) + 1;
            s += CompilerText::readGroup(s, block, '{', '}');
            NameSpace *space = declareNameSpace(scope, name.get());
            compilePosition = base + bodyAt;
            StringStack<256> body(block.get());
            NestingGuard guard("parse_prototype");
            parse_prototype(pass, body.get(), space);
            // The body records its templates again when it compiles.
            space->templates.clear();
        } else if (strcmp(w, "using") == 0) {
            StringStack<256> name;
            s += Parser::readName(s, name);
            if (pass == 1) {
                NameSpace *found = findUsing(scope, name.get());
                if (!found) throwError("Interpreter::parse_prototype(): can't find \"%s\" namespace\n", name.get());
                scope->addUsing(found);
            }
        }
    }
    compilePosition = saved;
}

}  // namespace Orvanel

// Templates: named texts with parameters, recorded in their scope and
// expanded by the macro machinery of a temporary, empty preprocessor each
// time a statement (or the pre-pass) instantiates them.
#include <cstdint>
#include <cstring>

#include "script/compiler/CompilerText.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

// Expansions nest when a template instantiates another; a template that
// instantiates itself stops here instead of exhausting the stack. The depth
// alone does not bound the work: a body instantiating two templates doubles
// it at each level, so the instantiations under one outermost use are
// counted too, and so are the bytes of their arguments and expansions (an
// argument used twice in the body doubles the text at each level).
constexpr int MAX_TEMPLATE_DEPTH = 32;
constexpr int MAX_TEMPLATE_INSTANCES = 1024;
constexpr int64_t MAX_TEMPLATE_BYTES = 256 << 10;

// Instantiations and their bytes since this thread's outermost one began.
thread_local int templateInstances = 0;
thread_local int64_t templateBytes = 0;

void countTemplateBytes(int64_t bytes, const char *operation, const char *name) {
    templateBytes += bytes;
    if (templateBytes > MAX_TEMPLATE_BYTES)
        throwError("Interpreter::%s(): template \"%s\" is too large\n", operation, name);
}

class TemplateDepth {
public:
    TemplateDepth(Interpreter *interpreter, const char *operation, const char *name) : interpreter(interpreter) {
        if (interpreter->templateDepth >= MAX_TEMPLATE_DEPTH)
            throwError("Interpreter::%s(): template \"%s\" is nested too deeply\n", operation, name);
        if (interpreter->templateDepth == 0) templateInstances = 0, templateBytes = 0;
        if (++templateInstances > MAX_TEMPLATE_INSTANCES)
            throwError("Interpreter::%s(): template \"%s\" makes too many instances\n", operation, name);
        interpreter->templateDepth++;
    }
    ~TemplateDepth() { interpreter->templateDepth--; }
    TemplateDepth(const TemplateDepth &) = delete;
    TemplateDepth &operator=(const TemplateDepth &) = delete;

private:
    Interpreter *interpreter;
};

// The template's text with its parameters replaced by the arguments.
String expand(Interpreter *interpreter, const char *name, const char *arguments, NameSpace *scope,
              const char *operation) {
    countTemplateBytes(static_cast<int64_t>(strlen(arguments)), operation, name);
    const int count = Interpreter::get_num_args(arguments);
    const int id = scope->getTemplateID(name, count);
    NameSpace::TemplateEntry &entry = interpreter->nameSpaces[NameSpace::scopeOf(id)]->templates[NameSpace::indexOf(id)];
    StringStack<256> parameters, invocation(name), item;
    for (int i = 0; i < entry.arguments.size(); i++) {
        if (i) parameters.append(',');
        parameters.append(entry.arguments[i].get());
    }
    invocation.append('(');
    const char *s = arguments;
    for (int i = 0; i < count; i++) {
        s += Parser::readBlock(s, item, 0, ',');
        if (i) invocation.append(',');
        invocation.append(item.get());
    }
    Parser::expectSymbol(s, 0);
    invocation.append(')');
    Parser parser;
    parser.setDefine(name, entry.body.get(), parameters.get());
    char *expansion = parser.preprocessor(invocation.get(), name);
    if (!expansion) throwError("Interpreter::%s(): can't parse \"%s\" template\n", operation, name);
    String result(expansion);
    delete[] expansion;
    countTemplateBytes(result.size(), operation, name);
    return result;
}

}  // namespace

void Interpreter::parse_template_definition(const char *name, const char *parameters, const char *text,
                                            NameSpace *scope) {
    const int count = get_num_args(parameters);
    int declared;
    {
        NameSpace::ParentCut own(scope);
        declared = scope->isTemplate(name, count);
    }
    if (declared)
        throwError("Interpreter::parse_user_class_prototype(): template \"%s\" is already defined\n", name);
    // Names first, so that a bad parameter list declares nothing.
    Vector<String, int8_t> names;
    const char *s = parameters;
    StringStack<256> parameter;
    s += Parser::readName(s, parameter);
    names.append(String(parameter.get()));
    while (!CompilerText::isBlank(s)) {
        s += Parser::expectSymbol(s, ',');
        s += Parser::readName(s, parameter);
        names.append(String(parameter.get()));
    }
    const int id = scope->addTemplate(name, count);
    NameSpace::TemplateEntry &entry = scope->templates[NameSpace::indexOf(id)];
    entry.body = text;
    entry.arguments = std::move(names);
}

void Interpreter::parse_template(const char *name, const char *arguments, NameSpace *scope) {
    TemplateDepth depth(this, "parse_template", name);
    const int position = compilePosition;
    String expansion = expand(this, name, arguments, scope, "parse_template");
    // Offsets in the expansion name no source line: failures are reported
    // at the instantiation.
    try {
        parse(expansion.get(), scope);
    } catch (...) {
        compilePosition = position;
        throw;
    }
}

void Interpreter::parse_template_prototype(const char *name, const char *arguments, NameSpace *scope) {
    TemplateDepth depth(this, "parse_template_prototype", name);
    const int position = compilePosition;
    String expansion = expand(this, name, arguments, scope, "parse_template_prototype");
    try {
        parse_prototype(1, expansion.get(), scope);
    } catch (...) {
        compilePosition = position;
        throw;
    }
}

}  // namespace Orvanel

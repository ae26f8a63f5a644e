// Calls of native methods, in two halves around the push of the object
// (arguments first, the call operation after the object), chains of method
// calls on returned native objects, and "new E(args)".
#include <cstring>
#include <utility>

#include "script/binding/ExternCallArguments.h"
#include "script/binding/ExternClass.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/ExpressionCompiler.h"
#include "script/compiler/NativeArguments.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

// A variadic method whose format is no literal: nothing matched the
// format's conversions with the values, so the call goes through the
// run-time method call, which tells the formatter how many values this call
// pushed (the two halves decide alike). Answers the number of values the
// call pushes, -1 for a call that was checked.
int uncheckedFormatCount(ExternClassBase *record, int method, const char *arguments) {
    const ExternCallArguments list(record->get_function_num_args(method), arguments,
                                   record->get_function_defaults(method).get());
    return list.isFormatUnchecked() ? list.size() : -1;
}

ExternClassBase *recordOf(Interpreter *interpreter, int classIndex) {
    if (classIndex < 0 || classIndex >= interpreter->externClasses.size())
        throwError("Interpreter::parse_extern_class_begin(): bad extern class %d\n", classIndex);
    return interpreter->externClasses[classIndex].record;
}

}  // namespace

void Interpreter::parse_extern_class_begin(int classIndex, const char *text, NameSpace *scope) {
    CompileDepth depth(this, "parse_extern_class_begin", text);
    ExternClassBase *record = recordOf(this, classIndex);
    StringStack<256> name, arguments;
    const char *s = text + Parser::readName(text, name);
    if (record->has_function(name.get())) {
        s += CompilerText::readGroup(s, arguments, '(', ')');
        const int method = record->get_function(name.get(), get_num_args(arguments.get()));
        const ExternCallShape shape = record->get_function_shape(method);
        if (shape.empty()) {
            parse_args(record->get_function_num_args(method), arguments.get(),
                       record->get_function_defaults(method).get(), scope);
        } else {
            const ExternCallArguments list(record->get_function_num_args(method), arguments.get(),
                                           record->get_function_defaults(method).get());
            Vector<NativeArguments::WriteBack> writeBacks;
            NativeArguments::compile(this, list, shape, name.get(), scope, writeBacks);
            NativeArguments::keep(text, std::move(writeBacks));
        }
        // The run-time call finds the method value below the object.
        if (uncheckedFormatCount(record, method, arguments.get()) >= 0) StatementSupport::emitInt(this, method);
        return;
    }
    if (strcmp(name.get(), "call") != 0)
        throwError("Interpreter::parse_extern_class_begin(): unknown \"%s\" class member \"%s\"\n",
                   externClasses[classIndex].name.get(), name.get());
    CompilerText::readGroup(s, arguments, '(', ')');
    parse_class_dynamic_function_begin(arguments.get(), scope);
}

int Interpreter::parse_extern_class_end(int classIndex, int op, const char *text, NameSpace *scope) {
    CompileDepth depth(this, "parse_extern_class_end", text);
    ExternClassBase *record = recordOf(this, classIndex);
    StringStack<256> name, arguments;
    const char *s = text + Parser::readName(text, name);
    if (record->has_function(name.get())) {
        s += CompilerText::readGroup(s, arguments, '(', ')');
        s += Parser::skipSpaces(s);
        const int method = record->get_function(name.get(), get_num_args(arguments.get()));
        const ExternCallShape shape = record->get_function_shape(method);
        const Vector<NativeArguments::WriteBack> writeBacks =
            shape.empty() ? Vector<NativeArguments::WriteBack>() : NativeArguments::take(text);
        if (shape.listResult && (*s == '.' || !NativeArguments::isListCall(text)))
            NativeArguments::listOutsideArray("parse_extern_class_end", name.get());
        if (*s == '.') {
            // One link of a chain: its result waits in a hidden variable of
            // its own; only the last link uses the caller's operation.
            const int hidden = scope->addVariable(Variable::INT, -1, nullptr);
            emit(OP_CALLECF, classIndex, method);
            NativeArguments::emitWriteBack(this, writeBacks, scope);
            emit(OP_POPVAR, hidden);
            const int next = findExternClass(record->get_function_type(method));
            if (next < 0)
                throwError("Interpreter::parse_extern_class_end(): unknown class type in \"%s\" expression\n", text);
            const char *rest = s + 1;
            parse_extern_class_begin(next, rest, scope);
            emit(OP_PUSHVAR, hidden);
            s = rest + parse_extern_class_end(next, op, rest, scope);
        } else if (const int pushed = uncheckedFormatCount(record, method, arguments.get()); pushed >= 0) {
            emit(OP_CALLCFD, pushed);
            if (op == OP_CALLECFP) emit(OP_POP);
        } else if (writeBacks.size()) {
            // The values go back before a statement drops the result.
            emit(OP_CALLECF, classIndex, method);
            NativeArguments::emitWriteBack(this, writeBacks, scope);
            if (op == OP_CALLECFP) emit(OP_POP);
        } else {
            emit(op, classIndex, method);
        }
    } else if (strcmp(name.get(), "call") == 0) {
        s += CompilerText::readGroup(s, arguments, '(', ')');
        Parser::expectSymbol(s, 0);
        parse_class_dynamic_function_end(arguments.get(), scope);
        if (op == OP_CALLECFP) emit(OP_POP);
    } else {
        throwError("Interpreter::parse_extern_class_end(): unknown \"%s\" class member \"%s\"\n",
                   externClasses[classIndex].name.get(), name.get());
    }
    s += Parser::skipSpaces(s);
    if (*s) throwError("Interpreter::parse_extern_class_end(): can't parse \"%s\" expression\n", text);
    return static_cast<int>(s - text);
}

void Interpreter::parse_extern_class_constructor(int classIndex, const char *arguments, NameSpace *scope) {
    ExternClassBase *record = recordOf(this, classIndex);
    const int constructor = record->get_constructor(get_num_args(arguments));
    parse_args(record->get_constructor_num_args(constructor), arguments,
               record->get_constructor_defaults(constructor).get(), scope);
    emit(OP_CALLECC, classIndex, constructor);
}

}  // namespace Orvanel

// Argument lists of native calls and the dynamic calls, whose callee is a
// value chosen at run time: call(f, ...), thread(f, ...), new(class, ...) and
// obj.call(name, ...).
#include "script/binding/ExternAdapters.h"
#include "script/binding/ExternCallArguments.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/NativeArguments.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

// Compiles the arguments of a checked list, last to first, so that the
// first argument ends on top of the stack.
void compileArguments(Interpreter *interpreter, const ExternCallArguments &list, NameSpace *scope) {
    for (int i = list.size() - 1; i >= 0; i--) {
        if (list[i].array)
            interpreter->parse_expression_array(list[i].text.get(), scope);
        else
            interpreter->parse_expression(list[i].text.get(), scope);
    }
}

}  // namespace

void Interpreter::parse_args(int numArgs, const char *arguments, const char *defaults, NameSpace *scope) {
    compileArguments(this, ExternCallArguments(numArgs, arguments, defaults), scope);
}

void Interpreter::parse_extern_function(const char *name, int op, const char *arguments, NameSpace *scope) {
    const int index = get_extern_function(name, get_num_args(arguments), 1);
    ExternFunctionBase *function = externFunctions[index].function;
    const ExternCallArguments list(function->get_num_args(), arguments, function->get_defaults().get());
    const ExternCallShape shape = function->get_shape();
    if (!shape.empty()) {
        if (shape.listResult) NativeArguments::listOutsideArray("parse_extern_function", name);
        Vector<NativeArguments::WriteBack> writeBacks;
        NativeArguments::compile(this, list, shape, name, scope, writeBacks);
        // The values go back before a statement drops the result.
        emit(OP_CALLEF, index);
        NativeArguments::emitWriteBack(this, writeBacks, scope);
        if (op == OP_CALLEFP) emit(OP_POP);
        return;
    }
    compileArguments(this, list, scope);
    if (!list.isFormatUnchecked()) {
        emit(op, index);
        return;
    }
    // A format known only at run time: the call goes through the run-time
    // call by function id, which tells the formatter how many values this
    // call pushed. It then never takes the caller's pending values for
    // missing ones, and drops the surplus.
    StatementSupport::emitInt(this, ~index);
    emit(OP_CALLFD, scope->id, list.size());
    if (op == OP_CALLEFP) emit(OP_POP);
}

namespace {

// The callee and the one argument of a two-item dynamic call.
struct CalleeAndArgument {
    StringStack<256> callee;
    StringStack<256> argument;
    CalleeAndArgument(const char *arguments) {
        const int n = Parser::readBlock(arguments, callee, 0, ',');
        Parser::readBlock(arguments + n, argument, 0, ',');
    }
    // The argument is the name of an array visible from scope.
    bool namesArray(NameSpace *scope) const {
        if (!CompilerText::isName(argument.get())) return false;
        return scope->isArray(String::trim(argument.get()).get());
    }
};

}  // namespace

void Interpreter::parse_dynamic_function(int op, const char *arguments, NameSpace *scope) {
    const int n = get_num_args(arguments);
    if (n <= 0) throwError("Interpreter::parse_dynamic_function(): too few arguments for function\n");
    if (n != 2) {
        parse_args(n, arguments, nullptr, scope);
        emit(op, scope->id, n - 1);
        return;
    }
    CalleeAndArgument items(arguments);
    // An array, or an array literal, passes its elements as the arguments.
    const char *argument = items.argument.get();
    if (items.namesArray(scope) || argument[Parser::skipSpaces(argument)] == '(') {
        parse_expression_array(argument, scope);
        parse_expression(items.callee.get(), scope);
        emit(op, scope->id, -1);
        return;
    }
    parse_expression(argument, scope);
    parse_expression(items.callee.get(), scope);
    emit(op, scope->id, 1);
}

void Interpreter::parse_class_constructor(const char *arguments, NameSpace *scope) {
    const int n = get_num_args(arguments);
    if (n <= 0) throwError("Interpreter::parse_class_constructor(): too few arguments for constructor\n");
    parse_args(n, arguments, nullptr, scope);
    emit(OP_CALLCCD, scope->id, n - 1);
}

void Interpreter::parse_class_dynamic_function_begin(const char *arguments, NameSpace *scope) {
    const int n = get_num_args(arguments);
    if (n <= 0) throwError("Interpreter::parse_class_dynamic_function_begin(): too few arguments for function\n");
    if (n != 2) {
        parse_args(n, arguments, nullptr, scope);
        return;
    }
    // Unlike call and thread, a '(' here starts an ordinary expression.
    CalleeAndArgument items(arguments);
    if (items.namesArray(scope))
        parse_expression_array(items.argument.get(), scope);
    else
        parse_expression(items.argument.get(), scope);
    parse_expression(items.callee.get(), scope);
}

void Interpreter::parse_class_dynamic_function_end(const char *arguments, NameSpace *scope) {
    const int n = get_num_args(arguments);
    if (n <= 0) throwError("Interpreter::parse_class_dynamic_function_end(): too few arguments for function\n");
    if (n != 2) {
        emit(OP_CALLCFD, n - 1);
        return;
    }
    CalleeAndArgument items(arguments);
    emit(OP_CALLCFD, items.namesArray(scope) ? -1 : 1);
}

}  // namespace Orvanel

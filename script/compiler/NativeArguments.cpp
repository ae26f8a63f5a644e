#include "script/compiler/NativeArguments.h"

#include <cstring>
#include <utility>

#include "script/binding/ExternCallArguments.h"
#include "script/binding/ExternClass.h"
#include "script/compiler/CompilerText.h"
#include "script/compiler/ExpressionCompiler.h"
#include "script/compiler/NameSpace.h"
#include "script/compiler/ObjectMembers.h"
#include "script/compiler/Parser.h"
#include "script/compiler/StatementSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace NativeArguments {

namespace {

struct Pending {
    const char *text;
    Vector<WriteBack> writeBacks;
};

// Compiling runs on one thread at a time per interpreter, and nested calls
// (one in the object expression of another) finish in reverse order.
thread_local Vector<Pending> pending;
thread_local const char *listCall = nullptr;

bool isZero(const char *text) { return strcmp(String::trim(text).get(), "0") == 0; }

[[noreturn]] void notWritable(int index, const char *function, const char *text) {
    throwError("Interpreter::parse_args(): argument %d of \"%s\" is written back: \"%s\" is no variable, array "
               "element or member\n",
               index + 1, function, String::trim(text).get());
}

// One written-back value: its cell, filled from the target, pushed encoded.
WriteBack compileValue(Interpreter *interpreter, int index, const char *text, const char *function,
                       NameSpace *scope) {
    const char *s = text + Parser::skipSpaces(text);
    if (!Parser::isNameStart(static_cast<unsigned char>(*s))) notWritable(index, function, text);
    WriteBack writeBack{ReferenceTarget::classify(interpreter, s, scope, "parse_args"), -1};
    if (writeBack.target.kind == ReferenceTarget::VALUE || writeBack.target.kind == ReferenceTarget::ARRAY)
        notWritable(index, function, text);
    writeBack.cell = scope->addArray(Variable::INT, -1, nullptr);
    StatementSupport::emitInt(interpreter, 1);
    interpreter->emit(OP_NEWARRAY, writeBack.cell);
    interpreter->parse_expression(s, scope);
    StatementSupport::emitInt(interpreter, 0);
    interpreter->emit(OP_ARRAYSET, writeBack.cell);
    interpreter->emit(OP_PUSHARRAYID, writeBack.cell);
    interpreter->emit(OP_BNOT);
    return writeBack;
}

}  // namespace

void compile(Interpreter *interpreter, const ExternCallArguments &list, const ExternCallShape &shape,
             const char *function, NameSpace *scope, Vector<WriteBack> &writeBacks) {
    Vector<WriteBack> reversed;
    for (int i = list.size() - 1; i >= 0; i--) {
        const char *text = list[i].text.get();
        if ((shape.isValue(i) || shape.isList(i)) && isZero(text)) {
            if (!shape.isNullable(i)) notWritable(i, function, text);
            StatementSupport::emitInt(interpreter, 0);
        } else if (shape.isValue(i)) {
            reversed.append(compileValue(interpreter, i, text, function, scope));
        } else if (shape.isList(i)) {
            interpreter->parse_expression_array(text, scope);
            interpreter->emit(OP_BNOT);
        } else if (list[i].array) {
            interpreter->parse_expression_array(text, scope);
        } else {
            interpreter->parse_expression(text, scope);
        }
    }
    for (int i = reversed.size() - 1; i >= 0; i--) writeBacks.append(std::move(reversed[i]));
}

void emitWriteBack(Interpreter *interpreter, const Vector<WriteBack> &writeBacks, NameSpace *scope) {
    for (const WriteBack &writeBack : writeBacks) {
        writeBack.target.emitStore(interpreter, scope, [&] {
            StatementSupport::emitInt(interpreter, 0);
            interpreter->emit(OP_ARRAYGET, writeBack.cell);
        });
    }
}

void keep(const char *text, Vector<WriteBack> &&writeBacks) {
    // Live halves nest no deeper than the compiler's depth bound; more
    // entries are left over from compiles that failed between the halves.
    if (pending.size() >= 2 * CompileDepth::LIMIT) pending.clear();
    pending.append(Pending{text, std::move(writeBacks)});
}

Vector<WriteBack> take(const char *text) {
    // Entries left above by a half that failed to compile are dropped too.
    for (int i = pending.size() - 1; i >= 0; i--) {
        if (pending[i].text != text) continue;
        Vector<WriteBack> found = std::move(pending[i].writeBacks);
        pending.resize(i);
        return found;
    }
    return Vector<WriteBack>();
}

bool compileListCall(Interpreter *interpreter, int variable, int classIndex, const char *rest, NameSpace *scope) {
    ExternClassBase *record = interpreter->externClasses[classIndex].record;
    StringStack<256> name, arguments;
    const char *s = rest + Parser::readName(rest, name);
    if (!record->has_function(name.get())) return false;
    CompilerText::readGroup(s, arguments, '(', ')');
    const int method = record->get_function(name.get(), Interpreter::get_num_args(arguments.get()));
    if (!record->get_function_shape(method).listResult) return false;
    // The target array, made a vector, goes below the arguments, where the
    // adapter finds it; the call leaves the array's id above it.
    const int target = scope->addArray(Variable::INT, -1, nullptr);
    StatementSupport::emitInt(interpreter, 0);
    interpreter->emit(OP_NEWARRAY, target);
    interpreter->emit(OP_PUSHARRAYID, target);
    interpreter->emit(OP_BNOT);
    const char *outer = listCall;
    listCall = rest;
    try {
        ObjectMembers::onPushed(interpreter, Variable::EXTERN_CLASS, classIndex, false, rest, scope,
                                [&] { interpreter->emit(OP_PUSHVAR, variable); });
    } catch (...) {
        listCall = outer;
        throw;
    }
    listCall = outer;
    interpreter->emit(OP_POP);
    interpreter->emit(OP_BNOT);
    return true;
}

bool isListCall(const char *text) { return listCall && listCall == text; }

void listOutsideArray(const char *operation, const char *function) {
    throwError("Interpreter::%s(): \"%s\" gives a list: use it where an array is expected\n", operation, function);
}

}  // namespace NativeArguments
}  // namespace Orvanel

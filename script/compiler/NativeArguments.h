#pragma once
// Arguments of native calls whose callable writes into some of them, and
// list results used where an array is expected (ExternOutArguments.h has
// the run-time half).
//
// A written-back value argument must name a variable, an array element or a
// member (the int 0 too, where the parameter takes null). Its call site
// keeps a hidden one-element array: before the call the named value is
// copied into it and the array's encoded id is pushed as the argument;
// right after the call returns, the value the native code left there goes
// back into what the script named, parameter by parameter in order (the same
// variable given twice ends with the later value). A call that throws skips
// all of this. An int list argument is an array expression, pushed encoded.
#include "core/String.h"
#include "core/Vector.h"
#include "script/binding/ExternCallShape.h"
#include "script/compiler/ReferenceTargets.h"

namespace Orvanel {

class ExternCallArguments;
class Interpreter;
class NameSpace;

namespace NativeArguments {

struct WriteBack {
    ReferenceTarget target;
    int cell;  // the hidden array
};

// Compiles the checked arguments, last to first, for a callable of that
// shape; the write-backs come out in parameter order. A written-back
// argument that names nothing writable fails with
// "Interpreter::parse_args(): argument %d of \"%s\" is written back: \"%s\" is no variable, array element or member\n".
void compile(Interpreter *interpreter, const ExternCallArguments &list, const ExternCallShape &shape,
             const char *function, NameSpace *scope, Vector<WriteBack> &writeBacks);

// Emits the copies from the cells into the named targets; the call's
// result stays on top.
void emitWriteBack(Interpreter *interpreter, const Vector<WriteBack> &writeBacks, NameSpace *scope);

// The two halves of a method call are compiled apart (the object is pushed
// between them): the first half keeps its write-backs here under the call's
// text, the second takes them back.
void keep(const char *text, Vector<WriteBack> &&writeBacks);
Vector<WriteBack> take(const char *text);

// A list-result method called on a native object variable where an array is
// expected: "variable.method(args)" with rest at the method name. Leaves
// the id of a hidden array the call fills. False (nothing emitted) when the
// method gives no list.
bool compileListCall(Interpreter *interpreter, int variable, int classIndex, const char *rest, NameSpace *scope);
// True while the second half of a call compiled by compileListCall runs
// for text: only there may a list result be used.
bool isListCall(const char *text);
// A list result used as one value: "Interpreter::<operation>(): \"%s\"
// gives a list: use it where an array is expected\n".
[[noreturn]] void listOutsideArray(const char *operation, const char *function);

}  // namespace NativeArguments
}  // namespace Orvanel

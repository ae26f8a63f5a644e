#pragma once
// Interfaces of the adapters through which scripts reach native code: a free
// function, a method and a constructor of a native class, and a variable
// whose value native code supplies. The operations keep this slot order;
// concrete adapters hold the callable and their own copy of the
// default-argument text (the shared empty text when they have none).
//
// Call contract of run: the caller pushed the n arguments last to first, so
// argument 1 is on top. run pops them (each popped slot keeps its value until
// overwritten), calls the native code and leaves exactly one result in the
// slot of argument n, or in a new slot when n = 0. Nothing checks the count
// or the depth: the caller chose the function by name and argument count.
#include "core/String.h"
#include "script/binding/ExternCallShape.h"
#include "script/binding/ExternTypeId.h"
#include "script/binding/ExternTypeList.h"
#include "script/runtime/Stack.h"

namespace Orvanel {

class Interpreter;
class Variable;

class ExternFunctionBase {
public:
    virtual ~ExternFunctionBase() {}
    // An independent adapter of the same type; null when memory runs out.
    virtual ExternFunctionBase *clone() const = 0;
    // Identity of the declared result type, exactly as declared.
    virtual ExternTypeId get_result_type() const = 0;
    // Number of script arguments.
    virtual int get_num_args() const = 0;
    // Default-argument text; the shared empty text when there is none.
    virtual const String &get_defaults() const = 0;
    // Pops the arguments (the first one on top), calls the function and
    // pushes exactly one result.
    virtual void run(Interpreter *interpreter, VariableStack &stack) = 0;
    // Parameters written back and a list result, for the compiler; none for
    // adapters that convert nothing themselves.
    virtual ExternCallShape get_shape() const { return {}; }
};

// A method of the native class T: the same slots, run on a given object.
template <class T>
class ExternClassFunctionBase {
public:
    virtual ~ExternClassFunctionBase() {}
    virtual ExternClassFunctionBase *clone() const = 0;
    virtual ExternTypeId get_result_type() const = 0;
    virtual int get_num_args() const = 0;
    virtual const String &get_defaults() const = 0;
    virtual void run(T *object, Interpreter *interpreter, VariableStack &stack) = 0;
    virtual ExternCallShape get_shape() const { return {}; }
};

// A constructor of T: pops its arguments and answers the new object; it
// pushes nothing and has no result type.
template <class T>
class ExternClassConstructorBase {
public:
    virtual ~ExternClassConstructorBase() {}
    virtual ExternClassConstructorBase *clone() const = 0;
    virtual int get_num_args() const = 0;
    virtual const String &get_defaults() const = 0;
    virtual T *run(Interpreter *interpreter, VariableStack &stack) = 0;
};

class ExternVariableBase {
public:
    virtual ~ExternVariableBase() {}
    virtual ExternVariableBase *clone() const = 0;
    // Non-zero when the value may be used as a compile-time constant.
    virtual int is_constant() const = 0;
    virtual Variable get_value(Interpreter *interpreter) const = 0;
    virtual void push_value(Interpreter *interpreter, VariableStack &stack) = 0;
    // Replaces the index on top of the stack by the element at that index.
    virtual void push_element(Interpreter *interpreter, VariableStack &stack) = 0;
    virtual void push_swizzle(Interpreter *interpreter, VariableStack &stack, int swizzle) = 0;
};

}  // namespace Orvanel

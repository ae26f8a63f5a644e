// Script arrays: the methods that run other code for each element, "call"
// and "delete". The callees (script functions, destructors) may change the
// array being walked: vectors are walked by index with the size read again
// before each element, maps by key, continuing after the key last visited,
// and an element is copied before its callee runs.
#include "script/binding/ExternClass.h"
#include "script/binding/ExternAdapters.h"
#include "script/runtime/DynamicCalls.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/values/UserArray.h"

namespace Orvanel {

void UserArray::deleteObject(Variable::Type valueType, const Variable::Handle &handle) {
    if (valueType == Variable::USER_CLASS) {
        UserClass *record = runtime("delete")->get_user_class(handle.classID);
        if (record) record->runDestructor(handle.object, handle.instance, Interpreter::get_context());
    } else if (valueType == Variable::EXTERN_CLASS && handle.classID != -1) {
        ExternClassBase *record = runtime("delete")->getExternClass(handle.classID);
        if (record) record->destructor(handle.object, handle.instance, interpreter);
    }
}

void UserArray::delete_0() {
    if (type == VECTOR) {
        // Packed numbers name no object.
        if (!packed) {
            Vector<Variable> &vector = unpacked();
            for (int i = 0; i < vector.size(); i++) {
                Variable::Handle handle = vector[i].payload.handle;
                deleteObject(vector[i].getType(), handle);
            }
        }
    } else if (type == MAP) {
        VariableMap::Node *node = map().first();
        while (node) {
            Variable key(node->key);
            Variable::Handle handle = node->value.payload.handle;
            deleteObject(node->value.getType(), handle);
            node = nodeAfter(map(), key);
        }
    } else {
        unknownType("delete_0");
    }
    clear();
}

void UserArray::delete_2(int position, int count) {
    if (type != VECTOR) unknownType("delete_2");
    Vector<Variable> &vector = unpacked();
    checkRange(position, count, vector.size(), "delete_2");
    int end = position + count;
    for (int i = position; i < end && i < vector.size(); i++) {
        Variable::Handle handle = vector[i].payload.handle;
        deleteObject(vector[i].getType(), handle);
    }
    // Destructors may have shortened the vector: what is left of the range goes.
    int size = vector.size();
    if (end > size) end = size;
    if (end > position) eraseRange(position, end - position);
}

void UserArray::do_call(VariableStack &stack) {
    int numArgs = stack.pop().getIntSafe();
    int callClassID = stack.pop().getIntSafe();
    int callType = stack.pop().getIntSafe();
    // A count the stack cannot hold would read below its bottom.
    if (numArgs < 0 || numArgs > stack.size())
        throwError("UserArray::do_call(): bad number of arguments %d\n", numArgs);

    Interpreter *owner = runtime("do_call");
    int function = 0;
    if (callType == Variable::EXTERN_CLASS || callType == Variable::USER_CLASS) {
        if (numArgs < 1) throwError("UserArray::do_call(): bad number of arguments %d\n", numArgs);
        Variable name(stack.pop());
        numArgs--;
        if (callType == Variable::EXTERN_CLASS) {
            ExternClassBase *record = owner->getExternClass(callClassID);
            if (!record) throwError("UserArray::do_call(): unknown class type\n");
            function = name.getType() == Variable::INT ? name.scalar.i
                                                       : record->get_function(name.getStringSafe(), numArgs);
        } else {
            function = name.getType() == Variable::INT
                           ? name.scalar.i - 1
                           : owner->getUserClassFunctionID(callClassID, name.getStringSafe(), numArgs);
        }
    } else if (callType != Variable::INT) {
        throwError("UserArray::do_call(): unknown class type\n");
    }
    // The arguments, first argument first.
    Vector<Variable> arguments(numArgs);
    for (int i = 0; i < numArgs; i++) arguments[i].set(stack.pop());

    if (type == VECTOR) {
        Vector<Variable> &vector = unpacked();
        for (int i = 0; i < vector.size(); i++) {
            Variable element(vector[i]);
            callElement(element, callType, callClassID, function, arguments, stack);
        }
    } else if (type == MAP) {
        VariableMap::Node *node = map().first();
        while (node) {
            Variable key(node->key);
            Variable element(node->value);
            callElement(element, callType, callClassID, function, arguments, stack);
            node = nodeAfter(map(), key);
        }
    } else {
        unknownType("do_call");
    }
    stack.push().setInt(0);
}

namespace {

// A script callee pops exactly its parameters: any other count would take
// values that are not its arguments, or leave some behind.
void checkArgumentCount(const NameSpace::FunctionEntry &function, int numArgs) {
    if (numArgs != function.arguments.size())
        throwError("UserArray::do_call(): bad number of arguments %d\n", numArgs);
}

}  // namespace

void UserArray::callElement(const Variable &element, int callType, int callClassID, int function,
                            const Vector<Variable> &arguments, VariableStack &stack) {
    Variable::Type elementTag = element.getType();
    if (callType == Variable::INT && elementTag != Variable::INT)
        throwError("UserArray::do_call(): \"%s\" is not an integer variable\n", element.getTypeInfo().get());
    if (callType == Variable::EXTERN_CLASS && elementTag != Variable::EXTERN_CLASS)
        throwError("UserArray::do_call(): \"%s\" is not an extern class\n", element.getTypeInfo().get());
    if (callType == Variable::USER_CLASS && elementTag != Variable::USER_CLASS)
        throwError("UserArray::do_call(): \"%s\" is not a user class\n", element.getTypeInfo().get());
    if (callType == Variable::INT && element.scalar.i == 0)
        throwError("UserArray::do_call(): bad function id %d\n", element.scalar.i);
    if (!stack.hasRoom(arguments.size() + 1)) throwError("UserArray::do_call(): stack overflow\n");

    int base = stack.getTop();
    for (int i = arguments.size() - 1; i >= 0; i--) stack.push(arguments[i]);

    const Variable::Handle &handle = element.payload.handle;
    if (callType == Variable::INT) {
        int id = element.scalar.i;
        if (id < 0) {
            ExternFunctionBase *adapter = interpreter->getExternFunction(id);
            if (!adapter) throwError("UserArray::do_call(): bad function id %d\n", id);
            // An adapter pops what it declares: a count it does not take
            // would read below these arguments into the caller's values.
            if (!takesArguments(arguments.size(), adapter->get_num_args(), adapter->get_defaults()))
                throwError("UserArray::do_call(): bad number of arguments %d\n", arguments.size());
            // A formatter takes no more values than were pushed here and
            // drops those it leaves over.
            ExecutionContext *context = Interpreter::current() ? Interpreter::get_context() : nullptr;
            if (context) {
                const PushedCount pushed(context, arguments.size());
                adapter->run(interpreter, stack);
            } else {
                adapter->run(interpreter, stack);
            }
        } else {
            ExecutionContext *context = Interpreter::get_context();
            if (!context || !interpreter->machine) throwError("UserArray::do_call(): unknown thread\n");
            const int address = interpreter->getFunctionAddress(id - 1);
            checkArgumentCount(interpreter->machine->getFunction(id - 1), arguments.size());
            interpreter->machine->runFunction(id - 1, address, arguments.size(), context);
        }
    } else if (callType == Variable::EXTERN_CLASS) {
        // A null reference names no class record.
        bool known = handle.classID >= 0 && handle.classID < interpreter->getNumExternClasses();
        ExternClassBase *record = known ? interpreter->getExternClass(handle.classID) : nullptr;
        if (!record) throwError("UserArray::do_call(): \"%s\" is not an extern class\n", element.getTypeInfo().get());
        if (handle.classID == callClassID) {
            record->run_function(handle.object, handle.instance, function, interpreter, stack);
        } else {
            // An object of a derived class runs the method of the array's class.
            ExternClassBase *base = interpreter->getExternClass(callClassID);
            if (!base) throwError("UserArray::do_call(): unknown class type\n");
            record->run_function(handle.object, handle.instance, function, base->get_pointer_type(), interpreter,
                                 stack);
        }
    } else {
        UserClass *record = interpreter->get_user_class(handle.classID);
        if (!record) throwError("UserArray::do_call(): \"%s\" is not a user class\n", element.getTypeInfo().get());
        ExecutionContext *context = Interpreter::get_context();
        if (!context || !interpreter->machine) throwError("UserArray::do_call(): unknown thread\n");
        int method = function;
        if (const auto *override = record->overrides.find(function)) method = override->value;
        const int address = interpreter->getFunctionAddress(method);
        checkArgumentCount(interpreter->machine->getFunction(method), arguments.size());
        // Entered as a method call enters it: base-class code in the element
        // reaches the element's overrides and sees it as its own class.
        record->enterObject(handle.object, handle.instance, context);
        try {
            interpreter->machine->runFunction(method, address, arguments.size(), context);
        } catch (...) {
            record->get_object(handle.object, handle.instance, context);
            throw;
        }
        record->get_object(handle.object, handle.instance, context);
    }

    // Exactly one result: the callee's, which is dropped.
    if (stack.getTop() != base + 1) throwError("UserArray::do_call(): depth of stack is not zero\n");
    stack.drop(1);
}

}  // namespace Orvanel

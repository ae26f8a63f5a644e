// The machine's object creation and method calls whose class or method a
// script names at run time, by a name string or an id: new(...) and
// obj.call(...). Ids come from script values and are checked before they
// index a table.
#include "script/binding/ExternClass.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/DynamicCalls.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

namespace {

// Run-time construction never fills in default arguments: only a
// constructor of exactly the pushed count is taken; -1 when none.
int exactConstructor(ExternClassBase *record, int numArgs) {
    const int count = record->get_num_constructors();
    for (int i = 0; i < count; i++)
        if (record->get_constructor_num_args(i) == numArgs) return i;
    return -1;
}

// The user class with that id, null when the id names none.
UserClass *userClassByID(Interpreter *interpreter, int classID) {
    UserClass *record = interpreter->get_user_class(classID);
    return record && findClassEntry(interpreter, classID) ? record : nullptr;
}

// The method that overrides functionID in record's class, or functionID
// itself when the class keeps the inherited one.
int overrideOf(UserClass *record, int functionID) {
    const auto *override = record->overrides.find(functionID);
    return override ? override->value : functionID;
}

}  // namespace

// The continuation is already stored in the current frame: construction
// runs script code, which may compile more and move the code vector.
void Machine::do_callccd(int position, CallStack &, ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    const int scopeID = interpreter->code[position];
    int numArgs = interpreter->code[position + 1];
    const Variable value(stack.pop());
    if (numArgs < -1 || numArgs > stack.size()) throwError("Machine::do_callccd(): bad number of arguments\n");

    int classID;
    if (value.getType() == Variable::STRING) {
        const char *name = value.getStringSafe();
        if (interpreter->is_extern_class(name)) {
            const int index = interpreter->get_extern_class(name);
            if (numArgs == -1) numArgs = pushArrayArguments(interpreter, stack);
            const int constructor = exactConstructor(interpreter->externClasses[index].record, numArgs);
            if (constructor == -1)
                throwError("Machine::do_callccd(): can't find \"%s\" constructor with %d arguments\n", name, numArgs);
            constructExtern(index, constructor, stack);
            return;
        }
        NameSpace *scope = scopeByID(interpreter, scopeID);
        if (!scope) throwError("Machine::do_callccd(): bad scope id %d\n", scopeID);
        if (!scope->isClass(name)) throwError("Machine::do_callccd(): can't find \"%s\" class\n", name);
        classID = scope->getClassID(name);
    } else {
        const int id = value.getIntSafe();
        if (id < 0) {
            if (~id >= interpreter->externClasses.size()) throwError("Machine::do_callccd(): bad class id %d\n", id);
            if (numArgs == -1) numArgs = pushArrayArguments(interpreter, stack);
            const int constructor = exactConstructor(interpreter->externClasses[~id].record, numArgs);
            if (constructor == -1)
                throwError("Machine::do_callccd(): can't find constructor with %d arguments\n", numArgs);
            constructExtern(~id, constructor, stack);
            return;
        }
        if (!userClassByID(interpreter, id)) throwError("Machine::do_callccd(): bad class id %d\n", id);
        classID = id;
    }
    if (numArgs == -1) numArgs = pushArrayArguments(interpreter, stack);
    Variable object;
    interpreter->user_class_constructor(object, classID, numArgs, context);
    stack.push(object);
}

// The object lies on top, the method value below it, the arguments (or one
// array id) below that. A user-class method runs in a nested run with the
// object entered, so a wait inside it ends that nested run only: its chain
// is closed here and the calling run goes on with the waited value.
void Machine::do_callcfd(int position, CallStack &, ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    int numArgs = interpreter->code[position];
    const Variable object(stack.pop());
    const Variable method(stack.pop());
    if (numArgs < -1 || numArgs > stack.size()) throwError("Machine::do_callcfd(): bad number of arguments\n");
    const Variable::Handle handle = object.payload.handle;

    if (object.getType() == Variable::EXTERN_CLASS && handle.classID >= 0 &&
        handle.classID < interpreter->externClasses.size()) {
        ExternClassBase *record = interpreter->externClasses[handle.classID].record;
        int function;
        if (method.getType() == Variable::STRING) {
            const char *name = method.getStringSafe();
            if (!record->has_function(name))
                throwError("Machine::do_callcfd(): can't find \"%s\" function with %d arguments\n", name, numArgs);
            if (numArgs == -1) numArgs = pushArrayArguments(interpreter, stack);
            function = record->get_function(name, numArgs);
        } else {
            function = method.getIntSafe();
            if (function < 0 || function >= record->get_num_functions())
                throwError("Machine::do_callcfd(): bad function id %d\n", function);
            if (numArgs == -1) {
                const int size = interpreter->getArrayVector(stack.top().getIntSafe()).size();
                if (size != record->get_function_num_args(function))
                    throwError("Machine::do_callcfd(): bad number of arguments\n");
                numArgs = pushArrayArguments(interpreter, stack);
            }
        }
        if (!takesArguments(numArgs, record->get_function_num_args(function), record->get_function_defaults(function)))
            throwError("Machine::do_callcfd(): bad number of arguments\n");
        const PushedCount pushed(context, numArgs);
        record->run_function(handle.object, handle.instance, function, interpreter, stack);
        return;
    }

    UserClass *record =
        object.getType() == Variable::USER_CLASS ? interpreter->get_user_class(handle.classID) : nullptr;
    if (!record) throwError("Machine::do_callcfd(): \"%s\" is not a suitable class\n", object.getTypeInfo().get());
    int functionID;
    int count = numArgs;
    if (method.getType() == Variable::STRING) {
        const char *name = method.getStringSafe();
        NameSpace::ClassEntry *entry = findClassEntry(interpreter, handle.classID);
        NameSpace *scope = entry ? entry->space : nullptr;
        if (numArgs == -1 && scope && scope->isFunction(name))
            count = interpreter->getArrayVector(stack.top().getIntSafe()).size();
        // Names resolve in the class's scope, whose search reaches outer
        // scopes too: only a method of the object's classes is taken.
        functionID = count != -1 && scope && scope->isFunction(name, count) ? scope->getFunctionID(name, count) : -1;
        if (functionID == -1 || !isMethodOf(interpreter, record, functionID))
            throwError("Machine::do_callcfd(): can't find \"%s\" function with %d arguments\n", name, count);
    } else {
        const int id = method.getIntSafe();
        if (id < 1 || !isMethodOf(interpreter, record, id - 1))
            throwError("Machine::do_callcfd(): bad function id %d\n", id);
        functionID = id - 1;
        if (numArgs == -1) count = interpreter->getArrayVector(stack.top().getIntSafe()).size();
    }
    functionID = overrideOf(record, functionID);
    NameSpace::FunctionEntry &function = getFunction(functionID);
    // A wrong count would let the method pop values that are not its own.
    if (count != function.arguments.size()) throwError("Machine::do_callcfd(): bad number of arguments\n");

    const int index = handle.object, generation = handle.instance;
    record->enterObject(index, generation, context);
    const bool spilled = function.depth > 0;
    const int depth = function.depth;
    int arrayID = -1;
    if (numArgs == -1) arrayID = stack.pop().getIntSafe();
    int spillTop;
    try {
        enterFunction(function, numArgs == -1 ? 0 : numArgs, stack);
    } catch (...) {
        // As the entry found it: a refused entry never raised it.
        function.depth = depth;
        record->get_object(index, generation, context);
        throw;
    }
    spillTop = stack.getTop() - (numArgs == -1 ? 0 : numArgs);
    try {
        if (numArgs == -1) {
            stack.push().setInt(arrayID);
            pushArrayArguments(interpreter, stack);
        }
        run(getEntryAddress(functionID), context);
        leaveFunction(function, 1, stack);
    } catch (...) {
        // Nothing unwinds the nested run: the counter comes down, the
        // spilled locals of the running activation come back and the object
        // is left, so that the calling code finds them as they were.
        if (function.depth > 0) function.depth--;
        try {
            if (spilled && stack.getTop() >= spillTop) {
                stack.setTop(spillTop);
                function.space->popArrays(stack);
                function.space->popVariables(stack);
            }
            record->get_object(index, generation, context);
        } catch (...) {
        }
        throw;
    }
    record->get_object(index, generation, context);
    if (context->wait) {
        context->waits->append(-1);
        context->wait = 0;
    }
}

}  // namespace Orvanel

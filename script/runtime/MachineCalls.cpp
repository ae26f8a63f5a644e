// Calls and returns of the machine: frames, the active-call counters of
// script functions with the spill of a running activation's locals, extern
// constructors and methods, the current object, and the wait that saves a
// whole call chain.
#include "core/OGUID.h"
#include "script/binding/ExternClass.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/FreshValues.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/MachineClassCache.h"
#include "script/runtime/MachineObjects.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

namespace {

// The value of variable symbol id, through its scope's current value table.
Variable &variableOf(Interpreter *interpreter, int id) {
    return interpreter->nameSpaceVariables[NameSpace::scopeOf(id)][NameSpace::indexOf(id)];
}

}  // namespace

NameSpace::FunctionEntry &Machine::getFunction(int functionID) {
    return interpreter->nameSpaces[NameSpace::scopeOf(functionID)]->functions[NameSpace::indexOf(functionID)];
}

int Machine::getEntryAddress(int functionID) {
    return interpreter->nameSpaces[NameSpace::scopeOf(functionID)]->functionAddressData[NameSpace::indexOf(functionID)];
}

void Machine::callFunction(CallStack &calls, int functionID, VariableStack &stack) {
    MachineActivation::call(interpreter, calls, functionID, stack);
}

void Machine::enterFunction(NameSpace::FunctionEntry &function, int numArguments, VariableStack &stack) {
    MachineActivation::enter(interpreter, function, numArguments, stack);
}

void Machine::leaveFunction(NameSpace::FunctionEntry &function, int keepResult, VariableStack &stack) {
    MachineActivation::leave(interpreter, function, keepResult, stack);
}

// The plan's counts and pointers, then the entry: its body is set only
// where its first operations pop every argument into the plan's first
// values, one each in order (the last may be kept on top, `setvar`), as the
// nested call's spill parks them, so that
// one step can bind and park them (pickSpill) and a first call can bind
// them without running the pops (bindEntry). The targets are read through
// the value tables as the pops read them: a table that another part's
// storage replaces (a class scope's) never holds a function's parameters.
void MachineActivation::fillLayout(Interpreter *interpreter, NameSpace::FunctionEntry &function, int address) {
    NameSpace::CallLayout &layout = function.layout;
    layout.body = -1;
    layout.keepsLast = 0;
    layout.values = nullptr;
    layout.numValues = 0;
    layout.arrayIDs = nullptr;
    layout.numArrays = 0;
    const int numArguments = function.arguments.size();
    if (function.space) {
        const NameSpace::SpillPlan &plan = function.space->spillPlan();
        layout.values = plan.values.get();
        layout.numValues = plan.values.size();
        layout.arrayIDs = plan.arrayIDs.get();
        layout.numArrays = plan.arrayIDs.size();
    }
    // Fresh values only for a call at the function's start: a resume after
    // `yield` starts elsewhere.
    layout.fresh = address >= 0 && address == function.start
                       ? FreshValues::find(interpreter, address, layout.values, layout.numValues)
                       : 0;
    layout.copiesBack = copiesBack(function);
    layout.parksNothing = numArguments == 0 && layout.numValues == 0 && layout.numArrays == 0;
    if (interpreter && address >= 0 && numArguments >= 1 && numArguments <= MAX_BOUND_ARGUMENTS &&
        numArguments <= layout.numValues) {
        // The pops of n arguments take at most 2n words, all read only
        // where they lie inside the code.
        const int words = interpreter->code.size();
        if (address < words && words - address >= 2 * numArguments) {
            Variable *targets[MAX_BOUND_ARGUMENTS];
            bool keepsLast = false;
            const int next = bindingTargets(interpreter->code.get(), address, numArguments,
                                            interpreter->nameSpaceVariables.get(), targets, keepsLast);
            bool matches = next >= 0;
            for (int i = 0; matches && i < numArguments; i++) matches = targets[i] == layout.values[i];
            if (matches) {
                layout.body = next;
                layout.keepsLast = keepsLast;
            }
        }
    }
    layout.spill = pickSpill(numArguments, layout.numValues, layout.numArrays);
    layout.restore[0] = pickRestore(layout, false);
    layout.restore[1] = pickRestore(layout, true);
    layout.entry = address;
    layout.generation = NameSpace::treeVersion();
}

void MachineActivation::runningElsewhere(const NameSpace::FunctionEntry &function) {
    throwError("Machine::run(): function \"%s\" is running on another thread\n", function.name.get());
}

// The arguments of the new call stay on top: they are moved into the
// parameter records' value slots meanwhile, first argument first, and moved
// back last first. A record holds nothing once the call is made, so that no
// object lives on in it and the fast forms need not write it.
void MachineActivation::spillGeneral(NameSpace::FunctionEntry &function, int numArguments, VariableStack &stack) {
    NameSpace::Argument *arguments = function.arguments.get();
    for (int i = 0; i < numArguments; i++) arguments[i].value = std::move(stack.pop());
    function.space->pushVariables(stack);
    function.space->pushArrays(stack);
    for (int i = numArguments - 1; i >= 0; i--) stack.push() = std::move(arguments[i].value);
}

// The restore puts back the outer activation's values, which would undo what
// this activation wrote through a by-reference parameter: those values are
// kept in the parameter records across the restore. The result is moved
// aside rather than copied, so a return allocates nothing.
void MachineActivation::restoreGeneral(Interpreter *interpreter, NameSpace::FunctionEntry &function, int keepResult,
                                       VariableStack &stack) {
    NameSpace::Argument *arguments = function.arguments.get();
    const int count = function.arguments.size();
    for (int i = 0; i < count; i++)
        if (arguments[i].reference && !arguments[i].array) arguments[i].value.set(variableOf(interpreter, arguments[i].id));
    Variable result;
    if (keepResult) result = std::move(stack.pop());
    function.space->popArrays(stack);
    function.space->popVariables(stack);
    if (keepResult) stack.push() = std::move(result);
    for (int i = 0; i < count; i++)
        if (arguments[i].reference && !arguments[i].array)
            variableOf(interpreter, arguments[i].id) = std::move(arguments[i].value);
}

void Machine::pushFrame(CallStack &calls, NameSpace::FunctionEntry *function, int address) {
    if (calls.depth + 1 >= MAX_FRAMES) throwError("Machine::run(): too many nested calls\n");
    Frame &frame = calls.frames[++calls.depth];
    frame.function = function;
    frame.address = address;
}

namespace {

// The receiver's counted reference, taken out of its stack slot for the
// call: the result then lands in a slot that holds nothing, and the
// reference goes straight to its record once the method is over (or has
// thrown), without a lookup of the current Interpreter and the record.
class ReceiverReference {
public:
    ReceiverReference(Variable &slot, ExternClassBase *record, Interpreter *interpreter)
        : record(record), interpreter(interpreter), handle(slot.payload.handle) {
        slot.type = Variable::INT;
        slot.scalar.i = 0;
    }
    ~ReceiverReference() {
        if (handle.object != -1) record->release_object(handle.object, handle.instance, interpreter);
    }
    ReceiverReference(const ReceiverReference &) = delete;
    ReceiverReference &operator=(const ReceiverReference &) = delete;

private:
    ExternClassBase *record;
    Interpreter *interpreter;
    Variable::Handle handle;
};

}  // namespace

// A handle of the compiled class runs the method directly; a handle of a
// derived class runs the compiled (base) class's method through the base's
// identity. A guid value is an object of the guid class held in the value.
void Machine::callExternMethod(int classIndex, int function, VariableStack &stack) {
    Variable &object = stack.pop();
    if (object.type == Variable::EXTERN_CLASS) {
        const Variable::Handle handle = object.payload.handle;
        const int numClasses = interpreter->externClasses.size();
        if (handle.classID >= 0 && handle.classID < numClasses && classIndex >= 0 && classIndex < numClasses) {
            ExternClassBase *record = interpreter->externClasses[handle.classID].record;
            const ReceiverReference receiver(object, record, interpreter);
            if (handle.classID == classIndex) {
                record->run_function(handle.object, handle.instance, function, interpreter, stack);
            } else {
                ExternTypeId type = interpreter->externClasses[classIndex].record->get_pointer_type();
                record->run_function(handle.object, handle.instance, function, type, interpreter, stack);
            }
            return;
        }
    } else if (object.type == Variable::GUID) {
        const int guidClass = interpreter->findExternClass(ExternTypeId::get<OGUID *>());
        if (guidClass != -1) {
            // The method works on a copy, whose cell no push of the call can reuse.
            Variable guid(object);
            OGUID *pointer = const_cast<OGUID *>(&guid.getGUIDSafe());
            interpreter->externClasses[guidClass].record->run_function(pointer, function, interpreter, stack);
            return;
        }
    }
    throwError("Machine::run(): \"%s\" is not an extern class\n", object.getTypeInfo().get());
}

void Machine::constructExtern(int classIndex, int constructor, VariableStack &stack) {
    ExternClassBase *record = interpreter->externClasses[classIndex].record;
    const int id = record->construct(constructor, interpreter, stack);
    const int instance = record->get_instance(id);
    stack.push().setExternClass(classIndex, id, instance);
}

// Code of a base class names only its own class; the most-derived links lead
// to the class whose object is current as a whole. The links are followed
// first and the whole object's handle is pushed once: a handle set per
// level would count each part up and down again on the way. The records
// come from the machine's table and the count goes through the machine's
// Interpreter, as every other push of a handle.
void Machine::pushThis(int classID, VariableStack &stack) {
    UserClass *record = MachineClassCache::find(interpreter, classID);
    if (!record) throwError("Machine::run(): can't find user class %d\n", classID);
    int found = classID;  // the id record was found by
    while (record->mostDerivedClass != -1) {
        UserClass *derived = MachineClassCache::find(interpreter, record->mostDerivedClass);
        if (!derived) break;
        found = record->mostDerivedClass;
        record = derived;
    }
    // A popped slot still holding this very handle (the same push in a loop)
    // keeps it: its count would go down and up again.
    Variable &value = stack.push();
    const Variable::Handle &held = value.payload.handle;
    const Variable::Handle current{record->classID, record->currentObject, record->currentGeneration, 0};
    if (value.type == Variable::USER_CLASS && held.classID == current.classID && held.object == current.object &&
        held.instance == current.instance)
        return;
    // A slot that holds no reference takes the handle with the count step
    // setUserClass would make, through the record at hand where the count
    // step's own lookup of its id would find this very record.
    if (value.type <= Variable::PALETTE && found == current.classID) {
        value.type = Variable::USER_CLASS;
        value.payload.handle = current;
        if (current.object != -1) record->retainObject(current.object, current.instance);
        return;
    }
    value.setUserClass(current.classID, current.object, current.instance, interpreter);
}

void Machine::suspend(CallStack &calls, ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    for (int depth = calls.depth; depth >= 0; depth--) {
        const Frame &frame = calls.frames[depth];
        context->waits->append(frame.address);
        context->waits->append(context->thread);
        if (frame.function) leaveFunction(*frame.function, 1, stack);
    }
    context->wait = 1;
}

void MachineObjects::refuse(const char *handler, const Variable &value, const char *what) {
    throwError("Machine::%s(): \"%s\" is %s\n", handler, value.getTypeInfo().get(), what);
}

}  // namespace Orvanel

#pragma once
// The active-call counter of a script function and the spill of its running
// activation, inline for the machine's call and return handlers.
//
// Every local lives in the function scope's one set of values, so a second
// activation parks the first one's values on the stack, below the new call's
// arguments, and a return of a nested activation puts them back. The general
// forms (MachineCalls.cpp) move the arguments through the parameter records
// and the result through a temporary; the fast forms here place the same
// values in the same slots directly. They apply only where the two cannot be
// told apart: no slot they overwrite holds an object reference (whose release
// could let a destructor run at another moment), and, on the way back, a
// number result and no by-reference parameter. Otherwise, and for every
// error, the general form runs.
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/Stack.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

class Interpreter;

namespace MachineActivation {

// The general forms, which also raise the stack errors.
void spillGeneral(NameSpace::FunctionEntry &function, int numArguments, VariableStack &stack);
void restoreGeneral(Interpreter *interpreter, NameSpace::FunctionEntry &function, int keepResult,
                    VariableStack &stack);

// The spill with the arguments moved up over the parked values in place.
// The parameter records still receive a copy of the arguments, as the
// general form leaves them. Answers false, having changed nothing, when the
// fast form does not apply.
template <class S>
inline bool spillFast(NameSpace::FunctionEntry &function, int numArguments, S &stack) {
    const NameSpace::SpillPlan &plan = function.space->spillPlan();
    const int numValues = plan.values.size();
    const int count = numValues + plan.arrayIDs.size();
    if (!stack.holds(numArguments) || !stack.hasRoom(count)) return false;
    // One argument and one value (the common recursive function): the same
    // steps as below, straight-line.
    if (numArguments == 1 && count == 1 && numValues == 1) {
        Variable &argument = stack.get(0);
        Variable &above = (&argument)[1];
        if (above.type > Variable::PALETTE) return false;
        Variable &record = function.arguments.get()[0].value;
        if (record.type > Variable::PALETTE || argument.type > Variable::PALETTE) record.set(argument);
        above.set(argument);
        argument.set(*plan.values.get()[0]);
        stack.drop(-1);
        return true;
    }
    // The first argument's slot: the parked values go from here up, the
    // arguments count slots higher.
    Variable *const slots = &stack.get(numArguments - 1);
    for (int i = numArguments; i < numArguments + count; i++)
        if (slots[i].type > Variable::PALETTE) return false;
    // Last argument first: its record gets it, then it moves up (a move
    // lands only on a free slot or on an argument already moved). Only the
    // general forms read a record's value, and they write it first: a copy
    // matters only where it changes which object the record holds.
    NameSpace::Argument *arguments = function.arguments.get();
    for (int i = numArguments - 1; i >= 0; i--) {
        Variable &record = arguments[numArguments - 1 - i].value;
        if (record.type > Variable::PALETTE || slots[i].type > Variable::PALETTE) record.set(slots[i]);
        slots[count + i].set(slots[i]);
    }
    Variable *const *values = plan.values.get();
    for (int i = 0; i < numValues; i++) slots[i].set(*values[i]);
    int *const *arrayIDs = plan.arrayIDs.get();
    for (int i = numValues; i < count; i++) slots[i].setInt(*arrayIDs[i - numValues]);
    stack.drop(-count);
    return true;
}

// The restore with a number result, which goes straight from its slot to
// the lowest one once the values have left. Answers false, having changed
// nothing, when the fast form does not apply. Values come back last first,
// as the general form pops them.
template <class S>
inline bool restoreFast(NameSpace::FunctionEntry &function, int keepResult, S &stack) {
    const NameSpace::Argument *arguments = function.arguments.get();
    for (int i = function.arguments.size() - 1; i >= 0; i--)
        if (arguments[i].reference && !arguments[i].array) return false;
    const NameSpace::SpillPlan &plan = function.space->spillPlan();
    const int numValues = plan.values.size();
    const int numArrays = plan.arrayIDs.size();
    const int total = numValues + numArrays + keepResult;
    if (!stack.holds(total)) return false;
    // One value under a kept result (the common recursive function): the
    // same steps as below, straight-line.
    if (numValues == 1 && numArrays == 0 && keepResult) {
        Variable &parked = stack.get(1);
        Variable &result = stack.get(0);
        plan.values.get()[0]->set(parked);
        // A number is copied; anything else moves, as the general form moves
        // it, so that its old slot holds no second reference.
        if (result.type > Variable::DOUBLE) {
            parked = std::move(result);
        } else {
            parked.set(result);
        }
        stack.drop(1);
        return true;
    }
    Variable *const slots = &stack.get(total - 1);
    if (keepResult && slots[numValues + numArrays].type > Variable::DOUBLE) return false;
    // A parked array id that is no int takes the general form's conversion.
    for (int i = 0; i < numArrays; i++)
        if (slots[numValues + i].type != Variable::INT) return false;
    int *const *arrayIDs = plan.arrayIDs.get();
    for (int i = numArrays - 1; i >= 0; i--) *arrayIDs[i] = slots[numValues + i].scalar.i;
    Variable *const *values = plan.values.get();
    for (int i = numValues - 1; i >= 0; i--) values[i]->set(slots[i]);
    if (keepResult) slots[0].set(slots[numValues + numArrays]);
    stack.drop(numValues + numArrays);
    return true;
}

// One more active call of the function, the numArguments values on top
// being its arguments.
// The stack is the VariableStack or a local copy of its top (Stack::Local).
template <class S>
inline void enter(NameSpace::FunctionEntry &function, int numArguments, S &stack) {
    if (function.depth++ == 0) return;
    if (spillFast(function, numArguments, stack)) return;
    spillGeneral(function, numArguments, stack.whole());
    stack.reload();
}

// One active call less; keepResult keeps the top value above the restored
// locals.
template <class S>
inline void leave(Interpreter *interpreter, NameSpace::FunctionEntry &function, int keepResult, S &stack) {
    if (--function.depth <= 0) return;
    if (restoreFast(function, keepResult, stack)) return;
    restoreGeneral(interpreter, function, keepResult, stack.whole());
    stack.reload();
}

// One call of the script function `id`, its frame pushed; answers the
// function's entry address. The frame is checked first, so that a call that
// cannot be made changes neither the counter nor the stack.
template <class S>
inline int call(Interpreter *interpreter, Machine::CallStack &calls, int id, S &stack) {
    if (calls.depth + 1 >= Machine::MAX_FRAMES) throwError("Machine::run(): too many nested calls\n");
    NameSpace *scope = interpreter->nameSpaces[NameSpace::scopeOf(id)];
    const int index = NameSpace::indexOf(id);
    NameSpace::FunctionEntry &function = scope->functions[index];
    enter(function, function.arguments.size(), stack);
    Machine::Frame &frame = calls.frames[++calls.depth];
    frame.function = &function;
    return frame.address = scope->functionAddressData[index];
}

}  // namespace MachineActivation
}  // namespace Orvanel

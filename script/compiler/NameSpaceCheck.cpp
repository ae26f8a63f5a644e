// Whole-scope services: the end-of-compile check, the spill of a function's
// locals to the machine's stack around a nested activation, and the resets
// of values when a class goes or the program is dropped.
#include "core/Log.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"

namespace Orvanel {

namespace {

// Block scopes spill their values with the function body; the values of
// nested function and class bodies belong to other activations.
bool isBlock(const NameSpace *scope) { return scope->functionID == -1 && scope->classID == -1; }

// An object value of the class becomes int 0, dropping its reference.
void resetIfOfClass(Variable &value, int classID) {
    if (value.type == Variable::USER_CLASS && value.payload.handle.classID == classID) value.setInt(0);
}

}  // namespace

// The recursion over the subtree keeps its frames small; the names live in
// checkOwn's frame only.
void NameSpace::check(int recursive) {
    checkOwn();
    if (recursive)
        for (NameSpace *child : children) child->check(recursive);
}

// Inside a function, warnings name the function (its declaring scope's full
// name and its own name) and have no prefix; elsewhere the prefix is the
// scope's full name. Unnamed entries are compiler temporaries: never reported.
void NameSpace::checkOwn() {
    StringStack<256> prefix;
    StringStack<256> function;
    bool inFunction = false;
    int functionSymbol = findFunctionID();
    if (functionSymbol != -1) {
        inFunction = true;
        NameSpace *declaring = nullptr;
        int scope = scopeOf(functionSymbol), entry = indexOf(functionSymbol);
        if (interpreter && scope < interpreter->nameSpaces.size()) declaring = interpreter->nameSpaces[scope];
        if (declaring && entry < declaring->functions.size()) {
            function = declaring->getFullName();
            function.append(declaring->functions[entry].name);
        }
    } else {
        prefix = getFullName();
    }

    for (const VariableEntry &variable : variables) {
        if (variable.used || !variable.name.size()) continue;
        if (inFunction)
            Log::error("NameSpace::check(): unused variable \"%s%s\" in \"%s\" function\n", prefix.get(),
                       variable.name.get(), function.get());
        else
            Log::error("NameSpace::check(): unused variable \"%s%s\"\n", prefix.get(), variable.name.get());
    }
    for (const ArrayEntry &array : arrays) {
        if (array.used || !array.name.size()) continue;
        if (inFunction)
            Log::error("NameSpace::check(): unused array \"%s%s\" in \"%s\" function\n", prefix.get(),
                       array.name.get(), function.get());
        else
            Log::error("NameSpace::check(): unused array \"%s%s\"\n", prefix.get(), array.name.get());
    }

    for (const FunctionEntry &entry : functions) {
        if (entry.start == -1 && entry.name.size())
            throwError("NameSpace::check(): function \"%s%s\" with %d arguments is not defined\n",
                       getFullName().get(), entry.name.get(), entry.arguments.size());
    }
    for (const ClassEntry &entry : classes) {
        if (entry.start == -1 && entry.name.size())
            throwError("NameSpace::check(): class \"%s%s\" is not defined\n", getFullName().get(), entry.name.get());
    }
    for (const TemplateEntry &entry : templates) {
        if (!entry.body.size() && entry.name.size())
            throwError("NameSpace::check(): template \"%s%s\" with %d arguments is not defined\n",
                       getFullName().get(), entry.name.get(), entry.arguments.size());
    }
}

std::atomic<uint32_t> NameSpace::treeGeneration{1};

void NameSpace::rebuildSpill() {
    const uint32_t current = treeGeneration.load(std::memory_order_relaxed);
    spill.values.clear();
    spill.arrayIDs.clear();
    collectSpill(spill, true);
    collectSpill(spill, false);
    spill.generation = current;
}

// Values come from nested blocks only (functions and classes nested in a
// function keep their own); array ids from every nested scope.
void NameSpace::collectSpill(SpillPlan &plan, bool collectValues) {
    if (collectValues) {
        for (Variable &value : values) plan.values.append(&value);
    } else {
        for (int &arrayID : arrayIDs) plan.arrayIDs.append(&arrayID);
    }
    for (NameSpace *child : children)
        if (!collectValues || isBlock(child)) child->collectSpill(plan, collectValues);
}

// The stack has a fixed number of slots and tests no bounds itself: the
// whole spill is measured first, and one that does not fit pushes nothing.
void NameSpace::pushVariables(VariableStack &stack) {
    const Vector<Variable *> &plan = spillPlan().values;
    if (!stack.hasRoom(plan.size())) throwError("NameSpace::pushVariables(): stack overflow\n");
    for (const Variable *value : plan) stack.push(*value);
}

// The exact reverse of the push. A stack that holds fewer values than the
// spill would read below its first slot: nothing is taken from it.
void NameSpace::popVariables(VariableStack &stack) {
    const Vector<Variable *> &plan = spillPlan().values;
    if (stack.size() < plan.size()) throwError("NameSpace::popVariables(): stack underflow\n");
    for (int i = plan.size() - 1; i >= 0; i--) plan[i]->set(stack.pop());
}

void NameSpace::pushArrays(VariableStack &stack) {
    const Vector<int *> &plan = spillPlan().arrayIDs;
    if (!stack.hasRoom(plan.size())) throwError("NameSpace::pushArrays(): stack overflow\n");
    for (const int *arrayID : plan) stack.push().setInt(*arrayID);
}

void NameSpace::popArrays(VariableStack &stack) {
    const Vector<int *> &plan = spillPlan().arrayIDs;
    if (stack.size() < plan.size()) throwError("NameSpace::popArrays(): stack underflow\n");
    for (int i = plan.size() - 1; i >= 0; i--) restoreArrayID(*plan[i], stack.pop().getIntSafe());
}

void NameSpace::removeUserClass(int classID) {
    for (Variable &value : values) resetIfOfClass(value, classID);
    for (FunctionEntry &function : functions)
        for (Argument &argument : function.arguments) resetIfOfClass(argument.value, classID);
    for (NameSpace *child : children) child->removeUserClass(classID);
}

void NameSpace::clearVariables() {
    for (Variable &value : values) value.setInt(0);
    for (FunctionEntry &function : functions)
        for (Argument &argument : function.arguments) argument.value.setInt(0);
    for (NameSpace *child : children) child->clearVariables();
}

// A call made while the function ran may have bound the variable to another
// array: the binding the variable gets back is counted as one made anew
// (see Interpreter::bindArray), so that the inner call's array, when it is
// an orphan, goes now.
void NameSpace::restoreArrayID(int &slot, int id) {
    if (slot == id) return;
    if (Interpreter *interpreter = Interpreter::current())
        interpreter->bindArray(slot, id);
    else
        slot = id;
}

}  // namespace Orvanel

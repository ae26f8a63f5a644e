// Script code of user classes run on behalf of the machine and of values:
// construction, operator functions, and the function lookups that the
// array method "call" uses.
#include "core/String.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassCode.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

namespace {

// Longest primary base chain that construction follows; the chains that
// setBaseClassID builds never repeat a class.
constexpr int MAX_CHAIN = InstanceStack::CAPACITY;

// The method "__" + name + "__" of numArgs parameters declared in the class
// scope itself (not an inherited or outer one); -1 when none. Only an exact
// match in the class's own table can be one: a search that went on to bases
// or outer scopes would find nothing of this scope. The own table alone is
// read, since a search through a deep hierarchy costs every `new`.
int findOwnConstructor(NameSpace::ClassEntry *entry, int numArgs) {
    String name("__");
    name += entry->name.get();
    name += "__";
    return entry->space->findOwnFunction(name.get(), numArgs);
}

// findOwnConstructor through the class record's cache (see UserClass).
[[gnu::always_inline]] inline NameSpace::FunctionEntry *ownConstructor(UserClass *record, NameSpace::ClassEntry *entry, int numArgs, int &functionID) {
    NameSpace *scope = entry->space;
    if (!scope) return nullptr;
    if (numArgs < 0 || numArgs >= UserClass::CONSTRUCTOR_CACHE) {
        functionID = findOwnConstructor(entry, numArgs);
    } else {
        UserClass::ConstructorCache &cache = record->constructors;
        const uint32_t version = NameSpace::treeVersion();
        if (cache.treeVersion != version || cache.scope != scope || cache.numFunctions != scope->functions.size()) {
            cache = UserClass::ConstructorCache{};
            cache.treeVersion = version;
            cache.scope = scope;
            cache.numFunctions = scope->functions.size();
        }
        int &cached = cache.functionIDs[numArgs];
        if (cached == -2) cached = findOwnConstructor(entry, numArgs);
        functionID = cached;
    }
    if (functionID == -1) return nullptr;
    return &scope->functions[NameSpace::indexOf(functionID)];
}

// Constructors start at the class scope's default entry, never at an
// address a yield left in the current table.
int defaultAddress(NameSpace::ClassEntry *entry, int functionID) {
    const int index = NameSpace::indexOf(functionID);
    return index < entry->space->functionAddresses.size() ? entry->space->functionAddresses[index] : -1;
}

// The slots above base that a call used (its arguments, its result) and
// that are no longer on the stack hold copies of values: they are emptied,
// also when the call failed, so that they keep no object alive.
void clearDeadSlots(VariableStack &stack, int base, int count) {
    for (int i = base + 1; i <= base + count; i++)
        if (i > stack.getTop() && stack.hasRoom(i - stack.getTop())) stack[i].setInt(0);
}

// Pushes copies of the operands, last first, runs the operator code and
// pops its result.
void runOperator(Interpreter *interpreter, UserClass *record, int address, Variable &result,
                 const Variable *const *operands, int count, ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    if (!stack.hasRoom(count)) throwError("Interpreter::user_class_operator(): stack overflow\n");
    Variable copies[3];
    for (int i = 0; i < count; i++) copies[i].set(*operands[i]);
    const int base = stack.getTop();
    try {
        for (int i = count - 1; i >= 0; i--) stack.push(copies[i]);
        runClassCode(interpreter, record, address, count, context);
        result.set(stack.pop());
    } catch (...) {
        clearDeadSlots(stack, base, count);
        throw;
    }
    clearDeadSlots(stack, base, count);
}

void requireMachine(Interpreter *interpreter, ExecutionContext *context, const char *operation) {
    if (!context || !context->stack || !interpreter->machine)
        throwError("Interpreter::%s(): unknown thread\n", operation);
}

// The class of an operator call, after the table says it has the operator.
UserClass *operatorClass(Interpreter *interpreter, int classID, int op, ExecutionContext *context) {
    UserClass *record = interpreter->get_user_class(classID);
    if (!record || op < 0 || op >= UserClass::NUM_OPERATORS || record->operators[op] == -1)
        throwError("Interpreter::user_class_operator(): can't find operator \"%s\" in \"%s\" class\n",
                   UserClass::getOperatorName(op), interpreter->get_user_class_name(classID).get());
    requireMachine(interpreter, context, "user_class_operator");
    return record;
}

}  // namespace

NameSpace::FunctionEntry *findClassFunction(UserClass *record, int address) {
    int levels = 0;
    for (; record && levels <= MAX_CHAIN; record = record->getBase(), levels++) {
        NameSpace::ClassEntry *entry = findClassEntry(record->interpreter, record->classID);
        NameSpace *scope = entry ? entry->space : nullptr;
        if (!scope) continue;
        for (int i = 0; i < scope->functions.size() && i < scope->functionAddresses.size(); i++)
            if (scope->functionAddresses[i] == address) return &scope->functions[i];
    }
    return nullptr;
}

void runClassCode(Interpreter *interpreter, UserClass *record, int address, int numArgs, ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    NameSpace::FunctionEntry *function = address == -1 ? nullptr : findClassFunction(record, address);
    if (!function) {
        interpreter->machine->run(address, context);
        return;
    }
    interpreter->machine->enterFunction(*function, numArgs, stack);
    interpreter->machine->run(address, context);
    interpreter->machine->leaveFunction(*function, 1, stack);
}

// The object is entered once, for the whole construction: initialisers and
// constructors of every level write the parts of the new object.
void Interpreter::user_class_constructor(Variable &result, int classID, int numArgs, ExecutionContext *context) {
    result.setInt(0);
    requireMachine(this, context, "user_class_constructor");
    UserClass *record = get_user_class(classID);
    NameSpace::ClassEntry *entry = findClassEntry(this, classID);
    if (!record || !entry || !entry->space)
        throwError("Interpreter::user_class_constructor(): can't find user class %d\n", classID);
    VariableStack &stack = *context->stack;
    if (numArgs < 0 || numArgs > stack.getTop() + 1)
        throwError("Interpreter::user_class_constructor(): bad number of arguments %d\n", numArgs);

    // The bases, nearest first, with their class entries.
    UserClass *bases[MAX_CHAIN];
    NameSpace::ClassEntry *baseEntries[MAX_CHAIN];
    int numBases = 0;
    for (UserClass *base = record->getBase(); base; base = base->getBase()) {
        if (numBases == MAX_CHAIN) throwError("Interpreter::user_class_constructor(): bad base class chain\n");
        baseEntries[numBases] = findClassEntry(this, base->classID);
        bases[numBases++] = base;
    }

    const int depth = stack.getTop() + 1;
    int constructorID = 0;
    NameSpace::FunctionEntry *constructor = ownConstructor(record, entry, numArgs, constructorID);
    if (!constructor && numArgs > 0)
        throwError("Interpreter::user_class_constructor(): can't find \"%s\" constructor with %d arguments\n",
                   get_user_class_name(classID).get(), numArgs);
    if (constructor && constructor->depth++ > 0) {
        constructor->space->pushVariables(stack);
        constructor->space->pushArrays(stack);
    }

    const std::pair<int, int> object = record->createObject(bases, numBases);
    record->enterObject(object.first, object.second, context);
    result.setUserClass(classID, object.first, object.second);

    // Member initialisers, deepest base first, then the class's own. The
    // entries stay put while construction code runs, as the class's own does.
    for (int i = numBases - 1; i >= -1; i--) {
        NameSpace::ClassEntry *levelEntry = i == -1 ? entry : baseEntries[i];
        if (levelEntry && levelEntry->start != -1) machine->run(levelEntry->start, context);
    }
    // Parameterless base constructors, deepest first; each runs as a call.
    for (int i = numBases - 1; i >= 0; i--) {
        NameSpace::ClassEntry *baseEntry = baseEntries[i];
        int baseConstructorID = 0;
        NameSpace::FunctionEntry *baseConstructor =
            baseEntry ? ownConstructor(bases[i], baseEntry, 0, baseConstructorID) : nullptr;
        if (!baseConstructor) continue;
        runClassCode(this, bases[i], defaultAddress(baseEntry, baseConstructorID), 0, context);
        stack.pop();
    }
    if (constructor) {
        if (!stack.hasRoom(numArgs)) throwError("Interpreter::user_class_constructor(): stack overflow\n");
        // The arguments lie below the spilled locals; copied deepest first,
        // the first argument ends on top again.
        // Each copy goes straight into its slot (no temporary to count).
        for (int i = depth - numArgs; i < depth; i++) stack.push().set(stack[i]);
        machine->run(defaultAddress(entry, constructorID), context);
        stack.pop();
    }
    record->get_object(object.first, object.second, context);
    if (constructor && --constructor->depth > 0) {
        constructor->space->popArrays(stack);
        constructor->space->popVariables(stack);
    }
    stack.drop(numArgs);
    // The caller's arguments, their copies and the constructor's result
    // are no longer on the stack: their slots let go of what they hold.
    clearDeadSlots(stack, stack.getTop(), 2 * numArgs + 1);
}

// Operators see their operands only as parameters: no object is entered.
// The left operand (or the object) is the first parameter, on top.
void Interpreter::user_class_operator(Variable &result, int classID, int op, const Variable &left,
                                      const Variable &right, ExecutionContext *context) {
    UserClass *record = operatorClass(this, classID, op, context);
    const Variable *operands[] = {&left, &right};
    runOperator(this, record, record->operators[op], result, operands, 2, context);
}

void Interpreter::user_class_operator(Variable &result, int classID, int op, const Variable &object,
                                      const Variable &index, const Variable &value, ExecutionContext *context) {
    UserClass *record = operatorClass(this, classID, op, context);
    const Variable *operands[] = {&object, &index, &value};
    runOperator(this, record, record->operators[op], result, operands, 3, context);
}

// Ids come from script values: one that names no compiled function is refused.
int Interpreter::getFunctionAddress(int symbolID) {
    const int scope = NameSpace::scopeOf(symbolID), index = NameSpace::indexOf(symbolID);
    NameSpace *space = symbolID >= 0 && scope < nameSpaces.size() ? nameSpaces[scope] : nullptr;
    if (!space || index >= space->functions.size() || !space->functionAddressData)
        throwError("Interpreter::getFunctionAddress(): bad function id %d\n", symbolID + 1);
    return space->functionAddressData[index];
}

int Interpreter::getUserClassFunctionID(int classID, const char *name, int numArgs) {
    NameSpace::ClassEntry *entry = findClassEntry(this, classID);
    if (!entry || !entry->space) throwError("Interpreter::getUserClassFunctionID(): can't find user class %d\n", classID);
    return entry->space->getFunctionID(name, numArgs);
}

}  // namespace Orvanel

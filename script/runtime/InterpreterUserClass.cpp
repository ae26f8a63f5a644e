// Script code of user classes run on behalf of the machine and of values:
// construction, operator functions, and the function lookups that the
// array method "call" uses.
#include <algorithm>
#include <cstdint>

#include "core/String.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/ClassCode.h"
#include "script/runtime/ConstructionPlan.h"
#include "script/runtime/ClassEntry.h"
#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/MachineClassCache.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/ThrowError.h"
#include "script/runtime/UserClass.h"
#include "script/runtime/UserClassEntry.h"
#include "script/values/HandleCounts.h"

namespace Orvanel {

namespace {

// Longest primary base chain that construction follows; the chains that
// setBaseClassID builds never repeat a class.
constexpr int MAX_CHAIN = InstanceStack::CAPACITY;

// Constructors start at the class scope's default entry, never at an
// address a yield left in the current table.
int defaultAddress(NameSpace::ClassEntry *entry, int functionID) {
    const int index = NameSpace::indexOf(functionID);
    return index < entry->space->functionAddresses.size() ? entry->space->functionAddresses[index] : -1;
}

// The slots above base that a call used (its arguments, its result) and
// that are no longer on the stack hold copies of values: they are emptied,
// also when the call failed, so that they keep no object alive.
// Only slots above the top and inside the stack are touched; the top stays.
[[gnu::always_inline]] inline void clearDeadSlots(Interpreter *interpreter, VariableStack &stack, int base, int count) {
    const int top = stack.getTop();
    const int last = std::min(base + count, VariableStack::CAPACITY - 1);
    for (int i = std::max(base, top) + 1; i <= last; i++) {
        Variable &slot = stack[i];
        // Most hold a number already: no call to let go of nothing.
        if (slot.type <= Variable::PALETTE) {
            slot.type = Variable::INT;
            slot.scalar.i = 0;
        } else {
            slot.setInt(0, interpreter);
        }
    }
}

// Slots that hold references, each the handle of an object that keeps
// other references, every one of another object: those handles are let go
// at once, which only lowers counts, as the pushes would. False, with
// nothing changed, for any other slot.
[[gnu::noinline]] bool dropSharedHandles(Interpreter *interpreter, Variable *slots, int count) {
    HandleCounts::CountedParts held[3];
    int handles = 0;
    for (int i = 0; i < count; i++) {
        if (slots[i].type <= Variable::PALETTE) continue;
        if (slots[i].type != Variable::USER_CLASS) return false;
        const HandleCounts::CountedParts parts = HandleCounts::countedParts(interpreter, slots[i].payload.handle);
        if (!parts.count || !parts.shared()) return false;
        for (int j = 0; j < handles; j++)
            if (held[j].top == parts.top) return false;
        held[handles++] = parts;
    }
    for (int i = 0; i < count; i++) {
        if (slots[i].type <= Variable::PALETTE) continue;
        slots[i].type = Variable::INT;
        slots[i].scalar.i = 0;
    }
    for (int j = 0; j < handles; j++) held[j].add(-1);
    return true;
}

// True when the operands can be copied straight into the slots their pushes
// write: no operand is one of those slots (an earlier push would overwrite
// it), and letting go of what the slots hold runs no destructor before the
// later operands are read (dropSharedHandles). Otherwise every operand is
// copied aside before the first push.
bool pushesDirectly(Interpreter *interpreter, VariableStack &stack, int base, const Variable *const *operands,
                    int count) {
    Variable *slots = &stack[base + 1];
    const auto first = reinterpret_cast<uintptr_t>(slots);
    const auto end = first + count * sizeof(Variable);
    bool held = false;
    for (int i = 0; i < count; i++) {
        if (slots[i].type > Variable::PALETTE) held = true;
        const auto at = reinterpret_cast<uintptr_t>(operands[i]);
        if (at >= first && at < end) return false;
    }
    return !held || dropSharedHandles(interpreter, slots, count);
}

// The operands pushed by push (last first), the operator code run and its
// result popped; the slots the call used are emptied on every path.
template <class Push>
void runPushed(Interpreter *interpreter, UserClass *record, int address, Variable &result, int count,
               ExecutionContext *context, int base, Push push) {
    VariableStack &stack = *context->stack;
    try {
        push(stack);
        runClassCode(interpreter, record, address, count, context);
        result.set(stack.pop(), interpreter);
    } catch (...) {
        clearDeadSlots(interpreter, stack, base, count);
        throw;
    }
    clearDeadSlots(interpreter, stack, base, count);
}

// Copies of the operands set aside first, held until the call is over.
[[gnu::noinline]] void runCopied(Interpreter *interpreter, UserClass *record, int address, Variable &result,
                                 const Variable *const *operands, int count, ExecutionContext *context, int base) {
    Variable copies[3];
    for (int i = 0; i < count; i++) copies[i].set(*operands[i], interpreter);
    runPushed(interpreter, record, address, result, count, context, base, [&](VariableStack &stack) {
        for (int i = count - 1; i >= 0; i--) stack.push().set(copies[i], interpreter);
    });
}

// Pushes copies of the operands, last first, runs the operator code and
// pops its result. Each operand is copied once where it can go straight
// onto the stack (a sort compares through here per step).
void runOperator(Interpreter *interpreter, UserClass *record, int address, Variable &result,
                 const Variable *const *operands, int count, ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    if (!stack.hasRoom(count)) throwError("Interpreter::user_class_operator(): stack overflow\n");
    const int base = stack.getTop();
    if (!pushesDirectly(interpreter, stack, base, operands, count)) {
        runCopied(interpreter, record, address, result, operands, count, context, base);
        return;
    }
    runPushed(interpreter, record, address, result, count, context, base, [&](VariableStack &stack) {
        for (int i = count - 1; i >= 0; i--) stack.push().set(*operands[i], interpreter);
    });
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

namespace {

// The methods findClassFunction found last, per thread, one per slot of
// their address: an operator that a sort or a loop calls runs through it
// every time, a loop often runs a few operators in turn, and the search
// reads every method of the class and its bases. Each answer is kept with
// what could change it (scopes made, filled or deleted; class records,
// their links, declared functions and rewritten code; more code) and is
// checked against the scope's own address table on use.
struct KeptFunction {
    UserClass *record = nullptr;
    int address = -1;
    uint32_t treeVersion = 0;  // 0 is never current
    uint32_t classVersion = 0;
    int codeSize = -1;
    NameSpace *scope = nullptr;
    int index = -1;
};
constexpr int KEPT_FUNCTIONS = 16;  // the hash below keeps 4 bits
thread_local KeptFunction keptFunctions[KEPT_FUNCTIONS];

}  // namespace

NameSpace::FunctionEntry *findClassFunction(UserClass *record, int address) {
    // The high bits of a multiplicative hash: nearby addresses spread.
    KeptFunction &kept = keptFunctions[(static_cast<uint32_t>(address) * 2654435761u) >> 28];
    const uint32_t tree = NameSpace::treeVersion(), classes = UserClass::classVersion();
    const int codeSize = record && record->interpreter ? record->interpreter->code.size() : -1;
    if (kept.record == record && kept.address == address && kept.treeVersion == tree &&
        kept.classVersion == classes && kept.codeSize == codeSize && kept.scope &&
        kept.index < kept.scope->functions.size() &&
        kept.index < kept.scope->functionAddresses.size() && kept.scope->functionAddresses[kept.index] == address)
        return &kept.scope->functions[kept.index];
    int levels = 0;
    for (UserClass *level = record; level && levels <= MAX_CHAIN; level = level->getBase(), levels++) {
        NameSpace::ClassEntry *entry = findClassEntry(level->interpreter, level->classID);
        NameSpace *scope = entry ? entry->space : nullptr;
        if (!scope) continue;
        for (int i = 0; i < scope->functions.size() && i < scope->functionAddresses.size(); i++)
            if (scope->functionAddresses[i] == address) {
                kept = KeptFunction{record, address, tree, classes, codeSize, scope, i};
                return &scope->functions[i];
            }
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

namespace {

// The record's plan, current and held for one construction: a nested `new`
// that finds it stale while it is held builds a new one and leaves the held
// one to its last holder, so that a holder's lists never change under it.
class PlanHold {
public:
    PlanHold(Interpreter *interpreter, UserClass *record, NameSpace::ClassEntry *entry) {
        ConstructionPlan *current = record->plan;
        if (!current || !current->isCurrent(interpreter)) {
            if (!current || current->holders > 0) {
                current = new ConstructionPlan();
                try {
                    current->build(interpreter, record, entry, MAX_CHAIN);
                } catch (...) {
                    delete current;
                    throw;
                }
                if (record->plan) record->plan->orphaned = true;
                record->plan = current;
            } else {
                current->build(interpreter, record, entry, MAX_CHAIN);
            }
        }
        plan = current;
        plan->holders++;
    }
    ~PlanHold() {
        if (--plan->holders == 0 && plan->orphaned) delete plan;
    }
    PlanHold(const PlanHold &) = delete;
    PlanHold &operator=(const PlanHold &) = delete;

    ConstructionPlan *plan;
};

// Every chain a plan holds fits one block: createSized never refuses it.
static_assert(MAX_CHAIN < UserClass::MAX_SHARED_PARTS);

// The new object entered (ENTER) or not, and its handle into result: it
// holds the int 0 set on entry unless it is a slot the spill wrote; the
// class record is the one a lookup gives, as no code ran. The part the
// entry looked up (null where it took the full way, which enters it
// whatever ENTER says) also takes the handle's count; it is answered.
template <bool ENTER>
[[gnu::always_inline]] inline UserClass::Object *holdNew(Interpreter *interpreter, Variable &result,
                                                         UserClass *record, int classID, std::pair<int, int> object,
                                                         ExecutionContext *context) {
    const Variable::Handle handle{classID, object.first, object.second, 0};
    InstanceStack *instances = context->instanceStack;
    UserClass::Object *made = instances ? HandleCounts::livePart(record, handle) : nullptr;
    if (!made) [[unlikely]]
        record->enter(object.first, object.second, context);
    else if (ENTER)
        record->enterLive(made, object.first, object.second, instances);
    if (result.type <= Variable::PALETTE) {
        result.type = Variable::USER_CLASS;
        result.payload.handle = handle;
        if (made && UserClass::countsAlone(made)) [[likely]]
            made->references++;
        else
            record->retainObject(object.first, object.second);
    } else {
        result.setUserClass(classID, object.first, object.second, interpreter);
    }
    return made;
}

// Whether a construction may leave its new object unentered: no script
// code of it runs (no constructor, or one whose body the plan runs as
// steps), no store waits for a run to enter its object, and the entry
// could not have overflowed the instance stack, whose message it would
// have given (a chain takes one entry per part, counted with room to spare).
bool leavesUnentered(const ConstructionPlan &plan, NameSpace::FunctionEntry *constructor,
                     ExecutionContext *context) {
    if (constructor && !plan.ownBody.usable()) return false;
    if (Machine::waitingStore && Machine::waitingStore->handle) return false;
    const InstanceStack *instances = context->instanceStack;
    return instances && instances->top + 2 * (plan.levels.size() + 1) <= InstanceStack::CAPACITY;
}

// The steps of a construction whose plan is plain and current, whose
// constructor (if any) is not running and takes the arguments on top: no
// code runs before the constructor, so nothing can make the plan stale
// before its last use, and it is neither held nor asked again. The steps
// and their order are those of the full way below.
void constructPlain(Interpreter *interpreter, Variable &result, UserClass *record, int classID,
                    const ConstructionPlan &plan, NameSpace::FunctionEntry *constructor, int address, int numArgs,
                    ExecutionContext *context) {
    VariableStack &stack = *context->stack;
    if (constructor) constructor->depth++;
    std::pair<int, int> object;
    const Vector<UserClass::ArraySizing> &sizings = *plan.ownSizings;
    if (!sizings.size())
        object = record->createObject(plan.bases.get(), plan.bases.size());
    else
        record->createSized(plan.bases.get(), plan.bases.size(), sizings.get(), sizings.size(), object);
    UserClass::Object *unentered = nullptr;
    if (leavesUnentered(plan, constructor, context))
        unentered = holdNew<false>(interpreter, result, record, classID, object, context);
    else
        holdNew<true>(interpreter, result, record, classID, object, context);
    if (constructor) {
        if (unentered && !plan.ownBody.run(interpreter, unentered, context)) {
            record->enterLive(unentered, object.first, object.second, context->instanceStack);
            unentered = nullptr;
        }
        // The steps leave no result to pop (see ConstructorBody::run).
        if (!unentered) {
            interpreter->machine->run(address, context);
            stack.pop();
        }
    }
    if (!unentered) record->leave(object.first, object.second, context);
    if (constructor) constructor->depth--;
    // Without a constructor there are no arguments: only the result's slot.
    clearDeadSlots(interpreter, stack, stack.getTop(), numArgs + 1);
}

}  // namespace

// The object is entered once, for the whole construction: initialisers and
// constructors of every level write the parts of the new object.
void Interpreter::user_class_constructor(Variable &result, int classID, int numArgs, ExecutionContext *context) {
    result.setInt(0, this);
    requireMachine(this, context, "user_class_constructor");
    // The machine's table answers as findUserClass does: in one probe once
    // it keeps the record, else through the tables, keeping the answer.
    UserClass *record = MachineClassCache::find(this, classID);
    if (ConstructionPlan *plan = record ? record->plan : nullptr;
        plan && plan->plain && plan->isCurrent(this) && Machine::canNestRun() && numArgs >= 0 &&
        numArgs <= context->stack->getTop() + 1) {
        if (plan->own.numArgs != numArgs) {
            // The entry the plan was read with is the one a lookup gives
            // while it stays current; a class without a scope takes the
            // full way for its message.
            NameSpace::ClassEntry *own = plan->levels[plan->levels.size() - 1].entry;
            int constructorID = 0;
            NameSpace::FunctionEntry *constructor =
                own->space ? ConstructionPlan::ownConstructor(record, own, numArgs, constructorID) : nullptr;
            if (own->space) {
                plan->own = ConstructionPlan::OwnConstructor{
                    numArgs, constructor ? defaultAddress(own, constructorID) : -1, constructor};
                if (constructor) {
                    plan->ownBody.read(this, record, *constructor, numArgs, plan->own.address);
                    plan->ownBody.trimStores(plan->partSizings);
                } else {
                    plan->ownBody.clear();
                }
                plan->ownSizings = &plan->ownBody.sizings(plan->partSizings);
            }
        }
        NameSpace::FunctionEntry *constructor = plan->own.function;
        if (plan->own.numArgs == numArgs && (constructor ? constructor->depth == 0 : numArgs == 0)) {
            constructPlain(this, result, record, classID, *plan, constructor, plan->own.address, numArgs, context);
            return;
        }
    }
    NameSpace::ClassEntry *entry = findClassEntry(this, classID);
    if (!record || !entry || !entry->space)
        throwError("Interpreter::user_class_constructor(): can't find user class %d\n", classID);
    VariableStack &stack = *context->stack;
    if (numArgs < 0 || numArgs > stack.getTop() + 1)
        throwError("Interpreter::user_class_constructor(): bad number of arguments %d\n", numArgs);

    // The bases, nearest first, with their class entries and what each
    // level runs; the answers hold while the plan stays current, and are
    // asked of the tables again once code run here made it stale.
    const PlanHold hold(this, record, entry);
    const ConstructionPlan &plan = *hold.plan;
    const ConstructionPlan::Level *levels = plan.levels.get();
    const int numLevels = plan.levels.size();

    const int depth = stack.getTop() + 1;
    int constructorID = 0;
    NameSpace::FunctionEntry *constructor = ConstructionPlan::ownConstructor(record, entry, numArgs, constructorID);
    if (!constructor && numArgs > 0)
        throwError("Interpreter::user_class_constructor(): can't find \"%s\" constructor with %d arguments\n",
                   get_user_class_name(classID).get(), numArgs);
    if (constructor && constructor->depth++ > 0) {
        constructor->space->pushVariables(stack);
        constructor->space->pushArrays(stack);
    }

    // Member initialisers that only size arrays are not run, their sizes are
    // set here (unless a run would fail), and where every one does no more
    // the arrays are made sized.
    const bool skipEmpty = Machine::canNestRun();
    bool presized = skipEmpty && plan.presized;
    std::pair<int, int> object;
    if (!presized || !plan.partSizings.size())
        object = record->createObject(plan.bases.get(), plan.bases.size());
    else if (!record->createSized(plan.bases.get(), plan.bases.size(), plan.partSizings.get(), plan.partSizings.size(),
                                  object))
        presized = false, object = record->createObject(plan.bases.get(), plan.bases.size());
    // Entered and left inline: the part was just made, so the lookups find
    // it at once; a missing one takes the full way for its message.
    holdNew<true>(this, result, record, classID, object, context);

    // Member initialisers, deepest base first, then the class's own. The
    // entries stay put while construction code runs, as the class's own does.
    // A level whose code only returns is not run.
    const Vector<int> &initialisers = skipEmpty ? plan.busyInitialisers : plan.initialisers;
    int stale = numLevels;  // the first level asked of the tables
    for (int k = 0; k < (presized ? 0 : initialisers.size()); k++) {
        const int level = initialisers[k];
        if (skipEmpty && plan.applySizes(this, k)) continue;
        machine->run(levels[level].entry->start, context);
        if (!plan.isCurrent(this)) {
            stale = level + 1;
            break;
        }
    }
    for (int i = stale; i < numLevels; i++) {
        NameSpace::ClassEntry *levelEntry = levels[i].entry;
        if (!levelEntry || levelEntry->start == -1) continue;
        if (skipEmpty && ConstructionPlan::onlyReturns(code, levelEntry->start)) continue;
        machine->run(levelEntry->start, context);
    }
    // Parameterless base constructors, deepest first; each runs as a call.
    stale = 0;
    if (plan.isCurrent(this)) {
        stale = numLevels - 1;
        for (int k = 0; k < plan.baseConstructors.size(); k++) {
            const ConstructionPlan::BaseConstructor &base = plan.baseConstructors[k];
            const ConstructionPlan::Level &level = levels[base.level];
            runClassCode(this, level.record, defaultAddress(level.entry, base.functionID), 0, context);
            stack.pop();
            if (!plan.isCurrent(this)) {
                stale = base.level + 1;
                break;
            }
        }
    }
    for (int i = stale; i < numLevels - 1; i++) {
        NameSpace::ClassEntry *baseEntry = levels[i].entry;
        int baseConstructorID = 0;
        NameSpace::FunctionEntry *baseConstructor =
            baseEntry ? ConstructionPlan::ownConstructor(levels[i].record, baseEntry, 0, baseConstructorID) : nullptr;
        if (!baseConstructor) continue;
        runClassCode(this, levels[i].record, defaultAddress(baseEntry, baseConstructorID), 0, context);
        stack.pop();
    }
    // Whether the constructor takes the caller's arguments where they lie:
    // nothing was spilled above them and every earlier level left the stack
    // as it found it. Their slots then hold them until the end, as copies
    // above them would (the parameters take copies and leave the slots
    // dead), and the end lets go of them in the same order.
    const bool argumentsOnTop = constructor && stack.getTop() == depth - 1;
    if (argumentsOnTop) {
        machine->run(defaultAddress(entry, constructorID), context);
        stack.pop();
    } else if (constructor) {
        if (!stack.hasRoom(numArgs)) throwError("Interpreter::user_class_constructor(): stack overflow\n");
        // The arguments lie below the spilled locals; copied deepest first,
        // the first argument ends on top again.
        // Each copy goes straight into its slot (no temporary to count).
        for (int i = depth - numArgs; i < depth; i++) stack.push().set(stack[i], this);
        machine->run(defaultAddress(entry, constructorID), context);
        stack.pop();
    }
    record->leave(object.first, object.second, context);
    if (constructor && --constructor->depth > 0) {
        constructor->space->popArrays(stack);
        constructor->space->popVariables(stack);
    }
    // The constructor taken in place has popped its arguments already.
    if (!argumentsOnTop) stack.drop(numArgs);
    // The caller's arguments, their copies and the constructor's result
    // are no longer on the stack: their slots let go of what they hold.
    clearDeadSlots(this, stack, stack.getTop(), (argumentsOnTop ? 1 : 2) * numArgs + 1);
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

// Constructor bodies of parameter and constant copies into members, read
// from the code and run as their operations' handlers run them.
#include "script/runtime/ConstructorBody.h"

#include <cstring>

#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/UserClassInline.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// Operations of a body taken as steps; a longer body runs.
constexpr int MAX_STEPS = 16;

// The frames a run nested here starts with: its first level, depth 0.
const Machine::CallStack firstFrame{};

// The call level of a run nested here, at its first frame, for the life of
// the steps: an object whose release waits for its destructor waits at the
// level the body's run would have given it, and the pass at the body's end
// takes what waits there, as that run's `ret0` would.
class BodyLevel {
public:
    BodyLevel() : outer(Machine::runningCalls) {
        Machine::nestedRuns++;
        Machine::runningCalls = &firstFrame;
    }
    ~BodyLevel() {
        Machine::nestedRuns--;
        Machine::runningCalls = outer;
    }
    BodyLevel(const BodyLevel &) = delete;
    BodyLevel &operator=(const BodyLevel &) = delete;

private:
    const Machine::CallStack *outer;
};

}  // namespace

// The part of the chain (the class's own 0) whose class scope is scope, with
// its class in level; -1 where no part's is, or where the steps cannot
// reach the storage of the part whose is.
int ConstructorBody::partOf(UserClass *record, int scope, UserClass *&level) {
    level = record;
    for (int part = 0; level && part < MAX_PARTS; part++, level = level->getBase()) {
        const NameSpace *levelScope = UserClassScopes::bodyScope(level);
        if (!levelScope || levelScope->id != scope) continue;
        if (level->interpreter != record->interpreter || !UserClassScopes::installable(levelScope, level->interpreter))
            return -1;
        return part;
    }
    return -1;
}

// A member of the class or of one of its bases lies in the new object's
// part of that class, which the entry would install for the class's scope;
// a variable of the constructor's scope lies in the scope's table, found
// through the tables at each run as the handlers find it.
bool ConstructorBody::placeOf(UserClass *record, const NameSpace *local, int id, Place &place) {
    if (id < 0) return false;
    const int scope = NameSpace::scopeOf(id), index = NameSpace::indexOf(id);
    if (scope == local->id && index < local->values.size()) {
        place = Place{0, index};
        return true;
    }
    UserClass *level;
    const int part = partOf(record, scope, level);
    if (part < 0 || index >= level->memberVariables.size()) return false;
    place = Place{1 + part, index};
    if (part + 1 > reach) reach = part + 1;
    return true;
}

// A member array is one of the part's own arrays, found as the entry would
// install them; arrays of the constructor's scope are left to a run.
bool ConstructorBody::arrayPlaceOf(UserClass *record, int id, Place &place) {
    if (id < 0) return false;
    UserClass *level;
    const int part = partOf(record, NameSpace::scopeOf(id), level);
    if (part < 0 || NameSpace::indexOf(id) >= level->memberArrays.size()) return false;
    place = Place{1 + part, NameSpace::indexOf(id)};
    if (part + 1 > reach) reach = part + 1;
    return true;
}

// A popped argument's slot holds a reference until the construction's end
// lets go of the dead slots (constructPlain). Where the pop's target is a
// parameter that no later step writes, the parameter holds the same object
// at least that long, so that release never ends it: the argument moves
// into the parameter instead, as a call's binding moves it (bindAll), and
// its count is stepped neither up here nor down at the end.
void ConstructorBody::markMoves() {
    for (int i = 0; i < steps.size(); i++) {
        Step &step = steps[i];
        if (step.kind != POP || step.target.base != 0) continue;
        bool written = false;
        for (int j = i + 1; j < steps.size() && !written; j++)
            written = steps[j].target.base == 0 && steps[j].target.index == step.target.index;
        if (!written) step.kind = MOVE;
    }
}

// The parameters' binding pops exactly the arguments: a body that pops
// more or fewer runs, as one that does anything else.
bool ConstructorBody::read(const Interpreter *interpreter, UserClass *record, const NameSpace::FunctionEntry &constructor,
                           int numArgs, int address) {
    clear();
    const NameSpace *local = constructor.space;
    if (!local || record->interpreter != interpreter || !UserClassScopes::installable(local, interpreter)) return false;
    const Vector<int> &code = interpreter->code;
    int pops = 0;
    while (address >= 0 && address < code.size() && steps.size() < MAX_STEPS) {
        const int op = opcodeOf(code[address]);
        if (op == OP_RET0) {
            ready = pops == numArgs;
            break;
        }
        if (address + instructionSize(op) > code.size()) break;
        const int *operands = code.get() + address + 1;
        Step step{POP, {}, {-1, -1}};
        bool taken = false;
        switch (op) {
            case OP_POPVAR:
                taken = placeOf(record, local, operands[0], step.target);
                pops += taken;
                if (taken) steps.append(step);
                break;
            case OP_SETVAR:
                step.kind = TOP;
                taken = placeOf(record, local, operands[0], step.target);
                if (taken) steps.append(step);
                break;
            case OP_POPVARVAR:
                taken = placeOf(record, local, operands[0], step.target);
                if (taken) steps.append(step);
                taken = taken && placeOf(record, local, operands[1], step.target);
                if (taken) steps.append(step);
                pops += 2;
                break;
            case OP_SETVARVAR:
                step.kind = COPY;
                taken = placeOf(record, local, operands[0], step.target) &&
                        placeOf(record, local, operands[1], step.source);
                if (taken) steps.append(step);
                break;
            case OP_CALLAFP:
                // Only clear(): it takes no argument, leaves int 0, and
                // of a new object's array it lets go of no object. Its
                // result goes where a popped argument lay: the stack has
                // room for it without a check.
                step.kind = CLEAR;
                step.source.index = operands[1];
                taken = pops > 0 && operands[1] >= 0 && operands[1] < UserArray::NUM_FUNCTIONS &&
                        UserArray::functions[operands[1]].numArgs == 0 &&
                        !strcmp(UserArray::functions[operands[1]].name, "clear") &&
                        arrayPlaceOf(record, operands[0], step.target);
                if (taken) steps.append(step);
                break;
            case OP_SETVARCONST:
                step.kind = CONSTANT;
                step.source.index = operands[1];
                taken = operands[1] >= 0 && operands[1] < interpreter->constants.size() &&
                        placeOf(record, local, operands[0], step.target);
                if (taken) steps.append(step);
                break;
            default:
                break;
        }
        if (!taken) break;
        address += instructionSize(op);
    }
    if (ready) {
        localScope = local->id;
        markMoves();
        for (const Step &step : steps) clears |= step.kind == CLEAR;
    }
    else
        steps.clear();
    return ready;
}

// Every step writes variables and members but reads no array, and a body
// that is not all steps is not read: a cleared map is cleared before
// anything could see its entries, in the steps and in a run of the body
// alike. Vectors keep their stores, whose elements shape their storage.
void ConstructorBody::trimStores(const Vector<UserClass::ArraySizing> &planned) {
    trimmed = false;
    cleared.clear();
    if (!ready || !clears) return;
    for (const UserClass::ArraySizing &sizing : planned) {
        UserClass::ArraySizing kept = sizing;
        for (const Step &step : steps)
            if (step.kind == CLEAR && step.target.base == 1 + sizing.part && step.target.index == sizing.array &&
                sizing.size == -1 && sizing.numStores > 0) {
                kept.numStores = 0;
                trimmed = true;
            }
        cleared.append(kept);
    }
    if (!trimmed) cleared.clear();
}

// The id of member array place.index of part place.base - 1 of the new
// object, as the entry would install it.
int ConstructorBody::arrayID(UserClass::Object *const *parts, Place place) {
    return parts[place.base - 1]->arrayIDs()[place.index];
}

// As `callafp` runs the row: the array's row pushes its result, which is
// popped. The arrays are the new object's own, which nothing could have let
// go since they were made: copies let go of other objects only. Out of
// line: most bodies only copy.
[[gnu::noinline]] void ConstructorBody::clear(Interpreter *interpreter, UserClass::Object *const *parts,
                                              const Step &step, VariableStack &stack) {
    const int id = arrayID(parts, step.target);
    interpreter->getUserArray(id)->runFunction(id, step.source.index, stack);
    stack.pop();
}

bool ConstructorBody::run(Interpreter *interpreter, UserClass::Object *object, ExecutionContext *context) const {
    // The parts the steps write, found before the first step: a part of
    // its own block (none in a new object's chain) has no link to follow.
    Variable *bases[MAX_PARTS + 1];
    UserClass::Object *parts[MAX_PARTS];
    bases[0] = interpreter->nameSpaceVariables[localScope];
    UserClass::Object *part = object;
    for (int k = 0; k < reach; k++) {
        if (k > 0 && !(part = part->liveBase())) return false;
        parts[k] = part;
        bases[1 + k] = part->members();
    }
    VariableStack &stack = *context->stack;
    const BodyLevel level;
    for (const Step &step : steps) {
        // Taken by the copies alone: a clear's place names an array of a
        // part, whose members may be none.
        const auto member = [&bases, &step]() -> Variable & { return bases[step.target.base][step.target.index]; };
        switch (step.kind) {
            case MOVE: {
                Variable &argument = stack.pop();
                if (MachineActivation::movable(argument))
                    MachineActivation::copyNumber(member(), argument, interpreter);
                else
                    MachineActivation::moveOver(member(), argument, interpreter);
                break;
            }
            case POP:
                MachineActivation::copyValue(member(), stack.pop(), interpreter);
                break;
            case TOP:
                MachineActivation::copyValue(member(), stack.top(), interpreter);
                break;
            case COPY:
                MachineActivation::copyValue(member(), bases[step.source.base][step.source.index], interpreter);
                break;
            case CONSTANT:
                MachineActivation::copyNumber(member(), interpreter->constants[step.source.index], interpreter);
                break;
            case CLEAR:
                clear(interpreter, parts, step, stack);
                break;
        }
    }
    // As `ret0` ends the run's first level.
    MachineActivation::releaseAboveTop(interpreter, stack);
    if (Machine::pendingLevel >= 0) [[unlikely]]
        Machine::releasePending(context);
    return true;
}

}  // namespace Orvanel

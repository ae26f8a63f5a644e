// Constructor bodies of parameter and constant copies into members, read
// from the code and run as their operations' handlers run them.
#include "script/runtime/ConstructorBody.h"

#include "script/runtime/ExecutionContext.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Machine.h"
#include "script/runtime/MachineActivation.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/UserClassInline.h"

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
    UserClass *level = record;
    for (int part = 0; level && part < MAX_PARTS; part++, level = level->getBase()) {
        const NameSpace *levelScope = UserClassScopes::bodyScope(level);
        if (!levelScope || levelScope->id != scope) continue;
        if (level->interpreter != record->interpreter || !UserClassScopes::installable(levelScope, level->interpreter) ||
            index >= level->memberVariables.size())
            return false;
        place = Place{1 + part, index};
        if (part + 1 > reach) reach = part + 1;
        return true;
    }
    return false;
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
    }
    else
        steps.clear();
    return ready;
}

bool ConstructorBody::run(Interpreter *interpreter, UserClass::Object *object, ExecutionContext *context) const {
    // The parts the steps write, found before the first step: a part of
    // its own block (none in a new object's chain) has no link to follow.
    Variable *bases[MAX_PARTS + 1];
    bases[0] = interpreter->nameSpaceVariables[localScope];
    UserClass::Object *part = object;
    for (int k = 0; k < reach; k++) {
        if (k > 0 && !(part = part->liveBase())) return false;
        bases[1 + k] = part->members();
    }
    VariableStack &stack = *context->stack;
    const BodyLevel level;
    for (const Step &step : steps) {
        Variable &target = bases[step.target.base][step.target.index];
        switch (step.kind) {
            case MOVE: {
                Variable &argument = stack.pop();
                if (MachineActivation::movable(argument))
                    MachineActivation::copyNumber(target, argument, interpreter);
                else
                    MachineActivation::moveOver(target, argument, interpreter);
                break;
            }
            case POP:
                MachineActivation::copyValue(target, stack.pop(), interpreter);
                break;
            case TOP:
                MachineActivation::copyValue(target, stack.top(), interpreter);
                break;
            case COPY:
                MachineActivation::copyValue(target, bases[step.source.base][step.source.index], interpreter);
                break;
            case CONSTANT:
                MachineActivation::copyNumber(target, interpreter->constants[step.source.index], interpreter);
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

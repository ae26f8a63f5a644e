// Checks of restored code (see CodeCheck.h).
#include "script/runtime/CodeCheck.h"

#include "core/StringFormat.h"
#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/UserThread.h"
#include "script/values/UserArray.h"

namespace Orvanel {

namespace {

// The longest argument list any call site passes.
constexpr int MAX_CALL_ARGUMENTS = 255;

class Checker {
public:
    Checker(Interpreter *interpreter, const Vector<uint8_t> &starts)
        : interpreter(interpreter), starts(starts), size(interpreter->code.size()) {}

    // An address execution may go to: an instruction start.
    bool target(int address) const { return address >= 0 && address < size && starts[address]; }
    // A stored entry address: -1 (not defined) or an instruction start.
    bool entry(int address) const { return address == -1 || target(address); }
    // A stored end address: -1 or at most the code's end.
    bool end(int address) const { return address >= -1 && address <= size; }

    NameSpace *scope(int id) const {
        if (id < 0 || id >= interpreter->nameSpaces.size()) return nullptr;
        return interpreter->nameSpaces[id];
    }
    NameSpace *symbolScope(int symbol) const { return symbol < 0 ? nullptr : scope(NameSpace::scopeOf(symbol)); }
    bool variable(int symbol) const {
        NameSpace *s = symbolScope(symbol);
        return s && NameSpace::indexOf(symbol) < s->variables.size();
    }
    bool array(int symbol) const {
        NameSpace *s = symbolScope(symbol);
        return s && NameSpace::indexOf(symbol) < s->arrays.size();
    }
    bool function(int symbol) const {
        NameSpace *s = symbolScope(symbol);
        return s && NameSpace::indexOf(symbol) < s->functions.size();
    }
    bool userClass(int symbol) const {
        NameSpace *s = symbolScope(symbol);
        return s && NameSpace::indexOf(symbol) < s->classes.size();
    }
    bool member(int symbol) const {
        NameSpace *s = symbolScope(symbol);
        const int index = NameSpace::indexOf(symbol);
        return s && (index < s->variables.size() || index < s->arrays.size());
    }
    bool externClass(int index) const { return index >= 0 && index < interpreter->externClasses.size(); }

    bool operand(OperandKind kind, int value) const {
        switch (kind) {
            case OPERAND_VARIABLE: return variable(value);
            case OPERAND_STEP: return value == -1 || variable(value);
            case OPERAND_ARRAY: return array(value);
            case OPERAND_CONSTANT: return value >= 0 && value < interpreter->constants.size();
            case OPERAND_ADDRESS: return target(value);
            case OPERAND_EXTERN_VARIABLE: return value >= 0 && value < interpreter->externVariables.size();
            case OPERAND_EXTERN_FUNCTION: return value >= 0 && value < interpreter->externFunctions.size();
            case OPERAND_EXTERN_CLASS: return externClass(value);
            case OPERAND_USER_CLASS: return userClass(value);
            case OPERAND_CLASS: return value == -1 || (value < -1 ? externClass(~value) : userClass(value));
            case OPERAND_MEMBER: return member(value);
            case OPERAND_FUNCTION: return function(value);
            case OPERAND_SCOPE: return scope(value) != nullptr;
            case OPERAND_ARGUMENTS: return value >= -1 && value <= MAX_CALL_ARGUMENTS;
            case OPERAND_ARRAY_METHOD: return value >= 0 && value < UserArray::NUM_FUNCTIONS;
            case OPERAND_TYPE_TAG: return value >= -1 && value < Variable::NUM_TYPES;
            default: return true;
        }
    }

    // The first problem of the stored addresses and ids, null when none.
    const char *tables() const {
        for (NameSpace *s : interpreter->nameSpaces) {
            if (!s) continue;
            for (const NameSpace::FunctionEntry &f : s->functions)
                if (!entry(f.start) || !end(f.end)) return "function address";
            for (const NameSpace::ClassEntry &c : s->classes)
                if (!entry(c.start) || !end(c.end)) return "class address";
            for (int address : s->functionAddresses)
                if (!entry(address)) return "function table address";
            for (const auto &c : s->cases)
                if (!target(c.value)) return "case address";
        }
        const int numClasses = interpreter->userClasses.size();
        for (UserClass *c : interpreter->userClasses) {
            if (!c) continue;
            for (int address : c->functionAddresses)
                if (!entry(address)) return "class function address";
            for (int address : c->operators)
                if (!entry(address)) return "operator address";
            for (const UserClass::Object *object : c->objects)
                for (int i = 0; object && i < c->functionAddresses.size(); i++)
                    if (!entry(object->functions()[i])) return "object function address";
            // A virtual call runs the override in place of the function it
            // names, by its symbol id alone.
            for (const auto &override : c->overrides)
                if (!function(override.value)) return "override function";
            // The base chain must end: a cycle would recurse without bound.
            UserClass *base = c;
            for (int steps = 0; base; steps++) {
                if (steps > numClasses) return "base class cycle";
                base = base->getBase();
            }
        }
        for (UserThread *t : interpreter->userThreads)
            if (t && !entry(t->address)) return "thread address";
        for (const auto &label : interpreter->labels)
            if (!target(label.value)) return "label address";
        for (const auto &cached : interpreter->functionCache) {
            const int id = cached.value;
            if (id > 0 ? !function(id - 1) : (id == 0 || ~id >= interpreter->externFunctions.size()))
                return "cached function";
        }
        for (const Interpreter::ExpressionEntry &e : interpreter->expressions) {
            if (!entry(e.begin) || !end(e.end)) return "expression address";
            if (e.constant < -1 || e.constant >= interpreter->constants.size()) return "expression constant";
            if (e.scope != -1 && !scope(e.scope)) return "expression scope";
        }
        // Wait chains hold addresses, thread indices and -1 separators.
        const int limit = size > interpreter->userThreads.size() ? size : interpreter->userThreads.size();
        for (int value : interpreter->waits)
            if (value < -1 || value >= limit) return "wait entry";
        return nullptr;
    }

private:
    Interpreter *interpreter;
    const Vector<uint8_t> &starts;
    int size;
};

// A fused loop step runs the loop's test that the optimiser left in front
// of the body, and leaves the loop through the jmp after that test, without
// looking at either: they must be the test it was made from, on the same
// counter and bound and branching to the body, and the jmp to the
// instruction after the step. (The other handlers that run their
// neighbours along test each neighbour's operation word first, and every
// instruction that does not end the code has one after it.) The body is an
// instruction start already.
bool fusedStepFits(const Vector<int> &code, const Vector<uint8_t> &starts, int position) {
    const int test = fusedStepTest(code[position]);
    if (test < 0) return true;
    const int body = code[position + 3];
    const int at = body - FUSED_TEST_WORDS;
    return at >= 0 && starts[at] && code[at] == test && code[at + 1] == code[position + 1] &&
           code[at + 2] == code[position + 2] && code[at + 3] == body && code[at + 4] == OP_JMP &&
           code[at + 5] == position + instructionSize(code[position]);
}

}  // namespace

StringStack<256> CodeCheck::walk(const Vector<int> &code, Vector<uint8_t> &starts) {
    StringStack<256> problem;
    const int size = code.size();
    starts.resize(size);
    for (uint8_t &start : starts) start = 0;
    int position = 0;
    while (position < size) {
        const int op = opcodeOf(code[position]);
        // The machine dispatches on the low byte; other bits mean damage.
        if (!isOpcode(op) || code[position] != op) {
            problem.printf("unknown operation %d at %d", code[position], position);
            return problem;
        }
        if (position + instructionSize(op) > size) {
            problem.printf("%s at %d runs past the end", opcodeName(op), position);
            return problem;
        }
        starts[position] = 1;
        position += instructionSize(op);
    }
    // Execution falls through from the last instruction: it must leave.
    int last = -1;
    for (int i = 0; i < size; i++)
        if (starts[i]) last = i;
    if (last != -1) {
        const OpcodeFlow flow = opcodeFlow(opcodeOf(code[last]));
        if (flow != FLOW_RETURN && flow != FLOW_JUMP) problem.printf("%s at %d ends the code", opcodeName(code[last]), last);
    }
    return problem;
}

StringStack<256> CodeCheck::check(Interpreter *interpreter) {
    Vector<uint8_t> starts;
    StringStack<256> problem = walk(interpreter->code, starts);
    if (problem.size()) return problem;
    Checker checker(interpreter, starts);
    const Vector<int> &code = interpreter->code;
    for (int position = 0; position < code.size(); position++) {
        if (!starts[position]) continue;
        const int op = code[position];
        for (int i = 0; i < operandCount(op); i++) {
            const int value = code[position + 1 + i];
            if (!checker.operand(operandKind(op, i), value)) {
                problem.printf("%s at %d has a bad operand %d", opcodeName(op), position, value);
                return problem;
            }
        }
        if (!fusedStepFits(code, starts, position)) {
            problem.printf("%s at %d has no matching loop test", opcodeName(op), position);
            return problem;
        }
    }
    if (const char *what = checker.tables()) problem.printf("bad %s", what);
    return problem;
}

}  // namespace Orvanel

// The values a function writes before it reads them, worked out on its code
// once per call layout (MachineActivation::fillLayout).
#include "script/runtime/FreshValues.h"

#include <cstdint>
#include <vector>

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"

namespace Orvanel {
namespace FreshValues {

namespace {

// Whether operand k of op only writes its variable: the pops into
// variables, and the first operand of the copies into one (`setvar` copies
// the top). Every other operand that names a variable counts as reading
// it, which can only make fewer values fresh.
bool writesOnly(int op, int k) {
    if (op == OP_POPVAR || op == OP_POPVARVAR) return true;
    return k == 0 && (op == OP_SETVAR || op == OP_SETVARVAR || op == OP_SETVARCONST);
}

bool namesVariable(OperandKind kind) { return kind == OPERAND_VARIABLE || kind == OPERAND_STEP; }

// A must-analysis over the code: at each instruction, the values that every
// path to it from the entry has written. A path meeting an instruction
// with fewer written values takes it again with their intersection.
class Walk {
public:
    Walk(const Interpreter *interpreter, Variable *const *values, int count)
        : code(interpreter->code.get()),
          size(interpreter->code.size()),
          tables(interpreter->nameSpaceVariables.get()),
          numTables(interpreter->nameSpaceVariables.size()),
          values(values),
          count(count),
          written(static_cast<size_t>(size), 0),
          reached(static_cast<size_t>(size), 0) {}

    // Answers the fresh values, or 0 where the code cannot be followed.
    uint32_t run(int address) {
        if (!reach(address, 0)) return 0;
        while (!work.empty()) {
            const int at = work.back();
            work.pop_back();
            if (!step(at)) return 0;
        }
        if (!scanOthers()) return 0;
        const uint32_t all = count == MAX_VALUES ? ~0u : (1u << count) - 1;
        return all & ~readFirst;
    }

private:
    // The bit of the plan value that variable operand id names, 0 for none
    // (another variable, or a step operand of one).
    uint32_t bitOf(int id) const {
        if (id < 0) return 0;
        const uint32_t word = static_cast<uint32_t>(id);
        const uint32_t scope = word & NameSpace::SCOPE_MASK;
        if (scope >= static_cast<uint32_t>(numTables) || !tables[scope]) return 0;
        const Variable *variable = tables[scope] + (word >> NameSpace::SCOPE_BITS);
        for (int i = 0; i < count; i++)
            if (values[i] == variable) return 1u << i;
        return 0;
    }

    // The instruction at address met with the values written so far; false
    // where it lies outside the code.
    bool reach(int address, uint32_t state) {
        if (address < 0 || address >= size) return false;
        uint8_t &seen = reached[address];
        uint32_t &known = written[address];
        if (!seen) {
            seen = 1;
            known = state;
        } else if ((known & state) != known) {
            known &= state;
        } else {
            return true;
        }
        work.push_back(address);
        return true;
    }

    // One instruction: its reads and writes, then every place it may go on
    // at. An address operand of any operation is followed (a handler that
    // an error or a call-return takes later starts no sooner than here).
    bool step(int at) {
        const int next = nextInstruction(code, size, at);
        if (next < 0) return false;
        const int op = opcodeOf(code[at]);
        const OpcodeFlow flow = opcodeFlow(op);
        if (flow == FLOW_SWITCH || flow == FLOW_LABEL || op == OP_BREAKPOINT) return false;
        uint32_t state = written[at];
        const int operands = operandCount(op);
        // Reads first: `setvarvar v, v` reads v before it writes it.
        uint32_t writes = 0;
        for (int k = 0; k < operands; k++) {
            if (!namesVariable(operandKind(op, k))) continue;
            const uint32_t bit = bitOf(code[at + 1 + k]);
            if (writesOnly(op, k))
                writes |= bit;
            else
                readFirst |= bit & ~state;
        }
        state |= writes;
        for (int k = 0; k < operands; k++)
            if (operandKind(op, k) == OPERAND_ADDRESS && !reach(code[at + 1 + k], state)) return false;
        // A fused loop step runs the loop's test, and leaves through the
        // jump after it: both lie right before the body it names.
        if (fusedStepTest(op) >= 0) {
            for (int k = 0; k < operands; k++)
                if (operandKind(op, k) == OPERAND_ADDRESS && !reach(code[at + 1 + k] - FUSED_TEST_WORDS, state))
                    return false;
        }
        if (flow == FLOW_JUMP || flow == FLOW_RETURN) return true;
        return next < size ? reach(next, state) : false;
    }

    // Code off the function's paths (a thread's or a nested function's
    // body, say) that names a value makes it no fresh one.
    bool scanOthers() {
        for (int at = 0; at < size;) {
            const int next = nextInstruction(code, size, at);
            if (next < 0) return false;
            if (!reached[at]) {
                const int op = opcodeOf(code[at]);
                for (int k = 0; k < operandCount(op); k++)
                    if (namesVariable(operandKind(op, k))) readFirst |= bitOf(code[at + 1 + k]);
            }
            at = next;
        }
        return true;
    }

    const int *code;
    int size;
    Variable *const *tables;
    int numTables;
    Variable *const *values;
    int count;
    uint32_t readFirst = 0;
    std::vector<uint32_t> written;
    std::vector<uint8_t> reached;
    std::vector<int> work;
};

// The answers of the last walks, by plan and entry, for the tree version
// they hold for: a layout worked out again for each call (one whose calls
// alternate between two entries) walks the code once. Per thread, as the
// layouts are.
struct Remembered {
    const Interpreter *interpreter = nullptr;
    Variable *const *values = nullptr;
    int address = -1;
    int count = 0;
    uint32_t generation = 0;
    uint32_t fresh = 0;
    int walks = 0;
};
constexpr int REMEMBERED = 64;
// Text compiled while the script runs changes the tree version, and each
// walk covers the whole code: a function whose calls keep meeting new code
// (an Expression built in a recursive function) would walk it on every
// call. After this many walks for one entry it stays without fresh values.
constexpr int MAX_WALKS = 4;
thread_local Remembered remembered[REMEMBERED];

}  // namespace

uint32_t find(const Interpreter *interpreter, int address, Variable *const *values, int count) {
    if (count > MAX_VALUES) count = MAX_VALUES;
    if (!interpreter || count <= 0 || address < 0) return 0;
    const uint32_t generation = NameSpace::treeVersion();
    Remembered &slot = remembered[(reinterpret_cast<uintptr_t>(interpreter) / sizeof(void *) + address) % REMEMBERED];
    // The entry's walks are counted by its address: its plan's values may
    // be made anew with the tree.
    const bool sameEntry = slot.interpreter == interpreter && slot.address == address;
    if (sameEntry && slot.values == values && slot.count == count && slot.generation == generation)
        return slot.fresh;
    const int walks = sameEntry ? slot.walks + 1 : 1;
    const uint32_t fresh = walks > MAX_WALKS ? 0 : Walk(interpreter, values, count).run(address);
    slot = Remembered{interpreter, values, address, count, generation, fresh, walks};
    return fresh;
}

}  // namespace FreshValues
}  // namespace Orvanel

#include "script/runtime/Opcodes.h"

#include <cstring>

namespace Orvanel {

// Every operation with an argument-count operand consumes that many values
// besides its fixed effect; -1 stands for the one array that carries them.
int instructionStackDelta(const int *code) {
    const int op = opcodeOf(code[0]);
    if (!isOpcode(op)) return STACK_DELTA_VARIES;
    const int delta = opcodeStackDelta(op);
    if (delta == STACK_DELTA_VARIES) return delta;
    for (int i = 0; i < operandCount(op); i++) {
        if (operandKind(op, i) != OPERAND_ARGUMENTS) continue;
        const int count = code[1 + i];
        if (count < -1) return STACK_DELTA_VARIES;
        return delta - (count == -1 ? 1 : count);
    }
    return delta;
}

// Widened to 64 bits so that an address near the int limit cannot wrap
// past size.
int nextInstruction(const int *code, int size, int address) {
    if (address < 0 || address >= size) return -1;
    const int op = opcodeOf(code[address]);
    if (!isOpcode(op)) return -1;
    const int64_t next = static_cast<int64_t>(address) + instructionSize(op);
    return next <= size ? static_cast<int>(next) : -1;
}

int findOpcode(const char *name) {
    for (int op = 0; op < NUM_OPCODES; op++) {
        if (strcmp(opcodeName(op), name) == 0) return op;
    }
    return -1;
}

}  // namespace Orvanel

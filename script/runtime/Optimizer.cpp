// The optimizer's iterations, the jump-target analysis and the removal of
// `nop` words with the relocation of every code address.
#include "script/runtime/Optimizer.h"

#include "script/compiler/NameSpace.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/runtime/UserClass.h"

namespace Orvanel {

const char *const Optimizer::PURE_FUNCTIONS[NUM_PURE_FUNCTIONS] = {
    "int", "long", "float", "double", "vec2", "vec3", "vec4", "dvec2", "dvec3", "dvec4", "ivec2", "ivec3",
    "ivec4", "mat4", "dmat4", "quat", "string", "typeid", "typeof", "typeinfo", "classid", "functionid",
    "as_int", "as_float", "strlen", "lower", "upper", "trim", "replace", "sign", "ceil", "floor", "frac",
    "sqrt", "rcp", "rsqrt", "exp", "log", "log10", "sin", "cos", "tan", "asin", "acos", "atan", "atan2",
    "pow", "abs", "min", "max", "clamp", "saturate", "lerp", "compare", "length", "length2", "normalize",
    "normalize3", "dot", "dot3", "cross", "reflect", "orthonormalize", "rotation", "transpose", "transpose3",
    "inverse", "inverse4", "translate", "rotate", "rotateX", "rotateY", "rotateZ", "scale", "ortho", "frustum",
    "perspective", "setTo", "lookAt", "obliqueProjection", "symmetryProjection"};

void Optimizer::JumpTargets::reset(int first, int end) {
    begin = first;
    flags.clear();
    flags.resize(end >= first ? end - first + 1 : 0);
    for (uint8_t &flag : flags) flag = 0;
}

void Optimizer::JumpTargets::add(int address) {
    if (address >= begin && address - begin < flags.size()) flags[address - begin] = 1;
}

Optimizer::Optimizer(Interpreter *owner) : interpreter(owner) {}

Optimizer::~Optimizer() {}

int Optimizer::addressOperand(int op) {
    if (!isOpcode(op)) return -1;
    for (int i = 0; i < operandCount(op); i++)
        if (operandKind(op, i) == OPERAND_ADDRESS) return i;
    return -1;
}

int Optimizer::instructionAt(int q) const {
    const Vector<int> &code = interpreter->code;
    if (q < 0 || q >= code.size()) return 0;
    const int op = opcodeOf(code[q]);
    if (!isOpcode(op)) return 0;
    const int size = instructionSize(op);
    return q + size <= code.size() ? size : 0;
}

void Optimizer::clearWords(int from, int to) {
    for (int i = from; i < to; i++) interpreter->code[i] = OP_NOP;
}

// Four fixed iterations: a merge made in one becomes the neighbour of a rule
// in the next, so longer sequences fuse step by step.
void Optimizer::optimize(int start) {
    if (start < 0 || start >= interpreter->code.size()) return;
    // Code is rewritten in place: what was read from it is read again (the
    // class caches, and the call layouts, which read the functions' entries
    // and hold while the scope trees stay as they are).
    UserClass::classesChanged();
    NameSpace::treeChanged();
    Set<String> names;
    for (const char *name : PURE_FUNCTIONS) names.append(String(name));
    JumpTargets targets;
    Vector<int> map;
    for (int iteration = 0; iteration < NUM_ITERATIONS; iteration++) {
        find_targets(start, targets);
        optimize_math(start, names, targets);
        optimize_opcodes(start, iteration, targets);
        if (iteration == NUM_ITERATIONS - 1) optimize_functions(start);
        remove_nops(start, map);
    }
    UserClass::classesChanged();
    NameSpace::treeChanged();
}

// Every address a branch, a switch case or a label can reach. Function
// entries are not targets: calls enter at a function's first instruction,
// and no rule merges across the previous function's last one into it.
void Optimizer::find_targets(int start, JumpTargets &targets) {
    const Vector<int> &code = interpreter->code;
    targets.reset(start, code.size());
    for (int q = start, size; (size = instructionAt(q)) != 0; q += size) {
        const int op = opcodeOf(code[q]);
        const int operand = addressOperand(op);
        if (operand >= 0) targets.add(code[q + 1 + operand]);
        if (op != OP_SWITCH) continue;
        const int scope = code[q + 1];
        if (scope < 0 || scope >= interpreter->nameSpaces.size() || !interpreter->nameSpaces[scope]) continue;
        for (auto &entry : interpreter->nameSpaces[scope]->cases) targets.add(entry.value);
    }
    for (auto &label : interpreter->labels) targets.add(label.value);
}

namespace {

// An address of the old code [start, end) moves down by the nop words
// before it; anything else (finished code, the old end) stays.
struct Relocation {
    int start;
    int end;
    const Vector<int> &map;
    int operator()(int address) const {
        return address >= start && address < end ? address - map[address - start] : address;
    }
};

}  // namespace

void Optimizer::remove_nops(int start, Vector<int> &map) {
    Vector<int> &code = interpreter->code;
    const int n = code.size();
    if (start < 0 || start >= n) return;
    // Every word of an instruction gets the instruction's count, so a stray
    // address inside one still relocates within the map.
    map.resize(n - start);
    int nops = 0;
    int q = start;
    for (int size; (size = instructionAt(q)) != 0; q += size) {
        for (int i = 0; i < size; i++) map[q - start + i] = nops;
        if (opcodeOf(code[q]) == OP_NOP) nops++;
    }
    for (int i = q; i < n; i++) map[i - start] = nops;  // words no walk reaches stay as they are
    if (nops == 0) return;

    const Relocation relocate{start, n, map};
    int write = start;
    int read = start;
    for (int size; (size = instructionAt(read)) != 0; read += size) {
        const int op = opcodeOf(code[read]);
        if (op == OP_NOP) continue;
        const int operand = addressOperand(op);
        for (int i = 0; i < size; i++) code[write + i] = code[read + i];
        if (operand >= 0) code[write + 1 + operand] = relocate(code[write + 1 + operand]);
        write += size;
    }
    while (read < n) code[write++] = code[read++];
    code.resize(write);

    for (NameSpace *scope : interpreter->nameSpaces) {
        if (!scope) continue;
        for (auto &entry : scope->cases) entry.value = relocate(entry.value);
        for (NameSpace::FunctionEntry &function : scope->functions) {
            function.start = relocate(function.start);
            function.end = relocate(function.end);
        }
        for (NameSpace::ClassEntry &entry : scope->classes) {
            entry.start = relocate(entry.start);
            entry.end = relocate(entry.end);
        }
        for (int &address : scope->functionAddresses) address = relocate(address);
    }
    for (auto &label : interpreter->labels) label.value = relocate(label.value);
    // Classes finished before this code was optimised keep copies of their
    // scope's addresses; they move with it.
    for (UserClass *userClass : interpreter->userClasses) {
        if (!userClass) continue;
        for (int &address : userClass->functionAddresses) address = relocate(address);
        userClass->functionTables.changed();
        for (int &address : userClass->operators) address = relocate(address);
    }
}

}  // namespace Orvanel

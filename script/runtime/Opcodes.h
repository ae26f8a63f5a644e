#pragma once
// The instruction set of the script machine, shared by the compiler, the
// optimizer, the machine and every tool that reads code.
//
// Compiled code is one vector of 32-bit words addressed by index. An
// instruction is an operation word (the operation number in bits 0 to 7; the
// compiler writes the bare number) followed by a fixed number of operand
// words, so the next instruction starts 1 + count words later.
//
// Every fact about an operation (number, name, operand kinds, stack effect,
// control flow) is written once, in ORVANEL_OPCODES below; the enum, the
// 205-byte operand-count table and the name table are generated from it.
#include <array>
#include <cstdint>

namespace Orvanel {

// What an operand word means; the comment gives the operand's letter in the
// operation table (N and U cover several kinds).
enum OperandKind : uint8_t {
    OPERAND_VARIABLE,         // V: variable symbol id (index << 18 | scope id)
    OPERAND_STEP,             // V: step variable symbol id, -1 for a step of one
    OPERAND_ARRAY,            // A: array symbol id
    OPERAND_CONSTANT,         // K: index into the constant pool
    OPERAND_ADDRESS,          // C: code address
    OPERAND_EXTERN_VARIABLE,  // E: index into the extern variables
    OPERAND_EXTERN_FUNCTION,  // F: index into the extern functions
    OPERAND_EXTERN_CLASS,     // X: index into the extern classes
    OPERAND_USER_CLASS,       // U: user class symbol id
    OPERAND_CLASS,            // U: user class id or ~extern class index, by the type tag before it
    OPERAND_MEMBER,           // M: member variable or array symbol id (its index part counts)
    OPERAND_FUNCTION,         // G: function symbol id
    OPERAND_SCOPE,            // S: index into the scope table
    OPERAND_ARGUMENTS,        // N: argument count, -1 when one array holds the arguments
    OPERAND_SWIZZLE,          // N: swizzle code
    OPERAND_ARRAY_METHOD,     // N: array method number
    OPERAND_CONSTRUCTOR,      // N: constructor index of an extern class
    OPERAND_EXTERN_METHOD,    // N: function index of an extern class
    OPERAND_TYPE_TAG,         // N: value type tag
    OPERAND_INVALID,
};

// Where execution goes after an operation.
enum OpcodeFlow : uint8_t {
    FLOW_NEXT,     // the next instruction
    FLOW_BRANCH,   // its address operand or the next instruction
    FLOW_JUMP,     // always its address operand
    FLOW_CALL,     // calls the code at its address operand, then the next instruction
    FLOW_SWITCH,   // a case address of the scope's case map, else its address operand
    FLOW_LABEL,    // the label whose name it pops
    FLOW_RETURN,   // leaves the current call frame
    FLOW_SUSPEND,  // leaves the run; the saved chain resumes at the next instruction
};

// The stack effect of an operation whose callee decides how many values it
// takes (script functions, adapters, array methods, code blocks).
constexpr int STACK_DELTA_VARIES = -128;

// X(ENUM, name, operand letters, stack delta, flow), in operation-number order.
//
// Operand letters: V variable, v step variable or -1, A array, K constant,
// C code address, E extern variable, F extern function, X extern class,
// U user class, u user or extern class of the type test, M member, G function,
// S scope, n argument count, w swizzle code, m array method, c constructor,
// f extern class function, t type tag.
//
// The last eight are the optimiser's: `incjltvv i, n, L` is a loop's step
// `incvar i; jmp T` whose test at T is `jltvv i, n, L; jmp E`, with L at
// T + 6 and E right after the step: i is stepped, and the loop goes on at L
// while i < n, else at E. Likewise incjle for `<=` after incvar, and decjgt
// and decjge for `>` and `>=` after decvar; the c forms test a constant.
//
// Stack delta: the change of the VM stack of the running level. An operation
// with an argument-count operand also consumes that many values (one array
// for -1). A return counts the value it hands to the caller as gone: ret
// and yield take the top, ret0 and retc push theirs and hand it over.
#define ORVANEL_OPCODES(X)                                             \
    X(NOP, "nop", "", 0, FLOW_NEXT)                                    \
    X(SETSCRATCH0, "setscratch0", "", 0, FLOW_NEXT)                    \
    X(SETVAR, "setvar", "V", 0, FLOW_NEXT)                             \
    X(SETVARVAR, "setvarvar", "VV", 0, FLOW_NEXT)                      \
    X(SETVARCONST, "setvarconst", "VK", 0, FLOW_NEXT)                  \
    X(SETVAREXTERN, "setvarextern", "VE", 0, FLOW_NEXT)                \
    X(GETARRAY, "getarray", "VA", -1, FLOW_NEXT)                       \
    X(GETARRAYVAR, "getarrayvar", "VAV", 0, FLOW_NEXT)                 \
    X(GETARRAYCONST, "getarrayconst", "VAK", 0, FLOW_NEXT)             \
    X(SETARRAYCONSTVAR, "setarrayconstvar", "AKV", 0, FLOW_NEXT)       \
    X(SETARRAYCONSTCONST, "setarrayconstconst", "AKK", 0, FLOW_NEXT)   \
    X(PUSHSCRATCH0, "pushscratch0", "", 1, FLOW_NEXT)                  \
    X(PUSHSCRATCH1, "pushscratch1", "", 1, FLOW_NEXT)                  \
    X(PUSHSCRATCH2, "pushscratch2", "", 1, FLOW_NEXT)                  \
    X(PUSHVAR, "pushvar", "V", 1, FLOW_NEXT)                           \
    X(PUSHCONST, "pushconst", "K", 1, FLOW_NEXT)                       \
    X(PUSHVARVAR, "pushvarvar", "VV", 2, FLOW_NEXT)                    \
    X(PUSHCONSTCONST, "pushconstconst", "KK", 2, FLOW_NEXT)            \
    X(VARELEMENT, "varelement", "V", 0, FLOW_NEXT)                     \
    X(PUSHVARSWIZZLE, "pushvarswizzle", "Vw", 1, FLOW_NEXT)            \
    X(PUSHEXTERN, "pushextern", "E", 1, FLOW_NEXT)                     \
    X(PUSHEXTERNELEMENT, "pushexternelement", "E", 0, FLOW_NEXT)       \
    X(PUSHEXTERNSWIZZLE, "pushexternswizzle", "Ew", 1, FLOW_NEXT)      \
    X(PUSHARRAYID, "pusharrayid", "A", 1, FLOW_NEXT)                   \
    X(ARRAYGET, "arrayget", "A", 0, FLOW_NEXT)                         \
    X(PUSHARRAYVAR, "pusharrayvar", "AV", 1, FLOW_NEXT)                \
    X(PUSHARRAYCONST, "pusharrayconst", "AK", 1, FLOW_NEXT)            \
    X(PUSHARRAYELEMENT, "pusharrayelement", "A", -1, FLOW_NEXT)        \
    X(PUSHARRAYSWIZZLE, "pusharrayswizzle", "Aw", 0, FLOW_NEXT)        \
    X(ENTEROBJECT, "enterobject", "U", 0, FLOW_NEXT)                   \
    X(PUSHMEMBER, "pushmember", "UM", 0, FLOW_NEXT)                    \
    X(PUSHMEMBERELEMENT, "pushmemberelement", "UM", -1, FLOW_NEXT)     \
    X(PUSHMEMBERSWIZZLE, "pushmemberswizzle", "UMw", 0, FLOW_NEXT)     \
    X(PUSHMEMBERARRAY, "pushmemberarray", "UM", -1, FLOW_NEXT)         \
    X(PUSHTHIS, "pushthis", "U", 1, FLOW_NEXT)                         \
    X(POP, "pop", "", -1, FLOW_NEXT)                                   \
    X(POPSCRATCH1, "popscratch1", "", -1, FLOW_NEXT)                   \
    X(POPSCRATCH2, "popscratch2", "", -1, FLOW_NEXT)                   \
    X(POPVAR, "popvar", "V", -1, FLOW_NEXT)                            \
    X(POPVARVAR, "popvarvar", "VV", -2, FLOW_NEXT)                     \
    X(POPVARELEMENT, "popvarelement", "V", -2, FLOW_NEXT)              \
    X(POPVARSWIZZLE, "popvarswizzle", "Vw", -1, FLOW_NEXT)             \
    X(POPARRAYID, "poparrayid", "A", -1, FLOW_NEXT)                    \
    X(ARRAYSET, "arrayset", "A", -2, FLOW_NEXT)                        \
    X(POPARRAYVAR, "poparrayvar", "AV", -1, FLOW_NEXT)                 \
    X(POPARRAYCONST, "poparrayconst", "AK", -1, FLOW_NEXT)             \
    X(POPARRAYELEMENT, "poparrayelement", "A", -3, FLOW_NEXT)          \
    X(POPARRAYSWIZZLE, "poparrayswizzle", "Aw", -2, FLOW_NEXT)         \
    X(LEAVEOBJECT, "leaveobject", "U", -1, FLOW_NEXT)                  \
    X(LEAVEOBJECTKEEP, "leaveobjectkeep", "U", -1, FLOW_NEXT)          \
    X(LEAVEOBJECTDROP, "leaveobjectdrop", "U", -2, FLOW_NEXT)          \
    X(CALLADDR, "calladdr", "C", STACK_DELTA_VARIES, FLOW_CALL)        \
    X(CALLF, "callf", "G", STACK_DELTA_VARIES, FLOW_NEXT)              \
    X(CALLFD, "callfd", "Sn", 0, FLOW_NEXT)                            \
    X(CALLFT, "callft", "Sn", 0, FLOW_NEXT)                            \
    X(CALLEF, "callef", "F", STACK_DELTA_VARIES, FLOW_NEXT)            \
    X(CALLEFP, "callefp", "F", STACK_DELTA_VARIES, FLOW_NEXT)          \
    X(NEWARRAY, "newarray", "A", -1, FLOW_NEXT)                        \
    X(CALLAF, "callaf", "Am", STACK_DELTA_VARIES, FLOW_NEXT)           \
    X(CALLAFP, "callafp", "Am", STACK_DELTA_VARIES, FLOW_NEXT)         \
    X(CALLUCC, "callucc", "Un", 1, FLOW_NEXT)                          \
    X(CALLUCF, "callucf", "UGn", 1, FLOW_NEXT)                         \
    X(CALLUCFV, "callucfv", "UGn", 1, FLOW_NEXT)                       \
    X(CALLTHISV, "callthisv", "UG", STACK_DELTA_VARIES, FLOW_NEXT)     \
    X(CALLECC, "callecc", "Xc", STACK_DELTA_VARIES, FLOW_NEXT)         \
    X(CALLECF, "callecf", "Xf", STACK_DELTA_VARIES, FLOW_NEXT)         \
    X(CALLECFP, "callecfp", "Xf", STACK_DELTA_VARIES, FLOW_NEXT)       \
    X(CALLCCD, "callccd", "Sn", 0, FLOW_NEXT)                          \
    X(CALLCFD, "callcfd", "n", -1, FLOW_NEXT)                          \
    X(CALLCD, "callcd", "", -1, FLOW_NEXT)                             \
    X(NOT, "not", "", 0, FLOW_NEXT)                                    \
    X(BNOT, "bnot", "", 0, FLOW_NEXT)                                  \
    X(NEG, "neg", "", 0, FLOW_NEXT)                                    \
    X(INC, "inc", "", 0, FLOW_NEXT)                                    \
    X(DEC, "dec", "", 0, FLOW_NEXT)                                    \
    X(INCVAR, "incvar", "V", 0, FLOW_NEXT)                             \
    X(DECVAR, "decvar", "V", 0, FLOW_NEXT)                             \
    X(MUL, "mul", "", -1, FLOW_NEXT)                                   \
    X(DIV, "div", "", -1, FLOW_NEXT)                                   \
    X(MOD, "mod", "", -1, FLOW_NEXT)                                   \
    X(ADD, "add", "", -1, FLOW_NEXT)                                   \
    X(SUB, "sub", "", -1, FLOW_NEXT)                                   \
    X(MULV, "mulv", "V", 0, FLOW_NEXT)                                 \
    X(DIVV, "divv", "V", 0, FLOW_NEXT)                                 \
    X(MODV, "modv", "V", 0, FLOW_NEXT)                                 \
    X(ADDV, "addv", "V", 0, FLOW_NEXT)                                 \
    X(SUBV, "subv", "V", 0, FLOW_NEXT)                                 \
    X(MULC, "mulc", "K", 0, FLOW_NEXT)                                 \
    X(DIVC, "divc", "K", 0, FLOW_NEXT)                                 \
    X(MODC, "modc", "K", 0, FLOW_NEXT)                                 \
    X(ADDC, "addc", "K", 0, FLOW_NEXT)                                 \
    X(SUBC, "subc", "K", 0, FLOW_NEXT)                                 \
    X(MULVV, "mulvv", "VV", 1, FLOW_NEXT)                              \
    X(DIVVV, "divvv", "VV", 1, FLOW_NEXT)                              \
    X(MODVV, "modvv", "VV", 1, FLOW_NEXT)                              \
    X(ADDVV, "addvv", "VV", 1, FLOW_NEXT)                              \
    X(SUBVV, "subvv", "VV", 1, FLOW_NEXT)                              \
    X(MULVC, "mulvc", "VK", 1, FLOW_NEXT)                              \
    X(DIVVC, "divvc", "VK", 1, FLOW_NEXT)                              \
    X(MODVC, "modvc", "VK", 1, FLOW_NEXT)                              \
    X(ADDVC, "addvc", "VK", 1, FLOW_NEXT)                              \
    X(SUBVC, "subvc", "VK", 1, FLOW_NEXT)                              \
    X(MULCV, "mulcv", "KV", 1, FLOW_NEXT)                              \
    X(DIVCV, "divcv", "KV", 1, FLOW_NEXT)                              \
    X(MODCV, "modcv", "KV", 1, FLOW_NEXT)                              \
    X(ADDCV, "addcv", "KV", 1, FLOW_NEXT)                              \
    X(SUBCV, "subcv", "KV", 1, FLOW_NEXT)                              \
    X(SHL, "shl", "", -1, FLOW_NEXT)                                   \
    X(SHR, "shr", "", -1, FLOW_NEXT)                                   \
    X(SHLV, "shlv", "V", 0, FLOW_NEXT)                                 \
    X(SHRV, "shrv", "V", 0, FLOW_NEXT)                                 \
    X(SHLC, "shlc", "K", 0, FLOW_NEXT)                                 \
    X(SHRC, "shrc", "K", 0, FLOW_NEXT)                                 \
    X(BAND, "band", "", -1, FLOW_NEXT)                                 \
    X(BXOR, "bxor", "", -1, FLOW_NEXT)                                 \
    X(BOR, "bor", "", -1, FLOW_NEXT)                                   \
    X(BANDV, "bandv", "V", 0, FLOW_NEXT)                               \
    X(BXORV, "bxorv", "V", 0, FLOW_NEXT)                               \
    X(BORV, "borv", "V", 0, FLOW_NEXT)                                 \
    X(BANDC, "bandc", "K", 0, FLOW_NEXT)                               \
    X(BXORC, "bxorc", "K", 0, FLOW_NEXT)                               \
    X(BORC, "borc", "K", 0, FLOW_NEXT)                                 \
    X(BANDVV, "bandvv", "VV", 1, FLOW_NEXT)                            \
    X(BXORVV, "bxorvv", "VV", 1, FLOW_NEXT)                            \
    X(BORVV, "borvv", "VV", 1, FLOW_NEXT)                              \
    X(BANDVC, "bandvc", "VK", 1, FLOW_NEXT)                            \
    X(BXORVC, "bxorvc", "VK", 1, FLOW_NEXT)                            \
    X(BORVC, "borvc", "VK", 1, FLOW_NEXT)                              \
    X(EQ, "eq", "", -1, FLOW_NEXT)                                     \
    X(NE, "ne", "", -1, FLOW_NEXT)                                     \
    X(LE, "le", "", -1, FLOW_NEXT)                                     \
    X(GE, "ge", "", -1, FLOW_NEXT)                                     \
    X(LT, "lt", "", -1, FLOW_NEXT)                                     \
    X(GT, "gt", "", -1, FLOW_NEXT)                                     \
    X(EQV, "eqv", "V", 0, FLOW_NEXT)                                   \
    X(NEV, "nev", "V", 0, FLOW_NEXT)                                   \
    X(LEV, "lev", "V", 0, FLOW_NEXT)                                   \
    X(GEV, "gev", "V", 0, FLOW_NEXT)                                   \
    X(LTV, "ltv", "V", 0, FLOW_NEXT)                                   \
    X(GTV, "gtv", "V", 0, FLOW_NEXT)                                   \
    X(EQC, "eqc", "K", 0, FLOW_NEXT)                                   \
    X(NEC, "nec", "K", 0, FLOW_NEXT)                                   \
    X(LEC, "lec", "K", 0, FLOW_NEXT)                                   \
    X(GEC, "gec", "K", 0, FLOW_NEXT)                                   \
    X(LTC, "ltc", "K", 0, FLOW_NEXT)                                   \
    X(GTC, "gtc", "K", 0, FLOW_NEXT)                                   \
    X(JMP, "jmp", "C", 0, FLOW_JUMP)                                   \
    X(JZ, "jz", "C", -1, FLOW_BRANCH)                                  \
    X(JNZ, "jnz", "C", -1, FLOW_BRANCH)                                \
    X(JEQ, "jeq", "C", -2, FLOW_BRANCH)                                \
    X(JNE, "jne", "C", -2, FLOW_BRANCH)                                \
    X(JLE, "jle", "C", -2, FLOW_BRANCH)                                \
    X(JGE, "jge", "C", -2, FLOW_BRANCH)                                \
    X(JLT, "jlt", "C", -2, FLOW_BRANCH)                                \
    X(JGT, "jgt", "C", -2, FLOW_BRANCH)                                \
    X(JEQV, "jeqv", "VC", -1, FLOW_BRANCH)                             \
    X(JNEV, "jnev", "VC", -1, FLOW_BRANCH)                             \
    X(JLEV, "jlev", "VC", -1, FLOW_BRANCH)                             \
    X(JGEV, "jgev", "VC", -1, FLOW_BRANCH)                             \
    X(JLTV, "jltv", "VC", -1, FLOW_BRANCH)                             \
    X(JGTV, "jgtv", "VC", -1, FLOW_BRANCH)                             \
    X(JEQC, "jeqc", "KC", -1, FLOW_BRANCH)                             \
    X(JNEC, "jnec", "KC", -1, FLOW_BRANCH)                             \
    X(JLEC, "jlec", "KC", -1, FLOW_BRANCH)                             \
    X(JGEC, "jgec", "KC", -1, FLOW_BRANCH)                             \
    X(JLTC, "jltc", "KC", -1, FLOW_BRANCH)                             \
    X(JGTC, "jgtc", "KC", -1, FLOW_BRANCH)                             \
    X(JEQVV, "jeqvv", "VVC", 0, FLOW_BRANCH)                           \
    X(JNEVV, "jnevv", "VVC", 0, FLOW_BRANCH)                           \
    X(JLEVV, "jlevv", "VVC", 0, FLOW_BRANCH)                           \
    X(JGEVV, "jgevv", "VVC", 0, FLOW_BRANCH)                           \
    X(JLTVV, "jltvv", "VVC", 0, FLOW_BRANCH)                           \
    X(JGTVV, "jgtvv", "VVC", 0, FLOW_BRANCH)                           \
    X(JEQVC, "jeqvc", "VKC", 0, FLOW_BRANCH)                           \
    X(JNEVC, "jnevc", "VKC", 0, FLOW_BRANCH)                           \
    X(JLEVC, "jlevc", "VKC", 0, FLOW_BRANCH)                           \
    X(JGEVC, "jgevc", "VKC", 0, FLOW_BRANCH)                           \
    X(JLTVC, "jltvc", "VKC", 0, FLOW_BRANCH)                           \
    X(JGTVC, "jgtvc", "VKC", 0, FLOW_BRANCH)                           \
    X(GOTOD, "gotod", "", -1, FLOW_LABEL)                              \
    X(YIELD, "yield", "G", -1, FLOW_RETURN)                            \
    X(WAIT, "wait", "", 0, FLOW_SUSPEND)                               \
    X(RET, "ret", "", -1, FLOW_RETURN)                                 \
    X(RET0, "ret0", "", 0, FLOW_RETURN)                                \
    X(RETC, "retc", "K", 0, FLOW_RETURN)                               \
    X(SWITCH, "switch", "SVC", 0, FLOW_SWITCH)                         \
    X(IS, "is", "tu", 0, FLOW_NEXT)                                    \
    X(FORLOOPV, "forloopv", "VVvC", 0, FLOW_BRANCH)                    \
    X(FORLOOPC, "forloopc", "VKvC", 0, FLOW_BRANCH)                    \
    X(FOREACH, "foreach", "AVC", 0, FLOW_BRANCH)                       \
    X(FOREACHNEXT, "foreachnext", "AVC", 0, FLOW_BRANCH)               \
    X(FOREACHKEY, "foreachkey", "AVC", 0, FLOW_BRANCH)                 \
    X(FOREACHKEYNEXT, "foreachkeynext", "AVC", 0, FLOW_BRANCH)         \
    X(BREAKPOINT, "breakpoint", "S", 0, FLOW_NEXT)                     \
    X(INCJLTVV, "incjltvv", "VVC", 0, FLOW_BRANCH)                     \
    X(INCJLTVC, "incjltvc", "VKC", 0, FLOW_BRANCH)                     \
    X(INCJLEVV, "incjlevv", "VVC", 0, FLOW_BRANCH)                     \
    X(INCJLEVC, "incjlevc", "VKC", 0, FLOW_BRANCH)                     \
    X(DECJGTVV, "decjgtvv", "VVC", 0, FLOW_BRANCH)                     \
    X(DECJGTVC, "decjgtvc", "VKC", 0, FLOW_BRANCH)                     \
    X(DECJGEVV, "decjgevv", "VVC", 0, FLOW_BRANCH)                     \
    X(DECJGEVC, "decjgevc", "VKC", 0, FLOW_BRANCH)                     \
    X(STOREBEGIN, "storebegin", "U", 0, FLOW_NEXT)                     \
    X(STOREREAD, "storeread", "UV", 1, FLOW_NEXT)                      \
    X(STOREMEMBER, "storemember", "UV", -2, FLOW_NEXT)

// Operation numbers: OP_ and the operation's name in capitals.
enum Opcode : uint8_t {
#define ORVANEL_OPCODE_ENUM(id, name, operands, delta, flow) OP_##id,
    ORVANEL_OPCODES(ORVANEL_OPCODE_ENUM)
#undef ORVANEL_OPCODE_ENUM
};

constexpr int NUM_OPCODES = OP_STOREMEMBER + 1;
constexpr int MAX_OPERANDS = 4;

namespace OpcodeTable {

// One operation as written in ORVANEL_OPCODES, its letters decoded.
struct Entry {
    const char *name;
    uint8_t numOperands;
    OperandKind operands[MAX_OPERANDS];
    int8_t stackDelta;
    OpcodeFlow flow;
};

constexpr OperandKind kindOfLetter(char letter) {
    switch (letter) {
        case 'V': return OPERAND_VARIABLE;
        case 'v': return OPERAND_STEP;
        case 'A': return OPERAND_ARRAY;
        case 'K': return OPERAND_CONSTANT;
        case 'C': return OPERAND_ADDRESS;
        case 'E': return OPERAND_EXTERN_VARIABLE;
        case 'F': return OPERAND_EXTERN_FUNCTION;
        case 'X': return OPERAND_EXTERN_CLASS;
        case 'U': return OPERAND_USER_CLASS;
        case 'u': return OPERAND_CLASS;
        case 'M': return OPERAND_MEMBER;
        case 'G': return OPERAND_FUNCTION;
        case 'S': return OPERAND_SCOPE;
        case 'n': return OPERAND_ARGUMENTS;
        case 'w': return OPERAND_SWIZZLE;
        case 'm': return OPERAND_ARRAY_METHOD;
        case 'c': return OPERAND_CONSTRUCTOR;
        case 'f': return OPERAND_EXTERN_METHOD;
        case 't': return OPERAND_TYPE_TAG;
        default: return OPERAND_INVALID;
    }
}

constexpr Entry makeEntry(const char *name, const char *letters, int delta, OpcodeFlow flow) {
    Entry entry{name, 0, {OPERAND_INVALID, OPERAND_INVALID, OPERAND_INVALID, OPERAND_INVALID},
                static_cast<int8_t>(delta), flow};
    for (int i = 0; letters[i]; i++) {
        // A fifth operand or an unknown letter makes the table fail to compile.
        if (i == MAX_OPERANDS || kindOfLetter(letters[i]) == OPERAND_INVALID) throw "bad operand letters";
        entry.operands[entry.numOperands++] = kindOfLetter(letters[i]);
    }
    return entry;
}

inline constexpr Entry ENTRIES[] = {
#define ORVANEL_OPCODE_ENTRY(id, name, operands, delta, flow) makeEntry(name, operands, delta, flow),
    ORVANEL_OPCODES(ORVANEL_OPCODE_ENTRY)
#undef ORVANEL_OPCODE_ENTRY
};
static_assert(sizeof(ENTRIES) / sizeof(ENTRIES[0]) == NUM_OPCODES);

constexpr std::array<uint8_t, NUM_OPCODES> makeOperandCounts() {
    std::array<uint8_t, NUM_OPCODES> counts{};
    for (int op = 0; op < NUM_OPCODES; op++) counts[op] = ENTRIES[op].numOperands;
    return counts;
}

}  // namespace OpcodeTable

// The operand-count table, one byte per operation number.
inline constexpr std::array<uint8_t, NUM_OPCODES> OPERAND_COUNTS = OpcodeTable::makeOperandCounts();

// The operation number of a code word: bits 0 to 7, whatever the rest holds.
constexpr int opcodeOf(int word) { return word & 0xff; }

constexpr bool isOpcode(int number) { return number >= 0 && number < NUM_OPCODES; }

// Callers pass operation numbers below NUM_OPCODES (see isOpcode).
constexpr int operandCount(int op) { return OPERAND_COUNTS[op]; }
constexpr int instructionSize(int op) { return 1 + OPERAND_COUNTS[op]; }
constexpr const char *opcodeName(int op) { return OpcodeTable::ENTRIES[op].name; }
constexpr OperandKind operandKind(int op, int index) { return OpcodeTable::ENTRIES[op].operands[index]; }
constexpr OpcodeFlow opcodeFlow(int op) { return OpcodeTable::ENTRIES[op].flow; }
// The fixed part of the stack effect (see ORVANEL_OPCODES), or STACK_DELTA_VARIES.
constexpr int opcodeStackDelta(int op) { return OpcodeTable::ENTRIES[op].stackDelta; }

// The letter of an operand kind in the operation table.
constexpr char operandLetter(OperandKind kind) {
    constexpr const char letters[] = "VVAKCEFXUUMGSNNNNNN?";
    return letters[kind];
}

// The stack effect of the instruction at code (operation word first, all
// operand words present): the fixed delta less the values an argument-count
// operand consumes. STACK_DELTA_VARIES when the callee decides, or when an
// argument count below -1 makes the count meaningless.
int instructionStackDelta(const int *code);

// The address after the instruction at address in code[0 .. size), or -1
// when address is outside, its word is no operation, or its operand words
// run past size.
int nextInstruction(const int *code, int size, int address);

// The operation number of a name, -1 when no operation has it.
int findOpcode(const char *name);

// The forms with a variable or a constant right operand of a binary stack
// operation (mul to sub, shl, shr, band to bor, eq to gt), or -1 for any
// other operation. The folded form keeps the operand word of the push it
// replaces.
constexpr int variableFormOf(int op) {
    if (op >= OP_MUL && op <= OP_SUB) return op - OP_MUL + OP_MULV;
    if (op == OP_SHL || op == OP_SHR) return op - OP_SHL + OP_SHLV;
    if (op >= OP_BAND && op <= OP_BOR) return op - OP_BAND + OP_BANDV;
    if (op >= OP_EQ && op <= OP_GT) return op - OP_EQ + OP_EQV;
    return -1;
}
constexpr int constantFormOf(int op) {
    if (op >= OP_MUL && op <= OP_SUB) return op - OP_MUL + OP_MULC;
    if (op == OP_SHL || op == OP_SHR) return op - OP_SHL + OP_SHLC;
    if (op >= OP_BAND && op <= OP_BOR) return op - OP_BAND + OP_BANDC;
    if (op >= OP_EQ && op <= OP_GT) return op - OP_EQ + OP_EQC;
    return -1;
}

// The optimiser's fused loop steps (see ORVANEL_OPCODES) and the two
// operations each stands for: the counter's step and the loop's test. The
// test stays in the code, followed by the loop's exit jump, as the six words
// right before the body the fused step names; its handler runs that test
// there, and leaves the loop through that jump.
struct FusedStep {
    int step;
    int test;
    int fused;
};
inline constexpr FusedStep FUSED_STEPS[] = {
    {OP_INCVAR, OP_JLTVV, OP_INCJLTVV}, {OP_INCVAR, OP_JLTVC, OP_INCJLTVC}, {OP_INCVAR, OP_JLEVV, OP_INCJLEVV},
    {OP_INCVAR, OP_JLEVC, OP_INCJLEVC}, {OP_DECVAR, OP_JGTVV, OP_DECJGTVV}, {OP_DECVAR, OP_JGTVC, OP_DECJGTVC},
    {OP_DECVAR, OP_JGEVV, OP_DECJGEVV}, {OP_DECVAR, OP_JGEVC, OP_DECJGEVC},
};
// The words of the test and the exit jump before a fused step's body.
constexpr int FUSED_TEST_WORDS = 6;

// The test that fused step op runs at its body less FUSED_TEST_WORDS, -1
// when op is no fused step.
constexpr int fusedStepTest(int op) {
    for (const FusedStep &form : FUSED_STEPS)
        if (form.fused == op) return form.test;
    return -1;
}

}  // namespace Orvanel

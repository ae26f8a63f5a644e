#pragma once
// Pieces shared by the engine's compiler, matcher and search: the syntax
// tables, instruction layout and the first-byte walk over a program.
#include <array>
#include <cstdlib>

#include "documents/RegexprPattern.h"

namespace Orvanel::Regexpr {

// Token kinds of the pattern reader.
enum Token : unsigned char {
    TOKEN_END,
    TOKEN_LITERAL,
    TOKEN_ANY,
    TOKEN_QUOTE,
    TOKEN_LINE_START,
    TOKEN_LINE_END,
    TOKEN_OPTIONAL,
    TOKEN_STAR,
    TOKEN_PLUS,
    TOKEN_OR,
    TOKEN_OPEN_GROUP,
    TOKEN_CLOSE_GROUP,
    TOKEN_BACK_REFERENCE,
    TOKEN_TWO_DIGIT_REFERENCE,
    TOKEN_SET,
    TOKEN_TEXT_START,
    TOKEN_TEXT_END,
    TOKEN_WORD_CHAR,
    TOKEN_NOT_WORD_CHAR,
    TOKEN_WORD_START,
    TOKEN_WORD_END,
    TOKEN_WORD_BOUNDARY,
    TOKEN_NOT_WORD_BOUNDARY,
    NUM_TOKENS,
};

// Syntax-35 tables: token of a plain byte, of a byte after a backslash, and
// the precedence of each token kind.
using ByteTable = std::array<unsigned char, 256>;
extern const ByteTable plainTokens;
extern const ByteTable quotedTokens;
extern const std::array<unsigned char, NUM_TOKENS> precedences;
// 1 for 'a'..'z', 'A'..'Z', '0'..'9'; 0 for every other byte.
extern const ByteTable wordTable;

// Bytes taken by each instruction, opcode included.
extern const std::array<unsigned char, REGEXPR_NUM_OPCODES> instructionSizes;

inline int instructionSize(unsigned char opcode) {
    return opcode < REGEXPR_NUM_OPCODES ? instructionSizes[opcode] : 1;
}

inline int readDisplacement(const unsigned char *operand) {
    return static_cast<int16_t>(static_cast<uint16_t>(operand[0] | (operand[1] << 8)));
}

inline void writeDisplacement(unsigned char *operand, int displacement) {
    operand[0] = static_cast<unsigned char>(displacement & 0xFF);
    operand[1] = static_cast<unsigned char>((displacement >> 8) & 0xFF);
}

// Target of the jump-like instruction at pc (opcodes 9 to 13).
inline int jumpTarget(const unsigned char *program, int pc) {
    return pc + 3 + readDisplacement(program + pc + 1);
}

inline bool setHas(const unsigned char *bits, unsigned char c) {
    return (bits[c >> 3] >> (c & 7)) & 1;
}

// The engine's heap (see regexpr_set_reallocate).
void *reallocate(void *ptr, size_t size);

// Marks in map every byte that can begin a match of the program from pc on,
// and raises canBeNull as the fastmap rules say. False when the walk's flags
// could not be allocated (map and canBeNull then mean nothing).
bool walkFirstBytes(const unsigned char *program, int used, int pc, unsigned char *map,
                    unsigned char &canBeNull);

}  // namespace Orvanel::Regexpr

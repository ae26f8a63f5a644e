// Pattern text to byte program (syntax 35). Operators are placed by
// precedence levels: each level remembers where its current operand starts,
// a repeat wraps the operand at level 4 and '|' inserts its push_failure at
// the start of level 2, leaving a jump to patch once the alternative ends.
#include <cstring>

#include "documents/RegexprInternal.h"

namespace Orvanel {

namespace {

using namespace Regexpr;

const char *const TOO_COMPLEX = "Regular expression too complex";
const char *const BADLY_PLACED_SPECIAL = "Badly placed special character";
const char *const BAD_REGISTER = "Bad match register number";
const char *const ENDS_PREMATURELY = "Regular expression ends prematurely";
const char *const BADLY_PLACED_PARENTHESIS = "Badly placed parenthesis";
const char *const OUT_OF_MEMORY = "Out of memory";

constexpr int LEVELS_PER_GROUP = 5;
// Level starts of every nesting in one array; 99 nested groups fill it.
constexpr int NUM_LEVEL_STARTS = 500;
constexpr int MAX_NESTING_BASE = NUM_LEVEL_STARTS - LEVELS_PER_GROUP;
constexpr int MAX_NESTED_GROUPS = MAX_NESTING_BASE / LEVELS_PER_GROUP;
// Alternatives whose closing jump is still unpatched.
constexpr int MAX_PENDING_JUMPS = 100;
constexpr int INITIAL_PROGRAM = 256;
constexpr int GROWTH_SLACK = 256;

class Compiler {
public:
    Compiler(const unsigned char *pattern, int length, regexpr_pattern *out)
        : pattern(pattern), length(length), out(out) {}

    const char *run() {
        for (;;) {
            int c = 0;
            Token token = TOKEN_END;
            if (position < length) {
                c = pattern[position++];
                token = static_cast<Token>(plainTokens[c]);
                if (token == TOKEN_QUOTE) {
                    if (position >= length) return ENDS_PREMATURELY;
                    c = pattern[position++];
                    token = static_cast<Token>(quotedTokens[c]);
                }
            }
            moveLevel(precedences[token]);
            if (token == TOKEN_END) return finish();
            if (const char *error = compileToken(token, static_cast<unsigned char>(c))) return error;
        }
    }

private:
    int &levelStart(int l) { return levelStarts[base + l]; }

    // A tighter token opens the levels up to its precedence here; a looser one
    // closes the alternatives that started at or after its level's start.
    void moveLevel(int precedence) {
        if (precedence > level) {
            for (int l = level + 1; l <= precedence; l++) levelStart(l) = out->used;
            level = precedence;
        } else if (precedence < level) {
            level = precedence;
            const int from = levelStart(level);
            while (numPending > 0 && pending[numPending - 1] >= from) {
                const int operand = pending[--numPending];
                writeDisplacement(out->program + operand, out->used - (operand + 2));
            }
        }
    }

    const char *compileToken(Token token, unsigned char c) {
        const bool atOperandStart = beginning;
        beginning = false;
        switch (token) {
        case TOKEN_LINE_START:
            if (!atOperandStart) return BADLY_PLACED_SPECIAL;
            return emit(line_start);
        case TOKEN_LINE_END:
            if (position < length && pattern[position] != '|' && pattern[position] != ')')
                return BADLY_PLACED_SPECIAL;
            return emit(line_end);
        case TOKEN_STAR:
        case TOKEN_PLUS:
        case TOKEN_OPTIONAL:
            if (atOperandStart) return BADLY_PLACED_SPECIAL;
            return repeat(token);
        case TOKEN_OR:
            beginning = true;
            return alternative();
        case TOKEN_OPEN_GROUP:
            beginning = true;
            return openGroup();
        case TOKEN_CLOSE_GROUP:
            return closeGroup();
        default:
            break;
        }
        // Everything else is an atom: a following repeat applies to it alone.
        levelStart(level) = out->used;
        switch (token) {
        case TOKEN_ANY: return emit(any_char);
        case TOKEN_SET: return set();
        case TOKEN_WORD_CHAR: return emit(char_class, 1);
        case TOKEN_NOT_WORD_CHAR: return emit(not_char_class, 1);
        case TOKEN_WORD_START: return emit(word_start);
        case TOKEN_WORD_END: return emit(word_end);
        case TOKEN_WORD_BOUNDARY: return emit(word_boundary);
        case TOKEN_NOT_WORD_BOUNDARY: return emit(not_word_boundary);
        case TOKEN_TEXT_START: return emit(text_start);
        case TOKEN_TEXT_END: return emit(text_end);
        case TOKEN_BACK_REFERENCE:
            if (c == '0') return BAD_REGISTER;
            out->usesRegisters = 1;
            return emit(group_ref, static_cast<unsigned char>(c - '0'));
        default: return emit(exact_char, c);
        }
    }

    // The loop forms wrap the operand code A that starts at level 4:
    // star: push_failure past the loop, A, star_jump back to the push_failure;
    // plus: push_dummy_failure to A, then the star form; optional: push_failure past A, A.
    const char *repeat(Token token) {
        const int at = levelStart(level);
        if (at == out->used) return nullptr;  // nothing to repeat, as right after '^'
        const int header = token == TOKEN_PLUS ? 6 : 3;
        const int trailer = token == TOKEN_OPTIONAL ? 0 : 3;
        if (const char *error = insert(at, header, trailer)) return error;
        unsigned char *program = out->program;
        const int end = out->used + trailer;  // just past the loop
        int loop = at;
        if (token == TOKEN_PLUS) {
            program[at] = push_dummy_failure;
            writeDisplacement(program + at + 1, 3);
            loop = at + 3;
        }
        program[loop] = push_failure;
        writeDisplacement(program + loop + 1, end - (loop + 3));
        if (token == TOKEN_OPTIONAL) return nullptr;
        return emitJump(star_jump, loop - end);
    }

    const char *alternative() {
        if (numPending == MAX_PENDING_JUMPS) return TOO_COMPLEX;
        const int at = levelStart(level);
        if (const char *error = insert(at, 3, 3)) return error;
        out->program[at] = push_failure;
        writeDisplacement(out->program + at + 1, out->used + 3 - (at + 3));
        pending[numPending++] = out->used + 1;
        if (const char *error = emitJump(jump, 0)) return error;
        levelStart(level) = out->used;
        return nullptr;
    }

    const char *openGroup() {
        levelStart(level) = out->used;
        if (base + LEVELS_PER_GROUP > MAX_NESTING_BASE) return TOO_COMPLEX;
        int number = 0;
        if (nextGroup < REGEXPR_NUM_REGISTERS) {
            number = nextGroup++;
            out->usesRegisters = 1;
            if (const char *error = emit(group_start, static_cast<unsigned char>(number))) return error;
        }
        groupNumbers[depth++] = static_cast<unsigned char>(number);
        base += LEVELS_PER_GROUP;
        level = 0;
        levelStart(0) = out->used;
        return nullptr;
    }

    // The group becomes the operand at level 4 that a repeat would wrap; its
    // start was recorded at the '('.
    const char *closeGroup() {
        if (depth == 0) return BADLY_PLACED_PARENTHESIS;
        base -= LEVELS_PER_GROUP;
        level = 4;
        const unsigned char number = groupNumbers[--depth];
        return number ? emit(group_end, number) : nullptr;
    }

    // '[' was read: members up to ']', the first one (or the first after '^')
    // taken even when it is ']'; 'a-b' a range, a reversed one only its first byte.
    const char *set() {
        unsigned char bits[32] = {};
        bool complement = false;
        if (position < length && pattern[position] == '^') {
            complement = true;
            position++;
        }
        for (bool first = true;; first = false) {
            if (position >= length) return ENDS_PREMATURELY;
            const unsigned char c = pattern[position++];
            if (c == ']' && !first) break;
            unsigned char last = c;
            if (position + 1 < length && pattern[position] == '-' && pattern[position + 1] != ']') {
                if (pattern[position + 1] > c) last = pattern[position + 1];
                position += 2;
            }
            for (int b = c; b <= last; b++) bits[b >> 3] |= static_cast<unsigned char>(1 << (b & 7));
        }
        if (complement)
            for (auto &byte : bits) byte = static_cast<unsigned char>(~byte);
        if (const char *error = reserve(33)) return error;
        out->program[out->used++] = char_set;
        std::memcpy(out->program + out->used, bits, sizeof bits);
        out->used += 32;
        return nullptr;
    }

    const char *finish() {
        if (depth > 0) return BADLY_PLACED_PARENTHESIS;
        return emit(end_of_pattern);
    }

    // Room for bytes more; the program never passes the displacement range.
    const char *reserve(int bytes) {
        const int needed = out->used + bytes;
        if (needed > REGEXPR_MAX_PROGRAM) return TOO_COMPLEX;
        if (needed <= out->allocated) return nullptr;
        const int size = needed + GROWTH_SLACK;
        void *grown = reallocate(out->program, static_cast<size_t>(size));
        if (!grown) return OUT_OF_MEMORY;
        out->program = static_cast<unsigned char *>(grown);
        out->allocated = size;
        return nullptr;
    }

    // Opens a gap of gap bytes at offset at, with room for trailer more at the end.
    const char *insert(int at, int gap, int trailer) {
        if (const char *error = reserve(gap + trailer)) return error;
        std::memmove(out->program + at + gap, out->program + at, static_cast<size_t>(out->used - at));
        out->used += gap;
        return nullptr;
    }

    const char *emit(unsigned char opcode) {
        if (const char *error = reserve(1)) return error;
        out->program[out->used++] = opcode;
        return nullptr;
    }

    const char *emit(unsigned char opcode, unsigned char operand) {
        if (const char *error = reserve(2)) return error;
        out->program[out->used++] = opcode;
        out->program[out->used++] = operand;
        return nullptr;
    }

    const char *emitJump(unsigned char opcode, int displacement) {
        if (const char *error = reserve(3)) return error;
        out->program[out->used] = opcode;
        writeDisplacement(out->program + out->used + 1, displacement);
        out->used += 3;
        return nullptr;
    }

    const unsigned char *pattern;
    int length;
    regexpr_pattern *out;
    int position = 0;
    int level = 0;
    int base = 0;
    int levelStarts[NUM_LEVEL_STARTS] = {};
    int pending[MAX_PENDING_JUMPS];
    int numPending = 0;
    int nextGroup = 1;
    unsigned char groupNumbers[MAX_NESTED_GROUPS];  // 0 for a group past the 63rd
    int depth = 0;
    bool beginning = true;
};

}  // namespace

const char *regexpr_compile(const char *pattern, int length, regexpr_pattern *compiled) {
    compiled->fastmapValid = 0;
    compiled->usesRegisters = 0;
    compiled->used = 0;
    if (!compiled->program) {
        compiled->program = static_cast<unsigned char *>(Regexpr::reallocate(nullptr, INITIAL_PROGRAM));
        if (!compiled->program) return OUT_OF_MEMORY;
        compiled->allocated = INITIAL_PROGRAM;
    }
    if (!pattern || length < 0) length = 0;
    Compiler compiler(reinterpret_cast<const unsigned char *>(pattern), length, compiled);
    return compiler.run();
}

}  // namespace Orvanel

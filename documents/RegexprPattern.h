#pragma once
// The regular-expression engine `regexpr`: a compiler from pattern text to a
// byte program and a backtracking matcher with a search over start positions.
// Texts are byte strings; every byte is read as unsigned (0x80-0xFF are 128-255).
#include <cstddef>
#include <cstdint>

namespace Orvanel {

// Instruction opcodes; jump displacements are 16-bit signed, low byte first,
// counted from the byte after the instruction.
enum RegexprOpcode : unsigned char {
    end_of_pattern = 0,
    line_start = 1,
    line_end = 2,
    char_set = 3,         // 32 bytes: bit (c & 7) of byte (c >> 3)
    exact_char = 4,       // 1 byte
    any_char = 5,
    group_start = 6,      // 1 byte: group number
    group_end = 7,        // 1 byte: group number
    group_ref = 8,        // 1 byte: group number
    jump = 9,             // 2 bytes each, 9 to 13
    star_jump = 10,
    push_failure = 11,
    update_failure = 12,
    push_dummy_failure = 13,
    text_start = 14,
    text_end = 15,
    word_start = 16,
    word_end = 17,
    word_boundary = 18,
    not_word_boundary = 19,
    char_class = 20,      // 1 byte: class code
    not_char_class = 21,  // 1 byte: class code
    REGEXPR_NUM_OPCODES = 22,
};

// Groups 1 to 63 are recorded; register 0 is the whole match.
constexpr int REGEXPR_NUM_REGISTERS = 64;
// Displacements are 16-bit, so no program may reach past this many bytes.
constexpr int REGEXPR_MAX_PROGRAM = 32767;

// A compiled pattern. The owner supplies the fastmap and frees the program.
struct regexpr_pattern {
    unsigned char *program = nullptr;  // malloc'd, grown with realloc
    int allocated = 0;                 // bytes of the program buffer
    int used = 0;                      // bytes of the program, final end_of_pattern included
    unsigned char *fastmap = nullptr;  // 256 entries: 1 when a match can begin with that byte
    unsigned char fastmapValid = 0;    // fastmap, canBeNull and anchor describe the program
    unsigned char canBeNull = 0;       // 0 no, 1 yes, 2 only where a line ends
    unsigned char usesRegisters = 0;   // the program holds group or back-reference instructions
    unsigned char anchor = 0;          // 0 none, 1 line start, 2 text start
    // Time bound of the owner's operation: the matcher counts executed steps
    // into stepsTaken and gives up (-2) once it passes stepLimit; a limit of 0
    // means no bound.
    int64_t stepLimit = 0;
    int64_t stepsTaken = 0;
};

// Match registers: start[i] and end[i] are byte offsets, -1 when group i did not end.
struct regexpr_registers {
    int start[REGEXPR_NUM_REGISTERS];
    int end[REGEXPR_NUM_REGISTERS];
};

// Stores the syntax word and returns the previous one. Only syntax 35 is
// built: its tables are constant, so concurrent compiles need no lock.
int regexpr_set_syntax(int syntax);

// Compiles length bytes of pattern into the program of compiled (reusing its
// buffer). Null on success, else one of the compile messages.
const char *regexpr_compile(const char *pattern, int length, regexpr_pattern *compiled);

// Fills the fastmap, canBeNull and anchor when there is a fastmap that is not valid.
void regexpr_build_fastmap(regexpr_pattern *compiled);

// Runs the program at pos: the match length, -1 for no match, -2 when the
// failure stack overflowed or the step limit was passed. Registers may be null.
int regexpr_match(regexpr_pattern *compiled, const char *text, int length, int pos,
                  regexpr_registers *registers);

// Tries start, start + 1, ... start + range (downwards for a negative range):
// the first position where regexpr_match succeeds, -1 when none does, -2 as
// soon as a match attempt gives up.
int regexpr_search(regexpr_pattern *compiled, const char *text, int length, int start, int range,
                   regexpr_registers *registers);

// The engine's heap: program buffers, the failure stack's overflow block and
// the fastmap walk's flags all come from one realloc-like function, which a
// test may replace to make allocations fail. Returns the previous function;
// blocks are always released with free().
using RegexprReallocate = void *(*)(void *ptr, size_t size);
RegexprReallocate regexpr_set_reallocate(RegexprReallocate function);

}  // namespace Orvanel

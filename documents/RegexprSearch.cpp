// First-byte facts of a program (the fastmap, can-be-null, anchor) and the
// search over start positions that uses them to skip hopeless positions.
#include <cstdlib>
#include <cstring>

#include "documents/RegexprInternal.h"

namespace Orvanel {

namespace Regexpr {

namespace {

// Programs up to this size walk with flags in the frame.
constexpr int FRAME_WALK_PROGRAM = 512;

// Only ever adds: a '\n' that an earlier branch put into the map stays.
void addAll(unsigned char *map, bool newline) {
    for (int c = 0; c < 256; c++)
        if (newline || c != '\n') map[c] = 1;
}

}  // namespace

// An explicit list of pending targets instead of recursion: a program near
// the size limit can chain thousands of push_failures. Each program byte is
// walked once, so a target reached twice adds nothing new.
bool walkFirstBytes(const unsigned char *program, int used, int pc, unsigned char *map,
                    unsigned char &canBeNull) {
    unsigned char frameVisited[FRAME_WALK_PROGRAM];
    int framePending[FRAME_WALK_PROGRAM + 1];
    unsigned char *visited = frameVisited;
    int *pending = framePending;
    void *heap = nullptr;
    if (used > FRAME_WALK_PROGRAM) {
        // A pending target is pushed only from a byte walked for the first time.
        heap = reallocate(nullptr, (sizeof(int) + 1) * static_cast<size_t>(used + 1));
        if (!heap) return false;
        pending = static_cast<int *>(heap);
        visited = reinterpret_cast<unsigned char *>(pending + used + 1);
    }
    std::memset(visited, 0, static_cast<size_t>(used));
    int numPending = 0;
    pending[numPending++] = pc;
    while (numPending > 0) {
        pc = pending[--numPending];
        while (pc >= 0 && pc < used && !visited[pc]) {
            visited[pc] = 1;
            const unsigned char op = program[pc];
            switch (op) {
            case end_of_pattern: canBeNull = 1; pc = -1; break;
            case line_end:
                map['\n'] = 1;
                if (canBeNull == 0) canBeNull = 2;
                pc = -1;
                break;
            case exact_char: map[program[pc + 1]] = 1; pc = -1; break;
            case char_set:
                for (int c = 0; c < 256; c++)
                    if (setHas(program + pc + 1, static_cast<unsigned char>(c))) map[c] = 1;
                pc = -1;
                break;
            case any_char: addAll(map, false); pc = -1; break;
            case char_class:
            case not_char_class:
                for (int c = 0; c < 256; c++)
                    if ((wordTable[c] == program[pc + 1]) == (op == char_class)) map[c] = 1;
                pc = -1;
                break;
            case push_failure:
                pending[numPending++] = pc + 3;
                pc = jumpTarget(program, pc);
                break;
            case jump:
            case star_jump:
            case update_failure:
            case push_dummy_failure: pc = jumpTarget(program, pc); break;
            case line_start:
            case text_start:
            case text_end:
            case word_start:
            case word_end:
            case word_boundary:
            case not_word_boundary:
            case group_start:
            case group_end: pc += instructionSize(op); break;
            default:  // group_ref, and anything unknown: may begin with any byte or none
                addAll(map, true);
                canBeNull = 1;
                pc = -1;
                break;
            }
        }
    }
    std::free(heap);
    return true;
}

}  // namespace Regexpr

void regexpr_build_fastmap(regexpr_pattern *compiled) {
    if (!compiled->fastmap || compiled->fastmapValid || !compiled->program || compiled->used <= 0) return;
    std::memset(compiled->fastmap, 0, 256);
    compiled->canBeNull = 0;
    // Without memory for the walk the map stays invalid and searches try every position.
    if (!Regexpr::walkFirstBytes(compiled->program, compiled->used, 0, compiled->fastmap, compiled->canBeNull))
        return;
    const unsigned char first = compiled->program[0];
    compiled->anchor = first == line_start ? 1 : first == text_start ? 2 : 0;
    compiled->fastmapValid = 1;
}

int regexpr_search(regexpr_pattern *compiled, const char *text, int length, int start, int range,
                   regexpr_registers *registers) {
    if (!compiled || length < 0 || (!text && length > 0) || start < 0 || start > length) return -1;
    int64_t last = static_cast<int64_t>(start) + range;
    if (last < 0) last = 0;
    if (last > length) last = length;
    int end = static_cast<int>(last);
    regexpr_build_fastmap(compiled);
    const bool facts = compiled->fastmap && compiled->fastmapValid;
    if (facts && compiled->anchor == 2) {
        // Only position 0 can match; it is tried when the range covers it.
        if (start > 0 && end > 0) return -1;
        start = end = 0;
    }
    const int step = end >= start ? 1 : -1;
    const bool skip = facts && compiled->canBeNull != 1;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *map = compiled->fastmap;
    const auto candidate = [&](int pos) { return pos < length ? map[bytes[pos]] != 0 : compiled->canBeNull != 0; };
    for (int pos = start;; pos += step) {
        if (skip) {
            while (pos != end && !candidate(pos)) pos += step;
            if (!candidate(pos)) return -1;
        }
        if (!facts || compiled->anchor != 1 || pos == 0 || bytes[pos - 1] == '\n') {
            const int result = regexpr_match(compiled, text, length, pos, registers);
            if (result >= 0) return pos;
            if (result == -2) return -2;
        }
        if (pos == end) return -1;
    }
}

}  // namespace Orvanel

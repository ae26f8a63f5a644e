// The backtracking matcher: runs a compiled program at one text position,
// keeping its choice points on an explicit failure stack, and rewrites each
// star_jump the first time it runs.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/Log.h"
#include "documents/RegexprInternal.h"

namespace Orvanel {

namespace {

using namespace Regexpr;

// The first points live in the frame; past them one heap block takes over,
// and past that the match gives up, which bounds memory per match.
constexpr int FRAME_FAILURE_POINTS = 128;
constexpr int HEAP_FAILURE_POINTS = 4100;

// A dummy point pops without resuming; it still records the text position
// it was pushed at, as -1 - position, for the loop that owns it.
struct FailurePoint {
    int text;  // below 0 for a dummy point
    int program;

    int position() const { return text >= 0 ? text : -1 - text; }
};

class FailureStack {
public:
    FailureStack() = default;
    FailureStack(const FailureStack &) = delete;
    FailureStack &operator=(const FailureStack &) = delete;
    ~FailureStack() { std::free(heap); }

    // False when the stack is full for good.
    bool push(int text, int program) {
        if (size == capacity && !grow()) return false;
        points[size++] = {text, program};
        return true;
    }

    // Takes points off until a real one; false when none is left.
    bool pop(FailurePoint &point) {
        while (size > 0) {
            point = points[--size];
            if (point.text >= 0) return true;
        }
        return false;
    }

    FailurePoint *top() { return size > 0 ? &points[size - 1] : nullptr; }

    // The newest point, real or dummy, that resumes at program. A loop's
    // exit is resumed only by the points of that loop, and everything pushed
    // above the current round's point came from inside the round, so this is
    // the point that began the round. Each point looked at counts as a step,
    // so the step limit bounds this work too.
    FailurePoint *newest(int program, int64_t &steps) {
        for (int i = size - 1; i >= 0; i--) {
            steps++;
            if (points[i].program == program) return &points[i];
        }
        return nullptr;
    }

private:
    bool grow() {
        if (heap) return false;
        heap = static_cast<FailurePoint *>(reallocate(nullptr, sizeof(FailurePoint) * HEAP_FAILURE_POINTS));
        if (!heap) return false;
        std::memcpy(heap, frame, sizeof frame);
        points = heap;
        capacity = HEAP_FAILURE_POINTS;
        return true;
    }

    FailurePoint frame[FRAME_FAILURE_POINTS];
    FailurePoint *heap = nullptr;
    FailurePoint *points = frame;
    int size = 0;
    int capacity = FRAME_FAILURE_POINTS;
};

bool consumes(unsigned char op) {
    switch (op) {
    case char_set:
    case exact_char:
    case any_char:
    case group_ref:
    case char_class:
    case not_char_class: return true;
    default: return false;
    }
}

// Whether a star loop over the body [body, end) may keep a single failure
// point: the body holds no jumps, and its first consuming instruction takes
// only bytes that cannot begin what follows the loop, so giving back an
// iteration could never let the rest match.
bool loopIsSimple(const unsigned char *program, int body, int end, const unsigned char *follow) {
    int first = -1;
    bool jumps = false;
    for (int pc = body; pc < end; pc += instructionSize(program[pc])) {
        const unsigned char op = program[pc];
        if (op >= REGEXPR_NUM_OPCODES)
            Log::message("regexpr: processing star_jump: unknown op %d\n", op);
        else if (op >= jump && op <= push_dummy_failure)
            jumps = true;
        else if (first < 0 && consumes(op))
            first = pc;
    }
    if (jumps || first < 0) return false;
    const unsigned char op = program[first];
    for (int c = 0; c < 256; c++) {
        if (!follow[c]) continue;
        if (op == exact_char && program[first + 1] == c) return false;
        if (op == char_set && setHas(program + first + 1, static_cast<unsigned char>(c))) return false;
        if (op == any_char && c != '\n') return false;
    }
    return op == exact_char || op == char_set || op == any_char;
}

// First run of the star_jump at pc: becomes update_failure to the body when
// the loop is simple, else a jump back to the loop's push_failure.
void rewriteStarJump(unsigned char *program, int used, int pc) {
    const int loop = jumpTarget(program, pc);
    const int body = loop + 3;
    unsigned char follow[256] = {};
    unsigned char canBeNull = 0;
    if (loop >= 0 && body <= pc && walkFirstBytes(program, used, pc + 3, follow, canBeNull) &&
        loopIsSimple(program, body, pc, follow)) {
        program[pc] = update_failure;
        writeDisplacement(program + pc + 1, body - (pc + 3));
    } else {
        program[pc] = jump;
    }
}

class Matcher {
public:
    Matcher(regexpr_pattern *compiled, const unsigned char *text, int length)
        : compiled(compiled), program(compiled->program), used(compiled->used), text(text), length(length) {
        for (int i = 0; i < REGEXPR_NUM_REGISTERS; i++) groupStart[i] = groupEnd[i] = -1;
    }

    int run(int begin, regexpr_registers *registers) {
        int64_t steps = compiled->stepsTaken;
        const int64_t limit = compiled->stepLimit > 0 ? compiled->stepLimit : std::numeric_limits<int64_t>::max();
        int result = -1;
        int pc = 0;
        int position = begin;
        for (;;) {
            if (++steps > limit) {
                result = -2;
                break;
            }
            const int step = execute(pc, position, steps);
            if (step == MATCHED) {
                if (registers) storeRegisters(registers, begin, position);
                result = position - begin;
                break;
            }
            if (step == OVERFLOW) {
                result = -2;
                break;
            }
            if (step == FAILED) {
                FailurePoint point;
                if (!failures.pop(point)) break;
                position = point.text;
                pc = point.program;
            }
        }
        compiled->stepsTaken = steps;
        return result;
    }

private:
    enum Outcome { GO_ON, MATCHED, FAILED, OVERFLOW };

    bool isWord(int position) const { return wordTable[text[position]] == 1; }

    // Runs the instruction at pc, moving pc and position on success.
    Outcome execute(int &pc, int &position, int64_t &steps) {
        if (pc < 0 || pc >= used) return FAILED;
        const unsigned char op = program[pc];
        const bool atEnd = position >= length;
        switch (op) {
        case end_of_pattern: return MATCHED;
        case line_start: return advance(pc, 1, position == 0 || text[position - 1] == '\n');
        case line_end: return advance(pc, 1, atEnd || text[position] == '\n');
        case text_start: return advance(pc, 1, position == 0);
        case text_end: return advance(pc, 1, atEnd);
        case word_start:
            return advance(pc, 1, !atEnd && isWord(position) && (position == 0 || !isWord(position - 1)));
        case word_end:
            return advance(pc, 1, position > 0 && isWord(position - 1) && (atEnd || !isWord(position)));
        case word_boundary:
            return advance(pc, 1, position == 0 || atEnd || isWord(position - 1) != isWord(position));
        case not_word_boundary:
            return advance(pc, 1, position > 0 && !atEnd && isWord(position - 1) == isWord(position));
        case char_set: return consume(pc, 33, position, !atEnd && setHas(program + pc + 1, text[position]));
        case exact_char: return consume(pc, 2, position, !atEnd && text[position] == program[pc + 1]);
        case any_char: return consume(pc, 1, position, !atEnd && text[position] != '\n');
        case char_class: return consume(pc, 2, position, !atEnd && wordTable[text[position]] == program[pc + 1]);
        case not_char_class:
            return consume(pc, 2, position, !atEnd && wordTable[text[position]] != program[pc + 1]);
        case group_start:
        case group_end: {
            const int group = program[pc + 1] & (REGEXPR_NUM_REGISTERS - 1);
            (op == group_start ? groupStart : groupEnd)[group] = position;
            pc += 2;
            return GO_ON;
        }
        case group_ref: return reference(pc, position, steps);
        case star_jump:
            rewriteStarJump(program, used, pc);
            return GO_ON;  // runs the rewritten instruction next
        case jump: return jumpOrLoop(pc, position, steps);
        case push_failure:
            if (!failures.push(position, jumpTarget(program, pc))) return OVERFLOW;
            pc += 3;
            return GO_ON;
        case update_failure:
            if (FailurePoint *top = failures.top()) top->text = position;
            pc = jumpTarget(program, pc);
            return GO_ON;
        case push_dummy_failure: {
            // The dummy holds the loop's exit: the target of the push_failure behind it.
            const int next = pc + 3;
            const int exit = next < used && program[next] == push_failure ? jumpTarget(program, next) : next;
            if (!failures.push(-1 - position, exit)) return OVERFLOW;
            pc = jumpTarget(program, pc);
            return GO_ON;
        }
        default: return FAILED;
        }
    }

    // A jump back to a push_failure that leaves to just after the jump closes
    // a loop round (only loops jump backwards). A round that consumed nothing
    // ends the loop: another one would do the same for ever. The round's own
    // point then turns into a dummy, since resuming it would only try the
    // exit at this position a second time; choices made inside the round
    // stay on the stack and behave as always.
    Outcome jumpOrLoop(int &pc, int position, int64_t &steps) {
        const int target = jumpTarget(program, pc);
        const int exit = pc + 3;
        pc = target;
        if (target >= exit || target < 0 || program[target] != push_failure || jumpTarget(program, target) != exit)
            return GO_ON;
        FailurePoint *round = failures.newest(exit, steps);
        if (round && round->position() == position) {
            round->text = -1 - position;
            pc = exit;
        }
        return GO_ON;
    }

    static Outcome advance(int &pc, int size, bool ok) {
        if (!ok) return FAILED;
        pc += size;
        return GO_ON;
    }

    static Outcome consume(int &pc, int size, int &position, bool ok) {
        if (!ok) return FAILED;
        pc += size;
        position++;
        return GO_ON;
    }

    // A group that has not ended fails; an empty one (or one whose start
    // passed its end on a backtracked path) matches nothing. Comparing counts
    // as a step per byte, so back-references cannot stretch the time bound.
    Outcome reference(int &pc, int &position, int64_t &steps) {
        const int group = program[pc + 1] & (REGEXPR_NUM_REGISTERS - 1);
        if (groupEnd[group] < 0) return FAILED;
        const int start = groupStart[group];
        const int count = groupEnd[group] - start;
        if (start >= 0 && count > 0) {
            if (length - position < count) return FAILED;
            if (std::memcmp(text + start, text + position, static_cast<size_t>(count)) != 0) return FAILED;
            steps += count;
            position += count;
        }
        pc += 2;
        return GO_ON;
    }

    void storeRegisters(regexpr_registers *registers, int begin, int position) const {
        registers->start[0] = begin;
        registers->end[0] = position;
        for (int i = 1; i < REGEXPR_NUM_REGISTERS; i++) {
            const bool ended = compiled->usesRegisters && groupEnd[i] >= 0;
            registers->start[i] = ended ? groupStart[i] : -1;
            registers->end[i] = ended ? groupEnd[i] : -1;
        }
    }

    regexpr_pattern *compiled;
    unsigned char *program;
    int used;
    const unsigned char *text;
    int length;
    int groupStart[REGEXPR_NUM_REGISTERS];
    int groupEnd[REGEXPR_NUM_REGISTERS];
    FailureStack failures;
};

}  // namespace

int regexpr_match(regexpr_pattern *compiled, const char *text, int length, int pos,
                  regexpr_registers *registers) {
    if (!compiled || !compiled->program || compiled->used <= 0) return -1;
    if (!text) {
        if (length != 0) return -1;
        text = "";
    }
    if (length < 0 || pos < 0 || pos > length) return -1;
    Matcher matcher(compiled, reinterpret_cast<const unsigned char *>(text), length);
    return matcher.run(pos, registers);
}

}  // namespace Orvanel

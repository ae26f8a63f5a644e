#include "documents/RegExp.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/Vector.h"
#include "documents/RegexprPattern.h"

namespace Orvanel {

namespace {

// Subjects shorter than this are copied into the state block and need no allocation.
constexpr int TEXT_BUFFER = 4096;
constexpr int INLINE_GROUPS = 128;
constexpr int SYNTAX = 35;

}  // namespace

struct RegExp::State {
    int compiled;
    regexpr_pattern pattern;
    regexpr_registers registers;
    VectorStack<String, INLINE_GROUPS> groups;
    unsigned char fastmap[256];
    char text[TEXT_BUFFER];
};

namespace {

// The text the engine works on: a copy, taken before anything in the state
// block changes, since the caller's text may be one of our own group texts.
// A long text is copied to the heap; without memory the caller's text serves.
class Subject {
public:
    Subject(char *buffer, const char *text) {
        if (!text) text = "";
        const size_t size = std::strlen(text);
        length = size < static_cast<size_t>(INT_MAX) ? static_cast<int>(size) : INT_MAX - 1;
        if (length < TEXT_BUFFER) {
            std::memmove(buffer, text, static_cast<size_t>(length) + 1);
            data = buffer;
            return;
        }
        heap = new char[static_cast<size_t>(length) + 1];
        if (heap) std::memcpy(heap, text, static_cast<size_t>(length) + 1);
        data = heap ? heap : text;
    }
    Subject(const Subject &) = delete;
    Subject &operator=(const Subject &) = delete;
    ~Subject() { delete[] heap; }

    const char *data;
    int length;

private:
    char *heap = nullptr;
};

void startBudget(regexpr_pattern &pattern, int length) {
    pattern.stepLimit = RegExp::STEP_BASE + RegExp::STEPS_PER_BYTE * length;
    pattern.stepsTaken = 0;
}

// A give-up (-2) after the budget ran out is told apart from a failure-stack
// overflow, which stays silent.
void reportGiveUp(const regexpr_pattern &pattern, int result, const char *method) {
    if (result == -2 && pattern.stepsTaken > pattern.stepLimit)
        Log::error("RegExp::%s(): too many matching steps\n", method);
}

}  // namespace

RegExp::RegExp() : state(new State()) {
    if (state) state->pattern.fastmap = state->fastmap;
}

RegExp::RegExp(const char *pattern) : RegExp() {
    compile(pattern);
}

RegExp::~RegExp() {
    if (!state) return;
    std::free(state->pattern.program);
    delete state;
}

int RegExp::compile(const char *pattern) const {
    if (!state) return 0;
    Subject copy(state->text, pattern);
    state->compiled = 0;
    state->groups.clear();
    if (!pattern) return 0;
    regexpr_set_syntax(SYNTAX);
    if (const char *error = regexpr_compile(copy.data, copy.length, &state->pattern)) {
        Log::error("RegExp::compile(): can't compile \"%s\" pattern \"%s\"\n", copy.data, error);
        return 0;
    }
    regexpr_build_fastmap(&state->pattern);
    state->compiled = 1;
    return 1;
}

int RegExp::isCompiled() const {
    return state ? state->compiled : 0;
}

int RegExp::match(const char *text) const {
    if (!text || !isCompiled()) return 0;
    Subject subject(state->text, text);
    startBudget(state->pattern, subject.length);
    const int result = regexpr_match(&state->pattern, subject.data, subject.length, 0, &state->registers);
    reportGiveUp(state->pattern, result, "match");
    return result == subject.length ? 1 : 0;
}

// A group whose recorded start passed its end (its registers are not restored
// on backtracking) is the empty text.
int RegExp::search(const char *text) const {
    if (!text || !isCompiled()) return 0;
    Subject subject(state->text, text);
    state->groups.clear();
    startBudget(state->pattern, subject.length);
    const regexpr_registers &registers = state->registers;
    const int found =
        regexpr_search(&state->pattern, subject.data, subject.length, 0, subject.length, &state->registers);
    reportGiveUp(state->pattern, found, "search");
    if (found < 0) return 0;
    for (int i = 1; i < REGEXPR_NUM_REGISTERS && registers.start[i] != -1; i++) {
        const int from = registers.start[i];
        const int to = registers.end[i] > from ? registers.end[i] : from;
        state->groups.append(String(subject.data + from, to - from));
    }
    return state->groups.size();
}

int RegExp::getNumGroups() const {
    return state ? state->groups.size() : 0;
}

const char *RegExp::getGroup(int index) const {
    if (index < 0 || index >= getNumGroups()) {
        Log::error("RegExp::getGroup(): bad group number %d\n", index);
        return "";
    }
    return state->groups[index].get();
}

// The walk never moves backwards: a replaced part ends no earlier than it
// starts. After an empty replaced part that the next search would find again
// (it lies where the walk stands, or the whole match was empty) the byte
// there is kept and the walk moves one on, so patterns that match the empty
// text finish and replace each spot once; at the end of the text it stops.
StringStack<256> RegExp::replace(const char *text, const char *replacement) const {
    StringStack<256> result;
    if (!text) return result;
    if (!isCompiled()) {
        result = text;
        return result;
    }
    Subject subject(state->text, text);
    const char *data = subject.data;
    const int length = subject.length;
    const regexpr_registers &registers = state->registers;
    startBudget(state->pattern, length);
    int p = 0;
    for (;;) {
        const int found = regexpr_search(&state->pattern, data, length, p, length - p, &state->registers);
        if (found < 0) {
            reportGiveUp(state->pattern, found, "replace");
            break;
        }
        const int g = registers.start[1] != -1 ? 1 : 0;
        const int from = registers.start[g] > p ? registers.start[g] : p;
        const int to = registers.end[g] > from ? registers.end[g] : from;
        result.append(data + p, from - p);
        if (replacement) result.append(replacement);
        // An empty part where the walk stands, or an empty whole match, would
        // be found again by the next search.
        const bool stuck = to == from && (to == p || registers.start[0] == registers.end[0]);
        p = to;
        if (!stuck) continue;
        if (p == length) break;
        result.append(data[p]);
        p++;
    }
    result.append(data + p, length - p);
    return result;
}

}  // namespace Orvanel

#pragma once
// A compiled pattern owned by a test: its program buffer and fastmap, the
// compile message, and the program as a byte vector for comparisons.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "documents/RegexprPattern.h"

namespace OrvanelTest {

using Bytes = std::vector<unsigned char>;

inline std::string repeated(const std::string &piece, int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += piece;
    return text;
}

struct Regexpr {
    static constexpr int WHOLE = INT_MIN;

    explicit Regexpr(const std::string &text) {
        pattern.fastmap = fastmap;
        error = Orvanel::regexpr_compile(text.data(), static_cast<int>(text.size()), &pattern);
    }
    Regexpr(const Regexpr &) = delete;
    Regexpr &operator=(const Regexpr &) = delete;
    ~Regexpr() { std::free(pattern.program); }

    bool ok() const { return error == nullptr; }
    Bytes program() const { return Bytes(pattern.program, pattern.program + pattern.used); }
    int match(const std::string &subject, int pos = 0) {
        return Orvanel::regexpr_match(&pattern, subject.data(), static_cast<int>(subject.size()), pos, &registers);
    }
    // Over the rest of the subject unless a range is given.
    int search(const std::string &subject, int start = 0, int range = WHOLE) {
        const int length = static_cast<int>(subject.size());
        if (range == WHOLE) range = length - start;
        return Orvanel::regexpr_search(&pattern, subject.data(), length, start, range, &registers);
    }
    // The bytes of group i after a match, "<none>" when it did not take part.
    std::string group(const std::string &subject, int i) const {
        if (registers.start[i] < 0) return "<none>";
        return subject.substr(registers.start[i], registers.end[i] - registers.start[i]);
    }

    Orvanel::regexpr_pattern pattern;
    unsigned char fastmap[256] = {};
    Orvanel::regexpr_registers registers = {};
    const char *error = nullptr;
};

// What the matcher, tried one by one over [start, start + range], answers:
// the first position where it succeeds (-1 for none), and whether it gave up
// (-2) at some position before that one.
struct FirstMatch {
    int position = -1;
    bool gaveUpBefore = false;
};

inline FirstMatch firstMatchingPosition(Orvanel::regexpr_pattern *pattern, const char *text, int length,
                                        int start, int range) {
    FirstMatch first;
    const int step = range < 0 ? -1 : 1;
    for (int pos = start;; pos += step) {
        const int result = Orvanel::regexpr_match(pattern, text, length, pos, nullptr);
        if (result >= 0) {
            first.position = pos;
            return first;
        }
        if (result == -2) first.gaveUpBefore = true;
        if (pos == start + range) return first;
    }
}

// A search may skip a position where the matcher would give up, since no
// match can begin there; otherwise it answers the first matching position.
inline bool searchAgrees(int found, const FirstMatch &first) {
    return found == first.position || (found == -2 && first.gaveUpBefore);
}

// Makes every engine allocation after the first `allowed` fail while in scope.
class FailingEngineHeap {
public:
    explicit FailingEngineHeap(int allowed) {
        remaining = allowed;
        previous = Orvanel::regexpr_set_reallocate(&reallocate);
    }
    FailingEngineHeap(const FailingEngineHeap &) = delete;
    FailingEngineHeap &operator=(const FailingEngineHeap &) = delete;
    ~FailingEngineHeap() { Orvanel::regexpr_set_reallocate(previous); }

private:
    static void *reallocate(void *ptr, size_t size) {
        if (remaining-- <= 0) return nullptr;
        return std::realloc(ptr, size);
    }
    static inline int remaining = 0;
    Orvanel::RegexprReallocate previous;
};

}  // namespace OrvanelTest

#pragma once
// The script-visible regular expression: one pattern compiled with the engine
// (syntax 35), a whole-text test, a search that captures groups and a
// replace-all. All state lives in one block behind the object, so the methods
// are const; an object serves one thread at a time, since matching writes the
// block and rewrites the compiled program.
#include <cstdint>

#include "core/BaseObject.h"
#include "core/String.h"

namespace Orvanel {

class RegExp : public OrvanelBaseObject {
public:
    // Time bound of one match, search or whole replace walk: this many engine
    // steps plus STEPS_PER_BYTE for each subject byte. A step costs about 2 ns
    // (bench_regexp matcherSteps), so a blow-up ends within about 2 ms plus
    // 8 us per subject byte, with a message; searches that are quadratic over
    // a few thousand bytes ('a*c' over 4000 'a's) stay inside.
    static constexpr int64_t STEP_BASE = int64_t{1} << 20;
    static constexpr int64_t STEPS_PER_BYTE = 4096;

    RegExp();
    explicit RegExp(const char *pattern);
    ~RegExp() override;

    // RegExp objects carry no weak holder.
    OrvanelWeakHolder *createWeakHolder() override { return nullptr; }

    // 1 when the pattern compiled; else the engine's message is printed and the object is not compiled.
    int compile(const char *pattern) const;
    int isCompiled() const;
    // 1 when the first match found at the text's start covers the whole text.
    int match(const char *text) const;
    // The number of groups captured by the first match: groups 1, 2, ... up to
    // the first that did not take part; the whole match is not kept.
    int search(const char *text) const;
    int getNumGroups() const;
    // The text of a captured group; a bad index prints a message and gives "".
    const char *getGroup(int index) const;
    // Every match replaced (only group 1 when it took part); null replacement removes.
    StringStack<256> replace(const char *text, const char *replacement) const;

private:
    struct State;
    State *state;
};

}  // namespace Orvanel

#pragma once
// The machine's scratch values (its registers), one set per run. Every
// nested run has them: each `new` runs its constructor body in one, and so
// do operators, destructors and callbacks. Most such runs never touch them,
// and a number without side storage needs no destructor call: the end of
// the run tests all the values together inline and calls the destructor
// only for one that may hold a reference (an object handle) or storage of
// its own.
#include <cstdint>
#include <new>

#include "script/values/Variable.h"

namespace Orvanel {

class RunScratch {
public:
    static constexpr int COUNT = 3;

    RunScratch() {
        for (int i = 0; i < COUNT; i++) new (storage + i * sizeof(Variable)) Variable();
    }
    // Also when an error leaves the run. The tags and the side pointers of
    // all the values are looked at together: a run that never set one
    // finds nothing in one test.
    ~RunScratch() {
        Variable *values = get();
        unsigned tags = 0;
        uintptr_t side = 0;
        for (int i = 0; i < COUNT; i++) {
            tags |= static_cast<unsigned>(values[i].type);
            side |= reinterpret_cast<uintptr_t>(values[i].data) | reinterpret_cast<uintptr_t>(values[i].string);
        }
        if (tags > Variable::PALETTE || side) [[unlikely]]
            release(values);
    }
    RunScratch(const RunScratch &) = delete;
    RunScratch &operator=(const RunScratch &) = delete;

    Variable *get() { return std::launder(reinterpret_cast<Variable *>(storage)); }
    Variable &operator[](int i) { return get()[i]; }
    operator Variable *() { return get(); }

private:
    // Out of line: the run's own code stays as small as the usual end.
    [[gnu::noinline, gnu::cold]] static void release(Variable *values) {
        for (int i = 0; i < COUNT; i++)
            if (values[i].type > Variable::PALETTE || values[i].data || values[i].string) values[i].~Variable();
    }

    alignas(Variable) unsigned char storage[COUNT * sizeof(Variable)];
};

}  // namespace Orvanel

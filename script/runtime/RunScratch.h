#pragma once
// The machine's scratch values (its registers), one set per run. Every
// nested run has them: each `new` runs its constructor body in one, and so
// do operators, destructors and callbacks. Most such runs never touch them,
// and a number without side storage needs no destructor call: the end of
// the run tests each value inline and calls the destructor only for one
// that may hold a reference (an object handle) or storage of its own.
#include <new>

#include "script/values/Variable.h"

namespace Orvanel {

class RunScratch {
public:
    static constexpr int COUNT = 3;

    RunScratch() {
        for (int i = 0; i < COUNT; i++) new (storage + i * sizeof(Variable)) Variable();
    }
    // Also when an error leaves the run.
    ~RunScratch() {
        Variable *values = get();
        for (int i = 0; i < COUNT; i++)
            if (values[i].type > Variable::PALETTE || values[i].data || values[i].string) values[i].~Variable();
    }
    RunScratch(const RunScratch &) = delete;
    RunScratch &operator=(const RunScratch &) = delete;

    Variable *get() { return std::launder(reinterpret_cast<Variable *>(storage)); }
    Variable &operator[](int i) { return get()[i]; }
    operator Variable *() { return get(); }

private:
    alignas(Variable) unsigned char storage[COUNT * sizeof(Variable)];
};

}  // namespace Orvanel

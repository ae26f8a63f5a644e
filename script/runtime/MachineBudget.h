#pragma once
// A bound on the operations the machine dispatches on one thread, compiled
// in only where ORVANEL_STEP_BUDGET is defined: the tree of the libFuzzer
// targets, which run programs read from hostile caches that may loop for
// ever, while every input must end. Every other build compiles
// ORVANEL_SPEND_STEP to nothing, so the machine's loop is the same as
// without it.
#ifdef ORVANEL_STEP_BUDGET

#include <cstdint>

#include "script/runtime/ThrowError.h"

namespace Orvanel::MachineBudget {

// Operations the calling thread may still dispatch. Once it is below zero
// every further one fails at once, so code that catches the error and runs
// on (an error handler, a destructor) stops again; whoever runs code sets it
// before each run it bounds.
inline thread_local int64_t left = INT64_MAX;

[[noreturn, gnu::cold]] inline void spent() { throwError("Machine::run(): step budget spent\n"); }

}  // namespace Orvanel::MachineBudget

#define ORVANEL_SPEND_STEP()                                                              \
    do {                                                                                  \
        if (--::Orvanel::MachineBudget::left < 0) [[unlikely]] ::Orvanel::MachineBudget::spent(); \
    } while (0)

#else

#define ORVANEL_SPEND_STEP() ((void)0)

#endif

#include "script/values/ValueSpares.h"

namespace Orvanel::ValueSpares {

#ifndef ORVANEL_MALLOC_ALLOCATOR

namespace {

// Enough for the arrays of a few objects made and dropped in turn.
constexpr int KEPT = 16;
// Buffers smaller than this grow in a step or two anyway; larger ones would
// hold memory a burst of big arrays left behind.
constexpr int LEAST_KEPT = 8;
constexpr int MOST_KEPT = 1024;

struct Kept {
    Vector<Variable> buffers[KEPT];
    int count = 0;
};

// Made on the first buffer kept; the Closer frees it at the thread's end,
// after which a buffer given back (by a destructor later at exit) is freed.
constinit thread_local Kept *kept = nullptr;
constinit thread_local bool closed = false;

struct Closer {
    bool armed = false;
    ~Closer() {
        closed = true;
        delete kept;
        kept = nullptr;
    }
};

thread_local Closer closer;

}  // namespace

void give(Vector<Variable> &values) {
    values.clear();
    const int capacity = values.getCapacity();
    if (capacity < LEAST_KEPT || capacity > MOST_KEPT || values.isInline() || closed) return;
    if (!kept) {
        // The first use of the Closer registers its destructor with the thread.
        closer.armed = true;
        kept = new Kept();
    }
    if (kept->count == KEPT) return;
    kept->buffers[kept->count++].swap(values);
}

void take(Vector<Variable> &values) {
    if (kept && kept->count) values.swap(kept->buffers[--kept->count]);
}

#else

// With the malloc allocator every buffer is its own block, for the sanitizers.
void give(Vector<Variable> &values) { values.clear(); }
void take(Vector<Variable> &) {}

#endif

}  // namespace Orvanel::ValueSpares

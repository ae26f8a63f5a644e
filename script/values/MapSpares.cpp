#include "script/values/MapSpares.h"

#include "script/values/VariableMap.h"

namespace Orvanel {

namespace MapSpares {

#ifndef ORVANEL_MALLOC_ALLOCATOR

namespace {

// Enough for the maps of a few objects made and dropped in turn; a burst of
// frees beyond it goes back to the heap.
constexpr int KEPT = 16;

// Trivially destroyed, so that its use costs no guard: the maps it keeps
// are freed by the Closer below, at the thread's end.
struct Kept {
    VariableMap *maps[KEPT];
    int count;
    // Set once the Closer is registered; and closed once it ran, after
    // which a map given back (by a destructor later at exit) is freed.
    bool registered;
    bool closed;
};

constinit thread_local Kept kept{};

struct Closer {
    bool armed = false;
    ~Closer() {
        kept.closed = true;
        while (kept.count) delete kept.maps[--kept.count];
    }
};

thread_local Closer closer;

}  // namespace

VariableMap *take() {
    if (kept.count) return kept.maps[--kept.count];
    return new VariableMap();
}

void give(VariableMap *map) {
    if (!map) return;
    map->reset();
    if (kept.count == KEPT || kept.closed) {
        delete map;
        return;
    }
    if (!kept.registered) [[unlikely]] {
        // The first use of the Closer registers its destructor with the thread.
        closer.armed = true;
        kept.registered = true;
    }
    kept.maps[kept.count++] = map;
}

#else

// With the malloc allocator every map is its own block, for the sanitizers.
VariableMap *take() { return new VariableMap(); }
void give(VariableMap *map) { delete map; }

#endif

}  // namespace MapSpares

}  // namespace Orvanel

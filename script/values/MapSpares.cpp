#include "script/values/MapSpares.h"

#include "script/values/VariableMap.h"

namespace Orvanel {

namespace MapSpares {

#ifndef ORVANEL_MALLOC_ALLOCATOR

namespace {

// Enough for the maps of a few objects made and dropped in turn; a burst of
// frees beyond it goes back to the heap.
constexpr int KEPT = 16;
// Node blocks: enough for the nodes of a few small maps made and dropped in
// turn.
constexpr int KEPT_NODES = 64;
// Element buffers: enough for the arrays of a few objects made and dropped
// in turn. Smaller buffers grow in a step or two anyway; larger ones would
// hold memory that a burst of big arrays left behind.
constexpr int KEPT_BUFFERS = 16;
constexpr int LEAST_BUFFER = 8;
constexpr int MOST_BUFFER = 1024;

// Trivially destroyed, so that its use costs no guard: the maps it keeps
// are freed by the Closer below, at the thread's end.
struct Kept {
    VariableMap *maps[KEPT];
    int count;
    void *nodes[KEPT_NODES];
    int nodeCount;
    // Made with the first buffer kept: the vectors are no plain words.
    Vector<Variable> *buffers;
    int bufferCount;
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
        // Closed, the node heap takes them back to its pool.
        while (kept.nodeCount) MapNodeHeap<Variable, Variable>::deallocate(kept.nodes[--kept.nodeCount]);
        delete[] kept.buffers;
        kept.buffers = nullptr;
        kept.bufferCount = 0;
    }
};

thread_local Closer closer;

// The first use of the Closer registers its destructor with the thread.
inline void arm() {
    if (!kept.registered) [[unlikely]] {
        closer.armed = true;
        kept.registered = true;
    }
}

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
    arm();
    kept.maps[kept.count++] = map;
}

void *takeNode() { return kept.nodeCount ? kept.nodes[--kept.nodeCount] : nullptr; }

bool giveNode(void *block) {
    if (kept.nodeCount == KEPT_NODES || kept.closed) return false;
    arm();
    kept.nodes[kept.nodeCount++] = block;
    return true;
}

void giveBuffer(Vector<Variable> &values) {
    values.clear();
    const int capacity = values.getCapacity();
    if (capacity < LEAST_BUFFER || capacity > MOST_BUFFER || values.isInline() || kept.closed ||
        kept.bufferCount == KEPT_BUFFERS)
        return;
    arm();
    if (!kept.buffers) kept.buffers = new Vector<Variable>[KEPT_BUFFERS];
    kept.buffers[kept.bufferCount++].swap(values);
}

void takeBuffer(Vector<Variable> &values) {
    if (kept.bufferCount) values.swap(kept.buffers[--kept.bufferCount]);
}

#else

// With the malloc allocator every map and buffer is its own block, for the
// sanitizers.
VariableMap *take() { return new VariableMap(); }
void give(VariableMap *map) { delete map; }
void *takeNode() { return nullptr; }
bool giveNode(void *) { return false; }
void giveBuffer(Vector<Variable> &values) { values.clear(); }
void takeBuffer(Vector<Variable> &) {}

#endif

}  // namespace MapSpares

}  // namespace Orvanel

#include "core/ChunkSource.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "core/Memory.h"
#include "core/SpinLock.h"

namespace Orvanel {
namespace ChunkSource {

namespace {

constexpr size_t SLAB_BYTES = size_t(2) << 20;
constexpr size_t CHUNKS_PER_SLAB = SLAB_BYTES / CHUNK_BYTES;
static_assert(SLAB_BYTES % CHUNK_BYTES == 0);

// A chunk given back keeps its pages while fewer than this many wait that
// way: a program that empties and refills a large container (a map cleared
// each round) then reuses memory already backed instead of faulting it in
// again, which on a virtual machine costs more than the work itself. Beyond
// it, a given chunk's pages go back to the system at once, so what a process
// holds without using stays within 16 MB.
constexpr size_t WARM_LIMIT = 64;

// A stack of chunk addresses on the C heap, since the allocator must never
// call itself.
struct ChunkStack {
    void **items;
    size_t count;
    size_t capacity;

    // Room for one more; false when the C heap has none.
    bool reserve() {
        if (count < capacity) return true;
        const size_t grown = capacity ? capacity * 2 : 64;
        void *moved = std::realloc(items, grown * sizeof(void *));
        if (!moved) return false;
        items = static_cast<void **>(moved);
        capacity = grown;
        return true;
    }
};

// All of it is guarded by lock. Warm chunks still hold their pages; cold ones
// gave them back.
constinit SpinLock lock;
constinit uint8_t *slab = nullptr;
constinit size_t slabs = 0;
constinit size_t carved = CHUNKS_PER_SLAB;
constinit ChunkStack warm{nullptr, 0, 0};
constinit ChunkStack cold{nullptr, 0, 0};

}  // namespace

void *take() {
    SpinLockGuard guard(&lock);
    if (warm.count > 0) return warm.items[--warm.count];
    if (cold.count > 0) return cold.items[--cold.count];
    if (carved == CHUNKS_PER_SLAB) {
        // The first slab takes small pages: the pools start with a chunk each
        // and a small script touches only a few pages of them, where one huge
        // page would make every process 2 MB larger. A script that needs a
        // second slab fills memory, and the huge pages pay off there.
        uint8_t *fresh = static_cast<uint8_t *>(Memory::mapHugeAligned(SLAB_BYTES, slabs > 0));
        if (!fresh) return nullptr;
        slab = fresh;
        slabs++;
        carved = 0;
    }
    return slab + CHUNK_BYTES * carved++;
}

void give(void *chunk) {
    if (!chunk) return;
    {
        SpinLockGuard guard(&lock);
        if (warm.count < WARM_LIMIT && warm.reserve()) {
            warm.items[warm.count++] = chunk;
            return;
        }
    }
    // The pages go back at once, outside the lock; the addresses fault in
    // fresh zero pages when reused.
    madvise(chunk, CHUNK_BYTES, MADV_DONTNEED);
    SpinLockGuard guard(&lock);
    // Without room to remember it, the chunk's addresses stay unused (its pages are gone already).
    if (cold.reserve()) cold.items[cold.count++] = chunk;
}

}  // namespace ChunkSource
}  // namespace Orvanel

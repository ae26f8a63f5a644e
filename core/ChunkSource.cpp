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

// All of it is guarded by lock; the free list lives on the C heap, since the
// allocator must never call itself.
constinit SpinLock lock;
constinit uint8_t *slab = nullptr;
constinit size_t carved = CHUNKS_PER_SLAB;
constinit void **returned = nullptr;
constinit size_t returnedCount = 0;
constinit size_t returnedCapacity = 0;

// Room for one more returned chunk; false when the C heap has none.
bool roomToReturn() {
    if (returnedCount < returnedCapacity) return true;
    const size_t capacity = returnedCapacity ? returnedCapacity * 2 : 64;
    void *grown = std::realloc(returned, capacity * sizeof(void *));
    if (!grown) return false;
    returned = static_cast<void **>(grown);
    returnedCapacity = capacity;
    return true;
}

}  // namespace

void *take() {
    SpinLockGuard guard(&lock);
    if (returnedCount > 0) return returned[--returnedCount];
    if (carved == CHUNKS_PER_SLAB) {
        uint8_t *fresh = static_cast<uint8_t *>(Memory::mapHugeAligned(SLAB_BYTES));
        if (!fresh) return nullptr;
        slab = fresh;
        carved = 0;
    }
    return slab + CHUNK_BYTES * carved++;
}

void give(void *chunk) {
    if (!chunk) return;
    // The pages go back at once; the addresses fault in fresh zero pages when reused.
    madvise(chunk, CHUNK_BYTES, MADV_DONTNEED);
    SpinLockGuard guard(&lock);
    // Without room to remember it, the chunk's addresses stay unused (its pages are gone already).
    if (roomToReturn()) returned[returnedCount++] = chunk;
}

}  // namespace ChunkSource
}  // namespace Orvanel

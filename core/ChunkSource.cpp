#include "core/ChunkSource.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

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

// A slab aligned to its own size (a huge page is used only where one fits
// whole): twice the size is mapped and the parts outside the aligned slab
// are unmapped again.
uint8_t *mapSlab() {
    void *area = mmap(nullptr, 2 * SLAB_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (start + SLAB_BYTES - 1) & ~(SLAB_BYTES - 1);
    if (aligned > start) munmap(area, aligned - start);
    const uintptr_t end = start + 2 * SLAB_BYTES;
    if (end > aligned + SLAB_BYTES) munmap(reinterpret_cast<void *>(aligned + SLAB_BYTES), end - aligned - SLAB_BYTES);
#ifdef MADV_HUGEPAGE
    // A system without huge pages answers an error, which changes nothing.
    madvise(reinterpret_cast<void *>(aligned), SLAB_BYTES, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<uint8_t *>(aligned);
}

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
        uint8_t *fresh = mapSlab();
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

#include "script/runtime/PartStorage.h"

#include <cstdint>
#include <new>

#include "core/Memory.h"
#include "core/SpinLock.h"

namespace Orvanel {

namespace {

constexpr size_t LISTS = PartStorage::MAX_POOLED / PartStorage::GRANULE + 1;
// The first region is small so that a script with a few objects keeps a
// small footprint; each next one doubles up to LARGEST_REGION. Regions take
// small pages: a huge page would make a half-used region count its whole
// 2 MB, a program's peak rising in steps of that size, for no measured
// gain in speed.
constexpr size_t FIRST_REGION = 64 * 1024;
constexpr size_t LARGEST_REGION = 2 * 1024 * 1024;

// Each region starts with this header; blocks follow it.
struct Region {
    Region *next;
};
constexpr size_t REGION_HEADER = (sizeof(Region) + PartStorage::GRANULE - 1) & ~(PartStorage::GRANULE - 1);

// Constant-initialised and never destroyed, like the other pools: parts can
// outlive static destruction when an Interpreter is torn down late.
struct State {
    SpinLock lock;
    void *free[LISTS];  // per size, a chain through each free block's first word
    char *bump;
    char *end;
    Region *regions;
    size_t nextRegion;
    long live;
    int numRegions;
};
constinit State state{};

#ifndef ORVANEL_MALLOC_ALLOCATOR

// Called with the lock held. The tail of the previous region (less than
// one block) is left unused.
bool addRegion() {
    size_t bytes = state.nextRegion ? state.nextRegion : FIRST_REGION;
    Region *region = static_cast<Region *>(::operator new(bytes, std::nothrow));
    if (!region) return false;
    region->next = state.regions;
    state.regions = region;
    state.numRegions++;
    state.bump = reinterpret_cast<char *>(region) + REGION_HEADER;
    state.end = reinterpret_cast<char *>(region) + bytes;
    state.nextRegion = bytes < LARGEST_REGION ? 2 * bytes : LARGEST_REGION;
    return true;
}

// With the lock held: the count changes without a locked instruction of
// its own (an allocate/free pair is short enough for one to show), and is
// stored whole so that getNumBlocks may read it without the lock.
long countBlocks(long change) {
    const long live = state.live + change;
    __atomic_store_n(&state.live, live, __ATOMIC_RELAXED);
    return live;
}

void releaseRegions() {
    for (Region *region = state.regions; region;) {
        Region *next = region->next;
        ::operator delete(region);
        region = next;
    }
    for (void *&list : state.free) list = nullptr;
    state.regions = nullptr;
    state.bump = state.end = nullptr;
    state.nextRegion = 0;
    state.numRegions = 0;
}
#endif

}  // namespace

void *PartStorage::allocate(size_t bytes) {
#ifdef ORVANEL_MALLOC_ALLOCATOR
    // Every block on its own, so that memory checkers see each part.
    void *block = ::operator new(bytes, std::nothrow);
    if (block) __atomic_add_fetch(&state.live, 1, __ATOMIC_RELAXED);
    return block;
#else
    if (bytes > MAX_POOLED) {
        void *block = ::operator new(bytes, std::nothrow);
        if (block) {
            SpinLockGuard guard(&state.lock);
            countBlocks(1);
        }
        return block;
    }
    SpinLockGuard guard(&state.lock);
    void *&list = state.free[bytes / GRANULE];
    void *block = list;
    if (block) {
        list = *static_cast<void **>(block);
        // The next block of the list is read (its link) and written (the
        // part made in it) soon: a program that makes many objects after
        // freeing many finds the list's blocks cold, and this overlaps that
        // wait with the work on this block.
        if (list) __builtin_prefetch(list, 1);
    } else {
        if (static_cast<size_t>(state.end - state.bump) < bytes && !addRegion()) return nullptr;
        block = state.bump;
        state.bump += bytes;
    }
    countBlocks(1);
    return block;
#endif
}

void PartStorage::deallocate(void *block, size_t bytes) {
    if (!block) return;
#ifndef ORVANEL_MALLOC_ALLOCATOR
    if (bytes <= MAX_POOLED) {
        SpinLockGuard guard(&state.lock);
        void *&list = state.free[bytes / GRANULE];
        *static_cast<void **>(block) = list;
        list = block;
        if (countBlocks(-1) == 0) releaseRegions();
        return;
    }
    {
        SpinLockGuard guard(&state.lock);
        countBlocks(-1);
    }
#else
    __atomic_sub_fetch(&state.live, 1, __ATOMIC_RELAXED);
#endif
    ::operator delete(block);
}

void PartStorage::deallocateAll(const Given *blocks, int count) {
#ifdef ORVANEL_MALLOC_ALLOCATOR
    for (int i = 0; i < count; i++) deallocate(blocks[i].block, blocks[i].bytes);
#else
    int pooled = 0, large = 0;
    {
        SpinLockGuard guard(&state.lock);
        for (int i = 0; i < count; i++) {
            const Given &given = blocks[i];
            if (!given.block) continue;
            if (given.bytes > MAX_POOLED) {
                large++;
                continue;
            }
            void *&list = state.free[given.bytes / GRANULE];
            *static_cast<void **>(given.block) = list;
            list = given.block;
            pooled++;
        }
        // The regions go once the last block is back, as deallocate does
        // it; a large block still to come keeps the count above 0.
        if (pooled && countBlocks(-pooled) == 0) releaseRegions();
    }
    for (int i = 0; large && i < count; i++)
        if (blocks[i].block && blocks[i].bytes > MAX_POOLED) {
            deallocate(blocks[i].block, blocks[i].bytes);
            large--;
        }
#endif
}

long PartStorage::getNumBlocks() { return __atomic_load_n(&state.live, __ATOMIC_RELAXED); }

int PartStorage::getNumRegions() {
    SpinLockGuard guard(&state.lock);
    return state.numRegions;
}

}  // namespace Orvanel

#include "core/Memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/MemoryPool.h"

namespace Orvanel {

namespace {

constexpr uint64_t HEADER_BYTES = 16;

// Both builds refuse a size whose header would overflow and report every
// failed heap request the same way: a message and null, never an exception.
void *allocationFailed(uint64_t size) {
    Log::error("Memory::allocate(): Can't allocate %llu bytes\n", static_cast<unsigned long long>(size));
    return nullptr;
}

bool headerFits(uint64_t size) { return size <= UINT64_MAX - HEADER_BYTES; }

// A range smaller than this has too few whole pages to pay for the call.
constexpr uint64_t PREFAULT_FROM = 16 << 10;
constexpr uintptr_t PAGE = 4096;

// Gives the advice for the whole pages of the given size inside the range; a
// system that does not know the advice answers an error, which changes nothing.
void adviseWholePages(void *start, uint64_t bytes, uintptr_t page, int advice) {
    const auto first = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void *>(first), end - first, advice);
}

}  // namespace

void Memory::prefault(void *start, uint64_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (bytes >= PREFAULT_FROM) adviseWholePages(start, bytes, PAGE, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

// Twice the size is mapped and the parts outside the aligned block are
// unmapped again.
void *Memory::mapHugeAligned(uint64_t bytes, bool hugePages) {
    void *area = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (start + bytes - 1) & ~(bytes - 1);
    if (aligned > start) munmap(area, aligned - start);
    const uintptr_t end = start + 2 * bytes;
    if (end > aligned + bytes) munmap(reinterpret_cast<void *>(aligned + bytes), end - aligned - bytes);
#ifdef MADV_HUGEPAGE
    if (hugePages) madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);
#else
    (void)hugePages;
#endif
    return reinterpret_cast<void *>(aligned);
}

#ifdef ORVANEL_MALLOC_ALLOCATOR

// Plain C heap, so that memory checkers see every block.
int Memory::init() { return 1; }

void *Memory::allocate(uint64_t size) {
    void *block = headerFits(size) ? std::malloc(size) : nullptr;
    return block ? block : allocationFailed(size);
}

void Memory::deallocate(void *ptr) { std::free(ptr); }

void *Memory::reallocate(void *ptr, uint64_t size) {
    void *block = headerFits(size) ? std::realloc(ptr, size ? size : 1) : nullptr;
    return block ? block : allocationFailed(size);
}

int Memory::getPoolBlockSize(const void *) { return 0; }

#else

namespace {

// A block of at least this size asks the kernel for huge pages, where the
// system leaves that to the program: touching the block for the first time
// then takes one fault per 2 MB instead of one per 4 KB, which is most of the
// cost of filling a large fresh array. Smaller blocks would round their
// resident size up too much for it.
constexpr uint64_t HUGE_PAGE_BLOCK = uint64_t(8) << 20;
constexpr uintptr_t HUGE_PAGE = uintptr_t(2) << 20;

// Advises the whole 2 MB pages inside the block.
void adviseHugePages(void *block, uint64_t size) {
#ifdef MADV_HUGEPAGE
    if (size >= HUGE_PAGE_BLOCK) adviseWholePages(block, size, HUGE_PAGE, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

// Constant-initialised and never destroyed: the operators use them from static
// initialisers and after static destructors.
constinit MemoryPool smallPool(16);
constinit MemoryPool mediumPool(32);
constinit MemoryPool largePool(64);
// Written once in init, before other threads exist.
constinit bool pooling = false;

}  // namespace

int Memory::init() {
    smallPool.init();
    mediumPool.init();
    largePool.init();
    pooling = true;
    return 1;
}

void *Memory::allocate(uint64_t size) {
    if (pooling && size <= 64) {
        if (size <= 16) return smallPool.allocate();
        if (size <= 32) return mediumPool.allocate();
        return largePool.allocate();
    }
    // Large block: the requested size in the first 8 of 16 header bytes keeps
    // the C heap's 16-byte alignment.
    void *block = headerFits(size) ? std::malloc(size + HEADER_BYTES) : nullptr;
    if (!block) return allocationFailed(size);
    *static_cast<uint64_t *>(block) = size;
    adviseHugePages(block, size + HEADER_BYTES);
    return static_cast<char *>(block) + HEADER_BYTES;
}

// Uninitialised pools answer false at once, so blocks from before init (and
// all blocks before it) go back to the C heap.
void Memory::deallocate(void *ptr) {
    if (!ptr) return;
    if (smallPool.deallocate(ptr) || mediumPool.deallocate(ptr) || largePool.deallocate(ptr)) return;
    std::free(static_cast<char *>(ptr) - HEADER_BYTES);
}

// A pool block, or a new size that a pool serves, goes through a copy; a
// C heap block to a C heap size is resized by the C heap, header and all.
void *Memory::reallocate(void *ptr, uint64_t size) {
    if (!ptr) return allocate(size);
    const int poolSize = getPoolBlockSize(ptr);
    if (poolSize > 0 || (pooling && size <= 64)) {
        const uint64_t oldSize =
            poolSize > 0 ? static_cast<uint64_t>(poolSize) : *reinterpret_cast<uint64_t *>(static_cast<char *>(ptr) - HEADER_BYTES);
        void *block = allocate(size);
        if (!block) return nullptr;
        std::memcpy(block, ptr, oldSize < size ? oldSize : size);
        deallocate(ptr);
        return block;
    }
    void *block = headerFits(size) ? std::realloc(static_cast<char *>(ptr) - HEADER_BYTES, size + HEADER_BYTES) : nullptr;
    if (!block) return allocationFailed(size);
    *static_cast<uint64_t *>(block) = size;
    return static_cast<char *>(block) + HEADER_BYTES;
}

int Memory::getPoolBlockSize(const void *ptr) {
    MemoryPool *pools[] = {&smallPool, &mediumPool, &largePool};
    for (MemoryPool *pool : pools)
        if (pool->contains(ptr)) return pool->getBlockSize();
    return 0;
}

#endif

}  // namespace Orvanel

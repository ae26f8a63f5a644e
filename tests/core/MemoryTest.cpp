/*
 * Tests the allocator at two levels: the global Memory functions with the new and delete operators
 * on top of them, and single MemoryPool objects. The Memory tests judge a block by the pool size
 * reported for its address and, where that is 0, by the size stored in front of it. The MemoryPool
 * tests mostly work on a LocalPool, whose blocks nobody else takes, so exact addresses and chunk
 * counts can be expected. They call expectConsistent between steps to compare the chunk list, the
 * address table and the counters with each other. Tests that depend on pooling skip themselves in
 * a malloc build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/Memory.h"
#include "core/MemoryPool.h"
#include "core/SpinLock.h"
#include "tests/core/HeapFailures.h"

using Orvanel::Memory;
using Orvanel::MemoryPool;

namespace {

// Taken by static initialisers, before main calls Memory::init.
struct EarlyBlocks {
    // Zero bytes must still give a non-null block. Sizes 0, 24 and 8 would all fit a pool later
    // on, but at this point the pools are not set up, so the C heap has to serve them.
    void *zero = Memory::allocate(0);
    void *small = Memory::allocate(24);
    // An array of char needs no element count in front of it, so the allocator sees exactly 8
    // bytes and the header check can expect 8.
    char *viaNew = new char[8];
};
// The three pointers are freed by one test and dangle from then on, so no other test may touch
// them.
EarlyBlocks early;

#ifdef ORVANEL_MALLOC_ALLOCATOR
constexpr bool POOLED = false;
#else
constexpr bool POOLED = true;
#endif

// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in a test body;
// inside a helper it would leave just the helper. The do-while turns it into one statement that
// takes a semicolon.
#define REQUIRE_POOLED()                                                        \
    do {                                                                        \
        if (!POOLED) GTEST_SKIP() << "allocator routed to malloc in this build"; \
    } while (0)

// Index -2 on 8-byte words reads the word 16 bytes in front of the block. This holds for heap
// blocks of a pooled build; for a pool block the same address lies in the neighbouring block or
// before the chunk.
uint64_t headerSize(const void *block) { return static_cast<const uint64_t *>(block)[-2]; }

// A pool of the test's own, released when the test ends.
struct LocalPool : MemoryPool {
    // The base constructor leaves a pool without chunks. After init() it has one empty chunk,
    // which the tests take as their starting point.
    explicit LocalPool(int blockSize) : MemoryPool(blockSize) { init(); }
    // MemoryPool is trivially destructible, so without this call nothing would give the chunks
    // back when the test ends.
    ~LocalPool() { destroy(); }
    int blocksPerChunk() const { return CHUNK_BYTES / getBlockSize(); }
    // Free blocks are tracked in groups of 64, and getChunkFirstFree answers the index of a group,
    // not of a block. This is the number of groups, so valid indexes lie below it.
    int words() const { return blocksPerChunk() / 64; }
    // Chunk indexes are positions in a list that is reordered when another chunk becomes current:
    // index 0 is the current chunk. A test that wants to follow one chunk keeps this address
    // instead of the index.
    const char *data(int chunk) const { return static_cast<const char *>(getChunkData(chunk)); }
};

// Bookkeeping that must hold after every operation.
void expectConsistent(const LocalPool &pool) {
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_GE(pool.getChunkCount(), 1);
    ASSERT_EQ(pool.getTableCount(), pool.getChunkCount());
    std::set<const void *> listed;
    int empty = 0;
    for (int i = 0; i < pool.getChunkCount(); i++) {
        listed.insert(pool.getChunkData(i));
        if (pool.getChunkUsed(i) == 0) empty++;
        // Block sizes are multiples of 16, so an aligned chunk start makes all its blocks 16-byte
        // aligned as well.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.getChunkData(i)) % 16, 0u);
    }
    EXPECT_EQ(pool.getEmptyChunkCount(), empty);
    // This holds even right after the allocation that took the last block, because that same call
    // already puts another chunk in front.
    EXPECT_LT(pool.getChunkFirstFree(0), pool.words()) << "current chunk must have a free block";
    for (int i = 0; i < pool.getTableCount(); i++) {
        // Equal counts, strictly rising table entries and each entry being a listed chunk together
        // prove that the list and the table name the same chunks.
        EXPECT_TRUE(listed.count(pool.getTableStart(i)));
        if (i > 0) {
            EXPECT_LT(pool.getTableStart(i - 1), pool.getTableStart(i));
        }
    }
}

// The same three sizes the global pools serve, as the size table further down shows.
const int BLOCK_SIZES[] = {16, 32, 64};

}  // namespace

// The global pools and their locks serve the operators before main and after
// the static destructors: they must be built at compile time and never torn down.
static_assert(std::is_trivially_destructible_v<MemoryPool>);
static_assert(std::is_trivially_destructible_v<Orvanel::SpinLock>);
static_assert(std::is_trivially_destructible_v<Orvanel::RecursiveSpinLock>);
// constinit makes the build fail if the constructor needs code at run time. init() is not called
// on this pool, so it shows the state in which a global pool meets its first callers.
constinit MemoryPool constantPool(32);

// The pool's own address is a valid pointer that lies in no chunk. Both the filter and the free
// must turn it away while there are no chunks to search.
TEST(MemoryPool, ConstantInitialisedPoolStartsUninitialised) {
    EXPECT_FALSE(constantPool.mayContain(&constantPool));
    EXPECT_FALSE(constantPool.deallocate(&constantPool)) << "an uninitialised pool owns nothing";
    EXPECT_EQ(constantPool.getChunkCount(), 0);
}

TEST(Memory, BlocksFromBeforeInitAreHeapBlocksAndFreeAfterInit) {
    // The blocks exist once per process. With --gtest_repeat the body runs again, and without this
    // flag the second run would free them twice.
    static bool freed = false;
    if (freed) GTEST_SKIP() << "the blocks were freed by an earlier repetition";
    freed = true;
    ASSERT_NE(early.zero, nullptr);
    ASSERT_NE(early.small, nullptr);
    ASSERT_NE(early.viaNew, nullptr);
    if (POOLED) {
        EXPECT_EQ(headerSize(early.zero), 0u);
        EXPECT_EQ(headerSize(early.small), 24u);
        EXPECT_EQ(headerSize(early.viaNew), 8u);
    }
    const void *blocks[] = {early.zero, early.small, early.viaNew};
    for (const void *block : blocks) EXPECT_EQ(Memory::getPoolBlockSize(block), 0);
    // Each must go back to the C heap at block - 16; a wrong free aborts.
    Memory::deallocate(early.zero);
    Memory::deallocate(early.small);
    delete[] early.viaNew;
}

// The sizes sit on both sides of each limit: 16 stays in the 16-byte pool and 17 moves to the
// next, 32 and 33 likewise, and 65 is the first size that goes to the heap. Size 0 counts as the
// smallest pool size.
TEST(Memory, SizesLandInTheirPool) {
    REQUIRE_POOLED();
    struct Case {
        uint64_t size;
        // Block size of the pool that must serve the request, or 0 for the heap.
        int pool;
    } cases[] = {{0, 16},  {1, 16},  {16, 16}, {17, 32}, {32, 32},   {33, 64},
                 {48, 64}, {64, 64}, {65, 0},  {1000, 0}, {300000, 0}};
    using Allocator = void *(*)(uint64_t);
    // Pairs each way to allocate with its matching release. The lambdas capture nothing, so they
    // convert to plain function pointers, and the overload of new or delete is picked inside each
    // body.
    struct Route {
        const char *name;
        Allocator allocate;
        void (*release)(void *);
    } routes[] = {
        {"Memory", [](uint64_t n) { return Memory::allocate(n); }, [](void *p) { Memory::deallocate(p); }},
        {"new", [](uint64_t n) { return ::operator new(n); }, [](void *p) { ::operator delete(p); }},
        {"new[]", [](uint64_t n) { return ::operator new[](n); }, [](void *p) { ::operator delete[](p); }},
        {"nothrow new", [](uint64_t n) { return ::operator new(n, std::nothrow); },
         [](void *p) { ::operator delete(p, std::nothrow); }},
        {"nothrow new[]", [](uint64_t n) { return ::operator new[](n, std::nothrow); },
         [](void *p) { ::operator delete[](p, std::nothrow); }},
    };
    for (const Route &route : routes) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << route.name << " size " << c.size);
            void *block = route.allocate(c.size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            EXPECT_EQ(Memory::getPoolBlockSize(block), c.pool);
            if (c.pool == 0) {
                EXPECT_EQ(headerSize(block), c.size);
            }
            // Writing all requested bytes makes a block that is too short spill into its
            // neighbour, where a sanitizer or a later check can notice it.
            std::fill_n(static_cast<char *>(block), c.size, '\x5a');
            route.release(block);
        }
    }
}

// 20 bytes live in the 32-byte pool although 4000 would suggest the heap, and 200 bytes live on
// the heap although 8 would suggest a pool. Trusting the size argument would send both blocks to
// the wrong place.
TEST(Memory, SizedDeleteIgnoresTheSize) {
    REQUIRE_POOLED();
    void *pooled = ::operator new(20);
    void *heap = ::operator new[](200);
    ::operator delete(pooled, 4000);  // a wrong size must not matter
    ::operator delete[](heap, 8);
    // If the first delete had gone astray, the slot would still be taken and another address would
    // come back. Nothing else may request 17 to 32 bytes in between, or it would get the slot
    // first.
    void *again = ::operator new(20);
    EXPECT_EQ(again, pooled) << "the freed block is the lowest free one and comes back";
    ::operator delete(again);
}

TEST(Memory, FreeingNullDoesNothing) {
    Memory::deallocate(nullptr);
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    void *block = Memory::allocate(8);
    EXPECT_NE(block, nullptr);
    Memory::deallocate(block);
}

// The first two overflow the 16-byte header; the others are refused by the heap.
TEST(Memory, ImpossibleSizesFailWithAMessage) {
    // Adding 16 wraps UINT64_MAX to 15 and UINT64_MAX - 15 to 0, so an unchecked sum would ask the
    // heap for a tiny block and succeed. UINT64_MAX - 16 and 2^62 still fit after the addition.
    const uint64_t sizes[] = {UINT64_MAX, UINT64_MAX - 15, UINT64_MAX - 16, uint64_t(1) << 62};
    for (uint64_t size : sizes) {
        SCOPED_TRACE(size);
        testing::internal::CaptureStderr();
        void *block = Memory::allocate(size);
        std::string printed = OrvanelTest::withoutSanitizerLines(testing::internal::GetCapturedStderr());
        EXPECT_EQ(block, nullptr);
        // The message names the size the caller asked for, not the sum with the header, which for
        // the first entry would read 15.
        EXPECT_EQ(printed, "Memory::allocate(): Can't allocate " + std::to_string(size) + " bytes\n");
    }
}

// Every route between pool, heap and huge-page sizes keeps the first bytes and lands
// where a fresh block of the new size would; a refused size keeps the block.
TEST(Memory, ReallocateKeepsTheBytesAcrossPoolAndHeap) {
    REQUIRE_POOLED();
    struct Case {
        uint64_t from, to;
        int pool;
    } cases[] = {{0, 8, 16},    {10, 30, 32},       {30, 10, 16},        {20, 500, 0}, {500, 40, 64},
                 {100, 300, 0}, {300000, 3000000, 0}, {3000000, 200, 0},
                 // Blocks large enough for huge-page advice, growing and shrinking.
                 {3000000, 9000000, 0}, {9000000, 20000000, 0}, {20000000, 9000000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto *block = static_cast<unsigned char *>(Memory::allocate(c.from));
        // Since 7 is odd, the byte pattern repeats only after 256 bytes, so a copy shifted by a
        // few bytes is noticed. Byte 37, for example, holds 259 - 256 = 3.
        for (uint64_t i = 0; i < c.from; i++) block[i] = static_cast<unsigned char>(i * 7);
        // After success the old pointer is dead, whether or not the block moved; everything below
        // uses the new one.
        auto *moved = static_cast<unsigned char *>(Memory::reallocate(block, c.to));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 16, 0u);
        EXPECT_EQ(Memory::getPoolBlockSize(moved), c.pool);
        if (c.pool == 0) EXPECT_EQ(headerSize(moved), c.to);
        // Only the shorter length is defined: 30 to 10 checks 10 bytes, 20 to 500 checks 20.
        // ASSERT stops at the first bad byte instead of reporting millions.
        for (uint64_t i = 0; i < std::min(c.from, c.to); i++) ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7));
        Memory::deallocate(moved);
    }
    // A null block makes reallocate act as an allocation. 100 is above the largest pool size, so
    // the result has a header to read.
    void *fresh = Memory::reallocate(nullptr, 100);
    EXPECT_EQ(headerSize(fresh), 100u);
    std::fill_n(static_cast<char *>(fresh), 100, 'k');
    testing::internal::CaptureStderr();
    // With the header added this size wraps to 7, which would look like a shrink if the overflow
    // went unnoticed. After the refusal the caller still owns the old block and has to free it.
    EXPECT_EQ(Memory::reallocate(fresh, UINT64_MAX - 8), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(static_cast<char *>(fresh)[99], 'k') << "a refused size leaves the block as it was";
    Memory::deallocate(fresh);
}

namespace {
int constructed = 0;
struct Counted {
    Counted() { constructed++; }
    int value = 1;
};
}  // namespace

TEST(Memory, FailedNewExpressionYieldsNullWithoutConstructing) {
    // Volatile hides the value from the compiler, which could otherwise judge the length while
    // building. 2^59 elements of 4 bytes make 2^61 bytes, which fits size_t, so the request really
    // reaches the allocator.
    volatile size_t count = size_t(1) << 59;
    testing::internal::CaptureStderr();
    // This new answers null instead of throwing. The null has to be noticed before the constructor
    // loop, which would otherwise write to address 0 and raise the counter.
    Counted *array = new Counted[count];
    std::string printed = OrvanelTest::withoutSanitizerLines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(constructed, 0);
    EXPECT_NE(printed.find("Can't allocate"), std::string::npos);
}

// Threads allocate and free mixed sizes; each block carries its owner's tag,
// so a block handed out twice shows up as a torn tag.
TEST(Memory, ConcurrentThreadsNeverShareABlock) {
    constexpr int THREADS = 4;
    std::vector<std::thread> threads;
    // Sized before the threads start, so no element moves while they run. Each thread writes its
    // own element, and the sums are read after the joins.
    std::vector<int> faults(THREADS, 0);
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([t, &faults] {
            // Fixed seeds give each thread its own repeatable sequence of sizes and choices; just
            // the interleaving differs between runs.
            std::mt19937 random(t + 1);
            std::vector<std::pair<unsigned char *, size_t>> live;
            for (int step = 0; step < 100000; step++) {
                // Below 512 live blocks about two steps in three allocate; at 512 the step must
                // free. An empty list forces an allocation, so the modulo below never divides by
                // zero.
                if (live.size() < 512 && (live.empty() || random() % 3 != 0)) {
                    // Sizes 1 to 100 reach all three pools and, from 65 up, the heap.
                    size_t size = 1 + random() % 100;
                    auto *block = static_cast<unsigned char *>(Memory::allocate(size));
                    std::fill_n(block, size, static_cast<unsigned char>(t + 1));
                    live.emplace_back(block, size);
                } else {
                    size_t at = random() % live.size();
                    auto [block, size] = live[at];
                    for (size_t i = 0; i < size; i++) faults[t] += block[i] != t + 1;
                    Memory::deallocate(block);
                    // Filling the gap with the last entry removes in constant time; order does not
                    // matter here. The block and size above are copies, so overwriting the entry
                    // leaves them intact.
                    live[at] = live.back();
                    live.pop_back();
                }
            }
            for (auto [block, size] : live) Memory::deallocate(block);
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < THREADS; t++) EXPECT_EQ(faults[t], 0) << "thread " << t;
}

// 130 blocks fill two groups of 64 and put two blocks into the third, so the first free group is
// 130 / 64 = 2. The first allocation already ends the chunk's empty state.
TEST(MemoryPool, FreshPoolHandsOutBlocksInAddressOrder) {
    for (int blockSize : BLOCK_SIZES) {
        SCOPED_TRACE(blockSize);
        LocalPool pool(blockSize);
        EXPECT_EQ(pool.getChunkCount(), 1);
        EXPECT_EQ(pool.getEmptyChunkCount(), 1);
        for (int i = 0; i < 130; i++) ASSERT_EQ(pool.allocate(), pool.data(0) + i * blockSize);
        EXPECT_EQ(pool.getChunkUsed(0), 130);
        EXPECT_EQ(pool.getChunkFirstFree(0), 2);
        EXPECT_EQ(pool.getEmptyChunkCount(), 0);
        expectConsistent(pool);
    }
}

// 200 blocks leave group 200 / 64 = 3 as the first with room. Freeing block 150 lowers that to 2
// and block 70 to 1. Taking 70 again fills group 1, so the index climbs back to 2, where 150
// waits, and after that block 200 is next.
TEST(MemoryPool, FreedBlockBelowFirstFreeIsReusedFirst) {
    LocalPool pool(16);
    std::vector<void *> blocks;
    for (int i = 0; i < 200; i++) blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.getChunkFirstFree(0), 3);
    ASSERT_TRUE(pool.deallocate(blocks[150]));
    EXPECT_EQ(pool.getChunkFirstFree(0), 2);
    ASSERT_TRUE(pool.deallocate(blocks[70]));
    EXPECT_EQ(pool.getChunkFirstFree(0), 1);
    EXPECT_EQ(pool.allocate(), blocks[70]);
    EXPECT_EQ(pool.getChunkFirstFree(0), 2);
    EXPECT_EQ(pool.allocate(), blocks[150]);
    EXPECT_EQ(pool.allocate(), pool.data(0) + 200 * 16);
    expectConsistent(pool);
}

TEST(MemoryPool, FullChunkHandsOverToANewOneAndBackOnlyWhenThatFills) {
    for (int blockSize : BLOCK_SIZES) {
        SCOPED_TRACE(blockSize);
        LocalPool pool(blockSize);
        const int perChunk = pool.blocksPerChunk();
        const char *first = pool.data(0);
        std::vector<void *> blocks;
        // Stops one block short to show that a nearly full chunk does not yet bring in a second
        // one.
        for (int i = 0; i < perChunk - 1; i++) blocks.push_back(pool.allocate());
        EXPECT_EQ(pool.getChunkCount(), 1);
        blocks.push_back(pool.allocate());  // fills the first chunk
        ASSERT_EQ(pool.getChunkCount(), 2);
        EXPECT_NE(pool.data(0), first) << "the new chunk is current at once";
        EXPECT_EQ(pool.data(1), first);
        EXPECT_EQ(pool.getChunkFirstFree(1), MemoryPool::FULL);
        EXPECT_EQ(pool.getChunkUsed(1), perChunk);
        const char *second = pool.data(0);
        EXPECT_EQ(pool.allocate(), second);

        // Block 5 belongs to group 0, so the first free group of the old chunk drops from FULL to
        // 0 while its place in the list stays.
        ASSERT_TRUE(pool.deallocate(blocks[5]));
        EXPECT_EQ(pool.getChunkFirstFree(1), 0);
        EXPECT_EQ(pool.data(0), second) << "a freed block does not make its chunk current";
        EXPECT_EQ(pool.allocate(), second + blockSize);
        // Blocks 0 and 1 of the second chunk are already taken. The last pass fills it, and the
        // pool then returns to the first chunk, whose one free block is number 5.
        for (int i = 2; i < perChunk; i++) ASSERT_EQ(pool.allocate(), second + i * blockSize);
        EXPECT_EQ(pool.getChunkCount(), 2) << "the first chunk has room, no new chunk";
        EXPECT_EQ(pool.data(0), first);
        EXPECT_EQ(pool.allocate(), blocks[5]);
        // Both chunks are full by now, so this passes only if yet another chunk with room has
        // become current.
        expectConsistent(pool);
    }
}

namespace {
// True when some chunk of the pool reaches into the 64 KB page of address.
bool pageOfLiveChunk(const LocalPool &pool, uintptr_t address) {
    for (int i = 0; i < pool.getChunkCount(); i++) {
        uintptr_t start = reinterpret_cast<uintptr_t>(pool.getChunkData(i));
        // Shifting by 16 gives the 64 KB page number. The end uses the chunk's last byte, so a
        // chunk that stops exactly at a page boundary does not claim the page behind it.
        if (address >> 16 >= start >> 16 && address >> 16 <= (start + MemoryPool::CHUNK_BYTES - 1) >> 16) return true;
    }
    return false;
}
}  // namespace

TEST(MemoryPool, FourthEmptyChunkReleasesAllEmptyChunks) {
    struct Case {
        const char *name;
        int chunksFilled;              // full chunks allocated in a row (plus the empty one that follows)
        int chunksEmptied;             // emptied in list order, oldest first
        std::vector<int> freedInKept;  // blocks of the first kept chunk freed before the release
        int chunksAfter;
        int emptyAfter;
    } cases[] = {
        // Three emptied plus the empty current one: all four go; the last full
        // chunk stays and a fresh current one is added.
        {"full chunk stays", 4, 3, {}, 2, 1},
        // Everything empties: the pool gets a fresh chunk at once.
        {"nothing stays", 3, 3, {}, 1, 1},
        // The kept chunk has room: it becomes current, lowest free block first.
        {"partly used chunk becomes current", 4, 3, {900, 130, 4095}, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalPool pool(64);
        const int perChunk = pool.blocksPerChunk();
        // The pool is new and hands out blocks in address order, so byChunk[k][i] is block i of
        // the k-th chunk filled.
        std::vector<std::vector<void *>> byChunk(c.chunksFilled);
        for (auto &blocks : byChunk)
            for (int i = 0; i < perChunk; i++) blocks.push_back(pool.allocate());
        ASSERT_EQ(pool.getChunkCount(), c.chunksFilled + 1);
        ASSERT_EQ(pool.getEmptyChunkCount(), 1);
        // Index chunksEmptied is the first chunk that stays. In the case where nothing stays it
        // would be past the end, but there the list is empty and the loop does not run.
        for (int index : c.freedInKept) ASSERT_TRUE(pool.deallocate(byChunk[c.chunksEmptied][index]));
        std::vector<const void *> released;
        for (int chunk = 0; chunk < c.chunksEmptied; chunk++) {
            // Block 0 starts at the chunk's own address. It is kept as a plain address for later
            // lookups and is not read after the release.
            released.push_back(byChunk[chunk][0]);
            for (void *block : byChunk[chunk]) ASSERT_TRUE(pool.deallocate(block));
            if (chunk + 1 < c.chunksEmptied) {
                EXPECT_EQ(pool.getChunkCount(), c.chunksFilled + 1) << "up to three empty chunks are kept";
                // The empty current chunk plus those emptied so far: 2 after the first, 3 after
                // the second. The third would make four, which sets off the release.
                EXPECT_EQ(pool.getEmptyChunkCount(), chunk + 2);
            }
            expectConsistent(pool);
        }
        EXPECT_EQ(pool.getChunkCount(), c.chunksAfter);
        EXPECT_EQ(pool.getEmptyChunkCount(), c.emptyAfter);
        // Released chunks are gone from the table and, where no live chunk
        // shares their pages, from the rebuilt filter too.
        for (const void *start : released) {
            // The filter works by page, so a live chunk in the same page rightly lets the address
            // pass. A fresh chunk may also have been placed at a released address.
            if (pageOfLiveChunk(pool, reinterpret_cast<uintptr_t>(start))) continue;
            EXPECT_FALSE(pool.contains(start));
            EXPECT_FALSE(pool.mayContain(start));
        }

        std::vector<int> reused = c.freedInKept;
        std::sort(reused.begin(), reused.end());
        for (int index : reused) {
            EXPECT_EQ(pool.allocate(), byChunk[c.chunksEmptied][index]);
            // The block is in use again and stays so to the end of the case; null keeps the
            // clean-up loop from freeing it.
            byChunk[c.chunksEmptied][index] = nullptr;
        }
        const void *next = pool.allocate();
        EXPECT_EQ(next, pool.getChunkData(0)) << "then the first block of a fresh chunk";
        EXPECT_EQ(pool.getChunkUsed(0), 1);
        // Blocks of kept chunks are still recognised after the rebuild.
        for (int chunk = c.chunksEmptied; chunk < c.chunksFilled; chunk++)
            for (void *block : byChunk[chunk]) {
                if (block) {
                    ASSERT_TRUE(pool.deallocate(block));
                }
            }
        expectConsistent(pool);
    }
}

// Every block of a chunk passes the filter, the last ones too when the chunk
// is not 64 KB-aligned and reaches into a fifth page; the pages around it are
// turned away without the lock.
TEST(MemoryPool, PageFilterPassesEveryBlockAndTurnsAwayOtherPages) {
    for (int blockSize : BLOCK_SIZES) {
        SCOPED_TRACE(blockSize);
        LocalPool pool(blockSize);
        const char *start = pool.data(0);
        for (int i = 0; i < pool.blocksPerChunk(); i++) ASSERT_TRUE(pool.mayContain(start + i * blockSize)) << i;
        const uintptr_t firstPage = reinterpret_cast<uintptr_t>(start) >> 16;
        const uintptr_t lastPage = (reinterpret_cast<uintptr_t>(start) + MemoryPool::CHUNK_BYTES - 1) >> 16;
        int passed = 0;
        // Probes 512 pages on each side, 1024 in all. The addresses are only looked up, not read,
        // so they need not be mapped.
        for (uintptr_t step = 1; step <= 512; step++) {
            passed += pool.mayContain(reinterpret_cast<const void *>((firstPage - step) << 16));
            passed += pool.mayContain(reinterpret_cast<const void *>((lastPage + step) << 16));
        }
        EXPECT_LE(passed, 2) << "a filter that passes everything takes the lock for every foreign pointer";
    }
}

TEST(MemoryPool, ForeignPointersAreRefused) {
    LocalPool pool(32);
    LocalPool other(32);
    void *own = pool.allocate();
    void *heap = std::malloc(32);
    int onStack = 0;
    const char *start = pool.data(0);
    struct Case {
        const char *name;
        const void *ptr;
    } cases[] = {
        {"C heap", heap},
        {"stack", &onStack},
        {"just past the chunk", start + MemoryPool::CHUNK_BYTES},
        {"just before the chunk", start - 16},
        {"other pool", other.allocate()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(pool.contains(c.ptr));
        EXPECT_FALSE(pool.deallocate(const_cast<void *>(c.ptr)));
    }
    EXPECT_EQ(pool.getChunkUsed(0), 1) << "refusals must not touch the counts";
    // The last byte of the chunk counts as contained, though no block starts there: contains tests
    // the address range, not block starts.
    EXPECT_TRUE(pool.contains(start + MemoryPool::CHUNK_BYTES - 1));
    EXPECT_TRUE(pool.deallocate(own));
    std::free(heap);

    MemoryPool uninitialised(16);
    EXPECT_FALSE(uninitialised.deallocate(own));
    EXPECT_FALSE(uninitialised.contains(own));
}

// Random allocation and release in waves that span several chunks and make
// chunks empty again and again, checked against the set of live blocks.
TEST(MemoryPool, RandomWavesKeepTheBookkeepingConsistent) {
    LocalPool pool(64);
    std::mt19937 random(7);
    std::vector<void *> live;
    std::set<void *> liveSet;
    int releases = 0;
    for (int wave = 0; wave < 8; wave++) {
        const size_t peak = 2000 + random() % 20000;
        for (int step = 0; step < 60000; step++) {
            // The first half of a wave allocates in three of four steps until the peak; the second
            // half frees. The peak is below 22000, so 30000 freeing steps reach an empty pool,
            // after which one block comes and goes.
            bool grow = step < 30000 ? live.size() < peak && random() % 4 != 0 : live.empty();
            if (grow || live.empty()) {
                void *block = pool.allocate();
                ASSERT_TRUE(pool.contains(block));
                ASSERT_TRUE(liveSet.insert(block).second) << "block handed out twice";
                live.push_back(block);
            } else {
                size_t at = random() % live.size();
                int chunksBefore = pool.getChunkCount();
                ASSERT_TRUE(pool.deallocate(live[at]));
                // Counts a release even if the same call adds a fresh chunk, since four chunks
                // leave and at most one arrives.
                releases += pool.getChunkCount() < chunksBefore;
                // Must come before the entry is overwritten below, or the wrong address would
                // leave the set.
                liveSet.erase(live[at]);
                live[at] = live.back();
                live.pop_back();
            }
            if (step % 5000 == 0) {
                expectConsistent(pool);
                int used = 0;
                for (int i = 0; i < pool.getChunkCount(); i++) used += pool.getChunkUsed(i);
                ASSERT_EQ(used, static_cast<int>(live.size()));
            }
        }
    }
    EXPECT_GT(releases, 0) << "the waves must have released chunks";
    for (void *block : live) ASSERT_TRUE(pool.deallocate(block));
    expectConsistent(pool);
}

TEST(MemoryPool, ThreadsShareOnePool) {
    LocalPool pool(16);
    constexpr int THREADS = 4;
    constexpr int BLOCKS = 30000;
    std::vector<int> faults(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&, t] {
            std::vector<uint64_t *> blocks;
            for (int round = 0; round < 3; round++) {
                for (int i = 0; i < BLOCKS; i++) {
                    auto *block = static_cast<uint64_t *>(pool.allocate());
                    // The thread number goes into the high half and the index into the low half:
                    // thread 2, block 5 gives 0x200000005. With the complement in the second word
                    // all 16 bytes of the block are covered, so shared or overlapping blocks show.
                    block[0] = uint64_t(t) << 32 | i;
                    block[1] = ~block[0];
                    blocks.push_back(block);
                }
                for (int i = 0; i < BLOCKS; i++) {
                    uint64_t *block = blocks[i];
                    faults[t] += block[0] != (uint64_t(t) << 32 | i) || block[1] != ~block[0];
                    faults[t] += !pool.deallocate(block);
                }
                blocks.clear();
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < THREADS; t++) EXPECT_EQ(faults[t], 0) << "thread " << t;
    int used = 0;
    for (int i = 0; i < pool.getChunkCount(); i++) used += pool.getChunkUsed(i);
    EXPECT_EQ(used, 0);
    expectConsistent(pool);
}

// Backing pages ahead of their first write must leave every byte as it was,
// whatever the range's alignment and size (a short range is skipped).
TEST(Memory, PrefaultKeepsTheBytes) {
    constexpr uint64_t SIZE = uint64_t(1) << 20;
    auto *block = static_cast<unsigned char *>(Memory::allocate(SIZE));
    ASSERT_NE(block, nullptr);
    for (uint64_t i = 0; i < SIZE; i++) block[i] = static_cast<unsigned char>(i * 7 + 3);
    // Covers the whole block, an odd start, a start one byte before a 4 KB boundary, a few bytes
    // inside a page, the tail of the block and an empty range.
    const struct {
        uint64_t offset, bytes;
    } ranges[] = {{0, SIZE}, {1, SIZE - 1}, {4095, 20000}, {100, 16}, {SIZE - 5000, 5000}, {12345, 0}};
    for (const auto &range : ranges) Memory::prefault(block + range.offset, range.bytes);
    // Counting mismatches gives a single failure with a total instead of one message per byte.
    uint64_t wrong = 0;
    for (uint64_t i = 0; i < SIZE; i++) wrong += block[i] != static_cast<unsigned char>(i * 7 + 3);
    EXPECT_EQ(wrong, 0u);
    Memory::deallocate(block);
}

// The two process-wide pools behind Variable: 96-byte cells in chunks of
// 128, and free 64-byte string objects. With the malloc allocator option
// every request is its own block, so the sanitizers see each one.
#include <cstring>
#include <new>

#include "core/Log.h"
#include "core/SpinLock.h"
#include "script/values/Variable.h"

namespace Orvanel {

namespace {

constexpr int CHUNK_BYTES = Variable::CHUNK_CELLS * Variable::DATA_SIZE;  // 12,288
constexpr int STRING_BYTES = static_cast<int>(sizeof(VariableText));  // 64
// The string pool keeps free objects up to this many bytes (524,288 objects).
constexpr int64_t STRING_POOL_LIMIT = 32 * 1024 * 1024;

// A null block from the allocator must never be written through: after the
// allocator's own message the process ends.
void *allocateOrDie(size_t size, const char *who) {
    void *block = ::operator new(size);
    if (!block) Log::fatal("%s: can't allocate %zu bytes\n", who, size);
    return block;
}

struct DataPool {
    SpinLock lock;
    Variable::DataChunk *chunks = nullptr;
    int count = 0;
    int capacity = 0;
    int live = 0;
    int allocationCache = -1;
    int releaseCache = -1;
};

struct StringPool {
    SpinLock lock;
    VariableText **objects = nullptr;
    int64_t count = 0;
    int64_t capacity = 0;
};

// Constant-initialised, never destroyed: values may outlive static destruction.
constinit DataPool dataPool;
constinit StringPool stringPool;

bool contains(const Variable::DataChunk &chunk, const void *cell) {
    const unsigned char *p = static_cast<const unsigned char *>(cell);
    return chunk.begin <= p && p < chunk.end;
}

#ifndef ORVANEL_MALLOC_ALLOCATOR

// Table growth: 1, 2, 4, 7, 11, ... records.
void growChunkTable(DataPool &pool) {
    int capacity = pool.capacity + pool.capacity / 2 + 1;
    auto *table = static_cast<Variable::DataChunk *>(
        allocateOrDie(sizeof(Variable::DataChunk) * static_cast<size_t>(capacity), "Variable::allocateData()"));
    if (pool.count) memcpy(table, pool.chunks, sizeof(Variable::DataChunk) * static_cast<size_t>(pool.count));
    ::operator delete(pool.chunks);
    pool.chunks = table;
    pool.capacity = capacity;
}

int addChunk(DataPool &pool) {
    if (pool.count == pool.capacity) growChunkTable(pool);
    auto *block = static_cast<unsigned char *>(allocateOrDie(CHUNK_BYTES, "Variable::allocateData()"));
    // Cells 0 to 126 link to the next; the last link is never read.
    for (int i = 0; i < Variable::CHUNK_CELLS - 1; i++) block[i * Variable::DATA_SIZE] = static_cast<unsigned char>(i + 1);
    Variable::DataChunk &chunk = pool.chunks[pool.count];
    chunk.begin = block;
    chunk.end = block + CHUNK_BYTES;
    chunk.firstFree = 0;
    chunk.numFree = Variable::CHUNK_CELLS;
    pool.allocationCache = pool.count++;
    pool.releaseCache = -1;  // the table may have moved
    return pool.allocationCache;
}

void freeAllChunks(DataPool &pool) {
    for (int i = 0; i < pool.count; i++) ::operator delete(pool.chunks[i].begin);
    ::operator delete(pool.chunks);
    pool.chunks = nullptr;
    pool.count = pool.capacity = 0;
    pool.allocationCache = pool.releaseCache = -1;
}

// The chunk holding a cell: outward from the last release (or the middle),
// the lower candidate first at each step.
int searchChunk(const DataPool &pool, const void *cell) {
    if (pool.count == 0) return -1;
    int start = pool.releaseCache >= 0 ? pool.releaseCache : pool.count / 2;
    int lower = start;
    int upper = start + 1;
    for (int step = 0; step < pool.count; step++) {
        if (lower >= 0) {
            if (contains(pool.chunks[lower], cell)) return lower;
            lower--;
        }
        if (upper < pool.count) {
            if (contains(pool.chunks[upper], cell)) return upper;
            upper++;
        }
    }
    return -1;
}

#endif

}  // namespace

#ifdef ORVANEL_MALLOC_ALLOCATOR

Variable::Data *Variable::allocateData() {
    return static_cast<Data *>(allocateOrDie(sizeof(Data), "Variable::allocateData()"));
}

void Variable::deallocateData(Data *cell) {
    ::operator delete(cell);
}

void *Variable::allocateString() {
    return allocateOrDie(STRING_BYTES, "Variable::allocateString()");
}

void Variable::deallocateString(VariableText *object) {
    ::operator delete(object);
}

#else

Variable::Data *Variable::allocateData() {
    DataPool &pool = dataPool;
    SpinLockGuard guard(&pool.lock);
    int index = pool.allocationCache;
    if (index < 0 || pool.chunks[index].numFree == 0) {
        index = -1;
        for (int i = 0; i < pool.count; i++) {
            if (pool.chunks[i].numFree) {
                index = i;
                break;
            }
        }
        if (index >= 0)
            pool.allocationCache = index;
        else
            index = addChunk(pool);
    }
    DataChunk &chunk = pool.chunks[index];
    unsigned char *cell = chunk.begin + chunk.firstFree * DATA_SIZE;
    chunk.firstFree = cell[0];
    chunk.numFree--;
    pool.live++;
    return reinterpret_cast<Data *>(cell);
}

void Variable::deallocateData(Data *cell) {
    DataPool &pool = dataPool;
    SpinLockGuard guard(&pool.lock);
    int index = pool.releaseCache;
    if (index < 0 || !contains(pool.chunks[index], cell)) {
        index = searchChunk(pool, cell);
        // Every cell comes from allocateData(); anything else would corrupt the pool.
        if (index < 0) Log::fatal("Variable::deallocateData(): unknown cell %p\n", static_cast<void *>(cell));
        pool.releaseCache = index;
    }
    DataChunk &chunk = pool.chunks[index];
    unsigned char *bytes = reinterpret_cast<unsigned char *>(cell);
    bytes[0] = chunk.firstFree;
    chunk.firstFree = static_cast<uint8_t>((bytes - chunk.begin) / DATA_SIZE);
    chunk.numFree++;
    // The last live cell anywhere gives every chunk and the table back.
    if (--pool.live == 0) freeAllChunks(pool);
}

// The count is read once without the lock: a stale read only chooses
// between the pool and the allocator.
void *Variable::allocateString() {
    StringPool &pool = stringPool;
    if (__atomic_load_n(&pool.count, __ATOMIC_RELAXED) > 0) {
        SpinLockGuard guard(&pool.lock);
        int64_t count = pool.count;
        if (count > 0) {
            VariableText *object = pool.objects[count - 1];
            __atomic_store_n(&pool.count, count - 1, __ATOMIC_RELAXED);
            return object;
        }
    }
    return allocateOrDie(STRING_BYTES, "Variable::allocateString()");
}

void Variable::deallocateString(VariableText *object) {
    if (!object) return;
    StringPool &pool = stringPool;
    if (__atomic_load_n(&pool.count, __ATOMIC_RELAXED) * STRING_BYTES >= STRING_POOL_LIMIT) {
        ::operator delete(object);
        return;
    }
    SpinLockGuard guard(&pool.lock);
    if (pool.count == pool.capacity) {
        int64_t capacity = pool.capacity + pool.count / 2 + 1;
        auto *objects = static_cast<VariableText **>(
            allocateOrDie(sizeof(VariableText *) * static_cast<size_t>(capacity), "Variable::deallocateString()"));
        if (pool.count) memcpy(objects, pool.objects, sizeof(VariableText *) * static_cast<size_t>(pool.count));
        ::operator delete(pool.objects);
        pool.objects = objects;
        pool.capacity = capacity;
    }
    pool.objects[pool.count] = object;
    __atomic_store_n(&pool.count, pool.count + 1, __ATOMIC_RELAXED);
}

#endif

Variable::DataPoolInfo Variable::getDataPoolInfo() {
    SpinLockGuard guard(&dataPool.lock);
    return {dataPool.count, dataPool.capacity, dataPool.live, dataPool.allocationCache, dataPool.releaseCache};
}

int Variable::findDataChunk(const Data *cell) {
    SpinLockGuard guard(&dataPool.lock);
    for (int i = 0; i < dataPool.count; i++)
        if (contains(dataPool.chunks[i], cell)) return i;
    return -1;
}

int64_t Variable::getStringPoolSize() {
    return __atomic_load_n(&stringPool.count, __ATOMIC_RELAXED);
}

}  // namespace Orvanel

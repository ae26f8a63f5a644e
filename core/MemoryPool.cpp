#include "core/MemoryPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/ChunkSource.h"
#include "core/Log.h"

namespace Orvanel {

namespace {

constexpr int INITIAL_CAPACITY = 8;
static_assert(MemoryPool::CHUNK_BYTES == ChunkSource::CHUNK_BYTES);

[[noreturn]] void outOfMemory() { Log::fatal("not enough memory for internal memory allocator"); }

void *mallocOrDie(size_t bytes) {
    void *ptr = std::malloc(bytes);
    if (!ptr) outOfMemory();
    return ptr;
}

// Doubles a bookkeeping array in place; losing it would lose track of chunks.
template <class T>
void growOrDie(T *&array, int &capacity) {
    if (capacity > INT32_MAX / 2) outOfMemory();
    void *grown = std::realloc(array, sizeof(T) * static_cast<size_t>(capacity) * 2);
    if (!grown) outOfMemory();
    array = static_cast<T *>(grown);
    capacity *= 2;
}

// Two probe bits per 64 KB page.
inline uint32_t pageHash(uintptr_t address) {
    uint64_t page = static_cast<uint64_t>(address) >> 16;
    return static_cast<uint32_t>(((page >> 32) ^ page) * 0x9E3779B1u);
}

inline bool testBit(const uint32_t *words, uint32_t bit) {
    return (__atomic_load_n(&words[bit / 32], __ATOMIC_RELAXED) >> (bit % 32)) & 1;
}

inline void setBit(uint32_t *words, uint32_t bit) {
    __atomic_fetch_or(&words[bit / 32], 1u << (bit % 32), __ATOMIC_RELAXED);
}

}  // namespace

void MemoryPool::init() {
    if (initialised) return;
    chunks = static_cast<Chunk **>(mallocOrDie(sizeof(Chunk *) * INITIAL_CAPACITY));
    chunkCount = 0;
    chunkCapacity = INITIAL_CAPACITY;
    table = static_cast<Entry *>(mallocOrDie(sizeof(Entry) * INITIAL_CAPACITY));
    tableCount = 0;
    tableCapacity = INITIAL_CAPACITY;
    initialised = true;
    emptyChunks = 0;
    for (uint32_t &word : filter) __atomic_store_n(&word, 0, __ATOMIC_RELAXED);
    addChunk();
}

void *MemoryPool::allocate() {
    SpinLockGuard guard(&spin);
    Chunk *chunk = chunks[0];
    int word = chunk->firstFree;
    uint64_t *bits = chunk->bits();
    int bit = __builtin_ctzll(~bits[word]);
    bits[word] |= uint64_t(1) << bit;
    if (chunk->used++ == 0) emptyChunks--;
    if (bits[word] == ~uint64_t(0)) findFreeWord(word);
    return chunk->data + ((static_cast<uintptr_t>(word) * 64 + bit) << blockShift);
}

// The current chunk's word `word` just filled: move its first-free word on, or
// make another chunk current when it is full.
void MemoryPool::findFreeWord(int word) {
    Chunk *current = chunks[0];
    if (current->used < blocksPerChunk) {
        uint64_t *bits = current->bits();
        int next = word + 1;
        while (bits[next] == ~uint64_t(0)) next++;
        current->firstFree = next;
        return;
    }
    replaceFullCurrent();
}

// The current chunk is full: the first chunk of the rest of the list with a
// free block becomes current, or a new chunk when none has one.
void MemoryPool::replaceFullCurrent() {
    chunks[0]->firstFree = FULL;
    int index = 1;
    while (index < chunkCount && chunks[index]->firstFree >= wordCount) index++;
    if (index == chunkCount) addChunk();
    std::swap(chunks[0], chunks[index]);
}

void MemoryPool::addChunk() {
    Chunk *chunk = static_cast<Chunk *>(mallocOrDie(sizeof(Chunk) + sizeof(uint64_t) * wordCount));
    chunk->data = static_cast<uint8_t *>(ChunkSource::take());
    if (!chunk->data) outOfMemory();
    chunk->used = 0;
    chunk->firstFree = 0;
    std::memset(chunk->bits(), 0, sizeof(uint64_t) * wordCount);
    appendChunk(chunks, chunkCount, chunkCapacity, chunk);
    emptyChunks++;
    markPages(chunk, filter);

    Entry entry{reinterpret_cast<uintptr_t>(chunk->data), chunk};
    if (tableCount == tableCapacity) growOrDie(table, tableCapacity);
    int at = firstEntryAfter(entry.start);
    std::memmove(table + at + 1, table + at, sizeof(Entry) * (tableCount - at));
    table[at] = entry;
    tableCount++;
}

void MemoryPool::appendChunk(Chunk **&list, int &count, int &capacity, Chunk *chunk) {
    if (count == capacity) growOrDie(list, capacity);
    list[count++] = chunk;
}

void MemoryPool::appendEntry(Entry *&entries, int &count, int &capacity, Entry entry) {
    if (count == capacity) growOrDie(entries, capacity);
    entries[count++] = entry;
}

// Marks every 64 KB page that a block of the chunk can start in: five pages
// when the chunk is not 64 KB-aligned.
void MemoryPool::markPages(const Chunk *chunk, uint32_t *filterWords) const {
    uintptr_t start = reinterpret_cast<uintptr_t>(chunk->data);
    uintptr_t last = start + CHUNK_BYTES - blockSize;
    for (uintptr_t page = start >> 16; page <= last >> 16; page++) {
        uint32_t h = pageHash(page << 16);
        setBit(filterWords, h & 0xFFFF);
        setBit(filterWords, h >> 16);
    }
}

// A clear probe bit proves the address is not ours; read without the lock.
bool MemoryPool::mayContain(const void *ptr) const {
    uint32_t h = pageHash(reinterpret_cast<uintptr_t>(ptr));
    return testBit(filter, h & 0xFFFF) && testBit(filter, h >> 16);
}

// Index of the first table entry whose start is above address (binary search).
int MemoryPool::firstEntryAfter(uintptr_t address) const {
    int low = 0;
    int high = tableCount;
    while (low < high) {
        int middle = (low + high) / 2;
        if (table[middle].start <= address)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The entry of the chunk holding address: the last start at or below it, and
// address inside its 256 KB. Null when none. Caller holds the lock.
const MemoryPool::Entry *MemoryPool::findEntry(uintptr_t address) const {
    int after = firstEntryAfter(address);
    if (after == 0) return nullptr;
    const Entry *entry = &table[after - 1];
    if (address >= entry->start + CHUNK_BYTES) return nullptr;
    return entry;
}

bool MemoryPool::deallocate(void *ptr) {
    if (!initialised || !mayContain(ptr)) return false;
    uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    SpinLockGuard guard(&spin);
    const Entry *entry = findEntry(address);
    if (!entry) return false;
    Chunk *chunk = entry->chunk;
    chunk->used--;
    uintptr_t index = (address - entry->start) >> blockShift;
    int word = static_cast<int>(index / 64);
    chunk->bits()[word] &= ~(uint64_t(1) << (index % 64));
    if (word < chunk->firstFree) chunk->firstFree = word;
    if (chunk->used == 0) {
        emptyChunks++;
        // Up to three empty chunks are kept for reuse; the fourth releases them all.
        if (emptyChunks > 3) releaseEmptyChunks();
    }
    return true;
}

bool MemoryPool::contains(const void *ptr) {
    if (!initialised || !mayContain(ptr)) return false;
    SpinLockGuard guard(&spin);
    return findEntry(reinterpret_cast<uintptr_t>(ptr)) != nullptr;
}

int MemoryPool::lowestFreeWord(Chunk *chunk) const {
    uint64_t *bits = chunk->bits();
    int word = 0;
    while (bits[word] == ~uint64_t(0)) word++;
    return word;
}

// Frees every empty chunk (the current one too) and rebuilds the chunk list,
// the address table and the page filter from the chunks that stay. The filter
// is built aside and copied over: bits of live chunks stay set throughout, so
// unlocked probes never misjudge a block in use. Caller holds the lock.
void MemoryPool::releaseEmptyChunks() {
    Chunk **kept = static_cast<Chunk **>(mallocOrDie(sizeof(Chunk *) * INITIAL_CAPACITY));
    int keptCount = 0;
    int keptCapacity = INITIAL_CAPACITY;
    for (int i = 0; i < chunkCount; i++) {
        Chunk *chunk = chunks[i];
        if (chunk->used != 0) {
            appendChunk(kept, keptCount, keptCapacity, chunk);
        } else {
            ChunkSource::give(chunk->data);
            std::free(chunk);
        }
    }
    std::free(chunks);
    chunks = kept;
    chunkCount = keptCount;
    chunkCapacity = keptCapacity;
    emptyChunks = 0;

    uint32_t freshFilter[FILTER_WORDS] = {};
    Entry *freshTable = static_cast<Entry *>(mallocOrDie(sizeof(Entry) * INITIAL_CAPACITY));
    int freshCount = 0;
    int freshCapacity = INITIAL_CAPACITY;
    for (int i = 0; i < chunkCount; i++) {
        markPages(chunks[i], freshFilter);
        appendEntry(freshTable, freshCount, freshCapacity, Entry{reinterpret_cast<uintptr_t>(chunks[i]->data), chunks[i]});
    }
    for (int i = 0; i < FILTER_WORDS; i++) __atomic_store_n(&filter[i], freshFilter[i], __ATOMIC_RELAXED);
    std::sort(freshTable, freshTable + freshCount, [](const Entry &a, const Entry &b) { return a.start < b.start; });
    std::free(table);
    table = freshTable;
    tableCount = freshCount;
    tableCapacity = freshCapacity;

    if (chunkCount == 0) {
        addChunk();
        return;
    }
    Chunk *current = chunks[0];
    if (current->used < blocksPerChunk)
        current->firstFree = lowestFreeWord(current);
    else
        replaceFullCurrent();
}

void MemoryPool::destroy() {
    if (!initialised) return;
    for (int i = 0; i < chunkCount; i++) {
        ChunkSource::give(chunks[i]->data);
        std::free(chunks[i]);
    }
    std::free(chunks);
    std::free(table);
    chunks = nullptr;
    table = nullptr;
    chunkCount = chunkCapacity = tableCount = tableCapacity = 0;
    emptyChunks = 0;
    for (uint32_t &word : filter) __atomic_store_n(&word, 0, __ATOMIC_RELAXED);
    initialised = false;
}

}  // namespace Orvanel

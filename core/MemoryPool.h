#pragma once
// One block pool of the allocator: fixed-size blocks carved out of 256 KB
// chunks with one bit per block. Its own bookkeeping comes from the C heap so
// that the allocator never calls itself. Constant-initialised, no destructor:
// the global pools serve the allocation operators before main and after the
// static destructors.
#include <cstdint>

#include "core/SpinLock.h"

namespace Orvanel {

class MemoryPool {
public:
    static constexpr int CHUNK_BYTES = 0x40000;
    static constexpr int FULL = 0x7FFFFFFF;  // first-free word of a full chunk

    // blockSize: a power of two from 16 to 128.
    explicit constexpr MemoryPool(int blockSize)
        : blockSize(blockSize),
          blockShift(__builtin_ctz(static_cast<unsigned>(blockSize))),
          blocksPerChunk(CHUNK_BYTES / blockSize),
          wordCount(CHUNK_BYTES / blockSize / 64) {}

    void init();
    // A free block; never null (a bookkeeping failure ends the process).
    void *allocate();
    // True when the block belongs to this pool and has been taken back.
    bool deallocate(void *ptr);
    // True when ptr lies in one of this pool's chunks.
    bool contains(const void *ptr);
    // The page filter's answer, without the lock: false proves that ptr is not
    // in this pool, true only makes it possible.
    bool mayContain(const void *ptr) const;
    // Releases every chunk and the bookkeeping: only for a pool nobody uses any more.
    void destroy();

    // State for inspection; chunk 0 is the current chunk.
    int getBlockSize() const { return blockSize; }
    int getChunkCount() const { return chunkCount; }
    const void *getChunkData(int index) const { return chunks[index]->data; }
    int getChunkUsed(int index) const { return chunks[index]->used; }
    int getChunkFirstFree(int index) const { return chunks[index]->firstFree; }
    int getEmptyChunkCount() const { return emptyChunks; }
    int getTableCount() const { return tableCount; }
    const void *getTableStart(int index) const { return reinterpret_cast<const void *>(table[index].start); }

private:
    static constexpr int FILTER_WORDS = 2048;  // 65536 bits over 64 KB pages

    // Header, then the bitmap (one bit per block, set = in use).
    struct Chunk {
        uint8_t *data;
        int used;
        int firstFree;  // lowest bitmap word with a clear bit, FULL when none
        uint64_t *bits() { return reinterpret_cast<uint64_t *>(this + 1); }
    };
    struct Entry {
        uintptr_t start;
        Chunk *chunk;
    };

    void addChunk();
    void findFreeWord(int word);
    void markPages(const Chunk *chunk, uint32_t *filterWords) const;
    void releaseEmptyChunks();
    int firstEntryAfter(uintptr_t address) const;
    const Entry *findEntry(uintptr_t address) const;
    void appendChunk(Chunk **&list, int &count, int &capacity, Chunk *chunk);
    void appendEntry(Entry *&entries, int &count, int &capacity, Entry entry);
    void replaceFullCurrent();
    int lowestFreeWord(Chunk *chunk) const;

    SpinLock spin;
    int blockSize;
    int blockShift;
    int blocksPerChunk;
    int wordCount;
    int chunkCount = 0;
    int chunkCapacity = 0;
    Chunk **chunks = nullptr;
    int tableCount = 0;
    int tableCapacity = 0;
    Entry *table = nullptr;  // sorted by start address
    int emptyChunks = 0;
    uint32_t filter[FILTER_WORDS] = {};  // read without the lock
    bool initialised = false;
};

}  // namespace Orvanel

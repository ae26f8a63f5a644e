#pragma once
// The process-wide allocator behind the replaced global allocation operators.
// Requests of at most 16, 32 or 64 bytes come from block pools once init()
// has run; everything else (and everything before init) comes from the C heap
// with a 16-byte header holding the requested size.
#include <cstdint>

namespace Orvanel {

class Memory {
public:
    // Starts the pools and switches pooling on; returns 1. Called first thing
    // in main, before any other thread exists.
    static int init();
    // Null on failure (with a message), never throws.
    static void *allocate(uint64_t size);
    // Null does nothing.
    static void deallocate(void *ptr);
    // The block of ptr (from allocate, or null) grown or shrunk to size bytes,
    // its first bytes kept; a large block may grow where it lies or have its
    // pages moved instead of copied. On failure: null with a message, and ptr
    // stays valid.
    static void *reallocate(void *ptr, uint64_t size);
    // Block size of the pool that owns ptr, 0 for a C heap block.
    static int getPoolBlockSize(const void *ptr);
    // Asks the system to back the whole pages of [start, start + bytes) with
    // memory now, in one call, for a range about to be written throughout
    // (the elements a resize builds). Where every first touch of a page traps
    // (one fault per 4 KB, dear under virtualisation) this costs about half.
    // Contents stay as they are; a system without the request ignores it.
    static void prefault(void *start, uint64_t bytes);
    // Maps fresh zeroed memory of the given size (a power of two), aligned to
    // its own size and, unless hugePages is false, advised for huge pages, so
    // that a huge page is used where the system leaves that to the program;
    // null when the system has none. It is never given back.
    static void *mapHugeAligned(uint64_t bytes, bool hugePages = true);
};

}  // namespace Orvanel

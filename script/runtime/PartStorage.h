#pragma once
// Storage of user-class object parts: one block per part holds the part's
// record, its members and its member array ids. A
// script that keeps many objects (every object a long call releases stays
// until its pending destructor runs) is bound by how many pages it touches,
// so the blocks are carved without per-block headers from large regions,
// and freed blocks are kept on one list per size for the next part of that size.
#include <cstddef>

namespace Orvanel {

class PartStorage {
public:
    // Block sizes are multiples of GRANULE; larger than MAX_POOLED bytes go
    // to the global allocator.
    static constexpr size_t GRANULE = 16;
    static constexpr size_t MAX_POOLED = 4096;

    // A block of bytes (a multiple of GRANULE), aligned to GRANULE; null
    // when no memory could be had.
    static void *allocate(size_t bytes);
    // Gives back a block of the size it was allocated with. When the last
    // block goes, every region is freed.
    static void deallocate(void *block, size_t bytes);
    // deallocate for many blocks, the lock taken once for all of them: the
    // parts of a structure that goes at once.
    struct Given {
        void *block;
        size_t bytes;
    };
    static void deallocateAll(const Given *blocks, int count);

    // For inspection: the blocks handed out and not given back, and the
    // regions they come from.
    static long getNumBlocks();
    static int getNumRegions();
};

}  // namespace Orvanel

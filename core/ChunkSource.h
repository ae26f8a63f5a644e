#pragma once
// Where the block pools take their chunks from: 2 MB slabs that the kernel
// may back with huge pages where the system leaves that choice to the
// program. Filling fresh pool memory (a large array of words, a tree of
// objects) then costs one page fault per 2 MB instead of one per 4 KB, and
// a fault costs far more than the zeroing of its page on a virtual machine.
// Constant-initialised and without a destructor, like the pools it serves.
#include <cstddef>

namespace Orvanel {
namespace ChunkSource {

// Bytes of every chunk: a power of two that divides a slab.
inline constexpr size_t CHUNK_BYTES = 0x40000;

// A chunk of CHUNK_BYTES, aligned to CHUNK_BYTES; null when the system has no memory left.
void *take();
// Hands a chunk back for the next take. The last few given keep their pages
// for a quick reuse; the pages of the others go back to the system. Slabs
// themselves are kept for the life of the process.
void give(void *chunk);

}  // namespace ChunkSource
}  // namespace Orvanel

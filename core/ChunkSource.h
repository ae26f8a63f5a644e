#pragma once
// Where the block pools take their chunks from: 2 MB slabs of small pages,
// carved into chunks. Constant-initialised and without a destructor, like
// the pools it serves.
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

#pragma once
// zlib and LZ4 block codecs with the system's size conventions, a quality
// switch (true: zlib level 9 / LZ4 acceleration 1; false: level 1 /
// acceleration 17) and, for LZ4, a stored-raw fallback.
#include <cstddef>

namespace Orvanel {

// Largest input of one LZ4 block; longer inputs are cut into chunks of this
// size, each stored behind a 4-byte little-endian header holding the chunk's
// stored data size.
constexpr size_t LZ4_CHUNK_SIZE = 0x7E000000;

size_t zlibCompressBound(size_t n);
// *dstSize: capacity of dst on entry, packed size on success.
bool zlibCompress(void *dst, size_t *dstSize, const void *src, size_t srcSize, bool quality);
// True only when zlib succeeds and produces exactly dstSize bytes.
bool zlibDecompress(void *dst, size_t dstSize, const void *src, size_t srcSize);

// The chunkSize parameter exists so the chunked form can be exercised with
// small inputs; every caller of the system keeps the default.
size_t lz4CompressBound(size_t n, size_t chunkSize = LZ4_CHUNK_SIZE);
// *dstSize: capacity of dst on entry, stored size on return. Contents that do
// not shrink are stored raw (stored size == srcSize).
bool lz4Compress(void *dst, size_t *dstSize, const void *src, size_t srcSize, bool quality,
                 size_t chunkSize = LZ4_CHUNK_SIZE);
// dstSize is the raw size, srcSize the stored size. True only when exactly
// dstSize bytes were produced from exactly srcSize bytes.
bool lz4Decompress(void *dst, size_t dstSize, const void *src, size_t srcSize,
                   size_t chunkSize = LZ4_CHUNK_SIZE);

}  // namespace Orvanel

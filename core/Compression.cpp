#include "core/Compression.h"

#include <lz4.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "core/InterpreterLock.h"
#include "core/Log.h"

namespace Orvanel {

namespace {

constexpr size_t CHUNK_HEADER = 4;

// The codecs want a valid pointer even for zero bytes.
uint8_t emptyByte;

const uint8_t *orEmpty(const void *p) { return p ? static_cast<const uint8_t *>(p) : &emptyByte; }
uint8_t *orEmpty(void *p) { return p ? static_cast<uint8_t *>(p) : &emptyByte; }

size_t lz4BlockBound(size_t n) { return n + n / 255 + 16; }

// One LZ4 block of at most a chunk: the stored size, raw when LZ4 gives 0 or
// does not shrink the input. Answers false when LZ4 failed (the raw copy is
// still made when it fits) or the raw copy does not fit.
bool lz4Block(uint8_t *dst, size_t capacity, const uint8_t *src, size_t srcSize, int acceleration,
              size_t *stored) {
    int cap = capacity > size_t(INT32_MAX) ? INT32_MAX : int(capacity);
    int r = LZ4_compress_fast(reinterpret_cast<const char *>(src), reinterpret_cast<char *>(dst), int(srcSize),
                              cap, acceleration);
    if (r > 0 && size_t(r) < srcSize) {
        *stored = size_t(r);
        return true;
    }
    if (capacity < srcSize) {
        *stored = 0;
        return false;
    }
    memcpy(dst, src, srcSize);
    *stored = srcSize;
    return r != 0;
}

int32_t loadLE32(const uint8_t *p) {
    int32_t v;
    memcpy(&v, p, 4);  // the target is little-endian
    return v;
}

void storeLE32(uint8_t *p, int32_t v) { memcpy(p, &v, 4); }

// One chunk or block: a stored size equal to the raw size means raw bytes;
// anything else must decode to exactly the raw size.
bool lz4DecodeBlock(uint8_t *dst, size_t rawSize, const uint8_t *src, size_t storedSize) {
    if (storedSize == rawSize) {
        memcpy(dst, src, rawSize);
        return true;
    }
    if (storedSize > size_t(INT32_MAX) || rawSize > size_t(INT32_MAX)) return false;
    int r = LZ4_decompress_safe(reinterpret_cast<const char *>(src), reinterpret_cast<char *>(dst), int(storedSize),
                                int(rawSize));
    return r >= 0 && size_t(r) == rawSize;
}

}  // namespace

size_t zlibCompressBound(size_t n) { return size_t(compressBound(uLong(n))); }

// Work over the caller's buffers alone: script code elsewhere runs meanwhile.
bool zlibCompress(void *dst, size_t *dstSize, const void *src, size_t srcSize, bool quality) {
    InterpreterLock::ReleasedFor released(srcSize);
    uLongf packed = uLongf(*dstSize);
    int status = compress2(orEmpty(dst), &packed, orEmpty(src), uLong(srcSize), quality ? 9 : 1);
    if (status != Z_OK) {
        Log::error("Compress()::zlibCompress(): can't compress %d bytes into %d bytes buffer\n", int(srcSize),
                   int(*dstSize));
        return false;
    }
    *dstSize = size_t(packed);
    return true;
}

bool zlibDecompress(void *dst, size_t dstSize, const void *src, size_t srcSize) {
    InterpreterLock::ReleasedFor released(dstSize);
    uLongf produced = uLongf(dstSize);
    int status = uncompress(orEmpty(dst), &produced, orEmpty(src), uLong(srcSize));
    if (status != Z_OK || size_t(produced) != dstSize) {
        Log::error("Compress()::zlibDecompress(): can't decompress %d bytes into %d bytes buffer\n", int(srcSize),
                   int(dstSize));
        return false;
    }
    return true;
}

size_t lz4CompressBound(size_t n, size_t chunkSize) {
    if (n <= chunkSize) return lz4BlockBound(n);
    size_t full = n / chunkSize, rest = n % chunkSize;
    size_t bound = full * (lz4BlockBound(chunkSize) + CHUNK_HEADER);
    if (rest) bound += lz4BlockBound(rest) + CHUNK_HEADER;
    return bound;
}

bool lz4Compress(void *dst, size_t *dstSize, const void *src, size_t srcSize, bool quality, size_t chunkSize) {
    InterpreterLock::ReleasedFor released(srcSize);
    int acceleration = quality ? 1 : 17;
    uint8_t *out = orEmpty(dst);
    const uint8_t *in = orEmpty(src);
    size_t capacity = *dstSize;
    if (srcSize <= chunkSize) return lz4Block(out, capacity, in, srcSize, acceleration, dstSize);

    // Chunked form: header + stored data per chunk.
    size_t used = 0;
    for (size_t at = 0; at < srcSize; at += chunkSize) {
        size_t raw = srcSize - at < chunkSize ? srcSize - at : chunkSize;
        size_t stored = 0;
        if (capacity - used < CHUNK_HEADER) {
            used = srcSize;  // cannot fit: fall back to the raw form below
            break;
        }
        if (!lz4Block(out + used + CHUNK_HEADER, capacity - used - CHUNK_HEADER, in + at, raw, acceleration, &stored) &&
            stored == 0) {
            used = srcSize;
            break;
        }
        storeLE32(out + used, int32_t(stored));
        used += CHUNK_HEADER + stored;
        if (used >= srcSize) break;  // no gain: the raw form below is smaller
    }
    if (used >= srcSize) {
        if (capacity < srcSize) {
            *dstSize = 0;
            return false;
        }
        memcpy(out, in, srcSize);
        used = srcSize;
    }
    *dstSize = used;
    return true;
}

// Every chunk header must fit the bytes left, every chunk must decode to its
// exact raw size, and the chunks must use up the source.
bool lz4Decompress(void *dst, size_t dstSize, const void *src, size_t srcSize, size_t chunkSize) {
    InterpreterLock::ReleasedFor released(dstSize);
    uint8_t *out = orEmpty(dst);
    const uint8_t *in = orEmpty(src);
    if (srcSize == dstSize) {
        memcpy(out, in, dstSize);
        return true;
    }
    if (dstSize <= chunkSize) return lz4DecodeBlock(out, dstSize, in, srcSize);

    size_t read = 0;
    for (size_t at = 0; at < dstSize; at += chunkSize) {
        size_t raw = dstSize - at < chunkSize ? dstSize - at : chunkSize;
        if (srcSize - read < CHUNK_HEADER) return false;
        int32_t stored = loadLE32(in + read);
        read += CHUNK_HEADER;
        if (stored < 0 || size_t(stored) > srcSize - read) return false;
        if (!lz4DecodeBlock(out + at, raw, in + read, size_t(stored))) return false;
        read += size_t(stored);
    }
    return read == srcSize;
}

}  // namespace Orvanel

// The compressed form of a Blob: int32 raw size, int32 packed size, packed bytes.
#include <climits>
#include <cstring>
#include <typeinfo>

#include "core/Blob.h"
#include "core/Compression.h"
#include "core/Log.h"

namespace Orvanel {

namespace {

constexpr size_t LOCAL_BUFFER = 4096;
// Packed data above this size is read in growing steps, so that a hostile size
// field costs memory only for bytes the source really holds.
constexpr size_t READ_STEP = size_t(16) << 20;

// The most raw bytes each codec can make of `packed` bytes, with room for the
// stream overhead: deflate reaches about 1032 to 1, LZ4 about 255 to 1.
uint64_t zlibRawLimit(uint64_t packed) { return (packed + 1) * 1032; }
uint64_t lz4RawLimit(uint64_t packed) { return packed * 255 + 64; }

bool lz4Pack(void *dst, size_t *dstSize, const void *src, size_t srcSize, bool quality) {
    return lz4Compress(dst, dstSize, src, srcSize, quality);
}
bool lz4Unpack(void *dst, size_t dstSize, const void *src, size_t srcSize) {
    return lz4Decompress(dst, dstSize, src, srcSize);
}
size_t lz4Bound(size_t n) { return lz4CompressBound(n); }

// A buffer of `size` bytes: the caller's local one when it is large enough,
// else a heap one released with the holder.
struct PackBuffer {
    uint8_t local[LOCAL_BUFFER];
    uint8_t *heap = nullptr;
    uint8_t *bytes = nullptr;

    ~PackBuffer() { delete[] heap; }
    bool make(size_t size) {
        if (size <= LOCAL_BUFFER) {
            bytes = local;
            return true;
        }
        heap = bytes = new uint8_t[size];
        return bytes != nullptr;
    }
    // Reads exactly size bytes from source; one read while the size is modest.
    bool readFrom(Stream *source, size_t size) {
        if (size <= READ_STEP) return make(size) && source->read(bytes, 1, size) == size;
        size_t have = 0, room = READ_STEP;
        if (!make(room)) return false;
        for (;;) {
            if (source->read(bytes + have, 1, room - have) != room - have) return false;
            have = room;
            if (have == size) return true;
            room = size - have > have ? have * 2 : size;
            uint8_t *grown = new uint8_t[room];
            if (!grown) return false;
            memcpy(grown, heap, have);
            delete[] heap;
            heap = bytes = grown;
        }
    }
};

}  // namespace

bool Blob::compress(Stream *destination, int quality) {
    return compressWith(destination, quality != 0, zlibCompressBound, zlibCompress);
}

bool Blob::compressLz4(Stream *destination, int quality) {
    return compressWith(destination, quality != 0, lz4Bound, lz4Pack);
}

bool Blob::decompress(Stream *source) {
    return decompressWith(source, zlibDecompress, zlibRawLimit, "Blob::decompress(): can't decompress data\n");
}

bool Blob::decompressLz4(Stream *source) {
    return decompressWith(source, lz4Unpack, lz4RawLimit, "Blob::decompressLz4(): can't decompress data\n");
}

bool Blob::isOtherPlainBlob(const Stream *stream) const {
    return stream && stream != this && typeid(*stream) == typeid(Blob);
}

bool Blob::take(size_t bytes, const uint8_t **at) {
    uint64_t remaining = position < length ? length - position : 0;
    if (bytes > remaining) {
        if (remaining) position = length;
        error = 1;
        return false;
    }
    *at = data + position;
    position += bytes;
    return true;
}

// The size fields are int32: contents of 2 GiB or more cannot be recorded and
// are refused rather than written with a truncated size. A plain Blob
// destination that is being appended to receives the packed bytes in place,
// behind the room for the two fields, so nothing is copied.
bool Blob::compressWith(Stream *destination, bool quality, Bound bound, Pack pack) {
    const bool fits = destination && length <= uint64_t(INT_MAX);
    size_t packed = fits ? bound(size_t(length)) : 0;
    Blob *target = fits && isOtherPlainBlob(destination) ? static_cast<Blob *>(destination) : nullptr;
    if (target && target->position != target->length) target = nullptr;
    PackBuffer buffer;
    uint8_t *out = nullptr;
    if (target) {
        if (target->reserve(size_t(target->length) + 8 + packed)) out = target->data + target->length + 8;
    } else if (fits && buffer.make(packed)) {
        out = buffer.bytes;
    }
    if (!out || !pack(out, &packed, data, size_t(length), quality)) {
        Log::error("Blob::compress(): can't compress data\n");
        return false;
    }
    // The target has its room already: these writes do not move its buffer.
    destination->writeInt(int(length));
    destination->writeInt(int(packed));
    if (target) {
        target->length += packed;
        target->position = target->length;
    } else if (packed) {
        destination->write(buffer.bytes, 1, packed);
    }
    return true;
}

// Both size fields are read and checked before anything is allocated; any
// failure leaves the Blob empty. A plain Blob source is decoded in place.
bool Blob::decompressWith(Stream *source, Unpack unpack, RawLimit rawLimit, const char *failure) {
    int32_t sizes[2] = {0, 0};
    bool readable = source && source->read(sizes, 4, 2) == 2;
    if (readable && source->getByteOrder()) {
        sizes[0] = int32_t(__builtin_bswap32(uint32_t(sizes[0])));
        sizes[1] = int32_t(__builtin_bswap32(uint32_t(sizes[1])));
    }
    int32_t raw = sizes[0], packed = sizes[1];
    readable = readable && raw >= 0 && packed >= 0 && uint64_t(raw) <= rawLimit(uint64_t(packed));
    PackBuffer buffer;
    const uint8_t *packedBytes = nullptr;
    if (readable && isOtherPlainBlob(source)) {
        readable = static_cast<Blob *>(source)->take(size_t(packed), &packedBytes);
    } else if (readable) {
        readable = buffer.readFrom(source, size_t(packed));
        packedBytes = buffer.bytes;
    }
    if (!readable) {
        Log::error("Blob::decompress(): can't read data\n");
        clear();
        return false;
    }
    if (!allocate(size_t(raw)) || !unpack(data, size_t(raw), packedBytes, size_t(packed))) {
        Log::error("%s", failure);
        clear();
        return false;
    }
    length = uint64_t(raw);
    position = 0;
    return true;
}

}  // namespace Orvanel

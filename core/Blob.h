#pragma once
// The memory Stream: a growable byte buffer with a read/write position. Every
// typed form of Stream works on it unchanged; it can also write itself to any
// stream in a compressed form, encode itself as text and report its digests.
#include <cstddef>
#include <cstdint>

#include "core/Stream.h"
#include "core/String.h"

namespace Orvanel {

class Blob : public Stream {
public:
    // Exactly size bytes, uncleared, position at the start; Blob(0) allocates nothing.
    explicit Blob(size_t size = 0);
    ~Blob() override;

    int getType() const override { return STREAM_BLOB; }
    int isOpened() const override { return 1; }
    int isAvailable() const override { return position < length; }
    size_t read(void *ptr, size_t size, size_t nmemb) override;
    size_t readUpTo(char *buffer, size_t count, int stop) override;
    size_t write(const void *ptr, size_t size, size_t nmemb) override;

    // Digests of the whole contents as lowercase hex text, whatever the position.
    virtual StringStack<256> getSHA1() const;
    virtual StringStack<256> getSHA256() const;
    virtual StringStack<256> getMD5() const;
    virtual StringStack<256> getCRC32() const;

    // The most bytes a Blob allocates: growth that would need more is refused
    // before the allocator is asked. 512 GiB lies past the memory of any
    // machine the engine runs on and below the largest block that each
    // allocator it is built with (the C heap, the address sanitizer's with
    // its 1 TiB limit) can be asked for.
    static constexpr uint64_t MAX_CAPACITY = uint64_t(1) << 39;

    // Grow the buffer to exactly n bytes (allocate) or to n + n/2 + 1 (reserve,
    // held at MAX_CAPACITY) when n exceeds the capacity; never shrink. False,
    // with the Blob unchanged, when n is above MAX_CAPACITY or memory runs out.
    bool allocate(size_t n);
    bool reserve(size_t n);
    // allocate(n), then size n; the position stays.
    bool resize(size_t n);
    // Size 0, position 0, error flag cleared; the buffer stays.
    void clear();

    uint64_t getSize() const { return length; }
    uint64_t getCapacity() const { return capacity; }
    uint8_t *getData() { return data; }
    const uint8_t *getData() const { return data; }

    int64_t tell() const { return int64_t(position); }
    // Seeks never go below the start; they may go beyond the end, up to the
    // largest offset tell() can answer (INT64_MAX).
    int seekSet(int64_t offset);
    int seekCur(int64_t offset);
    // offset bytes before the end (the opposite sign of File::seekEnd).
    int seekEnd(int64_t offset);
    int eof() const { return position >= length; }
    int getc() { return position < length ? data[position++] : -1; }
    // Byte access by offset; the position does not move. An offset at or
    // beyond the size throws the constant message text.
    int get(uint64_t offset) const;
    void set(uint64_t offset, int value);
    int flush() { return 1; }

    // The compressed form: int32 raw size, int32 packed size (the stream's byte
    // order), then the packed bytes. The whole contents are packed, whatever
    // the position. The reader must use the operation of the matching codec.
    bool compress(Stream *destination, int quality);
    bool compressLz4(Stream *destination, int quality);
    bool decompress(Stream *source);
    bool decompressLz4(Stream *source);

    // Base64 and z-base-32 text of the whole contents; the decoders replace the
    // contents and answer true when at least one byte came out.
    StringStack<1024> encode() const;
    int decode(const char *text);
    StringStack<1024> encodeZBase32() const;
    int decodeZBase32(const char *text);

private:
    using Bound = size_t (*)(size_t);
    using Pack = bool (*)(void *, size_t *, const void *, size_t, bool);
    using Unpack = bool (*)(void *, size_t, const void *, size_t);
    bool compressWith(Stream *destination, bool quality, Bound bound, Pack pack);
    using RawLimit = uint64_t (*)(uint64_t);
    bool decompressWith(Stream *source, Unpack unpack, RawLimit rawLimit, const char *failure);
    // Another Blob of exactly this class, whose buffer the codecs may use in place.
    bool isOtherPlainBlob(const Stream *stream) const;
    // Hands out the next `bytes` bytes in place, advancing as a read would;
    // false, with the effects of a short read, when fewer remain.
    bool take(size_t bytes, const uint8_t **at);

    uint64_t length = 0;    // valid bytes
    uint64_t capacity = 0;  // bytes allocated
    uint8_t *data = nullptr;
    uint64_t position = 0;  // offset from the start, never negative
};

}  // namespace Orvanel

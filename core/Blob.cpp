#include "core/Blob.h"

#include <cstring>

#include "core/Log.h"

namespace Orvanel {

namespace {

// size * nmemb, or false when it does not fit in size_t.
bool byteCount(size_t size, size_t nmemb, size_t *bytes) { return !__builtin_mul_overflow(size, nmemb, bytes); }

// position + by, held at the largest offset tell() can answer.
uint64_t advanced(uint64_t position, uint64_t by) {
    constexpr uint64_t LAST = uint64_t(INT64_MAX);
    return position > LAST || by > LAST - position ? LAST : position + by;
}

}  // namespace

Blob::Blob(size_t size) {
    if (size && allocate(size)) length = size;
}

Blob::~Blob() { delete[] data; }

bool Blob::allocate(size_t n) {
    if (n <= capacity) return true;
    if (n > MAX_CAPACITY) return false;
    uint8_t *grown = new uint8_t[n];
    if (!grown) return false;
    if (length) memcpy(grown, data, length);
    delete[] data;
    data = grown;
    capacity = n;
    return true;
}

// Half again as much as asked, so byte-wise writes grow in amortised steps;
// never more than a Blob may allocate, so that a size close to the largest
// one still finds room.
bool Blob::reserve(size_t n) {
    if (n <= capacity) return true;
    if (n > MAX_CAPACITY) return false;
    const uint64_t grown = uint64_t(n) + n / 2 + 1;
    return allocate(size_t(grown < MAX_CAPACITY ? grown : MAX_CAPACITY));
}

bool Blob::resize(size_t n) {
    if (!allocate(n)) return false;
    length = n;
    return true;
}

void Blob::clear() {
    length = 0;
    position = 0;
    error = 0;
}

int Blob::seekSet(int64_t offset) {
    position = offset < 0 ? 0 : uint64_t(offset);
    return 1;
}

int Blob::seekCur(int64_t offset) {
    if (offset < 0) {
        uint64_t back = uint64_t(0) - uint64_t(offset);
        position = back > position ? 0 : position - back;
    } else {
        position = advanced(position, uint64_t(offset));
    }
    return 1;
}

int Blob::seekEnd(int64_t offset) {
    if (offset >= 0) {
        position = uint64_t(offset) > length ? 0 : length - uint64_t(offset);
    } else {
        position = advanced(length, uint64_t(0) - uint64_t(offset));
    }
    return 1;
}

int Blob::get(uint64_t offset) const {
    if (offset >= length) throw "Blob::get(): bad blob offset\n";
    return data[offset];
}

void Blob::set(uint64_t offset, int value) {
    if (offset >= length) throw "Blob::set(): bad blob offset\n";
    data[offset] = uint8_t(value);
}

// Whole elements only; a partial last element is still copied. A short read,
// also one at or beyond the end, sets the error flag. A null destination only
// skips, without a bound.
size_t Blob::read(void *ptr, size_t size, size_t nmemb) {
    size_t bytes;
    if (size == 0 || nmemb == 0) return 0;
    if (!byteCount(size, nmemb, &bytes)) {
        error = 1;
        return 0;
    }
    if (!ptr) {
        position = advanced(position, bytes);
        return nmemb;
    }
    uint64_t remaining = position < length ? length - position : 0;
    if (bytes <= remaining) {
        memcpy(ptr, data + position, bytes);
        position += bytes;
        return nmemb;
    }
    if (remaining) {
        memcpy(ptr, data + position, remaining);
        position = length;
    }
    size_t whole = size_t(remaining / size);
    error = 1;  // whole < nmemb here
    return whole;
}

size_t Blob::readUpTo(char *buffer, size_t count, int stop) {
    const uint64_t remaining = position < length ? length - position : 0;
    size_t got = remaining < count ? static_cast<size_t>(remaining) : count;
    bool stopped = false;
    if (stop >= 0 && got) {
        if (const void *at = memchr(data + position, stop, got)) {
            got = static_cast<size_t>(static_cast<const uint8_t *>(at) - (data + position)) + 1;
            stopped = true;
        }
    }
    if (got) memcpy(buffer, data + position, got);
    position += got;
    if (got < count && !stopped) error = 1;
    return got;
}

// Writes always transfer everything unless the room can't be had. Writing
// beyond the end grows the size to the end of the write and zero-fills the gap.
size_t Blob::write(const void *ptr, size_t size, size_t nmemb) {
    size_t bytes;
    if (size == 0 || nmemb == 0) return 0;
    if (!ptr || !byteCount(size, nmemb, &bytes)) {
        error = 1;
        return 0;
    }
    // The end of the write becomes the size: a seek may have left the
    // position anywhere up to INT64_MAX, so an end past what a Blob may
    // allocate, or one the allocator can't give, refuses the whole write.
    auto refuse = [&] {
        Log::error("Blob::write(): can't write %llu bytes at offset %llu\n", static_cast<unsigned long long>(bytes),
                   static_cast<unsigned long long>(position));
        error = 1;
        return size_t(0);
    };
    uint64_t end;
    if (__builtin_add_overflow(position, uint64_t(bytes), &end) || end > MAX_CAPACITY) return refuse();
    const uint8_t *src = static_cast<const uint8_t *>(ptr);
    if (end > length) {
        // The source may lie inside this buffer, which reserve can move.
        bool inside = data && src >= data && src < data + capacity;
        size_t sourceOffset = inside ? size_t(src - data) : 0;
        if (!reserve(size_t(end))) return refuse();
        if (inside) src = data + sourceOffset;
        if (position > length) memset(data + length, 0, size_t(position - length));
        length = end;
    }
    memmove(data + position, src, bytes);
    position = end;
    return nmemb;
}

}  // namespace Orvanel

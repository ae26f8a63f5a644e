#pragma once
// Block buffering shared by the MD5, SHA-1 and SHA-256 state types: input is
// gathered into 64-byte blocks, full blocks go straight to the transform, and
// finish appends the padding and the 64-bit bit count.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Orvanel {

// The word helpers of the three transforms: rotations, and 32-bit loads from
// any alignment (the target is little-endian; SHA reads big-endian words).
namespace DigestWords {

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t loadLE(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

inline uint32_t loadBE(const uint8_t *p) { return __builtin_bswap32(loadLE(p)); }

}  // namespace DigestWords

// Derived supplies `static void transform(uint32_t *state, const uint8_t *data,
// size_t blocks)`. BigEndian selects the byte order of the bit count and of the
// digest's byte image of the chaining words (false for MD5, true for SHA).
template <class Derived, int Words, bool BigEndian>
struct BlockDigest {
    static constexpr int WORDS = Words;
    static constexpr int BLOCK = 64;

    uint32_t state[Words];
    uint8_t block[BLOCK];
    uint64_t bits;

    // Appends length bytes; a negative or zero length adds nothing.
    void update(const void *data, int length) {
        if (length > 0) updateBytes(static_cast<const uint8_t *>(data), size_t(length));
    }
    // The same for any length: contents of 2 GiB and more, which an int does
    // not count, are hashed whole.
    void append(const void *data, size_t length) {
        if (length) updateBytes(static_cast<const uint8_t *>(data), length);
    }

    // Pads, hashes the last block(s) and stores the digest as Words words.
    // bigEndianWords: first digest byte most significant in each word (the
    // words print as the standard hex text); otherwise least significant (the
    // words' little-endian image is the digest's byte sequence).
    void finish(uint32_t *words, bool bigEndianWords) {
        uint64_t count = bits;
        size_t used = size_t((bits >> 3) & (BLOCK - 1));
        block[used++] = 0x80;
        if (used > BLOCK - 8) {
            memset(block + used, 0, BLOCK - used);
            Derived::transform(state, block, 1);
            used = 0;
        }
        memset(block + used, 0, BLOCK - 8 - used);
        for (int i = 0; i < 8; i++) {
            int shift = BigEndian ? 56 - 8 * i : 8 * i;
            block[BLOCK - 8 + i] = uint8_t(count >> shift);
        }
        Derived::transform(state, block, 1);
        bool swap = bigEndianWords != BigEndian;
        for (int i = 0; i < Words; i++) words[i] = swap ? __builtin_bswap32(state[i]) : state[i];
    }

protected:
    void reset(const uint32_t *initial) {
        memcpy(state, initial, sizeof(state));
        bits = 0;
    }

private:
    void updateBytes(const uint8_t *data, size_t length) {
        size_t used = size_t((bits >> 3) & (BLOCK - 1));
        bits += uint64_t(length) << 3;
        if (used) {
            size_t take = BLOCK - used;
            if (length < take) {
                memcpy(block + used, data, length);
                return;
            }
            memcpy(block + used, data, take);
            Derived::transform(state, block, 1);
            data += take;
            length -= take;
        }
        size_t blocks = length / BLOCK;
        if (blocks) {
            Derived::transform(state, data, blocks);
            data += blocks * BLOCK;
            length -= blocks * BLOCK;
        }
        if (length) memcpy(block, data, length);
    }
};

}  // namespace Orvanel

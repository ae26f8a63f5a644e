#include "core/Sha1.h"

#include "core/InterpreterLock.h"

namespace Orvanel {

namespace {

constexpr uint32_t sha1Initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

using DigestWords::loadBE;
using DigestWords::rotl;

// Message word i, from a rolling window of 16 words.
inline uint32_t schedule(uint32_t *w, int i) {
    if (i < 16) return w[i];
    uint32_t x = rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
    w[i & 15] = x;
    return x;
}

inline void step(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d, uint32_t &e, uint32_t f, uint32_t k,
                 uint32_t x) {
    uint32_t t = rotl(a, 5) + f + e + k + x;
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = t;
}

}  // namespace

void SHA1::init() { reset(sha1Initial); }

// The blocks are the caller's bytes alone: a long run lets script code
// elsewhere run meanwhile.
void SHA1::transform(uint32_t *state, const uint8_t *data, size_t blocks) {
    InterpreterLock::ReleasedFor released(blocks * 64);
    for (; blocks; blocks--, data += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; i++) w[i] = loadBE(data + 4 * i);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        // Four unrolled rounds of twenty steps; the variable rotation is free.
#pragma GCC unroll 20
        for (int i = 0; i < 20; i++) step(a, b, c, d, e, d ^ (b & (c ^ d)), 0x5A827999, schedule(w, i));
#pragma GCC unroll 20
        for (int i = 20; i < 40; i++) step(a, b, c, d, e, b ^ c ^ d, 0x6ED9EBA1, schedule(w, i));
#pragma GCC unroll 20
        for (int i = 40; i < 60; i++) step(a, b, c, d, e, (b & c) | (d & (b | c)), 0x8F1BBCDC, schedule(w, i));
#pragma GCC unroll 20
        for (int i = 60; i < 80; i++) step(a, b, c, d, e, b ^ c ^ d, 0xCA62C1D6, schedule(w, i));
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

}  // namespace Orvanel

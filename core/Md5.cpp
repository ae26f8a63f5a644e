#include "core/Md5.h"

#include "core/InterpreterLock.h"

namespace Orvanel {

namespace {

constexpr uint32_t md5Initial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

constexpr uint32_t md5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int md5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

using DigestWords::loadLE;
using DigestWords::rotl;

// One MD5 step; the roles of a, b, c and d rotate by one afterwards.
inline void step(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d, uint32_t f, uint32_t m, int i) {
    uint32_t t = d;
    d = c;
    c = b;
    b = b + rotl(a + f + md5K[i] + m, md5Shift[i >> 4][i & 3]);
    a = t;
}

}  // namespace

void MD5::init() { reset(md5Initial); }

// The blocks are the caller's bytes alone: a long run lets script code
// elsewhere run meanwhile.
void MD5::transform(uint32_t *state, const uint8_t *data, size_t blocks) {
    InterpreterLock::ReleasedFor released(blocks * 64);
    for (; blocks; blocks--, data += 64) {
        uint32_t m[16];
        for (int i = 0; i < 16; i++) m[i] = loadLE(data + 4 * i);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        // The four rounds differ only in the mixing function and the message
        // index; each is unrolled so the variable rotation costs nothing.
#pragma GCC unroll 16
        for (int i = 0; i < 16; i++) step(a, b, c, d, d ^ (b & (c ^ d)), m[i], i);
#pragma GCC unroll 16
        for (int i = 16; i < 32; i++) step(a, b, c, d, c ^ (d & (b ^ c)), m[(5 * i + 1) & 15], i);
#pragma GCC unroll 16
        for (int i = 32; i < 48; i++) step(a, b, c, d, b ^ c ^ d, m[(3 * i + 5) & 15], i);
#pragma GCC unroll 16
        for (int i = 48; i < 64; i++) step(a, b, c, d, c ^ (b | ~d), m[(7 * i) & 15], i);
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
}

}  // namespace Orvanel

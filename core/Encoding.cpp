/*
 * Converts bytes to Base64 and z-base-32 text and back, through alphabets and reverse tables built
 * at compile time. The encoders write no terminating NUL, so the caller has to know the text's
 * length, while the decoders read up to a NUL and report how many bytes they wrote. Base64
 * decoding accepts any character, whereas z-base-32 decoding fails on one outside its alphabet.
 */
#include "core/Encoding.h"

#include <array>

namespace Orvanel {

namespace {

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char zBase32Alphabet[] = "ybndrfg8ejkmcpqxot1uwisza345h769";

// Reverse tables over all 256 byte values, so no lookup leaves the table.
constexpr std::array<uint8_t, 256> makeBase64Values() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; c++) t[c] = 63;  // unknown characters count as 63
    for (int i = 0; i < 64; i++) t[uint8_t(base64Alphabet[i])] = uint8_t(i);
    return t;
}

constexpr uint8_t Z_INVALID = 0xFF;

constexpr std::array<uint8_t, 256> makeZBase32Values() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; c++) t[c] = Z_INVALID;
    for (int i = 0; i < 32; i++) {
        uint8_t c = uint8_t(zBase32Alphabet[i]);
        t[c] = uint8_t(i);
        // Capital letters decode like small ones, though the encoder writes only small ones.
        if (c >= 'a' && c <= 'z') t[c - 'a' + 'A'] = uint8_t(i);
    }
    return t;
}

constexpr auto base64Values = makeBase64Values();
constexpr auto zBase32Values = makeZBase32Values();

}  // namespace

void Base64::encode(char *dst, const uint8_t *src, size_t n) {
    for (; n >= 3; n -= 3, src += 3, dst += 4) {
        uint32_t v = uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
        dst[0] = base64Alphabet[v >> 18];
        dst[1] = base64Alphabet[(v >> 12) & 63];
        dst[2] = base64Alphabet[(v >> 6) & 63];
        dst[3] = base64Alphabet[v & 63];
    }
    if (n) {
        // Missing bytes count as zero bits: the single byte 0x4D gives the indices 19 and 16,
        // hence "TQ==".
        uint32_t v = uint32_t(src[0]) << 16 | (n == 2 ? uint32_t(src[1]) << 8 : 0);
        dst[0] = base64Alphabet[v >> 18];
        dst[1] = base64Alphabet[(v >> 12) & 63];
        dst[2] = n == 2 ? base64Alphabet[(v >> 6) & 63] : '=';
        dst[3] = '=';
    }
}

// A group may be cut short by the end of the text: a NUL ends decoding like
// "=", and a byte that would need the missing character is not produced.
size_t Base64::decode(uint8_t *dst, const char *text) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
    uint8_t *out = dst;
    while (p[0]) {
        // One leftover character carries just 6 bits, too few for a byte.
        if (!p[1]) break;
        uint8_t v0 = base64Values[p[0]], v1 = base64Values[p[1]];
        *out++ = uint8_t(v0 << 2 | v1 >> 4);
        if (!p[2] || p[2] == '=') break;
        uint8_t v2 = base64Values[p[2]];
        *out++ = uint8_t(v1 << 4 | v2 >> 2);
        if (!p[3] || p[3] == '=') break;
        *out++ = uint8_t(v2 << 6 | base64Values[p[3]]);
        p += 4;
    }
    return size_t(out - dst);
}

void ZBase32::encode(char *dst, const uint8_t *src, size_t n) {
    while (n) {
        // Five bytes are 40 bits, exactly eight characters, so only the last group can leave bits
        // over.
        size_t take = n < 5 ? n : 5;
        uint64_t group = 0;
        for (size_t i = 0; i < take; i++) group = group << 8 | src[i];
        int bits = int(take * 8);
        while (bits >= 5) {
            bits -= 5;
            *dst++ = zBase32Alphabet[(group >> bits) & 31];
        }
        // The leftover bits move to the top of a last character, with zeros below: 0xFF gives 31
        // and then 28, the text "9h". No padding character follows.
        if (bits) *dst++ = zBase32Alphabet[(group << (5 - bits)) & 31];
        src += take;
        n -= take;
    }
}

bool ZBase32::decode(uint8_t *dst, const char *text, size_t *produced) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
    uint8_t *out = dst;
    *produced = 0;
    while (*p) {
        uint64_t group = 0;
        int bits = 0;
        for (int i = 0; i < 8 && *p; i++, p++) {
            uint8_t v = zBase32Values[*p];
            // Earlier groups may already be in dst, but the produced count stays 0.
            if (v == Z_INVALID) return false;
            group = group << 5 | v;
            bits += 5;
        }
        // Fewer than 8 leftover bits of a group are dropped.
        while (bits >= 8) {
            bits -= 8;
            *out++ = uint8_t(group >> bits);
        }
    }
    *produced = size_t(out - dst);
    return true;
}

}  // namespace Orvanel

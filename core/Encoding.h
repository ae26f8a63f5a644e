#pragma once
// Byte-to-text encodings: base64 (standard alphabet, "=" padding, no line
// breaks) and z-base-32 (no padding). The encoders work on whole groups, so a
// long input can be encoded piece by piece in multiples of 3 (base64) or 5
// (z-base-32) bytes.
#include <cstddef>
#include <cstdint>

namespace Orvanel {

struct Base64 {
    // Characters that encode n bytes.
    static size_t encodedLength(size_t n) { return (n + 2) / 3 * 4; }
    // Writes encodedLength(n) characters (no NUL).
    static void encode(char *dst, const uint8_t *src, size_t n);
    // Decodes the NUL-terminated text into dst, which must hold strlen(text)
    // bytes; answers the number of bytes produced. Characters outside the
    // alphabet count as 63; "=" as the third or fourth character of a group ends
    // the decoding, and so does the end of the text.
    static size_t decode(uint8_t *dst, const char *text);
};

struct ZBase32 {
    // Characters that encode n bytes: 5 bits each, the last one zero-filled.
    static size_t encodedLength(size_t n) { return (n * 8 + 4) / 5; }
    static void encode(char *dst, const uint8_t *src, size_t n);
    // Decodes the NUL-terminated text (upper case accepted) into dst, which must
    // hold strlen(text) bytes. False on a character outside the alphabet;
    // *produced is set either way (0 on failure).
    static bool decode(uint8_t *dst, const char *text, size_t *produced);
};

}  // namespace Orvanel

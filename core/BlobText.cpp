// Text encodings and digests of a Blob's whole contents.
#include <cstdio>
#include <cstring>

#include "core/Blob.h"
#include "core/Crc32.h"
#include "core/Encoding.h"
#include "core/Log.h"
#include "core/Md5.h"
#include "core/Sha1.h"
#include "core/Sha256.h"

namespace Orvanel {

namespace {

// Every byte is hashed, also beyond the 2 GiB an int length could count.
template <class Digest>
StringStack<256> digestText(const uint8_t *data, uint64_t length) {
    // A new Digest is made for each call, so finish, which pads and alters the state, runs on it
    // just once.
    Digest digest;
    digest.append(data, size_t(length));
    uint32_t words[Digest::WORDS];
    // With true, the first digest byte is the most significant in each word, so printing the words
    // in order gives the standard hex text for MD5 as well.
    digest.finish(words, true);
    char text[8 * Digest::WORDS + 1];
    // Each call writes eight digits and a NUL that the next call overwrites; the last NUL takes
    // the extra byte of text.
    for (int i = 0; i < Digest::WORDS; i++) snprintf(text + 8 * i, 9, "%08x", words[i]);
    return StringStack<256>(text);
}

// Encodes in pieces through a local buffer: `piece` bytes (a whole number of
// groups) give at most 4096 characters.
using Encoder = void (*)(char *, const uint8_t *, size_t);
using EncodedLength = size_t (*)(size_t);

StringStack<1024> encodeText(const uint8_t *data, uint64_t length, size_t piece, Encoder encoder,
                             EncodedLength encodedLength) {
    StringStack<1024> text;
    char buffer[4096];
    // A piece must be whole groups, or padding would land in the middle of the text: 3072 / 3 * 4
    // and 2560 / 5 * 8 both fill the 4096 characters exactly. Only the last piece may be shorter.
    for (uint64_t at = 0; at < length; at += piece) {
        size_t n = length - at < piece ? size_t(length - at) : piece;
        encoder(buffer, data + at, n);
        text.append(buffer, int(encodedLength(n)));
    }
    return text;
}

}  // namespace

StringStack<256> Blob::getSHA1() const { return digestText<SHA1>(data, length); }
StringStack<256> Blob::getSHA256() const { return digestText<SHA256>(data, length); }
StringStack<256> Blob::getMD5() const { return digestText<MD5>(data, length); }

StringStack<256> Blob::getCRC32() const {
    char text[16];
    snprintf(text, sizeof(text), "%08x", length ? CRC32::of(data, size_t(length)) : 0u);
    return StringStack<256>(text);
}

StringStack<1024> Blob::encode() const {
    return encodeText(data, length, 3072, Base64::encode, Base64::encodedLength);
}

StringStack<1024> Blob::encodeZBase32() const {
    return encodeText(data, length, 2560, ZBase32::encode, ZBase32::encodedLength);
}

int Blob::decode(const char *text) {
    clear();
    size_t n = text ? strlen(text) : 0;
    // One byte per character is ample, since four Base64 characters give at most three bytes.
    if (n == 0 || !allocate(n)) return 0;
    length = Base64::decode(data, text);
    // A text too short to yield a byte, such as a single character, also answers 0.
    return length != 0;
}

int Blob::decodeZBase32(const char *text) {
    clear();
    size_t n = text ? strlen(text) : 0;
    if (n == 0 || !allocate(n)) return 0;
    size_t produced;
    if (!ZBase32::decode(data, text, &produced)) {
        Log::error("Blob::decodeZBase32: unable to decode\n");
        return 0;
    }
    length = produced;
    return length != 0;
}

}  // namespace Orvanel

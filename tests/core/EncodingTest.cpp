// Base64 and z-base-32: the raw encoders and the Blob text forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Blob.h"
#include "core/Encoding.h"

using namespace Orvanel;

namespace {

// The caller owns the returned blob and must delete it. The length is passed explicitly, so zero
// bytes inside the string are stored too.
Blob *blobOf(const std::string &bytes) {
    Blob *blob = new Blob;
    blob->write(bytes.data(), 1, bytes.size());
    return blob;
}

// Built from pointer and size, because decoded data may contain zero bytes that would end a C
// string early.
std::string contents(const Blob &blob) {
    return std::string(reinterpret_cast<const char *>(blob.getData()), size_t(blob.getSize()));
}

std::string encoded(const std::string &bytes) {
    Blob *blob = blobOf(bytes);
    // The text is copied into a std::string before the blob goes away.
    std::string text = blob->encode().get();
    delete blob;
    return text;
}

std::string zEncoded(const std::string &bytes) {
    Blob *blob = blobOf(bytes);
    std::string text = blob->encodeZBase32().get();
    delete blob;
    return text;
}

// A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The same n and seed
// give the same bytes on each run, so a failing size can be repeated.
std::string pseudoRandom(size_t n, uint32_t seed) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 16);
    }
    return bytes;
}

}  // namespace

TEST(Base64, EncodeKnownTexts) {
    // One leftover byte gives two characters and "==", two give three and "=". The bytes ff fe fd
    // split into the values 63, 63, 59, 61, which are written "//79".
    const struct {
        std::string bytes;
        const char *text;
    } cases[] = {
        {"", ""},
        {"abc", "YWJj"},
        {std::string(1, '\0'), "AA=="},
        {"ab", "YWI="},
        {"abcd", "YWJjZA=="},
        {"\xff\xfe\xfd", "//79"},
        {"The quick brown fox jumps over the lazy dog",
         "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZw=="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encoded(c.bytes), c.text);
    }
}

TEST(Base64, DecodeCases) {
    // In "Y!Jj" the values are 24, 63, 9, 35, and their 24 bits regroup into the bytes 63 f2 63.
    // The result is 1 when at least one byte comes out; "" and the lone "Y" yield none and give 0.
    const struct {
        const char *text;
        std::string bytes;
        int result;
    } cases[] = {
        {"YWJj", "abc", 1},
        {"", "", 0},
        {"YWI=", "ab", 1},
        {"YQ==", "a", 1},
        {"AA==", std::string(1, '\0'), 1},
        // Unknown characters, also bytes of 128 and above, count as 63.
        {"Y!Jj", std::string("\x63\xf2\x63", 3), 1},
        {"\xc3\xa9" "AA", std::string("\xff\xf0\x00", 3), 1},
        // A text cut inside a group: the end acts like "=", and a byte that
        // needs a missing character is not produced.
        {"YWJjZA", "abcd", 1},
        {"YWJjZGU", "abcde", 1},
        {"YWJjZ", "abc", 1},
        {"Y", "", 0},
        // Decoding stops at the first "=" in the third or fourth place.
        {"YQ==YWJj", "a", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Blob blob;
        // Old contents longer than the decoded texts show that decode replaces the data instead of
        // overwriting its start. The position must end at 0.
        blob.write("old contents", 1, 12);
        EXPECT_EQ(blob.decode(c.text), c.result);
        EXPECT_EQ(contents(blob), c.bytes);
        EXPECT_EQ(blob.tell(), 0);
    }
}

// Round trips across the encoder's internal piece size (3072 bytes).
TEST(Base64, RoundTripsAndPieces) {
    // The sizes cover each remainder modulo 3 and both sides of the 3072 boundary.
    for (size_t n : {1, 2, 3, 4, 5, 63, 64, 3071, 3072, 3073, 3074, 10000}) {
        SCOPED_TRACE(n);
        std::string bytes = pseudoRandom(n, uint32_t(n));
        std::string text = encoded(bytes);
        EXPECT_EQ(text.size(), Base64::encodedLength(n));
        EXPECT_EQ(text.find('\n'), std::string::npos);
        if (n > 3072) {
            // 3072 is 1024 groups of three bytes, so the first piece ends without padding and the
            // two texts join into the whole one. A piece size not divisible by 3 would put "=" in
            // the middle.
            EXPECT_EQ(text, encoded(bytes.substr(0, 3072)) + encoded(bytes.substr(3072)));
        }
        Blob blob;
        EXPECT_EQ(blob.decode(text.c_str()), 1);
        EXPECT_EQ(contents(blob), bytes);
    }
}

TEST(ZBase32, EncodeKnownBytes) {
    // Bits are taken five at a time from the top, and the last group is filled with zeros. The
    // byte ff gives 11111 and 11100, the values 31 and 28, written "9h"; f0 gives 30 and 0,
    // written "6y".
    const struct {
        std::string bytes;
        const char *text;
    } cases[] = {
        {"", ""},
        {"\xff", "9h"},
        {std::string(1, '\0'), "yy"},
        {"\xf0", "6y"},
        {std::string(5, '\0'), "yyyyyyyy"},
        {std::string(5, '\xff'), "99999999"},
        {"\x01\x23\x45\x67\x89", "yrtwk3hj"},
        {"\x01\x23\x45\x67\x89\xff", "yrtwk3hj9h"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zEncoded(c.bytes), c.text);
    }
}

TEST(ZBase32, OutputLengths) {
    // Each length is 8 * n / 5 rounded up, with no padding characters: 3 bytes are 24 bits and
    // need 5 characters, 7 bytes are 56 bits and need 12.
    const size_t expected[] = {0, 2, 4, 5, 7, 8, 10, 12, 13, 15, 16};
    for (size_t n = 0; n <= 10; n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(zEncoded(std::string(n, 'x')).size(), expected[n]);
        EXPECT_EQ(ZBase32::encodedLength(n), expected[n]);
    }
}

TEST(ZBase32, DecodeCases) {
    // Upper case is accepted as well. "yyy" carries 15 bits, so one byte comes out and 7 bits are
    // dropped.
    const struct {
        const char *text;
        std::string bytes;
        int result;
    } cases[] = {
        {"9h", "\xff", 1},
        {"9H", "\xff", 1},
        {"YRTWK3HJ", "\x01\x23\x45\x67\x89", 1},
        {"yrtwk3hj9h", "\x01\x23\x45\x67\x89\xff", 1},
        // Fewer than 8 leftover bits are dropped.
        {"y", "", 0},
        {"", "", 0},
        {"yyy", std::string(1, '\0'), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Blob blob;
        blob.write("old", 1, 3);
        testing::internal::CaptureStderr();
        EXPECT_EQ(blob.decodeZBase32(c.text), c.result);
        // A text too short for one byte also returns 0, but without a message; that separates it
        // from a bad character.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(contents(blob), c.bytes);
    }
}

TEST(ZBase32, BadCharacterEmptiesBlob) {
    // '0', 'l', 'v' and '2' are not in the alphabet, nor are '=' and high bytes.
    for (const char *text : {"yrtwk3h0", "l", "9v", "2y", "yy=", "y\xc3\xa9"}) {
        SCOPED_TRACE(text);
        Blob blob;
        blob.write("old", 1, 3);
        testing::internal::CaptureStderr();
        EXPECT_EQ(blob.decodeZBase32(text), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Blob::decodeZBase32: unable to decode\n");
        EXPECT_EQ(blob.getSize(), 0u);
        EXPECT_EQ(blob.tell(), 0);
    }
}

TEST(ZBase32, RoundTrips) {
    for (size_t n : {1, 2, 3, 4, 5, 6, 9, 10, 11, 2559, 2560, 2561, 9999}) {
        SCOPED_TRACE(n);
        std::string bytes = pseudoRandom(n, uint32_t(n) * 7);
        std::string text = zEncoded(bytes);
        if (n > 2560) {
            // 2560 is a multiple of 5, so the first part ends on a whole group of 8 characters and
            // the two texts join exactly.
            EXPECT_EQ(text, zEncoded(bytes.substr(0, 2560)) + zEncoded(bytes.substr(2560)));
        }
        Blob blob;
        EXPECT_EQ(blob.decodeZBase32(text.c_str()), 1);
        EXPECT_EQ(contents(blob), bytes);
    }
}

// The encoders take the whole contents whatever the position.
TEST(Encoding, IgnoresPosition) {
    Blob blob;
    blob.write("abc", 1, 3);
    // The position is put in the middle and then at the end; an encoder that started there would
    // give "bc" encoded, or nothing.
    blob.seekSet(1);
    EXPECT_STREQ(blob.encode().get(), "YWJj");
    blob.seekEnd(0);
    EXPECT_STREQ(blob.encodeZBase32().get(), zEncoded("abc").c_str());
}

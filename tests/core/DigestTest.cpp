// Digest state types and CRC-32: published vectors, padding boundaries,
// incremental feeding and both word orders of finish.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "core/Crc32.h"
#include "core/Md5.h"
#include "core/Sha1.h"
#include "core/Sha256.h"
#include "tests/core/ByteText.h"

using namespace Orvanel;

namespace {

// Prints each word with its highest digit first, so the text is the usual digest only for words
// finished with true. The fixed width of 8 keeps leading zeros, without which the later digits
// would shift. Four MD5 words give 32 digits.
template <class Digest>
std::string hexOf(const uint32_t *words) {
    std::string text;
    char buffer[16];
    for (int i = 0; i < Digest::WORDS; i++) {
        snprintf(buffer, sizeof(buffer), "%08x", words[i]);
        text += buffer;
    }
    return text;
}

// Feeds data in pieces of `step` bytes (0: one call) and renders the digest.
template <class Digest>
std::string digestHex(const std::vector<uint8_t> &data, size_t step = 0) {
    Digest digest;
    if (step == 0) {
        digest.update(data.data(), int(data.size()));
    } else {
        // The last piece is cut to what is left: 1000 bytes in steps of 999 arrive as 999 and 1. A
        // step of 0 would never advance this loop, which is why it is handled apart as a single
        // call.
        for (size_t at = 0; at < data.size(); at += step)
            digest.update(data.data() + at, int(std::min(step, data.size() - at)));
    }
    uint32_t words[Digest::WORDS];
    digest.finish(words, true);
    return hexOf<Digest>(words);
}

using OrvanelTest::bytesOf;

// Bytes (i * 7 + 3) & 0xFF, i = 0 .. n - 1.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; i++) data[i] = uint8_t(i * 7 + 3);
    return data;
}

// Expected results are lower-case hex text, since they are compared as strings with the output of
// hexOf and crcHex.
struct DigestVector {
    std::string input;
    const char *md5, *sha1, *sha256, *crc32;
};

// The third input has 56 bytes, which leaves no room for the length field in its first block. Rows
// 0 and 1 are also used by index in the Blob test below, so new rows belong at the end.
const DigestVector publishedVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "00000000"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "352441c2"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
     "171a3f5f"},
    {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", "dc25bfbc"},
};

// Pattern inputs of lengths around the padding boundaries and several blocks.
struct PatternVector {
    size_t length;
    const char *md5, *sha1, *sha256, *crc32;
};

// Padding adds one marker byte and an 8-byte length. 55 + 9 = 64 just fills a block, while 56
// bytes need a second one; 119 and 120 repeat this one block later. The Blob test takes the
// 1000-byte row as index 9, so its place must not change.
const PatternVector patternVectors[] = {
    {55, "52c0e574e1198de5fe3f8f11440dcb1b", "ddf57317ef34bfee3b6df83d359098930eb278bc",
     "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b", "30c94412"},
    {56, "46c9907fc908ee68b1e7b8e71286a518", "a0d492bb0fc889d0eca3bc137066ab6f4f74f369",
     "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27", "cb5e10b8"},
    {63, "a62f6d59e837867693f042f5b8f5a236", "c55856749bef509bdfe6bfebfc7bf4e793e82132",
     "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055", "b7350c2a"},
    {64, "7160b8fb5e9e4023d549c3971fbaeead", "bede92be29c3874e1b54ddc77988d606fc857a8e",
     "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241", "cbd9ecf0"},
    {65, "70bd662e7aefbda85a0f7244167b7897", "b05a80522b053d6dc7e0a517d0e70212c7dad11f",
     "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e", "6d195777"},
    {119, "e84905d4214f4d1ca56c2cdcc152b143", "504e27376a6e0f0dba8295b85cb25dc4dfa17d23",
     "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e", "fd968703"},
    {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc", "82134b02fb3f702491be9bed581eeab59334acb2",
     "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5", "3a47ad39"},
    {128, "10b2da1a82f16d99a81a7203fe9f02cb", "a09133e6730ffe899efb70204cb5646cd5dc24ee",
     "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6", "bd5d2e01"},
    {129, "03fefbbcebe2959cf2270241aafe0250", "808aea332ce367541d37adae7f94e59c5c1a934e",
     "307f8fc2c1622b92762e818d39a185d4d667ad49a4b07ceae1f4afa008a93ec4", "d10950af"},
    {1000, "10046f077f2082ac19676b8079f1cb1a", "4231a8a50a10fa9758db8ec71fdef855b751048a",
     "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371", "17bc2a46"},
};

// Uses the one-call form of the CRC. The step-by-step form is checked against the same value in
// the piecewise test.
std::string crcHex(const std::vector<uint8_t> &data) {
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "%08x", CRC32::of(data.data(), data.size()));
    return buffer;
}

void expectAll(const std::vector<uint8_t> &data, const char *md5, const char *sha1, const char *sha256,
               const char *crc32) {
    EXPECT_EQ(digestHex<MD5>(data), md5);
    EXPECT_EQ(digestHex<SHA1>(data), sha1);
    EXPECT_EQ(digestHex<SHA256>(data), sha256);
    EXPECT_EQ(crcHex(data), crc32);
}

}  // namespace

TEST(Digest, PublishedVectors) {
    for (const DigestVector &v : publishedVectors) {
        // Shortens the trace text, as one input is a million characters long.
        SCOPED_TRACE(v.input.substr(0, 20));
        expectAll(bytesOf(v.input), v.md5, v.sha1, v.sha256, v.crc32);
    }
}

TEST(Digest, Crc32CheckValue) {
    EXPECT_EQ(crcHex(bytesOf("123456789")), "cbf43926");
    EXPECT_EQ(crcHex(bytesOf("The quick brown fox jumps over the lazy dog")), "414fa339");
    // The public table is the standard one.
    EXPECT_EQ(CRC32::table[0], 0u);
    EXPECT_EQ(CRC32::table[1], 0x77073096u);
    EXPECT_EQ(CRC32::table[255], 0x2D02EF8Du);
}

TEST(Digest, LengthsAroundPaddingBoundaries) {
    for (const PatternVector &v : patternVectors) {
        SCOPED_TRACE(v.length);
        expectAll(pattern(v.length), v.md5, v.sha1, v.sha256, v.crc32);
    }
}

// Feeding in pieces of any size must give the one-call digest: covers the
// partial-block buffer, a piece that completes a block and multi-block pieces.
TEST(Digest, PiecewiseUpdateMatchesOneCall) {
    const std::vector<uint8_t> data = pattern(1000);
    // With a step of 63, the second piece gives one byte to complete the first 64-byte block and
    // leaves 62 waiting. With 200, a single piece brings three whole blocks and a rest of 8.
    for (size_t step : {1, 3, 7, 55, 63, 64, 65, 127, 200, 999}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(digestHex<MD5>(data, step), "10046f077f2082ac19676b8079f1cb1a");
        EXPECT_EQ(digestHex<SHA1>(data, step), "4231a8a50a10fa9758db8ec71fdef855b751048a");
        EXPECT_EQ(digestHex<SHA256>(data, step), "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371");
        CRC32 crc;
        for (size_t at = 0; at < data.size(); at += step)
            crc.update(data.data() + at, std::min(step, data.size() - at));
        // The CRC of the same 1000 bytes as in the last pattern row, here as a number and not as
        // text.
        EXPECT_EQ(crc.finish(), 0x17bc2a46u);
    }
    // append takes any length and hashes the same bytes.
    SHA256 whole;
    // 500 bytes are seven blocks and 52 bytes, so the second append starts on a partly filled
    // block. The empty append that follows must leave the state alone.
    whole.append(data.data(), 500);
    whole.append(data.data() + 500, data.size() - 500);
    whole.append(data.data(), 0);
    uint32_t sha[8];
    whole.finish(sha, true);
    EXPECT_EQ(hexOf<SHA256>(sha), "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371");

    // A negative or zero length adds nothing.
    MD5 md5;
    md5.update("x", -5);
    md5.update("x", 0);
    uint32_t words[4];
    md5.finish(words, true);
    // The digest of empty input, so neither call may have touched the buffer or the length count.
    EXPECT_EQ(hexOf<MD5>(words), "d41d8cd98f00b204e9800998ecf8427e");
}

// bigEndianWords false: the words' little-endian memory image is the digest's
// byte sequence; true: each word is that group of four bytes read big-endian.
template <class Digest>
void checkWordOrders(const char *hex) {
    // Two objects get the same input, so each order comes from a finish call on a fresh state of
    // its own.
    uint32_t big[Digest::WORDS], little[Digest::WORDS];
    Digest a, b;
    a.update("abc", 3);
    b.update("abc", 3);
    a.finish(big, true);
    b.finish(little, false);
    EXPECT_EQ(hexOf<Digest>(big), hex);
    // Viewing the words as bytes relies on a little-endian host. For MD5 of "abc", little[0] is
    // 0x98500190 and lies in memory as 90 01 50 98, the start of the digest text, while big[0] is
    // 0x90015098.
    const uint8_t *image = reinterpret_cast<const uint8_t *>(little);
    std::string imageHex;
    char buffer[4];
    for (size_t i = 0; i < sizeof(little); i++) {
        snprintf(buffer, sizeof(buffer), "%02x", image[i]);
        imageHex += buffer;
    }
    EXPECT_EQ(imageHex, hex);
    for (int i = 0; i < Digest::WORDS; i++) EXPECT_EQ(little[i], __builtin_bswap32(big[i]));
}

TEST(Digest, FinishWordOrders) {
    checkWordOrders<MD5>("900150983cd24fb0d6963f7d28e17f72");
    checkWordOrders<SHA1>("a9993e364706816aba3e25717850c26c9cd0d89d");
    checkWordOrders<SHA256>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Digest, InitRestartsState) {
    SHA1 sha;
    sha.update("garbage", 7);
    // Seven bytes are waiting in an unfinished block at this point. Restarting must drop them and
    // their count along with the hash words, or the digest of "abc" would come out different.
    sha.init();
    sha.update("abc", 3);
    uint32_t words[5];
    sha.finish(words, true);
    EXPECT_EQ(hexOf<SHA1>(words), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// The Blob digests cover the whole contents, whatever the position.
TEST(BlobDigest, TextsOfContents) {
    // Reuses the expected texts of the tables above, so the Blob methods are held to the same
    // values as the digest types.
    const struct {
        std::vector<uint8_t> bytes;
        const char *md5, *sha1, *sha256, *crc32;
    } cases[] = {
        {{}, publishedVectors[0].md5, publishedVectors[0].sha1, publishedVectors[0].sha256, "00000000"},
        {bytesOf("abc"), publishedVectors[1].md5, publishedVectors[1].sha1, publishedVectors[1].sha256, "352441c2"},
        {pattern(1000), patternVectors[9].md5, patternVectors[9].sha1, patternVectors[9].sha256, "17bc2a46"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.size());
        Blob blob;
        if (!c.bytes.empty()) blob.write(c.bytes.data(), 1, c.bytes.size());
        // The value -1 stands for the end of the contents. A digest that started at the current
        // position would see no bytes there and give the result for empty input.
        for (int64_t position : {int64_t(0), int64_t(-1)}) {
            if (position < 0)
                blob.seekEnd(0);
            else
                blob.seekSet(position);
            EXPECT_STREQ(blob.getMD5().get(), c.md5);
            EXPECT_STREQ(blob.getSHA1().get(), c.sha1);
            EXPECT_STREQ(blob.getSHA256().get(), c.sha256);
            EXPECT_STREQ(blob.getCRC32().get(), c.crc32);
        }
    }
    Blob check;
    check.write("123456789", 1, 9);
    EXPECT_STREQ(check.getCRC32().get(), "cbf43926");
}

// Contents of 2 GiB and more are hashed whole, not cut to an int length.
// A fresh buffer of that size is mapped zero pages, which cost address space
// only; its first page is cleared because a checking allocator may fill it.
TEST(BlobDigest, ContentsBeyondTwoGibibytes) {
    // As an int this length would turn negative, and update adds nothing for a negative length.
    // The digest would then silently be that of empty input, which the expected text below rules
    // out.
    const size_t length = (size_t(1) << 31) + 1;
    Blob blob;
    ASSERT_TRUE(blob.resize(length));
    memset(blob.getData(), 0, 4096);
    EXPECT_STREQ(blob.getSHA1().get(), "5007e5ebf10d0a9f01aef1c26c066169456d95ea");
}

// The Blob rows: digests against published vectors in both word orders,
// compressed forms, text encodings, seeks, sizes and the bytes they add.
#include <gtest/gtest.h>

#include <string>

#include "tests/corelib/support/CoreScripts.h"

// Sizes that cannot be allocated must come back as a refusal, also under
// the address sanitizer.
extern "C" inline __attribute__((used, visibility("default"))) const char *__asan_default_options() {
    // By default the address sanitizer aborts the process on an impossibly large request. With
    // this option the allocation returns null, so the code under test can answer with its own
    // error.
    return "allocator_may_return_null=1";
}

using CoreScriptsTest::CoreScripts;

namespace {

// Script text: the digest words of `method` with `order`, as hex joined.
std::string digestOf(const char *text, const char *method, const char *order) {
    // The position is moved to 1 to show that the digest covers the whole content and not just the
    // rest. The array starts with seven unrelated values, and the printed count shows that it is
    // resized to the digest, for example to 4 words for MD5. Joining the words as hex makes the
    // byte order within a word visible.
    return std::string("Blob b = new Blob(); b.puts(\"") + text + "\"); b.seekSet(1); int a[7] = (1, 2, 3, 4, 5, 6, 7); b." +
           method + "(a" + order + "); string s = format(\"%d:\", a.size());"
           " for (int i = 0; i < a.size(); i++) s += format(\"%08x\", a[i]); return s;";
}

TEST(BlobClass, DigestsAreWordsOfTheWholeContent) {
    CoreScripts scripts;
    const struct {
        const char *text;
        const char *method;
        const char *order;
        const char *result;
    } cases[] = {
        {"abc", "getMD5", "", "'4:900150983cd24fb0d6963f7d28e17f72'"},
        {"abc", "getSHA1", "", "'5:a9993e364706816aba3e25717850c26c9cd0d89d'"},
        {"abc", "getSHA256", ", 1", "'8:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'"},
        {"123456789", "getCRC32", "", "'1:cbf43926'"},
        // Order 0 reverses the bytes of every word.
        {"abc", "getMD5", ", 0", "'4:98500190b04fd23c7d3f96d6727fe128'"},
        {"abc", "getSHA1", ", 0", "'5:363e99a96a81064771253eba6cc250789dd8d09c'"},
        {"123456789", "getCRC32", ", 0", "'1:2639f4cb'"},
        {"", "getCRC32", "", "'1:00000000'"},
    };
    // The first MD5 word shows the effect of the order: 90015098 by default becomes 98500190 with
    // order 0, while the words keep their sequence.
    for (const auto &c : cases)
        EXPECT_EQ(scripts.runMain(digestOf(c.text, c.method, c.order)), c.result) << c.method << c.order;
    // CRCs of 2^31 and above are negative ints.
    EXPECT_EQ(scripts.runMain("Blob b = new Blob(); b.puts(\"123456789\"); int a[0]; b.getCRC32(a);"
                              " return format(\"%d\", a[0]);"),
              "'-873187034'");
    // An array built from a key and value pair is a map, which cannot receive digest words. The
    // text is searched for rather than compared, so the result may contain more than the message.
    EXPECT_NE(scripts.runMain("Blob b = new Blob(); int m[] = (1: 2); b.getMD5(m); return \"\";")
                  .find("UserArray::getVector(): is not a vector array\n"),
              std::string::npos);
}

TEST(BlobClass, CompressedFormsRoundTripInEitherByteOrder) {
    CoreScripts scripts;
    // Both codecs run with both byte orders, four combinations in all. Compressing and unpacking
    // streams use the same order within a combination.
    for (const char *codec : {"compress", "compressLz4"}) {
        for (const char *order : {"STREAM_LSB", "STREAM_MSB"}) {
            const std::string unpack = std::string(codec) == "compress" ? "decompress" : "decompressLz4";
            // The 300 bytes repeat 0 to 6. The compressed stream has to be rewound before it is
            // unpacked, since writing moved its position on. The result 1 1 300 0 1 means that
            // both calls succeeded, 300 bytes came back, the output stands at position 0, and the
            // content matches.
            const std::string body =
                std::string("Blob b = new Blob(); for (int i = 0; i < 300; i++) b.writeUChar(i % 7);"
                            " Blob c = new Blob(); c.setByteOrder(") + order + "); int r = b." + codec + "(c, 1);"
                            " c.seekSet(0); Blob d = new Blob(); d.setByteOrder(" + order + "); int u = d." + unpack +
                            "(c); return format(\"%d %d %d %d %d\", r, u, d.getSize(), d.tell(), bytes(d) == bytes(b));";
            EXPECT_EQ(scripts.runMain(body), "'1 1 300 0 1'") << codec << " " << order;
        }
    }
    // A null or closed stream is the other argument's "not opened".
    const struct {
        const char *call;
        const char *message;
    } refusals[] = {
        {"b.compress(0, 1)", "Blob::compress(): stream is not opened\n"},
        {"b.compressLz4(new File(), 0)", "Blob::compress(): stream is not opened\n"},
        {"b.decompress(0)", "Blob::decompress(): stream is not opened\n"},
        {"b.decompressLz4(new File())", "Blob::decompress(): stream is not opened\n"},
    };
    for (const auto &refusal : refusals) {
        const std::string got = scripts.runMain(std::string("Blob b = new Blob(); ") + refusal.call + "; return \"\";");
        EXPECT_NE(got.find(refusal.message), std::string::npos) << refusal.call << "\n" << got;
    }
}

TEST(BlobClass, TextEncodings) {
    CoreScripts scripts;
    // Both decoders leave the position at the start, since gets() reads the text back without a
    // seek. The blob is cleared in between so that the second result cannot come from the first.
    // Five bytes are 40 bits, hence eight characters of five bits in the base-32 form, with no
    // padding.
    EXPECT_EQ(scripts.runMain("Blob b = new Blob(); b.puts(\"hello\"); string e = b.encode(); string z = b.encodeZBase32();"
                              " Blob c = new Blob(); int d = c.decode(e); string back = c.gets(); c.clear();"
                              " int dz = c.decodeZBase32(z); return format(\"%s %s %d %s %d %s\", e, z, d, back, dz, c.gets());"),
              "'aGVsbG8= pb1sa5dx 1 hello 1 hello'");
    // Encoding leaves the position and the size alone.
    EXPECT_EQ(scripts.runMain("Blob b = new Blob(); b.puts(\"abc\"); b.seekSet(1); string z = b.encodeZBase32();"
                              " return format(\"%s %d %d\", z, b.tell(), b.getSize());"),
              "'cftgg 1 3'");
}

TEST(BlobClass, SeeksAndByteAccess) {
    CoreScripts scripts;
    // The content is six bytes long. seekEnd counts backwards, so seekEnd(2) lands on 4, where
    // getc reads 'e' and moves to 5; seekCur(-3) then leads to 2. At position 6 eof() is 1 and
    // getc() gives -1. Writing 0x141 keeps just the low byte 0x41, which reads back as 65.
    EXPECT_EQ(scripts.runMain("Blob b = new Blob(); b.puts(\"abcdef\"); b.seekEnd(0); long end = b.tell(); b.seekEnd(2);"
                              " long two = b.tell(); int c = b.getc(); b.seekCur(-3); long back = b.tell(); b.seekSet(6);"
                              " int e = b.eof(); b.set(0, 0x141); return format(\"%d %d %c %d %d %d %d %d\", end, two, c,"
                              " back, e, b.getc(), b.get(0), b.flush());"),
              "'6 4 e 2 1 -1 65 1'");
    // The blob is empty in these cases, so even offset 0 lies outside it, for reading as well as
    // for writing.
    const struct {
        const char *call;
        const char *message;
    } refusals[] = {
        {"b.get(0)", "Blob::get(): bad blob offset\n"},
        {"b.set(0, 1)", "Blob::set(): bad blob offset\n"},
        {"b.get(-1)", "Blob::get(): bad blob offset\n"},
    };
    for (const auto &refusal : refusals) {
        // Each case gets a fresh blob in a script of its own, because the thrown message ends the
        // script.
        const std::string got = scripts.runMain(std::string("Blob b = new Blob(); ") + refusal.call + "; return \"\";");
        EXPECT_NE(got.find(refusal.message), std::string::npos) << refusal.call << "\n" << got;
    }
}

// New bytes read as zero even where the buffer held older content; sizes
// that are negative or cannot be had leave the blob as it was.
TEST(BlobClass, SizesAreCheckedAndNewBytesAreZero) {
    CoreScripts scripts;
    // Blob a shows that a sized construction is zero-filled. Blob b held eight letters before
    // being cleared, so six zero bytes after the resize prove that old content does not reappear.
    // allocate and reserve only provide room: the size stays 6.
    EXPECT_EQ(scripts.runMain("Blob a = new Blob(4); Blob b = new Blob(); b.puts(\"abcdefgh\"); b.clear(); b.resize(6);"
                              " b.allocate(64); b.reserve(100); return format(\"%s %s %d\", bytes(a), bytes(b), b.getSize());"),
              "'00000000 000000000000 6'");
    // The messages repeat the size in full, so a value that was cut to 32 bits on the way would
    // show. 1L << 60 has to appear as 1152921504606846976. The limit of 2^39 is 549755813888,
    // which makes 549755813889 the smallest size refused for being too large.
    const struct {
        const char *call;
        const char *message;
    } refusals[] = {
        {"Blob c = new Blob(-1)", "Blob::Blob(): bad size -1\n"},
        {"b.resize(-5)", "Blob::resize(): bad size -5\n"},
        {"b.allocate(-6L)", "Blob::allocate(): bad size -6\n"},
        {"b.reserve(-7)", "Blob::reserve(): bad size -7\n"},
        {"b.resize(1L << 60)", "Blob::resize(): bad size 1152921504606846976\n"},
        {"b.allocate(1L << 61)", "Blob::allocate(): bad size 2305843009213693952\n"},
        // Past the most a Blob may hold (2^39 bytes): refused before the
        // allocator is asked, also up to the largest long.
        {"Blob c = new Blob(549755813889L)", "Blob::Blob(): bad size 549755813889\n"},
        {"b.resize(549755813889L)", "Blob::resize(): bad size 549755813889\n"},
        {"b.allocate(9223372036854775807L)", "Blob::allocate(): bad size 9223372036854775807\n"},
        {"b.reserve(9223372036854775806L)", "Blob::reserve(): bad size 9223372036854775806\n"},
    };
    for (const auto &refusal : refusals) {
        const std::string got =
            scripts.runMain(std::string("Blob b = new Blob(); b.puts(\"xy\"); ") + refusal.call + "; return \"\";");
        // On failure the whole script result is printed next to the call, so a different message
        // or a missing refusal can be seen directly.
        EXPECT_NE(got.find(refusal.message), std::string::npos) << refusal.call << "\n" << got;
    }
}

}  // namespace

// zlib and LZ4 helpers, the chunked LZ4 form, and the compressed Blob form.
#include <gtest/gtest.h>
#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "core/Compression.h"
#include "tests/core/ByteText.h"
#include "tests/core/Zlib.h"

using namespace Orvanel;

namespace {

using Bytes = std::vector<uint8_t>;

// A linear congruential generator, so a seed gives the same bytes on every run. Each byte comes
// from bits 16 to 23 of the state, because the low bits of such a generator repeat after short
// periods. Seed 1 steps to 1103527590, whose bits 16 to 23 give 198 as the first byte.
Bytes randomBytes(size_t n, uint32_t seed) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = uint8_t(seed >> 16);
    }
    return bytes;
}

Bytes textBytes(size_t n) {
    static const char words[] = "the quick brown fox jumps over the lazy dog; ";
    Bytes bytes(n);
    // The subtraction keeps the terminating zero out of the text: the phrase has 45 characters, so
    // byte 45 is 't' again. This short period is what makes the contents highly compressible.
    for (size_t i = 0; i < n; i++) bytes[i] = uint8_t(words[i % (sizeof(words) - 1)]);
    return bytes;
}

struct Contents {
    const char *name;
    Bytes bytes;
};

// Empty, small (the 4096-byte local buffer), large (heap buffer),
// incompressible and highly compressible.
std::vector<Contents> sampleContents() {
    return {
        {"empty", {}},
        {"small text", textBytes(300)},
        {"small random", randomBytes(1000, 1)},
        {"large text", textBytes(200000)},
        {"large random", randomBytes(50000, 2)},
        {"zeros", Bytes(300000, 0)},
    };
}

// The caller owns the Blob and deletes it. The position stays behind the last byte written, so a
// test that reads must seek first. Empty input skips the write, since data() of an empty vector
// may be null.
Blob *blobOf(const Bytes &bytes) {
    Blob *blob = new Blob;
    if (!bytes.empty()) blob->write(bytes.data(), 1, bytes.size());
    return blob;
}

using OrvanelTest::bytesOf;

// Reads one 32-bit header field. The copy through memcpy allows any offset, such as 3 or 7, where
// a direct load would be misaligned. A nonzero order swaps the bytes: 1000 is E8 03 00 00 in LSB
// order and 00 00 03 E8 in MSB order.
int32_t fieldAt(const Bytes &form, size_t at, int order) {
    uint32_t v;
    memcpy(&v, form.data() + at, 4);
    return int32_t(order ? __builtin_bswap32(v) : v);
}

// A stream holding the given bytes, position at the start, in the given order.
Blob *sourceOf(const Bytes &bytes, int order = Stream::STREAM_LSB) {
    Blob *source = blobOf(bytes);
    source->setByteOrder(order);
    source->seekSet(0);
    return source;
}

// The compressed form in LSB order: raw size, packed size, packed bytes.
Bytes withHeader(int32_t raw, int32_t packed, const Bytes &rest) {
    // The sizes are taken as given and never compared with rest, so the failure tests can build
    // headers that contradict the bytes behind them.
    Bytes form(8 + rest.size());
    memcpy(form.data(), &raw, 4);
    memcpy(form.data() + 4, &packed, 4);
    if (!rest.empty()) memcpy(form.data() + 8, rest.data(), rest.size());
    return form;
}

// Packs with zlib directly, as a reference that does not depend on the helpers under test.
// compress2 takes n as the capacity and returns the packed length in it, hence the final resize.
Bytes zlibPacked(const Bytes &raw, int level) {
    uLongf n = compressBound(uLong(raw.size()));
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, raw.data(), uLong(raw.size()), level), Z_OK);
    out.resize(n);
    return out;
}

// A Stream that is not a Blob: forwards to one, so the Blob operations take
// their general path (own buffers, plain reads and writes).
class RelayStream : public Stream {
public:
    // The byte order is copied once, so the target's order must be set before the relay is built.
    // The relay does not own the target and must not outlive it. Both share the target's position:
    // seeking the Blob also moves what the relay reads next.
    explicit RelayStream(Blob *target) : inner(target) { setByteOrder(target->getByteOrder()); }
    int getType() const override { return STREAM_USER; }
    int isOpened() const override { return 1; }
    int isAvailable() const override { return inner->isAvailable(); }
    size_t read(void *ptr, size_t size, size_t nmemb) override {
        size_t n = inner->read(ptr, size, nmemb);
        // The relay has an error flag of its own, apart from the target's, so a short read has to
        // be recorded here for users of the relay to see it.
        if (n != nmemb) error = 1;
        return n;
    }
    size_t write(const void *ptr, size_t size, size_t nmemb) override { return inner->write(ptr, size, nmemb); }

private:
    Blob *inner;
};

}  // namespace

TEST(Compression, ZlibRoundTrips) {
    for (const Contents &c : sampleContents()) {
        for (bool quality : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (quality ? " quality" : " fast"));
            // Carries the buffer capacity into zlibCompress and the packed length out of it, which
            // is why the buffer is cut to this value after the call.
            size_t packed = zlibCompressBound(c.bytes.size());
            EXPECT_EQ(packed, compressBound(uLong(c.bytes.size())));
            Bytes buffer(packed);
            ASSERT_TRUE(zlibCompress(buffer.data(), &packed, c.bytes.data(), c.bytes.size(), quality));
            // Quality selects level 9, else level 1.
            buffer.resize(packed);
            // Comparing the bytes with a direct zlib call pins the level. A round trip alone would
            // pass at any level, since zlib reads them all.
            EXPECT_EQ(buffer, zlibPacked(c.bytes, quality ? 9 : 1));
            Bytes raw(c.bytes.size());
            EXPECT_TRUE(zlibDecompress(raw.data(), raw.size(), buffer.data(), packed));
            EXPECT_EQ(raw, c.bytes);
        }
    }
}

TEST(Compression, ZlibFailureMessages) {
    Bytes data = randomBytes(1000, 3);
    Bytes small(10);
    // Far too small for 1000 random bytes, which zlib cannot shrink to 10, so the call has to fail
    // and name both sizes.
    size_t capacity = small.size();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zlibCompress(small.data(), &capacity, data.data(), data.size(), true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Compress()::zlibCompress(): can't compress 1000 bytes into 10 bytes buffer\n");

    // Fewer bytes than expected, more bytes than room, and garbage all fail.
    Bytes packed = zlibPacked(textBytes(500), 9);
    Bytes raw(600);
    const struct {
        size_t dstSize, srcSize;
        const char *message;
    } cases[] = {
        {600, packed.size(), nullptr},
        {400, packed.size(), nullptr},
        {500, packed.size() - 3, nullptr},
        {500, 5, nullptr},
    };
    // The stream unpacks to exactly 500 bytes. A room of 600 is not filled and one of 400 is too
    // small. Dropping 3 bytes cuts into the four-byte checksum that ends a zlib stream, so this
    // fails although the data before it is complete. Five bytes hold little more than the two-byte
    // stream header.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dstSize);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(zlibDecompress(raw.data(), c.dstSize, packed.data(), c.srcSize));
        char expected[128];
        snprintf(expected, sizeof(expected),
                 "Compress()::zlibDecompress(): can't decompress %d bytes into %d bytes buffer\n", int(c.srcSize),
                 int(c.dstSize));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
    // The same buffers succeed once both sizes are exact, so the failures above come from the
    // sizes alone.
    EXPECT_TRUE(zlibDecompress(raw.data(), 500, packed.data(), packed.size()));
}

TEST(Compression, Lz4RoundTripsAndRawForm) {
    for (const Contents &c : sampleContents()) {
        for (bool quality : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (quality ? " quality" : " fast"));
            size_t n = c.bytes.size();
            size_t stored = lz4CompressBound(n);
            // For 300 bytes this is 300 + 1 + 16 = 317. It also covers the raw form, which needs
            // only n bytes.
            EXPECT_EQ(stored, n + n / 255 + 16);
            Bytes buffer(stored);
            ASSERT_TRUE(lz4Compress(buffer.data(), &stored, c.bytes.data(), n, quality));
            // Contents that LZ4 does not shrink are stored as they are.
            Bytes scratch(n + n / 255 + 16);
            // The reference size from LZ4 itself, computed with the acceleration that the quality
            // flag stands for. It decides below which of the two stored forms to expect.
            int direct = LZ4_compress_fast(reinterpret_cast<const char *>(c.bytes.data()),
                                           reinterpret_cast<char *>(scratch.data()), int(n), int(scratch.size()),
                                           quality ? 1 : 17);
            // An equal size counts as not shrunk. lz4Decompress receives only the two sizes, so
            // stored == n has to mean raw bytes and a real LZ4 block must be smaller. Empty input
            // lands here too: LZ4 makes a one-byte block of it, 1 is not below 0, and nothing is
            // stored.
            if (size_t(direct) >= n) {
                EXPECT_EQ(stored, n);
                EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + long(n)), c.bytes);
            } else {
                EXPECT_EQ(stored, size_t(direct));
            }
            Bytes raw(n);
            EXPECT_TRUE(lz4Decompress(raw.data(), n, buffer.data(), stored));
            EXPECT_EQ(raw, c.bytes);
        }
    }
}

// Quality selects acceleration 1, else 17: the stored blocks are those of
// direct LZ4 calls with those accelerations.
TEST(Compression, Lz4Acceleration) {
    Bytes data = textBytes(100000);
    for (bool quality : {true, false}) {
        size_t stored = lz4CompressBound(data.size());
        Bytes ours(stored), theirs(stored);
        ASSERT_TRUE(lz4Compress(ours.data(), &stored, data.data(), data.size(), quality));
        int direct = LZ4_compress_fast(reinterpret_cast<const char *>(data.data()),
                                       reinterpret_cast<char *>(theirs.data()), int(data.size()), int(theirs.size()),
                                       quality ? 1 : 17);
        // Has to stop the test on a mismatch, because the comparison below uses this length for
        // both buffers. The bytes behind it are unused room from the bound.
        ASSERT_EQ(stored, size_t(direct));
        EXPECT_EQ(0, memcmp(ours.data(), theirs.data(), stored));
    }
}

// LZ4 data that makes fewer bytes than the raw size fails.
TEST(Compression, Lz4ShortDataFails) {
    Bytes data = textBytes(1000);
    size_t stored = lz4CompressBound(data.size());
    Bytes packed(stored);
    ASSERT_TRUE(lz4Compress(packed.data(), &stored, data.data(), data.size(), true));
    // Makes sure that the cases below work on a real LZ4 block. A block stored raw would have the
    // size of the data and be told apart by that alone.
    ASSERT_LT(stored, data.size());
    Bytes raw(2000);
    EXPECT_FALSE(lz4Decompress(raw.data(), 1200, packed.data(), stored));  // makes only 1000
    EXPECT_FALSE(lz4Decompress(raw.data(), 800, packed.data(), stored));   // needs more room
    // The room is right here but the last byte of the block is gone, so the final run of literals
    // cannot be completed.
    EXPECT_FALSE(lz4Decompress(raw.data(), 1000, packed.data(), stored - 1));
    EXPECT_TRUE(lz4Decompress(raw.data(), 1000, packed.data(), stored));
}

TEST(Compression, Lz4BoundAboveOneChunk) {
    EXPECT_EQ(lz4CompressBound(0), 16u);
    // 255 + 255 / 255 + 16 = 272, the first length at which the division adds a byte.
    EXPECT_EQ(lz4CompressBound(255), 272u);
    const size_t chunk = LZ4_CHUNK_SIZE;
    EXPECT_EQ(lz4CompressBound(chunk), chunk + chunk / 255 + 16);
    // One byte more than a chunk switches to the chunked bound. Each chunk then counts by itself,
    // with 4 bytes for its header on top of the 16: the full chunk gets + 20, and the last chunk
    // of one byte needs 1 + 0 + 20 = 21.
    EXPECT_EQ(lz4CompressBound(chunk + 1), (chunk + chunk / 255 + 20) + (1 + 20));
    EXPECT_EQ(lz4CompressBound(2 * chunk + 600), 2 * (chunk + chunk / 255 + 20) + (600 + 2 + 20));
    // With 300-byte chunks: three full chunks and one of 100 bytes.
    EXPECT_EQ(lz4CompressBound(1000, 300), 3 * (300 + 1 + 20) + (100 + 20));
}

// The chunked form with small chunks: each chunk is a 4-byte little-endian
// header holding its stored data size, then its data, raw when LZ4 does not
// shrink it.
TEST(Compression, Lz4ChunkedForm) {
    const size_t chunk = 1024;
    // Splits into chunks of 1024, 1024 and 452 bytes. The noise copied in below fills the second
    // chunk exactly, so its neighbours stay pure text and still shrink.
    Bytes data = textBytes(2500);
    Bytes noise = randomBytes(1024, 9);
    std::copy(noise.begin(), noise.end(), data.begin() + 1024);  // the second chunk is incompressible
    size_t stored = lz4CompressBound(data.size(), chunk);
    Bytes packed(stored);
    ASSERT_TRUE(lz4Compress(packed.data(), &stored, data.data(), data.size(), true, chunk));
    // Confirms that the chunked form was kept. If the chunks together saved nothing, the input
    // would be stored raw as a whole, and the walk below would take data bytes for headers.
    ASSERT_LT(stored, data.size());

    // Walks from header to header: each step skips the 4 header bytes and the stored size they
    // announce. Headers follow packed data of any length and may be unaligned, so they are read
    // with memcpy.
    size_t at = 0;
    std::vector<int32_t> sizes;
    while (at < stored) {
        int32_t size;
        memcpy(&size, packed.data() + at, 4);
        sizes.push_back(size);
        at += 4 + size_t(size);
    }
    // Landing exactly on the end shows that the headers account for every stored byte, with
    // nothing left over.
    EXPECT_EQ(at, stored);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_LT(sizes[0], 1024);
    EXPECT_EQ(sizes[1], 1024);  // stored raw
    // Skips the first header, the first chunk's data and the second header to reach the raw noise.
    EXPECT_EQ(0, memcmp(packed.data() + 4 + sizes[0] + 4, noise.data(), 1024));
    EXPECT_LT(sizes[2], 452);

    Bytes raw(data.size());
    EXPECT_TRUE(lz4Decompress(raw.data(), raw.size(), packed.data(), stored, chunk));
    EXPECT_EQ(raw, data);

    // Bad chunk headers and truncated or padded sources fail.
    Bytes broken = packed;
    // The whole stored size cannot fit behind the first header, where only stored - 4 bytes
    // remain.
    int32_t tooLarge = int32_t(stored);
    memcpy(broken.data(), &tooLarge, 4);
    EXPECT_FALSE(lz4Decompress(raw.data(), raw.size(), broken.data(), stored, chunk));
    int32_t negative = -1;
    memcpy(broken.data(), &negative, 4);
    EXPECT_FALSE(lz4Decompress(raw.data(), raw.size(), broken.data(), stored, chunk));
    // The last chunk's header now announces one byte more than the source still holds.
    EXPECT_FALSE(lz4Decompress(raw.data(), raw.size(), packed.data(), stored - 1, chunk));
    Bytes padded = packed;
    padded.resize(stored + 3, 0);
    // All three chunks unpack fully here, and the call still has to fail: bytes behind the last
    // chunk are not ignored.
    EXPECT_FALSE(lz4Decompress(raw.data(), raw.size(), padded.data(), stored + 3, chunk));
    // Two bytes cannot hold even one chunk header.
    EXPECT_FALSE(lz4Decompress(raw.data(), raw.size(), packed.data(), 2, chunk));
}

// When the chunks together do not shrink the input, it is stored raw whole.
TEST(Compression, Lz4ChunkedFallsBackToRaw) {
    const size_t chunk = 1000;
    Bytes data = randomBytes(3500, 4);
    size_t stored = lz4CompressBound(data.size(), chunk);
    Bytes packed(stored);
    ASSERT_TRUE(lz4Compress(packed.data(), &stored, data.data(), data.size(), false, chunk));
    // Kept as chunks, the data would take 3 * 1004 + 504 = 3516 bytes because every chunk is raw
    // and adds its header. That is more than 3500, so the plain copy without headers wins.
    EXPECT_EQ(stored, data.size());
    EXPECT_EQ(0, memcmp(packed.data(), data.data(), data.size()));
    Bytes raw(data.size());
    // No flag marks the fallback. The stored size being equal to the raw size is what tells the
    // reader to copy the bytes and look for no chunk headers.
    EXPECT_TRUE(lz4Decompress(raw.data(), raw.size(), packed.data(), stored, chunk));
    EXPECT_EQ(raw, data);
}

// Through a plain Blob (packed in place) and through another stream (general
// path): the same bytes, read back by either.
TEST(BlobCompression, RoundTripsInBothByteOrders) {
    for (const Contents &c : sampleContents()) {
        for (int order : {Stream::STREAM_LSB, Stream::STREAM_MSB}) {
            for (bool lz4 : {false, true}) {
                Bytes plainForm;
                // The plain pass must come first: it records the form that the relayed pass is
                // compared with.
                for (bool relay : {false, true}) {
                    SCOPED_TRACE(std::string(c.name) + (lz4 ? " lz4 " : " zlib ") + std::to_string(order) +
                                 (relay ? " relayed" : " plain"));
                    Blob *blob = blobOf(c.bytes);
                    blob->seekSet(int64_t(c.bytes.size() / 2));  // the position does not matter
                    Blob form;
                    form.setByteOrder(order);
                    // Moves the header to offset 3, which shows that the form starts at the
                    // current position and needs no alignment.
                    form.write("pre", 1, 3);
                    RelayStream relayed(&form);
                    Stream *stream = relay ? static_cast<Stream *>(&relayed) : &form;
                    EXPECT_TRUE(lz4 ? blob->compressLz4(stream, 1) : blob->compress(stream, 0));

                    Bytes written = bytesOf(form);
                    // Behind the 3 prefix bytes, the raw size takes bytes 3 to 6 and the packed
                    // size bytes 7 to 10. The packed data starts at 11, so its size is the total
                    // length minus 11.
                    EXPECT_EQ(fieldAt(written, 3, order), int32_t(c.bytes.size()));
                    EXPECT_EQ(size_t(fieldAt(written, 7, order)), written.size() - 11);
                    if (relay)
                        EXPECT_EQ(written, plainForm);
                    else
                        plainForm = written;

                    form.writeInt(0x5A5A5A5A);  // data behind the form stays unread
                    form.seekSet(3);
                    Blob back;
                    // Old contents in the target, which decompressing has to replace and not
                    // append to.
                    back.write("old", 1, 3);
                    EXPECT_TRUE(lz4 ? back.decompressLz4(stream) : back.decompress(stream));
                    EXPECT_EQ(bytesOf(back), c.bytes);
                    EXPECT_EQ(back.tell(), 0);
                    // Reading the marker shows that the stream stands right behind the form. Its
                    // four bytes are equal, so it reads the same in either byte order and checks
                    // the position alone.
                    EXPECT_EQ(stream->readInt(), 0x5A5A5A5A);
                    delete blob;
                }
            }
        }
    }
}

// A destination positioned inside its contents is overwritten in place, and
// the form grows it only as far as needed.
TEST(BlobCompression, CompressIntoTheMiddleOfABlob) {
    Bytes text = textBytes(2000);
    Blob *blob = blobOf(text);
    Blob form;
    // The filler value makes stray writes visible. Even the worst case for 2000 bytes, 10 + 8 +
    // 2023 = 2041, lies well inside the 5000, so the size must not change.
    form.write(Bytes(5000, 0xEE).data(), 1, 5000);
    form.seekSet(10);
    ASSERT_TRUE(blob->compressLz4(&form, 1));
    int64_t end = form.tell();
    EXPECT_EQ(form.getSize(), 5000u);
    // The first byte behind the form and the last one before it must still be filler. Room
    // reserved for the worst case may not leave traces past the real end.
    EXPECT_EQ(form.get(uint64_t(end)), 0xEE);
    EXPECT_EQ(form.get(9), 0xEE);
    form.seekSet(10);
    Blob back;
    EXPECT_TRUE(back.decompressLz4(&form));
    EXPECT_EQ(bytesOf(back), text);
    EXPECT_EQ(form.tell(), end);
    delete blob;
}

TEST(BlobCompression, EmptyAndRawLz4Forms) {
    Blob empty;
    Blob form;
    EXPECT_TRUE(empty.compressLz4(&form, 1));
    // Raw size 0 and packed size 0 with no data behind them, so the form is the bare header.
    EXPECT_EQ(bytesOf(form), Bytes(8, 0));
    form.seekSet(0);
    Blob back;
    back.write("x", 1, 1);
    EXPECT_TRUE(back.decompressLz4(&form));
    EXPECT_EQ(back.getSize(), 0u);

    // Incompressible contents: packed size equals raw size, bytes as they are.
    Bytes noise = randomBytes(5000, 5);
    Blob *blob = blobOf(noise);
    Blob raw;
    EXPECT_TRUE(blob->compressLz4(&raw, 0));
    Bytes written = bytesOf(raw);
    EXPECT_EQ(fieldAt(written, 0, 0), 5000);
    EXPECT_EQ(fieldAt(written, 4, 0), 5000);
    EXPECT_EQ(0, memcmp(written.data() + 8, noise.data(), noise.size()));
    raw.seekSet(0);
    EXPECT_TRUE(back.decompressLz4(&raw));
    EXPECT_EQ(bytesOf(back), noise);
    delete blob;

    // The empty zlib form is an 8-byte zlib stream.
    Blob zform;
    EXPECT_TRUE(empty.compress(&zform, 1));
    EXPECT_EQ(fieldAt(bytesOf(zform), 0, 0), 0);
    zform.seekSet(0);
    back.write("x", 1, 1);
    EXPECT_TRUE(back.decompress(&zform));
    EXPECT_EQ(back.getSize(), 0u);
}

// Every failure prints its lines, empties the Blob and answers false.
TEST(BlobCompression, DecompressFailures) {
    Bytes text = textBytes(1000);
    // Both packed buffers are valid, so in most rows below the failure comes from the header put
    // in front of them.
    Bytes zpacked = zlibPacked(text, 9);
    Bytes zlibForm = withHeader(1000, int32_t(zpacked.size()), zpacked);
    size_t lz4Stored = lz4CompressBound(text.size());
    Bytes lz4Packed(lz4Stored);
    ASSERT_TRUE(lz4Compress(lz4Packed.data(), &lz4Stored, text.data(), text.size(), true));
    // Cuts off the unused room, so that withHeader attaches exactly the stored bytes and a packed
    // size one higher really goes beyond the source.
    lz4Packed.resize(lz4Stored);

    const std::string cantRead = "Blob::decompress(): can't read data\n";
    const std::string zlibFail = "Blob::decompress(): can't decompress data\n";
    const std::string lz4Fail = "Blob::decompressLz4(): can't decompress data\n";
    char zlibLine[128];
    snprintf(zlibLine, sizeof(zlibLine),
             "Compress()::zlibDecompress(): can't decompress %d bytes into 1100 bytes buffer\n", int(zpacked.size()));

    // A header that cannot be right gives the "can't read" line, while a plausible header with
    // data that does not fit gives the "can't decompress" line, preceded for zlib by the helper's
    // own message. In the two "reach" rows all 8 packed bytes are present, so the refusal rests on
    // the raw size, which 8 bytes could never produce.
    const struct {
        const char *what;
        bool lz4;
        Bytes form;
        std::string messages;
    } cases[] = {
        {"packed size beyond the source", false, withHeader(1000, int32_t(zpacked.size()) + 1, zpacked), cantRead},
        {"lz4 packed size beyond the source", true, withHeader(1000, int32_t(lz4Stored) + 1, lz4Packed), cantRead},
        {"short header", false, Bytes{1, 0, 0, 0, 5}, cantRead},
        {"empty source", true, Bytes{}, cantRead},
        {"negative raw size", false, withHeader(-1, int32_t(zpacked.size()), zpacked), cantRead},
        {"negative packed size", true, withHeader(10, -5, Bytes(10)), cantRead},
        {"raw size beyond zlib's reach", false, withHeader(0x7FFFFFFF, 8, Bytes(8)), cantRead},
        {"raw size beyond lz4's reach", true, withHeader(0x7FFFFFFF, 8, Bytes(8)), cantRead},
        {"hostile sizes", true, withHeader(0x7FFFFFFF, 0x7FFFFFFF, Bytes(8)), cantRead},
        {"zlib makes fewer bytes", false, withHeader(1100, int32_t(zpacked.size()), zpacked), zlibLine + zlibFail},
        {"lz4 makes fewer bytes", true, withHeader(1100, int32_t(lz4Stored), lz4Packed), lz4Fail},
        {"lz4 garbage", true, withHeader(1000, 20, randomBytes(20, 6)), lz4Fail},
    };
    for (const auto &c : cases) {
        // Bit 0 of the variant picks the byte order and bit 1 the relay: 0 is LSB plain, 1 MSB
        // plain, 2 LSB relayed and 3 MSB relayed.
        for (int variant = 0; variant < 4; variant++) {
            int order = variant & 1 ? Stream::STREAM_MSB : Stream::STREAM_LSB;
            bool relay = variant & 2;
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(order) + (relay ? " relayed" : ""));
            Bytes form = c.form;
            // The forms are built in LSB order, so each 4-byte field is reversed on its own for
            // MSB; the packed bytes have no order. Forms below 8 bytes lack a complete header and
            // stay as they are, failing in either order.
            if (order && form.size() >= 8) {
                std::reverse(form.begin(), form.begin() + 4);
                std::reverse(form.begin() + 4, form.begin() + 8);
            }
            Blob *source = sourceOf(form, order);
            RelayStream relayed(source);
            Stream *stream = relay ? static_cast<Stream *>(&relayed) : source;
            Blob target;
            target.write("previous contents", 1, 17);
            target.seekSet(0);
            // Asks for 100 bytes where 17 exist, so the target enters the call with a moved
            // position and a short read behind it. The checks below want the position and the
            // error state back at zero as well.
            target.read(nullptr, 1, 100);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(c.lz4 ? target.decompressLz4(stream) : target.decompress(stream));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages);
            EXPECT_EQ(target.getSize(), 0u);
            EXPECT_EQ(target.tell(), 0);
            EXPECT_EQ(target.isError(), 0);
            delete source;
        }
    }
    // The well-formed zlib form reads back.
    Blob *source = sourceOf(zlibForm);
    Blob target;
    EXPECT_TRUE(target.decompress(source));
    EXPECT_EQ(bytesOf(target), text);
    delete source;
}

TEST(BlobCompression, CompressWithoutDestinationFails) {
    Blob blob;
    blob.write("abc", 1, 3);
    for (bool lz4 : {false, true}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(lz4 ? blob.compressLz4(nullptr, 1) : blob.compress(nullptr, 1));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Blob::compress(): can't compress data\n");
    }
}

// The int32 raw size cannot record 2 GiB: such contents are refused, nothing
// is written, rather than stored under a cut size that no reader can use.
// The untouched buffer costs address space only.
TEST(BlobCompression, ContentsOfTwoGibibytesAreRefused) {
    Blob blob;
    // 2^31 is one more than the largest int32, 2147483647, so this is the smallest size that must
    // be refused. The shift needs size_t, since 1 << 31 does not fit an int.
    ASSERT_TRUE(blob.resize(size_t(1) << 31));
    for (bool lz4 : {false, true}) {
        SCOPED_TRACE(lz4);
        Blob form;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(lz4 ? blob.compressLz4(&form, 0) : blob.compress(&form, 0));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Blob::compress(): can't compress data\n");
        EXPECT_EQ(form.getSize(), 0u);
    }
}

// A packed size above the single-read limit (16 MiB) is read from a general
// stream in growing steps; the form still reads back whole, and a source that
// ends early still fails.
TEST(BlobCompression, LargePackedDataReadsInSteps) {
    // 34603013 bytes, more than twice the 16777216 of a single read, so at least three reads are
    // needed.
    Bytes noise = randomBytes((size_t(33) << 20) + 5, 8);  // stored raw: packed == raw
    Blob *blob = blobOf(noise);
    Blob form;
    ASSERT_TRUE(blob->compressLz4(&form, 0));
    EXPECT_EQ(size_t(form.getSize()), noise.size() + 8);
    for (bool relay : {true, false}) {
        SCOPED_TRACE(relay);
        RelayStream relayed(&form);
        Stream *stream = relay ? static_cast<Stream *>(&relayed) : &form;
        form.seekSet(0);
        Blob back;
        EXPECT_TRUE(back.decompressLz4(stream));
        // The size is compared first, so memcmp runs only when both buffers have the same length
        // and cannot read past a shorter result.
        EXPECT_TRUE(back.getSize() == noise.size() && memcmp(back.getData(), noise.data(), noise.size()) == 0);
    }
    // Drops the last packed byte while the header keeps the full size, so the shortage shows only
    // at the end of the data.
    form.resize(form.getSize() - 1);
    for (bool relay : {true, false}) {
        SCOPED_TRACE(relay);
        RelayStream relayed(&form);
        Stream *stream = relay ? static_cast<Stream *>(&relayed) : &form;
        form.seekSet(0);
        Blob back;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(back.decompressLz4(stream));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Blob::decompress(): can't read data\n");
        EXPECT_EQ(back.getSize(), 0u);
    }
    delete blob;
}

// A Blob may write its form behind its own contents and read it back from
// itself: the packed bytes never alias the buffer being replaced.
TEST(BlobCompression, BlobIsItsOwnDestinationAndSource) {
    for (const Contents &c : sampleContents()) {
        for (bool lz4 : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lz4 ? " lz4" : " zlib"));
            Blob *blob = blobOf(c.bytes);
            // blobOf leaves the position at the end, so the form goes behind the contents it is
            // made from. The Blob may have to grow during the write, which can move the very bytes
            // being packed.
            EXPECT_TRUE(lz4 ? blob->compressLz4(blob, 1) : blob->compress(blob, 1));
            Bytes all = bytesOf(*blob);
            ASSERT_GE(all.size(), c.bytes.size() + 8);
            // The header starts where the original contents end, so their length is the offset of
            // the raw size field.
            EXPECT_EQ(fieldAt(all, c.bytes.size(), 0), int32_t(c.bytes.size()));
            // Back to the header of the form. Decompressing then replaces everything, the old
            // contents and the form, with the unpacked bytes.
            blob->seekSet(int64_t(c.bytes.size()));
            EXPECT_TRUE(lz4 ? blob->decompressLz4(blob) : blob->decompress(blob));
            EXPECT_EQ(bytesOf(*blob), c.bytes);
            EXPECT_EQ(blob->tell(), 0);
            delete blob;
        }
    }
}

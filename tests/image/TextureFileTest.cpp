// The native texture file: round trips of every type and packing, min_mip,
// header-only reads, hostile files, the per-thread chunk buffer, packed
// records, and a second implementation of the layout in Python.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Compression.h"
#include "image/Image.h"
#include "image/ImageChunkScratch.h"
#include "image/ImageReadLimit.h"
#include "tests/image/ImageTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Bytes that pack well in places and not at all in others, so LZ4 levels
// come out both packed and stored raw.
void fillPattern(Image &image, uint32_t seed) {
    for (int64_t i = 0; i < image.getSize(); i++) {
        // The generator steps for run bytes too, and its 32-bit arithmetic wraps, so one seed
        // gives the same bytes for the same block size.
        seed = seed * 1664525u + 1013904223u;
        // In each 96 bytes the first 48 are three runs of 16 equal bytes and the rest are the
        // generator's top byte. Bytes 0-15 are 0, 16-31 are 1, 32-47 are 2, 48-95 are noise, and
        // 96-111 are 6.
        image.data[i] = static_cast<unsigned char>(i % 96 < 48 ? i / 16 : seed >> 24);
    }
}

// One image of each type, each with mips, and a block format among them.
struct Shape {
    // Shown in the failure trace, so a broken round trip names its shape.
    const char *name;
    // Sets the shape of the image passed in. The caller fills the block afterwards with
    // fillPattern.
    std::function<void(Image &)> create;
};

// The sizes reach the awkward cases: 37x21 and 13x7 don't halve evenly, and the 16x16 DXT5 cube
// has levels of 16, 8, 4, 2 and 1, the last two smaller than a 4x4 block.
const Shape shapes[] = {
    {"2D RGBA8", [](Image &i) { i.create2D(37, 21, Image::IMAGE_FORMAT_RGBA8, 4); }},
    {"3D RGB16F", [](Image &i) { i.create3D(9, 8, 5, Image::IMAGE_FORMAT_RGB16F, 3); }},
    {"cube DXT5", [](Image &i) { i.createCube(16, 16, Image::IMAGE_FORMAT_DXT5, 5); }},
    {"2D array R32F", [](Image &i) { i.create2DArray(13, 7, 3, Image::IMAGE_FORMAT_R32F, 2); }},
    {"cube array RG16", [](Image &i) { i.createCubeArray(8, 8, 3, Image::IMAGE_FORMAT_RG16, 4); }},
};

// Gives every test a temporary directory of its own, so fixed names such as a.texture can be used
// again from test to test without meeting.
class TextureFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/orvanel-texture-XXXXXX";
        // A fatal failure here makes gtest skip the test body, so no test runs without its
        // directory.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        fs::remove_all(dir);
        // DecodedSizeLimit changes this setting. Putting the default back here works even when
        // that test stops early at a failed assertion, so later tests aren't refused by its limit.
        Orvanel::ImageReadLimit::setDecodedSize(Orvanel::ImageReadLimit::DEFAULT_DECODED_SIZE);
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    // A file that can't be opened gives an empty string and no failure, so callers notice it
    // through their own comparisons.
    std::string read(const std::string &name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::string &name, const std::string &bytes) const {
        // Opening truncates an existing file, which lets a loop write the same name repeatedly.
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next load.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // Saves `image` with `compression`, then loads it from min_mip into `loaded`.
    void saveAndLoad(Image &image, int compression, Image &loaded, int min_mip = 0) {
        image.file_compression = compression;
        ASSERT_EQ(image.save_file(path("a.texture").c_str()), 1);
        ASSERT_EQ(loaded.load_file(path("a.texture").c_str(), min_mip), 1);
    }

    std::string dir;
};

using ImageTest::errorsOf;

// The state a refused read must leave: no block, and the shape fields back at 2D RGBA8, one pixel
// wide with one level. Callers start from an R8 image where they want to prove that the old shape
// is gone.
void expectCleared(const Image &image) {
    EXPECT_FALSE(image.isLoaded());
    EXPECT_EQ(image.type, Image::IMAGE_2D);
    EXPECT_EQ(image.format, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.mipmaps, 1);
    EXPECT_EQ(image.file_compression, 4);
}

// Walks the chunks after the header; -1 when they don't use up the file.
int countChunks(const std::string &bytes) {
    // The header takes 48 bytes. After it, each chunk is an 8-byte length followed by that many
    // payload bytes.
    size_t at = 48;
    int chunks = 0;
    while (at + 8 <= bytes.size()) {
        int64_t n;
        // The payloads have arbitrary lengths, so the next length may be unaligned and is copied
        // out instead of being read through a pointer.
        memcpy(&n, bytes.data() + at, 8);
        at += 8 + n;
        chunks++;
    }
    // Two chunks with payloads of 100 and 20 bytes need a file of exactly 48 + 108 + 28 = 184
    // bytes. Leftover bytes, or a length that runs past the end, miss that equality.
    return at == bytes.size() ? chunks : -1;
}

}  // namespace

TEST_F(TextureFileTest, EveryTypeAndPackingRoundTrips) {
    for (const Shape &shape : shapes) {
        for (int compression = 0; compression < Image::NUM_IMAGE_FILE_COMPRESSIONS; compression++) {
            SCOPED_TRACE(std::string(shape.name) + ", compression " + std::to_string(compression));
            Image image;
            shape.create(image);
            fillPattern(image, compression + 1);
            // Set to values unlike the defaults so the checks below tell the cases apart: the two
            // reserved fields must come back from the file, while signed_flag must come back as 0.
            image.signed_flag = 1;
            image.reserved_a = 17;
            image.reserved_b = -4;
            Image loaded;
            saveAndLoad(image, compression, loaded);
            // Pointers to members let one loop compare the fields. A new header field that should
            // survive a round trip belongs in this list.
            const int Image::*fields[] = {&Image::type,   &Image::format,     &Image::width,
                                          &Image::height, &Image::depth,      &Image::mipmaps,
                                          &Image::layers, &Image::faces,      &Image::reserved_a,
                                          &Image::reserved_b, &Image::file_compression};
            for (auto field : fields) EXPECT_EQ(loaded.*field, image.*field);
            EXPECT_EQ(loaded.signed_flag, 0);
            // The sizes must agree before memcmp, or it could read past the end of the smaller
            // block.
            ASSERT_EQ(loaded.getSize(), image.getSize());
            EXPECT_EQ(memcmp(loaded.data, image.data, image.getSize()), 0);

            std::string file = read("a.texture");
            // With compression 0 the block follows the header directly, without lengths. Otherwise
            // there is one chunk per level of each face of each layer: the cube array with 3
            // layers, 6 faces and 4 levels gives 72.
            if (compression == 0)
                EXPECT_EQ(file.size(), 48 + image.getSize());
            else
                EXPECT_EQ(countChunks(file), image.layers * image.faces * image.mipmaps);
            EXPECT_EQ(file.compare(0, 4, "tx10"), 0);
        }
    }
}

TEST_F(TextureFileTest, MinMipKeepsTheSmallerLevels) {
    struct Case {
        int min_mip;
        int width;
        int mipmaps;
        int first;  // the file's level that becomes level 0
    };
    // The full chain from 256 down to 1 has levels 0 to 8. A min_mip of 2 starts at width 64 and
    // leaves 7 levels. 20 is clamped to the last level, 8, and -3 to level 0, so out-of-range
    // values still load.
    const Case cases[] = {{2, 64, 7, 2}, {20, 1, 1, 8}, {-3, 256, 9, 0}, {8, 1, 1, 8}};
    Image image;
    image.create2D(256, 256, Image::IMAGE_FORMAT_RGBA8, 9);
    fillPattern(image, 3);
    for (int compression : {0, 2, 4}) {
        for (const Case &c : cases) {
            SCOPED_TRACE("compression " + std::to_string(compression) + ", min_mip " + std::to_string(c.min_mip));
            Image loaded;
            saveAndLoad(image, compression, loaded, c.min_mip);
            EXPECT_EQ(loaded.width, c.width);
            EXPECT_EQ(loaded.height, c.width);
            EXPECT_EQ(loaded.mipmaps, c.mipmaps);
            // Level 0 of the loaded image is level c.first of the saved one, so the comparison is
            // shifted by that amount.
            for (int mip = 0; mip < loaded.mipmaps; mip++) {
                ASSERT_EQ(loaded.getSize(mip), image.getSize(mip + c.first));
                EXPECT_EQ(memcmp(loaded.getMipData(mip), image.getMipData(mip + c.first), loaded.getSize(mip)), 0);
            }
        }
    }
}

// Every face of every layer lands at its own offset, packed or not.
TEST_F(TextureFileTest, MinMipOnACubeArray) {
    Image image;
    image.createCubeArray(32, 32, 3, Image::IMAGE_FORMAT_RGB8, 6);
    fillPattern(image, 5);
    for (int compression : {0, 1, 3}) {
        SCOPED_TRACE("compression " + std::to_string(compression));
        Image loaded;
        // Levels 0 and 1 (32 and 16 wide) are dropped, leaving 8, 4, 2 and 1. In the block each
        // face has its own mip chain, so the two levels have to be skipped again for each of the
        // 18 faces, which a plain 2D image can't show.
        saveAndLoad(image, compression, loaded, 2);
        ASSERT_EQ(loaded.mipmaps, 4);
        ASSERT_EQ(loaded.width, 8);
        EXPECT_EQ(loaded.layers, 3);
        EXPECT_EQ(loaded.faces, 6);
        for (int layer = 0; layer < 3; layer++)
            for (int face = 0; face < 6; face++)
                for (int mip = 0; mip < 4; mip++)
                    ASSERT_EQ(memcmp(loaded.getFaceMipData(face, layer, mip), image.getFaceMipData(face, layer, mip + 2),
                                     loaded.getSize(mip)),
                              0)
                        << layer << " " << face << " " << mip;
    }
}

TEST_F(TextureFileTest, InfoStreamReadsTheShapeAlone) {
    Image image;
    image.create2D(256, 128, Image::IMAGE_FORMAT_RGBA16F, 8);
    fillPattern(image, 1);
    image.file_compression = 3;
    ASSERT_EQ(image.save_file(path("a.texture").c_str()), 1);
    Image info;
    // The image starts out loaded, with another shape and signed_flag set, to prove that
    // info_stream drops the old block and resets the flag as well as filling in the shape.
    info.create2D(4, 4, Image::IMAGE_FORMAT_R8);
    info.signed_flag = 1;
    ASSERT_EQ(info.info_stream(path("a.texture").c_str()), 1);
    EXPECT_FALSE(info.isLoaded());
    EXPECT_EQ(info.width, 256);
    EXPECT_EQ(info.mipmaps, 8);
    EXPECT_EQ(info.format, Image::IMAGE_FORMAT_RGBA16F);
    EXPECT_EQ(info.file_compression, 3);
    EXPECT_EQ(info.signed_flag, 0);
    // The size follows from the shape, so it can be asked for while no block is loaded.
    EXPECT_EQ(info.getSize(), image.getSize());
}

TEST_F(TextureFileTest, WrongMagicAndMissingFiles) {
    // The explicit length of 20 keeps the zero bytes, which would otherwise end the string. The
    // bytes "DDS " read as a little-endian integer are the 0x20534444 in the messages. The file is
    // shorter than the 48-byte header, yet the magic is what gets reported, so it is judged before
    // the missing bytes are.
    write("b.texture", std::string("DDS |\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20));
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_R8);
    std::string name = path("b.texture");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.load_file(name.c_str(), 0), 0); }),
              "Image::load_file(): wrong first magic 0x20534444 in \"" + name + "\" file\n");
    expectCleared(image);
    // Loaded again because the refusal above cleared it, and info_stream must be seen to clear it
    // too.
    image.create2D(4, 4, Image::IMAGE_FORMAT_R8);
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.info_stream(name.c_str()), 0); }),
              "Image::info_stream(): wrong first magic 0x20534444 in \"" + name + "\" file\n");
    expectCleared(image);

    // A file that can't be opened leaves the image as it was.
    image.create2D(4, 4, Image::IMAGE_FORMAT_R8);
    std::string missing = path("missing.texture");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.load_file(missing.c_str(), 0), 0); }),
              "Image::load(): can't open \"" + missing + "\" file\n");
    EXPECT_TRUE(image.isLoaded());
    EXPECT_EQ(image.format, Image::IMAGE_FORMAT_R8);
    // Both entry points report a failed open with the same "Image::load()" prefix, unlike the
    // header errors, which name the method called.
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.info_stream(missing.c_str()), 0); }),
              "Image::load(): can't open \"" + missing + "\" file\n");
    EXPECT_TRUE(image.isLoaded());
}

// Every damage gets its message and leaves the cleared image.
TEST_F(TextureFileTest, HostileFilesAreRefused) {
    Image image;
    // A cube with two levels has six faces, so the raw file holds 6 * (256 + 64) = 1920 bytes
    // after the header, and the layer and face counts can be made to contradict the type.
    image.createCube(8, 8, Image::IMAGE_FORMAT_RGBA8, 2);
    fillPattern(image, 9);
    image.file_compression = 0;
    ASSERT_EQ(image.save_file(path("raw.texture").c_str()), 1);
    image.file_compression = 2;
    ASSERT_EQ(image.save_file(path("zlib.texture").c_str()), 1);
    image.file_compression = 4;
    ASSERT_EQ(image.save_file(path("lz4.texture").c_str()), 1);
    const std::string raw = read("raw.texture"), zlib = read("zlib.texture"), lz4 = read("lz4.texture");

    // Takes the file by value, so every case damages its own copy. It overwrites the low `width`
    // bytes of `value` at offset `at`: 4 for a header field, 8 for a chunk length.
    auto withInt = [](std::string bytes, size_t at, int64_t value, size_t width = 4) {
        memcpy(bytes.data() + at, &value, width);
        return bytes;
    };
    int64_t firstChunk;
    // The true length of the first chunk. Adding the whole file's size to it gives a length that
    // is sure to run past the end.
    memcpy(&firstChunk, zlib.data() + 48, 8);
    std::string damagedPayload = zlib;
    // Skips the header, the chunk length and the two-byte zlib header to hit the compressed data
    // itself. XOR with a nonzero value is sure to change the byte, and the length stays right, so
    // the damage can show only when the chunk is unpacked.
    damagedPayload[48 + 8 + 2] ^= 0x55;
    damagedPayload[48 + 8 + 3] ^= 0x55;

    // The cases below store these same pointers, which is why the loop can tell the two kinds
    // apart by comparing addresses.
    const char *BAD = "bad header", *SHORT = "can't read";
    struct Case {
        const char *name;
        std::string bytes;
        const char *message;
    };
    // A header that contradicts itself or the file's size is "bad header", and so is a raw body
    // one byte short. A packed chunk that ends early or won't unpack is "can't read". For the
    // overflow case, 2^30 * 2^30 * 4 bytes is 2^62 for one face, and six faces exceed 64 bits. In
    // the last case 100000 layers of 6 faces need 4.8 million bytes for the lengths alone.
    const Case cases[] = {
        {"type 5", withInt(raw, 4, 5), BAD},
        {"format 26", withInt(raw, 8, 26), BAD},
        {"negative format", withInt(raw, 8, -1), BAD},
        {"mipmaps 0", withInt(raw, 24, 0), BAD},
        {"mipmaps 33", withInt(raw, 24, 33), BAD},
        {"layers 2 on a cube", withInt(raw, 28, 2), BAD},
        {"faces 1 on a cube", withInt(raw, 32, 1), BAD},
        {"2D with 6 faces", withInt(raw, 4, 0), BAD},
        {"compression 5", withInt(raw, 44, 5), BAD},
        {"width beyond what the bytes hold", withInt(raw, 12, 1 << 20), BAD},
        {"sizes that overflow", withInt(withInt(raw, 12, 1 << 30), 16, 1 << 30), BAD},
        {"raw body cut short", raw.substr(0, raw.size() - 1), BAD},
        {"header cut short", raw.substr(0, 30), SHORT},
        {"negative chunk length", withInt(zlib, 48, -5, 8), BAD},
        {"chunk beyond the end", withInt(zlib, 48, firstChunk + int64_t(zlib.size()), 8), SHORT},
        {"last chunk cut short", zlib.substr(0, zlib.size() - 3), SHORT},
        {"damaged zlib payload", damagedPayload, SHORT},
        {"LZ4 chunk length changed", withInt(lz4, 48, 3, 8), SHORT},
        // Tiny levels that would pack to almost nothing, but each chunk
        // needs its length: far more chunks than the file has bytes for.
        {"more chunks than lengths",
         withInt(withInt(withInt(withInt(withInt(withInt(lz4, 4, 4), 8, 0), 12, 1), 16, 1), 24, 1), 28, 100000), BAD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write("bad.texture", c.bytes);
        std::string name = path("bad.texture");
        Image loaded;
        loaded.create2D(2, 2, Image::IMAGE_FORMAT_R8);
        std::string log = errorsOf([&] { EXPECT_EQ(loaded.load_file(name.c_str(), 0), 0); });
        std::string expected = std::string("Image::load_file(): ") + c.message + " in \"" + name + "\" file\n";
        // This message has no "in" before the file name, so it is built separately.
        if (c.message == SHORT) expected = std::string("Image::load_file(): can't read \"") + name + "\" file\n";
        // Searched for within the log, so further lines printed along the way don't fail the case.
        EXPECT_NE(log.find(expected), std::string::npos) << log;
        expectCleared(loaded);
    }
}

TEST_F(TextureFileTest, InfoStreamChecksTheHeaderToo) {
    Image image;
    image.create2D(8, 8, Image::IMAGE_FORMAT_R8);
    image.file_compression = 0;
    ASSERT_EQ(image.save_file(path("a.texture").c_str()), 1);
    std::string bytes = read("a.texture");
    // The level count is a little-endian integer at offset 24 and at most 32, so clearing its low
    // byte makes it 0.
    bytes[24] = 0;  // no mip levels
    write("a.texture", bytes);
    std::string name = path("a.texture");
    Image info;
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(info.info_stream(name.c_str()), 0); }),
              "Image::info_stream(): bad header in \"" + name + "\" file\n");
    expectCleared(info);
}

// The reader refuses a block above the decoded-size limit however many bytes
// the file holds.
TEST_F(TextureFileTest, DecodedSizeLimit) {
    Image image;
    image.create2D(64, 64, Image::IMAGE_FORMAT_RGBA8);
    ASSERT_EQ(image.save_file(path("a.texture").c_str()), 1);
    // One byte below the block is refused and exactly the block's size is accepted, so the limit
    // is inclusive.
    Orvanel::ImageReadLimit::setDecodedSize(image.getSize() - 1);
    Image loaded;
    std::string log = errorsOf([&] { EXPECT_EQ(loaded.load_file(path("a.texture").c_str(), 0), 0); });
    EXPECT_NE(log.find("bad header"), std::string::npos);
    Orvanel::ImageReadLimit::setDecodedSize(image.getSize());
    // Loads into the image that was just refused, which shows that a refusal leaves it fit for
    // another try.
    EXPECT_EQ(loaded.load_file(path("a.texture").c_str(), 0), 1);
}

TEST_F(TextureFileTest, SaveRefusals) {
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    // The setter accepts any number. It is save_file that checks the range, and it does so before
    // creating the file, as the exists() check shows.
    image.setFileCompression(7);
    std::string name = path("a.texture");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.save_file(name.c_str()), 0); }),
              "Image::save_file(): unknown file compression 7\n");
    EXPECT_FALSE(fs::exists(name));
    image.setFileCompression(-1);
    EXPECT_EQ(image.save_file(name.c_str()), 0);

    // A valid packing again, so the failures that follow come from the path, the empty image or
    // the device.
    image.setFileCompression(1);
    std::string nowhere = path("no/such/dir.texture");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.save_file(nowhere.c_str()), 0); }),
              "Image::save_file(): can't create \"" + nowhere + "\" file\n");

    Image empty;
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(empty.save_file(name.c_str()), 0); }),
              "Image::save_file(): image is not loaded\n");
    EXPECT_FALSE(fs::exists(name));

    // A device that takes no bytes: the short write is reported.
    if (fs::exists("/dev/full")) {
        // /dev/full opens normally and then fails writes for lack of space, so this reaches the
        // error after the file was created, unlike the missing directory above.
        EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.save_file("/dev/full"), 0); }),
                  "Image::save_file(): can't save \"/dev/full\" file\n");
    }
}

// One buffer per thread, grown to the largest chunk and kept.
TEST_F(TextureFileTest, ChunkScratchIsPerThreadAndKept) {
    Image large;
    large.create2D(128, 128, Image::IMAGE_FORMAT_RGBA8);
    large.file_compression = 4;
    ASSERT_EQ(large.save_file(path("large.texture").c_str()), 1);
    size_t grown = Orvanel::ImageChunkScratch::getCapacity();
    // The whole level is packed as one chunk, and the buffer has to have room for it even if it
    // doesn't shrink.
    EXPECT_GE(grown, size_t(large.getSize()));
    Image small;
    small.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    ASSERT_EQ(small.save_file(path("small.texture").c_str()), 1);
    // A much smaller save on the same thread must neither shrink nor replace the buffer.
    EXPECT_EQ(Orvanel::ImageChunkScratch::getCapacity(), grown);
    // Starts at 1 so that the 0 expected below can only have come from the new thread, which has
    // packed nothing. The join makes the value ready to read.
    size_t other = 1;
    std::thread([&] { other = Orvanel::ImageChunkScratch::getCapacity(); }).join();
    EXPECT_EQ(other, 0u);
}

namespace {

// A PackedData record of `bytes` packed with zlib or LZ4, as the DDS reader
// leaves it.
unsigned char *packedRecord(const std::vector<unsigned char> &bytes, int realFormat, bool lz4, int sizeField) {
    // The sum of both bounds is enough for either packer.
    size_t capacity = Orvanel::zlibCompressBound(bytes.size()) + Orvanel::lz4CompressBound(bytes.size());
    std::vector<unsigned char> packed(capacity);
    // Passed in as the room available and handed back as the packed length. For LZ4, success is
    // judged by a nonzero length and not by the call's own result.
    size_t n = capacity;
    bool ok = lz4 ? (Orvanel::lz4Compress(packed.data(), &n, bytes.data(), bytes.size(), true), n != 0)
                  : Orvanel::zlibCompress(packed.data(), &n, bytes.data(), bytes.size(), true);
    EXPECT_TRUE(ok);
    auto *record = static_cast<unsigned char *>(::operator new(12 + n));
    Image::PackedData header{realFormat, sizeField, static_cast<int32_t>(n)};
    // Three 32-bit integers without padding make the 12 bytes, and the payload starts right behind
    // them.
    memcpy(record, &header, 12);
    memcpy(record + 12, packed.data(), n);
    return record;
}

}  // namespace

TEST(UnpackFileCompressionTest, PackedRecords) {
    // RGBA16 takes 8 bytes a pixel, so 4x4 pixels need 128 bytes, the size the record has to
    // state.
    std::vector<unsigned char> pixels(8 * 4 * 4);
    // Repeats 0, 40, 80, 120, 160, which packs well and fits in a byte.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<unsigned char>(i % 5 * 40);
    const int formats[] = {Image::IMAGE_FORMAT_PACKED_ZLC1, Image::IMAGE_FORMAT_PACKED_ZLC2,
                           Image::IMAGE_FORMAT_PACKED_LZ4};
    for (int packedFormat : formats) {
        SCOPED_TRACE(packedFormat);
        bool lz4 = packedFormat == Image::IMAGE_FORMAT_PACKED_LZ4;
        Image image;
        // create2D supplies the dimensions. The packed format and the record then replace format
        // and data, and unpacking must put the real format and a plain block in their place.
        image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA16, 1, 1, 0);
        image.format = packedFormat;
        image.data = packedRecord(pixels, Image::IMAGE_FORMAT_RGBA16, lz4, int(pixels.size()));
        ASSERT_EQ(image.unpackFileCompression(), 1);
        EXPECT_EQ(image.format, Image::IMAGE_FORMAT_RGBA16);
        ASSERT_EQ(image.getSize(), int64_t(pixels.size()));
        EXPECT_EQ(memcmp(image.data, pixels.data(), pixels.size()), 0);
    }
}

// Each refusal prints the decompress message and leaves the record in place.
TEST(UnpackFileCompressionTest, DamagedRecordsStayPacked) {
    std::vector<unsigned char> pixels(4 * 4 * 4, 7);
    struct Case {
        const char *name;
        int packedFormat;
        int realFormat;
        int sizeField;
        bool damage;
    };
    // A 4x4 RGBA8 block is 64 bytes, so both 32 and 1 << 20 are refused although the payload
    // itself is sound. The formats run from 0 to 25, which makes 26 the first invalid one.
    const Case cases[] = {
        {"damaged zlib payload", Image::IMAGE_FORMAT_PACKED_ZLC1, Image::IMAGE_FORMAT_RGBA8, 64, true},
        {"damaged LZ4 payload", Image::IMAGE_FORMAT_PACKED_LZ4, Image::IMAGE_FORMAT_RGBA8, 64, true},
        {"real format 26", Image::IMAGE_FORMAT_PACKED_ZLC2, 26, 64, false},
        {"negative real format", Image::IMAGE_FORMAT_PACKED_LZ4, -2, 64, false},
        {"negative size", Image::IMAGE_FORMAT_PACKED_ZLC1, Image::IMAGE_FORMAT_RGBA8, -64, false},
        {"size above the block", Image::IMAGE_FORMAT_PACKED_LZ4, Image::IMAGE_FORMAT_RGBA8, 1 << 20, false},
        {"size below the block", Image::IMAGE_FORMAT_PACKED_ZLC1, Image::IMAGE_FORMAT_RGBA8, 32, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 1, 1, 0);
        image.format = c.packedFormat;
        image.data = packedRecord(pixels, c.realFormat, c.packedFormat == Image::IMAGE_FORMAT_PACKED_LZ4, c.sizeField);
        // Kept to check after the refusal that image.data is still the same allocation. The copy
        // taken below catches changes made in place, which the pointer can't show.
        auto *record = reinterpret_cast<Image::PackedData *>(image.data);
        if (c.damage) {
            // An LZ4 sequence past the end of the output, or a broken zlib header.
            memset(image.data + 12, 0xF0, record->packed_size);
        }
        std::vector<unsigned char> before(image.data, image.data + image.getSize());
        std::string log = errorsOf([&] { EXPECT_EQ(image.unpackFileCompression(), 0); });
        // The message says "unknown" because the image still has its packed format, whatever real
        // format the record claims.
        EXPECT_NE(log.find("Image::decompress(): can't decompress 4x4 unknown image\n"), std::string::npos) << log;
        EXPECT_EQ(image.format, c.packedFormat);
        EXPECT_EQ(reinterpret_cast<Image::PackedData *>(image.data), record);
        EXPECT_EQ(std::vector<unsigned char>(image.data, image.data + image.getSize()), before);
    }
    // An image that isn't packed is refused too, this time under its own format name, and keeps
    // its format.
    Image plain;
    plain.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(plain.unpackFileCompression(), 0); }),
              "Image::decompress(): can't decompress 4x4 RGBA8 image\n");
    EXPECT_EQ(plain.format, Image::IMAGE_FORMAT_RGBA8);
}

namespace {

const char *PYTHON = "/usr/bin/python3";

std::string script() {
    return std::string(getenv("ORVANEL_TEST_DATA")) + "/image/texture_file.py";
}

// The shell splits the command at spaces, so paths passed in `arguments` must not contain any.
// Callers take 0 as success.
int runPython(const std::string &arguments) {
    std::string command = std::string(PYTHON) + " " + script() + " " + arguments;
    return std::system(command.c_str());
}

}  // namespace

// A second implementation, written from the file layout alone, unpacks our
// files to our blocks byte for byte and writes files our reader loads exactly.
TEST_F(TextureFileTest, PythonReadsAndWritesTheSameFiles) {
    // Missing tools fail the test instead of skipping it, so the cross-check can't drop out
    // unnoticed. The module is tried separately to say which of the two is absent.
    ASSERT_TRUE(fs::exists(PYTHON)) << "python3 is missing: tools/setup.sh installs it";
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import lz4.block'"), 0)
        << "python3-lz4 is missing: tools/setup.sh installs it";
    for (const Shape &shape : shapes) {
        Image image;
        shape.create(image);
        fillPattern(image, 11);
        // The plain block serves twice: as the expected result of each dump and as the input from
        // which the script writes its own files.
        std::ofstream(path("block.bin"), std::ios::binary)
            .write(reinterpret_cast<const char *>(image.data), image.getSize());
        std::string block = read("block.bin");
        for (int compression = 0; compression < Image::NUM_IMAGE_FILE_COMPRESSIONS; compression++) {
            SCOPED_TRACE(std::string(shape.name) + ", ours, compression " + std::to_string(compression));
            image.file_compression = compression;
            ASSERT_EQ(image.save_file(path("ours.texture").c_str()), 1);
            ASSERT_EQ(runPython("dump " + path("ours.texture") + " " + path("dumped.bin")), 0);
            // Compared inside EXPECT_TRUE so that a mismatch doesn't print two large binary
            // strings.
            EXPECT_TRUE(read("dumped.bin") == block);
        }
        // Each value brings its own leading space, so the list can be appended straight after the
        // output path. The script takes them by position, so the order matters.
        std::string shapeArguments;
        for (int value : {image.type, image.format, image.width, image.height, image.depth, image.mipmaps,
                          image.layers, image.faces})
            shapeArguments += " " + std::to_string(value);
        for (const char *kind : {"raw", "zlib1", "zlib9", "lz4", "lz4raw"}) {
            SCOPED_TRACE(std::string(shape.name) + ", theirs, " + kind);
            ASSERT_EQ(runPython(std::string("write ") + kind + " " + path("block.bin") + " " + path("theirs.texture") +
                                shapeArguments),
                      0);
            Image loaded;
            ASSERT_EQ(loaded.load_file(path("theirs.texture").c_str(), 0), 1);
            // Checked first because the memcmp below reads image.getSize() bytes from both blocks.
            ASSERT_EQ(loaded.getSize(), image.getSize());
            EXPECT_EQ(memcmp(loaded.data, image.data, image.getSize()), 0);
            EXPECT_EQ(loaded.type, image.type);
            EXPECT_EQ(loaded.faces, image.faces);
        }
    }
}

// The image record: shape fields, the format and type tables, level sizes
// and offsets, create/reuse/allocate, assignFrom, swap and release.
#include "image/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/HeapFailures.h"

namespace {

// Checks what an Image reports about itself and what it does with its pixel block. The layout
// table pairs a name with a function that builds images and hands back probes, and one loop
// compares actual with expected. Flags, enumerators, sizes and pointer distances are widened to 64
// bits so that one struct holds them. The later tests change an image step by step and watch its
// block address, marker bytes and extra fields, so the order of calls inside them matters.
struct Probe {
    const char *what;
    int64_t actual;
    int64_t expected;
};

// The images live inside run, so probes carry plain numbers: addresses become distances from
// image.data before the image is destroyed. The functions run inside the test, not while the table
// is built.
struct LayoutCase {
    const char *name;
    std::function<std::vector<Probe>()> run;
};

// Each case builds an image and reads what it must report.
const LayoutCase layoutCases[] = {
    {"new image",
     [] {
         Image image;
         return std::vector<Probe>{{"type", image.type, Image::IMAGE_2D},
                                   {"format", image.format, Image::IMAGE_FORMAT_RGBA8},
                                   {"width", image.width, 1},
                                   {"height", image.height, 1},
                                   {"depth", image.depth, 1},
                                   {"mipmaps", image.mipmaps, 1},
                                   {"layers", image.layers, 1},
                                   {"faces", image.faces, 1},
                                   {"loaded", image.isLoaded(), 0},
                                   {"file_compression", image.file_compression, 4},
                                   {"reserved_a", image.reserved_a, -1},
                                   {"reserved_b", image.reserved_b, 0},
                                   {"signed_flag", image.signed_flag, 0}};
     }},
    {"2D 5x3 RGBA8, 3 levels",
     [] {
         Image image;
         // A level is the one before halved and rounded down, but at least 1: 5x3, 2x1, 1x1. At 4
         // bytes a pixel that makes 60 + 8 + 4 = 72 bytes, with level 2 at 60 + 8 = 68. The pixel
         // count spans the levels, 15 + 2 + 1 = 18, while getPixelsSize stays at the 60 bytes of
         // level 0.
         image.create2D(5, 3, Image::IMAGE_FORMAT_RGBA8, 3);
         return std::vector<Probe>{{"width 1", image.getWidth(1), 2},     {"height 1", image.getHeight(1), 1},
                                   {"width 2", image.getWidth(2), 1},     {"size 0", image.getSize(0), 60},
                                   {"size 1", image.getSize(1), 8},       {"size 2", image.getSize(2), 4},
                                   {"offset 2", image.getOffset(2), 68},  {"offset -1", image.getOffset(-1), 0},
                                   {"size", image.getSize(), 72},         {"stride", image.getStride(), 20},
                                   {"depth stride", image.getDepthStride(), 60},
                                   {"pixels", image.getNumPixels(), 18},  {"pixels size", image.getPixelsSize(), 60},
                                   {"loaded", image.isLoaded(), 1}};
     }},
    {"cube 8x8 DXT1, 4 levels",
     [] {
         Image image;
         // Sizes round up to whole 4x4 blocks of 8 bytes, so 4x4, 2x2 and 1x1 take 8 bytes apiece.
         // A face is 32 + 8 + 8 + 8 = 56 bytes; face 5 starts at 5 * 56 = 280 and its level 1 at
         // 280 + 32 = 312. The stride is a row of two blocks, and getNumPixels counts blocks: (4 +
         // 1 + 1 + 1) * 6 = 42.
         image.createCube(8, 8, Image::IMAGE_FORMAT_DXT1, 4);
         return std::vector<Probe>{{"size 0", image.getSize(0), 32},         {"size 1", image.getSize(1), 8},
                                   {"size 2", image.getSize(2), 8},          {"size 3", image.getSize(3), 8},
                                   {"size", image.getSize(), 336},           {"face 5", image.getFaceOffset(5, 0), 280},
                                   {"face 5 level 1 data", image.getFaceMipData(5, 1) - image.data, 312},
                                   {"stride", image.getStride(), 16},        {"blocks", image.getNumPixels(), 42},
                                   {"faces", image.faces, 6},                {"type", image.type, Image::IMAGE_CUBE}};
     }},
    {"cube array 4x4, 3 layers, R8",
     [] {
         Image image;
         // Faces lie inside layers, although the face is the first argument. A face is 16 bytes,
         // so face 2 of layer 1 is at (1 * 6 + 2) * 16 = 128 and layer 2 at 2 * 6 * 16 = 192.
         image.createCubeArray(4, 4, 3, Image::IMAGE_FORMAT_R8);
         return std::vector<Probe>{{"size", image.getSize(), 288},
                                   {"face 2 layer 1", image.getFaceOffset(2, 1, 0), 128},
                                   {"face 2 layer 1 data", image.getFaceMipData(2, 1, 0) - image.data, 128},
                                   {"layer 2", image.getLayerMipData(2, 0) - image.data, 192}};
     }},
    {"3D 4x4x4 RGBA16F, 2 levels",
     [] {
         Image image;
         image.create3D(4, 4, 4, Image::IMAGE_FORMAT_RGBA16F, 2);
         return std::vector<Probe>{{"size 1", image.getSize(1), 64},
                                   {"depth stride", image.getDepthStride(), 128},
                                   {"mip 1 data", image.getMipData(1) - image.data, 512},
                                   {"size", image.getSize(), 576}};
     }},
    {"mip counts below 1",
     [] {
         Image array, plain;
         // A count of 0 is raised to 1 for the array, giving 4 * 4 * 2 = 32 bytes, but kept for
         // the 2D image, whose size is then 0.
         array.create2DArray(4, 4, 2, Image::IMAGE_FORMAT_R8, 0);
         plain.create2D(4, 4, Image::IMAGE_FORMAT_R8, 0);
         return std::vector<Probe>{{"array mipmaps", array.mipmaps, 1},
                                   {"array size", array.getSize(), 32},
                                   {"2D mipmaps", plain.mipmaps, 0},
                                   {"2D size", plain.getSize(), 0}};
     }},
    {"shape without data",
     [] {
         Image image;
         // The last argument 0 asks for the shape alone. The size still comes from the fields, 8 *
         // 8 * 12 = 768, so a nonzero getSize doesn't mean there are bytes to read; isLoaded tells
         // that.
         image.create2D(8, 8, Image::IMAGE_FORMAT_RGB32F, 1, 1, 0);
         return std::vector<Probe>{{"loaded", image.isLoaded(), 0}, {"size", image.getSize(), 768}};
     }},
    {"dimensions read as at least 1",
     [] {
         Image image;
         // Height 5 at level 3 is 5 >> 3 = 0, read as 1. Level 40 exceeds the bits of a 32-bit
         // int, where a bare shift is undefined in C++, and must still answer 1.
         image.create2D(0, 5, Image::IMAGE_FORMAT_R8, 1, 1, 0);
         return std::vector<Probe>{{"width", image.getWidth(), 1},
                                   {"width 0", image.getWidth(0), 1},
                                   {"height 3", image.getHeight(3), 1},
                                   {"height 40", image.getHeight(40), 1}};
     }},
    {"type and format predicates",
     [] {
         Image image;
         image.create2DArray(4, 4, 2, Image::IMAGE_FORMAT_DXT5, 1, 1, 0);
         return std::vector<Probe>{{"is2DType", image.is2DType(), 1},
                                   {"isArrayType", image.isArrayType(), 1},
                                   {"isCubeType", image.isCubeType(), 0},
                                   {"isUCharFormat DXT5", image.isUCharFormat(), 1},
                                   {"isCompressedFormat", image.isCompressedFormat(), 1},
                                   {"isRawFormat -1", Image::isRawFormat(-1), 0},
                                   {"isRawFormat DXT1", Image::isRawFormat(Image::IMAGE_FORMAT_DXT1), 0},
                                   {"isRawFormat RG11B10F", Image::isRawFormat(Image::IMAGE_FORMAT_RG11B10F), 1},
                                   {"isHalfFormat RGBA16F", Image::isHalfFormat(Image::IMAGE_FORMAT_RGBA16F), 1},
                                   {"isCombinedFormat RGB565", Image::isCombinedFormat(Image::IMAGE_FORMAT_RGB565), 1}};
     }},
    {"format with channels",
     [] {
         // Plain formats keep their sample type and change the channel count. The combined ones
         // here ignore the count and widen to a plain format with their own channels: 1 channel of
         // RGB5A1 gives RGBA8. A packed format comes back unchanged.
         return std::vector<Probe>{
             {"2, RGBA16F", Image::getFormatWithChannels(2, Image::IMAGE_FORMAT_RGBA16F), Image::IMAGE_FORMAT_RG16F},
             {"1, RGB10A2", Image::getFormatWithChannels(1, Image::IMAGE_FORMAT_RGB10A2), Image::IMAGE_FORMAT_RGBA16},
             {"4, DXT1", Image::getFormatWithChannels(4, Image::IMAGE_FORMAT_DXT1), Image::IMAGE_FORMAT_RGBA8},
             {"3, R16", Image::getFormatWithChannels(3, Image::IMAGE_FORMAT_R16), Image::IMAGE_FORMAT_RGB16},
             {"1, RGBA32F", Image::getFormatWithChannels(1, Image::IMAGE_FORMAT_RGBA32F), Image::IMAGE_FORMAT_R32F},
             {"2, RGB565", Image::getFormatWithChannels(2, Image::IMAGE_FORMAT_RGB565), Image::IMAGE_FORMAT_RGB8},
             {"1, RGB5A1", Image::getFormatWithChannels(1, Image::IMAGE_FORMAT_RGB5A1), Image::IMAGE_FORMAT_RGBA8},
             {"1, RG11B10F", Image::getFormatWithChannels(1, Image::IMAGE_FORMAT_RG11B10F),
              Image::IMAGE_FORMAT_RGB32F},
             {"2, packed", Image::getFormatWithChannels(2, Image::IMAGE_FORMAT_PACKED_LZ4),
              Image::IMAGE_FORMAT_PACKED_LZ4}};
     }},
    {"table lookups outside the tables",
     [] {
         // Formats run from 0 to 25 and types from 0 to 4, so 26, 5 and -1 lie just outside.
         // Numbers then read 0 and names null, which a caller must check before printing.
         return std::vector<Probe>{{"channels DXT1", Image::getFormatChannels(Image::IMAGE_FORMAT_DXT1), 3},
                                   {"block ATI2", Image::getFormatPixelSize(Image::IMAGE_FORMAT_ATI2), 16},
                                   {"channels -1", Image::getFormatChannels(-1), 0},
                                   {"size 26", Image::getFormatPixelSize(26), 0},
                                   {"name 26 null", Image::getFormatName(26) == nullptr, 1},
                                   {"type name 5 null", Image::getTypeName(5) == nullptr, 1},
                                   {"type name -1 null", Image::getTypeName(-1) == nullptr, 1}};
     }},
    {"packed record",
     [] {
         Image image;
         image.format = Image::IMAGE_FORMAT_PACKED_ZLC1;
         // Read before a block is attached: the size of a packed image comes from the record in
         // its data, so without data it is 0.
         int64_t empty = image.getSize();
         // Room for a 12-byte record and 5 bytes of payload. getSize adds the two, 12 + 5 = 17,
         // taking the 5 from the record's last field; level size and stride read 0 for packed
         // data.
         image.data = static_cast<unsigned char *>(::operator new(12 + 5));
         Image::PackedData record{Image::IMAGE_FORMAT_RGBA8, 4, 5};
         memcpy(image.data, &record, sizeof(record));
         return std::vector<Probe>{{"without data", empty, 0},
                                   {"size", image.getSize(), 17},
                                   {"level size", image.getSize(0), 0},
                                   {"stride", image.getStride(), 0}};
     }},
};

}  // namespace

TEST(ImageTest, LayoutTable) {
    for (const LayoutCase &c : layoutCases) {
        SCOPED_TRACE(c.name);
        for (const Probe &probe : c.run()) EXPECT_EQ(probe.actual, probe.expected) << probe.what;
    }
}

TEST(ImageTest, NamesOfTypesAndFormats) {
    // The index is the format number, so the names follow the enum order. A new format needs its
    // name here too, or the loop below would read past the array.
    const char *formats[] = {"R8",      "RG8",     "RGB8",   "RGBA8",  "R16",    "RG16",     "RGB16",
                             "RGBA16",  "R16F",    "RG16F",  "RGB16F", "RGBA16F", "R32F",    "RG32F",
                             "RGB32F",  "RGBA32F", "RGB565", "RGBA4",  "RGB5A1", "RGB10A2",  "RG11B10F",
                             "DXT1",    "DXT3",    "DXT5",   "ATI1",   "ATI2"};
    for (int f = 0; f < Image::NUM_IMAGE_FORMATS; f++) EXPECT_STREQ(Image::getFormatName(f), formats[f]);
    const char *types[] = {"2D", "3D", "Cube", "2D_Array", "Cube_Array"};
    for (int t = 0; t < Image::NUM_IMAGE_TYPES; t++) EXPECT_STREQ(Image::getTypeName(t), types[t]);
    EXPECT_STREQ(Image::getFormatNameOrUnknown(Image::IMAGE_FORMAT_PACKED_LZ4), "unknown");
    EXPECT_STREQ(Image::getFormatNameOrUnknown(-7), "unknown");
    Image image;
    image.create2D(2, 2, Image::IMAGE_FORMAT_RGB16F, 1, 1, 0);
    EXPECT_STREQ(image.getFormatName(), "RGB16F");
    EXPECT_STREQ(image.getTypeName(), "2D");
}

// A repeat create keeps the block and how it is saved; any other create
// starts from the cleared image.
TEST(ImageTest, CreateReusesTheBlockOfTheSameShape) {
    Image image;
    ASSERT_EQ(image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8), 1);
    unsigned char *block = image.data;
    image.data[5] = 9;
    image.file_compression = Image::IMAGE_FILE_COMPRESSION_ZLC_LOW;
    image.signed_flag = 1;
    image.reserved_b = 7;

    // The fifth argument asks for clearing, the sixth for allocation. With both 0 and an unchanged
    // shape the existing block stays, contents included, even though no data was asked for.
    ASSERT_EQ(image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 1, 0, 0), 1);
    EXPECT_EQ(image.data, block);
    EXPECT_EQ(image.data[5], 9);
    EXPECT_EQ(image.file_compression, Image::IMAGE_FILE_COMPRESSION_ZLC_LOW);
    EXPECT_EQ(image.signed_flag, 1);
    EXPECT_EQ(image.reserved_b, 7);

    ASSERT_EQ(image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 1, 1, 0), 1);
    EXPECT_EQ(image.data, block);
    EXPECT_EQ(image.data[5], 0);

    // Another format, or another type of the same size, starts cleared.
    ASSERT_EQ(image.create2DArray(4, 4, 1, Image::IMAGE_FORMAT_RGBA8), 1);
    // One layer of 4x4 RGBA8 takes the same 64 bytes as the 2D image did; the type alone differs,
    // and that is enough to reset these fields.
    EXPECT_EQ(image.file_compression, Image::IMAGE_FILE_COMPRESSION_LZ4_HIGH);
    EXPECT_EQ(image.signed_flag, 0);
    EXPECT_EQ(image.reserved_b, 0);
    // A different format without allocation has to drop the old block: keeping it would leave 64
    // bytes behind a shape that needs 16.
    ASSERT_EQ(image.create2DArray(4, 4, 1, Image::IMAGE_FORMAT_R8, 1, 1, 0), 1);
    EXPECT_FALSE(image.isLoaded());
    EXPECT_EQ(image.type, Image::IMAGE_2D_ARRAY);
}

TEST(ImageTest, AllocDataAndClearData) {
    Image image;
    image.create2D(4, 2, Image::IMAGE_FORMAT_R16, 1, 1, 0);
    ASSERT_EQ(image.allocData(0), 1);
    ASSERT_TRUE(image.isLoaded());
    memset(image.data, 0xAB, 16);
    unsigned char *block = image.data;
    // On a loaded image allocData(0) succeeds and leaves block and bytes alone; the default
    // argument further down clears them.
    ASSERT_EQ(image.allocData(0), 1);
    EXPECT_EQ(image.data, block);
    EXPECT_EQ(image.data[15], 0xAB);
    ASSERT_EQ(image.allocData(), 1);
    EXPECT_EQ(image.data[15], 0);
    memset(image.data, 0xAB, 16);
    image.clearData();
    for (int i = 0; i < 16; i++) EXPECT_EQ(image.data[i], 0) << i;
    Image empty;
    empty.clearData();
    EXPECT_FALSE(empty.isLoaded());
}

// The allocator answers null; the image says so and is left cleared.
TEST(ImageTest, FailedAllocationClearsTheImage) {
    Image image;
    image.file_compression = 1;
    testing::internal::CaptureStderr();
    // 2^20 * 2^20 pixels of 16 bytes are 2^44 = 17592186044416 bytes. The number in the message
    // proves 64-bit arithmetic; in 32 bits it would wrap to 0.
    EXPECT_EQ(image.create2D(1 << 20, 1 << 20, Image::IMAGE_FORMAT_RGBA32F), 0);
    // A sanitizer may print lines of its own about so large a request, hence the filter and a
    // search instead of comparing the whole text.
    std::string log = OrvanelTest::withoutSanitizerLines(testing::internal::GetCapturedStderr());
    EXPECT_NE(log.find("Image::alloc_data(): could not allocate 17592186044416 bytes\n"), std::string::npos)
        << log;
    EXPECT_FALSE(image.isLoaded());
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.format, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(image.file_compression, 4);
}

TEST(ImageTest, AssignFromCopiesPixelsOrEverything) {
    Image source;
    source.create2D(3, 2, Image::IMAGE_FORMAT_RGB8, 2);
    // 18 bytes for 3x2 and 3 for the 1x1 level make 21, so i * 7 ends at 140 and no two bytes are
    // equal.
    for (int i = 0; i < source.getSize(); i++) source.data[i] = static_cast<unsigned char>(i * 7);
    source.file_compression = 2;
    source.signed_flag = 1;
    source.reserved_a = 11;
    source.reserved_b = 12;

    // Different shape: every field and a new block.
    Image copy;
    copy.assignFrom(source);
    EXPECT_NE(copy.data, source.data);
    ASSERT_EQ(copy.getSize(), source.getSize());
    EXPECT_EQ(memcmp(copy.data, source.data, source.getSize()), 0);
    EXPECT_EQ(copy.mipmaps, 2);
    EXPECT_EQ(copy.file_compression, 2);
    EXPECT_EQ(copy.signed_flag, 1);
    EXPECT_EQ(copy.reserved_a, 11);
    EXPECT_EQ(copy.reserved_b, 12);

    // Same shape: the bytes only; the destination keeps its four extra fields.
    Image same;
    same.create2D(3, 2, Image::IMAGE_FORMAT_RGB8, 2);
    unsigned char *block = same.data;
    same.assignFrom(source);
    EXPECT_EQ(same.data, block);
    EXPECT_EQ(memcmp(same.data, source.data, source.getSize()), 0);
    // Still the defaults of a new image, although the source holds 2, 1, 11 and 12. A caller that
    // wants those fields after a same-shape assignment must copy them itself.
    EXPECT_EQ(same.file_compression, 4);
    EXPECT_EQ(same.signed_flag, 0);
    EXPECT_EQ(same.reserved_a, -1);
    EXPECT_EQ(same.reserved_b, 0);

    same.assignFrom(same);
    EXPECT_EQ(same.data, block);

    // A source without data gives its shape alone.
    Image shape;
    shape.create2D(9, 9, Image::IMAGE_FORMAT_R8, 1, 1, 0);
    same.assignFrom(shape);
    // The 3x2 block must not survive: its 21 bytes would not cover the 9x9 shape just taken over.
    EXPECT_FALSE(same.isLoaded());
    EXPECT_EQ(same.width, 9);

    Image constructed(source);
    EXPECT_EQ(memcmp(constructed.data, source.data, source.getSize()), 0);
    EXPECT_EQ(constructed.file_compression, 2);
    EXPECT_EQ(constructed.reserved_a, 11);
}

TEST(ImageTest, SwapKeepsEachSignedFlag) {
    Image a, b;
    a.create2D(2, 2, Image::IMAGE_FORMAT_R8);
    b.createCube(4, 4, Image::IMAGE_FORMAT_RGBA16F, 3);
    // Set on one side alone, so a swapped flag would show: a keeps 1 and b keeps 0, while
    // compression and the reserved field travel with the pixels.
    a.signed_flag = 1;
    a.file_compression = 0;
    b.reserved_a = 5;
    unsigned char *aData = a.data, *bData = b.data;
    a.swap(b);
    EXPECT_EQ(a.data, bData);
    EXPECT_EQ(b.data, aData);
    EXPECT_EQ(a.type, Image::IMAGE_CUBE);
    EXPECT_EQ(a.faces, 6);
    EXPECT_EQ(a.mipmaps, 3);
    EXPECT_EQ(a.reserved_a, 5);
    EXPECT_EQ(b.file_compression, 0);
    EXPECT_EQ(b.format, Image::IMAGE_FORMAT_R8);
    EXPECT_EQ(a.signed_flag, 1);
    EXPECT_EQ(b.signed_flag, 0);
}

// An image scripts never got an id for is deleted by release; one with an
// id stays in the object table. No weak holder is ever made.
TEST(ImageTest, ReleaseDeletesOnlyAnImageWithoutId) {
    Image *temporary = new Image;
    temporary->create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(temporary->getWeakHolder(), nullptr);
    temporary->release();  // the leak checker of the sanitizer build sees a missed delete

    Image *held = new Image;
    // Asking for the id is what sets this image apart from the temporary one: release now leaves
    // it alone.
    int id = held->getID();
    held->release();
    EXPECT_EQ(Orvanel::OrvanelBaseObject::getObject(id), held);
    // Release did not delete it, so the test has to. The lookup that follows goes by id because
    // the pointer is dangling by then.
    delete held;
    EXPECT_EQ(Orvanel::OrvanelBaseObject::getObject(id), nullptr);
}

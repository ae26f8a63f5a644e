// DDS reader: fixtures built by the test for every mask rule, FourCC and
// DXGI code, the header flags, refusals and damaged files, packed payloads
// in both numberings, and loads from a first mip level.
#include "DdsTestSupport.h"
#include "core/Compression.h"
#include "core/File.h"

namespace {

// Fixture that writes a built DdsFile to disk and reads it back through the loader, so the tests
// cover opening the file as well as parsing it.
class DdsReaderTest : public ImageFileTest {
protected:
    // Returns the full path, which the tests also need for the expected messages. Calls that keep
    // the default name overwrite the previous file.
    std::string write(const DdsFile &dds, const char *file = "in.dds") {
        std::string name = path(file);
        writeBytes(name, dds.bytes());
        return name;
    }
    // The File is passed in unopened and the loader opens it by name, so a missing file is
    // reported by the loader.
    static int load(Image &image, const std::string &name) {
        Orvanel::File file;
        return ImageLoaderDDS::load(file, image, name.c_str());
    }
    // Naming a first level takes stricter rules than the plain load: cube and volume files are
    // refused here even for level 0, while load accepts them.
    static int loadFrom(Image &image, const std::string &name, int min_mip) {
        Orvanel::File file;
        return ImageLoaderDDS::load(file, image, name.c_str(), min_mip);
    }
    // Reads the shape without the pixels, except for packed files, which have to be unpacked
    // before their format is known.
    static int info(Image &image, const std::string &name) {
        Orvanel::File file;
        return ImageLoaderDDS::info(file, image, name.c_str());
    }
    // Replaces the placeholders one by one, searching from the start each time. The name must not
    // contain "%s" itself, or the loop would not end.
    static std::string expand(std::string text, const std::string &name) {
        for (size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, name);
        return text;
    }
    static Bytes all(const Image &image) { return Bytes(image.data, image.data + image.getSize()); }
    // Repeatable bytes for a given seed. The top byte of the state is used because the low bits of
    // such a generator repeat after short periods.
    static Bytes pattern(size_t size, uint32_t seed) {
        Bytes out(size);
        for (auto &b : out) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        return out;
    }
};

TEST_F(DdsReaderTest, EveryMaskRuleAndItsChannelOrder) {
    // Red 1, green 3, blue 2 and alpha 1 with red in the low bits give 0x40200C01. The loader
    // swaps red and blue, so 0x40100C02 is expected, stored as 02 0C 10 40. Green and alpha stay
    // in place.
    const uint32_t rgb10a2 = 1u | (3u << 10) | (2u << 20) | (1u << 30);
    // pixel is what the file stores and expected is what the image must hold after loading. Some
    // rows carry stray masks, such as alpha 0x99 with RGB565, to show that these do not affect the
    // match. The 32-bit rows with 8-bit channels and no alpha mask expect alpha 255 in place of
    // the stored 4.
    struct Case {
        uint32_t bits, r, g, b, a;
        Bytes pixel;
        int format;
        Bytes expected;
    } cases[] = {
        {8, 0xFF, 0x12, 0, 0x34, {7}, Image::IMAGE_FORMAT_R8, {7}},
        {8, 0, 0, 0, 0xFF, {7}, Image::IMAGE_FORMAT_R8, {7}},
        {16, 0xFFFF, 0, 5, 0, {1, 2}, Image::IMAGE_FORMAT_R16, {1, 2}},
        {16, 0xFF, 0, 0, 0xFF00, {1, 2}, Image::IMAGE_FORMAT_RG8, {1, 2}},
        {16, 0xF800, 0x7E0, 0x1F, 0x99, {1, 2}, Image::IMAGE_FORMAT_RGB565, {1, 2}},
        {16, 0xF00, 0xF0, 0xF, 0xF000, {1, 2}, Image::IMAGE_FORMAT_RGBA4, {1, 2}},
        {16, 0x7C00, 0x3E0, 0x1F, 0x8000, {1, 2}, Image::IMAGE_FORMAT_RGB5A1, {1, 2}},
        {24, 0xFF0000, 0xFF00, 0xFF, 7, {3, 2, 1}, Image::IMAGE_FORMAT_RGB8, {1, 2, 3}},
        {24, 0xFF, 0xFF00, 0xFF0000, 0, {1, 2, 3}, Image::IMAGE_FORMAT_RGB8, {1, 2, 3}},
        {32, 0xFFFF, 0xFFFF0000, 0, 9, {1, 2, 3, 4}, Image::IMAGE_FORMAT_RG16, {1, 2, 3, 4}},
        {32, 0xFF, 0xFF00, 0xFF0000, 0, {1, 2, 3, 4}, Image::IMAGE_FORMAT_RGBA8, {1, 2, 3, 255}},
        {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, {1, 2, 3, 4}, Image::IMAGE_FORMAT_RGBA8, {1, 2, 3, 4}},
        {32, 0xFF0000, 0xFF00, 0xFF, 0, {3, 2, 1, 4}, Image::IMAGE_FORMAT_RGBA8, {1, 2, 3, 255}},
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, {3, 2, 1, 4}, Image::IMAGE_FORMAT_RGBA8, {1, 2, 3, 4}},
        {32,
         0x3FF,
         0xFFC00,
         0x3FF00000,
         0xC0000000,
         {uint8_t(rgb10a2), uint8_t(rgb10a2 >> 8), uint8_t(rgb10a2 >> 16), uint8_t(rgb10a2 >> 24)},
         Image::IMAGE_FORMAT_RGB10A2,
         {2, 0x0C, 0x10, 0x40}},
        {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, {1, 2, 3, 4}, Image::IMAGE_FORMAT_RGB10A2, {1, 2, 3, 4}},
        {32, 0x7FF, 0x3FF800, 0xFFC00000, 0, {1, 2, 3, 4}, Image::IMAGE_FORMAT_RG11B10F, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, red 0x" << std::hex << c.r);
        // The pixel is repeated so that a conversion that handles just the first one, or steps by
        // the wrong size, shows up. With 24 bits a row is 6 bytes, without padding.
        Bytes payload = c.pixel;
        payload.insert(payload.end(), c.pixel.begin(), c.pixel.end());  // two pixels
        std::string name = write(DdsFile::legacy(2, 1, c.bits, c.r, c.g, c.b, c.a, payload));
        Image image;
        ASSERT_EQ(load(image, name), 1);
        EXPECT_EQ(image.getType(), Image::IMAGE_2D);
        EXPECT_EQ(image.getFormat(), c.format);
        Bytes expected = c.expected;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(all(image), expected);
    }
}

TEST_F(DdsReaderTest, FourCCAndDXGICodes) {
    // The two tables are kept apart because the same number can mean different formats: 34 is RG16
    // as a FourCC but RG16F as a DXGI code.
    const struct {
        uint32_t code;
        int format;
    } fourccs
        [] =
            {
                {34, Image::IMAGE_FORMAT_RG16},
                {36, Image::IMAGE_FORMAT_RGBA16},
                {111, Image::IMAGE_FORMAT_R16F},
                {112, Image::IMAGE_FORMAT_RG16F},
                {113, Image::IMAGE_FORMAT_RGBA16F},
                {114, Image::IMAGE_FORMAT_R32F},
                {115, Image::IMAGE_FORMAT_RG32F},
                {116, Image::IMAGE_FORMAT_RGBA32F},
                {fourCC("DXT1"), Image::IMAGE_FORMAT_DXT1},
                {fourCC("DXT3"), Image::IMAGE_FORMAT_DXT3},
                {fourCC("DXT5"), Image::IMAGE_FORMAT_DXT5},
                {fourCC("ATI1"), Image::IMAGE_FORMAT_ATI1},
                {fourCC("ATI2"), Image::IMAGE_FORMAT_ATI2},
            },
 dxgis[] = {
     {61, Image::IMAGE_FORMAT_R8},      {49, Image::IMAGE_FORMAT_RG8},      {fourCC("RGB8"), Image::IMAGE_FORMAT_RGB8},
     {28, Image::IMAGE_FORMAT_RGBA8},   {56, Image::IMAGE_FORMAT_R16},      {35, Image::IMAGE_FORMAT_RG16},
     {11, Image::IMAGE_FORMAT_RGBA16},  {54, Image::IMAGE_FORMAT_R16F},     {34, Image::IMAGE_FORMAT_RG16F},
     {10, Image::IMAGE_FORMAT_RGBA16F}, {41, Image::IMAGE_FORMAT_R32F},     {16, Image::IMAGE_FORMAT_RG32F},
     {2, Image::IMAGE_FORMAT_RGBA32F},  {85, Image::IMAGE_FORMAT_RGB565},   {86, Image::IMAGE_FORMAT_RGB5A1},
     {24, Image::IMAGE_FORMAT_RGB10A2}, {26, Image::IMAGE_FORMAT_RG11B10F}, {71, Image::IMAGE_FORMAT_DXT1},
     {74, Image::IMAGE_FORMAT_DXT3},    {77, Image::IMAGE_FORMAT_DXT5},     {80, Image::IMAGE_FORMAT_ATI1},
     {83, Image::IMAGE_FORMAT_ATI2},
 };
    for (int dx10 = 0; dx10 < 2; dx10++) {
        // Both arrays are copied into vectors because they differ in length, and the conditional
        // needs one common type.
        for (const auto &c : dx10 ? std::vector(std::begin(dxgis), std::end(dxgis))
                                  : std::vector(std::begin(fourccs), std::end(fourccs))) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << (dx10 ? " DXGI" : " FourCC"));
            Image shape;
            // Used just to learn the payload size. 8x4 is two 4x4 blocks, so the same size suits
            // the block formats and the plain ones.
            ASSERT_TRUE(shape.create2D(8, 4, c.format, 1, 0, 0));
            // Seeding with the code gives the formats different bytes, so a file left over from
            // the previous round would not pass.
            Bytes payload = pattern(size_t(shape.getSize()), c.code);
            // A DX10 2D texture without the cube flag is an array, also of one layer.
            std::string name =
                write(dx10 ? DdsFile::withDXGI(8, 4, c.code, 1, payload) : DdsFile::withFourCC(8, 4, c.code, payload));
            Image image;
            ASSERT_EQ(load(image, name), 1);
            EXPECT_EQ(image.getFormat(), c.format);
            EXPECT_EQ(image.getType(), dx10 ? Image::IMAGE_2D_ARRAY : Image::IMAGE_2D);
            EXPECT_EQ(image.getNumLayers(), 1);
            EXPECT_EQ(all(image), payload);
        }
    }
}

TEST_F(DdsReaderTest, FlagsDecideDepthAndLevelsAndCapsTheType) {
    // flags is added to the header's own flags, while the counts are written whether or not their
    // flag is set. That is how the rows show that a count without its flag is ignored. layers of 0
    // selects the legacy header, and other values the DX10 one.
    struct Case {
        const char *what;
        uint32_t flags, depth, mipmaps, caps2, misc, layers;
        int type, expectDepth, expectLevels, expectLayers;
    } cases[] = {
        {"mip count without its flag", 0, 1, 5, 0, 0, 0, Image::IMAGE_2D, 1, 1, 1},
        {"mip count with its flag", 0x20000, 1, 3, 0, 0, 0, Image::IMAGE_2D, 1, 3, 1},
        {"mip count 0 reads as 1", 0x20000, 1, 0, 0, 0, 0, Image::IMAGE_2D, 1, 1, 1},
        {"depth without its flag", 0, 4, 1, 0x200000, 0, 0, Image::IMAGE_3D, 1, 1, 1},
        {"depth with its flag", 0x800000, 2, 1, 0x200000, 0, 0, Image::IMAGE_3D, 2, 1, 1},
        {"depth 0 reads as 1", 0x800000, 0, 1, 0x200000, 0, 0, Image::IMAGE_3D, 1, 1, 1},
        {"cube", 0x20000, 1, 2, 0xFE00, 0, 0, Image::IMAGE_CUBE, 1, 2, 1},
        {"volume before cube", 0x800000, 2, 1, 0x200200, 0, 0, Image::IMAGE_3D, 2, 1, 1},
        {"cube array", 0, 1, 1, 0, 4, 2, Image::IMAGE_CUBE_ARRAY, 1, 1, 2},
        {"2D array", 0, 1, 1, 0, 0, 3, Image::IMAGE_2D_ARRAY, 1, 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DdsFile dds =
            c.layers ? DdsFile::withDXGI(4, 4, 61, c.layers, {}) : DdsFile::legacy(4, 4, 8, 0xFF, 0, 0, 0, {});
        // Added with |= because the header already carries the flags its builder set.
        dds.header.flags |= c.flags;
        dds.header.depth = c.depth;
        dds.header.mipmaps = c.mipmaps;
        dds.header.caps2 = c.caps2;
        dds.dx10.misc_flag = c.misc;
        // Built from the expected values purely to measure the payload. Two cube levels come to 6
        // * (16 + 4) = 120 bytes, and two cube array layers to 2 * 6 * 16 = 192.
        Image shape;
        if (c.type == Image::IMAGE_3D)
            shape.create3D(4, 4, c.expectDepth, 0, c.expectLevels, 0, 0);
        else if (c.type == Image::IMAGE_CUBE)
            shape.createCube(4, 4, 0, c.expectLevels, 0, 0);
        else if (c.type == Image::IMAGE_CUBE_ARRAY)
            shape.createCubeArray(4, 4, c.expectLayers, 0, 1, 0, 0);
        else
            shape.create2DArray(4, 4, c.expectLayers, 0, c.expectLevels, 0, 0);
        // Filled last, since the size depends on the expected shape. A loader that read another
        // number of levels or layers would then not match the bytes.
        dds.payload = pattern(size_t(shape.getSize()), 3);
        std::string name = write(dds);
        Image image;
        ASSERT_EQ(load(image, name), 1);
        EXPECT_EQ(image.getType(), c.type);
        EXPECT_EQ(image.getDepth(), c.expectDepth);
        EXPECT_EQ(image.getNumMipmaps(), c.expectLevels);
        EXPECT_EQ(image.getNumLayers(), c.expectLayers);
        EXPECT_EQ(all(image), dds.payload);

        Image shapeOnly;
        ASSERT_EQ(info(shapeOnly, name), 1);
        EXPECT_EQ(shapeOnly.getType(), c.type);
        EXPECT_EQ(shapeOnly.getNumMipmaps(), c.expectLevels);
        // info must report the same shape as load but keep no pixels.
        EXPECT_FALSE(shapeOnly.isLoaded());
    }
}

TEST_F(DdsReaderTest, RefusedHeadersAndShortFiles) {
    const std::string unexpected =
        "ImageLoaderDDS::load(): unexpected end of \"%s\" file\n"
        "ImageLoaderDDS::load(): can't load \"%s\" file\n";
    const std::string bad =
        "ImageLoaderDDS::read_header(): bad header\nImageLoaderDDS::load(): can't load \"%s\" file\n";
    // Eight one-byte pixels. The lambdas below change a copy of it, so the cases do not affect one
    // another.
    DdsFile plain = DdsFile::legacy(4, 2, 8, 0xFF, 0, 0, 0, Bytes(8, 1));
    struct Case {
        const char *what;
        DdsFile file;
        std::string errors;
        // Taken off the finished file. Removing 1 byte shortens the pixels, 100 bytes reach into
        // the 128-byte header, and 4 bytes leave the 20-byte DX10 header incomplete.
        size_t cut = 0;  // bytes removed from the end
    } cases[] = {
        {"wrong magic",
         [&] {
             DdsFile f = plain;
             // The value is repeated in the expected message, so the loader must report what it
             // read.
             f.header.magic = 0x12345678;
             return f;
         }(),
         "ImageLoaderDDS::read_header(): wrong magic 0x12345678\nImageLoaderDDS::load(): can't load \"%s\" file\n"},
        {"3D resource",
         [&] {
             DdsFile f = DdsFile::withDXGI(4, 2, 61, 1, Bytes(8, 1));
             f.dx10.dimension = 4;
             return f;
         }(),
         "ImageLoaderDDS::read_header(): unsupported resource dimension 4\n"
         "ImageLoaderDDS::load(): can't load \"%s\" file\n"},
        {"unknown DXGI", DdsFile::withDXGI(4, 2, 99, 1, Bytes(8, 1)),
         "ImageLoaderDDS::read_header(): unsupported format 99\nImageLoaderDDS::load(): can't load \"%s\" file\n"},
        {"unknown FourCC", DdsFile::withFourCC(4, 2, 50, Bytes(8, 1)),
         "ImageLoaderDDS::read_header(): unsupported format\ndwFlags 4\ndwFourCC 50\ndwRGBBitCount 0\n"
         "dwRBitMask 0x00000000\ndwGBitMask 0x00000000\ndwBBitMask 0x00000000\ndwABitMask 0x00000000\n"
         "ImageLoaderDDS::load(): can't load \"%s\" file\n"},
        {"masks of no rule", DdsFile::legacy(4, 2, 32, 0xFF, 0xFF00, 0xFF0000, 0x12, Bytes(32, 1)),
         "ImageLoaderDDS::read_header(): unsupported format\ndwFlags 64\ndwFourCC 0\ndwRGBBitCount 32\n"
         "dwRBitMask 0x000000ff\ndwGBitMask 0x0000ff00\ndwBBitMask 0x00ff0000\ndwABitMask 0x00000012\n"
         "ImageLoaderDDS::load(): can't load \"%s\" file\n"},
        {"width 0",
         [&] {
             DdsFile f = plain;
             f.header.width = 0;
             return f;
         }(),
         bad},
        {"33 levels",
         [&] {
             DdsFile f = plain;
             // A 4x2 image has three levels down to 1x1, so 33 is far out of range.
             f.mipmaps(33);
             return f;
         }(),
         bad},
        {"negative depth",
         [&] {
             DdsFile f = plain;
             f.header.flags |= 0x800000;
             f.header.caps2 = 0x200000;
             // The top bit makes this negative when read as a signed int. The depth flag and the
             // volume bit are set as well, as otherwise the depth would be ignored.
             f.header.depth = 0x80000000u;
             return f;
         }(),
         bad},
        {"array of no layers", DdsFile::withDXGI(4, 2, 61, 0, Bytes(8, 1)), bad},
        {"block past the limit", DdsFile::legacy(40000, 40000, 32, 0xFF, 0xFF00, 0xFF0000, 0, Bytes(8, 1)), bad},
        {"block past the file", DdsFile::legacy(400, 400, 32, 0xFF, 0xFF00, 0xFF0000, 0, Bytes(8, 1)), unexpected},
        {"cut pixels", plain, unexpected, 1},
        {"cut header", plain, unexpected, 100},
        {"cut DX10 header", DdsFile::withDXGI(4, 2, 61, 1, {}), unexpected, 4},
    };
    // Separates two of the cases. 40000 * 40000 * 4 is 6.4 billion bytes, above this limit, and
    // gives a bad header. 400 * 400 * 4 is 640000 bytes, below it, and fails because the file
    // holds just 8.
    Orvanel::ImageReadLimit::setDecodedSize(int64_t(1) << 30);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.file.bytes();
        // Shortened before writing, so the file really ends early while its header still promises
        // the full size.
        bytes.resize(bytes.size() - c.cut);
        std::string name = path("bad.dds");
        writeBytes(name, bytes);
        Image image;
        int result;
        std::string errors;
        CAPTURE_ERRORS(load(image, name), result, errors);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors, expand(c.errors, name));
        EXPECT_FALSE(image.isLoaded());
    }
    // A missing file gives a single line that names the function called, so load and info are
    // checked separately.
    Image image;
    int result;
    std::string errors;
    CAPTURE_ERRORS(load(image, path("none.dds")), result, errors);
    EXPECT_EQ(errors, "ImageLoaderDDS::load(): can't open \"" + path("none.dds") + "\" file\n");
    CAPTURE_ERRORS(info(image, path("none.dds")), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderDDS::info(): can't open \"" + path("none.dds") + "\" file\n");
}

// A packed file as our texture tools write it: the record behind a header
// of the real shape, its pitch the record's size.
DdsFile packedFile(const char *fourcc, uint32_t width, uint32_t height, uint32_t levels, int32_t index,
                   const Bytes &pixels, bool lz4) {
    // Large enough for the worst case of either packer, so one buffer serves both.
    Bytes packed(std::max(Orvanel::zlibCompressBound(pixels.size()), Orvanel::lz4CompressBound(pixels.size())));
    // Goes in as the capacity of the buffer and comes back as the number of bytes written, which
    // the resize below relies on.
    size_t packedSize = packed.size();
    if (lz4)
        Orvanel::lz4Compress(packed.data(), &packedSize, pixels.data(), pixels.size(), true);
    else
        Orvanel::zlibCompress(packed.data(), &packedSize, pixels.data(), pixels.size(), true);
    packed.resize(packedSize);
    // The 12-byte record ahead of the packed data holds the format index, the unpacked size and
    // the packed size. For an 8x4 RGBA8 image the second field is 128.
    int32_t record[3] = {index, int32_t(pixels.size()), int32_t(packed.size())};
    Bytes payload(reinterpret_cast<uint8_t *>(record), reinterpret_cast<uint8_t *>(record) + 12);
    payload.insert(payload.end(), packed.begin(), packed.end());
    DdsFile f = DdsFile::withFourCC(width, height, fourCC(fourcc), payload);
    // A single level needs no count in the header.
    if (levels > 1) f.mipmaps(levels);
    // Covers the record plus the packed bytes. The cases below change this field to break the
    // agreement between header, record and file.
    f.header.pitch = uint32_t(payload.size());
    return f;
}

TEST_F(DdsReaderTest, PackedPayloads) {
    const std::string warning =
        "ImageLoaderDDS::load(): \"%s\". Use 'texture' file format instead of 'dds' for "
        "compressed images (ZLC1, ZLC2, LZ4). If you're using such a compressed dds source "
        "file, try reimporting it in the Editor with the 'unchanged' option disabled.\n";
    Bytes rgba = pattern(8 * 4 * 4, 5);
    // Also 128 bytes, like the RGBA8 pixels above: 16 blocks of 8 bytes.
    Bytes dxt1 = pattern(16 * 16 / 2, 6);
    // Index 20 appears twice, and the unpacked size decides which numbering applies. 128 bytes for
    // 16x16 fit DXT1, and 64 bytes for 4x4 fit RG11B10F at 4 bytes a pixel. Index 2 with 128 bytes
    // for 8x4 fits neither, as RGB8 would need 96, and is refused.
    struct Case {
        const char *what;
        DdsFile file;
        int format;  // -1: refused
        Bytes pixels;
        std::string errors;
    } cases[] = {
        {"zlib", packedFile("ZLC1", 8, 4, 1, Image::IMAGE_FORMAT_RGBA8, rgba, false), Image::IMAGE_FORMAT_RGBA8, rgba,
         warning},
        {"zlib, high", packedFile("ZLC2", 8, 4, 1, Image::IMAGE_FORMAT_RGBA8, rgba, false), Image::IMAGE_FORMAT_RGBA8,
         rgba, warning},
        {"LZ4", packedFile("LZ40", 8, 4, 1, Image::IMAGE_FORMAT_RGBA8, rgba, true), Image::IMAGE_FORMAT_RGBA8, rgba,
         warning},
        {"old numbering", packedFile("ZLC1", 16, 16, 1, 20, dxt1, false), Image::IMAGE_FORMAT_DXT1, dxt1, warning},
        {"new numbering of the same index", packedFile("LZ40", 4, 4, 1, 20, pattern(64, 1), true),
         Image::IMAGE_FORMAT_RG11B10F, pattern(64, 1), warning},
        {"bad index",
         packedFile("ZLC1", 8, 4, 1, 40, rgba, false),
         -1,
         {},
         warning + "ImageLoaderDDS::load(): unsupported format index '40' in \"%s\" file.\n"
                   "ImageLoaderDDS::load(): can't load \"%s\" file\n"},
        {"size of no numbering",
         packedFile("ZLC1", 8, 4, 1, Image::IMAGE_FORMAT_RGB8, rgba, false),
         -1,
         {},
         warning + "ImageLoaderDDS::load(): unsupported format index '2' in \"%s\" file.\n"
                   "ImageLoaderDDS::load(): can't load \"%s\" file\n"},
        {"packed bytes past the pitch",
         [&] {
             DdsFile f = packedFile("ZLC1", 8, 4, 1, 3, rgba, false);
             // Pitch and payload shrink together, so the file still holds as much as the header
             // asks for. The record alone is now wrong, claiming one packed byte more than is
             // left.
             f.header.pitch -= 1;
             f.payload.pop_back();
             return f;
         }(),
         -1,
         {},
         warning + "ImageLoaderDDS::load(): unsupported format index '3' in \"%s\" file.\n"
                   "ImageLoaderDDS::load(): can't load \"%s\" file\n"},
        {"pitch below the record",
         [&] {
             DdsFile f = packedFile("ZLC1", 8, 4, 1, 3, rgba, false);
             // One byte less than the record needs, so the header is refused before the packed
             // data warning appears.
             f.header.pitch = 11;
             return f;
         }(),
         -1,
         {},
         "ImageLoaderDDS::read_header(): bad header\nImageLoaderDDS::load(): can't load \"%s\" file\n"},
        {"pitch past the file",
         [&] {
             DdsFile f = packedFile("ZLC1", 8, 4, 1, 3, rgba, false);
             // Asks for one byte more than the file holds, which is reported as an early end and
             // not as a bad record.
             f.header.pitch += 1;
             return f;
         }(),
         -1,
         {},
         "ImageLoaderDDS::load(): unexpected end of \"%s\" file\nImageLoaderDDS::load(): can't load \"%s\" file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = write(c.file);
        Image image;
        int result;
        std::string errors;
        CAPTURE_ERRORS(load(image, name), result, errors);
        EXPECT_EQ(errors, expand(c.errors, name));
        // A format of -1 marks the refused cases; those stop after the message and the unloaded
        // image are checked.
        EXPECT_EQ(result, c.format >= 0 ? 1 : 0);
        if (c.format < 0) {
            EXPECT_FALSE(image.isLoaded());
            continue;
        }
        EXPECT_EQ(image.getFormat(), c.format);
        EXPECT_EQ(all(image), c.pixels);
        // The real format is known only after unpacking: info loads.
        Image shape;
        // The errors from this call are captured but not compared, since the load above has
        // already checked the warning.
        CAPTURE_ERRORS(info(shape, name), result, errors);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(shape.getFormat(), c.format);
        EXPECT_TRUE(shape.isLoaded());
    }

    // A damaged payload: the unpacker's message; the record stays.
    DdsFile damaged = packedFile("ZLC1", 8, 4, 1, 3, rgba, false);
    // Starting at 14 leaves the 12-byte record and the first two packed bytes intact, so the sizes
    // still agree and the failure comes from the unpacker.
    for (size_t i = 14; i < damaged.payload.size(); i++) damaged.payload[i] ^= 0x5A;
    std::string name = write(damaged);
    Image image;
    int result;
    std::string errors;
    CAPTURE_ERRORS(load(image, name), result, errors);
    EXPECT_EQ(result, 0);
    // The packed size in the message is the payload without its 12-byte record, and 128 is the
    // unpacked size the record promised.
    EXPECT_EQ(errors, expand(warning + "Compress()::zlibDecompress(): can't decompress " +
                                 std::to_string(damaged.payload.size() - 12) +
                                 " bytes into 128 bytes buffer\n"
                                 "Image::decompress(): can't decompress 8x4 unknown image\n"
                                 "ImageLoaderDDS::load(): can't load \"%s\" file\n",
                             name));
    // Unlike the refusals above, this failure leaves the image with its packed format.
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_PACKED_ZLC1);
}

TEST_F(DdsReaderTest, LoadsFromAFirstMipLevel) {
    // A legacy BGRA file of 5 levels, so the kept levels are rearranged too.
    Image source;
    ASSERT_TRUE(source.create2D(16, 16, Image::IMAGE_FORMAT_RGBA8, 5));
    fillPattern(source, 11);
    Bytes stored = all(source);
    // The file stores blue first, so red and blue trade places while source keeps the order
    // expected after loading.
    for (size_t i = 0; i < stored.size(); i += 4) std::swap(stored[i], stored[i + 2]);
    DdsFile dds = DdsFile::legacy(16, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, stored);
    dds.mipmaps(5);
    std::string name = write(dds);

    // Level 4 is the last one, 1x1. A negative first level counts as 0 and keeps the whole chain.
    for (int first : {2, 0, -3, 4}) {
        SCOPED_TRACE(first);
        int kept = std::max(first, 0);
        Image image;
        ASSERT_EQ(loadFrom(image, name, first), 1);
        EXPECT_EQ(image.getNumMipmaps(), 5 - kept);
        EXPECT_EQ(image.getWidth(), 16 >> kept);
        // The levels lie one after another, so the loaded block must equal the tail of source from
        // the first kept level on. For first = 2 that is 4x4, 2x2 and 1x1.
        EXPECT_EQ(all(image), Bytes(source.getMipData(kept), source.getMipData(kept) + image.getSize()));
    }
    Image image;
    int result;
    std::string errors;
    // One past the last level is an error and is not pulled back to 4, unlike the negative value
    // above.
    CAPTURE_ERRORS(loadFrom(image, name, 5), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderDDS::load(): can't load mipmaps in \"" + name +
                          "\" file. invalid arguments min_mip=5 max_mip=4, but max mip is 4\n");

    // Every layer of an array keeps its own levels.
    Image layered;
    // A layer has 64 + 16 + 4 + 1 = 85 pixels, or 170 bytes. Without its first level 42 bytes
    // remain, so the three layers load as 126 bytes.
    ASSERT_TRUE(layered.create2DArray(8, 8, 3, Image::IMAGE_FORMAT_R16, 4));
    fillPattern(layered, 12);
    // The file stores a layer's levels together before the next layer begins, so the loader has to
    // skip the first level once per layer and not just at the start.
    std::string arrayName = write(DdsFile::withDXGI(8, 8, 56, 3, all(layered)).mipmaps(4), "array.dds");
    ASSERT_EQ(loadFrom(image, arrayName, 1), 1);
    EXPECT_EQ(image.getType(), Image::IMAGE_2D_ARRAY);
    EXPECT_EQ(image.getNumLayers(), 3);
    EXPECT_EQ(image.getNumMipmaps(), 3);
    // Dividing the total by 3 gives one layer's share, as the layers are equally large. Level 0 of
    // the result must match level 1 of the source.
    for (int layer = 0; layer < 3; layer++)
        EXPECT_EQ(Bytes(image.getLayerMipData(layer, 0), image.getLayerMipData(layer, 0) + image.getSize() / 3),
                  Bytes(layered.getLayerMipData(layer, 1), layered.getLayerMipData(layer, 1) + image.getSize() / 3));

    // Cut inside the last layer.
    Bytes cut = readBytes(arrayName);
    // The missing byte belongs to the smallest level of the third layer, so the earlier layers can
    // still be read before the failure shows.
    cut.pop_back();
    writeBytes(arrayName, cut);
    CAPTURE_ERRORS(loadFrom(image, arrayName, 1), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, expand("ImageLoaderDDS::load(): unexpected end of \"%s\" file\n"
                             "ImageLoaderDDS::load(): can't load \"%s\" file\n",
                             arrayName));
    // The image held the array from the successful load above, so a failed load must also drop the
    // old contents.
    EXPECT_FALSE(image.isLoaded());

    const std::string refused =
        "ImageLoaderDDS::load(): can't load \"%s\". skip mipmaps is not supported yet for 3d, "
        "volume or cube textures\n";
    // Six faces of 16 bytes make 96. The volume below needs just 16, since without the depth flag
    // its depth is 1.
    DdsFile cube = DdsFile::legacy(4, 4, 8, 0xFF, 0, 0, 0, Bytes(96, 0));
    cube.header.caps2 = 0xFE00;
    DdsFile volume = DdsFile::legacy(4, 4, 8, 0xFF, 0, 0, 0, Bytes(16, 0));
    volume.header.caps2 = 0x200000;
    DdsFile cubeArray = DdsFile::withDXGI(4, 4, 61, 1, Bytes(96, 0));
    cubeArray.dx10.misc_flag = 4;
    for (const DdsFile *file : {&cube, &volume, &cubeArray}) {
        std::string refusedName = write(*file, "refused.dds");
        // Starting at level 0 skips nothing, yet the request is still refused because of the type.
        CAPTURE_ERRORS(loadFrom(image, refusedName, 0), result, errors);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors, expand(refused, refusedName));
    }
}

TEST_F(DdsReaderTest, PackedFilesFromAFirstMipLevel) {
    Image source;
    ASSERT_TRUE(source.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8, 4));
    fillPattern(source, 13);
    // All four levels are packed as one payload, so the loader has to unpack everything before it
    // can drop the first two.
    std::string name = write(packedFile("LZ40", 8, 8, 4, Image::IMAGE_FORMAT_RGBA8, all(source), true));
    Image image;
    int result;
    std::string errors;
    CAPTURE_ERRORS(loadFrom(image, name, 2), result, errors);
    // Looks for a part of the warning, as its full text is checked with the packed payloads above.
    EXPECT_NE(errors.find("Use 'texture' file format"), std::string::npos);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(image.getType(), Image::IMAGE_2D);
    EXPECT_EQ(image.getNumMipmaps(), 2);
    EXPECT_EQ(image.getWidth(), 2);
    // Levels 2 and 3 are 2x2 and 1x1, five pixels or 20 bytes.
    EXPECT_EQ(all(image), Bytes(source.getMipData(2), source.getMipData(2) + image.getSize()));

    // Block data comes back decoded.
    Image blocks;
    // Two levels of DXT1 take 32 + 8 = 40 bytes, which is the unpacked size the loader sees with
    // this index.
    ASSERT_TRUE(blocks.create2D(8, 8, Image::IMAGE_FORMAT_DXT1, 2));
    fillPattern(blocks, 14);
    name = write(packedFile("ZLC1", 8, 8, 2, Image::IMAGE_FORMAT_DXT1, all(blocks), false));
    CAPTURE_ERRORS(loadFrom(image, name, 1), result, errors);
    ASSERT_EQ(result, 1);
    // The source is decoded only after its block data went into the file. It then serves as the
    // reference for both the format and the pixels.
    ASSERT_TRUE(blocks.decompress());
    EXPECT_EQ(image.getFormat(), blocks.getFormat());
    EXPECT_EQ(image.getWidth(), 4);
    // The loaded image starts at the 4x4 level, so it is compared with the decoded source from
    // level 1 on.
    EXPECT_EQ(all(image), Bytes(blocks.getMipData(1), blocks.getMipData(1) + image.getSize()));
}

}  // namespace

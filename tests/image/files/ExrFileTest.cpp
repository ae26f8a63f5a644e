// EXR files: a test-side writer of uncompressed scanline files (half, float,
// unsigned-int, named and unnamed channels, mixed types), our writer's files
// round trip bit for bit and read right in exrheader and ImageMagick, and the
// tiled and multipart files of OpenEXR's tools are refused.
#include <cstring>
#include <functional>

#include "ImageFileTestSupport.h"
#include "image/files/ImageLoaderExr.h"

namespace {

// These numbers go into the file as each channel's type field, so they must stay the ones EXR
// defines.
constexpr int UINT = 0, HALF = 1, FLOAT = 2;

struct ExrChannel {
    std::string name;
    int type;
};

void put(Bytes &out, const void *data, size_t size) {
    const auto *bytes = static_cast<const uint8_t *>(data);
    out.insert(out.end(), bytes, bytes + size);
}
// Appends a value in the machine's own byte order; EXR is little-endian, so the test files come
// out right on a little-endian machine. T decides how many bytes are written.
template <typename T>
void put(Bytes &out, T value) {
    put(out, &value, sizeof(T));
}
// One header entry: name and type, each with its zero byte, then the value's length as 32 bits and
// the value itself. The length covers the value alone.
void attribute(Bytes &out, const char *name, const char *type, const Bytes &value) {
    put(out, name, strlen(name) + 1);
    put(out, type, strlen(type) + 1);
    put<int32_t>(out, int32_t(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

int elementSize(int type) {
    return type == HALF ? 2 : 4;
}

// A scanline file of one line per block, its blocks stored uncompressed
// whatever compression it names; values[c][i] holds channel c's element i
// (its low 16 bits for half channels).
Bytes makeExr(int width, int height, const std::vector<ExrChannel> &channels,
              const std::vector<std::vector<uint32_t>> &values, uint8_t compression = 0) {
    // The magic number is in bytes 0 to 3, version 2 in byte 4, then come flags, all clear for a
    // single-part scanline file. RefusedFiles alters bytes 0, 4 and 5 of a saved file.
    Bytes out = {0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
    Bytes list;
    for (const ExrChannel &c : channels) {
        // Channels are written in the order given, and EXR wants them sorted by name, so callers
        // list them that way.
        put(list, c.name.c_str(), c.name.size() + 1);
        put<int32_t>(list, c.type);
        put<uint32_t>(list, 0);
        // Sampling steps of 1 in x and y: every pixel has a value in every channel, which the
        // lineSize sum below counts on.
        put<int32_t>(list, 1);
        put<int32_t>(list, 1);
    }
    list.push_back(0);
    attribute(out, "channels", "chlist", list);
    attribute(out, "compression", "compression", {compression});
    Bytes box;
    // Both corners are inclusive: width 7 and height 5 give 0, 0, 6, 4.
    for (int32_t v : {0, 0, width - 1, height - 1}) put(box, v);
    attribute(out, "dataWindow", "box2i", box);
    attribute(out, "displayWindow", "box2i", box);
    attribute(out, "lineOrder", "lineOrder", {0});
    Bytes one;
    put(one, 1.0f);
    attribute(out, "pixelAspectRatio", "float", one);
    Bytes center;
    put(center, 0.0f);
    put(center, 0.0f);
    attribute(out, "screenWindowCenter", "v2f", center);
    attribute(out, "screenWindowWidth", "float", one);
    // An empty attribute name ends the header; the offset table starts at the next byte.
    out.push_back(0);
    size_t lineSize = 0;
    for (const ExrChannel &c : channels) lineSize += size_t(width) * elementSize(c.type);
    size_t first = out.size() + size_t(height) * 8;
    // Each block is a 4-byte line number, a 4-byte length and the line. With 40 pixels of two half
    // channels the line is 160 bytes, so the offsets grow by 168, the figure RefusedFiles works
    // with.
    for (int y = 0; y < height; y++) put<uint64_t>(out, first + size_t(y) * (8 + lineSize));
    for (int y = 0; y < height; y++) {
        put<int32_t>(out, y);
        put<int32_t>(out, int32_t(lineSize));
        // Within a line the channels follow one another whole, not interleaved by pixel. Copying
        // the first 2 bytes of a uint32_t for a half takes its low 16 bits on a little-endian
        // machine.
        for (size_t c = 0; c < channels.size(); c++)
            for (int x = 0; x < width; x++) put(out, &values[c][size_t(y) * width + x], size_t(elementSize(channels[c].type)));
    }
    return out;
}

// The seed runs on from plane to plane, so the planes differ, and the same arguments give the same
// values on each run.
std::vector<std::vector<uint32_t>> randomPlanes(size_t channels, size_t count, int type, uint32_t seed) {
    std::vector<std::vector<uint32_t>> planes(channels, std::vector<uint32_t>(count));
    for (auto &plane : planes)
        for (auto &v : plane) {
            // For UINT, seed >> 12 leaves 20 bits, up to 1048575, so values above 65535 can occur
            // for the saturating rows of ChannelsMapByName.
            seed = seed * 1664525u + 1013904223u;
            // Finite values: half exponents below 31, floats below 255.
            v = type == HALF ? (seed >> 16) & 0xBBFF : type == FLOAT ? seed & 0xBFFFFFFF : seed >> 12;
        }
    return planes;
}

class ExrFileTest : public ImageFileTest {};

TEST_F(ExrFileTest, ChannelsMapByName) {
    const int width = 7, height = 5;
    const size_t count = width * height;
    const struct {
        std::vector<ExrChannel> channels;
        int format;
        std::vector<int> target;  // image channel of each file channel
        // Unsigned file values of 32 bits go into a 16-bit image; with this set, larger ones must
        // stop at 65535 and not lose their high bits.
        bool saturate;
    } table[] = {
        {{{"A", HALF}, {"B", HALF}, {"G", HALF}, {"R", HALF}}, Image::IMAGE_FORMAT_RGBA16F, {3, 2, 1, 0}, false},
        {{{"B", FLOAT}, {"G", FLOAT}, {"R", FLOAT}}, Image::IMAGE_FORMAT_RGB32F, {2, 1, 0}, false},
        {{{"X", FLOAT}, {"Y", FLOAT}, {"Z", FLOAT}}, Image::IMAGE_FORMAT_RGB32F, {0, 1, 2}, false},
        {{{"Y", HALF}}, Image::IMAGE_FORMAT_R16F, {0}, false},
        {{{"Y", FLOAT}}, Image::IMAGE_FORMAT_R32F, {0}, false},
        {{{"g", HALF}, {"r", HALF}}, Image::IMAGE_FORMAT_RG16F, {1, 0}, false},
        // A has no place in a two-channel image: the file's order is kept.
        {{{"A", UINT}, {"R", UINT}}, Image::IMAGE_FORMAT_RG16, {0, 1}, true},
        {{{"B", UINT}, {"G", UINT}, {"R", UINT}}, Image::IMAGE_FORMAT_RGB16, {2, 1, 0}, true},
    };
    for (const auto &row : table) {
        auto planes = randomPlanes(row.channels.size(), count, row.channels[0].type, uint32_t(row.format));
        std::string name = path("m.exr");
        writeBytes(name, makeExr(width, height, row.channels, planes));
        Image image;
        ASSERT_EQ(ImageLoaderExr::load(image, name.c_str()), 1) << row.channels[0].name;
        EXPECT_EQ(image.getFormat(), row.format);
        EXPECT_EQ(image.getWidth(), width);
        EXPECT_EQ(image.getHeight(), height);
        // The image holds its channels side by side per pixel. In the first row file channel 0 is
        // A with target 3, so its element i lands at i * 4 + 3.
        std::vector<uint32_t> want(count * row.channels.size());
        for (size_t c = 0; c < row.channels.size(); c++)
            for (size_t i = 0; i < count; i++)
                want[i * row.channels.size() + row.target[c]] = row.saturate ? std::min<uint32_t>(planes[c][i], 65535) : planes[c][i];
        EXPECT_EQ(elements(image), want) << Image::getFormatName(row.format);
    }
}

TEST_F(ExrFileTest, SavedFilesRoundTripAndOtherReadersAgree) {
    // Steps through the formats by enum value, so it counts on the 16-bit, half and float ones
    // standing together.
    for (int format = Image::IMAGE_FORMAT_R16; format <= Image::IMAGE_FORMAT_RGBA32F; format++) {
        Image image;
        // Two layers and two mipmaps, but the file takes just the first layer's level 0: the
        // picture read back is plain 2D and is compared with the first getSize(0) bytes.
        image.create2DArray(13, 6, 2, format, 2);
        fillPattern(image, uint32_t(format));
        // Keep half and float values finite so that no reader could differ.
        if (Image::isHalfFormat(format))
            for (int64_t i = 1; i < image.getSize(); i += 2) image.data[i] &= 0xBB;
        // Byte 3 of each float is its highest. Clearing bit 6 there clears the top exponent bit,
        // so the exponent stays at 127 or below.
        if (Image::isFloatFormat(format))
            for (int64_t i = 3; i < image.getSize(); i += 4) image.data[i] &= 0xBF;
        std::string name = path("s.exr");
        ASSERT_EQ(ImageLoaderExr::save(image, name.c_str()), 1);
        Image back;
        ASSERT_EQ(ImageLoaderExr::load(back, name.c_str()), 1);
        EXPECT_EQ(back.getFormat(), format);
        EXPECT_EQ(back.getType(), Image::IMAGE_2D);
        EXPECT_EQ(level0(back), Bytes(image.data, image.data + back.getSize(0))) << Image::getFormatName(format);
        std::string header = runOk("/usr/bin/exrheader " + name);
        int channels = Image::getFormatChannels(format);
        const char *names[4][4] = {{"A"}, {"G", "R"}, {"B", "G", "R"}, {"A", "B", "G", "R"}};
        // EXR has no 16-bit integer type, so 16-bit images are written as 32-bit channels and must
        // still come back as 16-bit, which the format check above covers.
        const char *type = Image::isHalfFormat(format) ? "16-bit floating-point" : Image::isFloatFormat(format) ? "32-bit floating-point" : "32-bit unsigned integer";
        for (int c = 0; c < channels; c++)
            EXPECT_NE(header.find(std::string(names[channels - 1][c]) + ", " + type), std::string::npos) << header;
        EXPECT_NE(header.find("compression (type compression): none"), std::string::npos) << header;
        EXPECT_NE(header.find("increasing y"), std::string::npos) << header;
    }
    // ImageMagick reads our half files (their linear values, not re-encoded).
    Image half;
    half.create2D(4, 2, Image::IMAGE_FORMAT_RGBA16F);
    const uint16_t values[4] = {0x3800, 0x3400, 0x3C00, 0x0000};  // 0.5, 0.25, 1, 0
    for (int i = 0; i < 8; i++) memcpy(half.data + i * 8, values, 8);
    ASSERT_EQ(ImageLoaderExr::save(half, path("h.exr").c_str()), 1);
    std::string rgba = runOk("/usr/bin/convert " + path("h.exr") + " -set colorspace sRGB -depth 16 rgba:-");
    ASSERT_EQ(rgba.size(), 8u * 4 * 2);
    const uint16_t want[4] = {32768, 16384, 65535, 0};
    for (int i = 0; i < 32; i++) {
        uint16_t v = uint16_t(uint8_t(rgba[i * 2]) | uint8_t(rgba[i * 2 + 1]) << 8);
        EXPECT_NEAR(v, want[i % 4], 2) << i;
    }
}

TEST_F(ExrFileTest, RefusedFiles) {
    Image image;
    image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA16F);
    fillPattern(image, 3);
    for (int64_t i = 1; i < image.getSize(); i += 2) image.data[i] &= 0xBB;
    ASSERT_EQ(ImageLoaderExr::save(image, path("ours.exr").c_str()), 1);
    runOk("/usr/bin/exrmaketiled " + path("ours.exr") + " " + path("tiled.exr"));
    ASSERT_EQ(ImageLoaderExr::save(image, path("other.exr").c_str()), 1);
    runOk("/usr/bin/exrmultipart -combine -i " + path("ours.exr") + " " + path("ours.exr") + " -o " + path("multi.exr") + " >/dev/null 2>&1");
    Bytes ours = readBytes(path("ours.exr"));
    Bytes badMagic = ours;
    badMagic[0] = 0x77;
    Bytes version3 = ours;
    version3[4] = 3;
    auto planes = randomPlanes(2, 16, HALF, 1);
    planes[1] = randomPlanes(1, 16, FLOAT, 2)[0];
    Bytes mixed = makeExr(4, 4, {{"G", HALF}, {"R", FLOAT}}, planes);
    Bytes five = makeExr(2, 2, {{"A", HALF}, {"B", HALF}, {"C", HALF}, {"D", HALF}, {"E", HALF}},
                         randomPlanes(5, 4, HALF, 3));
    // The list of four one-letter channels alone takes 4 * 18 + 1 = 73 bytes, so a file of 60
    // bytes ends inside the header.
    Bytes cutHeader(ours.begin(), ours.begin() + 60);
    // A line of 8 RGBA half pixels is 64 bytes and its block 72. Cutting 100 removes block 7 and
    // the last 28 bytes of block 6, so block 6 is the first one reported.
    Bytes cutData(ours.begin(), ours.end() - 100);
    writeBytes(path("badmagic.exr"), badMagic);
    writeBytes(path("version3.exr"), version3);
    writeBytes(path("short.exr"), Bytes(ours.begin(), ours.begin() + 5));
    writeBytes(path("mixed.exr"), mixed);
    writeBytes(path("five.exr"), five);
    writeBytes(path("cutheader.exr"), cutHeader);
    writeBytes(path("cutdata.exr"), cutData);
    // The offset table: a block shorter than its line, entries pointing past
    // the end, back into the header, or twice at the same block.
    Bytes two = makeExr(40, 2, {{"G", HALF}, {"R", HALF}}, randomPlanes(2, 80, HALF, 4));
    // Counted back from the end: two blocks of 8 + 160 bytes, and before them the table's two
    // 8-byte entries.
    size_t offsets = two.size() - 2 * (8 + 160) - 16;
    auto setOffset = [&](Bytes file, int entry, uint64_t offset) {
        memcpy(file.data() + offsets + entry * 8, &offset, 8);
        return file;
    };
    uint64_t second;
    memcpy(&second, two.data() + offsets + 8, 8);
    Bytes shortBlock = two;
    int32_t shortLength = 72;
    memcpy(shortBlock.data() + second + 4, &shortLength, 4);
    // The file ends exactly where the shortened block does, so the block lies inside the file and
    // the fault is its length: 72 where its line needs 160.
    writeBytes(path("shortblock.exr"), Bytes(shortBlock.begin(), shortBlock.begin() + long(second + 8 + 72)));
    // The file's size is the first offset past its data; the 8 in the next case is the first byte
    // after magic and flags, inside the header.
    writeBytes(path("pastend.exr"), setOffset(two, 1, two.size()));
    writeBytes(path("backwards.exr"), setOffset(two, 0, 8));
    writeBytes(path("twice.exr"), setOffset(two, 1, second - 168));
    // A run-length block that decodes short fails inside the library after
    // it made the planes, which must all be freed (the sanitizer build
    // checks). Its first block becomes two bytes: one run of one zero.
    Bytes rle = makeExr(64, 64, {{"A", FLOAT}, {"B", FLOAT}, {"G", FLOAT}, {"R", FLOAT}},
                        std::vector<std::vector<uint32_t>>(4, std::vector<uint32_t>(64 * 64)), 1);
    uint64_t firstBlock;
    memcpy(&firstBlock, rle.data() + rle.size() - 64 * (8 + 64 * 16) - 64 * 8, 8);
    int32_t runLength = 2;
    memcpy(rle.data() + firstBlock + 4, &runLength, 4);
    writeBytes(path("rle.exr"), rle);
    // A file flagged deep whose "tiles" attribute is not 9 bytes: the
    // library asserts on it, so it must be refused before the library parses.
    Bytes deepTiles = ours;
    deepTiles[5] = 0x08;
    Bytes tiles;
    attribute(tiles, "tiles", "tiledesc", Bytes(8, 1));
    // The entry goes right behind the first 8 bytes, ahead of the other attributes. The offsets in
    // the table are not adjusted for the added bytes, which does not matter because the file is
    // refused before they are used.
    deepTiles.insert(deepTiles.begin() + 8, tiles.begin(), tiles.end());
    writeBytes(path("deeptiles.exr"), deepTiles);
    const struct {
        const char *file;
        // The %s stands for the full path. Where the library's own text follows, the message stops
        // at "error: ", so the loop compares just the start of the output.
        std::string message;
    } table[] = {
        {"tiled.exr", "ImageLoaderExr::load(): not-supported tiled EXR file: %s\n"},
        {"multi.exr", "ImageLoaderExr::load(): not-supported multipart EXR file: %s\n"},
        {"badmagic.exr", "ImageLoaderExr::load(): invalid EXR file: %s\n"},
        {"version3.exr", "ImageLoaderExr::load(): invalid EXR file: %s\n"},
        {"short.exr", "ImageLoaderExr::load(): invalid EXR file: %s\n"},
        {"deeptiles.exr", "ImageLoaderExr::load(): invalid EXR file: %s\n"},
        {"mixed.exr", "ImageLoaderExr::load(): not-supported EXR file, different pixel type per channel: %s\n"},
        {"five.exr", "ImageLoaderExr::load(): not-supported EXR file, invalid channel count (5): %s\n"},
        {"cutheader.exr", "ImageLoaderExr::load(): EXR file \"%s\" parsing error: "},
        {"cutdata.exr", "ImageLoaderExr::load(): EXR file \"%s\" loading error: block 6 runs past the end of the file\n"},
        {"shortblock.exr", "ImageLoaderExr::load(): EXR file \"%s\" loading error: block 1 is shorter than its lines need\n"},
        {"pastend.exr", "ImageLoaderExr::load(): EXR file \"%s\" loading error: block 1 is outside the file's block data\n"},
        {"backwards.exr", "ImageLoaderExr::load(): EXR file \"%s\" loading error: block 0 is outside the file's block data\n"},
        {"twice.exr", "ImageLoaderExr::load(): EXR file \"%s\" loading error: block 1 is not for the lines of its place in the table\n"},
        {"rle.exr", "ImageLoaderExr::load(): EXR file \"%s\" loading error: "},
        {"missing.exr", "ImageLoaderExr::load(): can't open \"%s\" file\n"},
    };
    for (const auto &row : table) {
        std::string name = path(row.file);
        std::string message = row.message;
        message.replace(message.find("%s"), 2, name);
        Image loaded;
        loaded.create2D(3, 3, Image::IMAGE_FORMAT_R8);
        int result;
        std::string errors;
        CAPTURE_ERRORS(ImageLoaderExr::load(loaded, name.c_str()), result, errors);
        EXPECT_EQ(result, 0) << row.file;
        EXPECT_EQ(errors.substr(0, message.size()), message) << row.file;
        // A read through ImageLoader clears the image first; the reader called directly must leave
        // it alone when it refuses a file.
        EXPECT_EQ(loaded.getWidth(), 3) << "left untouched: " << row.file;
    }
}

TEST_F(ExrFileTest, SaveRefusals) {
    const struct {
        // Builds the image to refuse. The cube has a format that the writer takes, so its type
        // must be the cause of the refusal.
        std::function<void(Image &)> make;
        const char *message;
    } table[] = {
        {[](Image &i) { i.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8); }, "ImageLoaderExr::save(): format not supported\n"},
        {[](Image &i) { i.createCube(4, 4, Image::IMAGE_FORMAT_RGBA16F); },
         "ImageLoaderExr::save(): Only IMAGE_2D images supported\n"},
    };
    for (const auto &row : table) {
        Image image;
        row.make(image);
        std::string name = path("x.exr");
        int result;
        std::string errors;
        CAPTURE_ERRORS(ImageLoaderExr::save(image, name.c_str()), result, errors);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors, row.message);
        // The checks must come before the file is created.
        EXPECT_FALSE(std::filesystem::exists(name));
    }
}

}  // namespace

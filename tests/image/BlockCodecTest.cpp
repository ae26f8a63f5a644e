// The DXT/ATI block codec: the encoders' fixed choices on known blocks, an
// independent encoder and Pillow's decoder as oracles, decompress and its
// rules, getDecompressBlock's addressing, compress and its refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "image/Image.h"
#include "tests/image/ImageTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Channel weights for the DXT1 encoder, shared by the known blocks and the comparison with the
// Python encoder. The script is given file names and no weights, so a change here has to agree
// with what the script uses.
const Image::ColourWeights WEIGHTS = {30, 59, 11};

using ImageTest::errorsOf;

// Matches the 8 bytes of a DXT1 block: two 565 endpoints and then 16 two-bit indices, texel 0 in
// the lowest bits. The members leave no padding, and reading them with memcpy relies on
// little-endian order.
struct ColourBlock {
    uint16_t c0, c1;
    uint32_t indices;
};

// RGB texels of one 4x4 block, encoded as DXT1.
ColourBlock encodeColours(const std::vector<uint32_t> &rgb) {
    // Each entry is 0xRRGGBB. The shift is 16, 8 and 0 for channels 0, 1 and 2, so red comes first
    // in memory.
    unsigned char texels[16 * 3];
    for (int k = 0; k < 16; k++)
        for (int c = 0; c < 3; c++) texels[3 * k + c] = static_cast<unsigned char>(rgb[k] >> (16 - 8 * c));
    unsigned char block[8];
    // After the texels come the block's width and height, the step between texels in bytes and the
    // step between rows: 3 bytes and 4 * 3 = 12.
    Image::compressBlockDXT1(block, texels, 4, 4, 3, 12, WEIGHTS);
    ColourBlock result;
    memcpy(&result, block, 8);
    return result;
}

// A file that can't be opened reads as an empty string, so callers compare the size before they
// use the bytes.
std::string readFile(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of the statement, so the file is complete before a
// Python process opens it. Failures are not reported here.
void writeFile(const std::string &name, const void *bytes, size_t size) {
    std::ofstream(name, std::ios::binary).write(static_cast<const char *>(bytes), static_cast<std::streamsize>(size));
}

// Gives each oracle test its own temporary directory for the files it exchanges with the Python
// script, and removes the directory with its contents afterwards.
class BlockOracleTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/orvanel-blocks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Stored before the Python check, because TearDown runs even when SetUp fails and then
        // still removes the directory.
        dir = pattern;
        ASSERT_TRUE(fs::exists("/usr/bin/python3")) << "python3 is missing: tools/setup.sh installs it";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    // Runs a command of the reference script and waits for it to end. ORVANEL_TEST_DATA must be
    // set to the test data directory. The result is the status from std::system, where 0 means
    // success.
    int runPython(const std::string &arguments) const {
        std::string command = "/usr/bin/python3 " + std::string(getenv("ORVANEL_TEST_DATA")) +
                              "/image/block_reference.py " + arguments;
        return std::system(command.c_str());
    }
    std::string dir;
};

// A legacy DDS header of one level with the block format's four-character code.
std::string ddsFile(const Image &image) {
    // Formats other than DXT1 and DXT3 fall through to DXT5, so callers pass one of these three.
    const char *code = image.format == Image::IMAGE_FORMAT_DXT1 ? "DXT1"
                       : image.format == Image::IMAGE_FORMAT_DXT3 ? "DXT3"
                                                                  : "DXT5";
    // The header is 31 * 4 = 124 bytes, the size stored in its first field. The four magic bytes
    // are added separately, so header[n] ends up at file offset 4 + 4 * n.
    uint32_t header[31] = {};
    header[0] = 124;
    header[1] = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000;  // caps, height, width, pixel format, linear size
    header[2] = static_cast<uint32_t>(image.height);
    header[3] = static_cast<uint32_t>(image.width);
    header[4] = static_cast<uint32_t>(image.getSize());
    header[18] = 32;   // pixel format size
    header[19] = 0x4;  // four-character code
    // Copies the four characters without the terminating zero.
    memcpy(&header[20], code, 4);
    header[26] = 0x1000;  // texture
    std::string file = "DDS ";
    file.append(reinterpret_cast<const char *>(header), sizeof(header));
    file.append(reinterpret_cast<const char *>(image.data), static_cast<size_t>(image.getSize()));
    return file;
}

}  // namespace

TEST(BlockCodecTest, ColourEncoderKnownBlocks) {
    struct Case {
        const char *name;
        std::vector<uint32_t> rgb;
        ColourBlock expected;
    };
    std::vector<uint32_t> checker(16);
    // Texel 0 is white. The first row has indices 0, 1, 0, 1, which pack from the low bits into
    // 0x44, and the second row gives 0x11, so the four rows together read 0x11441144.
    for (int k = 0; k < 16; k++) checker[k] = ((k / 4 + k % 4) & 1) ? 0x000000 : 0xFFFFFF;
    std::vector<uint32_t> inverted(16);
    for (int k = 0; k < 16; k++) inverted[k] = checker[k] ^ 0xFFFFFF;
    // Flat blocks still get two different endpoints with c0 above c1, which keeps the four-colour
    // mode. White lowers c1 by one green step, 0xFFFF - 0x20 = 0xFFDF, and uses index 0. Black
    // can't go lower, so c0 is raised to 0x0020 and all texels use index 1, giving 0x55555555.
    const Case cases[] = {
        {"white", std::vector<uint32_t>(16, 0xFFFFFF), {0xFFFF, 0xFFDF, 0}},
        {"black", std::vector<uint32_t>(16, 0x000000), {0x0020, 0x0000, 0x55555555}},
        // Index 0 for white texels and 1 for black, whichever texel 0 is.
        {"checkerboard", checker, {0xFFFF, 0x0000, 0x11441144u}},
        {"inverted checkerboard", inverted, {0xFFFF, 0x0000, 0x44114411u}},
    };
    for (const Case &c : cases) {
        ColourBlock block = encodeColours(c.rgb);
        EXPECT_EQ(block.c0, c.expected.c0) << c.name;
        EXPECT_EQ(block.c1, c.expected.c1) << c.name;
        EXPECT_EQ(block.indices, c.expected.indices) << c.name;
    }
}

TEST(BlockCodecTest, InterpolatedEncoderKnownBlocks) {
    struct Case {
        std::vector<unsigned char> values;
        unsigned char endpoint0, endpoint1;
        std::vector<unsigned char> decoded;
    };
    std::vector<unsigned char> twoValues(16);
    // Texels 0, 3, 6 and so on are 0 and the rest 255, so both extremes become endpoints and the
    // block decodes without loss.
    for (int k = 0; k < 16; k++) twoValues[k] = k % 3 ? 255 : 0;
    // The first endpoint has to be the larger one, as otherwise the block would mean the six-value
    // mode. A flat 100 gives 100 and 99, while a flat 0 has nothing below it and gives 1 and 0.
    const Case cases[] = {
        {std::vector<unsigned char>(16, 0), 1, 0, std::vector<unsigned char>(16, 0)},
        {std::vector<unsigned char>(16, 255), 255, 254, std::vector<unsigned char>(16, 255)},
        {std::vector<unsigned char>(16, 100), 100, 99, std::vector<unsigned char>(16, 100)},
        {twoValues, 255, 0, twoValues},
    };
    for (const Case &c : cases) {
        unsigned char block[8];
        Image::compressBlockAlpha8(block, c.values.data(), 4, 4, 1, 4);
        EXPECT_EQ(block[0], c.endpoint0);
        EXPECT_EQ(block[1], c.endpoint1);
        unsigned char decoded[16];
        Image::decompressBlockAlpha8(decoded, block, 4, 4, 1, 4);
        // The value is cast to int so that a failure prints a number and not a character.
        EXPECT_EQ(std::vector<unsigned char>(decoded, decoded + 16), c.decoded) << int(c.values[1]);
    }
}

TEST(BlockCodecTest, DecoderPalettes) {
    // Four-colour block: red and blue endpoints, indices 0, 1, 2, 3 in the first row.
    const unsigned char four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    // Three-colour block: the same endpoints swapped.
    const unsigned char three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
    unsigned char rgba[4][4];
    // Decodes a single row of four texels. The index byte 0xE4 is 11 10 01 00 in binary, read from
    // the low bits as 0, 1, 2, 3.
    Image::decompressBlockDXT1(&rgba[0][0], four, 4, 1, 4, 16);
    // With c0 above c1 the last two colours lie at thirds: (2 * 255 + 0) / 3 = 170 and (255 + 2 *
    // 0) / 3 = 85.
    const unsigned char fourExpected[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    EXPECT_EQ(memcmp(rgba, fourExpected, 16), 0);
    Image::decompressBlockDXT1(&rgba[0][0], three, 4, 1, 4, 16);
    // With c0 not above c1, index 2 is the midpoint, 255 / 2 = 127 truncated, and index 3 is
    // transparent black.
    const unsigned char threeExpected[4][4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}};
    EXPECT_EQ(memcmp(rgba, threeExpected, 16), 0);

    // Explicit alpha x 17, and the six-value interpolated mode with 0 and 255.
    const unsigned char explicitAlpha[8] = {0x10, 0xF2};
    unsigned char alpha[4];
    // The low half of each byte comes first: 0x10 gives 0 and 1, 0xF2 gives 2 and 15, and 15 * 17
    // = 255.
    Image::decompressBlockAlpha4(alpha, explicitAlpha, 4, 1, 1, 4);
    EXPECT_EQ(std::vector<unsigned char>(alpha, alpha + 4), (std::vector<unsigned char>{0, 17, 34, 255}));
    // Endpoints 10 and 60, indices 2, 5, 6, 7.
    const unsigned char six[8] = {10, 60, 2 | 5 << 3 | (6 & 3) << 6, 6 >> 2 | 7 << 1};
    // Endpoint 10 is below 60, so indices 2 to 5 step by (60 - 10) / 5 = 10, giving 20 for index 2
    // and 50 for index 5, while 6 and 7 are the constants 0 and 255. Index 6 straddles two bytes:
    // its low two bits end the first and its high bit starts the second.
    Image::decompressBlockAlpha8(alpha, six, 4, 1, 1, 4);
    EXPECT_EQ(std::vector<unsigned char>(alpha, alpha + 4), (std::vector<unsigned char>{20, 50, 0, 255}));

    // A clipped block writes only its corner.
    unsigned char corner[4][4][4];
    // 0xAB is not a value the decoded texels contain, so a byte still holding it was not written.
    memset(corner, 0xAB, sizeof(corner));
    Image::decompressBlockDXT1(&corner[0][0][0], four, 2, 1, 4, 16);
    // Texel 1 is blue, so its red byte turns from 0xAB to 0. Texel 2 and the second row lie
    // outside the 2x1 area and must keep the marker.
    EXPECT_EQ(corner[0][1][0], 0);
    EXPECT_EQ(corner[0][2][0], 0xAB);
    EXPECT_EQ(corner[1][0][0], 0xAB);
}

// An implementation of the encoder rules in Python, with numpy's single
// precision, agrees byte for byte: the search order and every tie rule.
TEST_F(BlockOracleTest, EncodersAgreeWithAnIndependentEncoder) {
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import numpy'"), 0) << "python3-numpy: tools/setup.sh installs it";
    // The fixed seed gives the same records on each run, so a failing record number can be
    // reproduced.
    std::mt19937 random(7);
    auto byte = [&] { return static_cast<unsigned char>(random() & 255); };
    const int perKind = 400;
    std::vector<unsigned char> records;
    for (int kind = 0; kind < 5; kind++)
        for (int n = 0; n < perKind; n++) {
            // A record is 66 bytes: width, height and then a full 4x4 block of RGBA texels. The
            // texels are filled for clipped blocks too, so the record size and the row step of 16
            // stay constant.
            unsigned char record[66];
            record[0] = record[1] = 4;
            unsigned char *texels = record + 2;
            // Braced initialisers are evaluated from left to right, so the order of the random
            // draws is fixed.
            unsigned char a[4] = {byte(), byte(), byte(), byte()}, b[4] = {byte(), byte(), byte(), byte()};
            for (int k = 0; k < 16; k++)
                for (int c = 0; c < 4; c++) {
                    switch (kind) {
                        case 0: texels[4 * k + c] = byte(); break;  // random
                        case 1:                                     // clipped
                            texels[4 * k + c] = byte();
                            // The width changes with each record and the height after every four,
                            // so 16 records in a row cover all sizes from 1x1 to 4x4.
                            record[0] = static_cast<unsigned char>(1 + n % 4);
                            record[1] = static_cast<unsigned char>(1 + n / 4 % 4);
                            break;
                        // The draw is made per channel, so a texel may take red from a and green
                        // from b. Each channel still has at most two values in the block.
                        case 2: texels[4 * k + c] = (random() & 1) ? a[c] : b[c]; break;  // two colours
                        // A ramp from a at texel 0 to b at texel 15, with the division truncating.
                        case 3: texels[4 * k + c] = static_cast<unsigned char>(a[c] + (b[c] - a[c]) * k / 15); break;
                        // For n % 3 == 0 the block is flat. Otherwise odd texels are 1 or 2 higher
                        // and wrap past 255, which puts the endpoints close together.
                        default: texels[4 * k + c] = static_cast<unsigned char>(a[c] + (n % 3) * (k & 1)); break;
                    }
                }
            records.insert(records.end(), record, record + 66);
        }
    writeFile(path("in.bin"), records.data(), records.size());
    ASSERT_EQ(runPython("encode " + path("in.bin") + " " + path("out.bin")), 0);
    std::string theirs = readFile(path("out.bin"));
    // The script writes 16 bytes per record, 8 of colour and 8 of alpha, so 5 * 400 records make
    // 32000 bytes. The size is checked before the loop reads at r * 16.
    ASSERT_EQ(theirs.size(), records.size() / 66 * 16);
    for (size_t r = 0; r < records.size() / 66; r++) {
        const unsigned char *record = &records[r * 66];
        unsigned char ours[16];
        Image::compressBlockDXT1(ours, record + 2, record[0], record[1], 4, 16, WEIGHTS);
        // record + 5 is the alpha byte of the first texel: 2 header bytes and 3 colour bytes. The
        // step of 4 then moves from one alpha to the next.
        Image::compressBlockAlpha8(ours + 8, record + 5, record[0], record[1], 4, 16);
        // Records were appended kind by kind, so dividing by perKind gives the kind back for the
        // message.
        ASSERT_EQ(memcmp(ours, theirs.data() + r * 16, 16), 0) << "record " << r << " kind " << r / perKind;
    }
}

// Pillow decodes our encoder's blocks and random ones within 2 per channel:
// only the 565 widening differs by at most 1.
TEST_F(BlockOracleTest, DecoderAgreesWithPillow) {
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import PIL'"), 0) << "python3-pil: tools/setup.sh installs it";
    std::mt19937 random(11);
    for (int format : {Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_DXT3, Image::IMAGE_FORMAT_DXT5}) {
        for (bool encoded : {true, false}) {
            SCOPED_TRACE(std::string(Image::getFormatName(format)) + (encoded ? " encoded" : " random"));
            Image image;
            if (encoded) {
                image.create2D(32, 32, Image::IMAGE_FORMAT_RGBA8);
                for (int64_t i = 0; i < image.getSize(); i++)
                    image.data[i] = static_cast<unsigned char>((i % 4 == 3 ? i / 7 : i * 13) + (random() & 31));
                ASSERT_EQ(image.compress(format), 1);
            } else {
                image.create2D(32, 32, format);
                // Random DXT1 blocks keep whichever endpoint order falls out, so both the
                // four-colour and the three-colour mode can occur.
                for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(random());
                // DXT3 and DXT5 colour blocks in the four-colour order other readers assume.
                for (int64_t at = 8; format != Image::IMAGE_FORMAT_DXT1 && at < image.getSize(); at += 16) {
                    uint16_t c[2];
                    memcpy(c, image.data + at, 4);
                    // Equal endpoints would not be changed by the swap below, so flipping the top
                    // bit separates them first. After the swap c[0] is strictly greater. The
                    // colour half starts 8 bytes into each 16-byte block, after the alpha half.
                    if (c[0] == c[1]) c[0] ^= 0x8000;
                    if (c[0] < c[1]) std::swap(c[0], c[1]);
                    memcpy(image.data + at, c, 4);
                }
            }
            // The DDS file is made before decompress replaces the blocks in the image.
            std::string dds = ddsFile(image);
            writeFile(path("a.dds"), dds.data(), dds.size());
            ASSERT_EQ(runPython("decode " + path("a.dds") + " " + path("a.rgba")), 0);
            std::string theirs = readFile(path("a.rgba"));
            ASSERT_EQ(image.decompress(), 1);
            // decompress gives RGB8 for DXT1 without transparent texels, but the script's output
            // is compared as four bytes per texel, so both sides are brought to RGBA8.
            ASSERT_EQ(image.convertToFormat(Image::IMAGE_FORMAT_RGBA8), 1);
            ASSERT_EQ(static_cast<int64_t>(theirs.size()), image.getSize());
            for (int64_t i = 0; i < image.getSize(); i++)
                ASSERT_NEAR(image.data[i], static_cast<unsigned char>(theirs[i]), 2) << "byte " << i;
        }
    }
}

TEST(BlockCodecTest, DecompressRules) {
    // Opaque DXT1 becomes RGB8; a transparent texel keeps RGBA8.
    Image opaque;
    // An 8x4 image takes two blocks of 8 bytes, and both are filled below.
    opaque.create2D(8, 4, Image::IMAGE_FORMAT_DXT1);
    const unsigned char white[8] = {0xFF, 0xFF, 0xDF, 0xFF, 0, 0, 0, 0};
    memcpy(opaque.data, white, 8);
    memcpy(opaque.data + 8, white, 8);
    ASSERT_EQ(opaque.decompress(), 1);
    EXPECT_EQ(opaque.format, Image::IMAGE_FORMAT_RGB8);
    for (int64_t i = 0; i < opaque.getSize(); i++) ASSERT_EQ(opaque.data[i], 255);

    Image transparent;
    transparent.create2D(4, 4, Image::IMAGE_FORMAT_DXT1);
    // The endpoints are black and white with c0 below c1, so index 3 means transparent. The top
    // two bits of the last byte, 0xC0, give texel 15 that index and the others stay at 0.
    const unsigned char three[8] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xC0};  // texel 15 index 3
    memcpy(transparent.data, three, 8);
    ASSERT_EQ(transparent.decompress(), 1);
    EXPECT_EQ(transparent.format, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(transparent.data[0], 0);
    EXPECT_EQ(transparent.data[3], 255);
    // Texel 15 starts at byte 15 * 4 = 60. One transparent texel is enough to keep the alpha
    // channel for the whole image.
    EXPECT_EQ(std::vector<unsigned char>(transparent.data + 60, transparent.data + 64),
              (std::vector<unsigned char>{0, 0, 0, 0}));

    // Level 0 must be a multiple of 4; the image stays as it was.
    Image odd;
    odd.create2D(6, 8, Image::IMAGE_FORMAT_DXT1);
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(odd.decompress(), 0); }), "Image::decompress(): can't decompress 6x8 image\n");
    EXPECT_EQ(odd.format, Image::IMAGE_FORMAT_DXT1);

    Image empty;
    // The block format is set by hand on an unloaded image, so that decompress has something to
    // decode and must report the absent data.
    empty.format = Image::IMAGE_FORMAT_ATI1;
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(empty.decompress(), 0); }), "Image::decompress(): image is not loaded\n");
    Image plain;
    // By contrast, an image left at its default format has nothing to decompress, and the call
    // succeeds even though nothing was loaded.
    EXPECT_EQ(plain.decompress(), 1);
}

// Smaller levels decode at any size, from the texel numbers that exist.
TEST(BlockCodecTest, SmallLevelsAndEveryTypeRoundTrip) {
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_ATI2, 3);
    // Levels 2x2 and 1x1: one block each, R endpoints 0 and 255 in the
    // eight-value mode, index of texel k = k % 8.
    for (int mip = 1; mip < 3; mip++) {
        // An ATI2 block is 16 bytes: the first 8 code red and the other 8 green. The test fills
        // just the red half.
        unsigned char *block = image.getMipData(mip);
        block[0] = 255;
        block[1] = 0;
        uint64_t indices = 0;
        // Sixteen indices of three bits make 48 bits. The copy below takes the low 6 bytes, which
        // hold all of them on a little-endian machine.
        for (int k = 0; k < 16; k++) indices |= uint64_t(k % 8) << (3 * k);
        memcpy(block + 2, &indices, 6);
    }
    ASSERT_EQ(image.decompress(), 1);
    ASSERT_EQ(image.format, Image::IMAGE_FORMAT_RG8);
    // Palette of (255, 0): 255, 0, 218, 182, 145, 109, 72, 36; texels 0, 1, 4 and 5.
    const unsigned char *level1 = image.getMipData(1);
    // The decoded level has two bytes per texel, so even offsets are red. Its second row comes
    // from texel 4 of the block and not from texel 2, since the block keeps rows of four even when
    // the level is 2 wide.
    EXPECT_EQ(std::vector<unsigned char>({level1[0], level1[2], level1[4], level1[6]}),
              (std::vector<unsigned char>{255, 0, 145, 109}));
    EXPECT_EQ(image.getMipData(2)[0], 255);

    // Every type with mips: encoding then decoding a flat image gives it back.
    std::vector<std::function<void(Image &)>> shapes = {
        [](Image &i) { i.create3D(8, 8, 3, Image::IMAGE_FORMAT_R8, 3); },
        [](Image &i) { i.createCubeArray(8, 8, 2, Image::IMAGE_FORMAT_R8, 4); },
        [](Image &i) { i.create2DArray(12, 4, 3, Image::IMAGE_FORMAT_R8, 2); },
    };
    for (const auto &shape : shapes) {
        Image flat;
        shape(flat);
        // The pattern varies between neighbours and stays even, from 0 to 250: byte 1 is 131,
        // stored as 130, and byte 2 is 262 % 251 = 11, stored as 10. Such data does not survive
        // block coding exactly, hence the tolerance below.
        for (int64_t i = 0; i < flat.getSize(); i++) flat.data[i] = static_cast<unsigned char>(i * 131 % 251 / 2 * 2);
        // compress and decompress work in place, so the original values are kept here for the
        // comparison.
        Image copy(flat);
        ASSERT_EQ(flat.compress(-1), 1);
        ASSERT_EQ(flat.format, Image::IMAGE_FORMAT_ATI1);
        // Level 0 is a multiple of 4 in each shape, so compress must not shrink it.
        EXPECT_EQ(flat.width, copy.width);
        ASSERT_EQ(flat.decompress(), 1);
        // The largest error over all faces, layers, slices and levels, checked once per shape with
        // the type name in the message.
        int far = 0;
        for (int64_t i = 0; i < flat.getSize(); i++) far = std::max(far, std::abs(flat.data[i] - copy.data[i]));
        EXPECT_LE(far, 40) << flat.getTypeName();
    }
}

TEST(BlockCodecTest, GetDecompressBlockAddressing) {
    Image image;
    image.create2D(12, 16, Image::IMAGE_FORMAT_DXT5, 2);
    // Level 1 is 6 x 8: two blocks per row; block 2 holds texel (0, 4).
    unsigned char *level = image.getMipData(1);
    // Each of the four blocks gets its own alpha, 10 * b, and its own red, b in the top five bits
    // of the 565 colour. The pixel read back therefore tells which block was addressed. Both
    // endpoints are equal, so index 0 or 1 gives the same value.
    for (int b = 0; b < 4; b++) {
        unsigned char *block = level + 16 * b;
        block[0] = block[1] = static_cast<unsigned char>(10 * b);  // alpha
        const uint16_t colour[2] = {static_cast<uint16_t>(b << 11), static_cast<uint16_t>(b << 11)};
        memcpy(block + 8, colour, 4);
    }
    Image::Pixel pixel = {};
    // The texel position is relative to the level, and the level's byte offset is passed along
    // with its number. Row 4 is the second block row: 1 * 2 + 0 = block 2, with alpha 20 and red 2
    // * 255 / 31 = 16.
    image.getDecompressBlock(0, 4, image.getOffset(1), 1, pixel);
    EXPECT_EQ(pixel.r, 2u * 255 / 31);
    EXPECT_EQ(pixel.a, 20u);
    // Texel (5, 7) lies in block column 1 and block row 1, so it comes from block 3 although the
    // level ends inside that block.
    image.getDecompressBlock(5, 7, image.getOffset(1), 1, pixel);
    EXPECT_EQ(pixel.a, 30u);

    // DXT1's transparent entry reads as alpha 255 here; ATI formats fill in
    // green, blue and alpha.
    Image dxt1;
    dxt1.create2D(4, 4, Image::IMAGE_FORMAT_DXT1);
    const unsigned char three[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    memcpy(dxt1.data, three, 8);
    // All indices are 3 here. This call differs from decompress, which gives such a texel alpha 0.
    dxt1.getDecompressBlock(3, 3, 0, 0, pixel);
    EXPECT_EQ(pixel.r, 0u);
    EXPECT_EQ(pixel.a, 255u);
    Image ati1;
    ati1.create2D(4, 4, Image::IMAGE_FORMAT_ATI1);
    // Equal endpoints make the value 77 for index 0, whichever interpolation mode applies.
    ati1.data[0] = ati1.data[1] = 77;
    ati1.getDecompressBlock(1, 2, 0, 0, pixel);
    EXPECT_EQ(pixel.r, 77u);
    EXPECT_EQ(pixel.g, 0u);
    EXPECT_EQ(pixel.a, 255u);

    Image plain;
    plain.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    // Filled with known values so that the check after the refusal shows the pixel was left alone.
    pixel = {1, 2, 3, 4};
    EXPECT_EQ(errorsOf([&] { plain.getDecompressBlock(0, 0, 0, 0, pixel); }),
              "Image::getDecompressBlock(): can't get pixel from RGBA8 image\n");
    EXPECT_EQ(pixel.a, 4u);
}

TEST(BlockCodecTest, CompressChoicesAndSizes) {
    struct Case {
        int plain;
        int width, height;
        int argument;
        int format;
        int resultWidth, resultHeight;
    };
    // An argument of -1 lets the source format decide the target. Sizes go down to a multiple of 4
    // but not below 4: 6x10 becomes 4x8 and 1x1 becomes 4x4. RGB565 with -1 succeeds and stays as
    // it is, while an explicit DXT1 target does convert it.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_R8, 8, 8, -1, Image::IMAGE_FORMAT_ATI1, 8, 8},
        {Image::IMAGE_FORMAT_RG8, 8, 4, -1, Image::IMAGE_FORMAT_ATI2, 8, 4},
        {Image::IMAGE_FORMAT_RGB8, 6, 10, -1, Image::IMAGE_FORMAT_DXT1, 4, 8},
        {Image::IMAGE_FORMAT_RGB8, 1, 1, -1, Image::IMAGE_FORMAT_DXT1, 4, 4},
        {Image::IMAGE_FORMAT_RGBA8, 4, 4, -1, Image::IMAGE_FORMAT_DXT5, 4, 4},
        {Image::IMAGE_FORMAT_RGBA8, 4, 4, Image::IMAGE_FORMAT_DXT3, Image::IMAGE_FORMAT_DXT3, 4, 4},
        // An explicit target first brings the image to its own plain format.
        {Image::IMAGE_FORMAT_RGB8, 4, 4, Image::IMAGE_FORMAT_DXT5, Image::IMAGE_FORMAT_DXT5, 4, 4},
        {Image::IMAGE_FORMAT_RGBA16, 4, 8, Image::IMAGE_FORMAT_ATI1, Image::IMAGE_FORMAT_ATI1, 4, 8},
        {Image::IMAGE_FORMAT_RGB565, 4, 4, -1, Image::IMAGE_FORMAT_RGB565, 4, 4},
        {Image::IMAGE_FORMAT_RGB565, 4, 4, Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_DXT1, 4, 4},
    };
    for (const Case &c : cases) {
        Image image;
        image.create2D(c.width, c.height, c.plain);
        memset(image.data, 200, image.getSize());
        ASSERT_EQ(image.compress(c.argument), 1) << Image::getFormatName(c.format);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, c.resultWidth);
        EXPECT_EQ(image.height, c.resultHeight);
    }
    Image dxt1;
    dxt1.create2D(6, 10, Image::IMAGE_FORMAT_RGB8);
    ASSERT_EQ(dxt1.compress(-1), 1);
    // The 6x10 image became 4x8, which is two blocks of 8 bytes.
    EXPECT_EQ(dxt1.getSize(), 16);
    // Asking for the format the image already has succeeds, whereas -1 on a DXT1 image is refused
    // in the next test.
    EXPECT_EQ(dxt1.compress(Image::IMAGE_FORMAT_DXT1), 1);
}

TEST(BlockCodecTest, CompressRefusals) {
    struct Case {
        int format;
        int argument;
        const char *message;
    };
    // RGBA16 has no default target, though an explicit one works in the test above. RGBA8 is not a
    // block format and 99 is not accepted as a target. The message names the image's current
    // format, not the requested one.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_RGBA16, -1, "Image::compress(): can't compress RGBA16 image\n"},
        {Image::IMAGE_FORMAT_DXT1, -1, "Image::compress(): can't compress DXT1 image\n"},
        {Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA8, "Image::compress(): can't compress RGB8 image\n"},
        {Image::IMAGE_FORMAT_RGB8, 99, "Image::compress(): can't compress RGB8 image\n"},
    };
    for (const Case &c : cases) {
        Image image;
        image.create2D(8, 8, c.format);
        memset(image.data, 9, image.getSize());
        EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.compress(c.argument), 0); }), c.message);
        EXPECT_EQ(image.format, c.format);
        // Format and first byte are both checked, since a conversion begun before the refusal
        // would change one of them.
        EXPECT_EQ(image.data[0], 9);
    }
    Image empty;
    // RGB8 can be compressed with -1, so the refusal must come from the absent data and not from
    // the format.
    empty.format = Image::IMAGE_FORMAT_RGB8;
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(empty.compress(-1), 0); }), "Image::compress(): image is not loaded\n");
}

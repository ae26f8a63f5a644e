// combine and decombine: the bit layouts and rounding of the integer
// formats, the small floats of RG11B10F with their dither, the refusals, and
// the mip strips of combineMipmaps and decombineMipmaps.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "image/Image.h"
#include "image/SmallFloat.h"
#include "tests/image/ImageTestSupport.h"

using namespace Orvanel::Math;

namespace {

using ImageTest::errorsOf;

// Copies the values over the whole block of an image that has already been created. The sizes are
// compared first, because the copy takes its length from the image and would otherwise read past
// the vector.
template <typename T>
void fill(Image &image, const std::vector<T> &values) {
    ASSERT_EQ(static_cast<int64_t>(values.size() * sizeof(T)), image.getSize());
    memcpy(image.data, values.data(), image.getSize());
}

// Copies the block out as values of T. The block size must be a multiple of sizeof(T), as the
// vector length is rounded down while the copy takes every byte.
template <typename T>
std::vector<T> contents(const Image &image) {
    std::vector<T> values(image.getSize() / sizeof(T));
    memcpy(values.data(), image.data, image.getSize());
    return values;
}

using ImageTest::NaN;

}  // namespace

TEST(CombinedFormatTest, IntegerFormatsPackAndUnpack) {
    // One pixel taken through combine() and back through decombine(). The return differs from the
    // input wherever the narrow field could not hold the value.
    struct Case {
        int plain;
        int argument;
        std::vector<uint32_t> pixel;  // plain channels
        int combined;
        uint32_t word;
        std::vector<uint32_t> back;  // after decombine
    };
    // Red takes the top bits of RGB565 but the low bits of RGB10A2. The first word, 0xFC00, is red
    // 31, green 32, blue 0, and green widens to floor(32 x 255 / 63) = 129. RGB5A1 and RGBA4 keep
    // alpha in the top bits; the single alpha bit is set even for alpha 1, which then returns as
    // 255, while alpha 0 stays 0.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_RGB8, -1, {255, 128, 0}, Image::IMAGE_FORMAT_RGB565, 0xFC00, {255, 129, 0}},
        // The argument only picks RGBA4 over RGB5A1; RGB8 always packs to RGB565.
        {Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGB10A2, {8, 4, 255}, Image::IMAGE_FORMAT_RGB565, 0x083F,
         {8, 4, 255}},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGBA4, {255, 136, 8, 119}, Image::IMAGE_FORMAT_RGBA4, 0x7F80,
         {255, 136, 0, 119}},
        {Image::IMAGE_FORMAT_RGBA8, -1, {255, 0, 132, 1}, Image::IMAGE_FORMAT_RGB5A1, 0xFC10, {255, 0, 131, 255}},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGB5A1, {0, 0, 0, 0}, Image::IMAGE_FORMAT_RGB5A1, 0,
         {0, 0, 0, 0}},
        {Image::IMAGE_FORMAT_RGBA16, -1, {65535, 0, 32, 65535}, Image::IMAGE_FORMAT_RGB10A2, 0xC00003FF,
         {65535, 0, 0, 65535}},
        {Image::IMAGE_FORMAT_RGBA16, -1, {0, 32768, 65535, 32768}, Image::IMAGE_FORMAT_RGB10A2, 0xBFF80000,
         {0, 32799, 65535, 43690}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Image::getFormatName(c.combined) + std::string(" word ") + std::to_string(c.word));
        Image image;
        image.create2D(1, 1, c.plain);
        // The component size serves both 8-bit and 16-bit plain formats. Only the low bytes of
        // each 32-bit value are copied, which relies on a little-endian machine.
        int componentSize = image.getPixelSize() / image.getNumChannels();
        for (size_t i = 0; i < c.pixel.size(); i++) memcpy(image.data + i * componentSize, &c.pixel[i], componentSize);
        ASSERT_EQ(image.combine(c.argument), 1);
        ASSERT_EQ(image.format, c.combined);
        // Starts at 0 because a 16-bit format fills just the lower half, and the comparison takes
        // all 32 bits.
        uint32_t word = 0;
        memcpy(&word, image.data, image.getPixelSize());
        EXPECT_EQ(word, c.word);
        ASSERT_EQ(image.decombine(), 1);
        ASSERT_EQ(image.format, c.plain);
        for (size_t i = 0; i < c.back.size(); i++) {
            uint32_t value = 0;
            memcpy(&value, image.data + i * componentSize, componentSize);
            EXPECT_EQ(value, c.back[i]) << "channel " << i;
        }
    }
}

// Every field value of the integer formats widens by floor(v x max / fieldMax)
// and packs back to itself.
TEST(CombinedFormatTest, EveryIntegerWordSurvivesDecombineAndCombine) {
    // These formats have 16-bit words, so one 256 x 256 image holds every possible word exactly
    // once.
    const int formats[] = {Image::IMAGE_FORMAT_RGB565, Image::IMAGE_FORMAT_RGBA4, Image::IMAGE_FORMAT_RGB5A1};
    for (int format : formats) {
        Image image;
        image.create2D(256, 256, format);
        std::vector<uint16_t> words(65536);
        for (int i = 0; i < 65536; i++) words[i] = static_cast<uint16_t>(i);
        fill(image, words);
        ASSERT_EQ(image.decombine(), 1);
        ASSERT_EQ(image.combine(format), 1);
        EXPECT_EQ(contents<uint16_t>(image), words) << Image::getFormatName(format);
    }
    // RGB10A2 has too many words to try them all, so each field is swept instead. Along a row of
    // 1024 red counts up, green counts down and blue steps by 7, which is odd and so reaches all
    // 1024 values; alpha is the row number, 0 to 3.
    Image wide;
    wide.create2D(1024, 4, Image::IMAGE_FORMAT_RGB10A2);
    std::vector<uint32_t> words(4096);
    for (uint32_t i = 0; i < 4096; i++)
        words[i] = (i & 1023) | (1023 - (i & 1023)) << 10 | ((i * 7) & 1023) << 20 | (i >> 10) << 30;
    fill(wide, words);
    ASSERT_EQ(wide.decombine(), 1);
    ASSERT_EQ(wide.combine(Image::IMAGE_FORMAT_RGB10A2), 1);
    EXPECT_EQ(contents<uint32_t>(wide), words);
}

// The codes have 5 exponent bits above 6 or 5 mantissa bits. Exponent 31 is reserved for infinity
// and NaN, so the loops stop at 31 << 6 = 1984 and 31 << 5 = 992, the first codes that are not
// finite.
TEST(CombinedFormatTest, SmallFloatsRoundTripEveryFiniteCode) {
    for (uint32_t code = 0; code < (31u << 6); code++)
        ASSERT_EQ(floatToFloat11(float11ToFloat(code)), code) << code;
    for (uint32_t code = 0; code < (31u << 5); code++)
        ASSERT_EQ(floatToFloat10(float10ToFloat(code)), code) << code;
}

TEST(CombinedFormatTest, SmallFloatEdges) {
    // A float and the codes expected from the 11-bit and the 10-bit encoder.
    struct Case {
        float value;
        uint32_t f11;
        uint32_t f10;
    };
    // 1.0 has exponent field 15, hence 15 << 6 = 0x3C0 and 15 << 5 = 0x1E0. The largest finite
    // values are 65024 for 11 bits and 64512 for 10 bits; anything above, infinity and NaN
    // included, is held there, and negative values become 0. On ties, 1 + 3/128 lies one and a
    // half 11-bit steps above 1.0 and goes to the even code 0x3C2, but is only three quarters of a
    // 10-bit step and goes to 0x1E1.
    const Case cases[] = {
        {1.0f, 0x3C0, 0x1E0},
        {0.0f, 0, 0},
        {-0.0f, 0, 0},
        {-5.0f, 0, 0},
        {65024.0f, 0x7BF, 0x3DF},
        {64512.0f, 0x7BE, 0x3DF},
        {70000.0f, 0x7BF, 0x3DF},
        {std::numeric_limits<float>::infinity(), 0x7BF, 0x3DF},
        {NaN, 0x7BF, 0x3DF},
        {std::ldexp(1.0f, -20), 1, 0},           // the smallest 11-bit denormal
        {std::ldexp(1.0f, -19), 2, 1},           // the smallest 10-bit denormal
        {std::ldexp(1.0f, -21), 0, 0},           // half the smallest denormal: a tie, to even
        {std::ldexp(3.0f, -22), 1, 0},           // three quarters of it rounds up
        {std::numeric_limits<float>::denorm_min(), 0, 0},  // shifts of 32 and more give 0
        {1e-30f, 0, 0},
        {1.0f + 1.0f / 128, 0x3C0, 0x1E0},       // ties to even
        {1.0f + 3.0f / 128, 0x3C2, 0x1E1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(floatToFloat11(c.value), c.f11) << c.value;
        EXPECT_EQ(floatToFloat10(c.value), c.f10) << c.value;
    }
    // Exponent 31 decodes to infinity or NaN bits, both widths at bit 17.
    EXPECT_EQ(std::bit_cast<uint32_t>(float11ToFloat(31u << 6)), 0x7F800000u);
    // Bits are compared instead of floats because a NaN does not equal itself and its mantissa
    // bits matter here.
    EXPECT_EQ(std::bit_cast<uint32_t>(float11ToFloat(31u << 6 | 5)), 0x7F800000u | 5u << 17);
    EXPECT_EQ(std::bit_cast<uint32_t>(float10ToFloat(31u << 5 | 3)), 0x7F800000u | 3u << 17);
}

// The dither moves values by at most max(r, g, b) / 256, less than half a
// step of the small floats at 1.0; extremes clamp and invalid values vanish.
TEST(CombinedFormatTest, RG11B10FWithDither) {
    const int pixels = 40 * 40;
    Image image;
    image.create2D(40, 40, Image::IMAGE_FORMAT_RGB32F);
    std::vector<float> values(pixels * 3, 1.0f);
    fill(image, values);
    ASSERT_EQ(image.combine(-1), 1);
    ASSERT_EQ(image.format, Image::IMAGE_FORMAT_RG11B10F);
    // Red fills the low 11 bits, green the next 11 and blue the top 10, so white is 0x1E0 << 22 |
    // 0x3C0 << 11 | 0x3C0 = 0x781E03C0. Dither must not disturb it in any of the 1600 pixels.
    for (uint32_t word : contents<uint32_t>(image)) ASSERT_EQ(word, 0x781E03C0u);

    // Black, a negative channel, a NaN channel, values beyond the largest finite code, and a pixel
    // that mixes 1.0 with NaN and negative zero.
    const float rows[][3] = {{0, 0, 0}, {-1, 2, 2}, {NaN, 0.5f, 0.5f}, {70000, 70000, 70000}, {1, NaN, -0.0f}};
    const uint32_t words[] = {0, 0, 0, 0x3DFu << 22 | 0x7BFu << 11 | 0x7BF, 0x3C0};
    Image edge;
    edge.create2D(5, 1, Image::IMAGE_FORMAT_RGB32F);
    fill(edge, std::vector<float>(&rows[0][0], &rows[0][0] + 15));
    ASSERT_EQ(edge.combine(Image::IMAGE_FORMAT_RG11B10F), 1);
    std::vector<uint32_t> packed = contents<uint32_t>(edge);
    EXPECT_EQ(packed[0], words[0]);
    // Green and blue of pixels 1 and 2 hold mid-range values that dither may move, so only red,
    // the low 11 bits, is compared.
    EXPECT_EQ(packed[1] & 0x7FF, 0u) << "a negative channel stores 0";
    EXPECT_EQ(packed[2] & 0x7FF, 0u) << "a NaN channel stores 0";
    EXPECT_EQ(packed[3], words[3]);
    EXPECT_EQ(packed[4] & 0x7FF, 0x3C0u);
    EXPECT_EQ(packed[4] >> 11, 0u);

    // Mid-range values spread around the exact value: the dither is not
    // a constant offset, and every stored value lies within the strength.
    Image ramp;
    ramp.create2D(64, 64, Image::IMAGE_FORMAT_RGB32F);
    std::vector<float> greys(64 * 64 * 3, 0.3f);
    fill(ramp, greys);
    ASSERT_EQ(ramp.combine(-1), 1);
    ASSERT_EQ(ramp.decombine(), 1);
    std::vector<float> back = contents<float>(ramp);
    bool below = false, above = false;
    for (float v : back) {
        // The bound adds the dither strength, 0.3 / 256, to an allowance for rounding. Blue is the
        // coarsest channel: between 0.25 and 0.5 its step is 1/128, so rounding moves it by at
        // most 1/256 = 0.0039, below 0.3 / 64 = 0.0047.
        EXPECT_NEAR(v, 0.3f, 0.3f / 256 + 0.3f / 64);
        below |= v < 0.3f;
        above |= v > 0.3f;
    }
    EXPECT_TRUE(below && above);
}

// A call with nothing to do returns 1, and one that cannot be done returns 0 with a message. An
// image already in a combined format accepts -1 or its own format, but is not repacked into
// another.
TEST(CombinedFormatTest, EarlyReturnsAndRefusals) {
    Image image;
    image.create2D(2, 2, Image::IMAGE_FORMAT_RGB5A1);
    // A known byte pattern, so that the refused call below can be seen to leave the data alone.
    memset(image.data, 0x5A, image.getSize());
    EXPECT_EQ(image.combine(-1), 1);
    EXPECT_EQ(image.combine(Image::IMAGE_FORMAT_RGB5A1), 1);
    EXPECT_EQ(image.format, Image::IMAGE_FORMAT_RGB5A1);
    std::string message;
    message = errorsOf([&] { EXPECT_EQ(image.combine(Image::IMAGE_FORMAT_RGBA4), 0); });
    EXPECT_EQ(message, "Image::combine(): can't combine RGB5A1 image\n");
    EXPECT_EQ(image.data[0], 0x5A);

    Image plain;
    plain.create2D(2, 2, Image::IMAGE_FORMAT_R16F);
    // A plain format has nothing to unpack, which counts as success.
    EXPECT_EQ(plain.decombine(), 1);
    message = errorsOf([&] { EXPECT_EQ(plain.combine(-1), 0); });
    EXPECT_EQ(message, "Image::combine(): can't combine R16F image\n");

    Image empty;
    // Only the format is set, with no block behind it, so decombine() has a format to unpack but
    // must stop at the missing data.
    empty.format = Image::IMAGE_FORMAT_RGB565;
    message = errorsOf([&] { EXPECT_EQ(empty.decombine(), 0); });
    EXPECT_EQ(message, "Image::decombine(): image is not loaded\n");
    empty.format = Image::IMAGE_FORMAT_RGB8;
    message = errorsOf([&] { EXPECT_EQ(empty.combine(-1), 0); });
    EXPECT_EQ(message, "Image::combine(): image is not loaded\n");
}

// A DXT1 image is decoded before packing: with a transparent texel it stays
// RGBA8 and packs to RGB5A1.
TEST(CombinedFormatTest, BlockImageIsDecodedFirst) {
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_DXT1);
    // Three-colour block: white and black endpoints, texel 0 transparent.
    const unsigned char block[8] = {0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00};
    // The first endpoint, 0x0000, is not greater than the second, 0xFFFF, which selects the
    // three-colour mode of DXT1, where index 3 means transparent. The index byte 0x03 gives that
    // index to texel 0; the others have index 0, the black first endpoint.
    memcpy(image.data, block, 8);
    ASSERT_EQ(image.combine(-1), 1);
    ASSERT_EQ(image.format, Image::IMAGE_FORMAT_RGB5A1);
    std::vector<uint16_t> words = contents<uint16_t>(image);
    EXPECT_EQ(words[0], 0x0000);
    // Opaque black has nothing but the alpha bit set, 0x8000, while the transparent texel is 0
    // throughout.
    for (int i = 1; i < 16; i++) EXPECT_EQ(words[i], 0x8000) << i;
}

TEST(CombinedFormatTest, MipStrips) {
    // 7 x 4: levels 4x4, 2x2 and 1x1 side by side, each pixel its column.
    Image strip;
    strip.create2D(7, 4, Image::IMAGE_FORMAT_R8);
    // Each byte tells its row and column, and none is 0, so a 0 found later can only be padding.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 7; x++) strip.data[y * 7 + x] = static_cast<unsigned char>(16 * y + x + 1);
    ASSERT_EQ(strip.combineMipmaps(), 1);
    EXPECT_EQ(strip.width, 4);
    EXPECT_EQ(strip.height, 4);
    EXPECT_EQ(strip.mipmaps, 3);
    // Levels follow one another without gaps: 16 bytes from columns 0 to 3, then 5, 6, 21, 22 from
    // columns 4 and 5 of the top two rows, then 7 from the last column. What lay below the smaller
    // levels is dropped.
    const std::vector<unsigned char> chain = {1,  2,  3,  4,  17, 18, 19, 20, 33, 34, 35, 36, 49, 50, 51, 52,
                                              5,  6,  21, 22, 7};
    EXPECT_EQ(contents<unsigned char>(strip), chain);

    ASSERT_EQ(strip.decombineMipmaps(), 1);
    EXPECT_EQ(strip.width, 7);
    EXPECT_EQ(strip.mipmaps, 1);
    // The smaller levels sit at the top of the strip and the space below them is filled with 0, so
    // the round trip does not restore the bytes that were dropped there.
    const std::vector<unsigned char> laidOut = {1,  2,  3,  4,  5,  6,  7,  17, 18, 19, 20, 21, 22, 0,
                                                33, 34, 35, 36, 0,  0,  0,  49, 50, 51, 52, 0,  0,  0};
    EXPECT_EQ(contents<unsigned char>(strip), laidOut);

    Image wide;
    wide.create2D(16, 4, Image::IMAGE_FORMAT_RGBA8, 3);
    // The chain need not reach 1 x 1: three levels give 16 + 8 + 4 = 28 columns, and the height is
    // that of the first level.
    ASSERT_EQ(wide.decombineMipmaps(), 1);
    EXPECT_EQ(wide.width, 28);
    EXPECT_EQ(wide.height, 4);

    // A single column is a chain of one level 1 wide.
    Image column;
    column.create2D(1, 1, Image::IMAGE_FORMAT_RGB32F);
    ASSERT_EQ(column.combineMipmaps(), 1);
    EXPECT_EQ(column.mipmaps, 1);
}

TEST(CombinedFormatTest, MipStripRefusals) {
    // A function that shapes an empty image, the direction to call, true for combineMipmaps(), and
    // the exact message expected.
    struct Case {
        std::function<void(Image &)> make;
        bool combine;
        const char *message;
    };
    // Each image breaks one condition: no data, wrong type, block compression, or mipmaps present
    // or absent when the call needs the opposite. The 6 x 4 strip fails by its width, as a 4 x 4
    // chain takes 4 + 2 + 1 = 7 columns.
    const Case cases[] = {
        {[](Image &) {}, true, "Image::combineMipmaps(): image is not loaded\n"},
        {[](Image &i) { i.createCube(4, 4, Image::IMAGE_FORMAT_R8); }, true,
         "Image::combineMipmaps(): can't combine Cube image\n"},
        {[](Image &i) { i.create2D(8, 4, Image::IMAGE_FORMAT_DXT1); }, true,
         "Image::combineMipmaps(): can't combine DXT1 image\n"},
        {[](Image &i) { i.create2D(8, 8, Image::IMAGE_FORMAT_R8, 2); }, true,
         "Image::combineMipmaps(): can't combine image with mipmaps\n"},
        {[](Image &i) { i.create2D(6, 4, Image::IMAGE_FORMAT_RGBA8); }, true,
         "Image::combineMipmaps(): can't combine 6x4 image\n"},
        {[](Image &) {}, false, "Image::decombineMipmaps(): image is not loaded\n"},
        {[](Image &i) { i.create3D(4, 4, 4, Image::IMAGE_FORMAT_R8, 2); }, false,
         "Image::decombineMipmaps(): can't decombine 3D image\n"},
        {[](Image &i) { i.create2D(8, 8, Image::IMAGE_FORMAT_ATI2, 2); }, false,
         "Image::decombineMipmaps(): can't decombine ATI2 image\n"},
        {[](Image &i) { i.create2D(8, 8, Image::IMAGE_FORMAT_R8); }, false,
         "Image::decombineMipmaps(): can't decombine image without mipmaps\n"},
    };
    for (const Case &c : cases) {
        Image image;
        c.make(image);
        // Taken before the call, so that a refusal can be shown to leave the shape unchanged.
        const int width = image.width, mipmaps = image.mipmaps;
        std::string message =
            errorsOf([&] { EXPECT_EQ(c.combine ? image.combineMipmaps() : image.decombineMipmaps(), 0); });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.mipmaps, mipmaps);
    }
}

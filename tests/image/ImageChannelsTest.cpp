// Channel fills and exchanges: the stores of every component class, the
// walk over every level, face and layer, the detour of block and combined
// images, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "image/Image.h"
#include "ImageTestSupport.h"

namespace {

using ImageTest::errorsOf;

// The element of `channel` in pixel `pixel`, widened to 32 bits.
uint32_t element(const Image &image, int64_t pixel, int channel) {
    // Bytes per element: 1 for 8-bit, 4 for float, otherwise 2, which covers both 16-bit integers
    // and halves. Channel 1 of pixel 2 in RGBA16 starts at 2 * 8 + 1 * 2 = 18. Packed and block
    // formats have no such elements and must be decoded first.
    const int size = Image::isUCharFormat(image.format) ? 1 : Image::isFloatFormat(image.format) ? 4 : 2;
    const unsigned char *at = image.data + pixel * image.getPixelSize() + channel * size;
    // Starts at zero because memcpy fills just the first `size` bytes. On a little-endian machine
    // these are the low ones, so the result is the zero-extended element.
    uint32_t value = 0;
    memcpy(&value, at, size);
    return value;
}

// One fill and the raw element bits it must leave behind. `value` is cast to int for the
// setChannelInt rows.
struct FillCase {
    int format;
    bool isFloat;  // setChannelFloat, else setChannelInt
    int channel;
    float value;
    uint32_t stored;
};

const FillCase fillCases[] = {
    {Image::IMAGE_FORMAT_RGBA8, true, 3, 0.5f, 127},
    {Image::IMAGE_FORMAT_RGBA8, true, 0, 2.0f, 255},
    {Image::IMAGE_FORMAT_RGBA8, true, 1, -1.0f, 0},
    {Image::IMAGE_FORMAT_RGBA8, true, 2, std::numeric_limits<float>::quiet_NaN(), 0},
    {Image::IMAGE_FORMAT_RGBA16, true, 3, 0.5f, 0},
    {Image::IMAGE_FORMAT_RGBA16, true, 0, 40000.7f, 40000},
    {Image::IMAGE_FORMAT_RGBA16, true, 1, 70000.0f, 70000 & 0xFFFF},
    {Image::IMAGE_FORMAT_RGBA16, true, 1, -1.0f, 0xFFFF},
    {Image::IMAGE_FORMAT_RGBA16, true, 2, 1e20f, 0xFFFF},  // INT_MAX's low bits
    {Image::IMAGE_FORMAT_RGBA16, true, 2, std::numeric_limits<float>::quiet_NaN(), 0},
    {Image::IMAGE_FORMAT_RG16F, true, 1, 1.0f, 0x3C00},
    {Image::IMAGE_FORMAT_RG16F, true, 0, -2.0f, 0xC000},
    {Image::IMAGE_FORMAT_RGB32F, true, 2, 0.25f, 0x3E800000},
    {Image::IMAGE_FORMAT_R8, false, 0, 300, 44},
    {Image::IMAGE_FORMAT_RG16, false, 1, 70000, 70000 & 0xFFFF},
    {Image::IMAGE_FORMAT_RGBA16F, false, 2, 0x3C01, 0x3C01},  // raw half bits
    {Image::IMAGE_FORMAT_R32F, false, 0, -7, 0xC0E00000},
};

TEST(ImageChannelsTest, FillsStoreByClassInEveryPixelOfEveryLevelFaceAndLayer) {
    for (const FillCase &c : fillCases) {
        SCOPED_TRACE(std::string(Image::getFormatName(c.format)) + " channel " + std::to_string(c.channel) +
                     " value " + std::to_string(c.value));
        Image image;
        ASSERT_EQ(image.createCubeArray(5, 3, 2, c.format, 3), 1);
        // Stepping by 7 makes neighbouring bytes differ, so a store that lands in the wrong
        // channel or pixel shows up against the copy.
        for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(i * 7 + 1);
        Image before(image);
        int result = c.isFloat ? image.setChannelFloat(c.channel, c.value)
                               : image.setChannelInt(c.channel, static_cast<int>(c.value));
        ASSERT_EQ(result, 1);
        for (int64_t p = 0; p < image.getNumPixels(); p++) {
            for (int ch = 0; ch < image.getNumChannels(); ch++) {
                // The filled channel must hold the stored bits, and the others must still hold
                // what the copy has.
                uint32_t expected = ch == c.channel ? c.stored : element(before, p, ch);
                ASSERT_EQ(element(image, p, ch), expected) << "pixel " << p << " channel " << ch;
            }
        }
    }
}

TEST(ImageChannelsTest, SwapsExchangeTwoChannelsOfEveryClass) {
    // Element sizes of 1, 2, 2 and 4 bytes, with three and four channels.
    for (int format : {Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA16, Image::IMAGE_FORMAT_RGB16F,
                       Image::IMAGE_FORMAT_RGBA32F}) {
        SCOPED_TRACE(Image::getFormatName(format));
        Image image;
        ASSERT_EQ(image.create2DArray(3, 2, 2, format, 2), 1);
        for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(i * 13 + 5);
        Image before(image);
        ASSERT_EQ(image.swapChannels(2, 0), 1);
        for (int64_t p = 0; p < image.getNumPixels(); p++) {
            ASSERT_EQ(element(image, p, 0), element(before, p, 2)) << p;
            ASSERT_EQ(element(image, p, 2), element(before, p, 0)) << p;
            ASSERT_EQ(element(image, p, 1), element(before, p, 1)) << p;
        }
    }
    // A channel with itself changes nothing.
    Image rgb;
    rgb.create2D(2, 1, Image::IMAGE_FORMAT_RGB8);
    memcpy(rgb.data, "\x01\x02\x03\x04\x05\x06", 6);
    ASSERT_EQ(rgb.swapChannels(1, 1), 1);
    EXPECT_EQ(memcmp(rgb.data, "\x01\x02\x03\x04\x05\x06", 6), 0);
    // The swap with itself left 1 2 3, so this exchange starts from the original bytes and gives 3
    // 2 1.
    ASSERT_EQ(rgb.swapChannels(0, 2), 1);
    EXPECT_EQ(memcmp(rgb.data, "\x03\x02\x01\x06\x05\x04", 6), 0);
}

TEST(ImageChannelsTest, BlockAndCombinedImagesAreDecodedAndEncodedBack) {
    // DXT1: red filled to full, encoded again; the decoded red is 255 everywhere.
    Image blocks;
    // 8 x 4 pixels make two whole 4 x 4 blocks, so the image can be decoded and encoded again.
    blocks.create2D(8, 4, Image::IMAGE_FORMAT_RGB8);
    for (int64_t i = 0; i < blocks.getSize(); i++) blocks.data[i] = static_cast<unsigned char>(i * 3);
    ASSERT_EQ(blocks.compress(Image::IMAGE_FORMAT_DXT1), 1);
    ASSERT_EQ(blocks.setChannelFloat(0, 1.0f), 1);
    EXPECT_EQ(blocks.format, Image::IMAGE_FORMAT_DXT1);
    Image decoded(blocks);
    ASSERT_EQ(decoded.decompress(), 1);
    // DXT1 keeps its end colours as RGB565. Full red is 31 of 31 there and expands to 255, so the
    // lossy encoding can't disturb it.
    for (int64_t p = 0; p < decoded.getNumPixels(); p++) ASSERT_EQ(element(decoded, p, 0), 255u) << p;

    // RGB565: red and blue exchanged; the packing keeps both extremes exactly.
    Image packed;
    packed.create2D(2, 2, Image::IMAGE_FORMAT_RGB8);
    for (int p = 0; p < 4; p++) memcpy(packed.data + p * 3, "\xff\x00\x00", 3);
    ASSERT_EQ(packed.combine(), 1);
    ASSERT_EQ(packed.swapChannels(0, 2), 1);
    EXPECT_EQ(packed.format, Image::IMAGE_FORMAT_RGB565);
    ASSERT_EQ(packed.decombine(), 1);
    for (int p = 0; p < 4; p++) EXPECT_EQ(memcmp(packed.data + p * 3, "\x00\x00\xff", 3), 0) << p;

    // Channel 3 of DXT1 does not exist (it counts three channels).
    int result = -1;
    // The result starts at -1, so a 0 afterwards must come from the call itself.
    EXPECT_EQ(errorsOf([&] { result = blocks.setChannelInt(3, 0); }),
              "Image::set(): can't set 3 channel in DXT1 image\n");
    EXPECT_EQ(result, 0);
}

TEST(ImageChannelsTest, BlocksThatCannotBeDecodedStayUntouched) {
    Image blocks;
    // Width 6 is not a multiple of 4, so decompress refuses the image.
    blocks.create2D(6, 4, Image::IMAGE_FORMAT_DXT5);
    for (int64_t i = 0; i < blocks.getSize(); i++) blocks.data[i] = static_cast<unsigned char>(i);
    Image before(blocks);
    for (int run = 0; run < 3; run++) {
        int result = -1;
        std::string errors = errorsOf([&] {
            // The three entry points share the decoding step, so each run must produce the same
            // message.
            result = run == 0 ? blocks.setChannelInt(0, 9) : run == 1 ? blocks.setChannelFloat(3, 1.0f)
                                                                       : blocks.swapChannels(0, 3);
        });
        // The text is compared whole: the channel call returns 0 without adding a message of its
        // own to the one from decompress.
        EXPECT_EQ(errors, "Image::decompress(): can't decompress 6x4 image\n");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(blocks.format, Image::IMAGE_FORMAT_DXT5);
        EXPECT_EQ(memcmp(blocks.data, before.data, before.getSize()), 0);
    }
}

TEST(ImageChannelsTest, Refusals) {
    Image rg;
    rg.create2D(2, 2, Image::IMAGE_FORMAT_RG8);
    Image empty;
    // The last argument 0 leaves a shape without pixels, which the calls below report as not
    // loaded.
    empty.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8, 1, 1, 0);
    struct Refusal {
        std::function<int()> run;
        const char *message;
    };
    // RG8 has channels 0 and 1, so 2 is the first index past the end, and negative indices are
    // refused too. The rows for the empty image use valid channels, so the missing data is what
    // gets refused.
    const Refusal refusals[] = {
        {[&] { return rg.swapChannels(0, 2); }, "Image::swapChannels(): can't swap 0 and 2 channels in RG8 image\n"},
        {[&] { return rg.swapChannels(-1, 0); }, "Image::swapChannels(): can't swap -1 and 0 channels in RG8 image\n"},
        {[&] { return rg.setChannelFloat(2, 0.0f); }, "Image::set(): can't set 2 channel in RG8 image\n"},
        {[&] { return rg.setChannelInt(-5, 0); }, "Image::set(): can't set -5 channel in RG8 image\n"},
        {[&] { return empty.swapChannels(0, 1); }, "Image::swapChannels(): image is not loaded\n"},
        {[&] { return empty.setChannelInt(0, 1); }, "Image::setChannel(): image is not loaded\n"},
        {[&] { return empty.setChannelFloat(0, 1); }, "Image::setChannel(): image is not loaded\n"},
    };
    for (const Refusal &refusal : refusals) {
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = refusal.run(); }), refusal.message);
        EXPECT_EQ(result, 0) << refusal.message;
    }
    // create2D hands out zeroed pixels, so a nonzero byte here would mean that a refused call had
    // written something.
    for (int64_t i = 0; i < rg.getSize(); i++) EXPECT_EQ(rg.data[i], 0) << i;
}

}  // namespace

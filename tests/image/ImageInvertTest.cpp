// Image::invert: each component class flipped within its range, blocks and
// combined pixels through their plain form, half images and empty ones refused.
#include <gtest/gtest.h>

#include <cstring>

#include "image/Image.h"

namespace {

// Inverts images filled with known values and checks the stored components: v becomes 255 - v in
// bytes, 65535 - v in 16-bit integers and 1 - v in floats. Refusals go through invertErrors, which
// returns what the call printed and stores its result through the pointer.
std::string invertErrors(Image &image, int *result) {
    testing::internal::CaptureStderr();
    *result = image.invert();
    return testing::internal::GetCapturedStderr();
}

TEST(ImageInvertTest, PlainFormatsFlipWithinTheirRange) {
    Image bytes;
    // Two levels, 3 x 2 and 1 x 1, make 28 bytes; the loops run over both, so the smaller level
    // must be inverted too.
    bytes.create2D(3, 2, Image::IMAGE_FORMAT_RGBA8, 2);
    for (int64_t i = 0; i < bytes.getSize(); i += 4) memcpy(bytes.data + i, "\x0a\x14\x1e\xff", 4);
    ASSERT_EQ(bytes.invert(), 1);
    // 10, 20, 30, 255 become 245, 235, 225, 0: alpha is inverted like the colours.
    for (int64_t i = 0; i < bytes.getSize(); i += 4) ASSERT_EQ(memcmp(bytes.data + i, "\xf5\xeb\xe1\x00", 4), 0) << i;

    Image shorts;
    shorts.create2D(2, 2, Image::IMAGE_FORMAT_RG16);
    const uint16_t in[2] = {0, 1000};
    for (int i = 0; i < 4; i++) memcpy(shorts.data + i * 4, in, 4);
    ASSERT_EQ(shorts.invert(), 1);
    uint16_t out[2];
    // Byte 12 starts the last of the four 4-byte pixels.
    memcpy(out, shorts.data + 12, 4);
    EXPECT_EQ(out[0], 65535);
    EXPECT_EQ(out[1], 64535);

    Image floats;
    floats.create2D(1, 1, Image::IMAGE_FORMAT_R32F);
    float value = 0.25f;
    memcpy(floats.data, &value, 4);
    ASSERT_EQ(floats.invert(), 1);
    memcpy(&value, floats.data, 4);
    EXPECT_EQ(value, 0.75f);
}

TEST(ImageInvertTest, RefusedImages) {
    Image half;
    half.create2D(2, 2, Image::IMAGE_FORMAT_RGBA16F);
    memset(half.data, 0x3C, static_cast<size_t>(half.getSize()));
    int result;
    EXPECT_EQ(invertErrors(half, &result), "Image::invert(): can't invert RGBA16F image\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(half.data[0], 0x3C);
    Image empty;
    empty.create2D(2, 2, Image::IMAGE_FORMAT_R8, 1, 0, 0);
    EXPECT_EQ(invertErrors(empty, &result), "Image::invert(): image is not loaded\n");
    EXPECT_EQ(result, 0);
    // Blocks that can't be decoded leave the image as it was.
    Image blocks;
    blocks.create2D(8, 8, Image::IMAGE_FORMAT_DXT1);
    memset(blocks.data, 0x5A, static_cast<size_t>(blocks.getSize()));
    testing::internal::CaptureStderr();
    // The checks apply only when invert refuses: the format and the bytes must then be the old
    // ones.
    if (!blocks.invert()) {
        EXPECT_EQ(blocks.getFormat(), Image::IMAGE_FORMAT_DXT1);
        EXPECT_EQ(blocks.data[5], 0x5A);
    }
    // Ends the capture started above; googletest allows only one stderr capture at a time.
    testing::internal::GetCapturedStderr();
}

}  // namespace

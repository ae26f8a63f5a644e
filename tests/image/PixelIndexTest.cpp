// Pixels by linear index and the single-channel views: the scaling of every
// class, the channels left alone, and the refusals and reductions of indices
// and coordinates that scripts may pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "image/Image.h"
#include "ImageTestSupport.h"

using Orvanel::Math::dvec4;
using Orvanel::Math::ivec2;
using Orvanel::Math::vec4;

namespace {

using ImageTest::errorsOf;
using ImageTest::d4;

// Builds a coordinate pair inline, so extreme values such as INT32_MIN can be passed straight to a
// view.
ivec2 i2(int x, int y) {
    ivec2 v;
    v.x = x, v.y = y;
    return v;
}

// The size is kept beside the bytes because they hold embedded zeros, at which a string length
// would stop short.
struct SetCase {
    int format;
    dvec4 value;
    const char *bytes;  // the stored pixel
    int size;
};

const double DNaN = std::numeric_limits<double>::quiet_NaN();

// Scaling to integers drops the fraction: 0.5 * 255 = 127.5 is stored as 0x7f and 0.25 * 255 =
// 63.75 as 0x3f. Words lie low byte first, so 32767 appears as ff 7f. The 9s sit in channels the
// format lacks and must leave no trace.
TEST(PixelIndexTest, SetStoresEachClassAndGetScalesBack) {
    const SetCase cases[] = {
        {Image::IMAGE_FORMAT_RGBA8, d4(0.5, 0.25, 1.0, 0.0), "\x7f\x3f\xff\x00", 4},
        {Image::IMAGE_FORMAT_RGBA8, d4(2.0, -1.0, DNaN, 1e300), "\xff\x00\x00\xff", 4},
        {Image::IMAGE_FORMAT_RG16, d4(0.5, 1.0, 9, 9), "\xff\x7f\xff\xff", 4},
        {Image::IMAGE_FORMAT_RGB16F, d4(1.0, -2.0, 0.5, 9), "\x00\x3c\x00\xc0\x00\x38", 6},
        {Image::IMAGE_FORMAT_R32F, d4(0.1, 9, 9, 9), "\xcd\xcc\xcc\x3d", 4},
    };
    for (const SetCase &c : cases) {
        SCOPED_TRACE(Image::getFormatName(c.format));
        Image image;
        image.create2DArray(3, 2, 2, c.format, 2);
        // Each layer has 3 * 2 pixels on level 0 and one on level 1, so two layers hold 14 pixels
        // and the index is 13.
        const int index = static_cast<int>(image.getNumPixels()) - 1;  // the last pixel of the last level and layer
        image.set(index, c.value);
        EXPECT_EQ(memcmp(image.data + image.getSize() - c.size, c.bytes, c.size), 0);
        // A new image starts zeroed, so any non-zero byte before the last pixel would mean that
        // set wrote outside it.
        for (int64_t i = 0; i < image.getSize() - c.size; i++) ASSERT_EQ(image.data[i], 0) << i;
    }
    Image rgba;
    rgba.create2D(2, 1, Image::IMAGE_FORMAT_RGBA8);
    memcpy(rgba.data + 4, "\xff\x00\x80\x40", 4);
    dvec4 out;
    rgba.get(1, out);
    EXPECT_EQ(out.x, 1.0);
    EXPECT_EQ(out.y, 0.0);
    EXPECT_EQ(out.z, 128 * (1.0 / 255.0));
    EXPECT_EQ(out.w, 64 * (1.0 / 255.0));
    // The quirk of the pair: get then set lowers 33 to 32.
    memcpy(rgba.data, "\x21\x00\x00\x00", 4);
    // 33 * (1.0 / 255.0) scaled back by 255 falls just short of 33, and set drops the fraction
    // instead of rounding.
    rgba.get(0, out);
    rgba.set(0, out);
    EXPECT_EQ(rgba.data[0], 32);

    Image rg;
    rg.create2D(1, 1, Image::IMAGE_FORMAT_RG8);
    // The 7s mark the channels that get must not write: RG8 supplies x and y, while z and w keep
    // what the caller had there.
    out = d4(7, 7, 7, 7);
    rg.get(0, out);
    EXPECT_EQ(out.x, 0.0);
    EXPECT_EQ(out.z, 7.0);
    EXPECT_EQ(out.w, 7.0);
    Image halves;
    halves.create2D(1, 1, Image::IMAGE_FORMAT_RG16F);
    // The halves are 0xb800, which is -0.5, and 0x7c00. The second has exponent 31 and no
    // fraction, so it reads as 2^(31 - 15) = 65536.
    memcpy(halves.data, "\x00\xb8\x00\x7c", 4);
    halves.get(0, out);
    EXPECT_EQ(out.x, -0.5);
    EXPECT_EQ(out.y, 65536.0);  // exponent 31 reads as a finite value
    Image shorts;
    shorts.create2D(1, 1, Image::IMAGE_FORMAT_R16);
    memcpy(shorts.data, "\xff\x7f", 2);
    shorts.get(0, out);
    EXPECT_EQ(out.x, 32767 * (1.0 / 65535.0));
}

TEST(PixelIndexTest, BadIndicesAndFormatsChangeNothing) {
    Image image;
    image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
    Image empty;
    empty.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8, 1, 1, 0);
    Image blocks;
    blocks.create2D(4, 4, Image::IMAGE_FORMAT_DXT1);
    Image combined;
    combined.create2D(2, 2, Image::IMAGE_FORMAT_RGBA4);
    // One image and index with the exact message each accessor must report, newline included.
    struct Refusal {
        Image *image;
        int index;
        const char *get, *set;
    };
    const Refusal refusals[] = {
        {&image, 4, "Image::get(): bad pixel index 4\n", "Image::set(): bad pixel index 4\n"},
        {&image, -1, "Image::get(): bad pixel index -1\n", "Image::set(): bad pixel index -1\n"},
        {&image, INT32_MIN, "Image::get(): bad pixel index -2147483648\n", "Image::set(): bad pixel index -2147483648\n"},
        {&empty, 0, "Image::get(): bad pixel index 0\n", "Image::set(): bad pixel index 0\n"},
        {&blocks, 0, "Image::get(): can't get pixel from DXT1 image\n", "Image::set(): can't set pixel to DXT1 image\n"},
        {&combined, 0, "Image::get(): can't get pixel from RGBA4 image\n",
         "Image::set(): can't set pixel to RGBA4 image\n"},
    };
    for (const Refusal &r : refusals) {
        // The output starts at 5 in each component, so a sum of 20 afterwards shows that the
        // refused get left it alone.
        dvec4 out = d4(5, 5, 5, 5);
        EXPECT_EQ(errorsOf([&] { r.image->get(r.index, out); }), r.get);
        EXPECT_EQ(out.x + out.y + out.z + out.w, 20.0);
        EXPECT_EQ(errorsOf([&] { r.image->set(r.index, d4(1, 1, 1, 1)); }), r.set);
        // The images were never written, so their bytes must still be zero after the refused set.
        // The check on data skips an image that has no block.
        for (int64_t i = 0; r.image->data && i < r.image->getSize(); i++) ASSERT_EQ(r.image->data[i], 0);
    }
}

TEST(PixelIndexTest, SingleChannelViewsWrapAndStayInsideTheBlock) {
    Image bytes;
    bytes.create2D(8, 4, Image::IMAGE_FORMAT_R8);
    // The largest value is 31 * 5 = 155, which fits a byte, so each pixel holds a different value
    // and a wrong index can't pass unnoticed.
    for (int i = 0; i < 32; i++) bytes.data[i] = static_cast<unsigned char>(i * 5);
    const float byteScale = 1.0f / 255.0f;
    EXPECT_EQ(bytes.get8F(i2(9, 2)), bytes.data[2 * 8 + 1] * byteScale);
    EXPECT_EQ(bytes.get8F(i2(-1, -1)), bytes.data[3 * 8 + 7] * byteScale);  // negative coordinates wrap
    // INT32_MIN is a multiple of 8 and gives column 0; INT32_MAX is one less than a multiple of 4
    // and gives row 3.
    EXPECT_EQ(bytes.get8F(i2(INT32_MIN, INT32_MAX)), bytes.data[3 * 8 + 0] * byteScale);
    vec4 quad;
    // The quad holds (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1), in that order. From the
    // last pixel (7, 3) the neighbours wrap to the start of the row, the top of the column and
    // pixel 0.
    bytes.get8F(i2(7, 3), quad);
    EXPECT_EQ(quad.x, bytes.data[31] * byteScale);
    EXPECT_EQ(quad.y, bytes.data[24] * byteScale);
    EXPECT_EQ(quad.z, bytes.data[7] * byteScale);
    EXPECT_EQ(quad.w, bytes.data[0] * byteScale);
    // INT32_MAX reduces to column 7 and row 3, so this is the same corner as above and its
    // diagonal neighbour is again pixel 0.
    bytes.get8F(i2(INT32_MAX, INT32_MAX), quad);  // + 1 doesn't overflow
    EXPECT_EQ(quad.w, bytes.data[0] * byteScale);

    // The 16-bit and float views of an 8-bit image read its bytes in pairs
    // and fours, and 0 past the block.
    uint16_t pair;
    memcpy(&pair, bytes.data + 2 * 5, 2);
    // The view index is y * width + x, counted in 16-bit elements. Index 5 therefore starts at
    // byte 10, and (0, 2) is index 16, whose byte 32 is just past the 32-byte block.
    EXPECT_EQ(bytes.get16F(i2(5, 0)), pair * (1.0f / 65535.0f));
    EXPECT_EQ(bytes.get16F(i2(0, 2)), 0.0f);
    float four;
    memcpy(&four, bytes.data + 4 * 7, 4);
    // Index 7 covers bytes 28 to 31, the last whole float in the block. The next one, (0, 1),
    // would start at byte 32 and reads 0.
    EXPECT_EQ(bytes.get32F(i2(7, 0)), four);
    EXPECT_EQ(bytes.get32F(i2(0, 1)), 0.0f);

    Image floats;
    floats.create2D(3, 2, Image::IMAGE_FORMAT_R32F);
    for (int i = 0; i < 6; i++) {
        // Each element holds its own index plus 0.5, so an expected value below names the element
        // that was read.
        float value = 0.5f + i;
        memcpy(floats.data + 4 * i, &value, 4);
    }
    EXPECT_EQ(floats.get32F(i2(4, 0)), 4.5f);   // index 4 = (1, 1): no reduction per coordinate
    EXPECT_EQ(floats.get32F(i2(0, 2)), 0.5f);   // index 6 wraps to 0
    EXPECT_EQ(floats.get32F(i2(-1, 0)), 5.5f);  // index -1 wraps to 5
    // The neighbours of (2, 1) are formed as linear indices y * 3 + x and then reduced modulo 6:
    // 5, 6, 8 and 9 become 5, 0, 2 and 3.
    floats.get32F(i2(2, 1), quad);              // indices 5, 6, 8, 9
    EXPECT_EQ(quad.x, 5.5f);
    EXPECT_EQ(quad.y, 0.5f);
    EXPECT_EQ(quad.z, 2.5f);
    EXPECT_EQ(quad.w, 3.5f);

    Image empty;
    empty.create2D(2, 2, Image::IMAGE_FORMAT_R8, 1, 1, 0);
    // With no pixels to wrap into, the views return 0 instead of reporting an error as get and set
    // do.
    EXPECT_EQ(empty.get8F(i2(1, 1)), 0.0f);
    empty.get32F(i2(1, 1), quad);
    EXPECT_EQ(quad.x + quad.y + quad.z + quad.w, 0.0f);
    // A zero width counts as one.
    Image narrow;
    narrow.create2D(0, 2, Image::IMAGE_FORMAT_R16);
    memcpy(narrow.data, "\x00\x00\xff\xff", 4);
    // With the width taken as one, column 5 reduces to 0 and row 1 is index 1, the element holding
    // 0xffff.
    EXPECT_EQ(narrow.get16F(i2(5, 1)), 65535 * (1.0f / 65535.0f));
}

}  // namespace

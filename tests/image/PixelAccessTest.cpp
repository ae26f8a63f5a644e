// Single pixels: the conversions between normalised floats and the stored
// encoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "image/Image.h"
#include "tests/image/ImageTestSupport.h"

using Orvanel::Math::vec4;

namespace {

// Takes each component in turn, so the table below can build a vec4 inside its initialisers.
vec4 v4(float x, float y, float z, float w) {
    vec4 value;
    value.x = x, value.y = y, value.z = z, value.w = w;
    return value;
}

// One conversion: the float vector given to pack_pixel and the four words it must return, with
// words for channels the format lacks included.
struct PackCase {
    int format;
    vec4 value;
    Image::Pixel packed;
};

using ImageTest::NaN;

// Integer classes clamp to 0..1, scale and drop the fraction: 0.5 * 255 = 127.5 packs to 127, and
// 0.5 * 65535 = 32767.5 to 32767. NaN packs to 0. Half and float classes store bit patterns
// without clamping, so -3 stays 0xC0400000. DXT5 packs like a byte format, while RGB565 and the
// unknown format -1 give four zeros.
const PackCase packCases[] = {
    {Image::IMAGE_FORMAT_RGB16F, v4(1.0f, 2.0f, -0.5f, 1.0f), {0x3C00, 0x4000, 0xB800, 0x3C00}},
    {Image::IMAGE_FORMAT_R8, v4(0.5f, 2.0f, -1.0f, NaN), {127, 255, 0, 0}},
    {Image::IMAGE_FORMAT_DXT5, v4(1.0f, 0.25f, 1e30f, -1e30f), {255, 63, 255, 0}},
    {Image::IMAGE_FORMAT_RGBA16, v4(0.5f, 1.0f, NaN, 1e30f), {32767, 65535, 0, 65535}},
    {Image::IMAGE_FORMAT_RG32F, v4(0.25f, -3.0f, 0.0f, 1.0f), {0x3E800000, 0xC0400000, 0, 0x3F800000}},
    {Image::IMAGE_FORMAT_RGB565, v4(1.0f, 1.0f, 1.0f, 1.0f), {0, 0, 0, 0}},
    {-1, v4(1.0f, 1.0f, 1.0f, 1.0f), {0, 0, 0, 0}},
};

TEST(PixelAccessTest, PackAndUnpackByClass) {
    for (const PackCase &c : packCases) {
        // The last case has format -1, which needs the lookup that copes with an unknown format.
        SCOPED_TRACE(Image::getFormatNameOrUnknown(c.format));
        Image::Pixel packed = Image::pack_pixel(c.format, c.value);
        EXPECT_EQ(packed.r, c.packed.r);
        EXPECT_EQ(packed.g, c.packed.g);
        EXPECT_EQ(packed.b, c.packed.b);
        EXPECT_EQ(packed.a, c.packed.a);
    }
    // Unpacking gives the values back where they are representable.
    vec4 halves = Image::unpack_pixel(Image::IMAGE_FORMAT_RGB16F, {0x3C00, 0x4000, 0xB800, 0x3C00});
    EXPECT_EQ(halves.x, 1.0f);
    EXPECT_EQ(halves.y, 2.0f);
    EXPECT_EQ(halves.z, -0.5f);
    EXPECT_EQ(halves.w, 1.0f);
    vec4 bytes = Image::unpack_pixel(Image::IMAGE_FORMAT_RGBA8, {255, 0, 51, 300});
    EXPECT_EQ(bytes.x, 255.0f * (1.0f / 255.0f));
    EXPECT_EQ(bytes.z, 51.0f * (1.0f / 255.0f));
    EXPECT_EQ(bytes.w, 300.0f * (1.0f / 255.0f));  // words beyond the channel are scaled, not clamped
    vec4 shorts = Image::unpack_pixel(Image::IMAGE_FORMAT_R16, {65535, 0, 0, 32768});
    EXPECT_EQ(shorts.x, 65535.0f * (1.0f / 65535.0f));
    EXPECT_EQ(shorts.w, 32768.0f * (1.0f / 65535.0f));
    vec4 floats = Image::unpack_pixel(Image::IMAGE_FORMAT_RGBA32F, {0x3E800000, 0xC0400000, 0, 0x3F800000});
    EXPECT_EQ(floats.x, 0.25f);
    EXPECT_EQ(floats.y, -3.0f);
    // The four words are non-zero on purpose, so a zero sum shows that nothing was scaled through
    // for this packed format.
    vec4 none = Image::unpack_pixel(Image::IMAGE_FORMAT_RGB10A2, {1, 2, 3, 4});
    EXPECT_EQ(none.x + none.y + none.z + none.w, 0.0f);
}

}  // namespace

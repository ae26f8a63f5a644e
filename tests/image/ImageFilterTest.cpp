// Image::blur and Image::sharpen through their driver: the refusals in their
// order, the format detours, layers and levels, and the worked examples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "image/Image.h"
#include "tests/image/ImageTestSupport.h"

using ImageTest::errorsOf;

namespace {

// Filters small images whose bytes the tests write themselves and compares the result byte for
// byte with hand-computed values, with an untouched copy, or with a second image that went another
// way. A snapshot taken before the call, as a vector from bytesOf or as a copied Image, is what
// shows which bytes moved. Most checks go through apply_filter, where mode 0 is blur and mode 1 is
// sharpen; the worked blur values call blur directly. A return of 1 means success or nothing to
// do, and 0 means a refusal with one message.
std::vector<uint8_t> bytesOf(const Image &image) {
    return std::vector<uint8_t>(image.data, image.data + image.getSize());
}

// A w x h 2D image of `format` whose bytes follow a simple pattern.
void patterned(Image &image, int w, int h, int format, int mipmaps = 1) {
    image.create2D(w, h, format, mipmaps);
    // 37 is odd, so the pattern runs through 256 different byte values before it repeats and
    // neighbouring pixels differ.
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = uint8_t(i * 37 + 11);
}

// The table fixes the order of the checks: a zero radius or zero intensity returns 1 before
// anything else is looked at, even with no data or with mipmap 9. Each refusal must leave pixels,
// format and mip count as they were, so it has to come before any decoding or dropping of levels.
TEST(ImageFilterTest, RefusalsInOrderLeaveTheImageAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Unlike the other messages in the table, this one ends without a newline, and the comparison
    // is exact.
    const std::string cubeMessage =
        "Image::apply_filter(): can't apply filter on Cube image. IMAGE_CUBE supports only blur for mipmap 0";
    struct Case {
        const char *what;
        int type;  // -1: no data
        int width, height, mipmaps, format;
        int mode;
        // The message shows the radius as an int: -7.9 is cut to -7, 3e9 stops at 2147483647 and
        // NaN reads -2147483648. A plain cast of the last two is undefined in C++, so these rows
        // pin a defined conversion.
        float radius, intensity;
        int mipmap;
        // 1 for the calls that have nothing to do, 0 for the refusals.
        int result;
        // The whole expected error output; the empty string demands that a call with nothing to do
        // prints nothing.
        std::string message;
    } cases[] = {
        {"zero radius, no data", -1, 0, 0, 1, 0, 0, 0.0f, 1.0f, 0, 1, ""},
        {"zero intensity, no data", -1, 0, 0, 1, 0, 1, 2.0f, 0.0f, 0, 1, ""},
        {"zero radius before bad mipmap", Image::IMAGE_2D, 4, 4, 1, Image::IMAGE_FORMAT_RGBA8, 0, 0.0f, 1.0f, 9, 1,
         ""},
        {"no data", -1, 0, 0, 1, 0, 0, 1.0f, 1.0f, 0, 0, "Image::apply_filter(): image is not loaded\n"},
        {"cube level 1", Image::IMAGE_CUBE, 4, 4, 3, Image::IMAGE_FORMAT_RGBA8, 0, 1.0f, 1.0f, 1, 0, cubeMessage},
        {"cube sharpen", Image::IMAGE_CUBE, 4, 4, 1, Image::IMAGE_FORMAT_RGBA8, 1, 1.0f, 1.0f, 0, 0, cubeMessage},
        {"negative radius", Image::IMAGE_2D, 4, 4, 1, Image::IMAGE_FORMAT_R8, 0, -1.0f, 1.0f, 0, 0,
         "Image::apply_filter(): bad radius -1\n"},
        {"very negative radius", Image::IMAGE_2D, 4, 4, 1, Image::IMAGE_FORMAT_R8, 0, -7.9f, 1.0f, 0, 0,
         "Image::apply_filter(): bad radius -7\n"},
        {"NaN radius", Image::IMAGE_2D, 4, 4, 1, Image::IMAGE_FORMAT_R8, 0, nan, 1.0f, 0, 0,
         "Image::apply_filter(): bad radius -2147483648\n"},
        {"radius past the ints", Image::IMAGE_2D, 4, 4, 1, Image::IMAGE_FORMAT_R8, 0, 3e9f, 1.0f, 0, 0,
         "Image::apply_filter(): bad radius 2147483647\n"},
        {"mipmap past the chain", Image::IMAGE_2D, 4, 4, 2, Image::IMAGE_FORMAT_R8, 0, 1.0f, 1.0f, 2, 0,
         "Image::apply_filter(): bad mipmap 2\n"},
        {"negative mipmap", Image::IMAGE_2D, 4, 4, 2, Image::IMAGE_FORMAT_R8, 1, 1.0f, 1.0f, -1, 0,
         "Image::apply_filter(): bad mipmap -1\n"},
        {"bad mipmap before decompression", Image::IMAGE_2D, 8, 8, 1, Image::IMAGE_FORMAT_DXT1, 0, 1.0f, 1.0f, 3, 0,
         "Image::apply_filter(): bad mipmap 3\n"},
        {"cube faces not square", Image::IMAGE_CUBE, 4, 2, 1, Image::IMAGE_FORMAT_R8, 0, 1.0f, 1.0f, 0, 0,
         "Image::apply_filter(): bad cube size 4x2\n"},
        {"3D", Image::IMAGE_3D, 4, 4, 1, Image::IMAGE_FORMAT_RGBA8, 0, 1.0f, 1.0f, 0, 0,
         "Image::apply_filter(): can't apply filter on 3D image\n"},
        {"cube array", Image::IMAGE_CUBE_ARRAY, 4, 4, 1, Image::IMAGE_FORMAT_RGBA8, 0, 1.0f, 1.0f, 0, 0,
         "Image::apply_filter(): can't apply filter on Cube_Array image\n"},
        {"3D of blocks keeps its format", Image::IMAGE_3D, 8, 8, 1, Image::IMAGE_FORMAT_DXT5, 1, 1.0f, 1.0f, 0, 0,
         "Image::apply_filter(): can't apply filter on 3D image\n"},
    };
    for (const Case &c : cases) {
        Image image;
        // Type -1 falls to the default branch, so the image reaches the filter without ever being
        // created.
        switch (c.type) {
            case Image::IMAGE_2D: image.create2D(c.width, c.height, c.format, c.mipmaps); break;
            case Image::IMAGE_3D: image.create3D(c.width, c.height, 2, c.format, c.mipmaps); break;
            case Image::IMAGE_CUBE: image.createCube(c.width, c.height, c.format, c.mipmaps); break;
            case Image::IMAGE_CUBE_ARRAY: image.createCubeArray(c.width, c.height, 2, c.format, c.mipmaps); break;
            default: break;
        }
        for (int64_t i = 0; image.data && i < image.getSize(); i++) image.data[i] = uint8_t(i * 13);
        const std::vector<uint8_t> before = image.data ? bytesOf(image) : std::vector<uint8_t>();
        // The DXT1 row with mipmap 3 and the DXT5 volume would show another format here if blocks
        // were decoded before the refusal; the cube row with 3 levels would show a lost chain.
        const int mipmapsBefore = image.mipmaps, formatBefore = image.format;
        // -1 is neither of the expected results, so a value that was never assigned can't pass.
        int result = -1;
        const std::string errors = errorsOf(
            [&] { result = image.apply_filter(c.mode, c.radius, c.intensity, 1.0f, c.mipmap, 1); });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(errors, c.message) << c.what;
        EXPECT_EQ(image.format, formatBefore) << c.what;
        EXPECT_EQ(image.mipmaps, mipmapsBefore) << c.what;
        if (image.data) {
            EXPECT_EQ(bytesOf(image), before) << c.what;
        }
    }
}

// Samples past an end repeat the edge pixel, and the mean is cut, not rounded. For {0, 255} and
// radius 1, the left pixel averages 0, 0, 255 to 85 and the right one 0, 255, 255 to 170. For {0,
// 0, 1} the last mean is 2/3, which gives 0. With radius 10 the window has 21 samples: 10 of them
// are 255 on the left, 2550 / 21 = 121.4, and 11 on the right, 2805 / 21 = 133.6.
TEST(ImageFilterTest, BlurWorkedExamples) {
    const struct {
        int width, format, radius;
        // With gamma 2 the means 1/3 and 2/3 come out as their square roots: 0.577 * 255 = 147.2
        // and 0.816 * 255 = 208.2, stored as 147 and 208.
        float gamma;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {3, Image::IMAGE_FORMAT_RGB8, 1, 1.0f, {0, 0, 0, 255, 255, 255, 0, 0, 0}, std::vector<uint8_t>(9, 85)},
        {3, Image::IMAGE_FORMAT_R8, 1, 1.0f, {0, 0, 1}, {0, 0, 0}},
        {2, Image::IMAGE_FORMAT_R8, 1, 2.0f, {0, 255}, {147, 208}},
        {2, Image::IMAGE_FORMAT_R8, 1, 1.0f, {0, 255}, {85, 170}},
        {2, Image::IMAGE_FORMAT_R8, 10, 1.0f, {0, 255}, {121, 133}},
    };
    for (const auto &c : cases) {
        Image image;
        // One row high, so the vertical direction only meets copies of the same pixel and the
        // expected values come from the horizontal one alone.
        image.create2D(c.width, 1, c.format);
        memcpy(image.data, c.in.data(), c.in.size());
        EXPECT_EQ(image.blur(c.radius, c.gamma), 1);
        EXPECT_EQ(bytesOf(image), c.out) << c.radius << " " << c.gamma;
    }
}

// One bright pixel spreads to a (2r + 1) square: vertical and horizontal.
TEST(ImageFilterTest, BlurSpreadsOnePixelToASquare) {
    Image image;
    image.create2D(9, 9, Image::IMAGE_FORMAT_R16);
    auto *pixels = reinterpret_cast<uint16_t *>(image.data);
    // Radius 2 covers 5 x 5 = 25 pixels, so 25000 spreads to exactly 1000 each, with no remainder
    // in either direction. The other pixels are never written here: the test counts on create2D
    // handing out zeros.
    pixels[4 * 9 + 4] = 25 * 1000;
    ASSERT_EQ(image.blur(2), 1);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++)
            EXPECT_EQ(pixels[y * 9 + x], std::abs(x - 4) <= 2 && std::abs(y - 4) <= 2 ? 1000 : 0) << x << " " << y;
}

// A level other than 0, and each layer from its own pixels.
TEST(ImageFilterTest, OnlyTheChosenLevelOfEveryLayerChanges) {
    // Mode 0 is blur, mode 1 sharpen.
    for (int mode : {0, 1}) {
        Image image;
        image.create2DArray(8, 8, 3, Image::IMAGE_FORMAT_RGBA8, 3);
        // The pixels must vary, because a flat level would come out of either filter unchanged and
        // the check that level 1 differs would fail.
        for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = uint8_t((i * 7919) >> 3);
        Image before(image);
        ASSERT_EQ(image.apply_filter(mode, 1.0f, 0.5f, 1.0f, 1, 0), 1);
        for (int layer = 0; layer < 3; layer++)
            for (int mip = 0; mip < 3; mip++) {
                const int64_t at = image.getLayerOffset(layer, mip), size = image.getSize(mip);
                const bool same = memcmp(image.data + at, before.data + at, size_t(size)) == 0;
                // Equal bytes are required for levels 0 and 2 and different ones for level 1, in
                // each of the three layers.
                EXPECT_EQ(same, mip != 1) << mode << " " << layer << " " << mip;
            }
        // The same level filtered as a lone 2D image of that layer's pixels.
        for (int layer = 0; layer < 3; layer++) {
            Image single;
            // Level 1 of an 8 x 8 image is 4 x 4.
            single.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
            memcpy(single.data, before.data + before.getLayerOffset(layer, 1), size_t(single.getSize()));
            ASSERT_EQ(single.apply_filter(mode, 1.0f, 0.5f, 1.0f, 0, 0), 1);
            // Samples taken from a neighbouring layer or from another level would make these bytes
            // differ from the lone image.
            EXPECT_EQ(0, memcmp(single.data, image.data + image.getLayerOffset(layer, 1), size_t(single.getSize())))
                << mode << " " << layer;
        }
    }
}

// Block, combined and half images come back in their entry format, and the
// filtered values are those of the plain (float) image.
TEST(ImageFilterTest, DetoursReturnTheEntryFormat) {
    const int formats[] = {Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_RGB565, Image::IMAGE_FORMAT_RGBA16F};
    for (int format : formats)
        for (int mode : {0, 1}) {
            Image image;
            // Arbitrary bytes will do, since any bit pattern is a decodable DXT1 block or RGB565
            // pixel.
            patterned(image, 8, 8, format);
            ASSERT_EQ(image.apply_filter(mode, 2.0f, 0.3f, 1.0f, 0, 0), 1) << format;
            EXPECT_EQ(image.format, format);
            EXPECT_EQ(image.width, 8);
        }
    // Half through float: the same as filtering the float image directly.
    for (int mode : {0, 1}) {
        Image half;
        half.create2D(6, 5, Image::IMAGE_FORMAT_RGBA16F);
        auto *h = reinterpret_cast<uint16_t *>(half.data);
        // Sixteenths from 0 to 1 are exact in half precision, so no rounding happens before the
        // filter runs. The period of 17 does not divide by the 4 channels, so the channels of a
        // pixel differ.
        for (int i = 0; i < 6 * 5 * 4; i++) h[i] = Orvanel::Math::half::fromFloat(float(i % 17) / 16.0f);
        Image wide(half);
        ASSERT_EQ(wide.convertToFormat(Image::IMAGE_FORMAT_RGBA32F), 1);
        ASSERT_EQ(half.apply_filter(mode, 1.0f, 0.7f, 1.0f, 0, 1), 1);
        ASSERT_EQ(wide.apply_filter(mode, 1.0f, 0.7f, 1.0f, 0, 1), 1);
        // Going back to half rounds the direct result the same way as the detour does, which is
        // what makes a byte comparison possible.
        ASSERT_EQ(wide.convertToFormat(Image::IMAGE_FORMAT_RGBA16F), 1);
        EXPECT_EQ(bytesOf(half), bytesOf(wide)) << mode;
    }
}

TEST(ImageFilterTest, CubeBlurKeepsOneLevel) {
    Image cube;
    cube.createCube(4, 4, Image::IMAGE_FORMAT_RGBA16F, 3);
    auto *h = reinterpret_cast<uint16_t *>(cube.data);
    // A flat cube must stay flat, also where samples cross from one face to the next; a seam or
    // weights that don't add up to 1 would show as a value other than 0.25. The size is halved
    // because a half takes 2 bytes.
    for (int64_t i = 0; i < cube.getSize() / 2; i++) h[i] = Orvanel::Math::half::fromFloat(0.25f);
    ASSERT_EQ(cube.blur(1), 1);
    EXPECT_EQ(cube.mipmaps, 1);
    EXPECT_EQ(cube.format, Image::IMAGE_FORMAT_RGBA16F);
    // 6 faces of 4 x 4 pixels at 8 bytes each, 768 bytes, with nothing left of levels 1 and 2.
    EXPECT_EQ(cube.getSize(), 6 * 4 * 4 * 8);
    // The pointer is fetched again because the chain went from three levels to one, and the old
    // buffer may be gone with it.
    h = reinterpret_cast<uint16_t *>(cube.data);
    for (int64_t i = 0; i < cube.getSize() / 2; i++) ASSERT_EQ(Orvanel::Math::half::toFloat(h[i]), 0.25f) << i;

    // Sides of 0 lay out as 1 x 1 faces: they blur as a cube of 1 x 1 faces.
    Image empty, single;
    empty.createCube(0, 0, Image::IMAGE_FORMAT_R8);
    single.createCube(1, 1, Image::IMAGE_FORMAT_R8);
    // Six bytes, one for each 1 x 1 face, from 0 to 200 in steps of 40, so each face has its own
    // value.
    for (int i = 0; i < 6; i++) empty.data[i] = single.data[i] = uint8_t(40 * i);
    ASSERT_EQ(empty.blur(3), 1);
    ASSERT_EQ(single.blur(3), 1);
    ASSERT_EQ(empty.getSize(), 6);
    EXPECT_EQ(bytesOf(empty), bytesOf(single));
}

}  // namespace

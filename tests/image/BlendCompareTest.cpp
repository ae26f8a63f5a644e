// Image::blend and Image::compare: the documented values of each kernel per
// element type, the safe clip, the detours on both sides, refused pairs and
// rectangles that change nothing, and compare's thresholds and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "image/Image.h"
#include "ImageTestSupport.h"

using Orvanel::Math::dvec4;

namespace {

using ImageTest::errorsOf;

using ImageTest::d4;

// Builds a w by h image holding one value, written through set by linear pixel index, so a test
// states its input as channel values and leaves the storage of each format to the image.
Image filled(int format, int w, int h, const dvec4 &value) {
    Image image;
    image.create2D(w, h, format);
    for (int i = 0; i < w * h; i++) image.set(i, value);
    return image;
}

// Reads one pixel back as doubles and keeps just the channels the format has, so the expected list
// must match the channel count as well as the values. In a 2x2 image index 3 is the last pixel,
// which shows that the whole rectangle was reached.
std::vector<double> pixelOf(const Image &image, int i) {
    dvec4 v;
    image.get(i, v);
    return std::vector<double>(v.v, v.v + image.getNumChannels());
}

// d, s and out hold one entry per channel. The test takes the pixel stride from d.size() and
// s.size(), so the lengths of d and s must equal the channel counts of format and src_format.
struct BlendCase {
    int format, src_format;
    std::vector<int> d, s;  // stored units
    float weight;
    std::vector<int> out;
};

TEST(BlendCompareTest, KernelValues) {
    // With equal channel counts short of alpha the source is added: 200 + 100 clamps to 255, and
    // 100 - 101 clamps to 0. A source with one extra channel uses it as the mixing factor: 255 *
    // 128 / 255 = 128. For RGBA8 the colour mixes, 10 * 0.5 + 255 * 0.5 = 132.5, stored as 132.
    // Alpha does not follow that formula: 200 stays 200 against a source of 255 at weight 0.5,
    // while 0 rises to 128 * 128 / 255 = 64.
    const BlendCase cases[] = {
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_R8, {200}, {100}, 1.0f, {255}},
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_R8, {100}, {100}, 0.5f, {150}},
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_R8, {100}, {101}, -1.0f, {0}},
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_RG8, {0}, {255, 128}, 1.0f, {128}},
        {Image::IMAGE_FORMAT_RG8, Image::IMAGE_FORMAT_RGB8, {100, 50}, {200, 0, 255}, 1.0f, {200, 0}},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGBA8, {0, 0, 0, 0}, {255, 255, 255, 128}, 1.0f,
         {128, 128, 128, 64}},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGBA8, {0, 0, 0, 0}, {255, 255, 255, 255}, 1.0f,
         {255, 255, 255, 255}},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGBA8, {10, 20, 30, 200}, {255, 255, 255, 255}, 0.5f,
         {132, 137, 142, 200}},
        // add truncates the weighted source only: 3 * 0.5 = 1.5 -> 1, 1 + 1 = 2.
        {Image::IMAGE_FORMAT_RGB16, Image::IMAGE_FORMAT_RGB16, {1, 65000, 7}, {3, 1000, 3}, 0.5f, {2, 65500, 8}},
        // mixing truncates the whole sum: 1000 * a + 3000 * (1 - a) with a = 0.5.
        {Image::IMAGE_FORMAT_RG16, Image::IMAGE_FORMAT_RGB16, {3000, 0}, {1000, 65535, 65535}, 0.5f, {2000, 32767}},
        {Image::IMAGE_FORMAT_RGBA16, Image::IMAGE_FORMAT_RGBA16, {0, 0, 0, 65535}, {65535, 0, 0, 65535}, 0.25f,
         {16383, 0, 0, 65535}},
        // NaN and infinite weights store the clamped ends, never garbage.
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_R8, {9}, {100}, std::numeric_limits<float>::quiet_NaN(), {9}},
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_R8, {9}, {100}, std::numeric_limits<float>::infinity(), {255}},
    };
    for (const BlendCase &c : cases) {
        // Both images are two pixels wide and hold the same pixel twice. The blend goes from
        // source pixel 0 to destination pixel 1, so destination pixel 0 serves as the untouched
        // reference.
        Image image, src;
        image.create2D(2, 1, c.format);
        src.create2D(2, 1, c.src_format);
        const int size = image.isUShortFormat() ? 2 : 1;
        for (int p = 0; p < 2; p++) {
            // Copies the low one or two bytes of each int, which gives the stored value on a
            // little-endian machine. The index p * channels + k counts channels, and size turns it
            // into a byte offset.
            for (size_t k = 0; k < c.d.size(); k++) memcpy(image.data + (p * c.d.size() + k) * size, &c.d[k], size);
            for (size_t k = 0; k < c.s.size(); k++) memcpy(src.data + (p * c.s.size() + k) * size, &c.s[k], size);
        }
        ASSERT_EQ(image.blend(src, 1, 0, 0, 0, 1, 1, c.weight), 1);
        for (size_t k = 0; k < c.out.size(); k++) {
            // Both start at zero because the copies below fill just the low one or two bytes of
            // each int.
            int got = 0, untouched = 0;
            memcpy(&got, image.data + (c.d.size() + k) * size, size);
            memcpy(&untouched, image.data + k * size, size);
            EXPECT_EQ(got, c.out[k]) << image.getFormatName() << " " << k << " w " << c.weight;
            EXPECT_EQ(untouched, c.d[k]);
        }
    }
}

TEST(BlendCompareTest, FloatKernels) {
    // Floats are not clamped: 0.75 + 0.75 = 1.5 and 0.5 + 2 = 2.5 go past 1. The inputs have exact
    // binary values, so the results can be compared for equality.
    Image add = filled(Image::IMAGE_FORMAT_RGB32F, 2, 2, d4(0.75, 0.5, -1, 0));
    const Image src = filled(Image::IMAGE_FORMAT_RGB32F, 2, 2, d4(0.75, 2, 1, 0));
    ASSERT_EQ(add.blend(src, 0, 0, 0, 0, 2, 2), 1);
    EXPECT_EQ(pixelOf(add, 3), (std::vector<double>{1.5, 2.5, 0}));
    Image over = filled(Image::IMAGE_FORMAT_RGBA32F, 1, 1, d4(1, 0, 0, 0.5));
    // Mixing with alpha 0.5 gives 1 * 0.5 + 0 * 0.5 = 0.5 for red and 0 * 0.5 + 2 * 0.5 = 1.0 for
    // blue.
    ASSERT_EQ(over.blend(filled(Image::IMAGE_FORMAT_RGBA32F, 1, 1, d4(0, 1, 2, 0.5)), 0, 0, 0, 0, 1, 1), 1);
    EXPECT_EQ(pixelOf(over, 0), (std::vector<double>{0.5, 0.5, 1.0, 0.5}));
    Image mix = filled(Image::IMAGE_FORMAT_R32F, 1, 1, d4(1, 0, 0, 0));
    // The weight scales the extra source channel before mixing: 0.25 * 2 = 0.5, so the result is 1
    // * 0.5 + 3 * 0.5 = 2.
    ASSERT_EQ(mix.blend(filled(Image::IMAGE_FORMAT_RG32F, 1, 1, d4(3, 0.25, 0, 0)), 0, 0, 0, 0, 1, 1, 2.0f), 1);
    EXPECT_EQ(pixelOf(mix, 0), (std::vector<double>{2.0}));
}

// The widths differ, 5 against 3, so stepping both images with one row length would pick wrong
// texels.
TEST(BlendCompareTest, RowsFollowEachImagesWidth) {
    Image image;
    image.create2D(5, 4, Image::IMAGE_FORMAT_R8);
    Image src;
    src.create2D(3, 3, Image::IMAGE_FORMAT_R8);
    // Distinct values from 10 to 18 tell which source texel arrived. Destination (2, 1) must
    // receive source (1, 1), which is 14, and destination (3, 2) must receive source (2, 2), which
    // is 18.
    for (int i = 0; i < 9; i++) src.data[i] = static_cast<uint8_t>(10 + i);
    ASSERT_EQ(image.blend(src, 2, 1, 1, 1, 2, 2), 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) {
            const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
            // Destination and source rectangles both start at row 1, so y serves for both, while
            // the source column is one less than the destination column. Outside the rectangle the
            // bytes must still be 0.
            EXPECT_EQ(image.data[y * 5 + x], inside ? src.data[y * 3 + x - 1] : 0) << x << "," << y;
        }
}

TEST(BlendCompareTest, SafeClipAndBadRectangles) {
    Image src;
    src.create2D(4, 4, Image::IMAGE_FORMAT_R8);
    memset(src.data, 1, 16);
    Image image;
    image.create2D(8, 8, Image::IMAGE_FORMAT_R8);
    // Source corner (-2, -3): the destination corner moves by (2, 3), the size shrinks.
    ASSERT_EQ(image.blend(src, 1, 1, -2, -3, 5, 6, 1.0f, 1), 1);
    int changed = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            // The clip drops two columns and three rows from the 5x6 request, leaving 3x3 pixels
            // with their corner at (1 + 2, 1 + 3).
            const bool inside = x >= 3 && x < 6 && y >= 4 && y < 7;
            changed += image.data[y * 8 + x];
            EXPECT_EQ(image.data[y * 8 + x], inside ? 1 : 0) << x << "," << y;
        }
    // The source holds ones, so the sum of the bytes is the number of changed pixels, 3 * 3.
    EXPECT_EQ(changed, 9);
    // Taken after the clipped blend, this is the state that the calls below, whether clipped to
    // nothing or refused, must leave in place.
    std::vector<uint8_t> before(image.data, image.data + 64);
    // Wholly outside: nothing changes, result 1.
    EXPECT_EQ(image.blend(src, 100, 100, 0, 0, 4, 4, 1.0f, 1), 1);
    EXPECT_EQ(image.blend(src, 0, 0, 9, 9, 4, 4, 1.0f, 1), 1);
    // Corner and size at the ends of the int range: a sum such as 2147483647 + 2147483647 does not
    // fit an int, yet the clip must still come out empty. The lowest int is written as a
    // subtraction because 2147483648 is not an int literal.
    EXPECT_EQ(image.blend(src, -2147483647 - 1, 0, 2147483647, 0, 2147483647, 4, 1.0f, 1), 1);
    // Unsafe rectangles outside either image are refused.
    for (const std::vector<int> &r : std::vector<std::vector<int>>{
             {6, 0, 0, 0, 4, 4}, {0, 0, 1, 0, 4, 4}, {-1, 0, 0, 0, 2, 2}, {0, 0, 0, 0, -1, 2}, {0, 0, 0, -1, 1, 1}}) {
        // Starting at -1 makes sure that the 0 checked below was returned by the call.
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = image.blend(src, r[0], r[1], r[2], r[3], r[4], r[5]); }),
                  "Image::blend(): bad rectangle\n");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errorsOf([&] { result = image.compare(src, r[0], r[1], r[2], r[3], r[4], r[5]); }),
                  "Image::compare(): bad rectangle\n");
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(std::vector<uint8_t>(image.data, image.data + 64), before);
}

TEST(BlendCompareTest, Detours) {
    // Half on both sides: through float, this image half again.
    Image half = filled(Image::IMAGE_FORMAT_RGBA16F, 2, 2, d4(0, 0, 0, 0));
    const Image half_src = filled(Image::IMAGE_FORMAT_RGBA16F, 2, 2, d4(1, 0.5, 0.25, 1));
    // The source is const, but its format needs a conversion too. Comparing its bytes afterwards
    // shows that the conversion did not reach the caller's image.
    std::vector<uint8_t> src_before(half_src.data, half_src.data + half_src.getSize());
    ASSERT_EQ(half.blend(half_src, 0, 0, 0, 0, 2, 2), 1);
    EXPECT_EQ(half.getFormat(), Image::IMAGE_FORMAT_RGBA16F);
    // A source alpha of 1 at the default weight replaces the pixel, and 1, 0.5 and 0.25 are exact
    // in half precision, so the trip through float must lose nothing.
    EXPECT_EQ(pixelOf(half, 3), (std::vector<double>{1, 0.5, 0.25, 1}));
    EXPECT_EQ(std::vector<uint8_t>(half_src.data, half_src.data + half_src.getSize()), src_before);
    // Combined this image, block source: each converted, this one packed again.
    Image combined = filled(Image::IMAGE_FORMAT_RGB8, 4, 4, d4(0, 0, 0, 0));
    ASSERT_EQ(combined.combine(Image::IMAGE_FORMAT_RGB565), 1);
    Image blocks = filled(Image::IMAGE_FORMAT_RGB8, 4, 4, d4(1, 1, 1, 0));
    ASSERT_EQ(blocks.compress(Image::IMAGE_FORMAT_DXT1), 1);
    std::vector<uint8_t> blocks_before(blocks.data, blocks.data + blocks.getSize());
    ASSERT_EQ(combined.blend(blocks, 0, 0, 0, 0, 4, 4), 1);
    EXPECT_EQ(combined.getFormat(), Image::IMAGE_FORMAT_RGB565);
    EXPECT_EQ(blocks.getFormat(), Image::IMAGE_FORMAT_DXT1);
    EXPECT_EQ(std::vector<uint8_t>(blocks.data, blocks.data + blocks.getSize()), blocks_before);
    // Unpacked again so that the result can be read as plain 8-bit channels.
    ASSERT_EQ(combined.decombine(), 1);
    EXPECT_EQ(combined.data[0], 255);
    // Block this image: decoded, blended, encoded again.
    Image dxt = filled(Image::IMAGE_FORMAT_RGB8, 4, 4, d4(0, 0, 0, 0));
    ASSERT_EQ(dxt.compress(Image::IMAGE_FORMAT_DXT1), 1);
    ASSERT_EQ(dxt.blend(filled(Image::IMAGE_FORMAT_RGB8, 4, 4, d4(1, 1, 1, 0)), 0, 0, 0, 0, 4, 4), 1);
    EXPECT_EQ(dxt.getFormat(), Image::IMAGE_FORMAT_DXT1);
    ASSERT_EQ(dxt.decompress(), 1);
    // White is exact in DXT1, since endpoint 0xFFFF widens to 255 in each channel, so the lossy
    // encoding still allows an equality check.
    EXPECT_EQ(dxt.data[0], 255);
}

TEST(BlendCompareTest, RefusedPairsChangeNothing) {
    struct Case {
        int format, src_format;
        const char *message;
    };
    // The pairs fail for different reasons: a source with fewer channels, a different element type
    // with one extra channel, two extra channels, and a different element type with equal
    // channels. The message names this image's format first.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGB8, "Image::blend(): can't blend RGBA8 and RGB8 images\n"},
        {Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA16, "Image::blend(): can't blend RGB8 and RGBA16 images\n"},
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_RGB8, "Image::blend(): can't blend R8 and RGB8 images\n"},
        {Image::IMAGE_FORMAT_R16, Image::IMAGE_FORMAT_R32F, "Image::blend(): can't blend R16 and R32F images\n"},
    };
    for (const Case &c : cases) {
        // The destination at 0.2 and the source at 1 differ clearly, so a partial write would show
        // in the byte comparison.
        Image image = filled(c.format, 2, 2, d4(0.2, 0.2, 0.2, 0.2));
        const Image src = filled(c.src_format, 2, 2, d4(1, 1, 1, 1));
        std::vector<uint8_t> before(image.data, image.data + image.getSize());
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = image.blend(src, 0, 0, 0, 0, 2, 2); }), c.message);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(std::vector<uint8_t>(image.data, image.data + image.getSize()), before);
    }
    // The unloaded image is the source of blend and then the left side of compare, so the check is
    // covered in both roles.
    Image empty, image = filled(Image::IMAGE_FORMAT_R8, 1, 1, d4(0, 0, 0, 0));
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.blend(empty, 0, 0, 0, 0, 1, 1), 0); }),
              "Image::blend(): image is not loaded\n");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(empty.compare(image, 0, 0, 0, 0, 1, 1), 0); }),
              "Image::compare(): image is not loaded\n");
}

TEST(BlendCompareTest, CompareThresholdsAndRefusals) {
    for (int format : {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA16}) {
        Image a = filled(format, 4, 3, d4(0.5, 0.5, 0.5, 0.5));
        Image b = filled(format, 4, 3, d4(0.5, 0.5, 0.5, 0.5));
        EXPECT_EQ(a.compare(b, 0, 0, 0, 0, 4, 3), 1);
        // The corners differ, but both images are flat, so the two rectangles hold equal pixels.
        EXPECT_EQ(a.compare(b, 1, 1, 2, 0, 2, 2), 1);
        // The last channel of pixel (3, 2) goes 3 below.
        const int size = a.isUShortFormat() ? 2 : 1;
        // getSize counts bytes and the image has a single level, so the last element belongs to
        // the last channel of the last pixel.
        unsigned char *last = a.data + a.getSize() - size;
        if (size == 1) {
            last[0] = static_cast<uint8_t>(last[0] - 3);
        } else {
            uint16_t v;
            memcpy(&v, last, 2);
            v = static_cast<uint16_t>(v - 3);
            memcpy(last, &v, 2);
        }
        // The threshold is in stored units and inclusive: a difference of 3 fails at 2 and passes
        // at 3, for 8-bit and 16-bit elements alike.
        EXPECT_EQ(a.compare(b, 0, 0, 0, 0, 4, 3, 2), 0) << format;
        EXPECT_EQ(a.compare(b, 0, 0, 0, 0, 4, 3, 3), 1) << format;
        // With the images swapped the difference changes sign and must still count as 3.
        EXPECT_EQ(b.compare(a, 0, 0, 0, 0, 4, 3, 2), 0) << format;
        // Three columns stop short of pixel (3, 2), so even threshold 0 finds no difference.
        EXPECT_EQ(a.compare(b, 0, 0, 0, 0, 3, 3, 0), 1) << format;
        // An empty rectangle compares equal, even when its corner lies on the pixel that differs.
        EXPECT_EQ(a.compare(b, 3, 2, 0, 0, 0, 1), 1);
        EXPECT_EQ(a.compare(b, 3, 2, 0, 0, 1, 0), 1);
    }
    // The image is compared with itself, so the 0 comes from the refusal of the float format and
    // not from a difference.
    Image f = filled(Image::IMAGE_FORMAT_R32F, 1, 1, d4(0, 0, 0, 0));
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(f.compare(f, 0, 0, 0, 0, 1, 1), 0); }),
              "Image::compare(): can't compare R32F image\n");
    Image rgba = filled(Image::IMAGE_FORMAT_RGBA8, 1, 1, d4(0, 0, 0, 0));
    Image rgb = filled(Image::IMAGE_FORMAT_RGB8, 1, 1, d4(0, 0, 0, 0));
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(rgba.compare(rgb, 0, 0, 0, 0, 1, 1), 0); }),
              "Image::compare(): can't compare RGBA8 and RGB8 images\n");
}

}  // namespace

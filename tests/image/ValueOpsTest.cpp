// invertChannel, sign, normalize and extrude: the documented values, the
// whole block reached, the refusals, and the sign flag's lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/Image.h"
#include "ImageTestSupport.h"

namespace {

using ImageTest::errorsOf;
using ImageTest::fillPixels;

// The loop walks the whole block, levels of 5x3, 2x1 and 1x1, which is 18 pixels or 54 bytes.
// Stepping by 3 relies on the levels lying back to back without padding.
TEST(ValueOpsTest, InvertChannelReachesEveryLevel) {
    Image image;
    image.create2D(5, 3, Image::IMAGE_FORMAT_RGB8, 3);
    fillPixels(image, {10, 20, 30});
    ASSERT_EQ(image.invertChannel(1), 1);
    for (int64_t i = 0; i < image.getSize(); i += 3) {
        ASSERT_EQ(image.data[i], 10);
        // Inverting subtracts from the largest value: 255 - 20 = 235. The neighbouring channels
        // are checked as well, to catch a wrong stride.
        ASSERT_EQ(image.data[i + 1], 235) << i;
        ASSERT_EQ(image.data[i + 2], 30);
    }
    // 256 wraps to channel 0.
    ASSERT_EQ(image.invertChannel(static_cast<unsigned char>(256)), 1);
    // 255 - 10 = 245, so the wrapped index really reached channel 0.
    EXPECT_EQ(image.data[0], 245);

    Image shorts;
    shorts.create2D(2, 2, Image::IMAGE_FORMAT_RG16);
    const uint16_t in[2] = {100, 200};
    for (int i = 0; i < 4; i++) memcpy(shorts.data + 4 * i, in, 4);
    ASSERT_EQ(shorts.invertChannel(1), 1);
    uint16_t out[2];
    // Offset 12 is the last of the four pixels, so the inversion must run to the end. memcpy
    // avoids reading 16-bit values through a byte pointer. The second channel becomes 65535 - 200
    // = 65335.
    memcpy(out, shorts.data + 12, 4);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 65335);
}

TEST(ValueOpsTest, InvertChannelThroughCombinedForm) {
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_RGB8);
    // 0 and 255 survive the 5 and 6 bit fields exactly, so the round trip through RGB565 can be
    // compared without a tolerance.
    fillPixels(image, {255, 0, 255});
    ASSERT_EQ(image.combine(Image::IMAGE_FORMAT_RGB565), 1);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB565);
    ASSERT_EQ(image.invertChannel(1), 1);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB565);
    ASSERT_EQ(image.decombine(), 1);
    EXPECT_EQ(image.data[0], 255);
    EXPECT_EQ(image.data[1], 255);
    EXPECT_EQ(image.data[2], 255);
}

TEST(ValueOpsTest, Refusals) {
    struct Case {
        int format;
        std::function<int(Image &)> run;
        const char *message;
    };
    const Case cases[] = {
        {Image::IMAGE_FORMAT_R32F, [](Image &i) { return i.invertChannel(0); },
         "Image::invertChannel(): can't invert R32F image\n"},
        {Image::IMAGE_FORMAT_RG16F, [](Image &i) { return i.invertChannel(0); },
         "Image::invertChannel(): can't invert RG16F image\n"},
        {Image::IMAGE_FORMAT_RGB8, [](Image &i) { return i.invertChannel(3); },
         "Image::invertChannel(): image can't invert 3 channel\n"},
        {Image::IMAGE_FORMAT_DXT5, [](Image &i) { return i.sign(); }, "Image::sign(): can't sign DXT5 image\n"},
        {Image::IMAGE_FORMAT_R32F, [](Image &i) { return i.sign(); }, "Image::sign(): can't sign R32F image\n"},
        {Image::IMAGE_FORMAT_RGB565, [](Image &i) { return i.sign(); }, "Image::sign(): can't sign RGB565 image\n"},
        {Image::IMAGE_FORMAT_R8, [](Image &i) { return i.normalize(); },
         "Image::normalize(): can't normalize R8 image\n"},
        {Image::IMAGE_FORMAT_RGBA16F, [](Image &i) { return i.normalize(); },
         "Image::normalize(): can't normalize RGBA16F image\n"},
        {Image::IMAGE_FORMAT_RGB8, [](Image &i) { return i.extrude(1); },
         "Image::extrude(): can't extrude RGB8 image\n"},
    };
    for (const Case &c : cases) {
        Image image;
        image.create2D(4, 4, c.format);
        // A recognisable fill, copied below, so that a refused call that still touched a byte
        // would show.
        memset(image.data, 0x33, static_cast<size_t>(image.getSize()));
        std::vector<uint8_t> before(image.data, image.data + image.getSize());
        // Starts at -1 so that the 0 checked below must come from the call itself.
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = c.run(image); }), c.message);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(image.getFormat(), c.format);
        EXPECT_EQ(std::vector<uint8_t>(image.data, image.data + image.getSize()), before) << c.message;
        EXPECT_EQ(image.signed_flag, 0);
    }
    // RGBA8 is a format extrude accepts, so here it is the cube type that gets refused.
    Image cube;
    cube.createCube(4, 4, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(cube.extrude(1), 0); }), "Image::extrude(): can't extrude Cube image\n");
    Image empty;
    const std::pair<std::function<int()>, const char *> unloaded[] = {
        {[&] { return empty.invertChannel(0); }, "Image::invertChannel(): image is not loaded\n"},
        {[&] { return empty.sign(); }, "Image::sign(): image is not loaded\n"},
        {[&] { return empty.normalize(); }, "Image::normalize(): image is not loaded\n"},
        {[&] { return empty.extrude(1); }, "Image::extrude(): image is not loaded\n"},
    };
    for (const auto &[run, message] : unloaded) {
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = run(); }), message);
        EXPECT_EQ(result, 0);
    }
}

TEST(ValueOpsTest, SignFlipsValuesAndEndpointsOnce) {
    Image bytes;
    bytes.create2D(3, 1, Image::IMAGE_FORMAT_R8);
    memcpy(bytes.data, "\x00\x80\xff", 3);
    ASSERT_EQ(bytes.sign(), 1);
    // Signing flips the top bit, which is the same as subtracting 128 from the value: 0x80 becomes
    // 0x00 and 0xff becomes 0x7f.
    EXPECT_EQ(memcmp(bytes.data, "\x80\x00\x7f", 3), 0);
    EXPECT_EQ(bytes.signed_flag, 1);
    // The second call succeeds but must leave the bytes alone. Flipping again would bring back the
    // unsigned values.
    ASSERT_EQ(bytes.sign(), 1);
    EXPECT_EQ(memcmp(bytes.data, "\x80\x00\x7f", 3), 0);

    Image shorts;
    shorts.create2D(1, 1, Image::IMAGE_FORMAT_RG16);
    const uint16_t in[2] = {0, 0x8001};
    memcpy(shorts.data, in, 4);
    ASSERT_EQ(shorts.sign(), 1);
    uint16_t out[2];
    memcpy(out, shorts.data, 4);
    EXPECT_EQ(out[0], 0x8000);
    EXPECT_EQ(out[1], 0x0001);

    // Only endpoint bytes change; the format stays.
    struct Blocks {
        int format;
        int block;
        // Byte offsets within one block. ATI2 holds two 8-byte halves, so its second pair sits at
        // 8 and 9.
        std::vector<int> endpoints;
    };
    for (const Blocks &b : {Blocks{Image::IMAGE_FORMAT_ATI1, 8, {0, 1}}, Blocks{Image::IMAGE_FORMAT_ATI2, 16, {0, 1, 8, 9}}}) {
        Image blocks;
        // 8x4 pixels make two blocks side by side, so the offsets are also checked past the first
        // block. A flipped endpoint is 0x11 ^ 0x80 = 0x91.
        blocks.create2D(8, 4, b.format);
        memset(blocks.data, 0x11, static_cast<size_t>(blocks.getSize()));
        ASSERT_EQ(blocks.sign(), 1);
        EXPECT_EQ(blocks.getFormat(), b.format);
        for (int64_t i = 0; i < blocks.getSize(); i++) {
            bool endpoint = false;
            for (int e : b.endpoints) endpoint |= (i % b.block) == e;
            ASSERT_EQ(blocks.data[i], endpoint ? 0x91 : 0x11) << i;
        }
    }
}

TEST(ValueOpsTest, SignFlagLifetime) {
    Image image;
    image.create2D(2, 2, Image::IMAGE_FORMAT_R8);
    ASSERT_EQ(image.sign(), 1);
    // A reusing create, an equal-shape assignFrom and a swap keep it.
    image.create2D(2, 2, Image::IMAGE_FORMAT_R8);
    EXPECT_EQ(image.signed_flag, 1);
    Image other;
    other.create2D(2, 2, Image::IMAGE_FORMAT_R8);
    image.assignFrom(other);
    EXPECT_EQ(image.signed_flag, 1);
    // other was not signed, yet image still reads 1 afterwards: the swap does not carry the flag
    // along with the pixels.
    image.swap(other);
    EXPECT_EQ(image.signed_flag, 1);
    // Set, it answers 1 even without data.
    Image flagged;
    flagged.signed_flag = 1;
    // The flag is looked at before the loaded check, so no "not loaded" message appears here.
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(flagged.sign(), 1); }), "");
    // clear and a non-reusing create reset it.
    image.create2D(4, 4, Image::IMAGE_FORMAT_R8);
    EXPECT_EQ(image.signed_flag, 0);
    // Signed again so that clear has a set flag to reset.
    ASSERT_EQ(image.sign(), 1);
    image.clear();
    EXPECT_EQ(image.signed_flag, 0);
}

TEST(ValueOpsTest, NormalizeValues) {
    struct Case {
        int format;
        std::vector<uint8_t> in;
        int out_format;
        std::vector<uint8_t> out;
    };
    // Results are truncated, not rounded. For {255, 0, 0} the vector (1, -1, -1) divided by its
    // length gives 0.577 and -0.577, so 1.577 * 127.5 = 201.1 becomes 201 and 0.423 * 127.5 = 53.9
    // becomes 53. RG8 gains a third channel computed from the other two: {255, 128} leaves nothing
    // for it, and 127.5 becomes 127.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_RG8, {128, 128}, Image::IMAGE_FORMAT_RGB8, {128, 128, 254}},
        {Image::IMAGE_FORMAT_RG8, {255, 128}, Image::IMAGE_FORMAT_RGB8, {255, 128, 127}},
        {Image::IMAGE_FORMAT_RGB8, {255, 0, 0}, Image::IMAGE_FORMAT_RGB8, {201, 53, 53}},
        {Image::IMAGE_FORMAT_RGB8, {255, 255, 255}, Image::IMAGE_FORMAT_RGB8, {201, 201, 201}},
        {Image::IMAGE_FORMAT_RGBA8, {255, 255, 255, 7}, Image::IMAGE_FORMAT_RGBA8, {201, 201, 201, 7}},
    };
    for (const Case &c : cases) {
        Image image;
        image.create2D(3, 2, c.format, 2);
        fillPixels(image, c.in);
        ASSERT_EQ(image.normalize(), 1);
        ASSERT_EQ(image.getFormat(), c.out_format);
        // Steps by the output pixel size, since RG8 input grows from two to three bytes. The
        // second level is covered too.
        for (int64_t i = 0; i < image.getSize(); i += int64_t(c.out.size()))
            ASSERT_EQ(std::vector<uint8_t>(image.data + i, image.data + i + c.out.size()), c.out) << i;
    }
    // 16 bits against a double-precision reference.
    Image shorts;
    shorts.create2D(1, 1, Image::IMAGE_FORMAT_RGB16);
    const uint16_t in[3] = {65535, 30000, 1000};
    memcpy(shorts.data, in, 6);
    ASSERT_EQ(shorts.normalize(), 1);
    uint16_t out[3];
    memcpy(out, shorts.data, 6);
    double v[3], length = 0.0;
    for (int c = 0; c < 3; c++) v[c] = 2.0 * in[c] / 65535.0 - 1.0, length += v[c] * v[c];
    // Truncation alone can lose almost 1, and the small rest of the tolerance is for float
    // rounding.
    for (int c = 0; c < 3; c++) EXPECT_NEAR(out[c], (v[c] / std::sqrt(length) + 1.0) * 32767.5, 1.01);
}

struct ExtrudeCase {
    int width, height;
    std::vector<std::vector<uint8_t>> in;
    int passes;
    std::vector<std::vector<uint8_t>> out;
};

TEST(ValueOpsTest, ExtrudePasses) {
    const std::vector<uint8_t> clear = {0, 0, 0, 0};
    // With unequal alphas the more opaque neighbour's colour is taken whole; with equal alphas the
    // two are averaged, and 255 / 2 gives 127. The third case has nothing to spread, so its huge
    // count must end early.
    const ExtrudeCase cases[] = {
        {3, 1, {{255, 0, 0, 255}, clear, {0, 0, 255, 128}}, 1, {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 128}}},
        {3, 1, {{255, 0, 0, 128}, clear, {0, 0, 255, 128}}, 1, {{255, 0, 0, 128}, {127, 0, 127, 128}, {0, 0, 255, 128}}},
        {3, 1, {clear, clear, clear}, 1000000000, {clear, clear, clear}},
    };
    for (const ExtrudeCase &c : cases) {
        Image image;
        image.create2D(c.width, c.height, Image::IMAGE_FORMAT_RGBA8);
        for (size_t i = 0; i < c.in.size(); i++) memcpy(image.data + 4 * i, c.in[i].data(), 4);
        ASSERT_EQ(image.extrude(c.passes), 1);
        for (size_t i = 0; i < c.out.size(); i++)
            EXPECT_EQ(std::vector<uint8_t>(image.data + 4 * i, image.data + 4 * i + 4), c.out[i]) << i;
    }
    // Two passes from the centre fill 5 x 5; a huge count ends once nothing moves.
    for (int passes : {2, 1 << 30}) {
        Image image;
        image.create2D(5, 5, Image::IMAGE_FORMAT_RGBA16, 3);
        const uint16_t colour[4] = {1000, 2000, 3000, 4000};
        // Pixel 12 is the centre of the 5x5 level. One pass covers the 3x3 around it and the
        // second reaches the corners, so colour also spreads diagonally. The other pixels have to
        // start clear.
        memcpy(image.data + (2 * 5 + 2) * 8, colour, 8);
        ASSERT_EQ(image.extrude(passes), 1);
        EXPECT_EQ(image.getNumMipmaps(), 1);
        for (int i = 0; i < 25; i++) ASSERT_EQ(memcmp(image.data + 8 * i, colour, 8), 0) << i;
    }
    // 0 keeps the mips; a negative count drops them and runs nothing.
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 3);
    // Gives the first pixel an alpha of 200. Byte 7 is the alpha of its right neighbour, which a
    // single pass would have filled, so the 0 found there at the end shows that no pass ran.
    image.data[3] = 200;
    ASSERT_EQ(image.extrude(0), 1);
    EXPECT_EQ(image.getNumMipmaps(), 3);
    ASSERT_EQ(image.extrude(-1), 1);
    EXPECT_EQ(image.getNumMipmaps(), 1);
    EXPECT_EQ(image.data[7], 0);
}

}  // namespace

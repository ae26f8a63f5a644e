// calcRange, changeRange and normalizeRange: measured ranges in both forms,
// the decoded temporary leaving the image alone, the mapping on every
// class, exact extremes after normalisation, and the degenerate cases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/Image.h"
#include "tests/image/ImageTestSupport.h"

using Orvanel::Math::dvec2;
using Orvanel::Math::dvec4;

namespace {

using ImageTest::d4;
using ImageTest::fillPixels;

TEST(RangeOpsTest, CalcRangeBothForms) {
    Image image;
    image.create2D(3, 2, Image::IMAGE_FORMAT_RGB8);
    // Repeats the three bytes over the pixels, so each channel is constant and its minimum equals
    // its maximum.
    fillPixels(image, {51, 102, 153});
    dvec2 all, r, g, b, a;
    image.calcRange(all);
    EXPECT_DOUBLE_EQ(all.x, 51 / 255.0);
    EXPECT_DOUBLE_EQ(all.y, 153 / 255.0);
    image.calcRange(r, g, b, a);
    // The fourth entry is for the alpha that RGB8 lacks: it reports (0, 0). The overall range
    // above starts at 51 / 255, so a missing channel doesn't pull it down to 0.
    const double expected[4] = {51 / 255.0, 102 / 255.0, 153 / 255.0, 0.0};
    const dvec2 *got[4] = {&r, &g, &b, &a};
    for (int c = 0; c < 4; c++) {
        EXPECT_DOUBLE_EQ(got[c]->x, expected[c]) << c;
        EXPECT_DOUBLE_EQ(got[c]->y, expected[c]) << c;
    }
    // Per channel each starts from its own first value, not from 0.
    image.data[4] = 10;
    image.calcRange(r, g, b, a);
    EXPECT_DOUBLE_EQ(g.x, 10 / 255.0);
    EXPECT_DOUBLE_EQ(g.y, 102 / 255.0);
    // No data: (0, 0) and no message.
    Image empty;
    // The 5s show that calcRange overwrites the result even when there is no data, so callers
    // don't keep a stale range.
    all.x = all.y = 5.0;
    testing::internal::CaptureStderr();
    empty.calcRange(all);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(all.x, 0.0);
    EXPECT_EQ(all.y, 0.0);
}

TEST(RangeOpsTest, CalcRangeCopiesLeaveTheImageAlone) {
    // Mips: only level 0 counts; the smaller levels hold an outlier.
    Image mips;
    mips.create2D(4, 4, Image::IMAGE_FORMAT_R8, 3);
    // Level 0 takes the first 4 * 4 = 16 bytes. The remaining 4 + 1 bytes are levels 1 and 2 and
    // get the outlier 7.
    memset(mips.data, 100, 16);
    memset(mips.data + 16, 7, static_cast<size_t>(mips.getSize() - 16));
    dvec2 range;
    mips.calcRange(range);
    EXPECT_DOUBLE_EQ(range.x, 100 / 255.0);
    EXPECT_DOUBLE_EQ(range.y, 100 / 255.0);
    // The level count and the first byte of level 1 must survive, since measuring level 0 alone
    // must not strip the mips from the caller's image.
    EXPECT_EQ(mips.getNumMipmaps(), 3);
    EXPECT_EQ(mips.data[16], 7);
    // Blocks: measured decoded, the blocks untouched.
    Image blocks;
    blocks.create2D(4, 4, Image::IMAGE_FORMAT_RGB8);
    // Pure red is exact in DXT1's 5:6:5 colours, so the decoded extremes are exactly 0 and 1 and
    // can be compared for equality.
    fillPixels(blocks, {255, 0, 0});
    ASSERT_EQ(blocks.compress(Image::IMAGE_FORMAT_DXT1), 1);
    // Keeps a copy of the compressed bytes, because an unchanged format alone wouldn't prove that
    // the blocks weren't decoded and encoded again.
    std::vector<uint8_t> before(blocks.data, blocks.data + blocks.getSize());
    blocks.calcRange(range);
    EXPECT_EQ(range.x, 0.0);
    EXPECT_EQ(range.y, 1.0);
    EXPECT_EQ(blocks.getFormat(), Image::IMAGE_FORMAT_DXT1);
    EXPECT_EQ(std::vector<uint8_t>(blocks.data, blocks.data + blocks.getSize()), before);
    // Blocks that can't be decoded report (0, 0).
    Image odd;
    odd.create2D(6, 6, Image::IMAGE_FORMAT_DXT1);
    memset(odd.data, 0xff, static_cast<size_t>(odd.getSize()));
    // Captures what the failed decode may print to keep it out of the test log; the text itself
    // isn't checked.
    testing::internal::CaptureStderr();
    odd.calcRange(range);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(range.x, 0.0);
    EXPECT_EQ(range.y, 0.0);
}

TEST(RangeOpsTest, ChangeRangeMapsEveryClass) {
    // (0.2, 0.6) onto (0.1, 0.9): v' = 0.1 + (v - 0.2) * 2, then stored by set.
    const dvec4 range = d4(0.2, 0.6, 0.1, 0.9);
    // These map to 0.1, 0.5 and 1.3. The last lies above the source range and lands above 1, so it
    // shows the difference between classes that clamp and those that don't.
    const double inputs[3] = {0.2, 0.4, 0.8};
    for (int format : {Image::IMAGE_FORMAT_RG8, Image::IMAGE_FORMAT_RGBA16, Image::IMAGE_FORMAT_RGB16F,
                       Image::IMAGE_FORMAT_R32F, Image::IMAGE_FORMAT_RGBA32F}) {
        Image image, reference;
        image.create2D(3, 1, format, 2);
        // Both images have two levels, 3 + 1 = 4 pixels, so the loops also check that changeRange
        // reaches the smaller level.
        reference.create2D(3, 1, format, 2);
        for (int i = 0; i < int(image.getNumPixels()); i++) {
            const double v = inputs[i % 3];
            image.set(i, d4(v, v, v, v));
        }
        image.changeRange(range);
        for (int i = 0; i < int(image.getNumPixels()); i++) {
            dvec4 source, got;
            image.get(i, got);
            const double v = inputs[i % 3];
            // The input goes through set and get first, so the expected value is mapped from what
            // the format really stored and not from the ideal number.
            reference.set(i, d4(v, v, v, v));
            reference.get(i, source);
            // 0.8 and 0.4 are the widths of the target and source ranges. Storing the result
            // through set applies the same clamping and truncation that the image under test gets.
            const double mapped = 0.1 + (source.x - 0.2) * 0.8 / 0.4;
            reference.set(i, d4(mapped, mapped, mapped, mapped));
            dvec4 expected;
            reference.get(i, expected);
            // Stops at the channel count because get leaves the components of missing channels
            // unwritten.
            for (int c = 0; c < image.getNumChannels(); c++) EXPECT_EQ(got[c], expected[c]) << format << " " << i;
        }
    }
    // Integer classes clamp through set; float ones keep values above 1.
    Image bytes;
    bytes.create2D(1, 1, Image::IMAGE_FORMAT_R8);
    bytes.data[0] = 255;
    bytes.changeRange(range);
    // 1.0 maps to 0.1 + 0.8 * 2 = 1.7, which clamps back to 255; the float image below keeps the
    // 1.7.
    EXPECT_EQ(bytes.data[0], 255);
    Image floats;
    floats.create2D(1, 1, Image::IMAGE_FORMAT_R32F);
    floats.set(0, d4(1.0, 0, 0, 0));
    floats.changeRange(range);
    dvec4 value;
    floats.get(0, value);
    EXPECT_NEAR(value.x, 1.7, 1e-6);
    // Per-channel form and a degenerate (y = x) range that leaves values alone.
    Image rgb;
    rgb.create2D(1, 1, Image::IMAGE_FORMAT_RGB8);
    memcpy(rgb.data, "\x33\x66\x99", 3);
    // Red is inverted, 255 - 51 = 204. Green has a source range of zero width, which would mean
    // dividing by zero, so it is left as it is. Blue is halved, 153 / 2 = 76.5, and truncated to
    // 76. The fourth range is for alpha, which this format lacks.
    rgb.changeRange(d4(0, 1, 1, 0), d4(0.5, 0.5, 0, 1), d4(0, 1, 0, 0.5), d4(0, 1, 0, 0));
    EXPECT_EQ(rgb.data[0], 204);
    EXPECT_EQ(rgb.data[1], 0x66);
    EXPECT_EQ(rgb.data[2], 76);
}

TEST(RangeOpsTest, ChangeRangeThroughBlocks) {
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    fillPixels(image, {40, 80, 120, 255});
    // RGBA4 packs four channels into 16 bits, so the range change has to unpack the pixels and
    // pack them again; the format check below shows that it does.
    ASSERT_EQ(image.combine(Image::IMAGE_FORMAT_RGBA4), 1);
    image.changeRange(d4(0, 1, 1, 0));
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA4);
    ASSERT_EQ(image.decombine(), 1);
    EXPECT_EQ(image.data[3], 0);
    // Inverting 40 gives 215, but four bits per channel hold that only coarsely, so red gets a
    // lower bound instead of an exact value.
    EXPECT_GT(image.data[0], 200);
}

TEST(RangeOpsTest, NormalizeRangeHitsTheEnds) {
    struct Case {
        int format;
        double top;
    };
    for (const Case &c : {Case{Image::IMAGE_FORMAT_RGBA8, 255.0}, Case{Image::IMAGE_FORMAT_RGB16, 65535.0},
                          Case{Image::IMAGE_FORMAT_RG32F, 1.0}}) {
        // 0 stretches the channels together by one shared range, 1 stretches each by its own.
        for (int per_channel : {0, 1}) {
            Image image;
            image.create2D(4, 2, c.format);
            const int channels = image.getNumChannels();
            for (int i = 0; i < 8; i++) {
                // The channels cover different ranges, 0.1 to 0.45, 0.3 to 0.37, 0.25 to 0.39 and,
                // falling, 0.6 to 0.39. A shared stretch therefore can't bring each channel to
                // both ends.
                dvec4 v = d4(0.1 + 0.05 * i, 0.3 + 0.01 * i, 0.25 + 0.02 * i, 0.6 - 0.03 * i);
                image.set(i, v);
            }
            image.normalizeRange(per_channel);
            dvec2 r[4];
            // Fills four ranges whatever the format, but only those of existing channels are
            // checked below, as a missing one reports (0, 0).
            image.calcRange(r[0], r[1], r[2], r[3]);
            dvec2 overall;
            image.calcRange(overall);
            // Compared exactly: an extreme that came out one step short, such as 254 of 255, would
            // fail.
            EXPECT_EQ(overall.x, 0.0) << c.format << per_channel;
            EXPECT_EQ(overall.y, 1.0) << c.format << per_channel;
            if (per_channel)
                for (int k = 0; k < channels; k++) {
                    EXPECT_EQ(r[k].x, 0.0) << c.format << " " << k;
                    EXPECT_EQ(r[k].y, 1.0) << c.format << " " << k;
                }
        }
    }
    // A constant image has a degenerate range and stays as it was.
    Image flat;
    flat.create2D(2, 2, Image::IMAGE_FORMAT_R8);
    // Minimum and maximum are both 77, so there is no width to stretch and dividing by it has to
    // be avoided.
    memset(flat.data, 77, 4);
    flat.normalizeRange(1);
    EXPECT_EQ(flat.data[3], 77);
    Image empty;
    // An image without data must pass through without being given a block.
    empty.normalizeRange(0);
    EXPECT_FALSE(empty.isLoaded());
}

}  // namespace

// resample's two paths and three filters, resize's mip reuse and refusals,
// resizeFrom, conversion between every pair of the 26 formats, and what the
// format operations do when their new block can't be had.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/Image.h"
#include "tests/core/HeapFailures.h"
#include "tests/image/ImageTestSupport.h"

namespace {

using ImageTest::errorsOf;

std::vector<uint8_t> resampled(const std::vector<uint8_t> &in, uint64_t W, uint64_t H, uint64_t w, uint64_t h,
                               int filter, uint64_t C = 1) {
    std::vector<uint8_t> out(w * h * C, 0xEE);
    Image::resample(out.data(), in.data(), W, H, w, h, C, filter);
    return out;
}

std::vector<uint8_t> ramp(int count) {
    std::vector<uint8_t> values(count);
    for (int i = 0; i < count; i++) values[i] = static_cast<uint8_t>(i);
    return values;
}

// Fills every byte of the block with a pattern of its index.
void pattern(Image &image) {
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(i * 37 + i / 7);
}

}  // namespace

TEST(ResampleTest, EnlargingPath) {
    // Point enlarging 2 to 5 (sx = 0.25): columns 0, 0, 1, 1, 1; min acts as point.
    const std::vector<uint8_t> row = {0, 255};
    EXPECT_EQ(resampled(row, 2, 1, 5, 1, Image::IMAGE_FILTER_POINT), (std::vector<uint8_t>{0, 0, 255, 255, 255}));
    EXPECT_EQ(resampled(row, 2, 1, 5, 1, Image::IMAGE_FILTER_MIN), (std::vector<uint8_t>{0, 0, 255, 255, 255}));
    // Linear: 0, 63, 127, 191 and the last column copies; blur and sharpen resample as linear.
    for (int filter : {Image::IMAGE_FILTER_LINEAR, Image::IMAGE_FILTER_BLUR, Image::IMAGE_FILTER_SHARPEN})
        EXPECT_EQ(resampled(row, 2, 1, 5, 1, filter), (std::vector<uint8_t>{0, 63, 127, 191, 255}));
    // Bilinear in both directions: 2x2 to 3x3 gives the exact midpoints.
    EXPECT_EQ(resampled({0, 100, 200, 40}, 2, 2, 3, 3, Image::IMAGE_FILTER_LINEAR),
              (std::vector<uint8_t>{0, 50, 100, 100, 85, 70, 200, 120, 40}));
    // Shrinking in one direction only still takes this path.
    EXPECT_EQ(resampled(ramp(8), 4, 2, 2, 3, Image::IMAGE_FILTER_POINT), (std::vector<uint8_t>{0, 3, 4, 7, 4, 7}));
    // One destination column: sx = W, column 0.
    EXPECT_EQ(resampled(ramp(8), 4, 2, 1, 4, Image::IMAGE_FILTER_LINEAR), (std::vector<uint8_t>{0, 1, 2, 4}));

    // Floats round the double result; 16-bit truncates.
    const float in[2] = {0.0f, 1.0f};
    float out[4];
    Image::resample(out, in, 2, 1, 4, 1, 1, Image::IMAGE_FILTER_LINEAR);
    EXPECT_FLOAT_EQ(out[1], 1.0f / 3);
    const uint16_t in16[2] = {0, 65535};
    uint16_t out16[4];
    Image::resample(out16, in16, 2, 1, 4, 1, 1, Image::IMAGE_FILTER_LINEAR);
    EXPECT_EQ(out16[1], 21845);
}

TEST(ResampleTest, ShrinkingPath) {
    std::vector<uint8_t> square(64);
    for (int i = 0; i < 64; i++) square[i] = static_cast<uint8_t>((i % 8) * 10 + (i / 8));
    // sx = 7/3: box columns 0-1, 2-3, 4-6 and 7 alone.
    std::vector<uint8_t> average = resampled(square, 8, 8, 4, 4, Image::IMAGE_FILTER_LINEAR);
    EXPECT_EQ(std::vector<uint8_t>(average.begin(), average.begin() + 4), (std::vector<uint8_t>{5, 25, 50, 70}));
    EXPECT_EQ(average[15], 77);  // column 7, row 7 alone
    std::vector<uint8_t> minimum = resampled(square, 8, 8, 4, 4, Image::IMAGE_FILTER_MIN);
    EXPECT_EQ(std::vector<uint8_t>(minimum.begin(), minimum.begin() + 4), (std::vector<uint8_t>{0, 20, 40, 70}));
    // Point steps round: 0, 2, 5 (accumulated 7/3 + 7/3 rounds to 5), 7.
    std::vector<uint8_t> point = resampled(square, 8, 8, 4, 4, Image::IMAGE_FILTER_POINT);
    EXPECT_EQ(std::vector<uint8_t>(point.begin(), point.begin() + 4), (std::vector<uint8_t>{0, 20, 50, 70}));

    // 4x4 to 1x1 (sx = sy = 4): per-channel minimum and truncated mean, two channels.
    std::vector<uint8_t> pairs(32);
    for (int i = 0; i < 16; i++) {
        pairs[2 * i] = static_cast<uint8_t>(10 + i);
        pairs[2 * i + 1] = static_cast<uint8_t>(200 - 3 * i);
    }
    EXPECT_EQ(resampled(pairs, 4, 4, 1, 1, Image::IMAGE_FILTER_MIN, 2), (std::vector<uint8_t>{10, 155}));
    EXPECT_EQ(resampled(pairs, 4, 4, 1, 1, Image::IMAGE_FILTER_LINEAR, 2), (std::vector<uint8_t>{17, 177}));

    // Float means multiply by the reciprocal; the minimum starts at the largest float.
    std::vector<float> floats(16, 3.0f);
    floats[5] = 1.5f;
    float out[1];
    Image::resample(out, floats.data(), 4, 4, 1, 1, 1, Image::IMAGE_FILTER_MIN);
    EXPECT_EQ(out[0], 1.5f);
    Image::resample(out, floats.data(), 4, 4, 1, 1, 1, Image::IMAGE_FILTER_LINEAR);
    EXPECT_EQ(out[0], (15 * 3.0f + 1.5f) * (1.0f / 16));
}

// A box too large for 32-bit sums: 4096 x 4096 of 255 shrinks to 255.
TEST(ResampleTest, LargeBoxesSumIn64Bits) {
    Image image;
    image.create2D(4096, 4096, Image::IMAGE_FORMAT_R8);
    memset(image.data, 255, image.getSize());
    ASSERT_EQ(image.resize(1, 1, Image::IMAGE_FILTER_LINEAR), 1);
    EXPECT_EQ(image.data[0], 255);
    std::vector<uint16_t> wide(300 * 300, 65535), out(1);
    Image::resample(out.data(), wide.data(), 300, 300, 1, 1, 1, Image::IMAGE_FILTER_LINEAR);
    EXPECT_EQ(out[0], 65535);
}

// A level of the chain with the requested size is kept with the smaller
// ones, byte for byte, for every type and format.
TEST(ResampleTest, ResizeReusesMipLevels) {
    std::vector<std::function<void(Image &)>> shapes = {
        [](Image &i) { i.create2D(32, 32, Image::IMAGE_FORMAT_RGBA8, 6); },
        [](Image &i) { i.create3D(32, 32, 8, Image::IMAGE_FORMAT_R16F, 6); },
        [](Image &i) { i.createCube(32, 32, Image::IMAGE_FORMAT_DXT5, 6); },
        [](Image &i) { i.create2DArray(32, 32, 3, Image::IMAGE_FORMAT_RG11B10F, 6); },
        [](Image &i) { i.createCubeArray(32, 32, 2, Image::IMAGE_FORMAT_ATI1, 6); },
    };
    for (int format = 0; format < Image::NUM_IMAGE_FORMATS; format++)
        shapes.push_back([format](Image &i) { i.create2D(32, 16, format, 5); });
    for (const auto &shape : shapes) {
        Image image;
        shape(image);
        pattern(image);
        Image original(image);
        SCOPED_TRACE(std::string(image.getTypeName()) + " " + image.getFormatName());
        const int keep = 2;
        const int width = original.getWidth(keep), height = original.getHeight(keep);
        ASSERT_EQ(image.resize(width, height, Image::IMAGE_FILTER_LINEAR), 1);
        EXPECT_EQ(image.mipmaps, original.mipmaps - keep);
        EXPECT_EQ(image.depth, original.getDepth(keep));
        for (int layer = 0; layer < image.layers; layer++)
            for (int face = 0; face < image.faces; face++)
                for (int mip = 0; mip < image.mipmaps; mip++) {
                    const int64_t size = image.getSize(mip);
                    ASSERT_EQ(size, original.getSize(mip + keep));
                    const int64_t ours = image.getSize() / image.layers * layer +
                                         image.getSize() / image.layers / image.faces * face + image.getOffset(mip);
                    const int64_t theirs = original.getSize() / original.layers * layer +
                                           original.getSize() / original.layers / original.faces * face +
                                           original.getOffset(mip + keep);
                    ASSERT_EQ(memcmp(image.data + ours, original.data + theirs, size), 0)
                        << layer << " " << face << " " << mip;
                }
    }
}

TEST(ResampleTest, ResizeFiltersEveryFormatAndRefuses) {
    // Without mips the level is filtered and the format comes back.
    for (int format = 0; format < Image::NUM_IMAGE_FORMATS; format++) {
        Image image;
        image.createCube(8, 8, format);
        memset(image.data, 0, image.getSize());
        ASSERT_EQ(image.resize(16, 12, Image::IMAGE_FILTER_LINEAR), 1) << Image::getFormatName(format);
        EXPECT_EQ(image.format, format);
        EXPECT_EQ(image.width, 16);
        EXPECT_EQ(image.height, 12);
        EXPECT_EQ(image.mipmaps, 1);
    }
    // A DXT1 image resized to 6x6 is encoded again at 4x4.
    Image dxt1;
    dxt1.create2D(8, 8, Image::IMAGE_FORMAT_DXT1);
    ASSERT_EQ(dxt1.resize(6, 6), 1);
    EXPECT_EQ(dxt1.format, Image::IMAGE_FORMAT_DXT1);
    EXPECT_EQ(dxt1.width, 4);

    Image unloaded;
    EXPECT_EQ(unloaded.resize(1, 1), 1);
    struct Case {
        std::function<void(Image &)> make;
        int width, height;
        const char *message;
    };
    const Case cases[] = {
        {[](Image &) {}, 2, 2, "Image::resize(): image is not loaded\n"},
        {[](Image &i) { i.create3D(4, 4, 4, Image::IMAGE_FORMAT_R8); }, 2, 3,
         "Image::resize(): can't resize 3D image\n"},
        {[](Image &i) { i.create2D(6, 6, Image::IMAGE_FORMAT_DXT1); }, 3, 3,
         "Image::decompress(): can't decompress 6x6 image\n"
         "Image::resize(): bad size 6x6 for DXT1 decompression, must be aligned by 4\n"},
        {[](Image &i) { i.create2D(8, 8, Image::IMAGE_FORMAT_R8); }, 0, 4, "Image::resize(): bad size 0x4\n"},
        {[](Image &i) { i.create2D(8, 8, Image::IMAGE_FORMAT_R8); }, 4, -3, "Image::resize(): bad size 4x-3\n"},
    };
    for (const Case &c : cases) {
        Image image;
        c.make(image);
        const int width = image.width, format = image.format;
        EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.resize(c.width, c.height), 0); }), c.message);
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.format, format);
    }
}

TEST(ResampleTest, ResizeFrom) {
    // Another format: a converted copy is the source; level 0 alone is rewritten.
    Image source;
    source.create2D(2, 1, Image::IMAGE_FORMAT_R16);
    const uint16_t values[2] = {0, 65535};
    memcpy(source.data, values, 4);
    Image image;
    image.create2D(5, 2, Image::IMAGE_FORMAT_R8, 2);
    memset(image.data, 7, image.getSize());
    ASSERT_EQ(image.resizeFrom(source, Image::IMAGE_FILTER_LINEAR), 1);
    EXPECT_EQ(std::vector<uint8_t>(image.data, image.data + 5), (std::vector<uint8_t>{0, 63, 127, 191, 255}));
    EXPECT_EQ(image.getMipData(1)[0], 7);
    EXPECT_EQ(source.format, Image::IMAGE_FORMAT_R16);
    EXPECT_EQ(image.width, 5);

    // Equal shapes copy the whole block; a block format goes through its plain one.
    Image copy;
    copy.create2D(5, 2, Image::IMAGE_FORMAT_R8, 2);
    ASSERT_EQ(copy.resizeFrom(image), 1);
    EXPECT_EQ(memcmp(copy.data, image.data, image.getSize()), 0);
    Image blocks;
    blocks.create2D(8, 8, Image::IMAGE_FORMAT_ATI1);
    ASSERT_EQ(blocks.resizeFrom(image), 1);
    EXPECT_EQ(blocks.format, Image::IMAGE_FORMAT_ATI1);

    Image empty, cube;
    cube.createCube(4, 4, Image::IMAGE_FORMAT_R8);
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(empty.resizeFrom(image), 0); }), "Image::resize(): image is not loaded\n");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.resizeFrom(empty), 0); }), "Image::resizeFrom(): image is not loaded\n");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(cube.resizeFrom(image), 0); }), "Image::resize(): can't resize Cube image\n");
    Image odd;
    odd.create2D(6, 6, Image::IMAGE_FORMAT_DXT1);
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(odd.resizeFrom(image), 0); }),
              "Image::decompress(): can't decompress 6x6 image\n");
    EXPECT_EQ(odd.format, Image::IMAGE_FORMAT_DXT1);
}

// Every pair of formats reaches its target on an 8x8 image with mips.
TEST(ResampleTest, EveryFormatPairConverts) {
    for (int from = 0; from < Image::NUM_IMAGE_FORMATS; from++)
        for (int to = 0; to < Image::NUM_IMAGE_FORMATS; to++) {
            Image image;
            image.create2D(8, 8, from, 2);
            pattern(image);
            ASSERT_EQ(image.convertToFormat(to), 1) << Image::getFormatName(from) << " to " << Image::getFormatName(to);
            EXPECT_EQ(image.format, to);
            EXPECT_EQ(image.width, 8);
            EXPECT_EQ(image.mipmaps, 2);
        }
}

TEST(ResampleTest, ConversionRoutesThroughCombinedAndBlockFormats) {
    // RGB565 to RGBA4 goes through RGB8 and RGBA8 with alpha 255.
    Image image;
    image.create2D(1, 1, Image::IMAGE_FORMAT_RGB565);
    const uint16_t red = 0xF800;
    memcpy(image.data, &red, 2);
    ASSERT_EQ(image.convertToFormat(Image::IMAGE_FORMAT_RGBA4), 1);
    uint16_t word;
    memcpy(&word, image.data, 2);
    EXPECT_EQ(word, 0xFF00);

    // DXT5 to RGB10A2: decoded, widened to 16 bits and packed.
    Image dxt5;
    dxt5.create2D(4, 4, Image::IMAGE_FORMAT_DXT5);
    const unsigned char block[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    memcpy(dxt5.data, block, 16);
    ASSERT_EQ(dxt5.convertToFormat(Image::IMAGE_FORMAT_RGB10A2), 1);
    uint32_t packed;
    memcpy(&packed, dxt5.data, 4);
    EXPECT_EQ(packed, 0xFFFFFFFFu);

    // DXT3 to DXT5 needs a multiple of 4.
    Image small;
    small.create2D(6, 6, Image::IMAGE_FORMAT_DXT3);
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(small.convertToFormat(Image::IMAGE_FORMAT_DXT5), 0); }),
              "Image::decompress(): can't decompress 6x6 image\n");
    EXPECT_EQ(small.format, Image::IMAGE_FORMAT_DXT3);
    Image large;
    large.create2D(8, 8, Image::IMAGE_FORMAT_DXT3);
    memset(large.data, 0xFF, large.getSize());
    ASSERT_EQ(large.convertToFormat(Image::IMAGE_FORMAT_DXT5), 1);
    EXPECT_EQ(large.format, Image::IMAGE_FORMAT_DXT5);
    EXPECT_EQ(large.data[0], 255);
}

// A shape far larger than the block makes the new block impossible: each
// operation answers 0 and leaves format, size and block as they were.
TEST(ResampleTest, FailedAllocationsKeepTheImage) {
    struct Case {
        const char *name;
        int format;
        std::function<int(Image &)> run;
    };
    const Case cases[] = {
        {"combine", Image::IMAGE_FORMAT_RGBA16, [](Image &i) { return i.combine(-1); }},
        {"decombine", Image::IMAGE_FORMAT_RGB565, [](Image &i) { return i.decombine(); }},
        {"compress", Image::IMAGE_FORMAT_R8, [](Image &i) { return i.compress(-1); }},
        {"decompress", Image::IMAGE_FORMAT_DXT1, [](Image &i) { return i.decompress(); }},
        {"resize", Image::IMAGE_FORMAT_RGBA8, [](Image &i) { return i.resize(1 << 24, 1 << 24); }},
    };
    for (const Case &c : cases) {
        Image image;
        image.create2D(4, 4, c.format);
        unsigned char *block = image.data;
        image.width = image.height = 1 << 23;
        std::string log = errorsOf([&] { EXPECT_EQ(c.run(image), 0) << c.name; });
        EXPECT_NE(log.find("allocate"), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(image.format, c.format) << c.name;
        EXPECT_EQ(image.width, 1 << 23) << c.name;
        EXPECT_EQ(image.data, block) << c.name;
        image.width = image.height = 4;
    }
}

// Mip chains: level counts, the 16-bit and float kernels against a
// brute-force reference on every image type, gamma and the point filter,
// the detours of 8-bit, half, combined and block formats, and removal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "image/Image.h"
#include "ImageTestSupport.h"

namespace {

using ImageTest::errorsOf;

// Fills images with seeded random data, lets Image build or remove their mip chains, and compares
// the result byte for byte with an expected image. For 16-bit and float formats the expected chain
// comes from a slow reference, which derives level k + 1 from level k, separately for the faces
// and layers. Other formats are compared with the same work done by hand through a wider format.
// The remaining tests use small images with known results, calls that must fail without changing
// the image, and removal of levels.
void fillRandomValues(Image &image, uint32_t seed) {
    std::mt19937 random(seed);
    // Random bytes could form NaN or infinity as floats. The range -1 to 3 still includes negative
    // values, which the gamma path clamps, and values above 1.
    if (image.isFloatFormat()) {
        std::uniform_real_distribution<float> values(-1.0f, 3.0f);
        for (int64_t i = 0; i < image.getSize() / 4; i++) {
            float value = values(random);
            memcpy(image.data + 4 * i, &value, 4);
        }
        return;
    }
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(random());
}

bool sameLevelsAndBytes(const Image &a, const Image &b) {
    // The sizes are compared before memcmp, which would otherwise read past the shorter block.
    // Both images need data. Bytewise comparison also tells float 0 from -0.
    return a.format == b.format && a.mipmaps == b.mipmaps && a.getSize() == b.getSize() &&
           memcmp(a.data, b.data, a.getSize()) == 0;
}

// Element c of pixel (x, y, z) of a level starting at `level`, as T.
template <class T>
T &at(unsigned char *level, int w, int h, int C, int x, int y, int z, int c) {
    // Widening z first makes the index 64-bit. With w 5, h 3 and C 4, element 3 of pixel (1, 2, 0)
    // is ((0 * 3 + 2) * 5 + 1) * 4 + 3 = 47.
    return reinterpret_cast<T *>(level)[((int64_t(z) * h + y) * w + x) * C + c];
}

// The kernels spelled out sample by sample: the neighbour of a side of 1 is
// the pixel itself, and the float sum goes (x+1, y), (x, y), (x, y+1),
// (x+1, y+1), then one slice on.
template <class T>
void referenceLevel(unsigned char *dst, unsigned char *src, int w, int h, int d, int C, bool volume, int filter,
                    float gamma) {
    const int dw = std::max(1, w >> 1), dh = std::max(1, h >> 1), dd = volume ? std::max(1, d >> 1) : 1;
    for (int z = 0; z < dd; z++)
        for (int y = 0; y < dh; y++)
            for (int x = 0; x < dw; x++)
                for (int c = 0; c < C; c++) {
                    const int x0 = 2 * x, y0 = 2 * y, z0 = 2 * z;
                    // A side above 1 has its neighbour inside the level, since twice the halved
                    // side is at most the side: width 5 gives x 0 and 1, reading columns 0 to 3.
                    const int x1 = w > 1 ? x0 + 1 : x0, y1 = h > 1 ? y0 + 1 : y0, z1 = volume && d > 1 ? z0 + 1 : z0;
                    // The order is part of the expected result: float addition rounds at each
                    // step, so another order could change the last bit and fail the bytewise
                    // comparison.
                    const int xs[4] = {x1, x0, x0, x1}, ys[4] = {y0, y0, y1, y1};
                    T &out = at<T>(dst, dw, dh, C, x, y, z, c);
                    if (filter == Image::IMAGE_FILTER_POINT) {
                        out = at<T>(src, w, h, C, x0, y0, z0, c);
                        continue;
                    }
                    // NaN counts as no gamma, like 1. The samples are then averaged as stored,
                    // without scaling to 0..1.
                    const bool linear = gamma == 1.0f || std::isnan(gamma);
                    // A double holds the 16-bit sum exactly, at most 8 * 65535 = 524280. It is
                    // used for linear 16-bit output alone; the other cases take the float sum.
                    double integer = 0;
                    float sum = 0;
                    for (int s = 0; s < (volume ? 8 : 4); s++) {
                        const T sample = at<T>(src, w, h, C, xs[s % 4], ys[s % 4], s < 4 ? z0 : z1, c);
                        integer += sample;
                        float value = sizeof(T) == 2 ? float(sample) * (1.0f / 65535.0f) : float(sample);
                        // Clamped because pow of a negative base with a fractional exponent is
                        // NaN.
                        sum += linear ? float(sample) : std::pow(std::max(value, 0.0f), gamma);
                    }
                    const float mean = sum * (volume ? 0.125f : 0.25f);
                    if (linear && sizeof(T) == 2)
                        out = static_cast<T>(static_cast<uint32_t>(integer) >> (volume ? 3 : 2));
                    else if (linear)
                        out = static_cast<T>(mean);
                    else if (sizeof(T) == 2)
                        out = static_cast<T>(
                            std::min(65535.0f, std::pow(std::max(mean, 0.0f), 1.0f / gamma) * 65535.0f));
                    else
                        out = static_cast<T>(std::pow(std::max(mean, 0.0f), 1.0f / gamma));
                }
}

// The whole chain of every face of every layer, built level by level.
void referenceChain(Image &image, int filter, float gamma) {
    for (int chain = 0; chain < image.layers * image.faces; chain++) {
        // Faces and layers are stored as equal chains with their levels together, so the total
        // divides evenly: a cube array of 2 layers has 12 chains.
        unsigned char *base = image.data + chain * (image.getSize() / image.layers / image.faces);
        for (int k = 0; k + 1 < image.mipmaps; k++) {
            auto run = image.isFloatFormat() ? referenceLevel<float> : referenceLevel<uint16_t>;
            run(base + image.getOffset(k + 1), base + image.getOffset(k), image.getWidth(k), image.getHeight(k),
                image.getDepth(k), image.getNumChannels(), image.is3DType(), filter, gamma);
        }
    }
}

// extent is the depth of a 3D image or the layer count of an array, and is unused otherwise.
// levels is the full chain down to 1x1: 3x1x5 needs 3 because its depth goes 5, 2, 1, while the
// layers of an array don't count.
struct LevelShape {
    int type, width, height, extent, levels;
};

void create(Image &image, const LevelShape &shape, int format, int mipmaps = 1) {
    switch (shape.type) {
        case Image::IMAGE_3D: image.create3D(shape.width, shape.height, shape.extent, format, mipmaps); break;
        case Image::IMAGE_CUBE: image.createCube(shape.width, shape.height, format, mipmaps); break;
        case Image::IMAGE_2D_ARRAY:
            image.create2DArray(shape.width, shape.height, shape.extent, format, mipmaps);
            break;
        case Image::IMAGE_CUBE_ARRAY:
            image.createCubeArray(shape.width, shape.height, shape.extent, format, mipmaps);
            break;
        default: image.create2D(shape.width, shape.height, format, mipmaps); break;
    }
}

TEST(MipmapTest, KernelsOfEveryTypeMatchTheReference) {
    const LevelShape shapes[] = {
        {Image::IMAGE_2D, 5, 3, 1, 3},      {Image::IMAGE_2D, 1, 5, 1, 3},   {Image::IMAGE_2D, 1, 1, 1, 1},
        {Image::IMAGE_3D, 8, 8, 2, 4},      {Image::IMAGE_3D, 4, 4, 4, 3},   {Image::IMAGE_3D, 3, 1, 5, 3},
        {Image::IMAGE_CUBE, 4, 4, 1, 3},    {Image::IMAGE_2D_ARRAY, 7, 2, 3, 3},
        {Image::IMAGE_CUBE_ARRAY, 6, 6, 2, 3},
    };
    struct Filter {
        int filter;
        float gamma;
    };
    // Point ignores its gamma, and sharpen and min are expected to average just as linear does.
    // The NaN gamma must match a gamma of 1.
    const Filter filters[] = {{Image::IMAGE_FILTER_LINEAR, 1.0f},
                              {Image::IMAGE_FILTER_POINT, 2.2f},
                              {Image::IMAGE_FILTER_SHARPEN, 2.2f},
                              {Image::IMAGE_FILTER_MIN, std::numeric_limits<float>::quiet_NaN()},
                              {Image::IMAGE_FILTER_LINEAR, 0.5f}};
    int seed = 0;
    for (const LevelShape &shape : shapes)
        for (int format : {Image::IMAGE_FORMAT_RGBA16, Image::IMAGE_FORMAT_RG16, Image::IMAGE_FORMAT_R32F,
                           Image::IMAGE_FORMAT_RGB32F})
            for (const Filter &filter : filters) {
                SCOPED_TRACE(std::string(Image::getTypeName(shape.type)) + " " + std::to_string(shape.width) + "x" +
                             std::to_string(shape.height) + "x" + std::to_string(shape.extent) + " " +
                             Image::getFormatName(format) + " filter " + std::to_string(filter.filter) + " gamma " +
                             std::to_string(filter.gamma));
                Image image;
                // Made with two levels of noise, so level 1 is stale and the count has to change:
                // up to 3 for 5x3, down to 1 for 1x1.
                create(image, shape, format, 2);
                fillRandomValues(image, ++seed);
                Image expected;
                create(expected, shape, format, shape.levels);
                // Level 0 of each chain, the old levels ignored.
                for (int chain = 0; chain < image.layers * image.faces; chain++)
                    memcpy(expected.data + chain * (expected.getSize() / image.layers / image.faces),
                           image.data + chain * (image.getSize() / image.layers / image.faces), image.getSize(0));
                referenceChain(expected, filter.filter, filter.gamma);
                ASSERT_EQ(image.createMipmaps(filter.filter, filter.gamma), 1);
                EXPECT_EQ(image.mipmaps, shape.levels);
                ASSERT_TRUE(sameLevelsAndBytes(image, expected));
            }
}

TEST(MipmapTest, EdgeCases) {
    // 5x3 RGBA8: 2x1 from the 2x2 blocks, column 4 and row 2 unused; 1x1
    // averages the two pixels with themselves, in 16-bit steps.
    Image image;
    image.create2D(5, 3, Image::IMAGE_FORMAT_RGBA8);
    for (int i = 0; i < 60; i++) image.data[i] = static_cast<unsigned char>(i % 4 == 0 ? 10 * (i / 4) : 255);
    ASSERT_EQ(image.createMipmaps(), 1);
    ASSERT_EQ(image.mipmaps, 3);
    EXPECT_EQ(image.format, Image::IMAGE_FORMAT_RGBA8);
    // Follows an 8-bit value through the 16-bit kernel: times 257 maps 255 to 65535, the shift
    // averages, the last step scales back. For 0, 10, 50, 60 the sum is 120 * 257 = 30840, a
    // quarter is 7710, and 7710 * 255 / 65535 = 30.
    auto eightBit = [](std::initializer_list<int> values) {
        int sum = 0;
        for (int v : values) sum += v * 257;
        return (sum >> 2) * 255 / 65535;
    };
    const unsigned char *level1 = image.getMipData(1);
    EXPECT_EQ(level1[0], eightBit({0, 10, 50, 60}));
    EXPECT_EQ(level1[4], eightBit({20, 30, 70, 80}));
    EXPECT_EQ(level1[1], 255);
    EXPECT_EQ(image.getMipData(2)[0], eightBit({level1[0], level1[4], level1[0], level1[4]}));

    // The point filter takes pixel (2x, 2y); level 3 is pixel (0, 0).
    Image point;
    point.create2D(8, 8, Image::IMAGE_FORMAT_R8);
    fillRandomValues(point, 4);
    ASSERT_EQ(point.createMipmaps(Image::IMAGE_FILTER_POINT), 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(point.getMipData(1)[y * 4 + x], point.data[2 * y * 8 + 2 * x]);
    EXPECT_EQ(point.getMipData(3)[0], point.data[0]);

    // Gamma on floats; 16-bit sums drop the remainder.
    Image floats;
    floats.create2D(2, 2, Image::IMAGE_FORMAT_R32F);
    const float quad[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    memcpy(floats.data, quad, 16);
    // Copied before the gamma run, so both start from the same four floats. Linear gives 0.5
    // exactly; with gamma 2.2 the mean 0.5 becomes 0.5^(1 / 2.2), about 0.7297.
    Image linear(floats);
    ASSERT_EQ(floats.createMipmaps(Image::IMAGE_FILTER_LINEAR, 2.2f), 1);
    float value;
    memcpy(&value, floats.getMipData(1), 4);
    EXPECT_NEAR(value, 0.7297f, 1e-4f);
    ASSERT_EQ(linear.createMipmaps(), 1);
    memcpy(&value, linear.getMipData(1), 4);
    EXPECT_EQ(value, 0.5f);
    Image shorts;
    shorts.create2D(2, 2, Image::IMAGE_FORMAT_R16);
    // The sum is 7, and 7 >> 2 = 1 where rounding would give 2.
    const uint16_t samples[4] = {1, 2, 2, 2};
    memcpy(shorts.data, samples, 8);
    ASSERT_EQ(shorts.createMipmaps(), 1);
    EXPECT_EQ(shorts.getMipData(1)[0], 1);

    // Existing levels are recomputed from level 0.
    Image five;
    five.create2D(16, 16, Image::IMAGE_FORMAT_RGBA16, 5);
    fillRandomValues(five, 8);
    Image fresh;
    fresh.create2D(16, 16, Image::IMAGE_FORMAT_RGBA16);
    // Level 0 comes first in the block, so the size of the one-level image copies just that and
    // leaves the noise in the other levels behind.
    memcpy(fresh.data, five.data, fresh.getSize());
    ASSERT_EQ(five.createMipmaps(), 1);
    ASSERT_EQ(fresh.createMipmaps(), 1);
    EXPECT_TRUE(sameLevelsAndBytes(five, fresh));
}

// The same chain made by hand: to the kernel's format, filtered, back.
void byHand(Image &image, int through) {
    // Saved first, because convertToFormat changes image.format. A failing ASSERT leaves this
    // helper alone; the caller goes on and its comparison then fails too.
    const int entry = image.format;
    ASSERT_EQ(image.convertToFormat(through), 1);
    ASSERT_EQ(image.createMipmaps(), 1);
    ASSERT_EQ(image.convertToFormat(entry), 1);
}

TEST(MipmapTest, OtherFormatsDetourThroughTheKernelFormats) {
    struct Detour {
        int format, through;
    };
    const Detour detours[] = {
        {Image::IMAGE_FORMAT_RGBA16F, Image::IMAGE_FORMAT_RGBA32F},
        {Image::IMAGE_FORMAT_DXT5, Image::IMAGE_FORMAT_RGBA16},
        {Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_RGB16},
        {Image::IMAGE_FORMAT_RGB565, Image::IMAGE_FORMAT_RGB16},
        {Image::IMAGE_FORMAT_RGB10A2, Image::IMAGE_FORMAT_RGBA16},
        {Image::IMAGE_FORMAT_RG11B10F, Image::IMAGE_FORMAT_RGB32F},
    };
    for (const Detour &detour : detours) {
        SCOPED_TRACE(Image::getFormatName(detour.format));
        Image image;
        // Random RGBA8 is converted to the format under test, so its bytes come from real colours.
        // The seed is the format number.
        image.createCube(8, 8, Image::IMAGE_FORMAT_RGBA8, 2);
        fillRandomValues(image, detour.format);
        ASSERT_EQ(image.convertToFormat(detour.format), 1);
        Image expected(image);
        byHand(expected, detour.through);
        ASSERT_EQ(image.createMipmaps(), 1);
        EXPECT_EQ(image.mipmaps, 4);
        // Level 0 is compared as well, so it too must come out as the trip through the wider
        // format leaves it.
        EXPECT_TRUE(sameLevelsAndBytes(image, expected));
    }
}

TEST(MipmapTest, FailuresLeaveTheImageAsItWas) {
    // Blocks that can't be decoded: only the decoder speaks.
    Image blocks;
    // Width 6 is not a multiple of the block side 4, which the decoder refuses. The exact text
    // below also rules out a second message from createMipmaps.
    blocks.create2D(6, 4, Image::IMAGE_FORMAT_DXT5, 2);
    fillRandomValues(blocks, 2);
    Image before(blocks);
    // Starts at neither 0 nor 1, so the check sees a value the call really gave; errorsOf hands
    // back the printed text alone.
    int result = -1;
    EXPECT_EQ(errorsOf([&] { result = blocks.createMipmaps(); }),
              "Image::decompress(): can't decompress 6x4 image\n");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(sameLevelsAndBytes(blocks, before));

    Image empty;
    empty.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 3, 1, 0);
    EXPECT_EQ(errorsOf([&] { result = empty.createMipmaps(); }), "Image::createMipmaps(): image is not loaded\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errorsOf([&] { result = empty.removeMipmaps(); }), "Image::removeMipmaps(): image is not loaded\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(empty.mipmaps, 3);
    Image single;
    // With one level there is nothing to remove, so the call succeeds silently even without data.
    single.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 1, 1, 0);
    EXPECT_EQ(errorsOf([&] { result = single.removeMipmaps(); }), "");
    EXPECT_EQ(result, 1);
}

TEST(MipmapTest, RemoveKeepsLevelZeroOfEveryFaceAndLayerByteForByte) {
    for (int format : {Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA16F, Image::IMAGE_FORMAT_RGB565,
                       Image::IMAGE_FORMAT_DXT5}) {
        SCOPED_TRACE(Image::getFormatName(format));
        Image image;
        image.createCubeArray(6, 4, 2, format, 3);  // 6x4 blocks can't be decoded: removal needs no decoding
        fillRandomValues(image, format);
        Image before(image);
        ASSERT_EQ(image.removeMipmaps(), 1);
        EXPECT_EQ(image.mipmaps, 1);
        EXPECT_EQ(image.format, format);
        // 2 layers of 6 faces keep one level apiece. ASSERT, because the comparisons below would
        // read past a smaller block.
        ASSERT_EQ(image.getSize(), before.getSize(0) * 12);
        // Faces move when the levels between them go: in RGB8 a chain shrinks from 72 + 18 + 3 =
        // 93 bytes to 72, so face 1 moves from offset 93 to 72. The getters find it in both
        // layouts.
        for (int layer = 0; layer < 2; layer++)
            for (int face = 0; face < 6; face++)
                EXPECT_EQ(memcmp(image.getFaceMipData(face, layer, 0), before.getFaceMipData(face, layer, 0),
                                 before.getSize(0)),
                          0);
    }
}

}  // namespace

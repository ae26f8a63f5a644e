// GGX cube prefiltering: the refusals, the sampling pieces (radical
// inverse, samples per quality, the frame, roughness and the level clamp)
// and the chains: level 0 kept bit for bit, every level finite, cube arrays
// filtered layer by layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "image/GgxSampling.h"
#include "image/Image.h"
#include "tests/image/ImageTestSupport.h"

using ImageTest::errorsOf;
namespace Ggx = Orvanel::Ggx;
using Orvanel::Math::half;

namespace {

// Every half value of a cube from a simple pattern that differs per face
// and per layer, all in 0..1.
void fillHalf(Image &image, int seed) {
    auto *h = reinterpret_cast<uint16_t *>(image.data);
    for (int64_t i = 0; i < image.getSize() / 2; i++)
        h[i] = half::fromFloat(float((i * 131 + seed * 17) % 97) / 96.0f);
}

TEST(CubeGGXTest, Refusals) {
    const struct {
        int type, format;
        std::string message;
    } cases[] = {
        {-1, 0, "Image::createMipmapsCubeGGX(): image is not loaded\n"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA16F,
         "Image::createMipmapsCubeGGX(): only IMAGE_CUBE images supported\n"},
        {Image::IMAGE_CUBE, Image::IMAGE_FORMAT_RGBA8,
         "Image::createMipmapsCubeGGX(): only images with half format are supported\n"},
        {Image::IMAGE_CUBE, Image::IMAGE_FORMAT_RGBA32F,
         "Image::createMipmapsCubeGGX(): only images with half format are supported\n"},
        {Image::IMAGE_CUBE, Image::IMAGE_FORMAT_R16F,
         "Image::createMipmapsCubeGGX(): only color format are supported\n"},
        {Image::IMAGE_CUBE, Image::IMAGE_FORMAT_RG16F,
         "Image::createMipmapsCubeGGX(): only color format are supported\n"},
    };
    for (const auto &c : cases) {
        Image image;
        if (c.type == Image::IMAGE_2D) image.create2D(4, 4, c.format);
        if (c.type == Image::IMAGE_CUBE) image.createCube(4, 4, c.format);
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = image.createMipmapsCubeGGX(1); }), c.message);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(image.mipmaps, 1);
    }
}

TEST(CubeGGXTest, SamplingPieces) {
    // m = 0..15 reversed in 32 bits: 0, 1/2, 1/4, 3/4, 1/8, 5/8, ...
    const float inverse[16] = {0.0f,    0.5f,    0.25f,   0.75f,   0.125f,  0.625f,  0.375f,  0.875f,
                               0.0625f, 0.5625f, 0.3125f, 0.8125f, 0.1875f, 0.6875f, 0.4375f, 0.9375f};
    for (uint32_t m = 0; m < 16; m++) EXPECT_EQ(Ggx::radicalInverse(m), inverse[m]) << m;
    EXPECT_EQ(Ggx::radicalInverse(0xFFFFFFFFu), 1.0f);  // rounds up in single precision

    const int samples[][2] = {{-5, 5}, {0, 5}, {1, 10}, {2, 15}, {3, 20}, {4, 20}, {1000, 20}};
    for (const auto &s : samples) EXPECT_EQ(Ggx::sampleCount(s[0]), s[1]) << s[0];

    // Along +-Z the up vector is x; elsewhere z.
    const struct {
        float n[3], t[3], b[3];
    } frames[] = {
        {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    for (const auto &f : frames) {
        Orvanel::Math::vec3 n;
        n.x = f.n[0], n.y = f.n[1], n.z = f.n[2];
        const Ggx::Frame frame = Ggx::frameAround(n);
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(frame.t[c], f.t[c]) << f.n[0] << f.n[1] << f.n[2];
            EXPECT_EQ(frame.b[c], f.b[c]) << f.n[0] << f.n[1] << f.n[2];
        }
    }
    // Just inside the 0.999 band the frame is still built on x.
    Orvanel::Math::vec3 tilted;
    tilted.y = 0.0447f, tilted.z = 0.999f;
    EXPECT_EQ(Ggx::frameAround(tilted).t.x, 0.0f);
    tilted.z = 0.998f;
    EXPECT_EQ(Ggx::frameAround(tilted).t.x, -1.0f);

    // Roughness: i / (mipmaps - 3), and 1 for chains of 3 or fewer levels.
    const struct {
        int level, mipmaps;
        float r;
    } roughness[] = {{1, 9, 1.0f / 6.0f}, {5, 9, 5.0f / 6.0f}, {6, 9, 1.0f}, {8, 9, 1.0f},
                     {1, 4, 1.0f},        {1, 3, 1.0f},        {1, 2, 1.0f}, {2, 3, 1.0f}};
    for (const auto &r : roughness) EXPECT_EQ(Ggx::roughness(r.level, r.mipmaps), r.r) << r.level << " " << r.mipmaps;

    // The level is clamped to the chain; NaN reads level 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Ggx::sampleLevel(1.0f, 1e30f, 1.0f, 4), 4.0f);
    EXPECT_EQ(Ggx::sampleLevel(1.0f, 1e-30f, 1.0f, 4), 0.0f);
    EXPECT_EQ(Ggx::sampleLevel(1.0f, nan, 1.0f, 4), 0.0f);
    EXPECT_EQ(Ggx::sampleLevel(1.0f, 1.0f, 0.0f, 4), 0.0f);
    EXPECT_FLOAT_EQ(Ggx::sampleLevel(1.0f, 16.0f, 1.0f, 9), 2.0f);  // 0.5 log2(16)
}

// A cube without levels gets its chain; level 0 is kept bit for bit
// and the other levels change.
TEST(CubeGGXTest, ChainOfAPlainCube) {
    Image cube;
    cube.createCube(16, 16, Image::IMAGE_FORMAT_RGBA16F);
    fillHalf(cube, 1);
    Image before(cube);
    ASSERT_EQ(cube.createMipmapsCubeGGX(Image::IMAGE_GGX_MIPMAPS_QUALITY_LOW), 1);
    EXPECT_EQ(cube.mipmaps, 5);
    EXPECT_EQ(cube.format, Image::IMAGE_FORMAT_RGBA16F);
    Image plain(before);
    ASSERT_EQ(plain.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f), 1);
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ(0, memcmp(cube.getFaceMipData(f, 0), before.data + f * before.getSize() / 6,
                            size_t(cube.getSize(0))))
            << f;
        EXPECT_NE(0, memcmp(cube.getFaceMipData(f, 1), plain.getFaceMipData(f, 1), size_t(cube.getSize(1)))) << f;
    }
}

// Chains of 2 to 10 levels at every quality (and clamped ones): all values
// finite, level 0 untouched.
TEST(CubeGGXTest, EveryLevelFinite) {
    for (int levels = 2; levels <= 10; levels++)
        for (int quality = -1; quality <= 4; quality++) {
            Image cube;
            cube.createCube(4, 4, Image::IMAGE_FORMAT_RGB16F, levels);
            fillHalf(cube, levels);
            Image before(cube);
            ASSERT_EQ(cube.createMipmapsCubeGGX(quality), 1);
            ASSERT_EQ(cube.mipmaps, levels);
            const auto *h = reinterpret_cast<const uint16_t *>(cube.data);
            for (int64_t i = 0; i < cube.getSize() / 2; i++)
                ASSERT_TRUE(std::isfinite(half::toFloat(h[i]))) << levels << " " << quality << " " << i;
            for (int f = 0; f < 6; f++)
                ASSERT_EQ(0, memcmp(cube.getFaceMipData(f, 0), before.getFaceMipData(f, 0), size_t(cube.getSize(0))));
        }
}

// A uniform environment stays uniform at every level: the weights divide out.
TEST(CubeGGXTest, UniformCubeStaysUniform) {
    Image cube;
    cube.createCube(8, 8, Image::IMAGE_FORMAT_RGBA16F, 4);
    auto *h = reinterpret_cast<uint16_t *>(cube.data);
    for (int64_t i = 0; i < cube.getSize() / 2; i++) h[i] = half::fromFloat(0.5f);
    ASSERT_EQ(cube.createMipmapsCubeGGX(Image::IMAGE_GGX_MIPMAPS_QUALITY_HIGH), 1);
    for (int64_t i = 0; i < cube.getSize() / 2; i++) EXPECT_NEAR(half::toFloat(h[i]), 0.5f, 1e-3f) << i;
}

TEST(CubeGGXTest, ArrayEqualsEachLayerAsACube) {
    Image array;
    array.createCubeArray(8, 8, 3, Image::IMAGE_FORMAT_RGBA16F, 4);
    for (int layer = 0; layer < 3; layer++) {
        Image layerCube;
        layerCube.createCube(8, 8, Image::IMAGE_FORMAT_RGBA16F, 4);
        fillHalf(layerCube, layer);
        memcpy(array.data + layer * (array.getSize() / 3), layerCube.data, size_t(layerCube.getSize()));
    }
    Image before(array);
    ASSERT_EQ(array.createMipmapsCubeGGX(Image::IMAGE_GGX_MIPMAPS_QUALITY_MEDIUM), 1);
    for (int layer = 0; layer < 3; layer++) {
        Image cube;
        cube.createCube(8, 8, Image::IMAGE_FORMAT_RGBA16F, 4);
        memcpy(cube.data, before.data + layer * (before.getSize() / 3), size_t(cube.getSize()));
        ASSERT_EQ(cube.createMipmapsCubeGGX(Image::IMAGE_GGX_MIPMAPS_QUALITY_MEDIUM), 1);
        EXPECT_EQ(0, memcmp(cube.data, array.data + layer * (array.getSize() / 3), size_t(cube.getSize()))) << layer;
    }
}

}  // namespace

// The cube-map mirrors seen through direction reads: after each flip a
// direction reads what its mirrored direction read before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "image/Image.h"
#include "tests/image/ImageTestSupport.h"

using Orvanel::Math::vec3;

namespace {

using ImageTest::d3;

// Flips a noise-filled cube, then compares 300 random directions per mip level with a copy taken
// before the flip, read at the mirrored direction.
TEST(CubeMirrorTest, DirectionsReadTheirMirrorsAfterEachFlip) {
    struct Mirror {
        const char *name;
        std::function<int(Image &)> flip;
        // Factors applied to x, y and z of a direction. They don't follow the method names:
        // flipCubemapZ negates y, and flipCubemapY negates all three components.
        float sx, sy, sz;  // the mirrored direction's signs
    };
    const Mirror mirrors[] = {
        {"flipCubemapX", [](Image &image) { return image.flipCubemapX(); }, -1, 1, 1},
        {"flipCubemapY", [](Image &image) { return image.flipCubemapY(); }, -1, -1, -1},
        {"flipCubemapZ", [](Image &image) { return image.flipCubemapZ(); }, 1, -1, 1},
    };
    // The seed is fixed, so a failing direction comes up again on the next run.
    std::mt19937 random(21);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    for (int format : {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGB16, Image::IMAGE_FORMAT_R32F}) {
        for (const Mirror &mirror : mirrors) {
            SCOPED_TRACE(std::string(mirror.name) + " " + Image::getFormatName(format));
            Image cube;
            cube.createCube(8, 8, format, 2);
            for (int64_t i = 0; i < cube.getSize(); i++) cube.data[i] = static_cast<unsigned char>(random() % 64);
            // Float images hold values in 0..1: the mirrored weights differ in their last bits.
            if (Image::isFloatFormat(format))
                for (int64_t i = 0; i < cube.getSize() / 4; i++) {
                    const float value = float(random() % 1000) / 1000.0f;
                    memcpy(cube.data + 4 * i, &value, 4);
                }
            Image before(cube);
            ASSERT_EQ(mirror.flip(cube), 1);
            for (int i = 0; i < 300; i++) {
                const vec3 d = d3(component(random), component(random), component(random));
                const vec3 m = d3(d.x * mirror.sx, d.y * mirror.sy, d.z * mirror.sz);
                for (int mip = 0; mip < 2; mip++) {
                    const Image::Pixel now = cube.getCubePixel(d, mip), then = before.getCubePixel(m, mip);
                    // Pixel fields are 32-bit words. For R32F they carry the raw bits of a float,
                    // so that branch copies them back with memcpy instead of converting the
                    // number.
                    const uint32_t a[4] = {now.r, now.g, now.b, now.a}, b[4] = {then.r, then.g, then.b, then.a};
                    for (int c = 0; c < 4; c++) {
                        if (Image::isFloatFormat(format)) {
                            float x, y;
                            memcpy(&x, &a[c], 4);
                            memcpy(&y, &b[c], 4);
                            ASSERT_NEAR(x, y, 1e-5f) << i << " " << c;
                        } else {
                            // Widening to int64_t keeps the difference signed: 3 - 4 gives -1
                            // here, but would wrap to 4294967295 in uint32_t.
                            ASSERT_LE(std::abs(int64_t(a[c]) - int64_t(b[c])), 1) << i << " " << c;
                        }
                    }
                }
            }
            // Each sign squared is 1, so a second flip must restore the cube. This compares the
            // stored bytes exactly, where the direction reads above allow a small tolerance.
            ASSERT_EQ(mirror.flip(cube), 1);
            EXPECT_EQ(memcmp(cube.data, before.data, cube.getSize()), 0);
        }
    }
}

}  // namespace

// The typed pixel accessors: where each writes in the block, what each reads
// back, the bilinear and trilinear reads of every class against a reference
// computed here, the cube direction table and the refusals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "image/Image.h"
#include "ImageTestSupport.h"

using Orvanel::Math::vec3;
using Pixel = Image::Pixel;

namespace {

using ImageTest::errorsOf;

// Compares the stored words, not the numbers they encode, so float pixels must match bit for bit
// and equal NaN patterns count as equal.
bool same(const Pixel &a, const Pixel &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string show(const Pixel &p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ", " +
           std::to_string(p.a) + ")";
}

// Relies on the order of the format constants: those up to RGBA8 have one-byte channels. Of the
// rest, float formats take four bytes and the others two, so it holds for uncompressed formats
// with whole channels only.
int elementSize(int format) {
    return format <= Image::IMAGE_FORMAT_RGBA8 ? 1 : Image::isFloatFormat(format) ? 4 : 2;
}

// The stored encoding of 1.0 in each class: full scale for bytes and shorts, the bit pattern of
// 1.0 for halves and floats.
uint32_t one(int format) {
    return format <= Image::IMAGE_FORMAT_RGBA8 ? 255 : Image::isUShortFormat(format) ? 65535
           : Image::isHalfFormat(format)      ? 0x3C00
                                              : 0x3F800000;
}

// The element of channel c of the pixel at byte `at`, widened.
uint32_t elementAt(const Image &image, int64_t at, int c) {
    // Only the low bytes are copied for one- and two-byte elements, so the word must start at zero
    // for the rest to be defined.
    uint32_t value = 0;
    memcpy(&value, image.data + at + c * elementSize(image.format), elementSize(image.format));
    return value;
}

// What a read of the pixel at byte `at` gives: missing green and blue 0, a
// missing alpha the class's one.
Pixel expectedAt(const Image &image, int64_t at) {
    // Builds the expected pixel straight from the block, apart from the accessors under test. An
    // RG16F pixel holding 1.0 and -2.0 becomes (0x3C00, 0xC000, 0, 0x3C00).
    const int channels = image.getNumChannels();
    return Pixel{elementAt(image, at, 0), channels > 1 ? elementAt(image, at, 1) : 0,
                 channels > 2 ? elementAt(image, at, 2) : 0,
                 channels > 3 ? elementAt(image, at, 3) : one(image.format)};
}

using ImageTest::fillRandom;

// Float images get finite values, so that blends compare bit for bit.
void fillFloats(Image &image, uint32_t seed) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(-4.0f, 4.0f);
    for (int64_t i = 0; i < image.getSize() / 4; i++) {
        float value = values(random);
        memcpy(image.data + 4 * i, &value, 4);
    }
}

// One typed accessor pair and the byte at which its pixel (x, y[, z]) lies.
struct Accessor {
    const char *name;
    int type;
    // The single index k stands for whatever the type needs beyond x and y: a layer, a slice, or a
    // face with a mip or layer. The lambdas in the table decide how it is split.
    std::function<Pixel(const Image &, int x, int y, int k)> get;
    std::function<void(Image &, int x, int y, int k, const Pixel &)> set;
    std::function<int64_t(const Image &, int k)> level;  // byte offset of the level
    int mipOf;  // which k is a mip (-1 none): sets the level size
};

// The 3D row hands k to the accessor unreduced while its offset uses k % 3, so wrapping of the
// slice is tested too. The other rows reduce k first, because a layer, face or mip out of range is
// refused instead of wrapped. In the cube row even faces meet level 0 and odd faces level 1, since
// both come from the same k.
const Accessor accessors[] = {
    {"2D", Image::IMAGE_2D, [](const Image &i, int x, int y, int) { return i.get2DPixel(x, y); },
     [](Image &i, int x, int y, int, const Pixel &p) { i.set2DPixel(x, y, p); },
     [](const Image &, int) { return int64_t(0); }, -1},
    {"2D array", Image::IMAGE_2D_ARRAY, [](const Image &i, int x, int y, int k) { return i.get2DArrayPixel(x, y, k % 3); },
     [](Image &i, int x, int y, int k, const Pixel &p) { i.set2DArrayPixel(x, y, k % 3, p); },
     [](const Image &i, int k) { return i.getLayerOffset(k % 3, 0); }, -1},
    {"3D", Image::IMAGE_3D, [](const Image &i, int x, int y, int k) { return i.get3DPixel(x, y, k); },
     [](Image &i, int x, int y, int k, const Pixel &p) { i.set3DPixel(x, y, k, p); },
     [](const Image &i, int k) { return (k % 3) * i.getDepthStride(0); }, -1},
    {"cube", Image::IMAGE_CUBE, [](const Image &i, int x, int y, int k) { return i.getCubePixel(x, y, k % 6, k % 2); },
     [](Image &i, int x, int y, int k, const Pixel &p) { i.setCubePixel(x, y, k % 6, k % 2, p); },
     [](const Image &i, int k) { return i.getFaceOffset(k % 6, k % 2); }, 1},
    {"cube array", Image::IMAGE_CUBE_ARRAY,
     [](const Image &i, int x, int y, int k) { return i.getCubeArrayPixel(x, y, k % 6, k % 3); },
     [](Image &i, int x, int y, int k, const Pixel &p) { i.setCubeArrayPixel(x, y, k % 6, k % 3, p); },
     [](const Image &i, int k) { return i.getFaceOffset(k % 6, k % 3, 0); }, -1},
};

// The sizes are tied to the accessor table: three layers or slices match k % 3, and two levels
// match k % 2. The base is 5 x 3, so level 1 is 2 x 1 and the two levels wrap coordinates
// differently.
void create(Image &image, int type, int format) {
    switch (type) {
        case Image::IMAGE_3D: image.create3D(5, 3, 3, format, 2); break;
        case Image::IMAGE_CUBE: image.createCube(5, 3, format, 2); break;
        case Image::IMAGE_2D_ARRAY: image.create2DArray(5, 3, 3, format, 2); break;
        case Image::IMAGE_CUBE_ARRAY: image.createCubeArray(5, 3, 3, format, 2); break;
        default: image.create2D(5, 3, format, 2); break;
    }
}

TEST(PixelTypedTest, WritesLandAtTheLayoutOffsetsAndReadBack) {
    std::mt19937 random(7);
    for (const Accessor &accessor : accessors) {
        // Runs through the formats by number, from 0 up to RGBA32F, the range for which
        // elementSize and one are written.
        for (int format = 0; format <= Image::IMAGE_FORMAT_RGBA32F; format++) {
            SCOPED_TRACE(std::string(accessor.name) + " " + Image::getFormatName(format));
            Image image;
            create(image, accessor.type, format);
            fillRandom(image, format);
            // Twelve steps take k % 6 through the six faces twice and k % 3 through the layers
            // four times.
            for (int k = 0; k < 12; k++) {
                // Must match the mip that the cube row derives from k, or the expected offset
                // would use the wrong level's width and height.
                const int mip = accessor.mipOf >= 0 ? k % 2 : 0;
                const int w = image.getWidth(mip), h = image.getHeight(mip);
                // Negative and far coordinates reduce as unsigned 64-bit numbers.
                const int x = static_cast<int>(random() % 40) - 20, y = static_cast<int>(random() % 40) - 20;
                // The reduction isn't the usual wrap for widths that aren't powers of two. With w
                // = 5, x = -1 becomes 2^64 - 1, and 2^64 - 1 mod 5 = 0, so it addresses column 0
                // and not column 4.
                const int64_t at = accessor.level(image, k) +
                                   int64_t(uint64_t(int64_t(x)) % uint64_t(w) +
                                           uint64_t(int64_t(y)) % uint64_t(h) * uint64_t(w)) *
                                       image.getPixelSize();
                // An assertion, not an expectation: the copies and compares below read at this
                // offset and would leave the block if it were wrong.
                ASSERT_LE(at + image.getPixelSize(), image.getSize());
                // Reads the random contents before anything is written, so a getter and setter
                // that agree on a wrong place can't hide each other's mistake.
                EXPECT_TRUE(same(accessor.get(image, x, y, k), expectedAt(image, at)));
                const Pixel written = {uint32_t(random()), uint32_t(random()), uint32_t(random()), uint32_t(random())};
                // The snapshot is taken after the read and just before the write, so any
                // difference found below comes from set.
                Image before(image);
                accessor.set(image, x, y, k, written);
                // Each word truncated to the element; other bytes untouched.
                const uint32_t mask = elementSize(format) == 4 ? 0xFFFFFFFFu : (1u << 8 * elementSize(format)) - 1;
                const uint32_t words[4] = {written.r, written.g, written.b, written.a};
                for (int c = 0; c < image.getNumChannels(); c++) EXPECT_EQ(elementAt(image, at, c), words[c] & mask);
                // Together with the compare below this covers the block on both sides of the
                // pixel, including other rows, layers and levels.
                EXPECT_EQ(memcmp(image.data, before.data, at), 0);
                const int64_t after = at + image.getPixelSize();
                EXPECT_EQ(memcmp(image.data + after, before.data + after, image.getSize() - after), 0);
                EXPECT_TRUE(same(accessor.get(image, x, y, k), expectedAt(image, at)));
            }
        }
    }
}

TEST(PixelTypedTest, EdgeCases) {
    Image wide;
    wide.create2D(8, 1, Image::IMAGE_FORMAT_R8);
    for (int i = 0; i < 8; i++) wide.data[i] = static_cast<unsigned char>(10 + i);
    // Eight divides 2^64, so here -1 wraps to the last column, 7, as one would expect. The
    // six-wide image below shows the case where it doesn't.
    EXPECT_EQ(wide.get2DPixel(-1, 0).r, 17u);
    Image six;
    six.create2D(6, 1, Image::IMAGE_FORMAT_R8);
    for (int i = 0; i < 6; i++) six.data[i] = static_cast<unsigned char>(10 + i);
    EXPECT_EQ(six.get2DPixel(-1, 0).r, 13u);  // 2^64 - 1 mod 6 = 3
    EXPECT_TRUE(same(six.get2DPixel(0, 0), Pixel{10, 0, 0, 255}));

    // Exact corners and centres, and ties to even.
    Image rgba;
    rgba.create2D(3, 2, Image::IMAGE_FORMAT_RGBA8);
    // The first two pixels differ by 1 in red and green, by 200 in blue and by 2 in alpha, so
    // their midpoint gives ties with an even and an odd lower neighbour as well as exact results.
    const unsigned char row0[12] = {10, 11, 0, 1, 11, 12, 200, 3, 90, 91, 92, 93};
    memcpy(rgba.data, row0, 12);
    for (int i = 12; i < 24; i++) rgba.data[i] = static_cast<unsigned char>(i * 9);
    // The argument type selects the meaning: ints are pixel coordinates, floats run from 0 to 1
    // across size - 1. Here 1.0 gives column 1 * 2 = 2 and row 1 * 1 = 1.
    EXPECT_TRUE(same(rgba.get2DPixel(1.0f, 1.0f), rgba.get2DPixel(2, 1)));
    EXPECT_TRUE(same(rgba.get2DPixel(0.5f, 0.0f), rgba.get2DPixel(1, 0)));
    // 0.25 * 2 = 0.5, halfway between columns 0 and 1, and v = 0 keeps the second row out of the
    // blend.
    const Pixel tie = rgba.get2DPixel(0.25f, 0.0f);
    EXPECT_EQ(tie.r, 10u);   // 10.5
    EXPECT_EQ(tie.g, 12u);   // 11.5
    EXPECT_EQ(tie.b, 100u);  // 0 and 200
    EXPECT_EQ(tie.a, 2u);    // 1 and 3

    Image rg16f;
    rg16f.create2D(1, 1, Image::IMAGE_FORMAT_RG16F);
    memcpy(rg16f.data, "\x00\x3c\x00\xc0", 4);
    EXPECT_TRUE(same(rg16f.get2DPixel(0, 0), Pixel{0x3C00, 0xC000, 0, 0x3C00}));
    Image rgb32f;
    // The block is still zeroed, so the only non-zero word is the alpha filled in for a format
    // without one.
    rgb32f.create2D(1, 1, Image::IMAGE_FORMAT_RGB32F);
    EXPECT_TRUE(same(rgb32f.get2DPixel(0, 0), Pixel{0, 0, 0, 0x3F800000}));
    Image rgb16;
    rgb16.create2D(1, 1, Image::IMAGE_FORMAT_RGB16);
    EXPECT_EQ(rgb16.get2DPixel(0, 0).a, 65535u);

    // A block image reads the decoded texel; its writes are refused.
    Image dxt;
    dxt.createCube(8, 8, Image::IMAGE_FORMAT_RGBA8, 2);
    fillRandom(dxt, 3);
    // compress returns 1 on success; without this assertion a failure would leave an RGBA8 image
    // and the block path would go untested.
    ASSERT_EQ(dxt.compress(Image::IMAGE_FORMAT_DXT1), 1);
    // Decoding a copy keeps the compressed image for the reads under test and gives a plain image
    // with the same layout to compare against.
    Image decoded(dxt);
    ASSERT_EQ(decoded.decompress(), 1);
    // Level 1 of the 8 x 8 faces is 4 x 4. Starting y at -1 adds a wrapped row, which is row 3
    // because 4 divides 2^64.
    for (int face = 0; face < 6; face++)
        for (int y = -1; y < 4; y++)
            for (int x = 0; x < 4; x++) {
                Pixel expected = decoded.getCubePixel(x, y, face, 1);
                expected.a = 255;  // DXT1 reads opaque here
                ASSERT_TRUE(same(dxt.getCubePixel(x, y, face, 1), expected)) << face << " " << x << " " << y;
            }
    Image before(dxt);
    EXPECT_EQ(errorsOf([&] { dxt.setCubePixel(1, 1, 2, 0, Pixel{1, 2, 3, 4}); }),
              "Image::set(): can't set pixel to DXT1 image\n");
    EXPECT_EQ(memcmp(dxt.data, before.data, dxt.getSize()), 0);
}

// The bilinear read as documented, computed here on the raw neighbours: a reference
// for every class.
Pixel referenceBilinear(const Image &image, float X, float Y, const std::function<Pixel(int, int)> &at) {
    // Floor gives the lower neighbour and the remainders give the blend weights. X and Y are in
    // pixels here; the caller has already scaled them by size - 1.
    const int x0 = static_cast<int>(std::floor(X)), y0 = static_cast<int>(std::floor(Y));
    const float fx = X - x0, fy = Y - y0;
    const Pixel p[4] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
    // The weights follow the order of the pixels above and add up to one. With fx = 0.25 and fy =
    // 0 they are 0.75, 0.25, 0 and 0. Float results are compared bit for bit, so regrouping these
    // products or the sum below can change the last bit and fail the test.
    const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    uint32_t out[4];
    for (int c = 0; c < 4; c++) {
        float sum = 0;
        for (int i = 0; i < 4; i++) {
            const uint32_t word = c == 0 ? p[i].r : c == 1 ? p[i].g : c == 2 ? p[i].b : p[i].a;
            // Only 32-bit float formats are blended as numbers. Halves are blended as raw words
            // like the integers: midway between 0x3C00 (1.0) and 0x4000 (2.0) lies 0x3E00, which
            // is 1.5.
            sum += (image.isFloatFormat() ? std::bit_cast<float>(word) : float(int32_t(word))) * w[i];
        }
        // nearbyint follows the current rounding mode, by default to nearest with ties to even, so
        // 10.5 gives 10 and 11.5 gives 12.
        out[c] = image.isFloatFormat() ? std::bit_cast<uint32_t>(sum) : uint32_t(std::nearbyint(sum));
    }
    return Pixel{out[0], out[1], out[2], out[3]};
}

TEST(PixelTypedTest, BilinearReadsOfEveryClassMatchTheReference) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int format : {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RG16, Image::IMAGE_FORMAT_RGBA16F,
                       Image::IMAGE_FORMAT_RGB32F, Image::IMAGE_FORMAT_R8}) {
        SCOPED_TRACE(Image::getFormatName(format));
        Image image;
        image.create2DArray(7, 5, 2, format);
        // The format number doubles as the seed. Only 32-bit floats need finite values; a half
        // image may hold any bits, since its words are blended as integers.
        Image::isFloatFormat(format) ? fillFloats(image, format) : fillRandom(image, format);
        for (int i = 0; i < 200; i++) {
            const float u = unit(random), v = unit(random);
            const int layer = i % 2;
            // The image is 7 x 5, so u and v scale by 6 and 4. If rounding brings u * 6 up to 6,
            // the right neighbour is column 7, which the modulo in the lambda turns into column 0
            // with weight 0.
            const Pixel expected = referenceBilinear(image, u * 6, v * 4, [&](int x, int y) {
                return image.get2DArrayPixel(x % 7, y % 5, layer);
            });
            ASSERT_TRUE(same(image.get2DArrayPixel(u, v, layer), expected)) << u << " " << v;
        }
    }
    // A block image blends its decoded texels like the decoded image does.
    Image plain;
    plain.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    fillRandom(plain, 5);
    Image blocks(plain);
    ASSERT_EQ(blocks.compress(Image::IMAGE_FORMAT_DXT5), 1);
    // Compression is lossy, so the original pixels no longer match. The plain image is replaced by
    // the blocks and then decoded, which gives it the texels the block reads must see.
    plain.assignFrom(blocks);
    ASSERT_EQ(plain.decompress(), 1);
    for (int i = 0; i < 100; i++) {
        const float u = unit(random), v = unit(random);
        ASSERT_TRUE(same(blocks.get2DPixel(u, v), plain.get2DPixel(u, v))) << u << " " << v;
    }
}

// Each slice is one row of two pixels, so the six bytes are slices (10, 11), (20, 21) and (101,
// 0).
TEST(PixelTypedTest, TrilinearRoundsEachSliceThenTheBlend) {
    Image volume;
    volume.create3D(2, 1, 3, Image::IMAGE_FORMAT_R8);
    const unsigned char values[6] = {10, 11, 20, 21, 101, 0};
    memcpy(volume.data, values, 6);
    // u = 0.5 blends 10/11 to 10 (tie to even) and 20/21 to 20; s = 0.25
    // puts Z at 0.5 between slices 0 and 1: 15.
    EXPECT_EQ(volume.get3DPixel(0.5f, 0.0f, 0.25f).r, 15u);
    // s = 1 scales to slice 2, the last one, and u = 0 selects its first pixel without blending.
    EXPECT_EQ(volume.get3DPixel(0.0f, 0.0f, 1.0f).r, 101u);
    // Z = 1.5 between slice 1 (20/21 -> 20) and slice 2 (101/0 -> 50.5 -> 50): 35.
    EXPECT_EQ(volume.get3DPixel(0.5f, 0.0f, 0.75f).r, 35u);
    // Int arguments choose the overload that reads slice 2 directly, with no scaling of the third
    // coordinate.
    EXPECT_EQ(volume.get3DPixel(0, 0, 2).r, 101u);
    EXPECT_EQ(volume.get3DPixel(0, 0, -1).r, 10u);  // 2^64 - 1 mod 3 = 0
    EXPECT_EQ(volume.get3DPixel(0, 0, -2).r, 101u);  // 2^64 - 2 mod 3 = 2
}

// A direction with the face it must hit and the position on that face, both coordinates running
// from 0 to 1.
struct DirectionCase {
    vec3 direction;
    int face;
    float u, v;
};

using ImageTest::d3;

TEST(PixelTypedTest, CubeDirectionsPickFacesWithTiesToTheLaterAxis) {
    // The largest component by magnitude picks the face, and the other two are divided by it and
    // moved from -1..1 to 0..1. For (2, 1, 0.5) that is face 0 with u = (1 - 0.5 / 2) / 2 = 0.375
    // and v = (1 - 1 / 2) / 2 = 0.25. In a tie y wins over x and z over both, so (-1, -1, -1)
    // lands on face 5. The inputs give exact binary fractions, so the results can be compared for
    // equality.
    const DirectionCase cases[] = {
        {d3(1, 0, 0), 0, 0.5f, 0.5f},      {d3(-1, 0, 0), 1, 0.5f, 0.5f},    {d3(0, 1, 0), 2, 0.5f, 0.5f},
        {d3(0, -1, 0), 3, 0.5f, 0.5f},     {d3(0, 0, 1), 4, 0.5f, 0.5f},     {d3(0, 0, -1), 5, 0.5f, 0.5f},
        {d3(1, 1, 0), 2, 1.0f, 0.5f},      {d3(0, 1, 1), 4, 0.5f, 0.0f},     {d3(1, 0, -1), 5, 0.0f, 0.5f},
        {d3(2, 1, 0.5f), 0, 0.375f, 0.25f}, {d3(-2, 1, 0.5f), 1, 0.625f, 0.25f}, {d3(0.5f, 2, 1), 2, 0.625f, 0.75f},
        {d3(0.5f, -2, 1), 3, 0.625f, 0.25f}, {d3(1, 0.5f, -2), 5, 0.25f, 0.375f}, {d3(-1, -1, -1), 5, 1.0f, 1.0f},
    };
    for (const DirectionCase &c : cases) {
        // -1 lies outside the range of a face coordinate, so an output left unset would fail the
        // comparison.
        float u = -1, v = -1;
        EXPECT_EQ(Image::getCubeFace(c.direction, u, v), c.face) << c.direction.x << c.direction.y << c.direction.z;
        EXPECT_EQ(u, c.u);
        EXPECT_EQ(v, c.v);
    }
    // A direction reads the face's bilinear sample at the level asked for.
    Image cube;
    cube.createCubeArray(4, 4, 2, Image::IMAGE_FORMAT_RGBA16, 3);
    fillRandom(cube, 9);
    EXPECT_TRUE(same(cube.getCubePixel(d3(1, 0, 0), 1), cube.getCubePixel(0.5f, 0.5f, 0, 1)));
    // Level 2 of a 4 x 4 face is a single pixel, so this compare depends on the face and level
    // chosen, not on u and v.
    EXPECT_TRUE(same(cube.getCubePixel(d3(0, 1, 1), 2), cube.getCubePixel(0.5f, 0.0f, 4, 2)));
    EXPECT_TRUE(same(cube.getCubeArrayPixel(d3(0, 0, -1), 1), cube.getCubeArrayPixel(0.5f, 0.5f, 5, 1)));
    // The cube float form scales by the level's size: u = 1 on level 1 is its column 1.
    EXPECT_TRUE(same(cube.getCubePixel(1.0f, 1.0f, 3, 1), cube.getCubePixel(1, 1, 3, 1)));
}

TEST(PixelTypedTest, BadAddressesAndFormatsAreRefused) {
    Image cube;
    // Two layers and two levels make index 2 the first one past the end for both, the value the
    // refusals below use.
    cube.createCubeArray(4, 4, 2, Image::IMAGE_FORMAT_RGBA8, 2);
    fillRandom(cube, 1);
    Image flat;
    flat.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    Image empty;
    empty.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 1, 1, 0);
    Image combined;
    combined.create2D(2, 2, Image::IMAGE_FORMAT_RGB565);
    // Filled with ones bits so that a read which went through would return something other than
    // the zero pixel, and a write of zeros would show.
    memset(combined.data, 0xFF, combined.getSize());
    const char *const badGet = "Image::get(): bad pixel address\n";
    // Wraps each call so that accessors with different signatures run through one loop.
    struct Refusal {
        std::function<Pixel()> run;
        const char *message;
    };
    const Refusal refusals[] = {
        {[&] { return cube.getCubePixel(0, 0, 6, 0); }, badGet},
        {[&] { return cube.getCubePixel(0, 0, -1, 0); }, badGet},
        {[&] { return cube.getCubePixel(0.5f, 0.5f, 0, 2); }, badGet},
        {[&] { return cube.getCubePixel(0, 0, 0, -1); }, badGet},
        {[&] { return cube.getCubeArrayPixel(0, 0, 0, 2); }, badGet},
        {[&] { return cube.getCubeArrayPixel(d3(1, 0, 0), -1); }, badGet},
        {[&] { return cube.get2DArrayPixel(0.5f, 0.5f, 2); }, badGet},
        {[&] { return flat.getCubePixel(0, 0, 1, 0); }, badGet},  // a 2D image has one face
        {[&] { return empty.get2DPixel(0, 0); }, badGet},
        {[&] { return empty.get3DPixel(0.5f, 0.5f, 0.5f); }, badGet},
        {[&] { return combined.get2DPixel(0, 0); }, "Image::get(): can't get pixel from RGB565 image\n"},
        {[&] { return combined.get2DPixel(0.5f, 0.5f); }, "Image::get(): can't get pixel from RGB565 image\n"},
    };
    for (const Refusal &refusal : refusals) {
        // Starting from 9s shows that the refused call really returned a pixel of zeros. Its alpha
        // is 0 too, unlike a successful read from a format without alpha.
        Pixel pixel = {9, 9, 9, 9};
        EXPECT_EQ(errorsOf([&] { pixel = refusal.run(); }), refusal.message);
        EXPECT_TRUE(same(pixel, Pixel{})) << show(pixel);
    }
    // Taken before the refused writes, so the compare after them shows that none changed the
    // block.
    Image before(cube);
    const char *const badSet = "Image::set(): bad pixel address\n";
    EXPECT_EQ(errorsOf([&] { cube.setCubeArrayPixel(0, 0, 6, 0, Pixel{1, 1, 1, 1}); }), badSet);
    EXPECT_EQ(errorsOf([&] { cube.setCubeArrayPixel(0, 0, 0, 2, Pixel{1, 1, 1, 1}); }), badSet);
    EXPECT_EQ(errorsOf([&] { cube.setCubePixel(0, 0, 0, 2, Pixel{1, 1, 1, 1}); }), badSet);
    EXPECT_EQ(errorsOf([&] { cube.set2DArrayPixel(0, 0, -1, Pixel{1, 1, 1, 1}); }), badSet);
    EXPECT_EQ(memcmp(cube.data, before.data, cube.getSize()), 0);
    EXPECT_EQ(errorsOf([&] { empty.set3DPixel(0, 0, 0, Pixel{1, 1, 1, 1}); }), badSet);
    EXPECT_EQ(errorsOf([&] { combined.set2DPixel(0, 0, Pixel{}); }), "Image::set(): can't set pixel to RGB565 image\n");
    EXPECT_EQ(combined.data[0], 0xFF);

    // Coordinates that are not numbers or out of the int range read a pixel
    // of the image, never outside it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // No result is compared, as which pixel is read is left open. The zero direction is included
    // because it has no largest component to divide by.
    for (float u : {nan, 1e30f, -1e30f, std::numeric_limits<float>::infinity()}) {
        cube.get2DArrayPixel(u, u, 1);
        cube.getCubePixel(d3(u, 0, u), 1);
        cube.getCubePixel(d3(0, 0, 0), 0);
    }
}

}  // namespace

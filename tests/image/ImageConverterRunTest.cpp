// The conversion pipeline: updateParameters against image shapes, and runs
// compared with the same Image operations called one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/Image.h"
#include "image/ImageConverter.h"
#include "tests/image/ImageTestSupport.h"

using ImageTest::d4;
using ImageTest::errorsOf;
using C = ImageConverter;

namespace {

// Copies the whole pixel buffer, so that comparing two results checks their sizes as well as their
// contents. The image must have data.
std::vector<unsigned char> bytes(const Image &image) {
    return std::vector<unsigned char>(image.data, image.data + image.getSize());
}

// Pseudo-random bytes: no symmetry for a flip, turn or blur to hide in.
void fillNoise(Image &image, unsigned seed) {
    // A linear congruential step that relies on unsigned wrap-around. The top byte is taken
    // because the low bits repeat quickly: with an odd factor and an odd increment, the lowest bit
    // just alternates. Equal seeds give equal images.
    for (int64_t i = 0; i < image.getSize(); i++) {
        seed = seed * 1664525u + 1013904223u;
        image.data[i] = static_cast<unsigned char>(seed >> 24);
    }
}

Image made2D(int width, int height, int format, int mipmaps = 1, unsigned seed = 1) {
    Image image;
    image.create2D(width, height, format, mipmaps);
    fillNoise(image, seed);
    return image;
}

// An image shape, used as input for shaped() and as the expected result of whole runs. As input,
// `depth` counts for 3D images and `layers` for the two array types; the other types ignore them.
struct RunShape {
    int type, format, width, height, depth, layers;
};

// The image's record without data: updateParameters only reads the shape.
Image shaped(const RunShape &s) {
    Image image;
    switch (s.type) {
        case Image::IMAGE_3D: image.create3D(s.width, s.height, s.depth, s.format, 1, 0, 0); break;
        case Image::IMAGE_CUBE: image.createCube(s.width, s.height, s.format, 1, 0, 0); break;
        case Image::IMAGE_2D_ARRAY: image.create2DArray(s.width, s.height, s.layers, s.format, 1, 0, 0); break;
        case Image::IMAGE_CUBE_ARRAY: image.createCubeArray(s.width, s.height, s.layers, s.format, 1, 0, 0); break;
        default: image.create2D(s.width, s.height, s.format, 1, 0, 0); break;
    }
    return image;
}

// The fields updateParameters resolves.
struct Resolved {
    // For an array target `depth` holds the layer count, as in the 16 x 50 strip that resolves to
    // 3. Bit c of `mask` stands for channel c.
    int type, format, width, height, depth, mask;
};

Resolved resolvedOf(const C &c) {
    return {c.type, c.format, c.width, c.height, c.depth, c.invert_channels};
}

// EXPECT_EQ needs this and the stream operator below; the latter lets a failed row print its
// fields.
bool operator==(const Resolved &a, const Resolved &b) {
    return a.type == b.type && a.format == b.format && a.width == b.width && a.height == b.height &&
           a.depth == b.depth && a.mask == b.mask;
}

std::ostream &operator<<(std::ostream &out, const Resolved &r) {
    return out << "type " << r.type << " format " << r.format << " " << r.width << "x" << r.height << "x" << r.depth
               << " mask " << r.mask;
}

constexpr int R8 = Image::IMAGE_FORMAT_R8, RGBA8 = Image::IMAGE_FORMAT_RGBA8, RGBA16 = Image::IMAGE_FORMAT_RGBA16;
constexpr int T2D = Image::IMAGE_2D, T3D = Image::IMAGE_3D, CUBE = Image::IMAGE_CUBE, ARR = Image::IMAGE_2D_ARRAY,
              CARR = Image::IMAGE_CUBE_ARRAY;
constexpr int AUTO = C::IMAGE_CONVERTER_RESOLUTION_MODE_AUTO, ORIGINAL = C::IMAGE_CONVERTER_RESOLUTION_MODE_ORIGINAL,
              MANUAL = C::IMAGE_CONVERTER_RESOLUTION_MODE_MANUAL;

}  // namespace

// (fields, image shape) -> the resolved target, for steps 1 to 8.
TEST(ImageConverterRunTest, UpdateParametersResolvesForTheImage) {
    struct Case {
        const char *name;
        std::function<void(C &)> set;
        RunShape image;
        Resolved expected;
    };
    // A strip target divides height by width: 512 / 64 = 8 slices, and 50 / 16 = 3 layers with two
    // rows left over. With fewer than two squares, as in 32 x 63, the size stays and depth is 1.
    // Block targets round down to a multiple of 4 but not below 4: 130 becomes 128, 10 becomes 8,
    // 2 becomes 4. Sizes are clamped to 1..2048 for 3D and 1..16384 for 2D. The mask keeps the
    // bits of existing channels, so 15 & 3 = 3 for RG16F, and becomes 0 for RGBA8 and DXT1.
    const Case cases[] = {
        {"auto keeps the image", [](C &) {}, {T2D, RGBA8, 256, 256, 1, 1}, {T2D, RGBA8, 256, 256, 1, 0}},
        {"auto type of a cube", [](C &) {}, {CUBE, RGBA16, 32, 32, 1, 1}, {CUBE, RGBA16, 32, 32, 1, 0}},
        {"strip to 3D", [](C &c) { c.type = T3D; }, {T2D, RGBA8, 64, 512, 1, 1}, {T3D, RGBA8, 64, 64, 8, 0}},
        {"strip to array", [](C &c) { c.type = ARR; }, {T2D, R8, 16, 50, 1, 1}, {ARR, R8, 16, 16, 3, 0}},
        {"wide image to 3D", [](C &c) { c.type = T3D; }, {T2D, RGBA8, 256, 128, 1, 1}, {T3D, RGBA8, 256, 128, 1, 0}},
        {"one square to array", [](C &c) { c.type = ARR; }, {T2D, RGBA8, 32, 63, 1, 1}, {ARR, RGBA8, 32, 63, 1, 0}},
        {"strip to cube", [](C &c) { c.type = CUBE; }, {T2D, RGBA8, 16, 64, 1, 1}, {CUBE, RGBA8, 16, 64, 1, 0}},
        {"original strip", [](C &c) { c.type = T3D, c.resolution_mode = ORIGINAL; },
         {T2D, RGBA8, 64, 512, 1, 1}, {T3D, RGBA8, 64, 512, 1, 0}},
        {"original layers", [](C &c) { c.resolution_mode = ORIGINAL; }, {ARR, RGBA8, 8, 8, 1, 6},
         {ARR, RGBA8, 8, 8, 6, 0}},
        {"auto volume", [](C &) {}, {T3D, RGBA8, 16, 16, 40, 1}, {T3D, RGBA8, 16, 16, 40, 0}},
        {"manual kept", [](C &c) { c.resolution_mode = MANUAL, c.width = 33, c.height = 17, c.depth = 5; },
         {T2D, RGBA8, 256, 256, 1, 1}, {T2D, RGBA8, 33, 17, 5, 0}},
        {"unknown mode is manual", [](C &c) { c.resolution_mode = 7, c.width = 3, c.height = 9; },
         {T2D, RGBA8, 256, 256, 1, 1}, {T2D, RGBA8, 3, 9, 1, 0}},
        {"block rounding", [](C &c) { c.resolution_mode = MANUAL, c.format = 23, c.width = 130, c.height = 66; },
         {T2D, RGBA8, 8, 8, 1, 1}, {T2D, 23, 128, 64, 1, 0}},
        {"block floor of 4", [](C &c) { c.resolution_mode = MANUAL, c.format = 21, c.width = 2, c.height = 7; },
         {T2D, RGBA8, 8, 8, 1, 1}, {T2D, 21, 4, 4, 1, 0}},
        {"auto block source", [](C &) {}, {T2D, 25, 10, 6, 1, 1}, {T2D, 25, 8, 4, 1, 0}},
        {"3D clamps", [](C &c) { c.type = T3D, c.resolution_mode = MANUAL, c.width = 3000, c.height = 0, c.depth = 5000; },
         {T2D, RGBA8, 8, 8, 1, 1}, {T3D, RGBA8, 2048, 1, 2048, 0}},
        {"2D clamps", [](C &c) { c.resolution_mode = MANUAL, c.width = 30000, c.height = -4, c.depth = -9; },
         {T2D, RGBA8, 8, 8, 1, 1}, {T2D, RGBA8, 16384, 1, 1, 0}},
        {"cube array clamps", [](C &c) { c.resolution_mode = MANUAL, c.width = 9000, c.height = 2; },
         {CARR, RGBA8, 8, 8, 1, 2}, {CARR, RGBA8, 9000, 2, 1, 0}},
        {"mask of RG16F", [](C &c) { c.format = 9, c.invert_channels = 15; }, {T2D, RGBA8, 4, 4, 1, 1},
         {T2D, 9, 4, 4, 1, 3}},
        {"mask of R16", [](C &c) { c.format = 4, c.invert_channels = -1; }, {T2D, RGBA8, 4, 4, 1, 1},
         {T2D, 4, 4, 4, 1, 1}},
        {"mask of RGBA16", [](C &c) { c.invert_channels = -1; }, {T2D, RGBA16, 4, 4, 1, 1},
         {T2D, RGBA16, 4, 4, 1, 15}},
        {"mask of RGB10A2", [](C &c) { c.format = 19, c.invert_channels = 10; }, {T2D, RGBA8, 4, 4, 1, 1},
         {T2D, 19, 4, 4, 1, 10}},
        {"mask of RG11B10F", [](C &c) { c.format = 20, c.invert_channels = 15; }, {T2D, RGBA8, 4, 4, 1, 1},
         {T2D, 20, 4, 4, 1, 7}},
        {"mask of RGBA8", [](C &c) { c.invert_channels = 15; }, {T2D, RGBA8, 4, 4, 1, 1}, {T2D, RGBA8, 4, 4, 1, 0}},
        {"mask of DXT1", [](C &c) { c.format = 21, c.invert_channels = 15; }, {T2D, RGBA16, 4, 4, 1, 1},
         {T2D, 21, 4, 4, 1, 0}},
    };
    for (const Case &t : cases) {
        // Each row needs a fresh converter, because updateParameters writes the resolved values
        // over the requested ones.
        C c;
        t.set(c);
        c.updateParameters(shaped(t.image));
        EXPECT_EQ(resolvedOf(c), t.expected) << t.name;
        // A new converter starts with 1 here, so this shows that resolving switched the flag off.
        EXPECT_EQ(c.gpu_compression, 0) << t.name;
    }
}

// Modes, qualities, gamma, and the blur and rotation that only 2D and cube
// targets keep.
TEST(ImageConverterRunTest, UpdateParametersResolvesModesAndFilters) {
    struct Case {
        int type;
        int mipmaps_mode, ggx_quality;
        float gamma;
        int mode_after, ggx_after;
        float gamma_after;
        bool keepsBlurAndRotate;
    };
    const float nan = std::nanf("");
    // Quality is clamped to 0..3, so 9 becomes 3 and -2 becomes 0. Gamma has a floor of 0.1, which
    // also replaces NaN, while 20 passes unchanged. GGX on a 2D target falls back to linear, and
    // the unknown mode 11 is left as it is.
    const Case cases[] = {
        {T2D, C::IMAGE_CONVERTER_MIPMAPS_MODE_GGX, 9, nan, C::IMAGE_CONVERTER_MIPMAPS_MODE_LINEAR, 3, 0.1f, true},
        {CUBE, C::IMAGE_CONVERTER_MIPMAPS_MODE_SHARPEN, -2, 0.01f, C::IMAGE_CONVERTER_MIPMAPS_MODE_SHARPEN, 0, 0.1f,
         true},
        {T3D, 11, 2, 20.0f, 11, 2, 20.0f, false},
        {ARR, C::IMAGE_CONVERTER_MIPMAPS_MODE_BLUR, 1, 1.0f, C::IMAGE_CONVERTER_MIPMAPS_MODE_BLUR, 1, 1.0f, false},
        {CARR, C::IMAGE_CONVERTER_MIPMAPS_MODE_POINT, 1, 0.5f, C::IMAGE_CONVERTER_MIPMAPS_MODE_POINT, 1, 0.5f, false},
    };
    for (const Case &t : cases) {
        C c;
        c.type = t.type;
        c.mipmaps_mode = t.mipmaps_mode;
        c.ggx_mipmaps_quality = t.ggx_quality;
        c.mipmaps_gamma = t.gamma;
        // Both filters start nonzero, so a 0 afterwards proves that updateParameters cleared them.
        c.blur = 3;
        c.rotate = 1;
        // The image is 2D in each row; the target type set on the converter decides which filters
        // survive.
        c.updateParameters(shaped({T2D, RGBA8, 8, 8, 1, 1}));
        EXPECT_EQ(c.mipmaps_mode, t.mode_after) << t.type;
        EXPECT_EQ(c.ggx_mipmaps_quality, t.ggx_after) << t.type;
        EXPECT_EQ(c.mipmaps_gamma, t.gamma_after) << t.type;
        EXPECT_EQ(c.blur, t.keepsBlurAndRotate ? 3 : 0) << t.type;
        EXPECT_EQ(c.rotate, t.keepsBlurAndRotate ? 1 : 0) << t.type;
    }
}

TEST(ImageConverterRunTest, NewConverterBuildsTheMipChain) {
    Image image = made2D(256, 256, RGBA8);
    // Cleared first, so that the 4 checked after the run must have come from the converter.
    image.file_compression = 0;
    Image expected(image);
    expected.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f);
    C c;
    EXPECT_EQ(c.runCpu(image), 1);
    EXPECT_EQ(image.type, T2D);
    EXPECT_EQ(image.format, RGBA8);
    EXPECT_EQ(image.width, 256);
    // Halving 256 down to 1 gives nine levels: 256, 128, 64, 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(image.mipmaps, 9);
    EXPECT_EQ(image.file_compression, 4);
    EXPECT_EQ(bytes(image), bytes(expected));
    // The script's converter is never the one that runs.
    EXPECT_EQ(c.gpu_compression, 1);
    // The run resolved 2D and a width of 256 for itself, yet the caller's converter still shows
    // its defaults of -1 and 1. It can therefore be reused for an image of another shape.
    EXPECT_EQ(c.type, -1);
    EXPECT_EQ(c.width, 1);
}

TEST(ImageConverterRunTest, ImageWithoutDataIsLeftAlone) {
    Image image;
    image.create2D(8, 8, RGBA8, 1, 0, 0);
    image.file_compression = 1;
    C c;
    // The run returns 0 silently, and the file compression below keeps its 1. A run that has data
    // stores that setting even when a later step fails.
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(c.runCpu(image), 0); }), "");
    EXPECT_EQ(image.file_compression, 1);
    EXPECT_EQ(image.width, 8);
}

// Every step leaves its own mark: the run must equal the operations called
// in order with the converter's arguments, and each alternative order that
// a wrong pipeline might use gives other bytes.
TEST(ImageConverterRunTest, StepsRunInOrderWithTheirArguments) {
    using Step = std::function<void(Image &)>;
    // The four ranges differ from each other, so handing them to changeRange in another order
    // would not go unnoticed.
    const Orvanel::Math::dvec4 ranges[4] = {d4(0.1, 0.9, 0.0, 1.0), d4(0.0, 1.0, 0.3, 0.5), d4(0.2, 0.4, 1.0, 0.0),
                                            d4(0.0, 1.0, 0.0, 0.7)};
    const Step resize = [](Image &i) { i.resize(12, 8, Image::IMAGE_FILTER_LINEAR); };
    const Step flipX = [](Image &i) { i.flipX(); };
    const Step flipY = [](Image &i) { i.flipY(); };
    const Step range = [&](Image &i) { i.changeRange(ranges[0], ranges[1], ranges[2], ranges[3]); };
    const Step rotate = [](Image &i) { i.rotate(1); };
    const Step blur = [](Image &i) { i.blur(1, 1.0f, 0); };
    const Step invert = [](Image &i) {
        i.invertChannel(0);
        i.invertChannel(2);
    };
    const Step mips = [](Image &i) { i.createMipmaps(Image::IMAGE_FILTER_POINT, 2.0f); };

    // The source comes with a second mip level and in RGBA8. The run has to drop the old chain and
    // convert the format before the steps listed above, so `start` is prepared by hand in the same
    // way.
    Image source = made2D(16, 10, RGBA8, 2, 5);
    Image start(source);
    start.removeMipmaps();
    start.convertToFormat(RGBA16);
    // Each call works on a new copy of `start`, so the right order and the wrong ones begin from
    // identical pixels.
    auto apply = [&](const std::vector<Step> &steps) {
        Image image(start);
        for (const Step &step : steps) step(image);
        return bytes(image);
    };

    C c;
    c.format = RGBA16;
    c.resolution_mode = MANUAL;
    c.width = 12;
    c.height = 8;
    c.resize_filter = C::IMAGE_CONVERTER_RESIZE_FILTER_MIN;  // still linear
    c.flip_x = 1;
    c.range_mode = C::IMAGE_CONVERTER_RANGE_MODE_MANUAL;
    for (int i = 0; i < 4; i++) c.ranges[i] = ranges[i];
    c.rotate = 1;
    c.blur = 1;
    // Together with the next call this sets bits 0 and 2 of the mask, which matches the two
    // channels that the `invert` step handles.
    c.setInvertChannel(0, 1);
    c.setInvertChannel(2, 1);
    c.mipmaps_mode = C::IMAGE_CONVERTER_MIPMAPS_MODE_POINT;
    c.mipmaps_gamma = 2.0f;
    Image image(source);
    EXPECT_EQ(c.runCpu(image), 1);
    // The 16 x 10 source is resized to 12 x 8, and the quarter turn then exchanges the sides. Four
    // levels follow from the longer side: 12, 6, 3, 1.
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 12);
    EXPECT_EQ(image.mipmaps, 4);
    EXPECT_EQ(bytes(image), apply({resize, flipX, range, rotate, blur, invert, mips}));

    // Each list changes one thing in the correct sequence. In the first, the resize comes after
    // the turn, so the image ends up 12 x 8 instead of 8 x 12. If one of these gave the same bytes
    // as the run, the equality above would prove nothing about that step.
    const std::vector<std::vector<Step>> wrong = {
        {flipX, range, rotate, resize, blur, invert, mips},  // resize after the turn
        {resize, rotate, flipX, range, blur, invert, mips},  // flip after the turn
        {resize, flipY, range, rotate, blur, invert, mips},  // the other mirror
        {resize, flipX, rotate, blur, invert, range, mips},  // range after inversion
        {resize, flipX, range, rotate, invert, mips, blur},  // blur after the chain
        {resize, flipX, range, rotate, invert, mips},        // no blur
        {resize, flipX, range, rotate, blur, invert, [](Image &i) { i.createMipmaps(1, 2.0f); }},  // filter
    };
    for (size_t i = 0; i < wrong.size(); i++) EXPECT_NE(bytes(image), apply(wrong[i])) << "order " << i;
}

// Each flag calls its own mirror, x before y.
TEST(ImageConverterRunTest, FlipsFollowTheirFlags) {
    // The sides differ and the pixels are noise, so the two mirrors can't be mistaken for one
    // another.
    const Image source = made2D(6, 4, RGBA8, 1, 12);
    // Bit 0 selects the x flip and bit 1 the y flip, so 3 asks for both.
    for (int flags = 0; flags < 4; flags++) {
        C c;
        c.mipmaps_mode = 0;
        c.flip_x = flags & 1;
        c.flip_y = flags >> 1;
        Image image(source), expected(source);
        EXPECT_EQ(c.runCpu(image), 1);
        if (flags & 1) expected.flipX();
        if (flags & 2) expected.flipY();
        EXPECT_EQ(bytes(image), bytes(expected)) << flags;
        // Just the run without flags may return the source bytes; this catches a mirror that does
        // nothing on both sides of the comparison above.
        EXPECT_EQ(bytes(image) == bytes(source), flags == 0) << flags;
    }
}

// The mip chain of each mode, from a 16 x 16 source, against the operations
// called one by one; level 0 is never filtered.
TEST(ImageConverterRunTest, MipModesBuildTheirChains) {
    using Step = std::function<void(Image &)>;
    const float g = 1.5f;
    // Captures the gamma by value. The blur and sharpen rows call this step by reference first,
    // since those modes filter a finished linear chain.
    const Step linear = [g](Image &i) { i.createMipmaps(Image::IMAGE_FILTER_LINEAR, g); };
    struct Case {
        const char *name;
        int mode;
        float radius;
        Step expected;
        int levels;
    };
    // The blur mode turns its radius into a whole number: 1.0 blurs by 1, while 0.9 becomes 0 and
    // leaves the linear chain alone. Sharpen uses its 0.75 as a fraction. Both start at level 1.
    // GGX gives a linear chain for this 2D image, and an unknown mode builds none. A full chain
    // from 16 pixels has five levels.
    const Case cases[] = {
        {"disable", C::IMAGE_CONVERTER_MIPMAPS_MODE_DISABLE, 1.0f, [](Image &) {}, 1},
        {"point", C::IMAGE_CONVERTER_MIPMAPS_MODE_POINT, 1.0f,
         [g](Image &i) { i.createMipmaps(Image::IMAGE_FILTER_POINT, g); }, 5},
        {"linear", C::IMAGE_CONVERTER_MIPMAPS_MODE_LINEAR, 1.0f, linear, 5},
        {"ggx", C::IMAGE_CONVERTER_MIPMAPS_MODE_GGX, 1.0f, linear, 5},
        {"unknown", 9, 1.0f, [](Image &) {}, 1},
        {"blur", C::IMAGE_CONVERTER_MIPMAPS_MODE_BLUR, 1.0f,
         [&](Image &i) {
             linear(i);
             for (int m = 1; m < i.mipmaps; m++) i.blur(1, g, m);
         },
         5},
        {"blur below one", C::IMAGE_CONVERTER_MIPMAPS_MODE_BLUR, 0.9f, linear, 5},
        {"sharpen", C::IMAGE_CONVERTER_MIPMAPS_MODE_SHARPEN, 0.75f,
         [&](Image &i) {
             linear(i);
             for (int m = 1; m < i.mipmaps; m++) i.sharpen(0.75f, -0.5f, g, 0, m);
         },
         5},
    };
    const Image source = made2D(16, 16, RGBA8, 1, 9);
    // The unfiltered linear chain, kept to show which modes alter the levels below the first.
    Image linearOnly(source);
    linear(linearOnly);
    for (const Case &t : cases) {
        C c;
        c.mipmaps_mode = t.mode;
        c.mipmaps_gamma = g;
        c.mipmaps_filter_radius = t.radius;
        c.mipmaps_filter_intensity = -0.5f;
        c.mipmaps_sharp_only_lightness = 0;
        Image image(source), expected(source);
        EXPECT_EQ(c.runCpu(image), 1) << t.name;
        t.expected(expected);
        EXPECT_EQ(image.mipmaps, t.levels) << t.name;
        EXPECT_EQ(bytes(image), bytes(expected)) << t.name;
        if (t.levels > 1) {
            // getSize(0) limits the comparison to the bytes of level 0, which must match the plain
            // chain even when later levels are filtered.
            EXPECT_EQ(memcmp(image.data, linearOnly.data, image.getSize(0)), 0) << t.name;
            if (t.mode == C::IMAGE_CONVERTER_MIPMAPS_MODE_BLUR || t.mode == C::IMAGE_CONVERTER_MIPMAPS_MODE_SHARPEN) {
                // The blur row with radius 0.9 is the one expected to equal the plain chain.
                // Sharpen has a radius under 1 too but must change the pixels, hence the extra
                // test on the mode.
                EXPECT_EQ(bytes(image) == bytes(linearOnly), t.radius < 1.0f && t.mode == 3) << t.name;
            }
        }
    }

    // Levels side by side in one row: 16 + 8 + 4 + 2 + 1 columns.
    Image strip = made2D(31, 16, RGBA8, 1, 3), chain(strip);
    chain.combineMipmaps();
    C c;
    c.mipmaps_mode = C::IMAGE_CONVERTER_MIPMAPS_MODE_COMBINED;
    c.resolution_mode = ORIGINAL;
    EXPECT_EQ(c.runCpu(strip), 1);
    // The 31 columns are folded back into a 16-wide image with five levels, not resized or given a
    // new chain on top.
    EXPECT_EQ(strip.width, 16);
    EXPECT_EQ(strip.mipmaps, 5);
    EXPECT_EQ(bytes(strip), bytes(chain));
}

// Targets that change type or end packed, each against the operations
// called one by one.
TEST(ImageConverterRunTest, TargetsOfOtherTypesAndPackedFormats) {
    // `source` is both input and output of the run. `expected` performs the same work by hand on a
    // copy, and `result` with `levels` pins the final shape separately.
    struct Case {
        const char *name;
        Image source;
        std::function<void(C &)> set;
        std::function<void(Image &)> expected;
        RunShape result;
        int levels;
    };
    std::vector<Case> cases;
    // The chain is built from plain pixels and compressed last, since the filters can't work on
    // blocks. A side of 64 gives seven levels.
    cases.push_back({"mipmapped DXT5", made2D(64, 64, RGBA8), [](C &c) { c.format = 23; },
                     [](Image &i) {
                         i.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f);
                         i.compress(23);
                     },
                     {T2D, 23, 64, 64, 1, 1}, 7});
    // A block target is never below one block: 2 x 2 becomes 4 x 4.
    cases.push_back({"tiny DXT1", made2D(2, 2, RGBA8), [](C &c) { c.format = 21; },
                     [](Image &i) {
                         i.convertToFormat(Image::IMAGE_FORMAT_RGB8);
                         i.resize(4, 4, Image::IMAGE_FILTER_LINEAR);
                         i.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f);
                         i.compress(21);
                     },
                     {T2D, 21, 4, 4, 1, 1}, 3});
    // A packed target is worked on as RGB8: the 16-bit source is converted first, the levels are
    // built, and packing comes at the end.
    cases.push_back({"RGB565 from RGBA16", made2D(8, 8, RGBA16), [](C &c) { c.format = 16; },
                     [](Image &i) {
                         i.convertToFormat(Image::IMAGE_FORMAT_RGB8);
                         i.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f);
                         i.combine(16);
                     },
                     {T2D, 16, 8, 8, 1, 1}, 4});
    // A strip 8 wide and 32 high holds 32 / 8 = 4 squares, which become the slices of an 8 x 8 x 4
    // volume.
    cases.push_back({"volume from a strip", made2D(8, 32, RGBA8), [](C &c) { c.type = T3D; },
                     [](Image &i) {
                         i.convertToType(T3D);
                         i.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f);
                     },
                     {T3D, RGBA8, 8, 8, 4, 1}, 4});
    // The 16 x 12 cross is a grid of 4 x 3 cells, which gives faces of 4 x 4. The requested size
    // equals that, so no resize takes part, and the levels are 4, 2 and 1.
    cases.push_back({"cube from a cross", made2D(16, 12, RGBA8),
                     [](C &c) {
                         c.type = CUBE, c.format = Image::IMAGE_FORMAT_RGBA16F, c.resolution_mode = MANUAL;
                         c.width = c.height = 4;
                     },
                     [](Image &i) {
                         i.convertToType(CUBE);
                         i.convertToFormat(Image::IMAGE_FORMAT_RGBA16F);
                         i.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f);
                     },
                     {CUBE, Image::IMAGE_FORMAT_RGBA16F, 4, 4, 1, 1}, 3});
    // Regrouping moves no pixel: 4 slices of 8 rows read as 2 of 16.
    cases.push_back({"regrouped slices", made2D(8, 32, R8),
                     [](C &c) {
                         // convertToType first gives 8 x 8 x 4. The requested 16 x 2 covers the
                         // same 32 rows, so just the height and depth fields change.
                         c.type = T3D, c.resolution_mode = MANUAL, c.width = 8, c.height = 16, c.depth = 2;
                         c.mipmaps_mode = 0;
                     },
                     [](Image &i) { i.convertToType(T3D), i.height = 16, i.depth = 2; }, {T3D, R8, 8, 16, 2, 1}, 1});
    // More pieces than rows: one-row pieces, never a shape beyond the block.
    cases.push_back({"more slices than rows", made2D(4, 8, R8),
                     [](C &c) {
                         // The image has 8 rows in total, so the 64 requested slices are cut to 8
                         // slices of one row each.
                         c.type = T3D, c.resolution_mode = MANUAL, c.width = 4, c.height = 1, c.depth = 64;
                         c.mipmaps_mode = 0;
                     },
                     [](Image &i) { i.convertToType(T3D), i.height = 1, i.depth = 8; }, {T3D, R8, 4, 1, 8, 1}, 1});
    // 3D images are not resized: the regrouped size stays.
    cases.push_back({"volume not resized", made2D(8, 32, R8),
                     [](C &c) {
                         // Slices of 4 x 4 are requested, yet the expected result remains 8 x 8 x
                         // 4, the shape that the type conversion produced.
                         c.type = T3D, c.resolution_mode = MANUAL, c.width = 4, c.height = 4, c.depth = 4;
                         c.mipmaps_mode = 0;
                     },
                     [](Image &i) { i.convertToType(T3D); }, {T3D, R8, 8, 8, 4, 1}, 1});
    // 12 rows at a width of 4 make three square layers.
    cases.push_back({"layers from a strip", made2D(4, 12, RGBA8), [](C &c) { c.type = ARR, c.mipmaps_mode = 0; },
                     [](Image &i) { i.convertToType(ARR); }, {ARR, RGBA8, 4, 4, 1, 3}, 1});
    for (Case &t : cases) {
        C c;
        t.set(c);
        // The copy must be taken before runCpu, which overwrites `source`.
        Image expected(t.source);
        t.expected(expected);
        std::string log = errorsOf([&] { EXPECT_EQ(c.runCpu(t.source), 1) << t.name; });
        // The log of this one row is left unchecked; the others have to run without a message.
        if (std::string(t.name) != "volume not resized") {
            EXPECT_EQ(log, "") << t.name;
        }
        const Image &i = t.source;
        EXPECT_EQ(i.type, t.result.type) << t.name;
        EXPECT_EQ(i.format, t.result.format) << t.name;
        EXPECT_EQ(i.width, t.result.width) << t.name;
        EXPECT_EQ(i.height, t.result.height) << t.name;
        EXPECT_EQ(i.getDepth(), t.result.depth) << t.name;
        // An image that is not an array may count its layers as 0, so the value is raised to 1
        // before it is compared with the table.
        EXPECT_EQ(std::max(i.layers, 1), t.result.layers) << t.name;
        EXPECT_EQ(i.mipmaps, t.levels) << t.name;
        EXPECT_EQ(bytes(i), bytes(expected)) << t.name;
    }
}

// Inversion takes effect for 16-bit integer targets only: the mask is cut
// for 8-bit and block targets, and invertChannel refuses half formats.
TEST(ImageConverterRunTest, InversionByTargetFormat) {
    struct Case {
        int format;
        int inverted;  // channels expected inverted
        const char *log;
    };
    // RGBA16 keeps the mask 1111 and RG16 keeps 0011. RG16F also keeps two bits after resolving,
    // so invertChannel is called twice and refuses twice, which explains the doubled message.
    const Case cases[] = {
        {RGBA16, 15, ""},
        {Image::IMAGE_FORMAT_RG16, 3, ""},
        {RGBA8, 0, ""},
        {Image::IMAGE_FORMAT_DXT1, 0, ""},
        {Image::IMAGE_FORMAT_RG16F, 0,
         "Image::invertChannel(): can't invert RG16F image\nImage::invertChannel(): can't invert RG16F image\n"},
    };
    for (const Case &t : cases) {
        C c;
        c.format = t.format;
        c.mipmaps_mode = 0;
        for (int ch = 0; ch < 4; ch++) c.setInvertChannel(ch, 1);
        // A second converter with the same settings but no inversion. Its output has been through
        // the other steps already, so inverting that by hand isolates the effect of the mask.
        C plain(c);
        plain.invert_channels = 0;
        Image image = made2D(8, 8, RGBA16), reference(image);
        std::string log = errorsOf([&] { EXPECT_EQ(c.runCpu(image), 1); });
        plain.runCpu(reference);
        EXPECT_EQ(log, t.log) << t.format;
        Image expected(reference);
        for (int ch = 0; ch < 4; ch++)
            if (t.inverted & (1 << ch)) expected.invertChannel(static_cast<unsigned char>(ch));
        EXPECT_EQ(bytes(image), bytes(expected)) << t.format;
        // Guards against an inversion that changes nothing, which would satisfy the comparison
        // above.
        if (t.inverted) {
            EXPECT_NE(bytes(image), bytes(reference)) << t.format;
        }
    }
}

TEST(ImageConverterRunTest, RangeModesCallTheRangeOperations) {
    struct Case {
        int mode;
        std::function<void(Image &)> expected;
    };
    const Orvanel::Math::dvec4 r = d4(0.0, 1.0, 0.5, 0.25);
    // The converter's range 2 is never set below, so the manual row expects it to be all zeros.
    // The unknown mode 8 must leave the pixels alone, as the disabled mode does.
    const Case cases[] = {
        {C::IMAGE_CONVERTER_RANGE_MODE_DISABLE, [](Image &) {}},
        {C::IMAGE_CONVERTER_RANGE_MODE_NORMALIZE, [](Image &i) { i.normalizeRange(0); }},
        {C::IMAGE_CONVERTER_RANGE_MODE_NORMALIZE_PER_CHANNEL, [](Image &i) { i.normalizeRange(1); }},
        {C::IMAGE_CONVERTER_RANGE_MODE_MANUAL, [&](Image &i) { i.changeRange(r, r, d4(0, 0, 0, 0), r); }},
        {8, [](Image &) {}},
    };
    // Channels of different ranges, so that per-channel and overall differ.
    Image source = made2D(8, 8, RGBA16);
    auto *v = reinterpret_cast<uint16_t *>(source.data);
    // Channel c is divided by 1 + c before 1000 is added: a value of 40000 becomes 41000, 21000,
    // 14333 or 11000 for channels 0 to 3. The cast keeps the low 16 bits if the sum goes past
    // 65535.
    for (int64_t i = 0; i < source.getNumPixels() * 4; i++) v[i] = static_cast<uint16_t>(v[i] / (1 + i % 4) + 1000);
    std::vector<std::vector<unsigned char>> results;
    for (const Case &t : cases) {
        C c;
        c.mipmaps_mode = 0;
        c.range_mode = t.mode;
        c.setRange(0, r);
        c.setRange(1, r);
        c.setRange(3, r);
        Image image(source), expected(source);
        EXPECT_EQ(c.runCpu(image), 1);
        t.expected(expected);
        EXPECT_EQ(bytes(image), bytes(expected)) << t.mode;
        // Stored in the order of the table, because the checks after the loop address the modes by
        // index.
        results.push_back(bytes(image));
    }
    // Rows 1 to 3 must change the pixels. Row 4 is left out, since the unknown mode is meant to
    // equal row 0.
    for (size_t i = 1; i < 4; i++) EXPECT_NE(results[i], results[0]) << i;
    // Normalizing the image as a whole and normalizing each channel must differ, otherwise the two
    // modes could be exchanged unnoticed.
    EXPECT_NE(results[1], results[2]);
}

// Blur and sharpen mip modes on a cube: the filter refuses every level from
// 1 with its message, and the run goes on.
TEST(ImageConverterRunTest, CubeMipFiltersAreRefusedAndTheRunGoesOn) {
    for (int mode : {C::IMAGE_CONVERTER_MIPMAPS_MODE_BLUR, C::IMAGE_CONVERTER_MIPMAPS_MODE_SHARPEN}) {
        Image cube;
        cube.createCube(8, 8, RGBA8);
        fillNoise(cube, 4);
        Image expected(cube);
        // Filters are refused on the smaller levels, so what remains is the plain linear chain
        // that these modes build first.
        expected.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f);
        C c;
        c.mipmaps_mode = mode;
        const std::string log = errorsOf([&] { EXPECT_EQ(c.runCpu(cube), 1); });
        std::string line = "Image::apply_filter(): can't apply filter on Cube image. IMAGE_CUBE supports only blur "
                           "for mipmap 0";
        // An 8 x 8 face has levels 8, 4, 2 and 1. Levels 1 to 3 are refused one after another, and
        // as the message has no line break, the three copies run together.
        EXPECT_EQ(log, line + line + line) << mode;
        EXPECT_EQ(cube.mipmaps, 4);
        EXPECT_EQ(bytes(cube), bytes(expected));
    }
}

// A failed type step and a failed format step end the run with 0; the image
// keeps what the steps before did.
TEST(ImageConverterRunTest, FailedTypeOrFormatStepReturnsZero) {
    // Starts with three levels, so the test can tell whether the old chain was dropped before the
    // type step failed.
    Image wide = made2D(256, 128, RGBA8, 3);
    wide.file_compression = 0;
    C toVolume;
    toVolume.type = T3D;
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(toVolume.runCpu(wide), 0); }),
              "Image::convertToType(): can't convert 256x128 2D image to 3D\n");
    EXPECT_EQ(wide.type, T2D);
    // One level is left: the chain is removed and the file compression stored before the type
    // conversion is tried, and neither is rolled back after the failure.
    EXPECT_EQ(wide.mipmaps, 1);
    EXPECT_EQ(wide.file_compression, 4);

    // Blocks that can't be decoded (a side not a multiple of 4) stay blocks
    // through step 4, and the format step fails on them.
    Image blocks;
    blocks.create2D(6, 6, Image::IMAGE_FORMAT_DXT1, 2);
    fillNoise(blocks, 2);
    C toPlain;
    toPlain.format = RGBA8;
    toPlain.file_compression = 2;
    const std::string log = errorsOf([&] { EXPECT_EQ(toPlain.runCpu(blocks), 0); });
    // Searches for the decompress message instead of comparing the whole log, so further messages
    // from the failed steps don't matter.
    EXPECT_NE(log.find("Image::decompress()"), std::string::npos) << log;
    EXPECT_EQ(blocks.format, Image::IMAGE_FORMAT_DXT1);
    EXPECT_EQ(blocks.file_compression, 2);
}

// run deletes its completion object once on every way out, after handing
// it the image only when the run succeeded.
TEST(ImageConverterRunTest, CompletionIsDeletedOnceOnEveryWayOut) {
    // The counters live outside the completion object, since that object is already destroyed when
    // they are read. They must outlive the run.
    struct Counts {
        int finished = 0, deleted = 0;
        Image *image = nullptr;
    };
    struct Counting : C::Completion {
        explicit Counting(Counts &c) : counts(c) {}
        ~Counting() override { counts.deleted++; }
        void finished(Image &image) override {
            // Also checks that the object is still alive at the moment it is told about the
            // result; deletion has to come afterwards.
            counts.finished++;
            counts.image = &image;
            EXPECT_EQ(counts.deleted, 0);
        }
        Counts &counts;
    };
    struct Case {
        const char *name;
        std::function<Image()> make;
        int type;
        int result;
    };
    // The rows take three ways out: success, an image without data, and a type step that fails
    // because 8 x 4 holds no full square for a 3D slice.
    const Case cases[] = {
        {"converted", [] { return made2D(8, 8, RGBA8); }, -1, 1},
        {"no data", [] { return Image(); }, -1, 0},
        {"type step fails", [] { return made2D(8, 4, RGBA8); }, T3D, 0},
    };
    for (const Case &t : cases) {
        Counts counts;
        Image image = t.make();
        C p;
        p.type = t.type;
        // run takes ownership of the new object, so the test must not delete it. errorsOf captures
        // the message of the failing row, whose text is not checked here.
        std::string log = errorsOf([&] { EXPECT_EQ(C::run(new Counting(counts), image, p), t.result) << t.name; });
        EXPECT_EQ(counts.deleted, 1) << t.name;
        // The result doubles as the expected number of calls: 1 after a success, 0 otherwise.
        EXPECT_EQ(counts.finished, t.result) << t.name;
        if (t.result) {
            // The address is compared, so the completion must receive the caller's own image and
            // not a copy.
            EXPECT_EQ(counts.image, &image) << t.name;
        }
    }
    Image image = made2D(4, 4, RGBA8);
    // A null completion is allowed: the conversion still runs and returns 1.
    EXPECT_EQ(C::run(nullptr, image, C()), 1);
}

// convertToFormat: the per-component rules, bounds and channel mapping of
// every plain pair, whole blocks with mips, the block pairs rebuilt without
// decoding, and the refusals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "image/Image.h"
#include "tests/core/HeapFailures.h"
#include "tests/image/ImageTestSupport.h"

using Orvanel::Math::half;

namespace {

// Component classes in the order of the plain format numbers. The values index componentSizes, ONE
// and sourceValues, so the order of all of them must change together.
enum { UCHAR, USHORT, HALF, FLOAT };
const int componentSizes[] = {1, 2, 2, 4};

// Plain formats are numbered 0 to 15, four channel counts for each component class, so the
// quotient is the class. It means nothing for block, combined or packed formats.
int classOf(int format) {
    return format / 4;
}

// Floats are handled as bit patterns so that one vector type serves all classes and a comparison
// tells -0.0 from 0.0.
uint32_t f(float value) {
    return std::bit_cast<uint32_t>(value);
}

// One row of pixels whose components are the given bit patterns.
void makeImage(Image &image, int format, const std::vector<uint32_t> &components) {
    int channels = Image::getFormatChannels(format);
    // The components must form whole pixels; otherwise the width would round down and the copy
    // loop below would write past the row.
    ASSERT_EQ(components.size() % channels, 0u);
    image.create2D(static_cast<int>(components.size() / channels), 1, format);
    int size = componentSizes[classOf(format)];
    // Copies the low bytes of each pattern, which are the component itself on a little-endian
    // machine.
    for (size_t i = 0; i < components.size(); i++) memcpy(image.data + i * size, &components[i], size);
}

// The reverse of makeImage(): reads the block by the image's current format, so after a conversion
// it yields target components. The vector starts zeroed, which leaves the upper bytes of narrow
// components 0. The format must be a plain one.
std::vector<uint32_t> componentsOf(const Image &image) {
    int size = componentSizes[classOf(image.format)];
    std::vector<uint32_t> components(image.getSize() / size);
    for (size_t i = 0; i < components.size(); i++) memcpy(&components[i], image.data + i * size, size);
    return components;
}

using ImageTest::errorsOf;
using ImageTest::NaN;
const float INF = std::numeric_limits<float>::infinity();

}  // namespace

TEST(ConvertFormatTest, EdgeCases) {
    // Source and expected hold raw component bits, channel after channel, and may cover several
    // one-row pixels.
    struct Case {
        const char *name;
        int from;
        std::vector<uint32_t> source;
        int to;
        std::vector<uint32_t> expected;
    };
    using I = Image;
    // Results are cut, not rounded: 0.5 to uchar is 127.5 and gives 127, and ushort 256 x 255 /
    // 65535 is just under 1 and gives 0. Into half, large values stop at 65504 (0x7BFF), while
    // values below -65503 and NaN become -65503, which is cut to -65472 (0xFBFE). Out of half,
    // exponent 31 is read as an ordinary exponent, so 0x7C00 gives 65536 and 0x7E00 gives 98304.
    // Equal classes copy bits, so 0x7E01 survives.
    const Case cases[] = {
        {"grey to RGBA8", I::IMAGE_FORMAT_R8, {200}, I::IMAGE_FORMAT_RGBA8, {200, 200, 200, 255}},
        {"grey to RG8 twice", I::IMAGE_FORMAT_R8, {200}, I::IMAGE_FORMAT_RG8, {200, 200}},
        {"RG16 to RGBA16", I::IMAGE_FORMAT_RG16, {1000, 2000}, I::IMAGE_FORMAT_RGBA16, {1000, 2000, 0, 65535}},
        {"RGBA8 to RGB8", I::IMAGE_FORMAT_RGBA8, {10, 20, 30, 40}, I::IMAGE_FORMAT_RGB8, {10, 20, 30}},
        {"RGBA8 to R8", I::IMAGE_FORMAT_RGBA8, {10, 20, 30, 40}, I::IMAGE_FORMAT_R8, {10}},
        {"RGB32F to RGBA16F", I::IMAGE_FORMAT_RGB32F, {f(0.5f), f(0.25f), f(2.0f)}, I::IMAGE_FORMAT_RGBA16F,
         {0x3800, 0x3400, 0x4000, 0x3C00}},
        {"RGB8 to RGBA32F", I::IMAGE_FORMAT_RGB8, {0, 255, 1}, I::IMAGE_FORMAT_RGBA32F,
         {0, f(1.0f), 0x3B808081, f(1.0f)}},
        {"own alpha", I::IMAGE_FORMAT_RGBA8, {0, 0, 0, 255}, I::IMAGE_FORMAT_RGBA16F, {0, 0, 0, 0x3C00}},
        {"uchar to ushort", I::IMAGE_FORMAT_R8, {255, 128, 0}, I::IMAGE_FORMAT_R16, {65535, 32896, 0}},
        {"uchar to float", I::IMAGE_FORMAT_R8, {255, 1}, I::IMAGE_FORMAT_R32F, {f(1.0f), 0x3B808081}},
        {"uchar to half", I::IMAGE_FORMAT_R8, {255, 128}, I::IMAGE_FORMAT_R16F, {0x3C00, 0x3804}},
        {"ushort to uchar", I::IMAGE_FORMAT_R16, {65535, 65534, 32768, 257, 256}, I::IMAGE_FORMAT_R8,
         {255, 254, 127, 1, 0}},
        {"ushort to float", I::IMAGE_FORMAT_R16, {65535, 1}, I::IMAGE_FORMAT_R32F, {f(1.0f), 0x37800080}},
        {"ushort to half", I::IMAGE_FORMAT_R16, {65535, 1}, I::IMAGE_FORMAT_R16F, {0x3C00, 0x0100}},
        {"float to uchar", I::IMAGE_FORMAT_R32F,
         {f(1.0f), f(0.99999994f), f(0.5f), f(-0.5f), f(NaN), f(INF)}, I::IMAGE_FORMAT_R8,
         {255, 254, 127, 0, 0, 255}},
        {"float to ushort", I::IMAGE_FORMAT_R32F,
         {f(1.0f), f(0.99999994f), f(0.5f), f(-0.5f), f(NaN), f(INF)}, I::IMAGE_FORMAT_R16,
         {65535, 65534, 32767, 0, 0, 65535}},
        {"float to half", I::IMAGE_FORMAT_R32F,
         {f(1e6f), f(INF), f(-1e6f), f(-65504.0f), f(-INF), f(NaN), f(0.9999f), f(std::ldexp(1.0f, -24)),
          f(std::ldexp(1.0f, -25)), f(1e-14f), f(-0.0f)},
         I::IMAGE_FORMAT_R16F,
         {0x7BFF, 0x7BFF, 0xFBFE, 0xFBFE, 0xFBFE, 0xFBFE, 0x3BFF, 0x0001, 0, 0, 0x8000}},
        {"half to float", I::IMAGE_FORMAT_R16F, {0x7C00, 0xFC00, 0x7E00, 0x0001}, I::IMAGE_FORMAT_R32F,
         {f(65536.0f), f(-65536.0f), f(98304.0f), f(std::ldexp(1.0f, -24))}},
        {"half to uchar", I::IMAGE_FORMAT_R16F, {0x7C00, 0xFC00, 0x3BFF}, I::IMAGE_FORMAT_R8, {255, 0, 254}},
        {"half to ushort", I::IMAGE_FORMAT_R16F, {0x3BFF}, I::IMAGE_FORMAT_R16, {65503}},
        {"half pairs copy bits", I::IMAGE_FORMAT_RGBA16F, {0x7E01, 0xFFFF, 1, 2}, I::IMAGE_FORMAT_RG16F,
         {0x7E01, 0xFFFF}},
        {"ushort pairs copy", I::IMAGE_FORMAT_RGBA16, {65535, 3, 1, 2}, I::IMAGE_FORMAT_RG16, {65535, 3}},
        {"half grey to RGBA16F", I::IMAGE_FORMAT_R16F, {0x7E01}, I::IMAGE_FORMAT_RGBA16F,
         {0x7E01, 0x7E01, 0x7E01, 0x3C00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        makeImage(image, c.from, c.source);
        ASSERT_EQ(image.convertToFormat(c.to), 1);
        EXPECT_EQ(image.format, c.to);
        EXPECT_EQ(componentsOf(image), c.expected);
    }
}

namespace {

// The rule of each pair of classes, written from the rule table.
uint32_t referenceComponent(int from, int to, uint32_t v) {
    // Within one class the bits pass untouched, with no clamp, so NaN patterns and out-of-range
    // floats stay as they are.
    if (from == to) return v;
    // 65535 / 255 is exactly 257, so this widening is exact: 128 becomes 32896 and 255 becomes
    // 65535.
    if (from == UCHAR && to == USHORT) return v * 257;
    // Integer division rounds down, so 65534 gives 254 and only 65535 reaches 255. The largest
    // product, 65535 x 255, fits easily in 32 bits.
    if (from == USHORT && to == UCHAR) return v * 255 / 65535;
    // Every remaining pair goes through a float. Integers are multiplied by a float constant
    // instead of divided, and the expected bits depend on that: component 1 yields the constant
    // itself, and full scale yields 1.0.
    float value = from == UCHAR    ? static_cast<float>(v) * std::bit_cast<float>(0x3B808081u)
                  : from == USHORT ? static_cast<float>(v) * std::bit_cast<float>(0x37800080u)
                  : from == HALF   ? half::toFloat(static_cast<uint16_t>(v))
                                   : std::bit_cast<float>(v);
    if (to == FLOAT) return f(value);
    if (to == HALF) {
        // Only floats need the bounds, as integers arrive here between 0 and 1. NaN is tested by
        // itself because its comparisons are false, and both the lower bound and std::min would
        // let it through.
        if (from == FLOAT) value = std::isnan(value) || value < -65503.0f ? -65503.0f : std::min(value, 65504.0f);
        return half::fromFloat(value);
    }
    float scaled = value * (to == UCHAR ? 255.0f : 65535.0f);
    float top = to == UCHAR ? 255.0f : 65535.0f;
    // NaN and negative values must be dealt with before the cast, since converting them to an
    // unsigned integer is undefined. The upper bound does the same for infinity and for large
    // values.
    if (std::isnan(scaled) || scaled < 0.0f) return 0;
    // The cast cuts the fraction, so 0.99999994 x 255 becomes 254, not 255.
    return static_cast<uint32_t>(std::min(scaled, top));
}

// The bits of full scale in each class, indexed by class; this is what a missing alpha channel is
// filled with.
const uint32_t ONE[] = {255, 65535, 0x3C00, 0x3F800000};
// Negative, so these markers cannot be mistaken for the source channels 0 to 3 in the mapping
// table.
constexpr int ZERO_CHANNEL = -1, ONE_CHANNEL = -2;

// The mapping table: for each source and target channel count, where each
// target channel comes from.
const int mapping[4][4][4] = {
    {{0}, {0, 0}, {0, 0, 0}, {0, 0, 0, ONE_CHANNEL}},
    {{0}, {0, 1}, {0, 1, ZERO_CHANNEL}, {0, 1, ZERO_CHANNEL, ONE_CHANNEL}},
    {{0}, {0, 1}, {0, 1, 2}, {0, 1, 2, ONE_CHANNEL}},
    {{0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3}},
};

// Values that reach every clamp and special case of their class.
const std::vector<uint32_t> sourceValues[] = {
    {0, 1, 127, 128, 200, 254, 255},
    {0, 1, 256, 257, 1000, 32768, 65503, 65534, 65535},
    {0, 1, 0x8001, 0x0400, 0x3800, 0x3BFF, 0x3C00, 0xBC00, 0x7BFF, 0x7C00, 0xFC00, 0x7E00, 0x7FFF},
    {f(0.0f), f(-0.0f), f(0.5f), f(1.0f), f(0.99999994f), f(-0.5f), f(1e6f), f(-1e6f), f(65504.0f), f(-65504.0f),
     f(-65503.5f), f(NaN), f(INF), f(-INF), f(1e-14f), f(std::ldexp(1.0f, -24)), f(0.9999f), f(3e-5f)},
};

}  // namespace

// Tries all 256 pairs of plain formats, identical ones included. The expected row is built from
// the mapping table and referenceComponent(), apart from the image, and then compared with what
// convertToFormat() leaves in the block.
TEST(ConvertFormatTest, EveryPlainPairFollowsTheTables) {
    for (int from = 0; from < 16; from++) {
        for (int to = 0; to < 16; to++) {
            SCOPED_TRACE(std::string(Image::getFormatName(from)) + " to " + Image::getFormatName(to));
            int fromClass = classOf(from), toClass = classOf(to);
            int sc = Image::getFormatChannels(from), tc = Image::getFormatChannels(to);
            const std::vector<uint32_t> &values = sourceValues[fromClass];
            std::vector<uint32_t> source;
            int pixels = static_cast<int>(values.size());
            // There is one pixel for each value in the list. Every channel runs through the entire
            // list, each starting three entries after the one before, so a mixed-up channel tends
            // to show.
            for (int p = 0; p < pixels; p++)
                for (int c = 0; c < sc; c++) source.push_back(values[(p + c * 3) % values.size()]);
            std::vector<uint32_t> expected;
            for (int p = 0; p < pixels; p++) {
                for (int k = 0; k < tc; k++) {
                    // The table is indexed by channel counts minus one. RG to RGBA reads {0, 1,
                    // ZERO_CHANNEL, ONE_CHANNEL}, so 1000, 2000 in ushort becomes 1000, 2000, 0,
                    // 65535.
                    int at = mapping[sc - 1][tc - 1][k];
                    expected.push_back(at == ZERO_CHANNEL  ? 0
                                       : at == ONE_CHANNEL ? ONE[toClass]
                                                           : referenceComponent(fromClass, toClass, source[p * sc + at]));
                }
            }
            Image image;
            makeImage(image, from, source);
            // Set to a nonzero value so that losing it in the conversion would be noticed.
            image.signed_flag = 1;
            ASSERT_EQ(image.convertToFormat(to), 1);
            EXPECT_EQ(image.format, to);
            EXPECT_EQ(image.signed_flag, 1);
            EXPECT_EQ(componentsOf(image), expected);
        }
    }
}

// One pass over the block converts every level of every face and layer.
TEST(ConvertFormatTest, CubeArrayWithMips) {
    Image image;
    image.createCubeArray(6, 5, 2, Image::IMAGE_FORMAT_RGB8, 3);
    // The step 31 is odd, so the bytes repeat only after 256, and data taken from a wrong level or
    // face is likely to differ.
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(i * 31 + 7);
    // These two fields do not describe the pixels; they get nonzero values here to check that the
    // conversion carries them over.
    image.file_compression = 1;
    image.reserved_a = 3;
    // A copy taken before the conversion, since the converted image no longer holds the source
    // bytes.
    Image original(image);
    int64_t oldSize = image.getSize();
    ASSERT_EQ(image.convertToFormat(Image::IMAGE_FORMAT_RGBA16), 1);
    // Three bytes a pixel become eight, with no padding between rows, levels or faces.
    EXPECT_EQ(image.getSize(), oldSize * 8 / 3);
    EXPECT_EQ(image.mipmaps, 3);
    EXPECT_EQ(image.layers, 2);
    EXPECT_EQ(image.faces, 6);
    EXPECT_EQ(image.width, 6);
    EXPECT_EQ(image.file_compression, 1);
    EXPECT_EQ(image.reserved_a, 3);
    for (int layer = 0; layer < 2; layer++) {
        for (int face = 0; face < 6; face++) {
            for (int mip = 0; mip < 3; mip++) {
                // Level offsets differ between the two formats, so each image is asked for its own
                // address rather than scaling one offset.
                const unsigned char *in = original.getFaceMipData(face, layer, mip);
                auto *out = reinterpret_cast<const uint16_t *>(image.getFaceMipData(face, layer, mip));
                int64_t pixels = original.getSize(mip) / 3;
                for (int64_t p = 0; p < pixels; p++) {
                    // Widening by 257 is exact, so no tolerance is needed. The added alpha is full
                    // scale, 65535.
                    ASSERT_EQ(out[p * 4], in[p * 3] * 257) << layer << " " << face << " " << mip << " " << p;
                    ASSERT_EQ(out[p * 4 + 2], in[p * 3 + 2] * 257);
                    ASSERT_EQ(out[p * 4 + 3], 65535);
                }
            }
        }
    }
}

// Block pairs rebuild each block from one half of the old one: exact round
// trips, no multiple of 4 needed.
TEST(ConvertFormatTest, BlockSurgery) {
    struct Case {
        int from;
        int to;
        std::vector<unsigned char> fill;  // the new half of each block, empty when the block shrinks
        // Byte offset, within a 16-byte block, of the 8 bytes shared with the small format: 8 for
        // the colour half of DXT3 and DXT5, 0 for the first channel of ATI2.
        int keptAt;
    };
    using I = Image;
    // The new half makes DXT blocks opaque: DXT3 stores alpha per texel, all ones here, while DXT5
    // stores two endpoints of 255 and index 0 everywhere. For ATI2 the zeros give a second channel
    // of 0.
    const Case grow[] = {
        {I::IMAGE_FORMAT_DXT1, I::IMAGE_FORMAT_DXT3, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 8},
        {I::IMAGE_FORMAT_DXT1, I::IMAGE_FORMAT_DXT5, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, 8},
        {I::IMAGE_FORMAT_ATI1, I::IMAGE_FORMAT_ATI2, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case &c : grow) {
        SCOPED_TRACE(std::string(Image::getFormatName(c.from)) + " and " + Image::getFormatName(c.to));
        Image image;
        // Levels of 6, 3 and 1 pixels take 2 x 2, 1 and 1 blocks, so partly filled blocks and
        // several layers are both covered.
        image.create2DArray(6, 6, 2, c.from, 3);
        for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(i * 13 + 1);
        Image original(image);
        ASSERT_EQ(image.convertToFormat(c.to), 1);
        EXPECT_EQ(image.format, c.to);
        EXPECT_EQ(image.width, 6);
        EXPECT_EQ(image.mipmaps, 3);
        ASSERT_EQ(image.getSize(), 2 * original.getSize());
        // The new half is whichever 8 bytes the kept half does not occupy.
        int fillAt = c.keptAt == 0 ? 8 : 0;
        // Blocks keep their order through all levels and layers, so small block b, at byte 8b,
        // corresponds to large block b, at byte 16b.
        for (int64_t b = 0; b < original.getSize() / 8; b++) {
            ASSERT_EQ(memcmp(image.data + b * 16 + c.keptAt, original.data + b * 8, 8), 0) << b;
            ASSERT_EQ(memcmp(image.data + b * 16 + fillAt, c.fill.data(), 8), 0) << b;
        }
        // And back: the same bytes.
        ASSERT_EQ(image.convertToFormat(c.from), 1);
        EXPECT_EQ(image.format, c.from);
        ASSERT_EQ(image.getSize(), original.getSize());
        EXPECT_EQ(memcmp(image.data, original.data, original.getSize()), 0);
    }
    // Shrinking keeps the colour block (DXT) or the first channel (ATI) of any 16-byte block.
    const Case shrink[] = {
        {I::IMAGE_FORMAT_DXT3, I::IMAGE_FORMAT_DXT1, {}, 8},
        {I::IMAGE_FORMAT_DXT5, I::IMAGE_FORMAT_DXT1, {}, 8},
        {I::IMAGE_FORMAT_ATI2, I::IMAGE_FORMAT_ATI1, {}, 0},
    };
    for (const Case &c : shrink) {
        SCOPED_TRACE(std::string(Image::getFormatName(c.from)) + " to " + Image::getFormatName(c.to));
        Image image;
        // A cube with sides that are not multiples of 4. Its bytes are an arbitrary pattern and
        // not the fill of the growing case, so shrinking must work whatever the discarded half
        // contains.
        image.createCube(5, 7, c.from, 2);
        for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(i * 29 + 3);
        Image original(image);
        ASSERT_EQ(image.convertToFormat(c.to), 1);
        ASSERT_EQ(image.getSize(), original.getSize() / 2);
        for (int64_t b = 0; b < image.getSize() / 8; b++)
            ASSERT_EQ(memcmp(image.data + b * 8, original.data + b * 16 + c.keptAt, 8), 0) << b;
    }
}

TEST(ConvertFormatTest, Refusals) {
    Image fresh;
    // A new image reports RGBA8 without having a block. Converting to the format it already has
    // succeeds before the data is looked at; any real conversion then fails with a message.
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(fresh.convertToFormat(Image::IMAGE_FORMAT_RGBA8), 1); }), "");
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(fresh.convertToFormat(Image::IMAGE_FORMAT_R8), 0); }),
              "Image::convertToFormat(): image is not loaded\n");
    EXPECT_EQ(fresh.format, Image::IMAGE_FORMAT_RGBA8);

    Image image;
    makeImage(image, Image::IMAGE_FORMAT_RGB8, {1, 2, 3});
    unsigned char *block = image.data;
    // Targets that are not accepted return 0 without any message, unlike the failures below. The
    // same block pointer shows that nothing was reallocated.
    for (int target : {-1, 26, 28, 1000}) {
        EXPECT_EQ(errorsOf([&] { EXPECT_EQ(image.convertToFormat(target), 0); }), "") << target;
        EXPECT_EQ(image.format, Image::IMAGE_FORMAT_RGB8);
        EXPECT_EQ(image.data, block);
    }

    // Formats the conversion has no way out of; a combined target names the
    // plain relative it was heading for.
    struct Case {
        int format;
        int target;
        const char *message;
    };
    // The message names the first plain step, not the final target: RGB565 is reached through
    // RGB8, and ATI2 through RG8.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_PACKED_ZLC1, Image::IMAGE_FORMAT_R8, "can't convert unknown to R8"},
        {Image::IMAGE_FORMAT_PACKED_LZ4, Image::IMAGE_FORMAT_RGBA16F, "can't convert unknown to RGBA16F"},
        {Image::IMAGE_FORMAT_PACKED_ZLC2, Image::IMAGE_FORMAT_RGB565, "can't convert unknown to RGB8"},
        {Image::IMAGE_FORMAT_PACKED_ZLC2, Image::IMAGE_FORMAT_ATI2, "can't convert unknown to RG8"},
        {-5, Image::IMAGE_FORMAT_RGBA8, "can't convert unknown to RGBA8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Image odd;
        makeImage(odd, Image::IMAGE_FORMAT_RGBA8, {1, 2, 3, 4});
        unsigned char *data = odd.data;
        // The format is overwritten after the image has been built, because makeImage() can only
        // lay out plain formats.
        odd.format = c.format;
        EXPECT_EQ(errorsOf([&] { EXPECT_EQ(odd.convertToFormat(c.target), 0); }),
                  std::string("Image::convertToFormat(): ") + c.message + "\n");
        EXPECT_EQ(odd.format, c.format);
        EXPECT_EQ(odd.data, data);
        // Put back before the image goes out of scope, so that the format describes the block
        // again.
        odd.format = Image::IMAGE_FORMAT_RGBA8;
    }
}

// A new block that can't be had leaves format and block as they were.
TEST(ConvertFormatTest, FailedAllocationKeepsTheImage) {
    // One plain and one block source, because the two kinds of conversion build their new block in
    // different ways.
    for (int from : {int(Image::IMAGE_FORMAT_R8), int(Image::IMAGE_FORMAT_DXT1)}) {
        Image image;
        image.create2D(4, 4, from);
        unsigned char *block = image.data;
        // A shape far larger than the block: the kernel must never run.
        image.width = 1 << 22;
        // RGBA32F would need 2^44 pixels x 16 bytes = 2^48 bytes, and DXT5 2^40 blocks x 16 = 2^44
        // bytes, far more than can be had. The real block is still 4 x 4, so reading it by this
        // shape would run far past its end.
        image.height = 1 << 22;
        int target = from == Image::IMAGE_FORMAT_R8 ? Image::IMAGE_FORMAT_RGBA32F : Image::IMAGE_FORMAT_DXT5;
        std::string log = errorsOf([&] { EXPECT_EQ(image.convertToFormat(target), 0); });
        EXPECT_NE(log.find("allocate"), std::string::npos) << log;
        EXPECT_EQ(image.format, from);
        EXPECT_EQ(image.data, block);
        // Restores the shape that matches the block before the image is destroyed.
        image.width = image.height = 4;
    }
}

// Layer, channel and rectangle copies: the six layer pairs and the refused
// ones, the channel copy through each detour, the clipping against a
// per-pixel reference, block rectangles, copyFast and the refusals of
// numbers that would reach outside a block.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "image/Image.h"
#include "ImageTestSupport.h"

namespace {

using ImageTest::errorsOf;
using ImageTest::fillRandom;

// Format and size are compared first, so memcmp() never reads past the smaller image. Image type
// and sides are not compared; callers pass images built alike.
bool sameBytes(const Image &a, const Image &b) {
    return a.format == b.format && a.getSize() == b.getSize() && memcmp(a.data, b.data, a.getSize()) == 0;
}

bool sameLevel(const unsigned char *a, const unsigned char *b, int64_t size) {
    return memcmp(a, b, size) == 0;
}

TEST(ImageCopyTest, LayersAndFacesMoveBetweenTheSixTypePairs) {
    const int F = Image::IMAGE_FORMAT_RGB8;
    // All four share 4x2 sides, RGB8 and three levels, so one chain is 24 + 6 + 3 = 33 bytes in
    // each. That lets the loop below take its sizes from flat alone.
    Image flat, cube, array, cubes;
    flat.create2D(4, 2, F, 3);
    cube.createCube(4, 2, F, 3);
    array.create2DArray(4, 2, 3, F, 3);
    cubes.createCubeArray(4, 2, 2, F, 3);
    struct Pair {
        Image *destination, *source;
        // The index picks a part of whichever image has more of them: face 3 of the destination
        // for cube from flat, but face 4 of the source for flat from cube.
        int index;
        // The level `mip` of the destination and source that must agree.
        std::function<std::pair<const unsigned char *, const unsigned char *>(int mip, int face)> levels;
        int faces;  // how many chains the copy moves
    };
    const Pair pairs[] = {
        {&cube, &flat, 3, [&](int m, int) { return std::make_pair(cube.getFaceMipData(3, m), flat.getMipData(m)); }, 1},
        {&array, &flat, 2,
         [&](int m, int) { return std::make_pair(array.getLayerMipData(2, m), flat.getMipData(m)); }, 1},
        {&cubes, &cube, 1,
         [&](int m, int f) { return std::make_pair(cubes.getFaceMipData(f, 1, m), cube.getFaceMipData(f, m)); }, 6},
        {&flat, &cube, 4, [&](int m, int) { return std::make_pair(flat.getMipData(m), cube.getFaceMipData(4, m)); }, 1},
        {&flat, &array, 1,
         [&](int m, int) { return std::make_pair(flat.getMipData(m), array.getLayerMipData(1, m)); }, 1},
        {&cube, &cubes, 1,
         [&](int m, int f) { return std::make_pair(cube.getFaceMipData(f, m), cubes.getFaceMipData(f, 1, m)); }, 6},
    };
    // A new seed for every fill keeps source and destination different before each copy; with
    // equal bytes a copy that did nothing would pass.
    uint32_t seed = 0;
    for (const Pair &pair : pairs) {
        SCOPED_TRACE(std::string(pair.destination->getTypeName()) + " <- " + pair.source->getTypeName());
        fillRandom(*pair.destination, ++seed);
        fillRandom(*pair.source, ++seed);
        Image before(*pair.destination);
        ASSERT_EQ(pair.destination->copy(*pair.source, pair.index), 1);
        int64_t changed = 0;
        // One chain may change at most 33 bytes and six faces at most 198. A larger count means
        // that the copy wrote outside the chosen layer.
        for (int64_t i = 0; i < before.getSize(); i++) changed += pair.destination->data[i] != before.data[i];
        for (int mip = 0; mip < 3; mip++)
            for (int face = 0; face < pair.faces; face++) {
                auto [to, from] = pair.levels(mip, face);
                EXPECT_TRUE(sameLevel(to, from, flat.getSize(mip))) << mip << " " << face;
            }
        // Nothing beyond the copied chains changed (random bytes agree by chance only rarely).
        EXPECT_LE(changed, pair.faces * flat.getSize() + 0);
    }

    Image volume, rgba, small;
    // One slice deep, so its texels would match those of flat: the refusal rests on the image type
    // and not on the size.
    volume.create3D(4, 2, 1, F, 3);
    rgba.create2D(4, 2, Image::IMAGE_FORMAT_RGBA8, 3);
    // Two levels instead of three already count as a different dimension for a layer copy.
    small.create2D(4, 2, F, 2);
    Image empty;
    // The last argument 0 gives an image with sides and format but no pixel data, which copy()
    // reports as not loaded.
    empty.create2D(4, 2, F, 3, 1, 0);
    Image before(cube);
    // The bad indices sit just outside the valid ones: faces run 0..5, the layers of array 0..2
    // and the cubes of cubes 0..1. The index 1 << 30, multiplied by a 33-byte chain, would not fit
    // in 32 bits, so it has to be refused before any offset is built from it.
    const struct {
        std::function<int()> run;
        const char *message;
    } refusals[] = {
        {[&] { return volume.copy(flat, 0); }, "Image::copy(): can't copy layers between 3D and 2D images\n"},
        {[&] { return cubes.copy(flat, 0); }, "Image::copy(): can't copy layers between Cube_Array and 2D images\n"},
        {[&] { return cube.copy(rgba, 0); }, "Image::copy(): can't copy layer between different format images\n"},
        {[&] { return cube.copy(small, 0); }, "Image::copy(): can't copy layer between different dimension images\n"},
        {[&] { return cube.copy(empty, 0); }, "Image::copy(): image is not loaded\n"},
        {[&] { return cube.copy(flat, 6); }, "Image::copy(): bad index 6\n"},
        {[&] { return cube.copy(flat, -1); }, "Image::copy(): bad index -1\n"},
        {[&] { return array.copy(flat, 3); }, "Image::copy(): bad index 3\n"},
        {[&] { return cube.copy(cubes, 2); }, "Image::copy(): bad index 2\n"},
        {[&] { return flat.copy(array, 1 << 30); }, "Image::copy(): bad index 1073741824\n"},
    };
    for (const auto &refusal : refusals) {
        // Starting at -1 means that the 0 checked below can come only from the call itself.
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = refusal.run(); }), refusal.message);
        EXPECT_EQ(result, 0);
    }
    EXPECT_TRUE(sameBytes(cube, before));
}

// Channel c of pixel p, for images of 1-byte elements.
int byteAt(const Image &image, int64_t p, int c) {
    return image.data[p * image.getNumChannels() + c];
}

TEST(ImageCopyTest, ChannelCopiesGoThroughEachDetour) {
    Image alpha;
    alpha.create2D(5, 3, Image::IMAGE_FORMAT_RGBA8, 2);
    fillRandom(alpha, 1);
    Image red;
    red.create2D(5, 3, Image::IMAGE_FORMAT_R8, 2);
    // The destination channel comes first and the source channel second: channel 3 of alpha goes
    // into channel 0 of red. The sides are odd, so the second level is 2x1.
    ASSERT_EQ(red.copy(alpha, 0, 3), 1);
    for (int64_t p = 0; p < red.getNumPixels(); p++) ASSERT_EQ(byteAt(red, p, 0), byteAt(alpha, p, 3)) << p;

    // Another class: the source is converted to the destination's class first.
    Image wide;
    wide.create2D(5, 3, Image::IMAGE_FORMAT_RGBA16, 2);
    fillRandom(wide, 2);
    Image narrow;
    narrow.create2D(5, 3, Image::IMAGE_FORMAT_RGB8, 2);
    fillRandom(narrow, 3);
    // The reference is converted as a whole by the same public call, so both sides round alike. It
    // keeps four channels, which leaves the channel numbers of the source valid.
    Image expected(wide);
    ASSERT_EQ(expected.convertToFormat(Image::IMAGE_FORMAT_RGBA8), 1);
    // A snapshot from before the copy, used to show that channel 0 of the destination is left
    // alone.
    Image keep(narrow);
    ASSERT_EQ(narrow.copy(wide, 1, 2), 1);
    for (int64_t p = 0; p < narrow.getNumPixels(); p++) {
        ASSERT_EQ(byteAt(narrow, p, 1), byteAt(expected, p, 2)) << p;
        ASSERT_EQ(byteAt(narrow, p, 0), byteAt(keep, p, 0)) << p;
    }

    // A source with fewer levels gets a full chain first.
    Image single;
    single.create2D(5, 3, Image::IMAGE_FORMAT_RGBA8);
    fillRandom(single, 4);
    // The chain is built on a duplicate, so single keeps its one level and the copy has to build
    // the missing level itself.
    Image chained(single);
    ASSERT_EQ(chained.createMipmaps(), 1);
    ASSERT_EQ(red.copy(single, 0, 1), 1);
    for (int64_t p = 0; p < red.getNumPixels(); p++) ASSERT_EQ(byteAt(red, p, 0), byteAt(chained, p, 1)) << p;

    // A combined source is unpacked; a block destination is decoded, written
    // and encoded again.
    Image packed;
    packed.create2D(8, 4, Image::IMAGE_FORMAT_RGB8);
    fillRandom(packed, 5);
    // Packing drops low bits of each channel. The reference is unpacked from the same packed
    // image, so it carries the same loss.
    ASSERT_EQ(packed.combine(Image::IMAGE_FORMAT_RGB565), 1);
    Image blocks;
    blocks.create2D(8, 4, Image::IMAGE_FORMAT_RGBA8);
    fillRandom(blocks, 6);
    ASSERT_EQ(blocks.compress(Image::IMAGE_FORMAT_DXT5), 1);
    // Both duplicates are made before the copy, because blocks is rewritten by it. They then go
    // through the detour by hand, one public call at a time.
    Image byHand(blocks), unpacked(packed);
    ASSERT_EQ(byHand.decompress(), 1);
    ASSERT_EQ(unpacked.decombine(), 1);
    // DXT5 decodes to four bytes a pixel and RGB565 unpacks to three, hence the two strides. The
    // third source channel goes into alpha, matching the arguments 3 and 2 of the copy below.
    for (int64_t p = 0; p < byHand.getNumPixels(); p++) byHand.data[p * 4 + 3] = unpacked.data[p * 3 + 2];
    ASSERT_EQ(byHand.compress(Image::IMAGE_FORMAT_DXT5), 1);
    ASSERT_EQ(blocks.copy(packed, 3, 2), 1);
    EXPECT_TRUE(sameBytes(blocks, byHand));

    // A cube beside a 2D image of the same size: the walk stops where the
    // source ends.
    Image cube;
    cube.createCube(4, 4, Image::IMAGE_FORMAT_R8);
    Image flat;
    flat.create2D(4, 4, Image::IMAGE_FORMAT_R8);
    memset(flat.data, 7, flat.getSize());
    ASSERT_EQ(cube.copy(flat, 0, 0), 1);
    // The cube holds 6 * 16 = 96 bytes and the source 16. Face 0 becomes 7, and the other faces
    // keep the zeros they were created with.
    for (int64_t i = 0; i < cube.getSize(); i++) ASSERT_EQ(cube.data[i], i < 16 ? 7 : 0) << i;
}

TEST(ImageCopyTest, ChannelCopyRefusals) {
    Image rgba, r8, other, empty, undecodable;
    rgba.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    r8.create2D(4, 4, Image::IMAGE_FORMAT_R8);
    other.create2D(4, 2, Image::IMAGE_FORMAT_R8);
    empty.create2D(4, 4, Image::IMAGE_FORMAT_R8, 1, 1, 0);
    // A width of 6 is not a multiple of 4, so this image can be created but not decoded.
    undecodable.create2D(6, 4, Image::IMAGE_FORMAT_DXT1);
    Image source;
    source.create2D(6, 4, Image::IMAGE_FORMAT_RGB8);
    fillRandom(undecodable, 9);
    Image before(undecodable);
    // Channel 4 is one past the last of RGBA8, and channel 1 one past the only one of R8. In the
    // last row the source is fine and the destination's own decoding fails, so the message comes
    // from decompress() and the blocks must stay as they were.
    const struct {
        std::function<int()> run;
        const char *message;
    } refusals[] = {
        {[&] { return r8.copy(rgba, 0, 4); }, "Image::copy(): can't copy 4 channel in RGBA8 image\n"},
        {[&] { return r8.copy(rgba, 1, 0); }, "Image::copy(): can't copy 1 channel in R8 image\n"},
        {[&] { return r8.copy(rgba, -1, 0); }, "Image::copy(): can't copy -1 channel in R8 image\n"},
        {[&] { return r8.copy(other, 0, 0); }, "Image::copy(): can't copy channel in different dimension images\n"},
        {[&] { return r8.copy(empty, 0, 0); }, "Image::copy(): image is not loaded\n"},
        {[&] { return undecodable.copy(source, 0, 0); }, "Image::decompress(): can't decompress 6x4 image\n"},
    };
    for (const auto &refusal : refusals) {
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = refusal.run(); }), refusal.message);
        EXPECT_EQ(result, 0);
    }
    EXPECT_TRUE(sameBytes(undecodable, before));
    for (int64_t i = 0; i < r8.getSize(); i++) ASSERT_EQ(r8.data[i], 0);
}

// Where the rectangle lands, pixel by pixel: source (src_x + i, src_y + j)
// to destination (x + i, y + j) wherever both lie inside their images.
void referenceCopy(Image &destination, const Image &source, int x, int y, int sx, int sy, int w, int h) {
    // One pixel size serves both images, so callers must pass a source that already has the
    // destination's pixel size.
    const int p = destination.getPixelSize();
    for (int64_t dy = 0; dy < destination.height; dy++)
        for (int64_t dx = 0; dx < destination.width; dx++) {
            // The 64-bit arithmetic keeps extreme offsets from overflowing. With x = INT32_MIN,
            // column 0 gives i = 2147483648, which is simply beyond a width of 5.
            const int64_t i = dx - x, j = dy - y, fx = sx + i, fy = sy + j;
            // A negative width or height needs no case of its own: no i is both at least 0 and
            // below it, so nothing is copied.
            if (i < 0 || j < 0 || i >= w || j >= h || fx < 0 || fy < 0 || fx >= source.width || fy >= source.height)
                continue;
            memcpy(destination.data + (dy * destination.width + dx) * p, source.data + (fy * source.width + fx) * p,
                   p);
        }
}

TEST(ImageCopyTest, SafeRectanglesClipToBothImages) {
    Image source;
    source.create2D(16, 16, Image::IMAGE_FORMAT_RGB8);
    fillRandom(source, 1);
    // The documented case: columns 0..3 of rows 0..7 land in columns 4..7.
    Image destination;
    destination.create2D(8, 8, Image::IMAGE_FORMAT_RGB8);
    // The final 1 turns clipping on. Source columns -4..-1 do not exist, so destination columns
    // 0..3 stay zero and the copy starts at column 4.
    ASSERT_EQ(destination.copy(source, 0, 0, -4, 0, 16, 16, 1), 1);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(destination.data[(y * 8 + x) * 3 + c], x < 4 ? 0 : source.data[(y * 16 + x - 4) * 3 + c]);

    // Each row holds x, y, source x, source y, width and height. In the first, three columns and
    // two rows fall off the destination, so the copy starts at source (8, 8); the source ends
    // after 8 columns and the destination after 7 rows. Rows that start at column 9 of the
    // destination or column 17 of the source copy nothing.
    const int cases[][6] = {
        {-3, -2, 5, 6, 20, 20}, {3, 2, -5, -6, 9, 9}, {7, 7, 15, 15, 4, 4},  {9, 0, 0, 0, 4, 4},
        {0, 0, 17, 0, 4, 4},    {-20, 0, 0, 0, 30, 3}, {2, 3, 1, 1, -4, 5},  {INT32_MIN, 0, INT32_MAX, 0, 5, 5},
        {0, INT32_MAX, 0, INT32_MIN, INT32_MAX, INT32_MAX}, {1, 1, 1, 1, INT32_MIN, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " +
                     std::to_string(c[3]) + " " + std::to_string(c[4]) + " " + std::to_string(c[5]));
        Image clipped;
        clipped.create2D(9, 7, Image::IMAGE_FORMAT_RGB8);
        fillRandom(clipped, 2);
        Image expected(clipped);
        referenceCopy(expected, source, c[0], c[1], c[2], c[3], c[4], c[5]);
        // A rectangle clipped away to nothing is still a success, so 1 is expected for every row.
        ASSERT_EQ(clipped.copy(source, c[0], c[1], c[2], c[3], c[4], c[5], 1), 1);
        EXPECT_TRUE(sameBytes(clipped, expected));
    }
}

TEST(ImageCopyTest, RectanglesConvertAndMoveBlocks) {
    // Another format: the source is converted first.
    Image source;
    source.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    fillRandom(source, 3);
    Image converted(source);
    ASSERT_EQ(converted.convertToFormat(Image::IMAGE_FORMAT_RGBA16F), 1);
    Image halves, expected;
    halves.create2D(6, 5, Image::IMAGE_FORMAT_RGBA16F);
    expected.create2D(6, 5, Image::IMAGE_FORMAT_RGBA16F);
    // The rectangle fills columns 1..4 and rows 2..4 from source columns 3..6 and rows 4..6. It
    // fits both images, as it must when clipping is off.
    referenceCopy(expected, converted, 1, 2, 3, 4, 4, 3);
    ASSERT_EQ(halves.copy(source, 1, 2, 3, 4, 4, 3), 1);
    EXPECT_TRUE(sameBytes(halves, expected));

    // Block to block: whole blocks move; an RGBA8 source is encoded first.
    Image blocks;
    blocks.create2D(12, 8, Image::IMAGE_FORMAT_DXT5);
    fillRandom(blocks, 4);
    Image target;
    target.create2D(8, 12, Image::IMAGE_FORMAT_DXT5);
    // The source is 3x2 blocks and the target 2x3. Block column 2 of the source, both rows, moves
    // to block column 1 of the target, rows 1 and 2.
    ASSERT_EQ(target.copy(blocks, 4, 4, 8, 0, 4, 8), 1);
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 2; column++) {
            const unsigned char *block = target.data + (row * 2 + column) * 16;
            const bool copied = column == 1 && row >= 1;
            if (copied)
                EXPECT_EQ(memcmp(block, blocks.data + ((row - 1) * 3 + 2) * 16, 16), 0) << row << column;
            else
                for (int i = 0; i < 16; i++) ASSERT_EQ(block[i], 0) << row << column;
        }
    Image encoded(source);
    ASSERT_EQ(encoded.compress(Image::IMAGE_FORMAT_DXT5), 1);
    ASSERT_EQ(target.copy(source, 0, 0, 4, 4, 4, 4), 1);
    // Source pixel (4, 4) lies in block 3 of a 2x2 block image, so that block must land at the
    // start of the target.
    EXPECT_EQ(memcmp(target.data, encoded.data + 3 * 16, 16), 0);

    // Block rows are found by the row stride, so sides that are not
    // multiples of 4 and 3D levels place whole blocks too.
    Image ragged;
    ragged.create2D(8, 6, Image::IMAGE_FORMAT_DXT1);
    Image square;
    square.create3D(12, 8, 2, Image::IMAGE_FORMAT_DXT1);
    fillRandom(square, 5);
    // The rectangle ends exactly at the image's last row, 4 + 2 = 6, yet it is refused: the copied
    // height must be a multiple of 4 even at the edge.
    EXPECT_EQ(errorsOf([&] { ragged.copy(square, 4, 4, 8, 4, 4, 2); }), "Image::copy(): bad copy coordinates 4x2\n");
    ASSERT_EQ(ragged.copy(square, 4, 0, 8, 4, 4, 4), 1);
    // Source pixel (8, 4) is block 1 * 3 + 2 = 5 of the first slice. It lands in block 1 of
    // ragged, bytes 8..15 with 8 bytes a block; the loop below checks that all the rest stayed
    // zero.
    EXPECT_EQ(memcmp(ragged.data + 8, square.data + (1 * 3 + 2) * 8, 8), 0);
    for (int i = 0; i < ragged.getSize(); i++) {
        if (i < 8 || i >= 16) {
            ASSERT_EQ(ragged.data[i], 0) << i;
        }
    }

    Image dxt1;
    dxt1.create2D(8, 8, Image::IMAGE_FORMAT_DXT1);
    Image undecodable;
    undecodable.create2D(6, 4, Image::IMAGE_FORMAT_DXT1);
    Image plain;
    plain.create2D(8, 8, Image::IMAGE_FORMAT_RGB8);
    // With clipping on, source x = -2 moves the destination to column 2, and the alignment check
    // sees the moved value. An image that can't be decoded gives two lines, the decoder's and then
    // the copy's. In the last row the source x and the width are both INT32_MAX, so their sum must
    // not be formed in 32 bits.
    const struct {
        std::function<int()> run;
        const char *message;
    } refusals[] = {
        {[&] { return dxt1.copy(plain, 2, 0, 0, 0, 4, 4); }, "Image::copy(): bad destination coordinates 2x0\n"},
        {[&] { return dxt1.copy(plain, 0, 0, 4, 1, 4, 4); }, "Image::copy(): bad source coordinates 4x1\n"},
        {[&] { return dxt1.copy(plain, 0, 0, 0, 0, 4, 3); }, "Image::copy(): bad copy coordinates 4x3\n"},
        {[&] { return dxt1.copy(plain, 0, 0, -2, 0, 8, 4, 1); }, "Image::copy(): bad destination coordinates 2x0\n"},
        {[&] { return plain.copy(undecodable, 0, 0, 0, 0, 4, 4); },
         "Image::decompress(): can't decompress 6x4 image\nImage::copy(): can't copy DXT1 image into RGB8\n"},
        {[&] { return plain.copy(source, 5, 0, 0, 0, 4, 4); }, "Image::copy(): bad rectangle\n"},
        {[&] { return plain.copy(source, -1, 0, 0, 0, 4, 4); }, "Image::copy(): bad rectangle\n"},
        {[&] { return plain.copy(source, 0, 0, 0, 0, -1, 4); }, "Image::copy(): bad rectangle\n"},
        {[&] { return plain.copy(source, 0, 0, INT32_MAX, 0, INT32_MAX, 1); }, "Image::copy(): bad rectangle\n"},
    };
    for (const auto &refusal : refusals) {
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = refusal.run(); }), refusal.message);
        EXPECT_EQ(result, 0);
    }
    for (int64_t i = 0; i < plain.getSize(); i++) ASSERT_EQ(plain.data[i], 0);
    for (int64_t i = 0; i < dxt1.getSize(); i++) ASSERT_EQ(dxt1.data[i], 0);
}

TEST(ImageCopyTest, CopyFastMovesRowsAndRefusesWhatDoesNotFit) {
    Image source;
    source.create2D(6, 5, Image::IMAGE_FORMAT_RG8);
    fillRandom(source, 7);
    Image destination, expected;
    // Only the pixel size has to agree: RG8 and R16 both take two bytes, and the bytes move
    // without conversion.
    destination.create2D(4, 4, Image::IMAGE_FORMAT_R16);  // same pixel size, another format
    expected.create2D(4, 4, Image::IMAGE_FORMAT_R16);
    referenceCopy(expected, source, 1, 0, 2, 1, 3, 4);
    ASSERT_EQ(destination.copyFast(source, 1, 0, 2, 1, 3, 4), 1);
    EXPECT_EQ(memcmp(destination.data, expected.data, expected.getSize()), 0);

    Image rgba, dxt, empty;
    rgba.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    dxt.create2D(4, 4, Image::IMAGE_FORMAT_DXT1);
    empty.create2D(4, 4, Image::IMAGE_FORMAT_R16, 1, 1, 0);
    // The first two rows reach one column past a side: 2 + 3 = 5 of 4 and 4 + 3 = 7 of 6.
    // UINT64_MAX + 2 wraps round to 1, so a check on the plain sum would accept it. The others
    // fail on pixel size, a block format and an image without data.
    const std::function<int()> refusals[] = {
        [&] { return destination.copyFast(source, 2, 0, 0, 0, 3, 1); },
        [&] { return destination.copyFast(source, 0, 0, 4, 0, 3, 1); },
        [&] { return destination.copyFast(source, 0, 0, 0, 0, 1, UINT64_MAX); },
        [&] { return destination.copyFast(source, UINT64_MAX, 0, 0, 0, 2, 1); },
        [&] { return destination.copyFast(rgba, 0, 0, 0, 0, 1, 1); },
        [&] { return dxt.copyFast(dxt, 0, 0, 0, 0, 1, 1); },
        [&] { return destination.copyFast(empty, 0, 0, 0, 0, 1, 1); },
    };
    // Taken after the successful copy, so the destination holds real bytes that a refused call
    // could damage.
    Image before(destination);
    for (const auto &refusal : refusals) {
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = refusal(); }), "Image::copyFast(): bad rectangle\n");
        EXPECT_EQ(result, 0);
    }
    EXPECT_TRUE(sameBytes(destination, before));
}

}  // namespace

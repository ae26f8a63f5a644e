// Quarter turns of 2D images and axis cycles of cube maps, checked against
// Pillow's transposes (with the mirrors) and by their cycles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "image/Image.h"
#include "ImageTestSupport.h"

namespace fs = std::filesystem;

namespace {

using ImageTest::errorsOf;
using ImageTest::fillRandom;

// Turns images and compares the bytes with references from three sources: files written by a
// Python script that uses Pillow, small tables worked out by hand, and the image itself after a
// full cycle. bytesAsText carries the pixels for both the script's input file and the comparisons;
// its explicit length keeps zero bytes. 2D images turn in quarters with a period of four, while
// cube maps step through their axes with a period of three. In both, a real step leaves only level
// 0, and a full cycle changes nothing.
std::string bytesAsText(const Image &image) {
    return std::string(reinterpret_cast<const char *>(image.data), static_cast<size_t>(image.getSize()));
}

// rotate(1), rotate(-1), rotate(2), flipX and flipY of random images equal
// Pillow's ROTATE_270, ROTATE_90, ROTATE_180, FLIP_LEFT_RIGHT and
// FLIP_TOP_BOTTOM of the same bytes.
TEST(ImageRotateTest, TurnsAndMirrorsEqualPillowsTransposes) {
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import PIL'"), 0) << "python3-pil: tools/setup.sh installs it";
    char pattern[] = "/tmp/orvanel-rotate-XXXXXX";
    // mkdtemp writes the final name into its argument, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    struct Case {
        int format;
        const char *mode;
    };
    const Case cases[] = {{Image::IMAGE_FORMAT_R8, "L"}, {Image::IMAGE_FORMAT_RGB8, "RGB"},
                          {Image::IMAGE_FORMAT_RGBA8, "RGBA"}};
    struct Operation {
        // Also the suffix of the file in which the script leaves this transpose: out.rotate_270
        // and so on.
        const char *transpose;
        std::function<int(Image &)> run;
    };
    // Pillow counts its angles counterclockwise, so the clockwise rotate(1) pairs with rotate_270
    // and rotate(-1) with rotate_90.
    const Operation operations[] = {
        {"rotate_270", [](Image &image) { return image.rotate(1); }},
        {"rotate_90", [](Image &image) { return image.rotate(-1); }},
        {"rotate_180", [](Image &image) { return image.rotate(2); }},
        {"flip_left_right", [](Image &image) { return image.flipX(); }},
        {"flip_top_bottom", [](Image &image) { return image.flipY(); }},
    };
    unsigned seed = 1;
    for (const Case &c : cases) {
        // Sides that differ expose swapped width and height; 64 x 65 is just off square and 1 x 9
        // is a single column.
        for (auto [w, h] : {std::pair{37, 23}, std::pair{64, 65}, std::pair{1, 9}}) {
            SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(w) + "x" + std::to_string(h));
            Image source;
            source.create2D(w, h, c.format);
            fillRandom(source, seed++);
            // The temporary stream is closed at the end of this statement, so the bytes are on
            // disk before the script reads them.
            std::ofstream(dir + "/in", std::ios::binary) << bytesAsText(source);
            // ORVANEL_TEST_DATA must be set, since a std::string can't be built from a null
            // pointer.
            std::string command = "/usr/bin/python3 " + std::string(getenv("ORVANEL_TEST_DATA")) +
                                  "/image/transpose_reference.py " + c.mode + " " + std::to_string(w) + " " +
                                  std::to_string(h) + " " + dir + "/in " + dir + "/out";
            ASSERT_EQ(std::system(command.c_str()), 0);
            for (const Operation &operation : operations) {
                // Each operation starts from a fresh copy, because the turns and mirrors work in
                // place.
                Image image(source);
                ASSERT_EQ(operation.run(image), 1) << operation.transpose;
                std::ifstream in(dir + "/out." + operation.transpose, std::ios::binary);
                // A file that is missing reads as an empty string and fails the comparison.
                std::string theirs((std::istreambuf_iterator<char>(in)), {});
                // EXPECT_TRUE around == keeps a failure from printing both images as binary text.
                EXPECT_TRUE(bytesAsText(image) == theirs) << operation.transpose;
            }
        }
    }
    fs::remove_all(dir);
}

TEST(ImageRotateTest, TurnCountsAndMipLevels) {
    Image source;
    source.create2D(3, 2, Image::IMAGE_FORMAT_R8, 2);
    // Fills level 0 only; the 1 x 1 level behind it plays no part in the byte check.
    memcpy(source.data, "\x01\x02\x03\x04\x05\x06", 6);
    struct Case {
        // Only the count modulo 4 matters, also below zero: 5, -3 and -7 equal one clockwise turn
        // (-7 + 8 = 1), and -2 equals 2.
        int turns;
        const char *bytes;  // level 0 afterwards
        // Any real turn leaves one level, even the half turn that keeps the width at 3. Multiples
        // of 4 leave the image alone, with both its levels.
        int width, mipmaps;
    };
    // 1 2 3      cw: 4 1    ccw: 3 6
    // 4 5 6          5 2         2 5
    //                6 3         1 4
    const Case cases[] = {
        {1, "\x04\x01\x05\x02\x06\x03", 2, 1},  {-1, "\x03\x06\x02\x05\x01\x04", 2, 1},
        {5, "\x04\x01\x05\x02\x06\x03", 2, 1},  {-3, "\x04\x01\x05\x02\x06\x03", 2, 1},
        {2, "\x06\x05\x04\x03\x02\x01", 3, 1},  {-2, "\x06\x05\x04\x03\x02\x01", 3, 1},
        {-7, "\x04\x01\x05\x02\x06\x03", 2, 1}, {4, "\x01\x02\x03\x04\x05\x06", 3, 2},
        {-4, "\x01\x02\x03\x04\x05\x06", 3, 2}, {0, "\x01\x02\x03\x04\x05\x06", 3, 2},
    };
    for (const Case &c : cases) {
        Image image(source);
        ASSERT_EQ(image.rotate(c.turns), 1) << c.turns;
        EXPECT_EQ(image.width, c.width) << c.turns;
        // Together with the width this fixes the height: 2 x 3 after a quarter turn, 3 x 2
        // otherwise.
        EXPECT_EQ(image.width * image.height, 6) << c.turns;
        EXPECT_EQ(image.mipmaps, c.mipmaps) << c.turns;
        EXPECT_EQ(memcmp(image.data, c.bytes, 6), 0) << c.turns;
    }
}

TEST(ImageRotateTest, CubeAxisCycles) {
    // Pixels of 4, 4 and 12 bytes. The random floats may be NaN, so the results are compared as
    // bytes.
    for (int format : {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RG16F, Image::IMAGE_FORMAT_RGB32F}) {
        SCOPED_TRACE(Image::getFormatName(format));
        Image cube;
        cube.createCube(5, 5, format);
        fillRandom(cube, static_cast<unsigned>(format));
        const std::string original = bytesAsText(cube);
        Image three(cube);
        ASSERT_EQ(three.rotate(3), 1);
        EXPECT_TRUE(bytesAsText(three) == original) << "rotate(3) is no step";
        Image back(cube);
        ASSERT_EQ(back.rotate(1), 1);
        // Guards the next check: a rotate that did nothing would also pass the round trip.
        EXPECT_FALSE(bytesAsText(back) == original);
        ASSERT_EQ(back.rotate(-1), 1);
        EXPECT_TRUE(bytesAsText(back) == original) << "rotate(1) then rotate(-1)";
        Image cycle(cube);
        for (int i = 0; i < 3; i++) ASSERT_EQ(cycle.rotate(-1), 1);
        EXPECT_TRUE(bytesAsText(cycle) == original) << "three ccw steps";
    }
    // Faces are read from level 0 of chains that still hold mips; the step drops them.
    Image mipped;
    mipped.createCube(4, 4, Image::IMAGE_FORMAT_R8, 3);
    fillRandom(mipped, 7);
    Image level0;
    level0.createCube(4, 4, Image::IMAGE_FORMAT_R8);
    // 16 bytes are one 4 x 4 face of R8. The faces are copied one by one because the source chain
    // also holds levels 1 and 2.
    for (int face = 0; face < 6; face++) memcpy(level0.getFaceMipData(face, 0), mipped.getFaceMipData(face, 0), 16);
    ASSERT_EQ(mipped.rotate(1), 1);
    ASSERT_EQ(level0.rotate(1), 1);
    EXPECT_EQ(mipped.mipmaps, 1);
    // Equal only if the step took its pixels from level 0 of each face and not from the smaller
    // levels.
    EXPECT_TRUE(bytesAsText(mipped) == bytesAsText(level0));
}

TEST(ImageRotateTest, BlockDetourAndRefusals) {
    // A DXT5 image turns through its pixels and is encoded again.
    Image blocks;
    blocks.create2D(8, 4, Image::IMAGE_FORMAT_RGBA8);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) memset(blocks.data + (y * 8 + x) * 4, x < 4 ? 0 : 255, 4);
    ASSERT_EQ(blocks.compress(Image::IMAGE_FORMAT_DXT5), 1);
    ASSERT_EQ(blocks.rotate(1), 1);
    EXPECT_EQ(blocks.format, Image::IMAGE_FORMAT_DXT5);
    EXPECT_EQ(blocks.width, 4);
    EXPECT_EQ(blocks.height, 8);
    ASSERT_EQ(blocks.decompress(), 1);
    // A clockwise turn makes the left columns the top rows: x = 0..3 held 0, so rows 0..3 do now.
    // A row is 4 pixels of 4 bytes, hence y * 16 for its first pixel.
    for (int y = 0; y < 8; y++) EXPECT_EQ(blocks.data[y * 16], y < 4 ? 0 : 255) << y;

    Image volume;
    volume.create3D(2, 2, 2, Image::IMAGE_FORMAT_R8);
    Image array;
    array.create2DArray(2, 2, 2, Image::IMAGE_FORMAT_RGB565);
    Image odd;
    // A width of 6 is not whole blocks, so the decoding step refuses and its message is the only
    // one.
    odd.create2D(6, 4, Image::IMAGE_FORMAT_DXT1);
    Image empty;
    empty.create2D(2, 2, Image::IMAGE_FORMAT_R8, 1, 1, 0);
    struct Refusal {
        std::function<int()> run;
        const char *message;
    };
    const Refusal refusals[] = {
        {[&] { return volume.rotate(1); }, "Image::rotate(): can't rotate 3D image\n"},
        {[&] { return array.rotate(-1); }, "Image::rotate(): can't rotate 2D_Array image\n"},
        {[&] { return odd.rotate(1); }, "Image::decompress(): can't decompress 6x4 image\n"},
        {[&] { return empty.rotate(1); }, "Image::rotate(): image is not loaded\n"},
    };
    for (const Refusal &refusal : refusals) {
        int result = -1;
        EXPECT_EQ(errorsOf([&] { result = refusal.run(); }), refusal.message);
        EXPECT_EQ(result, 0) << refusal.message;
    }
    EXPECT_EQ(array.format, Image::IMAGE_FORMAT_RGB565);  // packed back after the refusal
    // A count with nothing to turn succeeds before the type is looked at, even on the volume that
    // rotate(1) refuses.
    EXPECT_EQ(volume.rotate(0), 1);
}

}  // namespace

// TGA files: fixtures built byte by byte for every image type and depth,
// the writer's bytes, round trips, refusals and damaged files, and files
// checked against ImageMagick and Pillow in both directions.
#include "ImageFileTestSupport.h"
#include "image/files/ImageLoaderTGA.h"

namespace {

// One TGA file as the test writes it.
struct Tga {
    // The tables fill this struct by position, so the order of the fields matters and new ones
    // belong at the end with a default.
    int type;
    int width;
    int height;
    int depth;
    // Bit 0x20 puts the first stored row at the top; without it the rows run from the bottom up.
    // The low four bits count alpha bits, as in 0x28.
    int descriptor = 0x20;
    Bytes id = {};
    int mapFirst = 0;
    // 0 means no map, which also clears the header's map flag and length. Other values must be at
    // least 8, as bytes() divides by the entry size in whole bytes.
    int mapBits = 0;
    Bytes map = {};
    Bytes pixels = {};  // after the map, as stored

    Bytes bytes() const {
        // The entry count follows from the bytes given: 6 bytes at 24 bits are 2 entries. A
        // partial last entry is written but not counted.
        int mapLength = mapBits ? int(map.size() / size_t(mapBits / 8)) : 0;
        // The 18-byte header, with 16-bit values low byte first. The ID length is a single byte,
        // so an ID can have at most 255 bytes.
        Bytes out = {uint8_t(id.size()),
                     uint8_t(mapBits ? 1 : 0),
                     uint8_t(type),
                     uint8_t(mapFirst),
                     uint8_t(mapFirst >> 8),
                     uint8_t(mapLength),
                     uint8_t(mapLength >> 8),
                     uint8_t(mapBits),
                     0,
                     0,
                     0,
                     0,
                     uint8_t(width),
                     uint8_t(width >> 8),
                     uint8_t(height),
                     uint8_t(height >> 8),
                     uint8_t(depth),
                     uint8_t(descriptor)};
        // The ID field comes right after the header, then the map, then the pixels; a reader finds
        // the pixels only by adding up the sizes before them.
        out.insert(out.end(), id.begin(), id.end());
        out.insert(out.end(), map.begin(), map.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

struct FixtureCase {
    const char *what;
    Tga file;
    int format;
    Bytes expected;  // level 0, rows from the top
};

// Colours are stored blue first, so the bytes 3, 2, 1 become 1, 2, 3. In 16-bit words each colour
// has 5 bits widened to 8: 0x7C00 is full red, and 0x4210 has 16 in all three, which gives 132. A
// run-length byte from 0x80 up repeats the next pixel n - 127 times, so 0x83 gives four; below
// 0x80 it announces n + 1 literal pixels. An index past the map's entries gives zeros, including
// zero alpha with a 32-bit map.
const FixtureCase fixtureCases[] = {
    {"24-bit top-down",
     {2, 2, 1, 24, 0x20, {}, 0, 0, {}, {3, 2, 1, 6, 5, 4}},
     Image::IMAGE_FORMAT_RGB8,
     {1, 2, 3, 4, 5, 6}},
    {"32-bit bottom-up",
     {2, 1, 2, 32, 0x08, {}, 0, 0, {}, {3, 2, 1, 9, 7, 6, 5, 8}},
     Image::IMAGE_FORMAT_RGBA8,
     {5, 6, 7, 8, 1, 2, 3, 9}},
    {"16-bit words, top bit dropped",
     {2, 5, 1, 16, 0x20, {}, 0, 0, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x00, 0x80, 0x10, 0x42}},
     Image::IMAGE_FORMAT_RGB8,
     {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 132, 132, 132}},
    {"15-bit as 16",
     {2, 2, 1, 15, 0x20, {}, 0, 0, {}, {0x00, 0x7C, 0x01, 0x00}},
     Image::IMAGE_FORMAT_RGB8,
     {255, 0, 0, 0, 0, 8}},
    {"8-bit grey with an ID field",
     {3, 3, 1, 8, 0x20, {'a', 'b', 'c'}, 0, 0, {}, {10, 20, 30}},
     Image::IMAGE_FORMAT_R8,
     {10, 20, 30}},
    {"16-bit grey is grey and alpha",
     {3, 1, 2, 16, 0x00, {}, 0, 0, {}, {1, 2, 3, 4}},
     Image::IMAGE_FORMAT_RG8,
     {3, 4, 1, 2}},
    {"24-bit map, first index ignored, index past the map",
     {1, 3, 1, 8, 0x20, {}, 5, 24, {10, 20, 30, 40, 50, 60}, {1, 0, 2}},
     Image::IMAGE_FORMAT_RGB8,
     {60, 50, 40, 30, 20, 10, 0, 0, 0}},
    {"16-bit map",
     {1, 2, 1, 8, 0x20, {}, 0, 16, {0x00, 0x7C, 0x1F, 0x00}, {1, 0}},
     Image::IMAGE_FORMAT_RGB8,
     {0, 0, 255, 255, 0, 0}},
    {"32-bit map",
     {1, 2, 1, 8, 0x20, {}, 0, 32, {10, 20, 30, 40}, {0, 1}},
     Image::IMAGE_FORMAT_RGBA8,
     {30, 20, 10, 40, 0, 0, 0, 0}},
    {"run-length repeat and literal packets",
     {10, 7, 1, 24, 0x20, {}, 0, 0, {}, {0x83, 3, 2, 1, 0x02, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
     Image::IMAGE_FORMAT_RGB8,
     {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"run-length map",
     {9, 4, 1, 8, 0x20, {}, 0, 24, {1, 2, 3, 4, 5, 6}, {0x82, 1, 0x00, 0}},
     Image::IMAGE_FORMAT_RGB8,
     {6, 5, 4, 6, 5, 4, 6, 5, 4, 3, 2, 1}},
    {"run-length grey bottom-up",
     {11, 2, 2, 16, 0x00, {}, 0, 0, {}, {0x81, 1, 2, 0x01, 3, 4, 5, 6}},
     Image::IMAGE_FORMAT_RG8,
     {3, 4, 5, 6, 1, 2, 1, 2}},
    {"run-length 16-bit",
     {10, 3, 1, 16, 0x20, {}, 0, 0, {}, {0x82, 0xE0, 0x03}},
     Image::IMAGE_FORMAT_RGB8,
     {0, 255, 0, 0, 255, 0, 0, 255, 0}},
    {"a run past the image is clipped",
     {10, 2, 1, 8 * 3, 0x20, {}, 0, 0, {}, {0xFF, 1, 2, 3}},
     Image::IMAGE_FORMAT_RGB8,
     {3, 2, 1, 3, 2, 1}},
};

class TgaFileTest : public ImageFileTest {
protected:
    // Returns the full path, which the expected messages need too. Calls with the default name
    // overwrite one another's file.
    std::string write(const Tga &tga, const char *file = "in.tga") {
        std::string name = path(file);
        writeBytes(name, tga.bytes());
        return name;
    }
    // Copies a tool's output byte for byte; the number of channels depends on the command and
    // isn't checked here.
    static Bytes rgbaOf(const std::string &tool) { return Bytes(tool.begin(), tool.end()); }
};

// The whole image is compared, so the row order, the colour order and the widening of each fixture
// are checked at once.
TEST_F(TgaFileTest, EveryTypeAndDepthLoadsItsPixels) {
    for (const FixtureCase &c : fixtureCases) {
        SCOPED_TRACE(c.what);
        std::string name = write(c.file);
        Image image;
        ASSERT_EQ(ImageLoaderTGA::load(image, name.c_str()), 1);
        EXPECT_EQ(image.getType(), Image::IMAGE_2D);
        EXPECT_EQ(image.getFormat(), c.format);
        EXPECT_EQ(image.getWidth(), c.file.width);
        EXPECT_EQ(image.getHeight(), c.file.height);
        EXPECT_EQ(level0(image), c.expected);

        // info gets a new image, since the loaded one would already have the right format and
        // width.
        Image shape;
        ASSERT_EQ(ImageLoaderTGA::info(shape, name.c_str()), 1);
        EXPECT_EQ(shape.getFormat(), c.format);
        EXPECT_EQ(shape.getWidth(), c.file.width);
        EXPECT_FALSE(shape.isLoaded());
    }
}

TEST_F(TgaFileTest, WriterBytesForTheFourFormats) {
    struct Case {
        int format;
        int type;
        int depth;
        int descriptor;
        Bytes pixels;  // one pixel as stored in the image
        Bytes stored;  // as written
    } cases[] = {
        {Image::IMAGE_FORMAT_R8, 3, 8, 0x20, {7}, {7}},
        {Image::IMAGE_FORMAT_RG8, 3, 16, 0x20, {7, 8}, {7, 8}},
        {Image::IMAGE_FORMAT_RGB8, 2, 24, 0x20, {1, 2, 3}, {3, 2, 1}},
        {Image::IMAGE_FORMAT_RGBA8, 2, 32, 0x28, {1, 2, 3, 4}, {3, 2, 1, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Image::getFormatName(c.format));
        Image image;
        // A width of 258 is 0x0102, so both header bytes are non-zero and a swapped or lost one
        // shows. The three mipmap levels must not reach the file.
        ASSERT_TRUE(image.create2D(258, 2, c.format, 3));
        fillPattern(image, 1);
        // Must follow fillPattern, which would overwrite the known first pixel.
        memcpy(image.data, c.pixels.data(), c.pixels.size());
        std::string name = path("out.tga");
        ASSERT_EQ(ImageLoaderTGA::save(image, name.c_str()), 1);
        Bytes file = readBytes(name);
        // The bytes 2, 1 are the width 258 and 2, 0 the height, low byte first.
        Bytes header = {
            0, 0, uint8_t(c.type), 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 0, uint8_t(c.depth), uint8_t(c.descriptor)};
        // Just the header and raw pixels, with no footer: for RGB8 that is 18 + 258 * 2 * 3 = 1566
        // bytes.
        ASSERT_EQ(file.size(), 18 + size_t(image.getSize(0)));
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 18), header);
        // The first stored pixel is the image's first because the file is top-down, so one pixel
        // is enough to see the colour order.
        EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 18 + long(c.stored.size())), c.stored);

        Image back;
        ASSERT_EQ(ImageLoaderTGA::load(back, name.c_str()), 1);
        EXPECT_EQ(back.getFormat(), c.format);
        EXPECT_EQ(back.getNumMipmaps(), 1);
        EXPECT_EQ(level0(back), level0(image));
    }
}

TEST_F(TgaFileTest, WriterRefusals) {
    // A volume, whose RGB8 format would be accepted in 2D, so only the type can be the reason for
    // the refusal.
    Image cube;
    ASSERT_TRUE(cube.create3D(2, 2, 2, Image::IMAGE_FORMAT_RGB8));
    std::string errors;
    int result;
    CAPTURE_ERRORS(ImageLoaderTGA::save(cube, path("cube.tga").c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderTGA::save(): bad image type 3D\n");
    EXPECT_FALSE(std::filesystem::exists(path("cube.tga")));

    Image wide;
    ASSERT_TRUE(wide.create2D(2, 2, Image::IMAGE_FORMAT_RGB16));
    std::string name = path("wide.tga");
    CAPTURE_ERRORS(ImageLoaderTGA::save(wide, name.c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderTGA::save(): can't save RGB16 format into the \"" + name + "\" file\n");
    EXPECT_FALSE(std::filesystem::exists(name));

    // Sides beyond the header's 16 bits would be stored cut: no file.
    Image wideRow;
    // 65536 is the smallest width that doesn't fit: its low 16 bits are 0, which the loader would
    // refuse as a bad size.
    ASSERT_TRUE(wideRow.create2D(65536, 1, Image::IMAGE_FORMAT_R8));
    CAPTURE_ERRORS(ImageLoaderTGA::save(wideRow, path("long.tga").c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderTGA::save(): bad image size 65536x1\n");
    EXPECT_FALSE(std::filesystem::exists(path("long.tga")));

    // The format is looked at before anything is created.
    CAPTURE_ERRORS(ImageLoaderTGA::save(wide, "/nonexistent/dir/x.tga"), result, errors);
    EXPECT_EQ(errors, "ImageLoaderTGA::save(): can't save RGB16 format into the \"/nonexistent/dir/x.tga\" file\n");
    // With a format the writer takes, the same path now gets as far as creating the file and fails
    // there.
    Image bytes;
    ASSERT_TRUE(bytes.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8));
    CAPTURE_ERRORS(ImageLoaderTGA::save(bytes, "/nonexistent/dir/x.tga"), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderTGA::save(): can't create \"/nonexistent/dir/x.tga\" file\n");
}

TEST_F(TgaFileTest, BadHeadersAreRefusedBeforeAnyBlock) {
    // Rows that give only four values keep the defaults for the rest and have no pixels. The last
    // two rows have valid headers but too little data: 4000x4000 at 32 bits needs 64000000 bytes
    // and has 4, and a single packet of 128 pixels can't fill 1000000. Both are refused before the
    // image gets its shape.
    struct Case {
        const char *what;
        Tga file;
        std::string message;  // with %s for the name
    } cases[] = {
        {"no image data", {0, 1, 1, 8}, "ImageLoaderTGA::read_header(): unsupported type 0 in \"%s\" file\n"},
        {"type 4", {4, 1, 1, 8}, "ImageLoaderTGA::read_header(): unsupported type 4 in \"%s\" file\n"},
        {"map entries of 8 bits",
         {1, 1, 1, 8, 0x20, {}, 0, 8, {0}, {0}},
         "ImageLoaderTGA::read_header(): unsupported colormap size 8 in \"%s\" file\n"},
        {"map indices of 16 bits",
         {1, 1, 1, 16, 0x20, {}, 0, 24, {0, 0, 0}, {0, 0}},
         "ImageLoaderTGA::read_header(): unsupported pixel size 16 in \"%s\" file\n"},
        {"true colour of 8 bits",
         {2, 1, 1, 8, 0x20, {}, 0, 0, {}, {0}},
         "ImageLoaderTGA::read_header(): unsupported pixel size 8 in \"%s\" file\n"},
        {"grey of 24 bits",
         {3, 1, 1, 24, 0x20, {}, 0, 0, {}, {0, 0, 0}},
         "ImageLoaderTGA::read_header(): unsupported pixel size 24 in \"%s\" file\n"},
        {"zero width", {2, 0, 3, 24}, "ImageLoaderTGA::read_header(): bad size 0x3 in \"%s\" file\n"},
        {"pixels beyond the file",
         {2, 4000, 4000, 32, 0x20, {}, 0, 0, {}, {1, 2, 3, 4}},
         "ImageLoaderTGA::load(): unexpected end of \"%s\" file\n"},
        {"run-length packets can't cover the image",
         {10, 1000, 1000, 24, 0x20, {}, 0, 0, {}, {0xFF, 1, 2, 3}},
         "ImageLoaderTGA::load(): unexpected end of \"%s\" file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = write(c.file);
        Image image;
        std::string errors;
        int result;
        CAPTURE_ERRORS(ImageLoaderTGA::load(image, name.c_str()), result, errors);
        EXPECT_EQ(result, 0);
        std::string expected = c.message;
        // Replaces the two characters of the first %s, so each message must contain one; without
        // it find returns npos and replace throws.
        expected.replace(expected.find("%s"), 2, name);
        EXPECT_EQ(errors, expected);
        EXPECT_FALSE(image.isLoaded());
        EXPECT_EQ(image.getWidth(), 1);  // still the cleared image
    }
}

TEST_F(TgaFileTest, TruncatedFilesFailWithShapeAndNoPixels) {
    // Four pixels of three bytes, all 9. The test drops the last byte.
    Tga raw{2, 2, 2, 24, 0x20, {}, 0, 0, {}, Bytes(12, 9)};
    // The first packet gives one pixel and the second promises three, which need 9 bytes, but only
    // 6 follow.
    Tga rle{10, 4, 1, 24, 0x20, {}, 0, 0, {}, {0x00, 1, 2, 3, 0x02, 1, 2, 3, 4, 5, 6}};  // last literal cut
    // The map takes bytes 18 to 23, so the cut at 20 leaves two of its six bytes.
    Tga mapped{1, 2, 1, 8, 0x20, {}, 0, 24, {1, 2, 3, 4, 5, 6}, {0, 1}};
    // Kept in variables because begin() and end() must belong to the same vector, and each call of
    // bytes() returns a new one.
    const Bytes rawBytes = raw.bytes(), mappedBytes = mapped.bytes();
    struct Case {
        const char *what;
        Bytes bytes;
        // Missing raw pixels and a short map show from the sizes alone, before the image is
        // created. A short packet is found only while decoding, when the image already has its
        // shape.
        bool shaped;
    } cases[] = {
        {"header", Bytes(rawBytes.begin(), rawBytes.begin() + 10), false},
        {"raw pixels", Bytes(rawBytes.begin(), rawBytes.end() - 1), false},
        {"run-length packet", rle.bytes(), true},
        {"colour map", Bytes(mappedBytes.begin(), mappedBytes.begin() + 20), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = path("cut.tga");
        writeBytes(name, c.bytes);
        Image image;
        std::string errors;
        int result;
        CAPTURE_ERRORS(ImageLoaderTGA::load(image, name.c_str()), result, errors);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors, "ImageLoaderTGA::load(): unexpected end of \"" + name + "\" file\n");
        EXPECT_FALSE(image.isLoaded());
        // 4 is the width of the run-length file, the one shaped row; 1 is the width of a cleared
        // image.
        EXPECT_EQ(image.getWidth(), c.shaped ? 4 : 1);
    }
    std::string errors;
    int result;
    Image image;
    // info opens the file itself, so the message carries its name and not load's.
    CAPTURE_ERRORS(ImageLoaderTGA::info(image, (dir + "/none.tga").c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderTGA::info(): can't open \"" + dir + "/none.tga\" file\n");
}

// Files we write open in ImageMagick and Pillow with our shape and pixels.
// ImageMagick 6 reads 16-bit grey files as something else than grey and
// alpha, so for RG8 it checks only the shape.
TEST_F(TgaFileTest, OurFilesOpenInImageMagickAndPillow) {
    // The three arrays are read with the same index and must keep the same order. A null map skips
    // ImageMagick's pixel comparison for RG8.
    const int formats[] = {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_RG8, Image::IMAGE_FORMAT_RGB8,
                           Image::IMAGE_FORMAT_RGBA8};
    const char *pilModes[] = {"L", "LA", "RGB", "RGBA"};
    const char *magickMaps[] = {"gray", nullptr, "rgb", "rgba"};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(Image::getFormatName(formats[i]));
        Image image;
        ASSERT_TRUE(image.create2D(5, 3, formats[i]));
        fillPattern(image, uint32_t(i + 7));
        std::string name = path("ours.tga");
        ASSERT_EQ(ImageLoaderTGA::save(image, name.c_str()), 1);

        EXPECT_EQ(runOk("/usr/bin/identify -format '%w %h' " + name), "5 3");
        // The script puts the width and height in front of the pixels as one byte each, which
        // works only for sides up to 255. Converting to the matching mode gives the samples in our
        // channel order.
        Bytes pil = rgbaOf(runOk("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open('" + name +
                                 "'); sys.stdout.buffer.write(bytes([im.size[0], im.size[1]]) + im.convert('" +
                                 pilModes[i] + "').tobytes())\""));
        Bytes ours = level0(image);
        // Fatal, because the two size bytes are read by index right after it.
        ASSERT_EQ(pil.size(), 2 + ours.size());
        EXPECT_EQ(pil[0], 5);
        EXPECT_EQ(pil[1], 3);
        EXPECT_EQ(Bytes(pil.begin() + 2, pil.end()), ours);
        if (magickMaps[i]) {
            EXPECT_EQ(rgbaOf(runOk("/usr/bin/convert " + name + " -depth 8 " + magickMaps[i] + ":-")), ours);
        }
    }
}

// Files ImageMagick and Pillow write, raw and run-length, top-down and
// bottom-up, load with their pixels.
TEST_F(TgaFileTest, TheirFilesLoadWithTheirPixels) {
    Bytes samples;
    // The first 30 values are ten equal pixels, so the run goes on from the 7-pixel first row into
    // the second. From i = 30 on the values climb by 5 and neighbouring pixels differ, which
    // leaves nothing to repeat.
    for (int i = 0; i < 7 * 5 * 3; i++) samples.push_back(uint8_t(i < 30 ? 200 : i * 5 + 1));  // runs and literals
    writePnm(path("in.ppm"), 7, 5, 3, samples);
    const std::string in = path("in.ppm");
    // Pillow's orientation of -1 stores the rows from the bottom up and 1 from the top down;
    // ImageMagick's files are asked for top-down.
    const std::string commands[] = {
        "/usr/bin/convert " + in + " -orient TopLeft " + path("m_raw.tga"),
        "/usr/bin/convert " + in + " -orient TopLeft -compress RLE " + path("m_rle.tga"),
        "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + in + "').save('" + path("p_raw.tga") +
            "', orientation=-1)\"",
        "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + in + "').save('" + path("p_rle.tga") +
            "', rle=True, orientation=-1)\"",
        "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + in + "').save('" + path("p_rle_top.tga") +
            "', rle=True, orientation=1)\"",
    };
    // These arrays go with the commands by index: the file written, its expected origin bit and
    // its image type, 2 for raw and 10 for run-length.
    const char *files[] = {"m_raw.tga", "m_rle.tga", "p_raw.tga", "p_rle.tga", "p_rle_top.tga"};
    const int descriptors[] = {0x20, 0x20, 0x00, 0x00, 0x20};
    const int types[] = {2, 10, 2, 10, 10};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(files[i]);
        runOk(commands[i]);
        Bytes file = readBytes(path(files[i]));
        // Fatal, as byte 17, the last of the header, is read below.
        ASSERT_GE(file.size(), 18u);
        EXPECT_EQ(file[2], types[i]);
        // Only the origin bit is compared, so the other descriptor bits are left to the tool.
        EXPECT_EQ(file[17] & 0x20, descriptors[i]);
        Image image;
        ASSERT_EQ(ImageLoaderTGA::load(image, path(files[i]).c_str()), 1);
        EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
        // The expectation is the same for all five files, so neither the row order nor the packing
        // may show in the loaded image.
        EXPECT_EQ(level0(image), samples);
    }
}

}  // namespace

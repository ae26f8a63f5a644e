// Radiance HDR files: ImageMagick's run-length rows, hand-made flat, run and
// literal rows checked against the RGBE rule bit for bit, and the refusals
// including cut files.
#include <cmath>
#include <bit>
#include <cstring>

#include "ByteWriter.h"
#include "ImageFileTestSupport.h"
#include "core/File.h"
#include "image/files/ImageLoaderHDR.h"

namespace {

// The RGBE rule: 2^(E - 136) in double, rounded to float, times the mantissa.
float rgbe(int mantissa, int exponent) {
    // 136 is the exponent's bias of 128 plus 8 for the byte-sized mantissa: 128 with exponent 129
    // gives 128 * 2^-7 = 1. Exponent 0 gets no special case; its scale 2^-136 is still a nonzero
    // float.
    return float(mantissa) * static_cast<float>(ldexp(1.0, exponent - 136));
}

// The lines argument must bring its own blank line, which ends the header; the size line follows
// it, height first.
Bytes hdrFile(int width, int height, const Bytes &pixels, const std::string &lines = "FORMAT=32-bit_rle_rgbe\n\n") {
    return ByteWriter()
        .text("#?RADIANCE\n# made by the test\nEXPOSURE=1.0\n" + lines + "-Y " + std::to_string(height) + " +X " +
              std::to_string(width) + "\n")
        .raw(pixels)
        .bytes;
}

class HdrFileTest : public ImageFileTest {
protected:
    // Writes the bytes as f.hdr, over those of an earlier call, and reads them with a File of its
    // own. Returns the reader's result; errors receives what it printed.
    int load(Image &image, const Bytes &bytes, std::string *errors) {
        writeBytes(path("f.hdr"), bytes);
        Orvanel::File file;
        int result;
        CAPTURE_ERRORS(ImageLoaderHDR::load(file, image, path("f.hdr").c_str()), result, *errors);
        return result;
    }
    static std::vector<float> floats(const Image &image) {
        std::vector<float> out(size_t(image.getSize(0) / 4));
        memcpy(out.data(), image.getMipData(0), out.size() * 4);
        return out;
    }
    // The floats of RGBE quadruples by the rule.
    static std::vector<float> expected(const Bytes &quads) {
        // Four bytes give three floats: the fourth is the shared exponent and has no place in the
        // output.
        std::vector<float> out;
        for (size_t i = 0; i < quads.size(); i += 4)
            for (int c = 0; c < 3; c++) out.push_back(rgbe(quads[i + c], quads[i + 3]));
        return out;
    }
};

TEST_F(HdrFileTest, ImageMagickRunLengthRows) {
    // Rows narrower than 8 are not run-length coded in this format, so the width must be at least
    // that, and below 256 for the high byte of 0 in the row header check.
    const int width = 40, height = 3;
    Image source;
    source.create2D(width, height, Image::IMAGE_FORMAT_RGB16);
    // Runs of equal pixels and noise, so both packet kinds appear.
    fillPattern(source, 5);
    auto *samples = reinterpret_cast<uint16_t *>(source.data);
    // i / 3 is the pixel, so the left 20 columns get one colour per row: 9000, 10000, 11000 in row
    // 0 and 27000, 28000, 29000 in row 2. The rest keeps the noise.
    for (int i = 0; i < width * height * 3; i++)
        if ((i / 3) % width < 20) samples[i] = uint16_t(((i / 3) / width + 1) * 9000 + (i % 3) * 1000);
    writeBytes(path("src.rgb"), level0(source));
    // Raw samples have no header, so size, depth and byte order are given here and must agree with
    // width, height and the image's 16-bit samples.
    runOk("/usr/bin/convert -size 40x3 -depth 16 -endian LSB rgb:" + path("src.rgb") + " " + path("im.hdr"));
    Bytes file = readBytes(path("im.hdr"));
    std::string text(file.begin(), file.end());
    size_t start = text.find("+X 40\n");
    ASSERT_NE(start, std::string::npos);

    // The file's RGBE quadruples, decoded the plain way: every row is a
    // run-length scanline of four components.
    Bytes quads(size_t(width * height * 4));
    // "+X 40\n" is 6 bytes, and the pixels start right after it.
    size_t at = start + 6;
    for (int y = 0; y < height; y++) {
        // A coded row starts with 2, 2 and the width in two bytes, high first. The decoding below
        // makes no sense for a flat row, so the test stops here if one turns up.
        ASSERT_EQ(Bytes(file.begin() + long(at), file.begin() + long(at) + 4), (Bytes{2, 2, 0, uint8_t(width)}));
        at += 4;
        for (int c = 0; c < 4; c++) {
            for (int x = 0; x < width;) {
                // A count above 128 repeats the next byte count - 128 times: 148 means 20 equal
                // values. Any other count is followed by that many separate bytes. at() throws if
                // the file is shorter than its counts say.
                int count = file.at(at++);
                if (count > 128) {
                    for (int k = 0; k < count - 128; k++) quads[size_t((y * width + x++) * 4 + c)] = file.at(at);
                    at++;
                } else {
                    for (int k = 0; k < count; k++) quads[size_t((y * width + x++) * 4 + c)] = file.at(at++);
                }
            }
        }
    }
    // All bytes were used, so the test's own decoding has not lost its place.
    EXPECT_EQ(at, file.size());

    Image image;
    std::string errors;
    ASSERT_EQ(load(image, file, &errors), 1) << errors;
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB32F);
    EXPECT_EQ(image.getWidth(), width);
    EXPECT_EQ(image.getHeight(), height);
    std::vector<float> want = expected(quads);
    std::vector<float> got = floats(image);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i])) << "sample " << i;
}

TEST_F(HdrFileTest, HandMadeRowsFollowTheRgbeRule) {
    Bytes eightQuads;
    // The first pixel starts with 0, 2 and not 2, 2, so a row of these is not taken for a
    // run-length one, even in an image wide enough for it.
    for (int i = 0; i < 8; i++) eightQuads.insert(eightQuads.end(), {uint8_t(i * 30), 2, uint8_t(255 - i), uint8_t(120 + i)});
    struct Case {
        const char *what;
        int width, height;
        Bytes pixels;
        Bytes quads;  // the RGBE values the image must hold
    } cases[] = {
        {"one pixel", 1, 1, {128, 64, 32, 129}, {128, 64, 32, 129}},
        {"exponent 0 has no special case", 2, 1, {0, 0, 0, 0, 3, 1, 255, 0}, {0, 0, 0, 0, 3, 1, 255, 0}},
        {"large exponents", 2, 1, {255, 1, 128, 255, 200, 100, 50, 160}, {255, 1, 128, 255, 200, 100, 50, 160}},
        // Width 4 is read flat even though the bytes look like a run header.
        {"narrow rows are flat", 4, 1, {2, 2, 0, 4, 1, 2, 3, 130, 9, 9, 9, 128, 0, 0, 0, 0},
         {2, 2, 0, 4, 1, 2, 3, 130, 9, 9, 9, 128, 0, 0, 0, 0}},
        {"flat pixels of a wide image", 8, 1, eightQuads, eightQuads},
        // Component 0: a run of two 7s and six literals; 1: one run of eight;
        // 2: a run of ten clipped to eight; 3: literals of ten, two dropped.
        {"run-length row", 8, 1,
         ByteWriter()
             .raw({2, 2, 0, 8, 130, 7, 6, 1, 2, 3, 4, 5, 6, 136, 50, 138, 99, 10})
             .raw({128, 129, 130, 131, 132, 133, 134, 135, 1, 1})
             .bytes,
         {7, 50, 99, 128, 7, 50, 99, 129, 1, 50, 99, 130, 2, 50, 99, 131, 3, 50, 99, 132, 4, 50, 99, 133, 5, 50,
          99, 134, 6, 50, 99, 135}},
        // A row without a run header after a run-length one: the pixels
        // left in the image follow flat, and no more.
        {"flat after a coded row", 8, 2,
         ByteWriter().raw({2, 2, 0, 8, 136, 1, 136, 2, 136, 3, 136, 128}).raw(eightQuads).bytes,
         ByteWriter().raw({1, 2, 3, 128, 1, 2, 3, 128, 1, 2, 3, 128, 1, 2, 3, 128, 1, 2, 3, 128, 1, 2, 3, 128, 1, 2, 3,
                           128, 1, 2, 3, 128})
             .raw(eightQuads)
             .bytes},
        // A 0 count ends component 0 early: its unfilled values stay 0.
        {"component ended by 0", 8, 1,
         ByteWriter().raw({2, 2, 0, 8, 131, 4, 0, 136, 5, 136, 6, 136, 140}).bytes,
         {4, 5, 6, 140, 4, 5, 6, 140, 4, 5, 6, 140, 0, 5, 6, 140, 0, 5, 6, 140, 0, 5, 6, 140, 0, 5, 6, 140, 0, 5,
          6, 140}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        std::string errors;
        ASSERT_EQ(load(image, hdrFile(c.width, c.height, c.pixels), &errors), 1) << errors;
        EXPECT_EQ(errors, "");
        EXPECT_EQ(image.getWidth(), c.width);
        std::vector<float> want = expected(c.quads);
        std::vector<float> got = floats(image);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i])) << i;
    }
    // The Part's example pixel.
    Image image;
    std::string errors;
    ASSERT_EQ(load(image, hdrFile(1, 1, {128, 64, 32, 129}), &errors), 1);
    // The values are written out so that rgbe() has no part in this check: 128, 64 and 32 times
    // 2^-7. A mistake shared by the reader and the helper would show.
    EXPECT_EQ(floats(image), (std::vector<float>{1.0f, 0.5f, 0.25f}));
}

TEST_F(HdrFileTest, RefusalsPrintTheirMessage) {
    std::string name = path("f.hdr");
    std::string in = " in \"" + name + "\" file\n";
    // One full coded row: 136 is a run of 8, one per component. Whole, it leaves the second row of
    // an 8x2 image missing; one byte less loses the last run's value, two bytes less the whole
    // last component.
    Bytes row8 = {2, 2, 0, 8, 136, 1, 136, 2, 136, 3, 136, 4};
    struct Case {
        // Some files miss by little: 3x2 flat pixels need 24 bytes and get 23, 8x2 need 64 and get
        // 60. The row header 2, 2, 1, 44 announces 256 + 44 = 300 pixels in an image 256 wide.
        Bytes bytes;
        std::string message;
        // True where the refusal comes after the header was accepted, when the image already has
        // its RGB32F shape. Refusals in the header leave RGBA8. Either way the image must hold no
        // data.
        bool shaped;  // the image keeps its shape
    } cases[] = {
        {ByteWriter().text("#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n").fill(4).bytes,
         "ImageLoaderHDR::load(): wrong header" + in, false},
        {ByteWriter().text("#?RADI").bytes, "ImageLoaderHDR::load(): wrong header" + in, false},
        {ByteWriter().text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n+Y 64 +X 64\n").fill(64).bytes,
         "ImageLoaderHDR::load(): wrong format" + in, false},
        {hdrFile(1, 1, {1, 1, 1, 1}, "FORMAT=32-bit_rle_xyze\n\n"), "ImageLoaderHDR::load(): wrong format" + in, false},
        {hdrFile(1, 1, {1, 1, 1, 1}, "\n"), "ImageLoaderHDR::load(): wrong format" + in, false},
        {ByteWriter().text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n").bytes, "ImageLoaderHDR::load(): wrong format" + in,
         false},
        {hdrFile(0, 1, {}), "ImageLoaderHDR::load(): bad size 0x1" + in, false},
        {hdrFile(5, -2, {}), "ImageLoaderHDR::load(): bad size 5x-2" + in, false},
        // More pixels than 256 times the file could ever give.
        {hdrFile(30000, 30000, {}), "ImageLoaderHDR::load(): bad size 30000x30000" + in, false},
        {hdrFile(256, 1, {2, 2, 1, 44}), "ImageLoaderHDR::load(): wrong scanline width" + in, true},
        {hdrFile(8, 2, row8), "ImageLoaderHDR::load(): unexpected end of \"" + name + "\" file\n", true},
        {hdrFile(8, 1, Bytes(row8.begin(), row8.end() - 1)),
         "ImageLoaderHDR::load(): unexpected end of \"" + name + "\" file\n", true},
        {hdrFile(8, 1, Bytes(row8.begin(), row8.end() - 2)),
         "ImageLoaderHDR::load(): unexpected end of \"" + name + "\" file\n", true},
        {hdrFile(3, 2, Bytes(23, 1)), "ImageLoaderHDR::load(): unexpected end of \"" + name + "\" file\n", true},
        {hdrFile(8, 2, Bytes(60, 1)), "ImageLoaderHDR::load(): unexpected end of \"" + name + "\" file\n", true},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.message);
        Image image;
        std::string errors;
        EXPECT_EQ(load(image, c.bytes, &errors), 0);
        EXPECT_EQ(errors, c.message);
        EXPECT_FALSE(image.isLoaded());
        EXPECT_EQ(image.getFormat(), c.shaped ? Image::IMAGE_FORMAT_RGB32F : Image::IMAGE_FORMAT_RGBA8);
    }
    Image image;
    Orvanel::File file;
    std::string errors;
    int result;
    // Called directly, because the helper would write its file first; none.hdr was not written, so
    // the open itself fails.
    CAPTURE_ERRORS(ImageLoaderHDR::load(file, image, path("none.hdr").c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderHDR::load(): can't open \"" + path("none.hdr") + "\" file\n");
}

}  // namespace

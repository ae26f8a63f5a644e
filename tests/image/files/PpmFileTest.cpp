// Netpbm files: ImageMagick's and netpbm's P2, P3, P5 and P6 files at
// maximum values 255, 1023 and 65535, hand-made headers with comments at
// every position, ASCII number forms, and the refusals including cut files.
#include <cstring>
#include <sstream>

#include "ByteWriter.h"
#include "ImageFileTestSupport.h"
#include "core/File.h"
#include "image/files/ImageLoaderPPM.h"

namespace {

class PpmFileTest : public ImageFileTest {
protected:
    // As the dispatcher calls the reader: a closed File set to STREAM_MSB.
    int load(Image &image, const std::string &name, std::string *errors) {
        Orvanel::File file;
        // Netpbm stores 16-bit binary samples high byte first, and the reader takes the order from
        // this File.
        file.setByteOrder(Orvanel::Stream::STREAM_MSB);
        int result;
        CAPTURE_ERRORS(ImageLoaderPPM::load(file, image, name.c_str()), result, *errors);
        return result;
    }
    // The text is copied by its length, so zero bytes among binary samples survive. The fixed name
    // f.pgm is also what the expected messages quote.
    int loadBytes(Image &image, const std::string &text, std::string *errors) {
        writeBytes(path("f.pgm"), Bytes(text.begin(), text.end()));
        return load(image, path("f.pgm"), errors);
    }
    // Level 0 as 8- or 16-bit values.
    static std::vector<uint32_t> values(const Image &image) { return elements(image); }
};

TEST_F(PpmFileTest, DebianWritersAtEachMaximum) {
    const int width = 5, height = 3;
    for (int channels : {1, 3}) {
        for (int maximum : {255, 1023, 65535}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, maximum " + std::to_string(maximum));
            // The source: a binary file of our own with samples 0..maximum.
            std::vector<uint32_t> source;
            ByteWriter w;
            // Exactly one newline follows the maximum; a second one would be read as the first
            // sample.
            w.text(std::string(channels == 1 ? "P5" : "P6") + "\n5 3\n" + std::to_string(maximum) + "\n");
            uint32_t seed = uint32_t(maximum + channels);
            for (int i = 0; i < width * height * channels; i++) {
                seed = seed * 1664525u + 1013904223u;
                // The first two samples are fixed at the maximum and 0, so both ends of the range
                // occur in each file.
                uint32_t v = i == 0 ? uint32_t(maximum) : i == 1 ? 0 : (seed >> 8) % uint32_t(maximum + 1);
                source.push_back(v);
                // The format uses one byte per sample up to a maximum of 255 and two bytes above
                // it.
                if (maximum < 256) w.u8(v);
                else w.u16(v);
            }
            std::string src = path(channels == 1 ? "src.pgm" : "src.ppm");
            writeBytes(src, w.bytes);
            // 1023 is the largest 10-bit value, so the depth given to ImageMagick matches the
            // maximum.
            std::string depth = maximum == 255 ? "8" : maximum == 1023 ? "10" : "16";
            std::string ext = channels == 1 ? ".pgm" : ".ppm";
            struct Writer {
                std::string command;
                bool ascii;
            } writers[] = {
                {"/usr/bin/convert " + src + " -depth " + depth + " -compress none " + path("a" + ext), true},
                {"/usr/bin/pamtopnm -plain " + src + " > " + path("a" + ext), true},
                {"/usr/bin/convert " + src + " -depth " + depth + " " + path("a" + ext), false},
            };
            // The commands write to the same path, so each file is checked before the next writer
            // replaces it.
            for (const Writer &writer : writers) {
                SCOPED_TRACE(writer.command);
                runOk(writer.command);
                // Makes sure the tool wrote the intended form; otherwise the wrong branch of the
                // reader would be tested.
                std::string head = runOk("head -c 2 " + path("a" + ext));
                EXPECT_EQ(head, std::string(writer.ascii ? (channels == 1 ? "P2" : "P3") : (channels == 1 ? "P5" : "P6")));
                Image image;
                std::string errors;
                ASSERT_EQ(load(image, path("a" + ext), &errors), 1) << errors;
                // A maximum of 1023 already selects the 16-bit formats, and the channel count is
                // added as an offset.
                int base = maximum < 256 ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_R16;
                EXPECT_EQ(image.getFormat(), base + channels - 1);
                EXPECT_EQ(image.getWidth(), width);
                EXPECT_EQ(image.getHeight(), height);
                // The writer's samples as netpbm reads them back, rescaled
                // for ASCII files only.
                std::istringstream plain(runOk("/usr/bin/pamtopnm -plain " + path("a" + ext)));
                std::string magic;
                uint64_t w, h, stored;
                // Takes the header off the stream and leaves the samples for the loop below.
                plain >> magic >> w >> h >> stored;
                // ImageMagick writes ASCII samples of depth 10 as 16-bit ones.
                EXPECT_EQ(stored < 256, maximum < 256);
                uint64_t top = maximum < 256 ? 255 : 65535;
                std::vector<uint32_t> want;
                // ASCII samples are stretched to the full range with truncation: 500 of 1023 gives
                // 500 * 65535 / 1023 = 32030. Binary ones are expected as stored. The 64-bit type
                // keeps the product from overflowing.
                for (uint64_t v; plain >> v;) want.push_back(uint32_t(writer.ascii ? v * top / stored : v));
                // Comparing the count with the source catches a short reference before the samples
                // are compared.
                ASSERT_EQ(want.size(), source.size());
                EXPECT_EQ(values(image), want);
            }
        }
    }
}

TEST_F(PpmFileTest, HeadersCommentsAndNumberForms) {
    struct Case {
        const char *what;
        // Rows with binary samples give an explicit length, since a string made from a plain
        // literal would end at its first zero byte.
        std::string text;
        int format, width, height;
        // Expected samples after loading. ASCII ones are rescaled with truncation: 7 of 15 gives 7
        // * 255 / 15 = 119, and 500 of 1000 gives 32767. Binary ones stay as they are.
        std::vector<uint32_t> values;
    } cases[] = {
        {"comment after the magic", "P2 # a comment 7 7\n2 1 15\n15 7\n", Image::IMAGE_FORMAT_R8, 2, 1, {255, 119}},
        {"comment between width and height", "P2\n2 # 9 9 9\n1\n15 15 7\n", Image::IMAGE_FORMAT_R8, 2, 1, {255, 119}},
        {"comment between height and maximum", "P2 2 1\n#x\n#y 3\n15\n0 15\n", Image::IMAGE_FORMAT_R8, 2, 1, {0, 255}},
        {"comment glued to a token line", "P2\n#only\n1 1 1\n1\n", Image::IMAGE_FORMAT_R8, 1, 1, {255}},
        // '#' among the samples is no comment: atoi reads it as 0.
        {"no comments among samples", "P2 2 1 255 # 5\n", Image::IMAGE_FORMAT_R8, 2, 1, {0, 5}},
        {"number prefixes", "P2 4 1 255 0x10 0b101 0o17 +9\n", Image::IMAGE_FORMAT_R8, 4, 1, {16, 5, 15, 9}},
        {"16-bit ASCII", "P3 1 1 1000 1000 500 1\n", Image::IMAGE_FORMAT_RGB16, 1, 1, {65535, 32767, 65}},
        // Above 32768 the rescaling must not overflow.
        {"65535 maximum", "P2 2 1 65535 65535 40000\n", Image::IMAGE_FORMAT_R16, 2, 1, {65535, 40000}},
        {"40000 maximum", "P2 2 1 40000 40000 39999\n", Image::IMAGE_FORMAT_R16, 2, 1, {65535, 65533}},
        {"P5 bytes as stored", std::string("P5 3 1 255\n\x00\x80\xff", 14), Image::IMAGE_FORMAT_R8, 3, 1,
         {0, 128, 255}},
        {"P5 1023 stays unscaled", std::string("P5 2 1 1023\n\x03\xff\x00\x01", 16), Image::IMAGE_FORMAT_R16, 2,
         1, {1023, 1}},
        // The single blank after the maximum ends the header even when the
        // first sample is a blank's byte value.
        {"P6 first sample 10", std::string("P6 1 1 255\n\x0a\x20\x09", 14), Image::IMAGE_FORMAT_RGB8, 1, 1,
         {10, 32, 9}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        std::string errors;
        ASSERT_EQ(loadBytes(image, c.text, &errors), 1) << errors;
        // A file that loads must not print anything either.
        EXPECT_EQ(errors, "");
        EXPECT_EQ(image.getFormat(), c.format);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(values(image), c.values);
    }
    // Without STREAM_MSB 16-bit samples read in the stream's own order.
    writeBytes(path("lsb.pgm"), ByteWriter().text("P5 1 1 1023\n").u8(3).u8(1).bytes);
    // The byte order is left at its default here, unlike in load() above.
    Orvanel::File file;
    Image image;
    ASSERT_EQ(ImageLoaderPPM::load(file, image, path("lsb.pgm").c_str()), 1);
    // The bytes 3 and 1 are joined low byte first to 0x0103, or 259. With STREAM_MSB the same file
    // would give 0x0301, or 769.
    EXPECT_EQ(values(image), std::vector<uint32_t>{0x0103});
}

TEST_F(PpmFileTest, RefusalsPrintTheirMessage) {
    // Must be the same path that loadBytes writes, because the messages contain it.
    std::string name = path("f.pgm");
    std::string in = " in \"" + name + "\" file\n";
    std::string end = "ImageLoaderPPM::load(): unexpected end of \"" + name + "\" file\n";
    struct Case {
        std::string text;
        // A header number that is not found shows up as -1. In "P5 4 # 5 5" the comment swallows
        // the rest of the line, so height and maximum are both -1.
        std::string message;
        // True where the header was accepted and the samples ran out, so the image already has its
        // size.
        bool shaped;
    } cases[] = {
        {"P7 1 1 255 0", "ImageLoaderPPM::load(): wrong header \"P7\"" + in, false},
        {"P1 1 1 1", "ImageLoaderPPM::load(): wrong header \"P1\"" + in, false},
        {"P22 1 1 1", "ImageLoaderPPM::load(): wrong header \"P22\"" + in, false},
        {"", "ImageLoaderPPM::load(): wrong header \"\"" + in, false},
        {"P2 4 4\n", "ImageLoaderPPM::load(): wrong parameters 4x4 -1" + in, false},
        {"P2 4 4", "ImageLoaderPPM::load(): wrong parameters 4x4 -1" + in, false},
        {"P5 4 # 5 5\n", "ImageLoaderPPM::load(): wrong parameters 4x-1 -1" + in, false},
        {"P5 -4 4 255 ", "ImageLoaderPPM::load(): wrong parameters -4x4 255" + in, false},
        {"P2 1 1 0 0", "ImageLoaderPPM::load(): wrong parameters 1x1 0" + in, false},
        {"P3 1 1 0 0 0 0", "ImageLoaderPPM::load(): wrong parameters 1x1 0" + in, false},
        {"P5 1 1 65536 ", "ImageLoaderPPM::load(): unsupported number of colors 65536" + in, false},
        {"P5 0 1 255 ", "ImageLoaderPPM::load(): bad size 0x1" + in, false},
        {"P6 1 0 255 ", "ImageLoaderPPM::load(): bad size 1x0" + in, false},
        {"P5 60000 60000 255 ", "ImageLoaderPPM::load(): bad size 60000x60000" + in, false},
        {"P2 3 1 255 1 2", end, true},
        {"P3 2 1 255 1 2 3 4 5", end, true},
        {"P5 3 1 255\n\x01\x02", end, true},
        {"P5 2 1 300\n\x01\x02\x03", end, true},
        {"P6 2 1 255\n", end, true},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.text);
        Image image;
        std::string errors;
        EXPECT_EQ(loadBytes(image, c.text, &errors), 0);
        // Compared in full, so a second message would fail the test too.
        EXPECT_EQ(errors, c.message);
        // Cut files have a shape but must not pass as loaded.
        EXPECT_FALSE(image.isLoaded());
        // An image without a shape has width 1, so a row marked as shaped needs a width of at
        // least 2 for this to tell them apart.
        EXPECT_EQ(image.getWidth() > 1, c.shaped);
    }
    // A maximum of 0 is harmless in binary files: samples are not rescaled.
    Image image;
    std::string errors;
    EXPECT_EQ(loadBytes(image, std::string("P5 1 1 0\n\x07", 10), &errors), 1);
    // The sample 7 comes back unchanged although it lies above the maximum of 0.
    EXPECT_EQ(values(image), std::vector<uint32_t>{7});
    EXPECT_EQ(load(image, path("none.ppm"), &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderPPM::load(): can't open \"" + path("none.ppm") + "\" file\n");
}

}  // namespace

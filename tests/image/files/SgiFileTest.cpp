// SGI files: ImageMagick's and netpbm's verbatim and run-length files of 1
// to 4 channels and 1 or 2 bytes, hand-made scanline tables and packets, and
// the refusals including cut files.
#include <cstring>

#include "ByteWriter.h"
#include "ImageFileTestSupport.h"
#include "image/files/ImageLoaderSGI.h"

namespace {

// The 512-byte header.
ByteWriter sgiHeader(int storage, int bytes, int width, int height, int channels, int magic = 474,
                     uint32_t colormap = 0) {
    ByteWriter w;
    // magic is an int written as 16 bits, which lets a test pass 0xffff and see it reported as -1.
    // The dimension field is 3 even for a single channel.
    w.u16(magic).u8(storage).u8(bytes).u16(3).u16(width).u16(height).u16(channels).u32(0).u32(255).u32(0);
    // The 24 bytes so far, the 80-byte name, the colormap and the filler add up to 512. The
    // scanline tables of a run-length file start there, and the offsets in the tests count from
    // the start of the file.
    w.text("test").fill(76).u32(colormap).fill(404);
    return w;
}

class SgiFileTest : public ImageFileTest {
protected:
    // errors is written on each call and must not be null.
    int load(Image &image, const std::string &name, std::string *errors) {
        int result;
        CAPTURE_ERRORS(ImageLoaderSGI::load(image, name.c_str()), result, *errors);
        return result;
    }
    // Returns the result instead of asserting success, so that the loading and the refusal tests
    // can both use it.
    int loadBytes(Image &image, const Bytes &bytes, std::string *errors) {
        writeBytes(path("f.sgi"), bytes);
        return load(image, path("f.sgi"), errors);
    }
};

// Each source image goes through each writer that can store its form. The file's own header is
// checked before loading, so a tool that silently chose another form would be noticed.
TEST_F(SgiFileTest, DebianWritersEveryForm) {
    const int width = 9, height = 4;
    const char *raw[] = {"gray", "graya", "rgb", "rgba"};
    for (int bits : {8, 16}) {
        for (int channels = 1; channels <= 4; channels++) {
            // Counts on the one- to four-channel formats of a depth having consecutive values: 16
            // bits and 3 channels is IMAGE_FORMAT_R16 + 2.
            int format = (bits == 8 ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_R16) + channels - 1;
            Image source;
            source.create2D(width, height, format);
            fillPattern(source, uint32_t(bits + channels));
            // A run of equal pixels in the first row.
            memset(source.data, 0x5a, size_t(source.getPixelSize() * 5));
            writeBytes(path("src.raw"), level0(source));
            std::string input = "-size 9x4 -depth " + std::to_string(bits) + " -endian LSB " + raw[channels - 1] +
                                ":" + path("src.raw");
            // ImageMagick writes grey and alpha as four channels (covered by
            // hand-made files below) and 16-bit files verbatim; netpbm takes
            // grey and RGB only, and codes 16-bit scanlines too, which we refuse.
            struct Writer {
                std::string command;
                // The expected storage byte of the header, 0 for verbatim and 1 for run-length.
                int storage;
            };
            // Stays empty for two channels, so that pass of the loop compares nothing.
            std::vector<Writer> writers;
            if (channels != 2) {
                writers.push_back({"/usr/bin/convert " + input + " -compress None " + path("a.sgi"), 0});
                writers.push_back({"/usr/bin/convert " + input + " -compress RLE " + path("a.sgi"), bits == 8 ? 1 : 0});
            }
            if (channels == 1 || channels == 3) {
                std::string from = path(channels == 1 ? "p.pgm" : "p.ppm");
                // pnmtosgi reads PNM only, so the raw samples are first converted. The && keeps it
                // from running on an old file if the conversion fails.
                std::string pnm = "/usr/bin/convert " + input + " " + from + " && ";
                writers.push_back({pnm + "/usr/bin/pnmtosgi -verbatim " + from + " > " + path("a.sgi"), 0});
                writers.push_back({pnm + "/usr/bin/pnmtosgi -rle " + from + " > " + path("a.sgi"), 1});
            }
            for (const Writer &writer : writers) {
                SCOPED_TRACE(writer.command);
                // In a chained command the redirection applies to pnmtosgi alone, so messages of
                // the convert before it still show.
                runOk(writer.command + " 2>/dev/null");
                Bytes file = readBytes(path("a.sgi"));
                // Fatal, as the header bytes below are read by index.
                ASSERT_GT(file.size(), 512u);
                EXPECT_EQ(file[2], writer.storage);
                EXPECT_EQ(file[3], bits / 8);
                Image image;
                std::string errors;
                // Only pnmtosgi -rle reaches this, as ImageMagick falls back to verbatim at 16
                // bits.
                if (writer.storage == 1 && bits == 16) {
                    EXPECT_EQ(load(image, path("a.sgi"), &errors), 0);
                    EXPECT_EQ(errors, "ImageLoaderSGI::load(): unsupported compression depth 2 in \"" + path("a.sgi") +
                                          "\" file\n");
                    continue;
                }
                ASSERT_EQ(load(image, path("a.sgi"), &errors), 1) << errors;
                EXPECT_EQ(image.getFormat(), format);
                EXPECT_EQ(image.getWidth(), width);
                EXPECT_EQ(image.getHeight(), height);
                EXPECT_EQ(elements(image), elements(source));
            }
        }
    }
}

TEST_F(SgiFileTest, HandMadeTablesAndPackets) {
    // A run-length file has all scanline offsets and then all lengths, channel by channel with the
    // bottom row first. One scanline needs 8 table bytes, so its data is at 520; two rows of two
    // channels need 32, so theirs starts at 544. In the shared case both rows of channel 0 point
    // at 544, while channel 1 has 9s at 549 for the bottom row and a 6 at 552 for the top one.
    struct Case {
        const char *what;
        Bytes bytes;
        int format, width, height;
        std::vector<uint32_t> values;
    } cases[] = {
        // Bottom scanline first: file row 0 is the image's last row.
        {"verbatim RGB8", sgiHeader(0, 1, 2, 2, 3).raw({1, 2, 3, 4, 10, 20, 30, 40, 7, 8, 9, 6}).bytes,
         Image::IMAGE_FORMAT_RGB8, 2, 2, {3, 30, 9, 4, 40, 6, 1, 10, 7, 2, 20, 8}},
        {"verbatim RG16", sgiHeader(0, 2, 1, 1, 2).raw({0x12, 0x34, 0xab, 0xcd}).bytes, Image::IMAGE_FORMAT_RG16, 1,
         1, {0x1234, 0xabcd}},
        // The Part's packet example: 0x83 copies three bytes, 0x02 repeats.
        {"run-length packets",
         sgiHeader(1, 1, 5, 1, 1).u32(520).u32(7).raw({0x83, 'a', 'b', 'c', 0x02, 'd', 0x00}).bytes,
         Image::IMAGE_FORMAT_R8, 5, 1, {'a', 'b', 'c', 'd', 'd'}},
        // Scanlines shared and in any order; a run past the row is clipped
        // and 0 ending a row early leaves 0s.
        {"shared and clipped scanlines",
         sgiHeader(1, 1, 3, 2, 2).u32(544).u32(544).u32(549).u32(552).u32(5).u32(5).u32(3).u32(3)
             .raw({0x84, 1, 2, 3, 4, 0x05, 9, 0x00, 0x01, 6, 0x00}).bytes,
         Image::IMAGE_FORMAT_RG8, 3, 2, {1, 6, 2, 0, 3, 0, 1, 9, 2, 9, 3, 9}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        std::string errors;
        ASSERT_EQ(loadBytes(image, c.bytes, &errors), 1) << errors;
        EXPECT_EQ(errors, "");
        EXPECT_EQ(image.getFormat(), c.format);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(elements(image), c.values);
    }
}

TEST_F(SgiFileTest, RefusalsPrintTheirMessage) {
    std::string name = path("f.sgi");
    std::string in = " in \"" + name + "\" file\n";
    std::string end = "ImageLoaderSGI::load(): unexpected end of \"" + name + "\" file\n";
    // CLEARED means the load failed before the image was given its shape, SHAPED that it failed
    // while reading tables or pixels afterwards.
    enum { CLEARED, SHAPED };
    // Storage, sizes, offsets and lengths are varied one at a time. The row with depth 0 and 9
    // channels reports the depth, so that is looked at first. At width 2 a scanline length of 5 is
    // invalid although all 5 bytes are in the file, while a length of 4 is accepted and fails only
    // when its packets end early. The 65535x65535 row would need over 34 billion bytes, more than
    // 32 bits can count.
    struct Case {
        Bytes bytes;
        std::string message;
        int state;
    } cases[] = {
        {sgiHeader(0, 1, 1, 1, 1, 0xffff).fill(1).bytes, "ImageLoaderSGI::load(): wrong magic -1" + in, CLEARED},
        {sgiHeader(0, 1, 1, 1, 1, 0x1234).fill(1).bytes, "ImageLoaderSGI::load(): wrong magic 4660" + in, CLEARED},
        {ByteWriter().bytes, "ImageLoaderSGI::load(): wrong magic 0" + in, CLEARED},
        {ByteWriter().u16(474).fill(20).bytes, end, CLEARED},
        {sgiHeader(0, 1, 1, 1, 1, 474, 1).fill(1).bytes, "ImageLoaderSGI::load(): unsupported colormap 1" + in, CLEARED},
        {sgiHeader(0, 1, 1, 1, 5).fill(5).bytes, "ImageLoaderSGI::load(): unsupported number of channels 5" + in,
         CLEARED},
        {sgiHeader(0, 2, 1, 1, 0).fill(5).bytes, "ImageLoaderSGI::load(): unsupported number of channels 0" + in,
         CLEARED},
        {sgiHeader(0, 3, 1, 1, 1).fill(5).bytes, "ImageLoaderSGI::load(): unsupported depth 3" + in, CLEARED},
        {sgiHeader(0, 0, 1, 1, 9).fill(5).bytes, "ImageLoaderSGI::load(): unsupported depth 0" + in, CLEARED},
        {sgiHeader(0, 1, 0, 1, 1).fill(5).bytes, "ImageLoaderSGI::load(): bad size 0x1" + in, CLEARED},
        {sgiHeader(0, 2, 65535, 65535, 4).bytes, "ImageLoaderSGI::load(): bad size 65535x65535" + in, CLEARED},
        {sgiHeader(1, 2, 1, 1, 1).u32(520).u32(2).fill(2).bytes,
         "ImageLoaderSGI::load(): unsupported compression depth 2" + in, CLEARED},
        {sgiHeader(1, 1, 2, 1, 1).u32(520).u32(5).fill(5).bytes,
         "ImageLoaderSGI::load(): invalid pixel data (length: 5, offset: 520)" + in, CLEARED},
        {sgiHeader(1, 1, 2, 1, 1).u32(0x80000000u).u32(2).fill(5).bytes,
         "ImageLoaderSGI::load(): invalid pixel data (length: 2, offset: -2147483648)" + in, CLEARED},
        {sgiHeader(1, 1, 2, 1, 1).u32(520).u32(0xffffffffu).fill(5).bytes,
         "ImageLoaderSGI::load(): invalid pixel data (length: -1, offset: 520)" + in, CLEARED},
        {sgiHeader(0, 1, 2, 2, 1).fill(3).bytes, end, SHAPED},
        {sgiHeader(0, 2, 2, 1, 1).fill(3).bytes, end, SHAPED},
        {sgiHeader(1, 1, 2, 2, 1).u32(520).bytes, end, SHAPED},
        {sgiHeader(1, 1, 2, 1, 1).u32(520).u32(4).raw({0x02, 1}).bytes, end, SHAPED},
        // Packets that need more bytes than the scanline's length holds.
        {sgiHeader(1, 1, 4, 1, 1).u32(520).u32(3).raw({0x84, 1, 2, 3, 4}).bytes, end, SHAPED},
        {sgiHeader(1, 1, 4, 1, 1).u32(520).u32(2).raw({0x02, 1, 0x02, 1}).bytes, end, SHAPED},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.message);
        Image image;
        std::string errors;
        EXPECT_EQ(loadBytes(image, c.bytes, &errors), 0);
        EXPECT_EQ(errors, c.message);
        EXPECT_FALSE(image.isLoaded());
        // A cleared image is 1 wide and RGBA8. A new SHAPED row must therefore be wider than 1 or
        // have another format, or it would look cleared.
        EXPECT_EQ(image.getWidth() > 1 || image.getFormat() != Image::IMAGE_FORMAT_RGBA8, c.state == SHAPED);
    }
    Image image;
    // The name ends in .rgb, yet the failure to open is reported like for the other files, with no
    // look at the extension.
    std::string errors;
    EXPECT_EQ(load(image, path("none.rgb"), &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderSGI::load(): can't open \"" + path("none.rgb") + "\" file\n");
}

}  // namespace

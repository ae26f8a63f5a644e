// PSD files: ImageMagick's documents of every grey and RGB form, hand-made
// ones for what it does not write (multichannel, PackBits edge cases, other
// colour modes, cut files), the refusals, and our files as ImageMagick reads
// them and as we read them back.
#include <cstring>

#include "ByteWriter.h"
#include "ImageFileTestSupport.h"
#include "core/File.h"
#include "image/files/ImageLoaderPSD.h"

namespace {

// The header and empty sections of a document; planes follow.
ByteWriter psdHeader(int channels, uint32_t height, uint32_t width, int depth, int mode, int compression) {
    ByteWriter w;
    // The signature, version 1, six reserved bytes, the channel count, height before width, the
    // depth and the mode make 26 bytes. CutFilesFailWithUnexpectedEnd starts its cuts at that
    // size.
    w.text("8BPS").u16(1).u16(0).u16(0).u16(0).u16(channels).u32(height).u32(width).u16(depth).u16(mode);
    // Three zero lengths stand for the empty colour mode, resource and layer sections. With the
    // two bytes of compression the planes start at byte 40, an offset
    // EveryWriterRowRoundTripsAndImageMagickReadsIt relies on.
    w.u32(0).u32(0).u32(0).u16(compression);
    return w;
}

// Each wrapper opens its own File object, so no position or open handle carries over from one call
// to the next, even when a test loads the same path twice.
class PsdFileTest : public ImageFileTest {
protected:
    // Returns the loader's result and replaces the text in errors with what this call printed, so
    // one string can serve several calls in a row. Without errors the printed text is dropped.
    int load(Image &image, const std::string &name, std::string *errors = nullptr) {
        Orvanel::File file;
        int result;
        std::string printed;
        // The macro has to assign result, which has no starting value of its own.
        CAPTURE_ERRORS(ImageLoaderPSD::load(file, image, name.c_str()), result, printed);
        if (errors) *errors = printed;
        return result;
    }
    int info(Image &image, const std::string &name, std::string *errors = nullptr) {
        Orvanel::File file;
        int result;
        std::string printed;
        CAPTURE_ERRORS(ImageLoaderPSD::info(file, image, name.c_str()), result, printed);
        if (errors) *errors = printed;
        return result;
    }
    int save(const Image &image, const std::string &name, std::string *errors = nullptr) {
        Orvanel::File file;
        int result;
        std::string printed;
        CAPTURE_ERRORS(ImageLoaderPSD::save(file, image, name.c_str()), result, printed);
        if (errors) *errors = printed;
        return result;
    }
    // Loads a hand-made document that must load.
    void loadBytes(Image &image, const Bytes &bytes) {
        // ASSERT_EQ returns only from this helper, which is why it is void. After a failed load
        // the calling test still runs its own checks on the image.
        writeBytes(path("f.psd"), bytes);
        std::string errors;
        ASSERT_EQ(load(image, path("f.psd"), &errors), 1) << errors;
        EXPECT_EQ(errors, "");
    }
};

// A pattern goes through ImageMagick into a PSD, and the loader's samples are compared with what
// ImageMagick reads back from the same PSD. The source itself can't be the expectation, as -type
// may turn colour into grey or drop the alpha.
TEST_F(PsdFileTest, ImageMagickDocumentsLoadSampleForSample) {
    const int width = 7, height = 5;
    struct Case {
        const char *type;  // ImageMagick's -type
        int depth;
        const char *compression;
        int format;
    } cases[] = {
        {"Grayscale", 8, "None", Image::IMAGE_FORMAT_R8},
        {"Grayscale", 8, "RLE", Image::IMAGE_FORMAT_R8},
        {"GrayscaleAlpha", 8, "None", Image::IMAGE_FORMAT_RG8},
        {"GrayscaleAlpha", 8, "RLE", Image::IMAGE_FORMAT_RG8},
        {"TrueColor", 8, "None", Image::IMAGE_FORMAT_RGB8},
        {"TrueColor", 8, "RLE", Image::IMAGE_FORMAT_RGB8},
        {"TrueColorAlpha", 8, "None", Image::IMAGE_FORMAT_RGBA8},
        {"TrueColorAlpha", 8, "RLE", Image::IMAGE_FORMAT_RGBA8},
        {"Grayscale", 16, "None", Image::IMAGE_FORMAT_R16},
        {"GrayscaleAlpha", 16, "None", Image::IMAGE_FORMAT_RG16},
        {"TrueColor", 16, "None", Image::IMAGE_FORMAT_RGB16},
        {"TrueColorAlpha", 16, "None", Image::IMAGE_FORMAT_RGBA16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.depth) + " " + c.compression);
        // Source samples as RGBA at the depth, grey where the type is grey.
        Image source;
        // The source has four channels for each type, so one raw rgba: input serves all rows and
        // only the command's -type decides what is stored.
        source.create2D(width, height, c.depth == 8 ? Image::IMAGE_FORMAT_RGBA8 : Image::IMAGE_FORMAT_RGBA16);
        fillPattern(source, 7 + c.depth);
        writeBytes(path("src.rgba"), level0(source));
        std::string psd = path("im.psd");
        // Raw input has no header, so size and depth must be on the command line. The byte order
        // of the 16-bit source needs no option: a swapped sample would be swapped in the PSD too,
        // and the PSD is what both readers are compared on.
        runOk("/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) + " -depth " +
              std::to_string(c.depth) + " rgba:" + path("src.rgba") + " -type " + c.type + " -compress " +
              c.compression + " " + psd);
        // What ImageMagick kept, as grey+alpha or RGBA at the same depth.
        bool grey = strncmp(c.type, "Grayscale", 9) == 0;
        // Its first image is the merged one, which it reads blended over
        // its alpha; the layer that follows holds the samples as stored.
        std::string kept = runOk("/usr/bin/convert " + psd + "[1] -depth " + std::to_string(c.depth) + " -endian LSB " +
                                 (grey ? "graya" : "rgba") + ":-");
        Image image;
        std::string errors;
        // A fatal failure here ends the whole test, so the rows after the failing one don't run.
        // The trace names the row.
        ASSERT_EQ(load(image, psd, &errors), 1) << errors;
        EXPECT_EQ(image.getType(), Image::IMAGE_2D);
        EXPECT_EQ(image.getFormat(), c.format);
        EXPECT_EQ(image.getWidth(), width);
        EXPECT_EQ(image.getHeight(), height);
        int channels = Image::getFormatChannels(c.format);
        int bytes = c.depth / 8;
        // ImageMagick's output has an alpha channel for each type, while the loaded image may have
        // none, so the two buffers need different strides. For 16-bit Grayscale, pixel 2 starts at
        // byte 4 of got, (2 * 1 + 0) * 2, and at byte 8 of kept, (2 * 2 + 0) * 2. Where the image
        // has no alpha, the loop doesn't look at the kept one.
        int keptChannels = grey ? 2 : 4;
        // This has to be fatal: the loop below indexes kept without any bounds check.
        ASSERT_EQ(kept.size(), size_t(width * height * keptChannels * bytes));
        Bytes got = level0(image);
        for (int i = 0; i < width * height; i++)
            for (int ch = 0; ch < channels; ch++)
                ASSERT_EQ(memcmp(&got[(i * channels + ch) * bytes], &kept[(i * keptChannels + ch) * bytes], bytes), 0)
                    << "pixel " << i << " channel " << ch;
        // info must report the format and width that load gives, but leave the image without pixel
        // data.
        Image shape;
        ASSERT_EQ(info(shape, psd), 1);
        EXPECT_EQ(shape.getFormat(), c.format);
        EXPECT_EQ(shape.getWidth(), width);
        EXPECT_FALSE(shape.isLoaded());
    }
}

// The same depth loads when it is stored raw, and the same compression loads at 8 bits; only the
// two together are refused.
TEST_F(PsdFileTest, SixteenBitRunLengthIsRefused) {
    Image source;
    source.create2D(4, 3, Image::IMAGE_FORMAT_RGB16);
    fillPattern(source, 3);
    writeBytes(path("src.rgb"), level0(source));
    runOk("/usr/bin/convert -size 4x3 -depth 16 rgb:" + path("src.rgb") + " -compress RLE " + path("im.psd"));
    Image image;
    std::string errors;
    EXPECT_EQ(load(image, path("im.psd"), &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderPSD::load(): unsupported 16 bits compression in \"" + path("im.psd") + "\" file\n");
}

TEST_F(PsdFileTest, HandMadeDocuments) {
    // The rows are filled by position and five neighbouring fields are plain ints, so a field
    // added among them would shift the values without a compile error.
    struct Case {
        const char *what;
        Bytes bytes;
        int type, format, width, height, depth;
        Bytes samples;  // level 0
    };
    // Two rows share these bytes. As two multichannel planes they are the slices 0x0102, 0xff00
    // and 0x0010, 0xabcd, in file order. As grey and alpha they interleave to 0x0102, 0x0010,
    // 0xff00, 0xabcd. In both, the expected samples are byte-swapped, because the image holds
    // little-endian words.
    Bytes planes16 = {0x01, 0x02, 0xff, 0x00, 0x00, 0x10, 0xab, 0xcd};
    // A control byte n above 0x80 repeats the next byte 257 - n times, and one below 0x80 copies n
    // + 1 bytes. In "packbits across rows" 0xfd gives four 0x41, 0x02 copies 1, 2, 3, and 0xff
    // gives two 9s, of which one fits the 8-sample plane. In "packbits clipped" the first plane
    // keeps 1, 2 of four literals and the second keeps two of the 128 fives. The row byte counts
    // ahead of the packets are zeros, so the expected samples don't depend on them.
    Case cases[] = {
        // Five planes of a 2x1 multichannel document become five slices.
        {"multichannel", psdHeader(5, 1, 2, 8, 7, 0).raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).bytes, Image::IMAGE_3D,
         Image::IMAGE_FORMAT_R8, 2, 1, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"multichannel 16", psdHeader(2, 1, 2, 16, 7, 0).raw(planes16).bytes, Image::IMAGE_3D, Image::IMAGE_FORMAT_R16,
         2, 1, 2, {0x02, 0x01, 0x00, 0xff, 0x10, 0x00, 0xcd, 0xab}},
        // A grey document with two channels is grey and alpha.
        {"grey alpha", psdHeader(2, 1, 2, 8, 1, 0).raw({10, 20, 30, 40}).bytes, Image::IMAGE_2D,
         Image::IMAGE_FORMAT_RG8, 2, 1, 1, {10, 30, 20, 40}},
        {"rgb one channel", psdHeader(1, 1, 3, 8, 3, 0).raw({7, 8, 9}).bytes, Image::IMAGE_2D, Image::IMAGE_FORMAT_R8,
         3, 1, 1, {7, 8, 9}},
        {"16 bits big-endian", psdHeader(2, 1, 2, 16, 1, 0).raw(planes16).bytes, Image::IMAGE_2D,
         Image::IMAGE_FORMAT_RG16, 2, 1, 1, {0x02, 0x01, 0x10, 0x00, 0x00, 0xff, 0xcd, 0xab}},
        // PackBits: a repeat of four, -128 skipped, three literals, and a
        // repeat that runs from the first row into the second.
        {"packbits across rows",
         psdHeader(1, 2, 4, 8, 1, 1).u16(0).u16(0).raw({0xfd, 0x41, 0x80, 0x02, 1, 2, 3, 0xff, 9}).bytes,
         Image::IMAGE_2D, Image::IMAGE_FORMAT_R8, 4, 2, 1, {0x41, 0x41, 0x41, 0x41, 1, 2, 3, 9}},
        // A packet reaching past a plane is clipped and its rest dropped; the
        // next plane starts after it.
        {"packbits clipped",
         psdHeader(2, 1, 2, 8, 1, 1).fill(4).raw({0x03, 1, 2, 3, 4, 0x81, 5}).bytes, Image::IMAGE_2D,
         Image::IMAGE_FORMAT_RG8, 2, 1, 1, {1, 5, 2, 5}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        loadBytes(image, c.bytes);
        EXPECT_EQ(image.getType(), c.type);
        EXPECT_EQ(image.getFormat(), c.format);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.getDepth(), c.depth);
        // Comparing whole vectors checks the length too, so samples beyond the expected ones would
        // fail as well.
        EXPECT_EQ(level0(image), c.samples);
    }
}

TEST_F(PsdFileTest, RefusalsPrintTheirMessage) {
    std::string name = path("bad.psd");
    std::string in = " in \"" + name + "\" file\n";
    // These documents end right after the compression field, with no plane bytes. That is enough,
    // as the header's refusal comes before anything looks at the planes.
    auto header = [](int channels, int depth, int mode) { return psdHeader(channels, 2, 2, depth, mode, 0); };
    // With the row's 20 filler bytes this reaches the full 26 bytes of a header, so the version is
    // the only thing wrong. The row with version 1 and 10 filler bytes has 16 and ends too early
    // instead.
    ByteWriter badVersion;
    badVersion.text("8BPS").u16(2);
    // A multichannel document with 0 channels passes the header and fails on its size, unlike a
    // grey one. The width 0x80000000 is printed as a signed number. In the last row 2000 bytes are
    // the counts of 1000 rows, and the 100 bytes left are 50 packets of at most 128 samples: 6400
    // where 1000000 are needed.
    struct Case {
        Bytes bytes;
        std::string message;  // of load; info prints the same header messages
        // Rows with false are refused by load after the header was accepted, so their message
        // starts with load() and info isn't tried on them.
        bool headerMessage;
    } cases[] = {
        {ByteWriter().text("8BPX").fill(40).bytes, "ImageLoaderPSD::read_header(): wrong signature" + in, true},
        {ByteWriter().bytes, "ImageLoaderPSD::read_header(): wrong signature" + in, true},
        {ByteWriter().text("8BPS").u16(1).fill(10).bytes, "ImageLoaderPSD::read_header(): unexpected end of \"" +
                                                                name + "\" file\n", true},
        {badVersion.fill(20).bytes, "ImageLoaderPSD::read_header(): wrong version 2" + in, true},
        {header(3, 32, 3).bytes, "ImageLoaderPSD::read_header(): unsupported depth 32" + in, true},
        {header(3, 1, 3).bytes, "ImageLoaderPSD::read_header(): unsupported depth 1" + in, true},
        {header(1, 8, 2).bytes, "ImageLoaderPSD::read_header(): unsupported color mode 2" + in, true},
        {header(4, 8, 4).bytes, "ImageLoaderPSD::read_header(): unsupported color mode 4" + in, true},
        {header(3, 8, 9).bytes, "ImageLoaderPSD::read_header(): unsupported color mode 9" + in, true},
        {header(5, 8, 3).bytes, "ImageLoaderPSD::read_header(): unsupported number of channels 5" + in, true},
        {header(0, 8, 1).bytes, "ImageLoaderPSD::read_header(): unsupported number of channels 0" + in, true},
        {psdHeader(0, 2, 2, 8, 7, 0).bytes, "ImageLoaderPSD::load(): bad size 2x2" + in, false},
        {psdHeader(1, 0, 2, 8, 1, 0).bytes, "ImageLoaderPSD::load(): bad size 2x0" + in, false},
        {psdHeader(1, 2, 0x80000000u, 8, 1, 0).bytes, "ImageLoaderPSD::load(): bad size -2147483648x2" + in, false},
        {psdHeader(1, 2, 2, 8, 1, 2).fill(4).bytes, "ImageLoaderPSD::load(): unsupported compression 2" + in, false},
        {psdHeader(1, 2, 2, 8, 1, 3).fill(4).bytes, "ImageLoaderPSD::load(): unsupported compression 3" + in, false},
        // Planes the bytes left cannot hold, raw and packed.
        {psdHeader(1, 1000, 1000, 8, 1, 0).fill(100).bytes, "ImageLoaderPSD::load(): bad size 1000x1000" + in,
         false},
        {psdHeader(1, 1000, 1000, 8, 1, 1).fill(2000).fill(100, 0x81).bytes,
         "ImageLoaderPSD::load(): bad size 1000x1000" + in, false},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Each row overwrites the same file, which lets the expected messages be built from one
        // name before the loop.
        writeBytes(name, c.bytes);
        Image image;
        std::string errors;
        EXPECT_EQ(load(image, name, &errors), 0);
        EXPECT_EQ(errors, c.message);
        EXPECT_FALSE(image.isLoaded());
        if (c.headerMessage) {
            // The message is the same as load's, since both report header faults under the name
            // read_header().
            EXPECT_EQ(info(image, name, &errors), 0);
            EXPECT_EQ(errors, c.message);
        }
    }
    // A file that can't be opened is reported before the shared header code runs, so here the
    // message carries the name of the method called.
    Image image;
    std::string errors;
    EXPECT_EQ(load(image, path("missing.psd"), &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderPSD::load(): can't open \"" + path("missing.psd") + "\" file\n");
    EXPECT_EQ(info(image, path("missing.psd"), &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderPSD::info(): can't open \"" + path("missing.psd") + "\" file\n");
}

// A file cut anywhere after its header fails and keeps the shape without
// data; so does a section whose length passes the end.
TEST_F(PsdFileTest, CutFilesFailWithUnexpectedEnd) {
    // Three 3x2 planes take 18 bytes, so the whole document has 58 and each cut from 26 to 57
    // bytes must fail.
    Bytes raw = psdHeader(3, 2, 3, 8, 3, 0).fill(18, 7).bytes;
    // Two channels of two rows need four 16-bit counts, the 8 filler bytes. Each plane is then one
    // packet: 0x83 repeats its byte 126 times, clipped to the plane's 4 samples, so losing even
    // the last byte leaves the second plane unfilled.
    Bytes packed = psdHeader(2, 2, 2, 8, 1, 1).fill(8).raw({0x83, 1, 0x83, 2}).bytes;
    // A 1x1 grey header whose first section claims 100 bytes while the file ends right after the
    // length.
    Bytes longSection = ByteWriter().text("8BPS").u16(1).fill(6).u16(1).u32(1).u32(1).u16(8).u16(1).u32(100).bytes;
    std::string name = path("cut.psd");
    for (const Bytes *whole : {&raw, &packed}) {
        // Cuts start at 26, the header's size. A shorter file is refused by read_header() with
        // another message, which the check below would not accept.
        for (size_t size = 26; size < whole->size(); size++) {
            SCOPED_TRACE(size);
            writeBytes(name, Bytes(whole->begin(), whole->begin() + long(size)));
            // A new image for each cut, so that no shape or data from an earlier size can hide a
            // failure.
            Image image;
            std::string errors;
            EXPECT_EQ(load(image, name, &errors), 0);
            EXPECT_FALSE(image.isLoaded());
            // Cut planes are the unexpected end; a cut before the planes may
            // also leave too few bytes for the size.
            EXPECT_TRUE(errors == "ImageLoaderPSD::load(): unexpected end of \"" + name + "\" file\n" ||
                        errors.rfind("ImageLoaderPSD::load(): bad size", 0) == 0)
                << errors;
        }
    }
    writeBytes(name, longSection);
    Image image;
    std::string errors;
    EXPECT_EQ(load(image, name, &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderPSD::load(): unexpected end of \"" + name + "\" file\n");
    // The planes' bytes are there but the packed data ends early: the shape stays.
    writeBytes(name, psdHeader(1, 4, 4, 8, 1, 1).fill(8).raw({0xfe, 1}).bytes);
    // The two packed bytes could in the best case give 128 samples, more than the 16 needed, so
    // the size is accepted and the shape set. The packet 0xfe then gives only three, and decoding
    // runs out of bytes.
    EXPECT_EQ(load(image, name, &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderPSD::load(): unexpected end of \"" + name + "\" file\n");
    EXPECT_EQ(image.getWidth(), 4);
    EXPECT_FALSE(image.isLoaded());
}

// Each format is saved, its header compared byte for byte, loaded again and, for 2D images, read
// by ImageMagick, so a mistake shared by our writer and loader would still show.
TEST_F(PsdFileTest, EveryWriterRowRoundTripsAndImageMagickReadsIt) {
    struct Case {
        // channels, mode and bits are what the header must say for the format. For a volume the
        // slices are stored as channels of a mode 7 document, so channels equals depth there.
        int type, format, depth, channels, mode, bits;
    } cases[] = {
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_R8, 1, 1, 1, 8},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RG8, 1, 2, 1, 8},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGB8, 1, 3, 3, 8},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA8, 1, 4, 3, 8},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_R16, 1, 1, 1, 16},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RG16, 1, 2, 1, 16},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGB16, 1, 3, 3, 16},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA16, 1, 4, 3, 16},
        {Image::IMAGE_3D, Image::IMAGE_FORMAT_R8, 5, 5, 7, 8},
        {Image::IMAGE_3D, Image::IMAGE_FORMAT_R16, 3, 3, 7, 16},
    };
    const int width = 6, height = 4;
    for (const Case &c : cases) {
        SCOPED_TRACE(Image::getFormatName(c.format) + std::string(c.type == Image::IMAGE_3D ? " 3D" : " 2D"));
        Image source;
        // The source has two mipmap levels, but the file has room for one. The size check and the
        // single level of the loaded image show that only level 0 is written.
        if (c.type == Image::IMAGE_3D) source.create3D(width, height, c.depth, c.format, 2);
        else source.create2D(width, height, c.format, 2);
        fillPattern(source, uint32_t(c.format * 10 + c.depth));
        std::string name = path("ours.psd");
        ASSERT_EQ(save(source, name), 1);
        Bytes file = readBytes(name);
        int bytes = c.bits / 8;
        // The planes are raw, so the size follows from the shape: RGB16 at 6x4 gives 40 + 6 * 4 *
        // 3 * 2 = 184 bytes.
        ASSERT_EQ(file.size(), 40u + size_t(width * height * c.channels * bytes));
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 40),
                  psdHeader(c.channels, height, width, c.bits, c.mode, 0).bytes);
        Image back;
        ASSERT_EQ(load(back, name), 1);
        EXPECT_EQ(back.getType(), c.type);
        EXPECT_EQ(back.getFormat(), c.format);
        EXPECT_EQ(back.getDepth(), c.depth);
        EXPECT_EQ(back.getNumMipmaps(), 1);
        EXPECT_EQ(level0(back), level0(source));
        // A volume's planes are slices, not colours, so the RGBA comparison below has no meaning
        // for it.
        if (c.type == Image::IMAGE_3D) continue;
        // ImageMagick's view: RGBA at our depth, grey spread over R, G and B.
        // Without layer records it takes no channel for alpha: its alpha is
        // opaque whatever the file holds.
        std::string seen = runOk("/usr/bin/convert " + name + " -depth " + std::to_string(c.bits) +
                                 " -endian LSB rgba:-");
        ASSERT_EQ(seen.size(), size_t(width * height * 4 * bytes));
        Bytes samples = level0(source);
        for (int i = 0; i < width * height; i++) {
            for (int ch = 0; ch < 4; ch++) {
                // The source channel expected in output channel ch, or -1 where full opacity is
                // expected. For RG8 this gives 0, 0, 0, -1, so the stored alpha isn't compared
                // here; for RGBA8 it gives 0, 1, 2, -1. The alpha was already checked by the round
                // trip above.
                int from = ch == 3 ? -1 : c.channels <= 2 ? 0 : (ch < c.channels ? ch : -1);
                uint32_t want = bytes == 1 ? 0xff : 0xffff;
                if (from >= 0) {
                    want = 0;
                    memcpy(&want, &samples[(i * c.channels + from) * bytes], bytes);
                }
                // memcpy fills one or two of the four bytes, so the rest must start as zero.
                // Reading the value as a number relies on a little-endian machine, as does the
                // -endian LSB of the command.
                uint32_t got = 0;
                memcpy(&got, &seen[(i * 4 + ch) * bytes], bytes);
                ASSERT_EQ(got, want) << "pixel " << i << " channel " << ch;
            }
        }
    }
}

TEST_F(PsdFileTest, WriterRefusals) {
    // No row of the round-trip table has a float format, so this is refused whatever the image
    // type.
    Image floats;
    floats.create2D(2, 2, Image::IMAGE_FORMAT_RGB32F);
    std::string errors;
    std::string name = path("f.psd");
    EXPECT_EQ(save(floats, name, &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderPSD::save(): can't save RGB32F format into the \"" + name + "\" file\n");
    // The refusal must come before the file is created, or an empty file would be left behind.
    EXPECT_FALSE(std::filesystem::exists(name));

    // RGBA8 can be saved from a 2D image. In a volume the channels of the document are already
    // used for the slices, so the same format is refused.
    Image volume;
    volume.create3D(2, 2, 2, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(save(volume, name, &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderPSD::save(): can't save RGBA8 format into the \"" + name + "\" file\n");

    // The type is refused without regard to the format, and the message names the type instead of
    // the file.
    Image cube;
    cube.createCube(2, 2, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(save(cube, path("cube.psd"), &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderPSD::save(): bad image type " + std::string(cube.getTypeName()) + "\n");
    EXPECT_FALSE(std::filesystem::exists(path("cube.psd")));

    // An R8 image passes the type and format checks, so the save gets as far as creating the file,
    // which fails as the directory doesn't exist.
    Image image;
    image.create2D(2, 2, Image::IMAGE_FORMAT_R8);
    EXPECT_EQ(save(image, path("nodir/x.psd"), &errors), 0);
    EXPECT_EQ(errors, "ImageLoaderPSD::save(): can't create \"" + path("nodir/x.psd") + "\" file\n");
}

}  // namespace

// The extension table: which operation knows which extension, how names
// are lower-cased and split, what a read does to the image before the
// reader runs, and the Image methods that forward to the dispatcher.
#include "ImageFileTestSupport.h"
#include "image/files/ImageLoader.h"

namespace {

// One bit per operation, so a row of the table and the result of operationsOf compare as whole
// numbers: "tga" is 1 + 2 + 8 = 11, "jpeg" is 2 + 8 = 10. A missing bit fails the test just as an
// extra one does.
enum { INFO = 1, LOAD = 2, MIPS = 4, SAVE = 8 };

// Every extension of the table and some that are in none of its rows.
const struct {
    const char *extension;
    // The mask operationsOf must return; 0 says that all four operations treat the extension as
    // unknown.
    int operations;
} extensionTable[] = {
    {"texture", INFO | LOAD | MIPS | SAVE},
    {"dds", INFO | LOAD | MIPS | SAVE},
    {"tga", INFO | LOAD | SAVE},
    {"psd", INFO | LOAD | SAVE},
    {"png", INFO | LOAD | SAVE},
    {"jpg", INFO | LOAD | SAVE},
    {"jpeg", LOAD | SAVE},
    {"jpe", LOAD | SAVE},
    {"jif", LOAD | SAVE},
    {"jfif", LOAD | SAVE},
    {"jfi", LOAD | SAVE},
    {"tif", INFO | LOAD | SAVE},
    {"tiff", INFO | LOAD | SAVE},
    {"exr", LOAD | SAVE},
    {"ies", INFO | LOAD},
    {"hdr", LOAD},
    {"ppm", LOAD},
    {"pgm", LOAD},
    {"sgi", LOAD},
    {"bw", LOAD},
    {"la", LOAD},
    {"int", LOAD},
    {"inta", LOAD},
    {"rgb", LOAD},
    {"rgba", LOAD},
    {"gz", 0},
    {"bmp", 0},
    {"tga2", 0},
    {"targa", 0},
    {"texturetexture", 0},
};

class DispatchTest : public ImageFileTest {
protected:
    // Which operations reach a reader or writer for the extension: a known
    // one fails on a missing directory with the reader's own message.
    int operationsOf(const std::string &extension) {
        std::string name = dir + "/missing/x." + extension;
        Image loaded;
        // The save probe needs an image with data. An empty one is turned away with "image is not
        // loaded", which is not the unknown format message and so could count as SAVE for an
        // extension without a writer.
        EXPECT_TRUE(loaded.create2D(1, 1, Image::IMAGE_FORMAT_RGB8));
        int result = 0;
        std::string errors;
        int known = 0;
        Image image;
        // info and load_mipmaps say nothing about an unknown extension, so any message means that
        // a reader was reached. load and save do print for an unknown one, so their probes compare
        // with that exact text, which must stay in step with the dispatcher's wording.
        CAPTURE_ERRORS(ImageLoader::info(image, name.c_str()), result, errors);
        if (!errors.empty()) known |= INFO;
        CAPTURE_ERRORS(ImageLoader::load(image, name.c_str()), result, errors);
        if (errors != "ImageLoader::load(): unknown format of \"" + name + "\" file\n") known |= LOAD;
        CAPTURE_ERRORS(ImageLoader::load_mipmaps(image, name.c_str(), 0), result, errors);
        if (!errors.empty()) known |= MIPS;
        CAPTURE_ERRORS(ImageLoader::save(loaded, name.c_str(), 0.5f), result, errors);
        if (errors != "ImageLoader::save(): unknown format of \"" + name + "\" file\n") known |= SAVE;
        EXPECT_EQ(result, 0);  // every one of them fails on the missing directory
        return known;
    }

    // Writes a 3x2 RGB8 picture and returns its full path. Callers depend on that shape:
    // ConstructorFromAName expects width 3, and the test of lowered names expects RGB8.
    std::string savedTga(const char *file) {
        Image image;
        EXPECT_TRUE(image.create2D(3, 2, Image::IMAGE_FORMAT_RGB8));
        fillPattern(image, 3);
        std::string name = path(file);
        EXPECT_EQ(image.saveAs(name.c_str()), 1);
        return name;
    }

    // The state a failed or unknown read must leave: a 2D RGBA8 shape of 1x1x1 with one mipmap and
    // no data. Callers that read into an existing image first give it another shape, so that a
    // skipped clear shows.
    static void expectCleared(const Image &image) {
        EXPECT_EQ(image.getType(), Image::IMAGE_2D);
        EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA8);
        EXPECT_EQ(image.getWidth(), 1);
        EXPECT_EQ(image.getHeight(), 1);
        EXPECT_EQ(image.getDepth(), 1);
        EXPECT_EQ(image.getNumMipmaps(), 1);
        EXPECT_FALSE(image.isLoaded());
    }
};

TEST_F(DispatchTest, EachOperationKnowsItsExtensions) {
    for (const auto &row : extensionTable) {
        SCOPED_TRACE(row.extension);
        EXPECT_EQ(operationsOf(row.extension), row.operations);
    }
}

TEST_F(DispatchTest, OnlyAsciiLettersAreLowered) {
    // One file is saved and copied, so the bytes are the same under each name and just the case of
    // the extension can change the outcome.
    std::string saved = savedTga("pic.tga");
    for (const char *variant : {"pic.TGA", "pic.Tga"}) {
        std::filesystem::copy_file(saved, path(variant));
        Image image;
        EXPECT_EQ(image.load(path(variant).c_str()), 1) << variant;
        EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
    }
    // A lowered UTF-8 byte would be another text, never "tga".
    EXPECT_EQ(operationsOf("tg\xC3\x81"), 0);
}

TEST_F(DispatchTest, UnknownNamesLeaveTheClearedImage) {
    // Four ways to split a name: the last dot counts and gives "gz", a dot in a directory name
    // gives no extension, a trailing dot gives an empty one, and the last name has no dot. The
    // test writes none of these files, yet the error is about the format, so the lookup comes
    // before any open.
    for (const char *file : {"archive.tar.gz", "old.dir/image", "name.", "noextension"}) {
        SCOPED_TRACE(file);
        std::string name = path(file);
        Image image;
        // Type, format, sizes, mipmap count and loaded state all differ from what expectCleared
        // wants, so a field that the clear missed would fail.
        ASSERT_TRUE(image.create3D(4, 4, 4, Image::IMAGE_FORMAT_R16, 2));
        int result;
        std::string errors;
        CAPTURE_ERRORS(image.load(name.c_str()), result, errors);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors, "ImageLoader::load(): unknown format of \"" + name + "\" file\n");
        expectCleared(image);

        // load has already cleared the image, so it gets a new shape for info to clear.
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        CAPTURE_ERRORS(image.info(name.c_str()), result, errors);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors, "");
        expectCleared(image);
    }
    // A known reader that fails also starts from the cleared image.
    Image image;
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
    testing::internal::CaptureStderr();
    EXPECT_EQ(image.load(path("missing.tga").c_str()), 0);
    testing::internal::GetCapturedStderr();
    expectCleared(image);
}

TEST_F(DispatchTest, LoadMipmapsKnowsOnlyTheMipmappedFiles) {
    std::string tga = savedTga("flat.tga");
    Image image;
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
    int result;
    std::string errors;
    // The second argument is the first mipmap to read and selects load_mipmaps instead of load.
    // The TGA exists, so the silent 0 comes from the lookup and not from a failed open.
    CAPTURE_ERRORS(image.load(tga.c_str(), 0), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "");
    expectCleared(image);

    Image chain;
    // Levels of 8, 4, 2 and 1 pixels a side. Reading from level 1 drops the 8x8 one and leaves
    // three levels with 4x4 on top.
    ASSERT_TRUE(chain.create2D(8, 8, Image::IMAGE_FORMAT_R8, 4));
    fillPattern(chain, 5);
    std::string texture = path("chain.texture");
    ASSERT_EQ(chain.saveAs(texture.c_str()), 1);
    ASSERT_EQ(image.load(texture.c_str(), 1), 1);
    EXPECT_EQ(image.getNumMipmaps(), 3);
    EXPECT_EQ(image.getWidth(), 4);
    // The whole loaded chain, 16 + 4 + 1 = 21 pixels, is compared in one piece. That works because
    // the levels lie one after another in memory.
    EXPECT_EQ(Bytes(image.data, image.data + image.getSize()),
              Bytes(chain.getMipData(1), chain.getMipData(1) + image.getSize()));
}

TEST_F(DispatchTest, SaveNeedsDataAndPassesQualityToJpegOnly) {
    Image empty;
    int result;
    std::string errors;
    CAPTURE_ERRORS(empty.saveAs(path("none.tga").c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoader::save(): image is not loaded\n");
    EXPECT_FALSE(std::filesystem::exists(path("none.tga")));

    const struct {
        const char *extension;
        int format;
    } writers[] = {
        {"tga", Image::IMAGE_FORMAT_RGBA8},   {"texture", Image::IMAGE_FORMAT_RGBA8},
        {"dds", Image::IMAGE_FORMAT_RGBA8},   {"png", Image::IMAGE_FORMAT_RGBA8},
        {"tif", Image::IMAGE_FORMAT_RGBA8},   {"tiff", Image::IMAGE_FORMAT_RGBA8},
        {"exr", Image::IMAGE_FORMAT_RGBA16F}, {"jpg", Image::IMAGE_FORMAT_RGB8},
    };
    for (const auto &writer : writers) {
        SCOPED_TRACE(writer.extension);
        Image image;
        ASSERT_TRUE(image.create2D(16, 16, writer.format));
        fillPattern(image, 9);
        std::string low = path(std::string("low.") + writer.extension);
        std::string high = path(std::string("high.") + writer.extension);
        ASSERT_EQ(image.saveAs(low.c_str(), 0.1f), 1);
        ASSERT_EQ(image.saveAs(high.c_str(), 0.95f), 1);
        bool jpeg = std::string(writer.extension) == "jpg";
        // Both sides are booleans: the two files must be equal for the other writers and different
        // for "jpg". Equality also needs writers that put nothing variable, such as a time, into
        // the file.
        EXPECT_EQ(readBytes(low) == readBytes(high), !jpeg);
    }
}

TEST_F(DispatchTest, AnyCaseOfAJpegNameReachesTheJpegReader) {
    Image image;
    ASSERT_TRUE(image.create2D(16, 8, Image::IMAGE_FORMAT_R8));
    fillPattern(image, 4);
    std::string saved = path("photo.jpg");
    ASSERT_EQ(image.saveAs(saved.c_str()), 1);
    // JPEG is lossy, so the copies are compared with this decoded picture and not with the source
    // pixels.
    Image reference;
    ASSERT_EQ(reference.load(saved.c_str()), 1);
    for (const char *variant : {"photo.JPG", "photo.Jpeg", "photo.jfif"}) {
        SCOPED_TRACE(variant);
        std::filesystem::copy_file(saved, path(variant));
        Image loaded;
        ASSERT_EQ(loaded.load(path(variant).c_str()), 1);
        EXPECT_EQ(loaded.getFormat(), Image::IMAGE_FORMAT_R8);
        EXPECT_EQ(level0(loaded), level0(reference));
    }
    // info knows only "jpg" of the JPEG names; exr has no info either.
    ASSERT_EQ(image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA16F), 1);
    ASSERT_EQ(image.saveAs(path("half.exr").c_str()), 1);
    // Both files are on the disk, photo.Jpeg from the copy above, so the silent 0 is the lookup's
    // answer and not a failed open.
    for (const char *file : {"photo.Jpeg", "half.exr"}) {
        Image shape;
        ASSERT_TRUE(shape.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        int result;
        std::string errors;
        CAPTURE_ERRORS(shape.info(path(file).c_str()), result, errors);
        EXPECT_EQ(result, 0) << file;
        EXPECT_EQ(errors, "") << file;
        expectCleared(shape);
    }
    Image shape;
    ASSERT_EQ(shape.info(path("photo.JPG").c_str()), 1);
    EXPECT_EQ(shape.getWidth(), 16);
    EXPECT_FALSE(shape.isLoaded());

    // load_mipmaps knows none of the library formats.
    Image png;
    ASSERT_TRUE(png.create2D(4, 4, Image::IMAGE_FORMAT_RGB8));
    ASSERT_EQ(png.saveAs(path("flat.png").c_str()), 1);
    int result;
    std::string errors;
    CAPTURE_ERRORS(png.load(path("flat.png").c_str(), 0), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "");
    expectCleared(png);
}

// Netpbm names reach their reader with big-endian 16-bit samples; an SGI
// file under any of its names and a PSD file round trip through the table.
TEST_F(DispatchTest, PlainFormatsReachTheirReaders) {
    // A largest value of 1023 does not fit in a byte, so the one sample takes two, high byte
    // first. It must come back as 0x03fe, neither swapped to 0xfe03 nor scaled up to 16 bits.
    const uint8_t pgm[] = {'P', '5', ' ', '1', ' ', '1', ' ', '1', '0', '2', '3', '\n', 0x03, 0xfe};
    for (const char *file : {"a.pgm", "b.PPM", "c.Pgm"}) {
        SCOPED_TRACE(file);
        writeBytes(path(file), Bytes(pgm, pgm + sizeof(pgm)));
        Image image;
        ASSERT_EQ(ImageLoader::load(image, path(file).c_str()), 1);
        EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R16);
        EXPECT_EQ(elements(image), std::vector<uint32_t>{0x03fe});
    }
    Bytes sgi(512, 0);
    const uint8_t head[] = {0x01, 0xda, 0, 1, 0, 2, 0, 1, 0, 1, 0, 1};
    std::copy(head, head + sizeof(head), sgi.begin());
    sgi.push_back(77);
    for (const char *file : {"a.sgi", "b.bw", "c.la", "d.int", "e.inta", "f.rgb", "g.RGBA"}) {
        SCOPED_TRACE(file);
        writeBytes(path(file), sgi);
        Image image;
        ASSERT_EQ(ImageLoader::load(image, path(file).c_str()), 1);
        EXPECT_EQ(elements(image), std::vector<uint32_t>{77});
        // info knows none of these names, so it returns 0 although the same file has just loaded.
        EXPECT_EQ(ImageLoader::info(image, path(file).c_str()), 0);
    }
    Image volume;
    ASSERT_TRUE(volume.create3D(3, 2, 4, Image::IMAGE_FORMAT_R8));
    fillPattern(volume, 9);
    ASSERT_EQ(ImageLoader::save(volume, path("v.psd").c_str(), 0.85f), 1);
    Image back;
    ASSERT_EQ(ImageLoader::info(back, path("v.psd").c_str()), 1);
    EXPECT_EQ(back.getDepth(), 4);
    ASSERT_EQ(ImageLoader::load(back, path("v.psd").c_str()), 1);
    EXPECT_EQ(level0(back), level0(volume));
}

TEST_F(DispatchTest, ConstructorFromAName) {
    // A constructor returns no status, so a failed read shows in the image's state instead.
    Image unknown("picture.bmp");
    expectCleared(unknown);

    std::string name = savedTga("made.tga");
    Image made(name.c_str());
    EXPECT_TRUE(made.isLoaded());
    EXPECT_EQ(made.getWidth(), 3);
    EXPECT_EQ(made.getFormat(), Image::IMAGE_FORMAT_RGB8);
    EXPECT_EQ(made.file_compression, Image::IMAGE_FILE_COMPRESSION_LZ4_HIGH);
}

}  // namespace

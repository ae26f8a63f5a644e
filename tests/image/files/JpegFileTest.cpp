// JPEG files: cjpeg's encodings of test-made PGM/PPM files (progressive,
// optimised, restarts, arithmetic, samplings) load byte-equal to djpeg's
// decoding, cut files too; our files carry the standard tables scaled for
// the truncated quality; CMYK, empty and hostile files are refused.
#include <cmath>
#include <cstring>
#include <limits>

#include "ImageFileTestSupport.h"
#include "image/files/ImageLoaderJPG.h"

namespace {

// djpeg's PNM output without its header.
Bytes pnmSamples(const std::string &pnm, int *width = nullptr, int *height = nullptr) {
    int w = 0, h = 0, maxval = 0, consumed = 0;
    char magic[3] = {};
    // %n is not counted in sscanf's result, so 4 means that the whole header was read. Anything
    // else, such as no output at all, gives no samples.
    if (sscanf(pnm.c_str(), "%2s %d %d %d%n", magic, &w, &h, &maxval, &consumed) != 4) return {};
    if (width) *width = w;
    if (height) *height = h;
    // After maxval comes exactly one whitespace byte, then the samples. Only that one may be
    // skipped, because a sample can have the value of a blank too. For "P5", "45 31" and "255" on
    // their own lines consumed is 12 and the samples start at byte 13.
    return Bytes(pnm.begin() + consumed + 1, pnm.end());
}

// A smooth pattern with some edges: the codec gets real work in every block.
Bytes pattern(int width, int height, int channels) {
    // Rows from the top with interleaved channels, as writePnm() expects them. Cells of 7 x 5
    // pixels differ by 90 and do not line up with the codec's 8 x 8 blocks: along the first row,
    // channel 0 goes from 30 at x = 6 to 125 at x = 7.
    Bytes samples;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < channels; c++)
                samples.push_back(uint8_t((x * 5 + y * 3 + c * 60 + ((x / 7 + y / 5) % 2) * 90) & 0xFF));
    return samples;
}

// The quantisation tables of a file, in file order (zigzag).
std::vector<Bytes> quantTables(const Bytes &file) {
    std::vector<Bytes> tables;
    // Starts after the two-byte start marker and steps from segment to segment.
    for (size_t i = 2; i + 4 < file.size();) {
        if (file[i] != 0xFF) break;
        int marker = file[i + 1];
        // The length is big-endian and counts its own two bytes but not the marker, so the next
        // segment begins at i + 2 + length.
        size_t length = size_t(file[i + 2] << 8 | file[i + 3]);
        // One segment may carry several tables. Each takes 65 bytes here: one byte with precision
        // and number, which is dropped, and 64 one-byte values. A length of 67 therefore holds one
        // table and 132 holds two.
        if (marker == 0xDB)
            for (size_t p = i + 4; p + 65 <= i + 2 + length; p += 65) tables.emplace_back(file.begin() + long(p + 1), file.begin() + long(p + 65));
        // Coded scan data follows this marker and has no segment lengths to step by.
        if (marker == 0xDA) break;
        i += 2 + length;
    }
    return tables;
}

// The standard tables in zigzag order, scaled as the library scales them.
Bytes scaledTable(bool chroma, int quality) {
    static const uint8_t luminance[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                          26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                          56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                          95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
    static const uint8_t chrominance[64] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
                                            99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                            99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                            99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    // Quality 0 is raised to 1 here, which also keeps the division below from failing.
    int q = std::min(100, std::max(1, quality));
    // A percentage: quality 85 gives 30, 50 gives 100 and 10 gives 500.
    int scale = q < 50 ? 5000 / q : 200 - q * 2;
    Bytes table;
    for (int i = 0; i < 64; i++) {
        // Adding 50 rounds to the nearest whole number: at quality 85 the first luminance entry is
        // (16 * 30 + 50) / 100 = 5.
        long v = ((chroma ? chrominance[i] : luminance[i]) * long(scale) + 50) / 100;
        // Entries must stay from 1 to 255. Quality 100 has scale 0 and would make every entry 0,
        // and low qualities would overflow a byte.
        table.push_back(uint8_t(std::min(255L, std::max(1L, v))));
    }
    return table;
}

// Uses djpeg as the reference decoder, so the tests need no stored images.
class JpegFileTest : public ImageFileTest {
protected:
    // Loads a file and checks it equals djpeg's decoding of it.
    void expectLikeDjpeg(const std::string &name, int format, const std::string &what) {
        Image image;
        // A failure here ends only this helper; the calling test goes on.
        ASSERT_EQ(ImageLoaderJPG::load(image, name.c_str()), 1) << what;
        EXPECT_EQ(image.getFormat(), format) << what;
        int width, height;
        // run() and not runOk(), because djpeg exits with a non-zero status after a warning, which
        // is what a cut file causes, though it still writes the picture.
        Bytes want = pnmSamples(run("/usr/bin/djpeg -pnm " + name + " 2>/dev/null"), &width, &height);
        EXPECT_EQ(image.getWidth(), width) << what;
        EXPECT_EQ(image.getHeight(), height) << what;
        EXPECT_EQ(level0(image), want) << what;
    }
};

TEST_F(JpegFileTest, CjpegEncodingsLoadLikeDjpeg) {
    // Neither 45 nor 31 is a multiple of 8, so the blocks at the right and bottom edges are only
    // partly filled.
    writePnm(path("grey.pgm"), 45, 31, 1, pattern(45, 31, 1));
    writePnm(path("colour.ppm"), 45, 31, 3, pattern(45, 31, 3));
    const char *options[] = {"",           "-progressive", "-optimize",         "-restart 1",
                             "-arithmetic", "-sample 1x1",  "-sample 2x1",       "-progressive -sample 2x2",
                             "-quality 30", "-grayscale",  "-arithmetic -progressive"};
    for (const char *input : {"grey.pgm", "colour.ppm"}) {
        for (const char *option : options) {
            std::string out = path("c.jpg");
            runOk("/usr/bin/cjpeg " + std::string(option) + " -outfile " + out + " " + path(input));
            // -grayscale drops the colour when encoding, so the colour input too must then load as
            // a single channel.
            bool grey = input[0] == 'g' || std::string(option) == "-grayscale";
            expectLikeDjpeg(out, grey ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_RGB8,
                            std::string(input) + " " + option);
        }
    }
}

TEST_F(JpegFileTest, CutScanDataLoadsWithOneWarning) {
    writePnm(path("colour.ppm"), 64, 64, 3, pattern(64, 64, 3));
    for (const char *option : {"", "-progressive"}) {
        runOk("/usr/bin/cjpeg " + std::string(option) + " -outfile " + path("whole.jpg") + " " + path("colour.ppm"));
        Bytes whole = readBytes(path("whole.jpg"));
        // Two thirds of the file keep the headers and part of the picture data. What is missing
        // must be filled in just as djpeg does it, in one pass and in progressive files alike.
        writeBytes(path("cut.jpg"), Bytes(whole.begin(), whole.begin() + long(whole.size() * 2 / 3)));
        int result;
        std::string errors;
        Image image;
        CAPTURE_ERRORS(ImageLoaderJPG::load(image, path("cut.jpg").c_str()), result, errors);
        EXPECT_EQ(result, 1) << option;
        // Compares the whole output, so a repeated warning or an extra message fails as well.
        EXPECT_EQ(errors, "ImageLoaderJPG::output_message(): Premature end of JPEG file\n") << option;
        expectLikeDjpeg(path("cut.jpg"), Image::IMAGE_FORMAT_RGB8, std::string("cut ") + option);
    }
}

TEST_F(JpegFileTest, RefusedFiles) {
    writePnm(path("colour.ppm"), 16, 16, 3, pattern(16, 16, 3));
    runOk("/usr/bin/cjpeg -outfile " + path("whole.jpg") + " " + path("colour.ppm"));
    Bytes whole = readBytes(path("whole.jpg"));
    writeBytes(path("empty.jpg"), {});
    // Thirty bytes end before the frame header, so no image size is known. The library's text is
    // the same as for the cut files above, but here it must end in a refusal.
    writeBytes(path("header.jpg"), Bytes(whole.begin(), whole.begin() + 30));
    // The first two letters are the 0x68 and 0x65 quoted in the expected message.
    writeBytes(path("notjpeg.jpg"), Bytes{'h', 'e', 'l', 'l', 'o'});
    // The library reads four-channel files without complaint, so here the loader itself must
    // refuse the format.
    runOk("/usr/bin/convert -size 8x8 xc:red -colorspace CMYK " + path("cmyk.jpg"));
    // A progressive file whose last scan is repeated past the scan limit.
    runOk("/usr/bin/cjpeg -progressive -grayscale -outfile " + path("p.jpg") + " " + path("colour.ppm"));
    Bytes progressive = readBytes(path("p.jpg"));
    size_t lastScan = 0;
    // Inside coded data an FF byte is followed by a zero or a restart marker, so FF DA cannot turn
    // up there by chance, and the last match is the start of the last scan.
    for (size_t i = 0; i + 1 < progressive.size(); i++)
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA) lastScan = i;
    // Leaves off the two-byte end marker; a copy of it between the scans would end the picture
    // early.
    Bytes scan(progressive.begin() + long(lastScan), progressive.end() - 2);
    Bytes many(progressive.begin(), progressive.end() - 2);
    // 1001 copies exceed the limit of 1000 whatever number of scans the file had before.
    for (int i = 0; i < 1001; i++) many.insert(many.end(), scan.begin(), scan.end());
    // Puts the end marker back, so that the number of scans is the only thing out of order.
    many.insert(many.end(), {0xFF, 0xD9});
    writeBytes(path("scans.jpg"), many);

    const struct {
        const char *file;
        const char *libraryText;  // "" when the library says nothing
        bool libraryError;
    } table[] = {
        {"empty.jpg", "Empty input file", true},
        {"header.jpg", "Premature end of JPEG file", true},
        {"notjpeg.jpg", "Not a JPEG file: starts with 0x68 0x65", true},
        {"cmyk.jpg", "", false},
        {"scans.jpg", "Too many scans (more than 1000)", true},
    };
    for (const auto &row : table) {
        std::string name = path(row.file);
        // info() has to refuse each file too, including the one with too many scans, so a look at
        // the header alone would not be enough.
        for (bool load : {true, false}) {
            Image image;
            int result;
            std::string errors;
            CAPTURE_ERRORS(load ? ImageLoaderJPG::load(image, name.c_str()) : ImageLoaderJPG::info(image, name.c_str()),
                           result, errors);
            EXPECT_EQ(result, 0) << row.file;
            EXPECT_FALSE(image.isLoaded());
            std::string function = load ? "ImageLoaderJPG::load()" : "ImageLoaderJPG::info()";
            std::string tail = row.libraryError ? (load ? ": can't load \"" : ": can't read info from \"") + name + "\" file\n"
                                                : ": unsupported format in \"" + name + "\" file\n";
            EXPECT_NE(errors.find(row.libraryText), std::string::npos) << row.file << ": " << errors;
            EXPECT_NE(errors.find(function + tail), std::string::npos) << row.file << ": " << errors;
        }
    }
}

TEST_F(JpegFileTest, SavedFilesCarryTheScaledStandardTables) {
    // The quality times 100 is cut, not rounded: 0.999 becomes 99. NaN and negative values become
    // 0, which scaledTable() treats as 1, and huge ones stop at 100.
    const struct {
        float quality;
        int library;
    } table[] = {{0.85f, 85}, {1.0f, 100}, {0.999f, 99}, {0.5f, 50}, {0.1f, 10},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {-3.0f, 0}, {1e20f, 100}};
    for (int format : {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_RGB8}) {
        Image image;
        image.create2D(33, 20, format, 2);
        Bytes samples = pattern(33, 20, format == Image::IMAGE_FORMAT_R8 ? 1 : 3);
        memcpy(image.data, samples.data(), samples.size());
        for (const auto &row : table) {
            std::string name = path("q.jpg");
            ASSERT_EQ(ImageLoaderJPG::save(image, name.c_str(), row.quality), 1);
            std::vector<Bytes> tables = quantTables(readBytes(name));
            // Grey needs the luminance table only; colour adds one for chrominance.
            ASSERT_EQ(tables.size(), format == Image::IMAGE_FORMAT_R8 ? 1u : 2u);
            // Relies on the file order, luminance first, as quantTables() has dropped the table
            // numbers.
            for (size_t t = 0; t < tables.size(); t++)
                EXPECT_EQ(tables[t], scaledTable(t == 1, row.library)) << "quality " << row.quality;
            expectLikeDjpeg(name, format, "saved");
            // Saving must leave the source pixels untouched, since the same image is saved again
            // for the next quality.
            EXPECT_EQ(Bytes(image.data, image.data + 33 * 20 * image.getPixelSize()), samples) << "image kept";
            Image info;
            ASSERT_EQ(ImageLoaderJPG::info(info, name.c_str()), 1);
            EXPECT_EQ(info.getFormat(), format);
            EXPECT_EQ(info.getWidth(), 33);
            EXPECT_FALSE(info.isLoaded());
        }
        // cjpeg with the same quality codes the same pixels the same way.
        std::string pnm = path(format == Image::IMAGE_FORMAT_R8 ? "s.pgm" : "s.ppm");
        writePnm(pnm, 33, 20, format == Image::IMAGE_FORMAT_R8 ? 1 : 3, samples);
        for (int quality : {100, 85, 20}) {
            // -baseline keeps the table entries within a byte. At quality 20 the scale is 250, so
            // the entry 121 would otherwise become 303.
            runOk("/usr/bin/cjpeg -baseline -quality " + std::to_string(quality) + " -outfile " + path("ref.jpg") + " " + pnm);
            // The small addition keeps a product that rounds to just under the whole number from
            // being cut to one quality less.
            ASSERT_EQ(ImageLoaderJPG::save(image, path("ours.jpg").c_str(), float(quality) / 100.0f + 0.001f), 1);
            Image ours;
            ASSERT_EQ(ImageLoaderJPG::load(ours, path("ours.jpg").c_str()), 1);
            // The decoded pixels are compared and not the files, whose bytes may differ.
            EXPECT_EQ(level0(ours), pnmSamples(runOk("/usr/bin/djpeg -pnm " + path("ref.jpg")))) << quality;
        }
    }
}

TEST_F(JpegFileTest, SaveRefusals) {
    Image rgba;
    rgba.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    int result;
    std::string errors;
    std::string name = path("a.jpg");
    CAPTURE_ERRORS(ImageLoaderJPG::save(rgba, name.c_str(), 0.85f), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderJPG::save(): can't save RGBA8 format into the \"" + name + "\" file\n");
    // The refusal has to come before the file is created, so that no empty file is left behind.
    EXPECT_FALSE(std::filesystem::exists(name));
    Image cube;
    // R8 is a format that can be saved, so only the cube type is left to cause the refusal.
    cube.createCube(4, 4, Image::IMAGE_FORMAT_R8);
    name = path("c.jpg");
    CAPTURE_ERRORS(ImageLoaderJPG::save(cube, name.c_str(), 0.85f), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderJPG::save(): bad image type Cube\n");
    EXPECT_FALSE(std::filesystem::exists(name));
    CAPTURE_ERRORS(ImageLoaderJPG::load(cube, path("missing.jpg").c_str()), result, errors);
    EXPECT_EQ(errors, "ImageLoaderJPG::load(): can't open \"" + path("missing.jpg") + "\" file\n");
}

}  // namespace

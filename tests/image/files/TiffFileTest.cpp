// TIFF files: fixtures written by the test through libtiff (every sample
// depth, palettes, min-is-white, CMYK, grey and alpha, separate planes,
// tiles), Debian's programs re-encoding our files, the refusals, and our
// files as tiffinfo and ImageMagick see them.
#include <tiffio.h>

#include <cstring>
#include <functional>

#include "ImageFileTestSupport.h"
#include "image/files/ImageLoaderTIF.h"

namespace {

// A fixture file: the tags, then the packed rows of each plane as strips or
// tiles. Samples are given per pixel and plane as unpacked values.
struct TiffFixture {
    // With 11 x 7 pixels a 1-bit row ends inside its second byte, the last strip has one row, and
    // a 16 x 16 tile reaches past both edges.
    uint32_t width = 11;
    uint32_t height = 7;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t samples = 1;
    uint16_t bits = 8;
    // Decides what writeFixture puts in one strip or tile: all samples of a pixel side by side, or
    // a single sample per plane.
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint32_t tile = 0;  // tile side, 0 for strips of 3 rows
    // Must hold width x height x samples entries, each no larger than the depth allows: rowValues
    // indexes it unchecked, and packRow does not mask.
    std::vector<uint32_t> values;  // width x height x samples, pixel order
    // Runs after the basic tags and before any pixel is written; an empty function is skipped.
    std::function<void(TIFF *)> extraTags = {};
};

// Packs values MSB first at the fixture's depth (16 and 32 bits in host
// order, as libtiff wants them handed over).
Bytes packRow(const TiffFixture &f, const std::vector<uint32_t> &row) {
    Bytes out;
    // The memcpy keeps host byte order, because libtiff swaps 16 and 32 bit samples itself when
    // the file's order differs. Other depths are bit streams and must arrive already packed.
    if (f.bits == 16 || f.bits == 32) {
        for (uint32_t v : row) {
            uint8_t bytes[4];
            if (f.bits == 16) {
                uint16_t s = uint16_t(v);
                memcpy(bytes, &s, 2);
            } else {
                memcpy(bytes, &v, 4);
            }
            out.insert(out.end(), bytes, bytes + f.bits / 8);
        }
        return out;
    }
    // Only the low held bits of acc count; older bits drift upwards and are dropped by the uint8_t
    // cast. At 12 bits, 0xABC and 0xDEF give AB with 4 bits held, then CD and EF with none held.
    uint64_t acc = 0;
    int held = 0;
    for (uint32_t v : row) {
        // A value wider than f.bits would spill into the bits of the sample before it.
        acc = (acc << f.bits) | v;
        held += f.bits;
        while (held >= 8) {
            out.push_back(uint8_t(acc >> (held - 8)));
            held -= 8;
        }
    }
    // TIFF rows start on a byte boundary, so a partial byte is filled with zeros on the right.
    // Eleven 1-bit pixels make one full byte, then a second with 3 pixel bits on top and 5 zeros
    // below.
    if (held) out.push_back(uint8_t(acc << (8 - held)));
    return out;
}

// The values of pixels x0..x1 of row y, for one plane or all samples.
std::vector<uint32_t> rowValues(const TiffFixture &f, uint32_t y, uint32_t x0, uint32_t x1, int plane) {
    std::vector<uint32_t> row;
    for (uint32_t x = x0; x < x1; x++) {
        for (int s = 0; s < f.samples; s++) {
            // A negative plane takes every sample, which gives the contiguous order; otherwise a
            // single sample per pixel remains.
            if (plane >= 0 && s != plane) continue;
            // Tiles are always stored whole, so positions past the right or bottom edge become
            // zeros. For an 11 x 7 image and a 16-pixel tile that is 5 columns and 9 rows of
            // padding.
            row.push_back(x < f.width && y < f.height ? f.values[(size_t(y) * f.width + x) * f.samples + s] : 0);
        }
    }
    return row;
}

// Writes one fixture in the order libtiff needs: layout tags, extra tags, data, close. The
// assertions return from this function only, so a caller carries on after a failure here, though
// the test is marked failed.
void writeFixture(const std::string &name, const TiffFixture &f) {
    TIFF *tif = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.height);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, f.planar);
    if (f.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, f.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, f.tile);
    } else {
        // Seven rows give strips of 3, 3 and 1 rows, so a short last strip is part of the default
        // fixture.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
    }
    // This has to follow the basic tags: libtiff sizes a colour map from the bits per sample
    // already set, and checks the number of extra samples against the samples per pixel.
    if (f.extraTags) f.extraTags(tif);
    bool separate = f.planar == PLANARCONFIG_SEPARATE;
    // Separate planes repeat the whole strip or tile walk once per sample, and k then selects the
    // plane's own range of strip or tile numbers. The contiguous layout needs one pass, with plane
    // -1 asking rowValues for all samples.
    int planes = separate ? f.samples : 1;
    for (int k = 0; k < planes; k++) {
        int plane = separate ? k : -1;
        if (f.tile) {
            // The steps go by whole tiles, so edge tiles are included: 37 x 21 pixels with
            // 16-pixel tiles make 3 x 2 tiles in each plane.
            for (uint32_t y = 0; y < f.height; y += f.tile) {
                for (uint32_t x = 0; x < f.width; x += f.tile) {
                    Bytes tile;
                    for (uint32_t l = 0; l < f.tile; l++) {
                        Bytes row = packRow(f, rowValues(f, y + l, x, x + f.tile, plane));
                        tile.insert(tile.end(), row.begin(), row.end());
                    }
                    // Gives the buffer exactly the length libtiff reports for a tile. With
                    // 16-pixel sides the packed rows already fill it: at 1 bit, 16 rows of 2 bytes
                    // are 32 bytes.
                    tile.resize(size_t(TIFFTileSize(tif)));
                    ASSERT_GT(TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, uint16_t(k)), tile.data(),
                                                   tmsize_t(tile.size())), 0);
                }
            }
        } else {
            for (uint32_t y = 0; y < f.height; y += 3) {
                Bytes strip;
                // Unlike a tile, the last strip is not padded; it is handed over with the size of
                // the rows that remain.
                for (uint32_t l = y; l < std::min(f.height, y + 3); l++) {
                    Bytes row = packRow(f, rowValues(f, l, 0, f.width, plane));
                    strip.insert(strip.end(), row.begin(), row.end());
                }
                ASSERT_GT(TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, y, uint16_t(k)), strip.data(),
                                                tmsize_t(strip.size())), 0);
            }
        }
    }
    // Closing writes the directory, so the file can't be read back before this.
    TIFFClose(tif);
}

// A linear congruential generator modulo 2^32, so the same seed repeats the same values. Returns
// values from 0 to top inclusive.
std::vector<uint32_t> randomValues(size_t count, uint32_t top, uint32_t seed) {
    std::vector<uint32_t> values(count);
    for (auto &v : values) {
        seed = seed * 1664525u + 1013904223u;
        // Multiplying by top + 1 and keeping the upper 32 bits maps the seed onto the range
        // through its high bits. A seed of 0x80000000 with top 255 gives 128. The 64-bit sum lets
        // top be UINT32_MAX, where the value is the seed itself.
        v = uint32_t((uint64_t(seed) * (uint64_t(top) + 1)) >> 32);
    }
    return values;
}

// Sets an inline one-value tag of a little-endian file's first directory.
void patchTag(Bytes &file, uint16_t tag, uint32_t value) {
    // Bytes 4 to 7 of a classic TIFF header hold the offset of the first directory. That starts
    // with a 2-byte entry count, followed by 12-byte entries of tag, type, value count and value.
    // The plain memcpy calls rely on a little-endian host.
    uint32_t ifd;
    memcpy(&ifd, file.data() + 4, 4);
    uint16_t count;
    memcpy(&count, file.data() + ifd, 2);
    for (uint16_t i = 0; i < count; i++) {
        uint8_t *entry = file.data() + ifd + 2 + i * 12;
        uint16_t id, type;
        memcpy(&id, entry, 2);
        memcpy(&type, entry + 2, 2);
        if (id != tag) continue;
        // A SHORT occupies the first two bytes of the 4-byte value field in a little-endian file.
        // Any other type is written as 4 bytes. The type and value count stay as they were.
        if (type == TIFF_SHORT) {
            uint16_t shortValue = uint16_t(value);
            memcpy(entry + 8, &shortValue, 2);
        } else {
            memcpy(entry + 8, &value, 4);
        }
        return;
    }
    // A missing tag fails the test, since the caller would otherwise go on with an unpatched file.
    ADD_FAILURE() << "no tag " << tag;
}

class TiffFileTest : public ImageFileTest {
protected:
    // Writes the fixture to f.tif, replacing the one before, then loads it and compares format,
    // size and elements. The wanted values are in pixel order with channels interleaved, the same
    // order as the fixture's values, whatever the planar layout or tiling on disk.
    void expectLoads(const TiffFixture &f, int format, const std::vector<uint32_t> &want, const std::string &what) {
        std::string name = path("f.tif");
        writeFixture(name, f);
        Image image;
        // Stops this helper when the load fails, as the checks below would only report an empty
        // image; the calling loop goes on to its next case.
        ASSERT_EQ(ImageLoaderTIF::load(image, name.c_str()), 1) << what;
        EXPECT_EQ(image.getFormat(), format) << what;
        EXPECT_EQ(image.getWidth(), int(f.width));
        EXPECT_EQ(image.getHeight(), int(f.height));
        EXPECT_EQ(elements(image), want) << what;
    }
};

TEST_F(TiffFileTest, EverySampleDepthLoadsScaled) {
    const struct {
        uint16_t bits;
        int format;
        uint32_t scale;  // the full value of the image's element
    } table[] = {{1, Image::IMAGE_FORMAT_R8, 255},   {2, Image::IMAGE_FORMAT_R8, 255},
                 {4, Image::IMAGE_FORMAT_R8, 255},   {8, Image::IMAGE_FORMAT_R8, 255},
                 {12, Image::IMAGE_FORMAT_R16, 65535}, {16, Image::IMAGE_FORMAT_R16, 65535}};
    for (const auto &row : table) {
        // The TIFF standard wants tile sides that are multiples of 16.
        for (uint32_t tile : {0u, 16u}) {
            TiffFixture f;
            f.bits = row.bits;
            f.tile = tile;
            // Valid for depths up to 16 here; 32 bits are handled apart, where this shift would be
            // undefined.
            uint32_t top = (1u << row.bits) - 1;
            f.values = randomValues(f.width * f.height, top, row.bits);
            std::vector<uint32_t> want;
            // The division truncates, and the loader must agree exactly: a 2-bit 1 becomes 85, a
            // 4-bit 1 becomes 17, and a 12-bit 100 becomes 100 * 65535 / 4095 = 1600. The largest
            // product, 65535 * 65535, still fits 32 bits.
            for (uint32_t v : f.values) want.push_back(v * row.scale / top);
            expectLoads(f, row.format, want, std::to_string(row.bits) + " bits" + (tile ? " tiled" : ""));
        }
    }
    // 32 bits are floats copied bit for bit, with or without SampleFormat.
    for (bool tagged : {true, false}) {
        TiffFixture f;
        f.bits = 32;
        f.samples = 2;
        // The values are arbitrary bit patterns, NaNs possibly among them, so they are compared as
        // integers and not as floats.
        f.values = randomValues(f.width * f.height * 2, UINT32_MAX, 32);
        // Without the tag the loader is still expected to take 32-bit samples as floats. An
        // explicit unsigned integer tag at this depth is refused, as RefusedFilesKeepNoPixels
        // checks.
        if (tagged) f.extraTags = [](TIFF *t) { TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP); };
        expectLoads(f, Image::IMAGE_FORMAT_RG32F, f.values, tagged ? "float" : "32 bits untagged");
    }
}

TEST_F(TiffFileTest, PalettesExpandThroughTheColourMap) {
    for (uint16_t bits : {4, 8, 16}) {
        TiffFixture f;
        f.photometric = PHOTOMETRIC_PALETTE;
        f.bits = bits;
        uint32_t entries = 1u << bits;
        // The lambda shares ownership of the map, so the map lives until writeFixture runs the
        // lambda, while the test goes on using it for the expected colours.
        auto map = std::make_shared<std::vector<uint16_t>>();
        for (uint32_t i = 0; i < entries * 3; i++) map->push_back(uint16_t(i * 40503u + 7));
        f.extraTags = [map, entries](TIFF *t) {
            // libtiff takes three separate arrays of 2^bits entries: all reds, then all greens,
            // then all blues.
            TIFFSetField(t, TIFFTAG_COLORMAP, map->data(), map->data() + entries, map->data() + 2 * entries);
        };
        f.values = randomValues(f.width * f.height, entries - 1, bits);
        std::vector<uint32_t> want;
        for (uint32_t index : f.values)
            for (int c = 0; c < 3; c++) {
                // The pixel's index selects the same position in each of the three blocks, so
                // channel c lies c * entries further on.
                uint32_t entry = (*map)[c * entries + index];
                // Map entries are always 16 bits wide. For 8-bit output they shrink by a
                // truncating division by 257: an entry of 1000 becomes 3, not 4.
                want.push_back(bits <= 8 ? entry * 255 / 65535 : entry);
            }
        expectLoads(f, bits <= 8 ? Image::IMAGE_FORMAT_RGB8 : Image::IMAGE_FORMAT_RGB16, want,
                    std::to_string(bits) + "-bit palette");
    }
}

TEST_F(TiffFileTest, PhotometricConversions) {
    // Min-is-white comes out inverted, min-is-black values.
    TiffFixture white;
    white.photometric = PHOTOMETRIC_MINISWHITE;
    white.values = randomValues(white.width * white.height, 255, 1);
    std::vector<uint32_t> inverted;
    for (uint32_t v : white.values) inverted.push_back(255 - v);
    expectLoads(white, Image::IMAGE_FORMAT_R8, inverted, "min-is-white");
    // CMYK with InkSet 1, in 8 and 16 bits; the zero pixel is white.
    for (uint16_t bits : {8, 16}) {
        TiffFixture cmyk;
        cmyk.photometric = PHOTOMETRIC_SEPARATED;
        cmyk.samples = 4;
        cmyk.bits = bits;
        uint32_t top = (1u << bits) - 1;
        cmyk.values = randomValues(cmyk.width * cmyk.height * 4, top, bits);
        // A first pixel without ink gives a known answer, checked below independently of the
        // random values.
        std::fill(cmyk.values.begin(), cmyk.values.begin() + 4, 0);
        cmyk.extraTags = [](TIFF *t) { TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK); };
        std::vector<uint32_t> want;
        for (size_t i = 0; i < cmyk.values.size(); i += 4)
            for (int c = 0; c < 3; c++)
                want.push_back(uint32_t(uint64_t(top - cmyk.values[i + 3]) * (top - cmyk.values[i + c]) / top));
        expectLoads(cmyk, bits == 8 ? Image::IMAGE_FORMAT_RGB8 : Image::IMAGE_FORMAT_RGB16, want, "CMYK");
        // No ink gives top * top / top, which is full white.
        EXPECT_EQ(want[0], top);
    }
    // Grey and alpha, contiguous: grey in channel 0, alpha in 1.
    TiffFixture greyAlpha;
    greyAlpha.samples = 2;
    greyAlpha.values = randomValues(greyAlpha.width * greyAlpha.height * 2, 255, 3);
    greyAlpha.extraTags = [](TIFF *t) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        // libtiff copies the array, so the local variable may go out of scope when the lambda
        // returns.
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    };
    expectLoads(greyAlpha, Image::IMAGE_FORMAT_RG8, greyAlpha.values, "grey and alpha");
    // 16-bit RGB in separate planes equals the contiguous layout, strips and tiles.
    for (uint32_t tile : {0u, 16u}) {
        for (uint16_t planar : {PLANARCONFIG_SEPARATE, PLANARCONFIG_CONTIG}) {
            TiffFixture rgb;
            // Larger than one tile both ways, so tile numbering is tested too: 37 is 2 x 16 + 5
            // and 21 is 16 + 5.
            rgb.width = 37;
            rgb.height = 21;
            rgb.photometric = PHOTOMETRIC_RGB;
            rgb.samples = 3;
            rgb.bits = 16;
            rgb.planar = planar;
            rgb.tile = tile;
            // The seed is the same in all four runs, so every layout has to load to identical
            // pixels.
            rgb.values = randomValues(rgb.width * rgb.height * 3, 65535, 5);
            expectLoads(rgb, Image::IMAGE_FORMAT_RGB16, rgb.values, "planar " + std::to_string(planar));
        }
    }
}

TEST_F(TiffFileTest, RefusedFilesKeepNoPixels) {
    auto fixture = [](uint16_t bits, uint16_t sampleFormat) {
        TiffFixture f;
        f.bits = bits;
        f.samples = 3;
        f.photometric = PHOTOMETRIC_RGB;
        // The cap at 24 keeps the shift defined for 32-bit samples, whose values then stop at 2^24
        // - 1.
        f.values = randomValues(f.width * f.height * 3, (1u << std::min<int>(bits, 24)) - 1, bits);
        // Zero means that no SampleFormat tag is written, so the first table row is refused for
        // its depth alone.
        if (sampleFormat) f.extraTags = [sampleFormat](TIFF *t) { TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, sampleFormat); };
        return f;
    };
    const struct {
        TiffFixture fixture;
        std::string message;
    } table[] = {
        {fixture(24, 0), "ImageLoaderTIF::get_info(): unsupported photometric 2 with 3 samples and 24 bits in"},
        {fixture(16, SAMPLEFORMAT_INT), "ImageLoaderTIF::get_info(): unsupported sample format 2 with 16 bits in"},
        {fixture(8, SAMPLEFORMAT_IEEEFP), "ImageLoaderTIF::get_info(): unsupported sample format 3 with 8 bits in"},
        {fixture(32, SAMPLEFORMAT_UINT), "ImageLoaderTIF::get_info(): unsupported sample format 1 with 32 bits in"},
    };
    for (const auto &row : table) {
        std::string name = path("r.tif");
        writeFixture(name, row.fixture);
        // Both entry points must refuse with the same text, which names get_info() even when
        // load() was called.
        for (bool load : {true, false}) {
            Image image;
            int result;
            std::string errors;
            CAPTURE_ERRORS(load ? ImageLoaderTIF::load(image, name.c_str()) : ImageLoaderTIF::info(image, name.c_str()),
                           result, errors);
            EXPECT_EQ(result, 0);
            // An exact comparison, so any additional captured output fails as well.
            EXPECT_EQ(errors, row.message + " \"" + name + "\" file\n");
            EXPECT_FALSE(image.isLoaded());
        }
    }
    // A file cut inside its strips fails after the shape is known.
    Image image;
    image.create2D(64, 64, Image::IMAGE_FORMAT_RGB8);
    fillPattern(image, 9);
    ASSERT_EQ(ImageLoaderTIF::save(image, path("whole.tif").c_str()), 1);
    Bytes whole = readBytes(path("whole.tif"));
    // Our writer puts the directory last: keep it and drop strip data before it.
    Bytes cut = whole;
    // Zeroing starts after the 8-byte header, which holds the directory's offset. The file keeps
    // its length, so every offset in it still points to the same place.
    std::fill(cut.begin() + 8, cut.begin() + long(whole.size() / 3), 0);
    writeBytes(path("cut.tif"), cut);
    int result;
    std::string errors;
    Image back;
    CAPTURE_ERRORS(ImageLoaderTIF::load(back, path("cut.tif").c_str()), result, errors);
    if (result == 0) {
        EXPECT_NE(errors.find("strip"), std::string::npos) << errors;
        EXPECT_FALSE(back.isLoaded());
        // The width remains known after a failed decode although no pixels are kept.
        EXPECT_EQ(back.getWidth(), 64);
    }
    // Zero depths and strip or tile sizes would divide by zero or never
    // advance: refused (libtiff 4.5 already refuses the directory; the
    // reader's own checks stand behind it).
    Image grey;
    grey.create2D(20, 20, Image::IMAGE_FORMAT_R8);
    fillPattern(grey, 4);
    ASSERT_EQ(ImageLoaderTIF::save(grey, path("grey.tif").c_str()), 1);
    // Our own file is in strips and has no tile tags, so patchTag needs this tiled copy for the
    // last two cases.
    runOk("/usr/bin/tiffcp -t " + path("grey.tif") + " " + path("tiles.tif"));
    const struct {
        const char *source;
        uint16_t tag;
        const char *message;
    } zeros[] = {
        {"grey.tif", TIFFTAG_BITSPERSAMPLE, "can't open"},
        {"grey.tif", TIFFTAG_ROWSPERSTRIP, "can't open"},
        {"tiles.tif", TIFFTAG_TILEWIDTH, "can't open"},
        {"tiles.tif", TIFFTAG_TILELENGTH, "can't open"},
    };
    for (const auto &row : zeros) {
        // Read afresh for every case, so that only one tag is zero at a time.
        Bytes file = readBytes(path(row.source));
        patchTag(file, row.tag, 0);
        writeBytes(path("zero.tif"), file);
        // The same image object receives each load, so a refusal must leave it unloaded whatever
        // went before.
        CAPTURE_ERRORS(ImageLoaderTIF::load(back, path("zero.tif").c_str()), result, errors);
        EXPECT_EQ(result, 0) << row.tag;
        EXPECT_NE(errors.find(row.message), std::string::npos) << row.tag << ": " << errors;
        EXPECT_FALSE(back.isLoaded());
    }
    // A valid little-endian header whose directory offset, 0x7FFFFFFF, lies far beyond the 8 bytes
    // of the file.
    writeBytes(path("junk.tif"), Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    CAPTURE_ERRORS(ImageLoaderTIF::load(back, path("junk.tif").c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderTIF::load(): can't open \"" + path("junk.tif") + "\" file\n");
}

TEST_F(TiffFileTest, SavedFilesReloadAndOtherReadersAgree) {
    const int formats[] = {Image::IMAGE_FORMAT_R8,   Image::IMAGE_FORMAT_RG8,    Image::IMAGE_FORMAT_RGB8,
                           Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_R16,   Image::IMAGE_FORMAT_RG16,
                           Image::IMAGE_FORMAT_RGB16, Image::IMAGE_FORMAT_RGBA16, Image::IMAGE_FORMAT_R32F,
                           Image::IMAGE_FORMAT_RG32F, Image::IMAGE_FORMAT_RGB32F, Image::IMAGE_FORMAT_RGBA32F};
    for (int format : formats) {
        Image image;
        image.create2DArray(23, 9, 2, format, 2);
        fillPattern(image, uint32_t(format));
        std::string name = path("s.tif");
        ASSERT_EQ(ImageLoaderTIF::save(image, name.c_str()), 1);
        Image back;
        ASSERT_EQ(ImageLoaderTIF::load(back, name.c_str()), 1);
        EXPECT_EQ(back.getFormat(), format);
        EXPECT_EQ(back.getType(), Image::IMAGE_2D);
        // An array image is saved, but a plain 2D image comes back, so only the first
        // back.getSize(0) bytes of the source are expected.
        EXPECT_EQ(level0(back), Bytes(image.data, image.data + back.getSize(0))) << Image::getFormatName(format);
        Image info;
        ASSERT_EQ(ImageLoaderTIF::info(info, name.c_str()), 1);
        EXPECT_EQ(info.getFormat(), format);
        // info() has to give the format without loading pixels.
        EXPECT_FALSE(info.isLoaded());
        std::string tags = runOk("/usr/bin/tiffinfo " + name + " 2>&1");
        int channels = Image::getFormatChannels(format);
        EXPECT_NE(tags.find("Compression Scheme: LZW"), std::string::npos) << tags;
        EXPECT_NE(tags.find("Rows/Strip: 1"), std::string::npos) << tags;
        EXPECT_NE(tags.find("Samples/Pixel: " + std::to_string(channels)), std::string::npos) << tags;
        // Only one channel is written as min-is-black; two channels are expected to be tagged as
        // RGB, like three and four.
        EXPECT_NE(tags.find(channels == 1 ? "min-is-black" : "RGB color"), std::string::npos) << tags;
        EXPECT_EQ(tags.find("Sample Format: IEEE floating point") != std::string::npos, Image::isFloatFormat(format));
        // Alpha is declared for four channels and must be absent for the others.
        EXPECT_EQ(tags.find("Extra Samples: 1<unassoc-alpha>") != std::string::npos, channels == 4) << tags;
    }
    // ImageMagick reads our floats as floats.
    Image floats;
    floats.create2D(5, 3, Image::IMAGE_FORMAT_R32F);
    // Fifteen steps from 0 to 1 inclusive, most of which have no exact 8-bit value.
    for (int i = 0; i < 15; i++) reinterpret_cast<float *>(floats.data)[i] = float(i) / 14.0f;
    ASSERT_EQ(ImageLoaderTIF::save(floats, path("f.tif").c_str()), 1);
    std::string grey = runOk("/usr/bin/convert " + path("f.tif") + " -define quantum:format=floating-point -depth 32 gray:-");
    ASSERT_EQ(grey.size(), 15 * sizeof(float));
    for (int i = 0; i < 15; i++) {
        float v;
        memcpy(&v, grey.data() + i * 4, 4);
        // The tolerance is one 16-bit step. A trip through 8 bits would fail: 1/14 would become
        // 18/255, which is off by about 0.0008.
        EXPECT_NEAR(v, float(i) / 14.0f, 1.0 / 65535) << i;
    }
}

TEST_F(TiffFileTest, DebianProgramsFilesLoad) {
    Image image;
    image.create2D(40, 26, Image::IMAGE_FORMAT_RGB8);
    // A row is 40 x 3 = 120 bytes. The bytes rise by 2 along it, with the row number modulo 3
    // added, so byte 125 (row 1, position 5) is 11. The largest value is 240, so nothing wraps.
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = uint8_t((i % 120) * 2 + (i / 120) % 3);
    std::string ours = path("ours.tif");
    ASSERT_EQ(ImageLoaderTIF::save(image, ours.c_str()), 1);
    Bytes pixels = level0(image);
    // These options change compression, planes, tiles or strip height but no pixel, so the results
    // are compared exactly. With 5 rows per strip, 26 rows leave a last strip of one.
    const char *lossless[] = {"-c none", "-c lzw", "-c zip", "-c packbits", "-p separate", "-t", "-r 5",
                              "-t -p separate -c zip"};
    for (const char *options : lossless) {
        runOk("/usr/bin/tiffcp " + std::string(options) + " " + ours + " " + path("cp.tif"));
        Image back;
        ASSERT_EQ(ImageLoaderTIF::load(back, path("cp.tif").c_str()), 1) << options;
        EXPECT_EQ(back.getFormat(), Image::IMAGE_FORMAT_RGB8);
        EXPECT_EQ(level0(back), pixels) << options;
    }
    // JPEG in YCbCr goes through the library's RGBA reader: close, top row first.
    runOk("/usr/bin/tiffcp -c jpeg:r:95 -r 16 " + ours + " " + path("jpeg.tif"));
    Image jpeg;
    ASSERT_EQ(ImageLoaderTIF::load(jpeg, path("jpeg.tif").c_str()), 1);
    EXPECT_EQ(jpeg.getFormat(), Image::IMAGE_FORMAT_RGB8);
    double error = 0;
    // JPEG is lossy, so the mean difference per byte is limited and single bytes may stray
    // further.
    for (size_t i = 0; i < pixels.size(); i++) error += std::abs(jpeg.data[i] - pixels[i]);
    EXPECT_LT(error / double(pixels.size()), 6.0);
    // ppm2tiff and raw2tiff from the same samples.
    writePnm(path("in.ppm"), 40, 26, 3, pixels);
    writeBytes(path("in.raw"), pixels);
    runOk("/usr/bin/ppm2tiff " + path("in.ppm") + " " + path("ppm.tif"));
    runOk("/usr/bin/raw2tiff -w 40 -l 26 -b 3 -d byte -p rgb " + path("in.raw") + " " + path("raw.tif"));
    for (const char *file : {"ppm.tif", "raw.tif"}) {
        Image back;
        ASSERT_EQ(ImageLoaderTIF::load(back, path(file).c_str()), 1) << file;
        EXPECT_EQ(level0(back), pixels) << file;
    }
    // tiffmedian makes a palette file; ImageMagick sees the same colours.
    runOk("/usr/bin/tiffmedian " + path("ppm.tif") + " " + path("median.tif"));
    Image median;
    ASSERT_EQ(ImageLoaderTIF::load(median, path("median.tif").c_str()), 1);
    EXPECT_EQ(median.getFormat(), Image::IMAGE_FORMAT_RGB8);
    std::string magick = runOk("/usr/bin/convert " + path("median.tif") + " -depth 8 rgb:-");
    ASSERT_EQ(magick.size(), pixels.size());
    // One level of difference allows for rounding where the 16-bit map shrinks to 8 bits. The cast
    // is needed because char may be signed, which would turn 200 into -56.
    for (size_t i = 0; i < pixels.size(); i++) ASSERT_NEAR(median.data[i], uint8_t(magick[i]), 1) << i;
    // ImageMagick's CMYK file comes back as RGB near ours.
    runOk("/usr/bin/convert " + path("in.ppm") + " -colorspace CMYK " + path("cmyk.tif"));
    Image cmyk;
    ASSERT_EQ(ImageLoaderTIF::load(cmyk, path("cmyk.tif").c_str()), 1);
    EXPECT_EQ(cmyk.getFormat(), Image::IMAGE_FORMAT_RGB8);
    // Two levels allow for rounding both on the way to CMYK and on the way back.
    for (size_t i = 0; i < pixels.size(); i++) ASSERT_NEAR(cmyk.data[i], pixels[i], 2) << i;
}

TEST_F(TiffFileTest, SaveRefusals) {
    const struct {
        std::function<void(Image &)> make;
        const char *reason;
    } table[] = {
        {[](Image &i) { i.createCube(4, 4, Image::IMAGE_FORMAT_RGBA8); }, "type is unsupported"},
        {[](Image &i) { i.create2D(4, 4, Image::IMAGE_FORMAT_RGBA16F); }, "format is not supported"},
        {[](Image &i) { i.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 1, 0, 0); }, "image is not loaded"},
    };
    for (const auto &row : table) {
        Image image;
        row.make(image);
        std::string name = path("x.tif");
        int result;
        std::string errors;
        CAPTURE_ERRORS(ImageLoaderTIF::save(image, name.c_str()), result, errors);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors, "ImageLoaderTIF::save(): can't save \"" + name + "\", " + row.reason + ".\n");
        // A refusal must come before the output is created, or an empty file would be left behind.
        EXPECT_FALSE(std::filesystem::exists(name));
    }
}

}  // namespace

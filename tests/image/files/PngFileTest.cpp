// PNG files: every colour type and depth written chunk by chunk by the test
// (palettes with and without tRNS, Adam7, gAMA, broken files), files from
// netpbm's pnmtopng, and our own files checked by pngcheck and ImageMagick.

#include <cmath>
#include <cstring>

#include "ImageFileTestSupport.h"
#include "image/files/ImageLoaderPNG.h"
#include "tests/core/Zlib.h"

namespace {

// A PNG image as the test writes it: one value per channel of the colour
// type (a palette index for type 3), rows from the top.
struct PngPicture {
    uint32_t width;
    uint32_t height;
    int depth;
    int colorType;
    bool adam7 = false;
    // Pixel x of row y starts at (y * width + x) * channelsOf(colorType). Values are at the file's
    // own depth, so a 2-bit grey sample is 0 to 3 here, not 0 to 255.
    std::vector<uint16_t> values = {};
    Bytes palette = {};  // PLTE: 3 bytes an entry
    Bytes trns = {};     // tRNS as stored
    uint32_t gamma = 0;  // gAMA x 100000; 0: no chunk
};

// Counts what is stored per pixel, not what a reader delivers: type 3 stores one palette index
// even though it loads as three or four channels. The default covers type 6, RGBA.
int channelsOf(int colorType) {
    switch (colorType) {
    case 0: case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    default: return 4;
    }
}

// PNG integers are big-endian, so the top byte goes out first.
void put32(Bytes &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void chunk(Bytes &out, const char *type, const Bytes &data) {
    // The length counts the data alone, while the CRC below covers type and data but not the
    // length. The type is therefore joined to the data in one buffer first.
    put32(out, uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// Filter byte 0, then the samples of the listed pixels packed MSB first.
void packRow(Bytes &raw, const PngPicture &p, uint32_t y, uint32_t x0, uint32_t step) {
    int channels = channelsOf(p.colorType);
    // Filter type 0 means that the bytes are stored as they are, so the row needs no prediction
    // from its neighbours.
    raw.push_back(0);
    // The accumulator starts empty in each call, which makes each row begin on a byte boundary as
    // the format requires.
    uint32_t acc = 0;
    int bits = 0;
    // With x0 0 and step 1 this is a whole row; an Adam7 pass picks its columns through the same
    // loop.
    for (uint32_t x = x0; x < p.width; x += step) {
        for (int c = 0; c < channels; c++) {
            uint16_t v = p.values[(size_t(y) * p.width + x) * channels + c];
            // 16-bit samples bypass the accumulator and are written high byte first.
            if (p.depth == 16) {
                raw.push_back(uint8_t(v >> 8));
                raw.push_back(uint8_t(v));
                continue;
            }
            // Depths 1, 2, 4 and 8 divide 8, so the bit count lands exactly on 8 and no sample
            // straddles two bytes. At depth 4 the samples 3 and 10 give 0x3A.
            acc = (acc << p.depth) | v;
            bits += p.depth;
            if (bits == 8) {
                raw.push_back(uint8_t(acc));
                acc = 0;
                bits = 0;
            }
        }
    }
    // A partly filled last byte is padded with zero bits on the right. Thirteen 1-bit pixels leave
    // 5 bits after the first byte, which move up by 3.
    if (bits) raw.push_back(uint8_t(acc << (8 - bits)));
}

// The chunk order matters: gAMA has to come before PLTE, PLTE before tRNS, and all of them before
// IDAT. Optional chunks are left out when their field is zero or empty.
Bytes makePng(const PngPicture &p) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32(ihdr, p.width);
    put32(ihdr, p.height);
    // The two zeros are the compression and filter methods, the only ones the standard defines.
    // The last byte is 1 for Adam7 and 0 for plain rows.
    ihdr.insert(ihdr.end(), {uint8_t(p.depth), uint8_t(p.colorType), 0, 0, uint8_t(p.adam7)});
    chunk(out, "IHDR", ihdr);
    if (p.gamma) {
        Bytes gama;
        put32(gama, p.gamma);
        chunk(out, "gAMA", gama);
    }
    if (!p.palette.empty()) chunk(out, "PLTE", p.palette);
    if (!p.trns.empty()) chunk(out, "tRNS", p.trns);
    Bytes raw;
    if (!p.adam7) {
        for (uint32_t y = 0; y < p.height; y++) packRow(raw, p, y, 0, 1);
    } else {
        // Each pass is first column, first row, column step, row step. The passes must stay in
        // this order, because a reader tells them apart by position alone.
        static const uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto &pass : passes) {
            // A pass without columns has no rows in the stream at all. Without this test packRow
            // would still add a filter byte per row and shift the data that follows. In a picture
            // one pixel wide the passes starting at columns 4, 2 and 1 drop out.
            if (pass[0] >= p.width) continue;
            for (uint32_t y = pass[1]; y < p.height; y += pass[3]) packRow(raw, p, y, pass[0], pass[2]);
        }
    }
    // compress2 takes the buffer's capacity in size and returns the used length there, so the
    // buffer is made for the worst case and trimmed afterwards.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9);
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

// What the reader gives for a picture without gAMA: channels after the
// expansions, each as 8- or 16-bit value.
std::vector<uint16_t> expected(const PngPicture &p, int *channelsOut) {
    int channels = channelsOf(p.colorType);
    bool alpha = !p.trns.empty();
    // A palette turns into RGB, or RGBA with tRNS. The other types keep their channels and gain
    // one when tRNS is present.
    int outChannels = p.colorType == 3 ? (alpha ? 4 : 3) : channels + (alpha ? 1 : 0);
    *channelsOut = outChannels;
    std::vector<uint16_t> out;
    // Largest sample at this depth: 1, 3, 15, 255 or 65535.
    uint32_t top = (1u << p.depth) - 1;
    for (size_t i = 0; i < size_t(p.width) * p.height; i++) {
        const uint16_t *v = &p.values[i * channels];
        if (p.colorType == 3) {
            // Palette entries are 8 bits whatever the index depth, so they are not rescaled.
            for (int c = 0; c < 3; c++) out.push_back(p.palette[v[0] * 3 + c]);
            // tRNS may be shorter than the palette; an index beyond its end counts as opaque.
            if (alpha) out.push_back(v[0] < p.trns.size() ? p.trns[v[0]] : 255);
            continue;
        }
        // The division is exact, since 255 is a multiple of 1, 3 and 15: a 2-bit 1 becomes 85 and
        // a 4-bit 7 becomes 119.
        for (int c = 0; c < channels; c++) out.push_back(p.depth < 8 ? uint16_t(v[c] * 255 / top) : v[c]);
        if (alpha) {
            bool transparent = true;
            // The key holds two big-endian bytes per channel and is compared with the stored
            // sample, before expansion. A pixel is transparent only when all its channels match.
            for (int c = 0; c < channels; c++)
                transparent = transparent && v[c] == ((p.trns[c * 2] << 8) | p.trns[c * 2 + 1]);
            out.push_back(transparent ? 0 : p.depth == 16 ? 65535 : 255);
        }
    }
    return out;
}

std::vector<uint16_t> pixelsOf(const Image &image) {
    std::vector<uint16_t> out;
    // getSize is used as a byte count, so wide formats hold half as many samples. Their bytes are
    // joined low byte first, which is the order expected in the image's memory.
    bool wide = Image::isUShortFormat(image.getFormat());
    const uint8_t *data = image.getMipData(0);
    int64_t count = image.getSize(0) / (wide ? 2 : 1);
    for (int64_t i = 0; i < count; i++) out.push_back(wide ? uint16_t(data[i * 2] | data[i * 2 + 1] << 8) : data[i]);
    return out;
}

// Samples that cover the depth's range, so every expansion is seen.
PngPicture picture(int colorType, int depth, uint32_t width = 13, uint32_t height = 11) {
    PngPicture p{width, height, depth, colorType};
    uint32_t top = colorType == 3 ? (1u << depth) - 1 : (1u << depth) - 1;
    // The seed depends only on type and depth, so a failing case produces the same samples on the
    // next run.
    uint32_t seed = uint32_t(colorType * 100 + depth);
    p.values.resize(size_t(width) * height * channelsOf(colorType));
    for (auto &v : p.values) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so they are dropped before the
        // remainder is taken. At depth 16 top + 1 is 65536, which still fits.
        v = uint16_t((seed >> 8) % (top + 1));
    }
    // The palette gets one entry for each possible index, 16 at depth 4, so no sample can point
    // past it. The casts let the channel formulas wrap at 256.
    if (colorType == 3)
        for (uint32_t i = 0; i <= top; i++) p.palette.insert(p.palette.end(), {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3 + 1)});
    return p;
}

int formatFor(int channels, int depth) {
    // Relies on the one- to four-channel formats of a depth being consecutive: three channels at
    // depth 8 give R8 + 2, which must be RGB8.
    return (depth == 16 ? Image::IMAGE_FORMAT_R16 : Image::IMAGE_FORMAT_R8) + channels - 1;
}

class PngFileTest : public ImageFileTest {
protected:
    // Writes the picture, loads it and checks format and pixels.
    void expectLoads(const PngPicture &p, const std::string &what) {
        std::string name = path("p.png");
        writeBytes(name, makePng(p));
        Image image;
        // ASSERT leaves this helper only; the calling test goes on with its next picture. The
        // label in what tells which one failed.
        ASSERT_EQ(ImageLoaderPNG::load(image, name.c_str()), 1) << what;
        int channels;
        std::vector<uint16_t> want = expected(p, &channels);
        // Palette pictures and depths below 8 are expanded, so they arrive in 8-bit formats.
        int depth = p.colorType == 3 || p.depth < 8 ? 8 : p.depth;
        EXPECT_EQ(image.getFormat(), formatFor(channels, depth)) << what;
        EXPECT_EQ(image.getWidth(), int(p.width));
        EXPECT_EQ(image.getHeight(), int(p.height));
        EXPECT_EQ(pixelsOf(image), want) << what;
    }
};

TEST_F(PngFileTest, EveryColourTypeAndDepthLoadsTheWrittenSamples) {
    const struct {
        int colorType;
        // Rows with fewer depths are filled up with zeros, and the loop below stops at the first
        // zero.
        int depths[5];
    } table[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const auto &row : table) {
        for (int depth : row.depths) {
            if (!depth) break;
            // At 13x11 each of the seven Adam7 passes has pixels, and the odd width leaves partly
            // filled bytes at the small depths.
            for (bool adam7 : {false, true}) {
                PngPicture p = picture(row.colorType, depth);
                p.adam7 = adam7;
                expectLoads(p, "type " + std::to_string(row.colorType) + " depth " + std::to_string(depth) +
                                   (adam7 ? " adam7" : ""));
            }
        }
    }
}

TEST_F(PngFileTest, TransparencyBecomesAlpha) {
    PngPicture palette = picture(3, 4);
    // Four entries for a palette of 16, so indices 4 to 15 test the opaque default.
    palette.trns = {0, 128, 255, 7};  // entries past the table stay opaque
    expectLoads(palette, "palette with tRNS");
    PngPicture grey = picture(0, 8);
    // The key is taken from a pixel of the picture, so at least one pixel must come out
    // transparent.
    grey.trns = {0, uint8_t(grey.values[5])};
    expectLoads(grey, "grey 8 with tRNS");
    PngPicture grey2 = picture(0, 2);
    // The key is the 2-bit value 1, not the 85 it expands to; a reader that expands before
    // comparing would miss it.
    grey2.trns = {0, 1};
    expectLoads(grey2, "grey 2 with tRNS");
    PngPicture rgb = picture(2, 16);
    // The first pixel's three samples, high byte first, form the key.
    rgb.trns = {uint8_t(rgb.values[0] >> 8), uint8_t(rgb.values[0]), uint8_t(rgb.values[1] >> 8),
                uint8_t(rgb.values[1]), uint8_t(rgb.values[2] >> 8), uint8_t(rgb.values[2])};
    expectLoads(rgb, "rgb 16 with tRNS");
}

TEST_F(PngFileTest, GammaChunkCorrectsTowardsDisplayGamma) {
    // 45455 is about 1 / 2.2, which makes the exponent 1 and leaves samples as they are. 100000
    // means linear samples, which get brighter: 64 becomes about 136.
    for (uint32_t gamma : {45455u, 100000u}) {
        PngPicture p = picture(2, 8);
        p.gamma = gamma;
        std::string name = path("g.png");
        writeBytes(name, makePng(p));
        Image image;
        ASSERT_EQ(ImageLoaderPNG::load(image, name.c_str()), 1);
        std::vector<uint16_t> got = pixelsOf(image);
        double exponent = 1.0 / (gamma / 100000.0 * 2.2);
        for (size_t i = 0; i < got.size(); i++) {
            double want = 255.0 * std::pow(p.values[i] / 255.0, exponent);
            // One step of tolerance leaves room for the reader's rounding.
            ASSERT_NEAR(got[i], want, 1.0) << "gamma " << gamma << " sample " << p.values[i];
        }
    }
    // 16 bits: the order of the values survives the correction.
    PngPicture wide{300, 1, 16, 0};
    // The largest value is 299 * 219 = 65481, so the ramp rises over nearly the whole range
    // without wrapping.
    for (uint32_t x = 0; x < 300; x++) wide.values.push_back(uint16_t(x * 219));
    wide.gamma = 100000;
    std::string name = path("g16.png");
    writeBytes(name, makePng(wide));
    Image image;
    ASSERT_EQ(ImageLoaderPNG::load(image, name.c_str()), 1);
    std::vector<uint16_t> got = pixelsOf(image);
    // Equal neighbours are allowed, since a correction with limited precision may merge close
    // values.
    for (size_t i = 1; i < got.size(); i++) ASSERT_LE(got[i - 1], got[i]);
    // An exponent below 1 raises middle values, which shows that the correction was applied and
    // not just skipped.
    EXPECT_GT(got[150], wide.values[150]);
}

TEST_F(PngFileTest, BrokenFilesFailCleanly) {
    // A side of 64 can be told from the width 1 of an untouched image, which the shape check below
    // needs.
    PngPicture p = picture(6, 8, 64, 64);
    Bytes good = makePng(p);
    // The IDAT chunk starts after signature, IHDR (25 bytes).
    size_t idat = 8 + 25;
    Bytes badCrc = good;
    // The file ends with an IEND chunk of 12 bytes: length, type and CRC without data. The byte
    // before it belongs to IDAT.
    badCrc[badCrc.size() - 12 - 1] ^= 0x55;  // last CRC byte of IDAT
    // Keeps the 8 bytes of IDAT's length and type and 40 bytes of its data.
    Bytes cut(good.begin(), good.begin() + long(idat + 8 + 40));
    // A 1x1 file whose IHDR then claims a million squared, CRC made good.
    Bytes huge = makePng(picture(6, 8, 1, 1));
    for (int i = 0; i < 2; i++) {
        uint32_t side = 1000000;
        // Signature, length and type take 16 bytes, so the width is at 16 to 19 and the height at
        // 20 to 23.
        for (int b = 0; b < 4; b++) huge[16 + i * 4 + b] = uint8_t(side >> (24 - 8 * b));
    }
    // Covers the 4 type bytes and 13 data bytes from offset 12. With the old CRC the file would
    // fail for its checksum and never reach the size check.
    uint32_t crc = uint32_t(crc32(0, huge.data() + 12, 17));
    for (int b = 0; b < 4; b++) huge[29 + b] = uint8_t(crc >> (24 - 8 * b));
    Bytes notPng = good;
    notPng[1] = 'Q';
    // A text chunk after IHDR that says it holds a gigabyte: refused at its
    // length, before the library allocates it.
    Bytes longChunk(good.begin(), good.begin() + long(idat));
    // The bytes are the big-endian length 0x40000000, the type, the keyword k with its closing
    // zero, and one byte of text. The file stops there.
    for (char b : {'\x40', '\0', '\0', '\0', 't', 'E', 'X', 't', 'k', '\0', 'v'}) longChunk.push_back(uint8_t(b));
    const struct {
        const char *what;
        Bytes bytes;
        const char *message;
        bool shapeKept;
    } table[] = {
        {"bad IDAT CRC", badCrc, "ImageLoaderPNG::load(): can't load image\n", true},
        {"cut inside IDAT", cut, "ImageLoaderPNG::load(): can't load image\n", true},
        {"huge IHDR", huge, "bad size 1000000x1000000", false},
        {"gigabyte text chunk", longChunk, "libpng error: tEXt: chunk data is too large\nImageLoaderPNG::load(): can't load image\n", false},
        {"no signature", notPng, "ImageLoaderPNG::load(): wrong signature in", false},
        {"empty", Bytes(), "ImageLoaderPNG::load(): wrong signature in", false},
    };
    for (const auto &row : table) {
        std::string name = path("bad.png");
        writeBytes(name, row.bytes);
        Image image;
        int result;
        std::string errors;
        CAPTURE_ERRORS(ImageLoaderPNG::load(image, name.c_str()), result, errors);
        EXPECT_EQ(result, 0) << row.what;
        // Searched for as a part of the output, so a row may give just the telling piece, such as
        // the bad size.
        EXPECT_NE(errors.find(row.message), std::string::npos) << row.what << ": " << errors;
        EXPECT_FALSE(image.isLoaded()) << row.what;
        // Failures in the pixel data come after the header has set the shape, so the width stays
        // 64. Earlier refusals leave the image at width 1.
        EXPECT_EQ(image.getWidth(), row.shapeKept ? 64 : 1) << row.what;
    }
    Image image;
    int result;
    std::string errors;
    CAPTURE_ERRORS(ImageLoaderPNG::load(image, path("missing.png").c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderPNG::load(): can't open \"" + path("missing.png") + "\" file\n");
}

TEST_F(PngFileTest, InfoGivesTheShapeWithoutPixels) {
    std::string name = path("i.png");
    writeBytes(name, makePng(picture(3, 2, 21, 9)));
    Image image;
    ASSERT_EQ(ImageLoaderPNG::info(image, name.c_str()), 1);
    EXPECT_EQ(image.getType(), Image::IMAGE_2D);
    // The format is the one load would give: 2-bit indices without tRNS are reported as RGB8.
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
    EXPECT_EQ(image.getWidth(), 21);
    EXPECT_EQ(image.getHeight(), 9);
    EXPECT_EQ(image.getNumMipmaps(), 1);
    EXPECT_FALSE(image.isLoaded());
}

TEST_F(PngFileTest, PnmtopngFilesLoad) {
    Bytes samples(23 * 17 * 3);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = uint8_t(i * 37 + i / 5);
    writePnm(path("in.ppm"), 23, 17, 3, samples);
    // The tool writes the PNG to standard output, so it is redirected; its remarks on stderr are
    // dropped.
    runOk("/usr/bin/pnmtopng " + path("in.ppm") + " > " + path("n.png") + " 2>/dev/null");
    Image image;
    ASSERT_EQ(ImageLoaderPNG::load(image, path("n.png").c_str()), 1);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
    EXPECT_EQ(level0(image), samples);
}

TEST_F(PngFileTest, SavedFilesReloadAndOtherReadersAgree) {
    // Counts through the enumerators, so it depends on the 8- and 16-bit formats lying together
    // between these two.
    for (int format = Image::IMAGE_FORMAT_R8; format <= Image::IMAGE_FORMAT_RGBA16; format++) {
        Image image;
        image.create2D(19, 7, format, 3);
        fillPattern(image, uint32_t(format));
        std::string name = path("s.png");
        ASSERT_EQ(ImageLoaderPNG::save(image, name.c_str()), 1);
        Image back;
        ASSERT_EQ(ImageLoaderPNG::load(back, name.c_str()), 1);
        EXPECT_EQ(back.getFormat(), format);
        // A PNG holds a single picture, so one level comes back whatever the source was created
        // with.
        EXPECT_EQ(back.getNumMipmaps(), 1);
        EXPECT_EQ(level0(back), level0(image)) << Image::getFormatName(format);
        std::string check = runOk("/usr/bin/pngcheck -v " + name);
        EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
        // ImageMagick's RGBA of the 8-bit files: our samples, alpha 255 where we have none.
        if (format > Image::IMAGE_FORMAT_RGBA8) continue;
        Bytes rgba;
        for (int64_t i = 0; i < int64_t(19) * 7; i++) {
            // format + 1 is the number of bytes per pixel as long as R8 is 0 and the 8-bit formats
            // follow it in channel order.
            const uint8_t *p = image.data + i * (format + 1);
            uint8_t grey = p[0];
            switch (format) {
            case Image::IMAGE_FORMAT_R8: rgba.insert(rgba.end(), {grey, grey, grey, 255}); break;
            // The second channel is stored as alpha, so the grey is repeated and p[1] goes last.
            case Image::IMAGE_FORMAT_RG8: rgba.insert(rgba.end(), {grey, grey, grey, p[1]}); break;
            case Image::IMAGE_FORMAT_RGB8: rgba.insert(rgba.end(), {p[0], p[1], p[2], 255}); break;
            default: rgba.insert(rgba.end(), {p[0], p[1], p[2], p[3]}); break;
            }
        }
        std::string magick = runOk("/usr/bin/convert " + name + " -depth 8 rgba:-");
        EXPECT_EQ(Bytes(magick.begin(), magick.end()), rgba) << Image::getFormatName(format);
    }
}

TEST_F(PngFileTest, SaveRefusals) {
    Image floats;
    floats.create2D(4, 4, Image::IMAGE_FORMAT_RGB32F);
    int result;
    std::string errors;
    std::string name = path("f.png");
    CAPTURE_ERRORS(ImageLoaderPNG::save(floats, name.c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderPNG::save(): can't save RGB32F format into the \"" + name + "\" file\n");
    // A refused save must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(name));
    Image cube;
    cube.createCube(4, 4, Image::IMAGE_FORMAT_RGBA8);
    name = path("c.png");
    CAPTURE_ERRORS(ImageLoaderPNG::save(cube, name.c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderPNG::save(): bad image type Cube\n");
    EXPECT_FALSE(std::filesystem::exists(name));
    // The format is looked at before anything is created.
    CAPTURE_ERRORS(ImageLoaderPNG::save(floats, (dir + "/no/such.png").c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderPNG::save(): can't save RGB32F format into the \"" + dir + "/no/such.png\" file\n");
    Image bytes;
    bytes.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    // The format is accepted this time, so the save gets as far as creating the file and fails on
    // the missing directory.
    CAPTURE_ERRORS(ImageLoaderPNG::save(bytes, (dir + "/no/such.png").c_str()), result, errors);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors, "ImageLoaderPNG::save(): can't create \"" + dir + "/no/such.png\" file\n");
}

}  // namespace

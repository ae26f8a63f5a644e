// DDS writer: header fields for every type with and without mip levels,
// round trips of every accepted format for each type, the refusals, and
// files checked against ImageMagick and Pillow in both directions.
#include "DdsTestSupport.h"
#include "core/File.h"

namespace {

class DdsWriterTest : public ImageFileTest {
protected:
    static int save(const Image &image, const std::string &name) {
        Orvanel::File file;
        return ImageLoaderDDS::save(file, image, name.c_str());
    }
    static int load(Image &image, const std::string &name) {
        Orvanel::File file;
        return ImageLoaderDDS::load(file, image, name.c_str());
    }
    static Bytes all(const Image &image) { return Bytes(image.data, image.data + image.getSize()); }

    static bool make(Image &image, int type, int format, int mipmaps) {
        switch (type) {
        case Image::IMAGE_2D:
            return image.create2D(8, 4, format, mipmaps);
        case Image::IMAGE_3D:
            return image.create3D(8, 4, 2, format, mipmaps);
        case Image::IMAGE_CUBE:
            return image.createCube(8, 8, format, mipmaps);
        case Image::IMAGE_2D_ARRAY:
            return image.create2DArray(8, 4, 3, format, mipmaps);
        default:
            return image.createCubeArray(4, 4, 2, format, mipmaps);
        }
    }
    // RGBA bytes of a file as the named tool decodes it.
    static Bytes magickRgba(const std::string &name) {
        std::string out = runOk("/usr/bin/convert " + name + " -depth 8 rgba:-");
        return Bytes(out.begin(), out.end());
    }

    static Bytes pillowRgba(const std::string &name) {
        std::string out = runOk(
            "/usr/bin/python3 -c \"import sys; from PIL import Image; "
            "sys.stdout.buffer.write(Image.open('" +
            name + "').convert('RGBA').tobytes())\"");
        return Bytes(out.begin(), out.end());
    }
};

TEST_F(DdsWriterTest, HeaderFieldsForEveryType) {
    struct Case {
        int type, format, mipmaps;
        uint32_t flags, pitch, depth, mipCount, pfFlags, fourcc, bits, caps, caps2;
        uint32_t dx10[5];
    } cases[] = {
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA8, 1, 0x100F, 32, 0, 0, 0x41, 0, 32, 0x1000, 0, {}},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA8, 3, 0x2100F, 32, 0, 3, 0x41, 0, 32, 0x401008, 0, {}},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_DXT1, 1, 0x81007, 16, 0, 0, 0x4, fourCC("DXT1"), 0, 0x1000, 0, {}},
        {Image::IMAGE_3D, Image::IMAGE_FORMAT_R16F, 1, 0x80100F, 16, 2, 0, 0x4, 111, 0, 0x1008, 0x200000, {}},
        {Image::IMAGE_3D, Image::IMAGE_FORMAT_R8, 2, 0x82100F, 8, 2, 2, 0x20000, 0, 8, 0x401008, 0x200000, {}},
        {Image::IMAGE_CUBE, Image::IMAGE_FORMAT_RGB8, 1, 0x100F, 24, 0, 0, 0x40, 0, 24, 0x1008, 0xFE00, {}},
        {Image::IMAGE_CUBE,
         Image::IMAGE_FORMAT_ATI2,
         2,
         0xA1007,
         480,
         0,
         2,
         0x4,
         fourCC("ATI2"),
         0,
         0x401008,
         0xFE00,
         {}},
        {Image::IMAGE_2D_ARRAY,
         Image::IMAGE_FORMAT_RG16F,
         1,
         0x100F,
         32,
         0,
         0,
         0x4,
         fourCC("DX10"),
         0,
         0x1000,
         0,
         {34, 3, 0, 3, 0}},
        {Image::IMAGE_2D_ARRAY,
         Image::IMAGE_FORMAT_RGB8,
         2,
         0x2100F,
         24,
         0,
         2,
         0x4,
         fourCC("DX10"),
         0,
         0x401008,
         0,
         {fourCC("RGB8"), 3, 0, 3, 0}},
        {Image::IMAGE_CUBE_ARRAY,
         Image::IMAGE_FORMAT_R32F,
         2,
         0x2100F,
         16,
         0,
         2,
         0x4,
         fourCC("DX10"),
         0,
         0x401008,
         0,
         {41, 3, 4, 2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << Image::getTypeName(c.type) << " " << Image::getFormatName(c.format) << " "
                                        << c.mipmaps << " levels");
        Image image;
        ASSERT_TRUE(make(image, c.type, c.format, c.mipmaps));
        fillPattern(image, 2);
        std::string name = path("out.dds");
        ASSERT_EQ(save(image, name), 1);
        Bytes file = readBytes(name);
        bool dx10 = c.dx10[1] != 0;
        ASSERT_EQ(file.size(), (dx10 ? 148u : 128u) + size_t(image.getSize()));
        uint32_t expected[32] = {
            0x20534444, 124,     c.flags,   uint32_t(image.getHeight()), uint32_t(image.getWidth()),
            c.pitch,    c.depth, c.mipCount};
        expected[19] = 32;
        expected[20] = c.pfFlags;
        expected[21] = c.fourcc;
        expected[22] = c.bits;
        expected[27] = c.caps;
        expected[28] = c.caps2;
        if (c.format == Image::IMAGE_FORMAT_RGBA8) {
            expected[23] = 0xFF0000, expected[24] = 0xFF00, expected[25] = 0xFF, expected[26] = 0xFF000000;
        } else if (c.format == Image::IMAGE_FORMAT_RGB8 && !dx10) {
            expected[23] = 0xFF0000, expected[24] = 0xFF00, expected[25] = 0xFF;
        } else if (c.format == Image::IMAGE_FORMAT_R8) {
            expected[23] = 0xFF;
        }
        for (size_t i = 0; i < 32; i++) EXPECT_EQ(headerValue(file, i), expected[i]) << "value " << i;
        for (size_t i = 0; dx10 && i < 5; i++) EXPECT_EQ(headerValue(file, 32 + i), c.dx10[i]) << "DX10 value " << i;
    }
    // The linear size of a block image is its whole block.
    Image big;
    ASSERT_TRUE(big.create2D(256, 256, Image::IMAGE_FORMAT_DXT1));
    ASSERT_EQ(save(big, path("big.dds")), 1);
    Bytes file = readBytes(path("big.dds"));
    EXPECT_EQ(headerValue(file, 2), 0x81007u);
    EXPECT_EQ(headerValue(file, 5), 32768u);
}

TEST_F(DdsWriterTest, EveryAcceptedFormatRoundTripsForEveryType) {
    for (int type = 0; type < Image::NUM_IMAGE_TYPES; type++) {
        bool dx10 = type == Image::IMAGE_2D_ARRAY || type == Image::IMAGE_CUBE_ARRAY;
        for (int format = 0; format < Image::NUM_IMAGE_FORMATS; format++) {
            bool refused = format == Image::IMAGE_FORMAT_RGB16 || format == Image::IMAGE_FORMAT_RGB16F ||
                           format == Image::IMAGE_FORMAT_RGB32F || (dx10 && format == Image::IMAGE_FORMAT_RGBA4);
            if (refused) continue;
            SCOPED_TRACE(testing::Message() << Image::getTypeName(type) << " " << Image::getFormatName(format));
            Image image;
            ASSERT_TRUE(make(image, type, format, 2));
            fillPattern(image, uint32_t(type * 100 + format));
            std::string name = path("trip.dds");
            ASSERT_EQ(save(image, name), 1);
            Image back;
            ASSERT_EQ(load(back, name), 1);
            EXPECT_EQ(back.getType(), type);
            EXPECT_EQ(back.getFormat(), format);
            EXPECT_EQ(back.getWidth(), image.getWidth());
            EXPECT_EQ(back.getHeight(), image.getHeight());
            EXPECT_EQ(back.getDepth(), image.getDepth());
            EXPECT_EQ(back.getNumLayers(), image.getNumLayers());
            EXPECT_EQ(back.getNumMipmaps(), 2);
            EXPECT_EQ(all(back), all(image));
        }
    }
}

TEST_F(DdsWriterTest, RefusalsPrintTwoLinesAndLeaveAnEmptyFile) {
    struct Case {
        int type, format;
        std::string first;
    } cases[] = {
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGB16,
         "ImageLoaderDDS::save(): can't save RGB16 format, format is not supported\n"},
        {Image::IMAGE_3D, Image::IMAGE_FORMAT_RGB16F,
         "ImageLoaderDDS::save(): can't save RGB16F format, format is not supported\n"},
        {Image::IMAGE_CUBE, Image::IMAGE_FORMAT_RGB32F,
         "ImageLoaderDDS::save(): can't save RGB32F format, format is not supported\n"},
        {Image::IMAGE_2D_ARRAY, Image::IMAGE_FORMAT_RGBA4, "ImageLoaderDDS::save(): can't save RGBA4 format\n"},
        {Image::IMAGE_CUBE_ARRAY, Image::IMAGE_FORMAT_RGB16, "ImageLoaderDDS::save(): can't save RGB16 format\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        Image image;
        ASSERT_TRUE(make(image, c.type, c.format, 1));
        std::string name = path("refused.dds");
        int result;
        std::string errors;
        CAPTURE_ERRORS(save(image, name), result, errors);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors, c.first + "ImageLoaderDDS::save(): can't save image into the \"" + name + "\" file\n");
        EXPECT_FALSE(std::filesystem::exists(name));
    }
    // A block beyond the header's 32-bit sizes, never touched.
    Image huge;
    ASSERT_TRUE(huge.create2D(32768, 16384, Image::IMAGE_FORMAT_RGBA32F, 1, 0, 0));
    unsigned char byte = 0;
    huge.data = &byte;
    int result;
    std::string errors;
    CAPTURE_ERRORS(save(huge, path("huge.dds")), result, errors);
    huge.data = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errors,
              "ImageLoaderDDS::save(): can't save RGBA32F format, unsupported file size\n"
              "ImageLoaderDDS::save(): can't save image into the \"" +
                  path("huge.dds") + "\" file\n");
    Image plain;
    ASSERT_TRUE(plain.create2D(2, 2, Image::IMAGE_FORMAT_R8));
    CAPTURE_ERRORS(save(plain, "/nonexistent/dir/x.dds"), result, errors);
    EXPECT_EQ(errors, "ImageLoaderDDS::save(): can't create \"/nonexistent/dir/x.dds\" file\n");
}

Bytes rgbaOf(const Image &source) {
    Image image(source);
    if (image.isCompressedFormat()) {
        EXPECT_TRUE(image.decompress());
    }
    EXPECT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_RGBA8));
    return Bytes(image.data, image.data + image.getSize(0));
}

void expectClose(const Bytes &a, const Bytes &b, int tolerance) {
    ASSERT_EQ(a.size(), b.size());
    int worst = 0;
    for (size_t i = 0; i < a.size(); i++) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    EXPECT_LE(worst, tolerance);
}

TEST_F(DdsWriterTest, OurFilesOpenInImageMagickAndPillow) {
    const int formats[] = {Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_DXT1,
                           Image::IMAGE_FORMAT_DXT3, Image::IMAGE_FORMAT_DXT5};
    for (int format : formats) {
        SCOPED_TRACE(Image::getFormatName(format));
        Image image;
        ASSERT_TRUE(image.create2D(12, 8, Image::IMAGE_FORMAT_RGBA8));
        for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = uint8_t((i * 37 / 5) ^ (i % 4 == 3 ? 0x80 : 0));
        if (format == Image::IMAGE_FORMAT_RGB8) {
            ASSERT_TRUE(image.convertToFormat(format));
        }
        if (Image::isCompressedFormat(format)) {
            ASSERT_TRUE(image.compress(format));
        }
        std::string name = path("ours.dds");
        ASSERT_EQ(save(image, name), 1);
        EXPECT_EQ(runOk("/usr/bin/identify -format '%w %h' " + name), "12 8");
        Bytes ours = rgbaOf(image);
        int tolerance = image.isCompressedFormat() ? 2 : 0;
        expectClose(magickRgba(name), ours, tolerance);
        expectClose(pillowRgba(name), ours, tolerance);
    }
}

TEST_F(DdsWriterTest, ImageMagickFilesLoadWithTheirPixels) {
    Bytes samples;
    for (int i = 0; i < 16 * 8 * 3; i++) samples.push_back(uint8_t(i * 7 % 251));
    writePnm(path("in.ppm"), 16, 8, 3, samples);
    const struct {
        const char *compression;
        int format;
        int tolerance;
    } cases[] = {
        {"none", Image::IMAGE_FORMAT_RGBA8, 0},
        {"dxt1", Image::IMAGE_FORMAT_DXT1, 2},
        {"dxt5", Image::IMAGE_FORMAT_DXT5, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.compression);
        std::string name = path(std::string(c.compression) + ".dds");
        runOk("/usr/bin/convert " + path("in.ppm") + " -alpha on -define dds:compression=" + c.compression +
              " -define dds:mipmaps=0 " + name);
        Image image;
        ASSERT_EQ(load(image, name), 1);
        EXPECT_EQ(image.getFormat(), c.format);
        EXPECT_EQ(image.getWidth(), 16);
        expectClose(rgbaOf(image), magickRgba(name), c.tolerance);
    }
}

}  // namespace

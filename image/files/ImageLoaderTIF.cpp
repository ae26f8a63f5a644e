// The library parses and writes the container through client procedures
// over our File, with silent handlers of its own per handle; this file
// unpacks every sample depth into the image's formats.
#include "image/files/ImageLoaderTIF.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/ImageReadLimit.h"
#include "image/files/ImageFileCheck.h"

using Orvanel::File;
using Orvanel::ImageFileCheck;
using Orvanel::ImageReadLimit;
using Orvanel::Log;

namespace {

// Reads TIFF files into 2D images and writes an image as LZW strips of one row each. The client
// procedures join a library handle to a File, and openTiff sets them up for both directions. read
// serves info and load: get_info turns the tags into a format or refuses them, read_pixels fetches
// the data through the RGBA reader, tiles or strips, and read_line unpacks tile and strip rows
// into the image. CMYK conversion and inversion follow once all pixels are in. A File must outlive
// its handle, because closing the handle can still write through it.
tsize_t readProc(thandle_t handle, tdata_t buffer, tsize_t size) {
    return tsize_t(static_cast<File *>(handle)->read(buffer, 1, size_t(size)));
}

tsize_t writeProc(thandle_t handle, tdata_t buffer, tsize_t size) {
    return tsize_t(static_cast<File *>(handle)->write(buffer, 1, size_t(size)));
}

// Gives back the new position, as the library expects. toff_t is unsigned; the cast to int64_t
// restores the sign of a negative offset from the current position or the end.
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto *file = static_cast<File *>(handle);
    if (whence == SEEK_SET) file->seekSet(int64_t(offset));
    else if (whence == SEEK_CUR) file->seekCur(int64_t(offset));
    else if (whence == SEEK_END) file->seekEnd(int64_t(offset));
    return toff_t(file->tell());
}

// The operation closes its File itself.
int closeProc(thandle_t) {
    return 1;
}

toff_t sizeProc(thandle_t handle) {
    return toff_t(static_cast<File *>(handle)->getSize());
}

// The library's messages are never shown; 1 keeps them from the
// process-wide handlers too.
int silent(TIFF *, void *, const char *, const char *, va_list) {
    return 1;
}

// A handle over an open File, with silent handlers and the reader limit as
// the library's largest single allocation.
TIFF *openTiff(File &file, const char *name, const char *mode) {
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, silent, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(ImageReadLimit::getDecodedSize()));
    // The address of the File is the handle that the procedures get back, so it must stay valid
    // while the TIFF is open. The null arguments are the memory-mapping procedures; without them
    // the data goes through readProc.
    TIFF *tif = TIFFClientOpenExt(name, mode, &file, readProc, writeProc, seekProc, closeProc, sizeProc, nullptr,
                                  nullptr, options);
    // The options are needed just for the opening call and are freed whether or not it gave a
    // handle.
    TIFFOpenOptionsFree(options);
    return tif;
}

// unique_ptr skips this for null, so an early return closes the handle exactly when one was
// opened.
struct TiffClose {
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffClose>;

struct Layout {
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t bits = 1;
    uint16_t samples = 1;
};

Layout readLayout(TIFF *tif) {
    Layout layout;
    // Read without the library's defaults: a missing tag leaves the min-is-black set in Layout.
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    return layout;
}

// Samples of these go into the image channel by channel as stored; read adjusts min-is-white and
// CMYK afterwards.
bool isDirectPhotometric(int photometric) {
    return photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
           photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED;
}

// Photometrics the library's RGBA reader handles for us.
bool isRgbaPhotometric(int photometric) {
    // A photometric value falls into exactly one of three groups: direct, palette or this one.
    // formatOf and read_pixels rely on that split.
    return photometric == PHOTOMETRIC_MASK || photometric >= PHOTOMETRIC_YCBCR;
}

// The format table: -1 for a refused combination.
int formatOf(const Layout &layout) {
    int samples = layout.samples;
    int bits = layout.bits;
    if (isDirectPhotometric(layout.photometric)) {
        if (samples < 1 || samples > 4 || bits < 1) return -1;
        // Relies on the formats of one to four channels following each other in the enum. Three
        // samples of 12 bits give R16 + 2. Depths of 17 to 31 bits, and above 32, are refused.
        if (bits <= 8) return Image::IMAGE_FORMAT_R8 + samples - 1;
        if (bits <= 16) return Image::IMAGE_FORMAT_R16 + samples - 1;
        if (bits == 32) return Image::IMAGE_FORMAT_R32F + samples - 1;
        return -1;
    }
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        // One index becomes three channels, so its depth just chooses between 8 and 16 bits per
        // channel.
        if (samples != 1 || bits < 1) return -1;
        if (bits <= 8) return Image::IMAGE_FORMAT_RGB8;
        if (bits <= 16) return Image::IMAGE_FORMAT_RGB16;
        return -1;
    }
    // The RGBA reader delivers 8 bits per channel whatever the depth in the file, so bits plays no
    // part.
    if (samples < 1 || samples > 4) return -1;
    return Image::IMAGE_FORMAT_R8 + samples - 1;
}

// Samples of sub-byte and odd depths: most significant bit first, running
// on across byte boundaries.
class BitReader {
public:
    BitReader(const unsigned char *src, int bits) : src(src), bits(bits) {}
    // With 4 bits, the byte 0xA7 gives 10 and then 7. The end of src is not checked: the caller
    // must not ask for more samples than the row holds.
    unsigned next() {
        unsigned value = 0;
        for (int i = 0; i < bits; i++, position++)
            value = (value << 1) | ((src[position >> 3] >> (7 - (position & 7))) & 1);
        return value;
    }

private:
    const unsigned char *src;
    int bits;
    uint64_t position = 0;
};

// Copies or scales `total` samples from the row into dst, one every `step`
// elements of the destination: bytes for depths up to 8, 16-bit values for
// 9..16, raw 32-bit words for 32.
void copySamples(unsigned char *dst, const unsigned char *src, int64_t total, int bits, int step) {
    if (bits < 8 || (bits > 8 && bits < 16)) {
        BitReader reader(src, bits);
        unsigned top = (1u << bits) - 1;
        for (int64_t i = 0; i < total; i++) {
            unsigned v = reader.next();
            // Full scale maps to full scale: a 4-bit 10 gives 10 * 255 / 15 = 170, and 15 gives
            // 255.
            if (bits < 8) dst[i * step] = static_cast<unsigned char>(v * 255 / top);
            else {
                // The product fits 32 bits even at 15 bits per sample: 32767 * 65535 = 2147385345.
                auto wide = static_cast<uint16_t>(v * 65535 / top);
                memcpy(dst + i * step * 2, &wide, 2);
            }
        }
        return;
    }
    int size = bits / 8;
    // The library has already put 16- and 32-bit samples into the machine's byte order, so the
    // bytes can be copied as they are.
    for (int64_t i = 0; i < total; i++) memcpy(dst + i * step * size, src + i * size, size_t(size));
}

// An index of `bits` bits is below 1 << bits, the number of entries the library keeps in each
// colour table, so no lookup passes the end. The entries are 16-bit values whatever the index
// depth.
void paletteLine(unsigned char *dst, const unsigned char *src, unsigned count, int bits, const uint16_t *red,
                 const uint16_t *green, const uint16_t *blue) {
    BitReader reader(src, bits);
    for (unsigned i = 0; i < count; i++) {
        unsigned index;
        if (bits == 8) index = src[i];
        else if (bits == 16) {
            uint16_t wide;
            memcpy(&wide, src + i * 2, 2);
            index = wide;
        }
        else index = reader.next();
        if (bits <= 8) {
            // Scales a 16-bit entry to 8 bits: 32896 * 255 / 65535 = 128, and 65535 gives 255.
            dst[i * 3 + 0] = static_cast<unsigned char>(red[index] * 255u / 65535u);
            dst[i * 3 + 1] = static_cast<unsigned char>(green[index] * 255u / 65535u);
            dst[i * 3 + 2] = static_cast<unsigned char>(blue[index] * 255u / 65535u);
        } else {
            uint16_t rgb[3] = {red[index], green[index], blue[index]};
            memcpy(dst + i * 6, rgb, sizeof(rgb));
        }
    }
}

// CMYK with InkSet 1 to RGB, then the image drops its fourth channel.
template <typename T>
void cmykToRgb(Image &image, uint32_t top, int format) {
    int64_t pixels = image.getNumPixels();
    for (int64_t i = 0; i < pixels; i++) {
        T p[4];
        memcpy(p, image.data + i * 4 * int64_t(sizeof(T)), sizeof(p));
        // What black leaves of the light scales each colour. In 8 bits, black 55 and cyan 55 give
        // k = 200 and red 200 * 200 / 255 = 156.
        uint64_t k = top - p[3];
        for (int c = 0; c < 3; c++) p[c] = static_cast<T>(k * (top - p[c]) / top);
        memcpy(image.data + i * 4 * int64_t(sizeof(T)), p, sizeof(p));
    }
    image.convertToFormat(format);
}

// The result is false on every call, so read_pixels can return it directly as its 0.
bool allocFailed(int64_t size, const char *what) {
    Log::error("ImageLoaderTIF::load(): could not allocate %lld bytes (%s buffer)\n", static_cast<long long>(size),
               what);
    return false;
}

}  // namespace

int ImageLoaderTIF::get_info(TIFF *tif, const char *name, unsigned *width, unsigned *height, int *format) {
    *width = 0;
    *height = 0;
    *format = -1;
    // These stay 0 when a tag is missing. The size is not judged here but by the check in read.
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    Layout layout = readLayout(tif);
    int result = formatOf(layout);
    if (result < 0) {
        Log::error("ImageLoaderTIF::get_info(): unsupported photometric %d with %d samples and %d bits in \"%s\" file\n",
                   layout.photometric, layout.samples, layout.bits, name);
        return 0;
    }
    // Integer and float samples are told apart by depth alone: a tag that
    // says otherwise would be misread.
    uint16_t sampleFormat;
    // A missing tag is accepted: 32-bit samples are then taken as floats and smaller ones as
    // unsigned. Photometrics of the RGBA reader are exempt, as the library converts their samples
    // itself.
    if (!isRgbaPhotometric(layout.photometric) && TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat)) {
        bool floats = layout.bits == 32;
        if ((floats && sampleFormat != SAMPLEFORMAT_IEEEFP) ||
            (!floats && (sampleFormat == SAMPLEFORMAT_INT || sampleFormat == SAMPLEFORMAT_IEEEFP))) {
            Log::error("ImageLoaderTIF::get_info(): unsupported sample format %d with %d bits in \"%s\" file\n",
                       sampleFormat, layout.bits, name);
            return 0;
        }
    }
    *width = w;
    *height = h;
    *format = result;
    return 1;
}

// Unpacks one image row, or the part of it that one tile covers. dst is the first pixel of that
// part, src the start of a packed row, which begins on a whole byte, and count is in pixels.
int ImageLoaderTIF::read_line(TIFF *tif, const char *name, unsigned char *dst, const unsigned char *src,
                              unsigned count, int plane, int channels) {
    Layout layout = readLayout(tif);
    int bits = layout.bits;
    if (layout.photometric == PHOTOMETRIC_PALETTE && bits <= 16) {
        uint16_t *red, *green, *blue;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return 0;
        paletteLine(dst, src, count, bits, red, green, blue);
        return 1;
    }
    if (isDirectPhotometric(layout.photometric) && (bits <= 16 || bits == 32)) {
        int size = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
        // In separate planes src holds a single channel: plane 1 of a three-channel 16-bit image
        // starts 2 bytes into dst and steps 3 samples at a time. Contiguous rows are interleaved
        // like the image, so they are copied as one run of count * channels samples.
        bool single = layout.planar == PLANARCONFIG_SEPARATE || channels == 1;
        if (single) copySamples(dst + plane * size, src, count, bits, channels);
        else copySamples(dst, src, int64_t(count) * channels, bits, 1);
        return 1;
    }
    Log::error("ImageLoaderTIF::read_line(): unsupported photometric %d with %d samples and %d bits in \"%s\" file\n",
               layout.photometric, layout.samples, bits, name);
    return 0;
}

int ImageLoaderTIF::read_pixels(TIFF *tif, Image &image, const char *name) {
    Layout layout = readLayout(tif);
    int width = image.getWidth(0);
    int height = image.getHeight(0);
    int channels = image.getNumChannels();
    int pixelSize = image.getPixelSize();
    int64_t rowBytes = int64_t(width) * pixelSize;
    unsigned char *level = image.getMipData(0);
    if (isRgbaPhotometric(layout.photometric)) {
        int64_t size = int64_t(width) * height * 4;
        // The raster is a second full-size buffer beside the image's own block, so it is held
        // against the read limit separately.
        if (!ImageReadLimit::allows(size, INT64_MAX)) return allocFailed(size, "rgba");
        std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[size_t(width) * size_t(height)]);
        if (!raster) return allocFailed(size, "rgba");
        if (!TIFFReadRGBAImage(tif, uint32_t(width), uint32_t(height), raster.get(), 0)) {
            Log::error("ImageLoaderTIF::load(): can't read %dx%d image\n", width, height);
            return 0;
        }
        // The raster starts at the bottom row.
        for (int k = 0; k < height; k++) {
            const uint32_t *src = raster.get() + int64_t(height - 1 - k) * width;
            unsigned char *dst = level + k * rowBytes;
            // Red is the lowest byte of a raster word: 0x80402010 gives 0x10, 0x20, 0x40, 0x80. An
            // image with fewer channels takes just the first of them.
            for (int x = 0; x < width; x++)
                for (int c = 0; c < channels; c++) dst[x * channels + c] = (src[x] >> (8 * c)) & 0xFF;
        }
        return 1;
    }
    // Contiguous and palette data hold every channel in plane 0.
    int planes = layout.planar == PLANARCONFIG_SEPARATE && layout.photometric != PHOTOMETRIC_PALETTE ? channels : 1;
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        tmsize_t tileSize = TIFFTileSize(tif);
        // Zero sizes would never advance the loops below.
        if (tw == 0 || th == 0 || tileSize <= 0) {
            Log::error("ImageLoaderTIF::load(): unsupported strip or tile size in \"%s\" file\n", name);
            return 0;
        }
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size_t(tileSize)]);
        if (!buffer) return allocFailed(tileSize, "tile");
        // Bytes in one full tile row, including the part that sticks out past the image's edge.
        tmsize_t tileRow = tileSize / th;
        for (int k = 0; k < planes; k++) {
            for (uint64_t y = 0; y < uint64_t(height); y += th) {
                for (uint64_t x = 0; x < uint64_t(width); x += tw) {
                    tmsize_t got = TIFFReadTile(tif, buffer.get(), uint32_t(x), uint32_t(y), 0, uint16_t(k));
                    if (got == 0 || got == -1) {
                        Log::error("ImageLoaderTIF::load(): can't read %dx%d %d tile\n", int(x), int(y), k);
                        return 0;
                    }
                    // Edge tiles are cut: a width of 300 with tiles of 128 has tiles at 0, 128 and
                    // 256, and the last gives 44 pixels. The row loop cuts the bottom edge in the
                    // same way.
                    unsigned count = unsigned(std::min<uint64_t>(tw, width - x));
                    for (uint64_t l = 0; l < th && y + l < uint64_t(height); l++)
                        if (!read_line(tif, name, level + (y + l) * rowBytes + int64_t(x) * pixelSize,
                                       buffer.get() + l * tileRow, count, k, channels))
                            return 0;
                }
            }
        }
        return 1;
    }
    uint32_t rows = 0;
    // Without the tag the library's default is a huge row count that means a single strip; n below
    // cuts it to the rows of the image.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    tmsize_t stripSize = TIFFStripSize(tif);
    tmsize_t line = TIFFScanlineSize(tif);
    if (rows == 0 || stripSize <= 0 || line <= 0) {
        Log::error("ImageLoaderTIF::load(): unsupported strip or tile size in \"%s\" file\n", name);
        return 0;
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size_t(stripSize)]);
    if (!buffer) return allocFailed(stripSize, "strip");
    for (int k = 0; k < planes; k++) {
        for (uint32_t row = 0; row < uint32_t(height); row += rows) {
            uint32_t n = std::min<uint32_t>(rows, uint32_t(height) - row);
            // The last strip may hold fewer rows than the others. The cap keeps the request within
            // the buffer, which is stripSize bytes long.
            tmsize_t want = std::min<tmsize_t>(line * n, stripSize);
            tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, uint16_t(k)), buffer.get(), want);
            if (got == 0 || got == -1) {
                Log::error("ImageLoaderTIF::load(): can't read %d %d strip\n", int(row), k);
                return 0;
            }
            // Unpacks just the rows that lie wholly within the requested bytes.
            for (uint32_t j = 0; j < n && (j + 1) * line <= want; j++)
                if (!read_line(tif, name, level + (row + j) * rowBytes, buffer.get() + j * line, unsigned(width), k,
                               channels))
                    return 0;
            // With 10 rows in strips of 4, row 8 has 2 left, so this was the plane's last strip
            // and the loop ends without another step.
            if (rows > uint32_t(height) - row) break;
        }
    }
    return 1;
}

int ImageLoaderTIF::read(Image &image, const char *name, bool pixels) {
    const char *function = pixels ? "ImageLoaderTIF::load()" : "ImageLoaderTIF::info()";
    // Declared before the handle, so that on return the handle is closed first, while its File
    // still exists.
    File file;
    TiffHandle tif;
    if (file.open(name, "rb")) tif.reset(openTiff(file, name, "r"));
    if (!tif) {
        Log::error("%s: can't open \"%s\" file\n", function, name);
        return 0;
    }
    unsigned width, height;
    int format;
    if (!get_info(tif.get(), name, &width, &height, &format)) return 0;
    // Has to come before the casts to int and before the pixel block is created.
    if (!ImageFileCheck::size(function, width, height, format, name)) return 0;
    if (!pixels) return image.create2D(int(width), int(height), format, 1, 0, 0);
    if (!image.create2D(int(width), int(height), format, 1, 0, 1)) return 0;
    if (!read_pixels(tif.get(), image, name)) {
        ImageFileCheck::dropPixels(image);
        return 0;
    }
    Layout layout = readLayout(tif.get());
    if (layout.photometric == PHOTOMETRIC_SEPARATED) {
        uint16_t inkSet = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_INKSET, &inkSet);
        // Only four channels of 8 or 16 bits are converted. Other ink sets and 32-bit samples keep
        // their channels as stored.
        if (inkSet == INKSET_CMYK && format == Image::IMAGE_FORMAT_RGBA8)
            cmykToRgb<uint8_t>(image, 255, Image::IMAGE_FORMAT_RGB8);
        else if (inkSet == INKSET_CMYK && format == Image::IMAGE_FORMAT_RGBA16)
            cmykToRgb<uint16_t>(image, 65535, Image::IMAGE_FORMAT_RGB16);
    }
    // Last, so that min-is-white grey ends up min-is-black.
    if (layout.photometric == PHOTOMETRIC_MINISWHITE) image.invert();
    return 1;
}

int ImageLoaderTIF::info(Image &image, const char *name) {
    return read(image, name, false);
}

int ImageLoaderTIF::load(Image &image, const char *name) {
    return read(image, name, true);
}

int ImageLoaderTIF::save(const Image &image, const char *name) {
    int format = image.getFormat();
    if (!image.is2DType()) {
        Log::error("ImageLoaderTIF::save(): can't save \"%s\", type is unsupported.\n", name);
        return 0;
    }
    if (!image.isLoaded()) {
        Log::error("ImageLoaderTIF::save(): can't save \"%s\", image is not loaded.\n", name);
        return 0;
    }
    // A negative format would pass the first comparison, so it is excluded on its own.
    if (!(format <= Image::IMAGE_FORMAT_RGBA16 || Image::isFloatFormat(format)) || format < 0) {
        Log::error("ImageLoaderTIF::save(): can't save \"%s\", format is not supported.\n", name);
        return 0;
    }
    File file;
    if (!file.openForSave(name)) {
        Log::error("ImageLoaderTIF::save(): can't open \"%s\" file\n", name);
        return 0;
    }
    TiffHandle tif(openTiff(file, name, "w"));
    if (!tif) {
        Log::error("ImageLoaderTIF::save(): can't open tif \"%s\"\n", name);
        return 0;
    }
    int channels = image.getNumChannels();
    int width = image.getWidth(0);
    int height = image.getHeight(0);
    TIFF *t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    // The bits of one channel: three channels in a 6-byte pixel give 8 * 6 / 3 = 16.
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8 * image.getPixelSize() / channels);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // With one row per strip, strip j is row j, and the strip size used in the loop below equals
    // the scanline size.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    // Other readers see floats as floats and the fourth channel as alpha.
    if (Image::isFloatFormat(format)) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    if (channels == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    tmsize_t line = TIFFScanlineSize(t);
    for (int j = 0; j < height; j++) {
        // Expects the rows of level 0 to follow each other without gaps, line bytes apart. The
        // cast serves the library's parameter type; mode "w" writes in the machine's byte order,
        // so samples are not swapped in place.
        auto *row = const_cast<unsigned char *>(image.getMipData(0)) + int64_t(j) * line;
        tmsize_t written = TIFFWriteEncodedStrip(t, TIFFComputeStrip(t, uint32_t(j), 0), row, TIFFStripSize(t));
        if (written == 0 || written == -1) {
            Log::error("ImageLoaderTIF::save(): can't write %d %d strip\n", j, 0);
            // Leaves without commit; the handle is closed before the File goes.
            return 0;
        }
    }
    // The library writes its last bytes when it is closed, before the file is finished.
    const bool directory = TIFFWriteDirectory(t) != 0;
    tif.reset();
    // commit is reached only when the directory was written, so a file without one is not
    // committed.
    if (!directory || !file.commit()) {
        Log::error("ImageLoaderTIF::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

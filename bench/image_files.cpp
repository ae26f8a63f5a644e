// Image files: load and save of a 4096 x 4096 image in PNG, JPEG, TIFF and
// EXR through our readers and writers, beside the same work done through each
// library's plain API, so the overhead of ours shows (it should stay within
// a tenth).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <tinyexr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/Image.h"
#include "image/files/ImageLoaderExr.h"
#include "image/files/ImageLoaderJPG.h"
#include "image/files/ImageLoaderPNG.h"
#include "image/files/ImageLoaderTIF.h"

namespace {

// Sets both dimensions of every test image and the size of the plain readers' buffers: an RGB8 row
// takes 4096 * 3 = 12288 bytes, a whole image 50331648. The plain loaders size their memory from
// this constant rather than from the file they open, so the images saved and the buffers read into
// must keep following the same value.
constexpr int SIDE = 4096;

// The process id keeps two benchmark processes apart, but inside one process the same extension
// gives the same path. Benchmarks sharing an extension therefore rely on running one after
// another, each leaving the path free when its Removed object goes.
std::string scratch(const char *extension) {
    return "/tmp/orvanel-bench-" + std::to_string(getpid()) + "." + extension;
}

// Smooth content with some noise: realistic work for every codec.
const Image &source(int format) {
    // One slot per format, filled on the first request and kept until exit, so both sides of a
    // comparison encode identical bytes. Callers get a shared const reference.
    static Image images[Image::NUM_IMAGE_FORMATS];
    Image &image = images[format];
    if (!image.isLoaded()) {
        image.create2D(SIDE, SIDE, format);
        uint32_t seed = 1;
        for (int64_t i = 0; i < image.getSize(); i++) {
            seed = seed * 1664525u + 1013904223u;
            // For three-byte pixels i / 3 is the pixel index, so its remainder by SIDE is x and
            // its quotient is y. The sum adds x / 16 (0 to 255), y / 32 (0 to 127) and noise of 0
            // to 7 from the top three bits of the seed, then wraps to a byte: x = 4095, y = 4095
            // and noise 7 give 389, stored as 133.
            image.data[i] = uint8_t(((i / 3) % SIDE) / 16 + ((i / 3) / SIDE) / 32 + (seed >> 29));
        }
        // Arbitrary byte pairs could form infinities or NaNs as halves. Setting each odd byte, the
        // high one on a little-endian machine, to 0x38 keeps every value from 0.5 (0x3800) to just
        // under 0.625 (0x38FF), while the low byte still varies.
        if (Image::isHalfFormat(format))
            for (int64_t i = 1; i < image.getSize(); i += 2) image.data[i] = 0x38;
    }
    return image;
}

// Ties the scratch file's life to the benchmark's scope. It is declared ahead of any save, so the
// file goes away however the function returns; if nothing was written, unlink fails and the result
// is ignored. A copy would delete the same path a second time.
struct Removed {
    std::string name;
    ~Removed() { unlink(name.c_str()); }
};

// PNG ------------------------------------------------------------------------

void BM_PngSaveOurs(benchmark::State &state) {
    Removed file{scratch("png")};
    for (auto _ : state) ImageLoaderPNG::save(source(Image::IMAGE_FORMAT_RGB8), file.name.c_str());
}

// Uses libpng's simplified API. The struct must be zeroed and given its version before the call,
// or libpng refuses it. A row stride of 0 means tightly packed rows, here 12288 bytes, which is
// how the source is read by the other plain savers too.
void BM_PngSavePlain(benchmark::State &state) {
    Removed file{scratch("png")};
    const Image &image = source(Image::IMAGE_FORMAT_RGB8);
    for (auto _ : state) {
        png_image png;
        memset(&png, 0, sizeof(png));
        png.version = PNG_IMAGE_VERSION;
        png.width = SIDE;
        png.height = SIDE;
        png.format = PNG_FORMAT_RGB;
        png_image_write_to_file(&png, file.name.c_str(), 0, image.data, 0, nullptr);
    }
}

// The file is written once ahead of the loop, so only decoding and file reading are timed. The
// plain variant prepares its input with the same saver, which makes both decode the same kind of
// file.
void BM_PngLoadOurs(benchmark::State &state) {
    Removed file{scratch("png")};
    ImageLoaderPNG::save(source(Image::IMAGE_FORMAT_RGB8), file.name.c_str());
    Image image;  // reused block, as the plain runs reuse theirs
    for (auto _ : state) benchmark::DoNotOptimize(ImageLoaderPNG::load(image, file.name.c_str()));
}

void BM_PngLoadPlain(benchmark::State &state) {
    Removed file{scratch("png")};
    ImageLoaderPNG::save(source(Image::IMAGE_FORMAT_RGB8), file.name.c_str());
    std::vector<uint8_t> pixels(size_t(SIDE) * SIDE * 3);
    for (auto _ : state) {
        png_image png;
        memset(&png, 0, sizeof(png));
        png.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_file(&png, file.name.c_str());
        // Must follow the begin call, which fills in width, height and format from the file header
        // and would overwrite an earlier choice. Setting it here asks for three bytes a pixel,
        // matching the size of the buffer. The finish call also releases the reader's internal
        // state.
        png.format = PNG_FORMAT_RGB;
        png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr);
    }
}

// JPEG -----------------------------------------------------------------------

void BM_JpegSaveOurs(benchmark::State &state) {
    Removed file{scratch("jpg")};
    for (auto _ : state) ImageLoaderJPG::save(source(Image::IMAGE_FORMAT_RGB8), file.name.c_str(), 0.85f);
}

// Quality 85 here corresponds to the 0.85f passed to our saver; change both together or the two
// sides do different work.
void BM_JpegSavePlain(benchmark::State &state) {
    Removed file{scratch("jpg")};
    const Image &image = source(Image::IMAGE_FORMAT_RGB8);
    for (auto _ : state) {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr errors;
        // The error manager has to be in place before the create call, which may already report
        // through it. The standard one ends the process on a fatal error, so no return codes are
        // checked below.
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_compress(&cinfo);
        FILE *out = fopen(file.name.c_str(), "wb");
        jpeg_stdio_dest(&cinfo, out);
        cinfo.image_width = SIDE;
        cinfo.image_height = SIDE;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // Needs in_color_space set first, since the defaults derive the file's colour space from
        // it. The quality call comes after because the defaults install their own quantization
        // tables, which would replace the chosen ones.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 85, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        // The library advances next_scanline with each row written, which both ends the loop and
        // selects the source row: scanline 2 starts at byte 24576.
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = image.data + size_t(cinfo.next_scanline) * SIDE * 3;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        // Finishing flushes the last compressed bytes through the stdio stream, so the file may be
        // closed only afterwards.
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        fclose(out);
    }
}

void BM_JpegLoadOurs(benchmark::State &state) {
    Removed file{scratch("jpg")};
    ImageLoaderJPG::save(source(Image::IMAGE_FORMAT_RGB8), file.name.c_str(), 0.85f);
    Image image;  // reused block, as the plain runs reuse theirs
    for (auto _ : state) benchmark::DoNotOptimize(ImageLoaderJPG::load(image, file.name.c_str()));
}

void BM_JpegLoadPlain(benchmark::State &state) {
    Removed file{scratch("jpg")};
    ImageLoaderJPG::save(source(Image::IMAGE_FORMAT_RGB8), file.name.c_str(), 0.85f);
    std::vector<uint8_t> pixels(size_t(SIDE) * SIDE * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        FILE *in = fopen(file.name.c_str(), "rb");
        jpeg_stdio_src(&cinfo, in);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        // output_height is valid only once decompression has started. As in the saver, the library
        // moves output_scanline itself, and each row lands 12288 bytes after the previous one.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * SIDE * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        fclose(in);
    }
}

// TIFF -----------------------------------------------------------------------

void BM_TiffSaveOurs(benchmark::State &state) {
    Removed file{scratch("tif")};
    for (auto _ : state) ImageLoaderTIF::save(source(Image::IMAGE_FORMAT_RGB8), file.name.c_str());
}

void BM_TiffSavePlain(benchmark::State &state) {
    Removed file{scratch("tif")};
    const Image &image = source(Image::IMAGE_FORMAT_RGB8);
    for (auto _ : state) {
        TIFF *tif = TIFFOpen(file.name.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, SIDE);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, SIDE);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // One row per strip makes the strip number equal to the row number, so the loop below
        // passes y for both. The file gets 4096 strips, each compressed on its own from 12288
        // bytes.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
        for (int y = 0; y < SIDE; y++) TIFFWriteEncodedStrip(tif, uint32_t(y), image.data + size_t(y) * SIDE * 3, SIDE * 3);
        TIFFClose(tif);
    }
}

void BM_TiffLoadOurs(benchmark::State &state) {
    Removed file{scratch("tif")};
    ImageLoaderTIF::save(source(Image::IMAGE_FORMAT_RGB8), file.name.c_str());
    Image image;  // reused block, as the plain runs reuse theirs
    for (auto _ : state) benchmark::DoNotOptimize(ImageLoaderTIF::load(image, file.name.c_str()));
}

void BM_TiffLoadPlain(benchmark::State &state) {
    Removed file{scratch("tif")};
    ImageLoaderTIF::save(source(Image::IMAGE_FORMAT_RGB8), file.name.c_str());
    std::vector<uint8_t> pixels(size_t(SIDE) * SIDE * 3);
    for (auto _ : state) {
        TIFF *tif = TIFFOpen(file.name.c_str(), "r");
        // The size argument caps each read at one row of 12288 bytes, so strip y fills row y only
        // if the file holds one row per strip. A change of strip height in the saver that writes
        // this file would need a matching change here.
        for (int y = 0; y < SIDE; y++) TIFFReadEncodedStrip(tif, uint32_t(y), pixels.data() + size_t(y) * SIDE * 3, SIDE * 3);
        TIFFClose(tif);
    }
}

// EXR ------------------------------------------------------------------------

void BM_ExrSaveOurs(benchmark::State &state) {
    Removed file{scratch("exr")};
    for (auto _ : state) ImageLoaderExr::save(source(Image::IMAGE_FORMAT_RGBA16F), file.name.c_str());
}

// The plain API gets its planes ready-made, as a caller holding planes would.
void BM_ExrSavePlain(benchmark::State &state) {
    Removed file{scratch("exr")};
    const Image &image = source(Image::IMAGE_FORMAT_RGBA16F);
    std::vector<uint8_t> planes(size_t(image.getSize()));
    unsigned char *pointers[4];
    // Each plane holds 4096 * 4096 halves of two bytes, 33554432 bytes, so four planes fill the
    // block exactly and plane c begins at c times that size.
    for (int c = 0; c < 4; c++) pointers[c] = planes.data() + size_t(c) * SIDE * SIDE * 2;
    EXRChannelInfo channels[4] = {};
    int types[4] = {TINYEXR_PIXELTYPE_HALF, TINYEXR_PIXELTYPE_HALF, TINYEXR_PIXELTYPE_HALF, TINYEXR_PIXELTYPE_HALF};
    // EXR keeps its channel list in alphabetical order, so alpha comes first and red last. The
    // entries of pointers follow the same order.
    const char *names[4] = {"A", "B", "G", "R"};
    for (int c = 0; c < 4; c++) strcpy(channels[c].name, names[c]);
    for (auto _ : state) {
        EXRHeader header;
        InitEXRHeader(&header);
        header.num_channels = 4;
        // The header only borrows these stack arrays, which serve every iteration. It must not go
        // to FreeEXRHeader, which would call free on them.
        header.channels = channels;
        header.pixel_types = types;
        header.requested_pixel_types = types;
        EXRImage exr;
        InitEXRImage(&exr);
        exr.images = pointers;
        exr.width = SIDE;
        exr.height = SIDE;
        exr.num_channels = 4;
        const char *error = nullptr;
        SaveEXRImageToFile(&exr, &header, file.name.c_str(), &error);
    }
}

void BM_ExrLoadOurs(benchmark::State &state) {
    Removed file{scratch("exr")};
    ImageLoaderExr::save(source(Image::IMAGE_FORMAT_RGBA16F), file.name.c_str());
    Image image;  // reused block, as the plain runs reuse theirs
    for (auto _ : state) benchmark::DoNotOptimize(ImageLoaderExr::load(image, file.name.c_str()));
}

// Three steps that feed one another: the version is needed to parse the header, and the header to
// decode the image. tinyexr allocates both the header's arrays and the pixel planes, so unlike in
// the save benchmark both are freed in each iteration, and the time includes those allocations.
void BM_ExrLoadPlain(benchmark::State &state) {
    Removed file{scratch("exr")};
    ImageLoaderExr::save(source(Image::IMAGE_FORMAT_RGBA16F), file.name.c_str());
    for (auto _ : state) {
        EXRVersion version;
        ParseEXRVersionFromFile(&version, file.name.c_str());
        EXRHeader header;
        InitEXRHeader(&header);
        const char *error = nullptr;
        ParseEXRHeaderFromFile(&header, &version, file.name.c_str(), &error);
        EXRImage exr;
        InitEXRImage(&exr);
        LoadEXRImageFromFile(&exr, &header, file.name.c_str(), &error);
        FreeEXRImage(&exr);
        FreeEXRHeader(&header);
    }
}

}  // namespace

// Benchmarks run and report in registration order, which puts each Ours result directly above its
// Plain counterpart.
BENCHMARK(BM_PngSaveOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSavePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegSaveOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegSavePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffSaveOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffSavePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffLoadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffLoadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExrSaveOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExrSavePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExrLoadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExrLoadPlain)->Unit(benchmark::kMillisecond);

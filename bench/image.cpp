// Image: plain format conversion on 4096 x 4096 images (pixels per second),
// and texture file save and load of 64 MiB against the packing helpers with
// plain file I/O.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/Compression.h"
#include "image/Image.h"

namespace {

// Measures in-place format conversion, then saving and loading one RGBA8 picture both through
// Image's texture files and through the compression helpers with stdio. Source pictures are built
// on first use and held in function-local statics, so repeated runs of a benchmark work from the
// same pixels. The save and load benchmarks share one temporary file name, which works because
// they run one after another, and each removes the file when its loop ends. Their throughput
// counts unpacked bytes, so rows with the same compression number compare directly.
constexpr int SIDE = 4096;

// Values that use the whole range and pack moderately.
void fill(Image &image) {
    // The seed advances for every byte, even inside the flat runs, so the noise depends only on
    // position and is the same in every run. Each 64 bytes hold 40 equal ones and 24 of noise:
    // bytes 64 to 103 are all 1, bytes 104 to 127 come from the seed's top byte.
    uint32_t seed = 1;
    for (int64_t i = 0; i < image.getSize(); i++) {
        seed = seed * 1664525u + 1013904223u;
        image.data[i] = static_cast<unsigned char>(i % 64 < 40 ? (i >> 6) & 0xFF : seed >> 24);
    }
}

// A source in the wanted format, made once per format.
const Image &source(int format) {
    // Indexed by format number, so the format must lie in 0..NUM_IMAGE_FORMATS - 1. A slot stays
    // null until its format is first asked for.
    static std::unique_ptr<Image> images[Image::NUM_IMAGE_FORMATS];
    if (!images[format]) {
        images[format] = std::make_unique<Image>();
        Image &image = *images[format];
        image.create2D(SIDE, SIDE, Image::IMAGE_FORMAT_RGBA8);
        fill(image);
        // Float sources hold values in 0..1, as converted images do.
        image.convertToFormat(format);
    }
    return *images[format];
}

void convert(benchmark::State &state) {
    int from = static_cast<int>(state.range(0)), to = static_cast<int>(state.range(1));
    const Image &original = source(from);
    Image image;
    for (auto _ : state) {
        // Conversion changes the image in place, so every pass needs the original back; the pause
        // keeps that copy out of the measured time.
        state.PauseTiming();
        image.assignFrom(original);
        state.ResumeTiming();
        if (!image.convertToFormat(to)) {
            state.SkipWithError("conversion failed");
            break;
        }
    }
    // One pass is 16777216 pixels. Starting the product in 64 bits matters, since 128 passes
    // already reach 2^31.
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
    state.SetLabel(std::string(Image::getFormatName(from)) + " to " + Image::getFormatName(to));
}

// The process id keeps two bench processes running at once from writing over each other's file.
std::string benchFile() {
    return "/tmp/orvanel-bench-image-" + std::to_string(getpid()) + ".texture";
}

// The static's initializer runs once, and the image then lives until the process ends. It is const
// because all four file benchmarks read it; those that set file_compression do so on an Image of
// their own.
const Image &textureImage() {
    static Image *image = [] {
        auto *created = new Image;
        created->create2D(SIDE, SIDE, Image::IMAGE_FORMAT_RGBA8);
        fill(*created);
        return created;
    }();
    return *image;
}

void textureSave(benchmark::State &state) {
    Image image;
    image.assignFrom(textureImage());
    image.file_compression = static_cast<int>(state.range(0));
    std::string name = benchFile();
    for (auto _ : state) {
        if (!image.save_file(name.c_str())) {
            state.SkipWithError("save failed");
            break;
        }
    }
    // Reached after a failed save too, since the break only leaves the loop, so no file stays
    // behind.
    unlink(name.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * image.getSize());
}

void textureLoad(benchmark::State &state) {
    Image image;
    image.assignFrom(textureImage());
    image.file_compression = static_cast<int>(state.range(0));
    std::string name = benchFile();
    image.save_file(name.c_str());
    for (auto _ : state) {
        // A fresh Image per pass puts allocating and freeing the pixels inside the measured time,
        // as the new buffer in helperLoad does.
        Image loaded;
        if (!loaded.load_file(name.c_str(), 0)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    unlink(name.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * image.getSize());
}

// The reference: the same level packed by the helper and written with stdio,
// read back and unpacked.
bool pack(int compression, const unsigned char *in, size_t size, unsigned char *out, size_t *packed) {
    // Values 1 and 2 go to zlib, 3 and 4 to LZ4, and the even one of each pair asks for quality: 3
    // is LZ4 without it, 4 with it. Callers put the capacity of out in *packed and read the packed
    // length back from it. The LZ4 branch takes a length of zero as failure.
    bool quality = compression == 2 || compression == 4;
    if (compression <= 2) return Orvanel::zlibCompress(out, packed, in, size, quality);
    Orvanel::lz4Compress(out, packed, in, size, quality);
    return *packed != 0;
}

void helperSave(benchmark::State &state) {
    int compression = static_cast<int>(state.range(0));
    const Image &image = textureImage();
    size_t size = static_cast<size_t>(image.getSize());
    // Room for the worst case, so one buffer made outside the timed loop serves every pass.
    size_t bound = compression <= 2 ? Orvanel::zlibCompressBound(size) : Orvanel::lz4CompressBound(size);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bound]);
    std::string name = benchFile();
    for (auto _ : state) {
        // Must be set again each pass, because pack replaces the capacity with the packed length.
        size_t packed = bound;
        FILE *file = fopen(name.c_str(), "wb");
        // Closing belongs to the save: stdio may hold data back until fclose and report a failed
        // write only there.
        if (!file || !pack(compression, image.data, size, buffer.get(), &packed) ||
            fwrite(buffer.get(), 1, packed, file) != packed || fclose(file) != 0) {
            state.SkipWithError("save failed");
            break;
        }
    }
    unlink(name.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void helperLoad(benchmark::State &state) {
    int compression = static_cast<int>(state.range(0));
    const Image &image = textureImage();
    size_t size = static_cast<size_t>(image.getSize());
    size_t bound = compression <= 2 ? Orvanel::zlibCompressBound(size) : Orvanel::lz4CompressBound(size);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bound]);
    // Keeps the packed length after the file is written. The file has no header, so the loop below
    // relies on this value to know how much to read and unpack.
    size_t packed = bound;
    pack(compression, image.data, size, buffer.get(), &packed);
    std::string name = benchFile();
    FILE *out = fopen(name.c_str(), "wb");
    fwrite(buffer.get(), 1, packed, out);
    fclose(out);
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[size]);
        FILE *file = fopen(name.c_str(), "rb");
        // A short read counts as failure, and the && on the next step then skips unpacking.
        bool ok = file && fread(buffer.get(), 1, packed, file) == packed;
        if (file) fclose(file);
        ok = ok && (compression <= 2 ? Orvanel::zlibDecompress(pixels.get(), size, buffer.get(), packed)
                                     : Orvanel::lz4Decompress(pixels.get(), size, buffer.get(), packed));
        if (!ok) {
            state.SkipWithError("load failed");
            break;
        }
    }
    unlink(name.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

}  // namespace

// Each pair is source format, then target format. The last one widens the channels and adds a
// fourth in a single conversion.
BENCHMARK(convert)
    ->Args({Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGBA32F})
    ->Args({Image::IMAGE_FORMAT_RGBA32F, Image::IMAGE_FORMAT_RGBA8})
    ->Args({Image::IMAGE_FORMAT_RGBA16F, Image::IMAGE_FORMAT_RGBA8})
    ->Args({Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA16})
    ->Unit(benchmark::kMillisecond);
// Compression 0..4: raw, zlib 1, zlib 9, LZ4 low, LZ4 high; the helpers
// have no raw row.
BENCHMARK(textureSave)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(helperSave)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(textureLoad)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(helperLoad)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

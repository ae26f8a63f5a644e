// DDS and TGA files: load and save of a 4096 x 4096 RGBA8 image through our
// readers and writers, beside the same bytes moved raw with stdio, so their
// cost shows (within 1.5 times the raw move). Both formats store RGBA8
// blue first, so each includes one channel exchange.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/File.h"
#include "image/Image.h"
#include "image/files/ImageLoaderDDS.h"
#include "image/files/ImageLoaderTGA.h"

namespace {

constexpr int SIDE = 4096;

const Image &source() {
    static Image image;
    if (!image.isLoaded()) {
        image.create2D(SIDE, SIDE, Image::IMAGE_FORMAT_RGBA8);
        uint32_t seed = 1;
        for (int64_t i = 0; i < image.getSize(); i++)
            image.data[i] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    }
    return image;
}

struct Removed {
    std::string name;
    explicit Removed(const char *extension)
        : name("/tmp/orvanel-bench-" + std::to_string(getpid()) + "." + extension) {}
    ~Removed() { unlink(name.c_str()); }
};

void BM_RawSave(benchmark::State &state) {
    Removed file("raw");
    const Image &image = source();
    for (auto _ : state) {
        FILE *out = fopen(file.name.c_str(), "wb");
        fwrite(image.data, 1, size_t(image.getSize()), out);
        fclose(out);
    }
}

void BM_RawLoad(benchmark::State &state) {
    Removed file("raw");
    const Image &image = source();
    FILE *out = fopen(file.name.c_str(), "wb");
    fwrite(image.data, 1, size_t(image.getSize()), out);
    fclose(out);
    // A new block each time, as each load gives the image a new one.
    for (auto _ : state) {
        FILE *in = fopen(file.name.c_str(), "rb");
        auto *pixels = static_cast<unsigned char *>(::operator new(size_t(image.getSize())));
        benchmark::DoNotOptimize(fread(pixels, 1, size_t(image.getSize()), in));
        ::operator delete(pixels);
        fclose(in);
    }
}

void BM_DdsSave(benchmark::State &state) {
    Removed file("dds");
    for (auto _ : state) {
        Orvanel::File stream;
        ImageLoaderDDS::save(stream, source(), file.name.c_str());
    }
}

void BM_DdsLoad(benchmark::State &state) {
    Removed file("dds");
    Orvanel::File out;
    ImageLoaderDDS::save(out, source(), file.name.c_str());
    for (auto _ : state) {
        Image image;
        Orvanel::File stream;
        benchmark::DoNotOptimize(ImageLoaderDDS::load(stream, image, file.name.c_str()));
    }
}

void BM_TgaSave(benchmark::State &state) {
    Removed file("tga");
    for (auto _ : state) ImageLoaderTGA::save(source(), file.name.c_str());
}

void BM_TgaLoad(benchmark::State &state) {
    Removed file("tga");
    ImageLoaderTGA::save(source(), file.name.c_str());
    for (auto _ : state) {
        Image image;
        benchmark::DoNotOptimize(ImageLoaderTGA::load(image, file.name.c_str()));
    }
}

}  // namespace

BENCHMARK(BM_RawSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdsSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdsLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaLoad)->Unit(benchmark::kMillisecond);

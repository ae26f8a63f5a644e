// Image pixel work: single reads through get2DPixel (integer and bilinear, ns
// per read), mip chains of 4096 x 4096 RGBA8 and RGBA32F images, and the
// whole-image moves rotate(1), flipY and swapChannels beside a plain copy of
// the same bytes. Operations that allocate fresh blocks pay their page
// faults inside the timing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/Image.h"

namespace {

constexpr int SIDE = 4096;

void fill(Image &image) {
    uint32_t seed = 7;
    for (int64_t i = 0; i < image.getSize(); i++) {
        seed = seed * 1664525u + 1013904223u;
        image.data[i] = static_cast<unsigned char>(seed >> 24);
    }
}

// Float images hold values in 0..1, as converted images do.
const Image &source(int format) {
    static Image *images[Image::NUM_IMAGE_FORMATS] = {};
    if (!images[format]) {
        images[format] = new Image;
        images[format]->create2D(SIDE, SIDE, Image::IMAGE_FORMAT_RGBA8);
        fill(*images[format]);
        images[format]->convertToFormat(format);
    }
    return *images[format];
}

void readInteger(benchmark::State &state) {
    const Image &image = source(static_cast<int>(state.range(0)));
    uint32_t sum = 0, x = 0;
    for (auto _ : state) {
        x = x * 1103515245u + 12345u;
        sum += image.get2DPixel(static_cast<int>(x & 4095), static_cast<int>((x >> 12) & 4095)).r;
    }
    benchmark::DoNotOptimize(sum);
    state.SetLabel(Image::getFormatName(image.format));
}

void readBilinear(benchmark::State &state) {
    const Image &image = source(static_cast<int>(state.range(0)));
    uint32_t sum = 0, x = 0;
    for (auto _ : state) {
        x = x * 1103515245u + 12345u;
        const float u = static_cast<float>(x & 0xFFFF) / 65535.0f, v = static_cast<float>(x >> 16) / 65535.0f;
        sum += image.get2DPixel(u, v).g;
    }
    benchmark::DoNotOptimize(sum);
    state.SetLabel(Image::getFormatName(image.format));
}

void mipmaps(benchmark::State &state) {
    const Image &original = source(static_cast<int>(state.range(0)));
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        image.assignFrom(original);
        state.ResumeTiming();
        if (!image.createMipmaps()) {
            state.SkipWithError("createMipmaps failed");
            break;
        }
    }
    state.SetLabel(Image::getFormatName(original.format));
}

// The kernel alone on memory already in use: one 4096 x 4096 level of four
// channels halved. createMipmaps adds its conversions and fresh blocks, whose
// page faults dominate on machines where faulting is slow.
template <class T>
void downsampleKernel(benchmark::State &state) {
    std::vector<T> source(size_t(SIDE) * SIDE * 4, T(1)), destination(size_t(SIDE / 2) * (SIDE / 2) * 4);
    for (auto _ : state) {
        Image::downsample(destination.data(), source.data(), SIDE, SIDE, 4, Image::IMAGE_FILTER_LINEAR, 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * sizeof(T)));
}

// The yardstick of the moves: copying the image's bytes once.
void copyBytes(benchmark::State &state) {
    const Image &original = source(Image::IMAGE_FORMAT_RGBA8);
    Image image;
    image.assignFrom(original);
    for (auto _ : state) {
        memcpy(image.data, original.data, static_cast<size_t>(original.getSize()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * original.getSize());
}

void move(benchmark::State &state) {
    const Image &original = source(Image::IMAGE_FORMAT_RGBA8);
    Image image;
    image.assignFrom(original);
    const int which = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const int result = which == 0 ? image.rotate(1) : which == 1 ? image.flipY() : image.swapChannels(0, 2);
        if (!result) {
            state.SkipWithError("operation failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * original.getSize());
    state.SetLabel(which == 0 ? "rotate(1)" : which == 1 ? "flipY" : "swapChannels(0, 2)");
}

}  // namespace

BENCHMARK(readInteger)->Arg(Image::IMAGE_FORMAT_RGBA8)->Arg(Image::IMAGE_FORMAT_RGBA32F);
BENCHMARK(readBilinear)->Arg(Image::IMAGE_FORMAT_RGBA8)->Arg(Image::IMAGE_FORMAT_RGBA32F);
BENCHMARK(mipmaps)->Arg(Image::IMAGE_FORMAT_RGBA8)->Arg(Image::IMAGE_FORMAT_RGBA32F)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(downsampleKernel, uint16_t)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(downsampleKernel, float)->Unit(benchmark::kMillisecond);
BENCHMARK(copyBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(move)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

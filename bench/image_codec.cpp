// Image: block encoding and decoding of 1024 x 1024 images and resampling
// between 4096 x 4096 and 1024 x 1024 (pixels per second of the larger side).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "image/Image.h"

namespace {

// Times block compression, decompression and resizing, all of which change an Image in place. Each
// pass therefore restores its input with the clock paused and times only the operation itself.
// Encoding starts from cached plain images, and decoding from cached compressed copies of those
// same images, so either benchmark can run without the other. Resizing builds its source on each
// call, as the side length varies.
constexpr int SIDE = 1024;

// Smooth gradients with noise, as photographs and textures tend to be.
void fill(Image &image) {
    uint32_t seed = 1;
    // Used as the channel count, which holds for the formats made here because they have one byte
    // per channel.
    const int channels = image.getPixelSize();
    for (int64_t i = 0; i < image.getSize(); i++) {
        seed = seed * 1664525u + 1013904223u;
        int64_t pixel = i / channels;
        // The sum is column / 5 + row / 7 + channel * 40 + noise of 0 to 15, cut to a byte. Column
        // 100, row 70, channel 2 gives 20 + 10 + 80, so 110 to 125. Larger sums wrap past 255,
        // which puts some sharp edges into the gradients.
        image.data[i] = static_cast<unsigned char>((pixel % image.width) / 5 + (pixel / image.width) / 7 +
                                                   (i % channels) * 40 + (seed >> 28));
    }
}

const Image &plain(int block) {
    // Indexed by the block format, not by the plain format stored in the slot.
    static std::unique_ptr<Image> images[Image::NUM_IMAGE_FORMATS];
    if (!images[block]) {
        images[block] = std::make_unique<Image>();
        // Picks a source with the channels the block format stores: three for DXT1, one for ATI1,
        // two for ATI2, and four for the rest, here DXT5.
        const int format = block == Image::IMAGE_FORMAT_DXT1   ? Image::IMAGE_FORMAT_RGB8
                           : block == Image::IMAGE_FORMAT_ATI1 ? Image::IMAGE_FORMAT_R8
                           : block == Image::IMAGE_FORMAT_ATI2 ? Image::IMAGE_FORMAT_RG8
                                                               : Image::IMAGE_FORMAT_RGBA8;
        images[block]->create2D(SIDE, SIDE, format);
        fill(*images[block]);
    }
    return *images[block];
}

const Image &encoded(int block) {
    static std::unique_ptr<Image> images[Image::NUM_IMAGE_FORMATS];
    if (!images[block]) {
        // Compresses a copy, so the cached plain image stays usable for encode.
        images[block] = std::make_unique<Image>(plain(block));
        images[block]->compress(block);
    }
    return *images[block];
}

void encode(benchmark::State &state) {
    const int block = static_cast<int>(state.range(0));
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        // The first call also builds the source, which the pause keeps out of the result.
        image.assignFrom(plain(block));
        state.ResumeTiming();
        if (!image.compress(block)) {
            state.SkipWithError("compress failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
    state.SetLabel(Image::getFormatName(block));
}

void decode(benchmark::State &state) {
    const int block = static_cast<int>(state.range(0));
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        // On first use this includes a whole compression, so it has to stay inside the pause.
        image.assignFrom(encoded(block));
        state.ResumeTiming();
        if (!image.decompress()) {
            state.SkipWithError("decompress failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
    state.SetLabel(Image::getFormatName(block));
}

// Gives encode and decode the same rows, so their speeds can be compared per block format.
void blockArguments(benchmark::internal::Benchmark *bench) {
    for (int block : {Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_DXT5, Image::IMAGE_FORMAT_ATI1,
                      Image::IMAGE_FORMAT_ATI2})
        bench->Arg(block);
    bench->Unit(benchmark::kMillisecond);
}

// Arguments: source side, destination side, filter.
void resize(benchmark::State &state) {
    const int from = static_cast<int>(state.range(0)), to = static_cast<int>(state.range(1));
    const int filter = static_cast<int>(state.range(2));
    Image source;
    source.create2D(from, from, Image::IMAGE_FORMAT_RGBA8);
    fill(source);
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        image.assignFrom(source);
        state.ResumeTiming();
        image.resize(to, to, filter);
    }
    // Counting the larger side makes both directions use 4096 * 4096 pixels per pass, so shrinking
    // and enlarging rates share one scale.
    const int64_t larger = std::max(from, to);
    state.SetItemsProcessed(int64_t(state.iterations()) * larger * larger);
    state.SetLabel(std::to_string(from) + " to " + std::to_string(to) +
                   (filter == Image::IMAGE_FILTER_MIN ? " min" : " linear"));
}

}  // namespace

BENCHMARK(encode)->Apply(blockArguments);
BENCHMARK(decode)->Apply(blockArguments);
// Both filters are measured for shrinking, only the linear one for enlarging.
BENCHMARK(resize)
    ->Args({4096, 1024, Image::IMAGE_FILTER_LINEAR})
    ->Args({4096, 1024, Image::IMAGE_FILTER_MIN})
    ->Args({1024, 4096, Image::IMAGE_FILTER_LINEAR})
    ->Unit(benchmark::kMillisecond);

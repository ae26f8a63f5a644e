// ImageConverter: runCpu of a 2048 x 2048 RGBA8 image to a mipmapped DXT5
// target and of a 3072 x 2304 cross to an RGBA16F cube, each against the same
// Image operations called one by one. The run should cost no more than its
// parameter copy: no extra image copy, no extra pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include "image/Image.h"
#include "image/ImageConverter.h"

namespace {

void fill(Image &image) {
    uint32_t seed = 1;
    for (int64_t i = 0; i < image.getSize(); i++) {
        seed = seed * 1664525u + 1013904223u;
        image.data[i] = static_cast<unsigned char>(i % 64 < 40 ? (i >> 6) & 0xFF : seed >> 24);
    }
}

const Image &source(int which) {
    static Image images[2];
    Image &image = images[which];
    if (!image.data) {
        if (which == 0)
            image.create2D(2048, 2048, Image::IMAGE_FORMAT_RGBA8);
        else
            image.create2D(3072, 2304, Image::IMAGE_FORMAT_RGBA8);
        fill(image);
    }
    return image;
}

ImageConverter converterFor(int which) {
    ImageConverter converter;
    if (which == 0) {
        converter.setFormat(Image::IMAGE_FORMAT_DXT5);
    } else {
        // The cross's faces are 768 x 768: AUTO would take the cross's size.
        converter.setType(Image::IMAGE_CUBE);
        converter.setFormat(Image::IMAGE_FORMAT_RGBA16F);
        converter.setResolutionMode(ImageConverter::IMAGE_CONVERTER_RESOLUTION_MODE_MANUAL);
        converter.setWidth(768);
        converter.setHeight(768);
    }
    return converter;
}

// What the run does for these two targets, step by step.
void byHand(Image &image, int which) {
    image.setFileCompression(4);
    image.decompress();
    image.decombine();
    image.removeMipmaps();
    if (which == 0) {
        image.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f);
        image.compress(Image::IMAGE_FORMAT_DXT5);
    } else {
        image.convertToType(Image::IMAGE_CUBE);
        image.convertToFormat(Image::IMAGE_FORMAT_RGBA16F);
        image.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f);
    }
}

void measure(benchmark::State &state, const std::function<void(Image &)> &work) {
    const int which = static_cast<int>(state.range(0));
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        image.assignFrom(source(which));
        state.ResumeTiming();
        work(image);
    }
    state.SetLabel(which == 0 ? "2048x2048 RGBA8 to mipmapped DXT5" : "3072x2304 cross to RGBA16F cube");
}

void runCpu(benchmark::State &state) {
    const ImageConverter converter = converterFor(static_cast<int>(state.range(0)));
    measure(state, [&](Image &image) {
        if (!converter.runCpu(image)) state.SkipWithError("run failed");
    });
}

void operationsByHand(benchmark::State &state) {
    const int which = static_cast<int>(state.range(0));
    measure(state, [&](Image &image) { byHand(image, which); });
}

}  // namespace

BENCHMARK(runCpu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(operationsByHand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

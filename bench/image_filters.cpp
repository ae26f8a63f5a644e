// Image filters: blur of a 2048 x 2048 RGBA8 image at radius 1 and 64 (the
// running sums make them cost the same), the box passes alone, sharpen of
// the same image, GGX prefiltering of a 256 RGBA16F cube at ULTRA quality,
// and a 64^3 turbulence volume.
#include <benchmark/benchmark.h>

#include <vector>

#include "image/Image.h"

namespace {

// Side of the 2D images for blur, box passes and sharpen. Their item counts are pixels, 4194304
// per iteration, so the reported rates compare directly.
constexpr int SIDE = 2048;

// Built once by the lambda on first use and never deleted, so no destructor runs at exit. The
// fixed seed gives the same noise in every run; the top byte is taken because the low bits of such
// a generator repeat after short periods.
const Image &rgba8() {
    static Image *image = [] {
        auto *created = new Image;
        created->create2D(SIDE, SIDE, Image::IMAGE_FORMAT_RGBA8);
        uint32_t seed = 1;
        for (int64_t i = 0; i < created->getSize(); i++) {
            seed = seed * 1664525u + 1013904223u;
            created->data[i] = static_cast<unsigned char>(seed >> 24);
        }
        return created;
    }();
    return *image;
}

void blur(benchmark::State &state) {
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        // Blurring works in place, so each iteration starts from a fresh copy, made while the
        // clock is stopped.
        image.assignFrom(rgba8());
        state.ResumeTiming();
        if (!image.blur(static_cast<int>(state.range(0)))) state.SkipWithError("blur failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}

// One pass over the level, either direction, without the driver.
void boxPass(benchmark::State &state) {
    const Image &image = rgba8();
    // The pass writes to a separate buffer and leaves the source unchanged, so no copy has to be
    // restored between iterations.
    std::vector<uint8_t> out(static_cast<size_t>(image.getSize()));
    for (auto _ : state) {
        if (state.range(0)) Image::box_blur_y(out.data(), image.data, SIDE, SIDE, 64, 4, 1.0f);
        else Image::box_blur_x(out.data(), image.data, SIDE, SIDE, 64, 4, 1.0f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(state.range(0) ? "vertical" : "horizontal");
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}

void sharpen(benchmark::State &state) {
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        image.assignFrom(rgba8());
        state.ResumeTiming();
        // The benchmark argument goes straight in as the last parameter and also picks the label
        // below.
        if (!image.sharpen(2.0f, 0.5f, 1.0f, static_cast<int>(state.range(0)))) state.SkipWithError("failed");
    }
    state.SetLabel(state.range(0) ? "lightness only" : "all channels");
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}

void ggx(benchmark::State &state) {
    Image source;
    source.createCube(256, 256, Image::IMAGE_FORMAT_RGBA16F);
    // The size is in bytes, hence half as many 16-bit values. They ramp from 0 to 1 and restart:
    // index 250 gives 1.0, index 251 gives 0.
    auto *h = reinterpret_cast<uint16_t *>(source.data);
    for (int64_t i = 0; i < source.getSize() / 2; i++)
        h[i] = Orvanel::Math::half::fromFloat(static_cast<float>(i % 251) / 250.0f);
    // Runs after the fill, since the smaller levels are computed from the base. The finished chain
    // is part of what each iteration copies.
    source.createMipmaps(Image::IMAGE_FILTER_LINEAR, 1.0f);
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        image.assignFrom(source);
        state.ResumeTiming();
        if (!image.createMipmapsCubeGGX(Image::IMAGE_GGX_MIPMAPS_QUALITY_ULTRA)) state.SkipWithError("failed");
    }
}

void turbulence(benchmark::State &state) {
    Image image;
    for (auto _ : state) image.create3DTurbulence(64, 1.0f, 8, 7);
    // Items are voxels here, 262144 per volume.
    state.SetItemsProcessed(int64_t(state.iterations()) * 64 * 64 * 64);
}

}  // namespace

BENCHMARK(blur)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);
// Argument 0 runs the horizontal pass, 1 the vertical one.
BENCHMARK(boxPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sharpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ggx)->Unit(benchmark::kMillisecond);
BENCHMARK(turbulence)->Unit(benchmark::kMillisecond);

// Hostile Radiance files (header lines, resolution, scanline headers, runs)
// go to the reader; it must fail cleanly, never over-allocate or overrun.
#include "core/File.h"
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderHDR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto load = [](Image &image, const char *name) {
        Orvanel::File file;
        return ImageLoaderHDR::load(file, image, name);
    };
    ImageFileFuzz::run("hdr", data, size, [](Image &, const char *) { return 0; }, load);
    return 0;
}

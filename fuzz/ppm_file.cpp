// Hostile Netpbm files (magic, header tokens and comments, maximum values,
// ASCII and binary samples) go to the reader with the dispatcher's byte
// order; it must fail cleanly, never over-allocate or overrun.
#include "core/File.h"
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderPPM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto load = [](Image &image, const char *name) {
        Orvanel::File file;
        file.setByteOrder(Orvanel::Stream::STREAM_MSB);
        return ImageLoaderPPM::load(file, image, name);
    };
    ImageFileFuzz::run("ppm", data, size, [](Image &, const char *) { return 0; }, load);
    return 0;
}

// Hostile PSD files (header fields, section lengths, compression, PackBits
// packets) go to the header-only reader and to the full reader; each must
// fail cleanly, never over-allocate or overrun.
#include "core/File.h"
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderPSD.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ImageFileFuzz::run(
        "psd", data, size,
        [](Image &image, const char *name) {
            Orvanel::File file;
            return ImageLoaderPSD::info(file, image, name);
        },
        [](Image &image, const char *name) {
            Orvanel::File file;
            return ImageLoaderPSD::load(file, image, name);
        });
    return 0;
}

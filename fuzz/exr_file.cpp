// Hostile EXR files: magic, version flags, header attributes, channels and
// data window go to the reader (there is no header-only one), which must fail
// cleanly, never over-allocate or overrun.
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderExr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ImageFileFuzz::run("exr", data, size, [](Image &, const char *) { return 0; }, ImageLoaderExr::load);
    return 0;
}

// Hostile PNG files (signature, chunks, CRCs, IHDR sizes, compressed rows) go to
// the header-only reader and to the full reader; each must fail cleanly,
// never over-allocate or overrun.
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderPNG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ImageFileFuzz::run("png", data, size, ImageLoaderPNG::info, ImageLoaderPNG::load);
    return 0;
}

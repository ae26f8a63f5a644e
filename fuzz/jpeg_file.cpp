// Hostile JPEG files (markers, tables, scans and too many of them, cut data) go to
// the header-only reader and to the full reader; each must fail cleanly,
// never over-allocate or overrun.
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderJPG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ImageFileFuzz::run("jpg", data, size, ImageLoaderJPG::info, ImageLoaderJPG::load);
    return 0;
}

// Hostile TIFF files (directories, tags, strip and tile sizes, every sample depth) go to
// the header-only reader and to the full reader; each must fail cleanly,
// never over-allocate or overrun.
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderTIF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ImageFileFuzz::run("tif", data, size, ImageLoaderTIF::info, ImageLoaderTIF::load);
    return 0;
}

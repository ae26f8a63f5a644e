// Hostile TGA files (types, depths, colour maps, run-length packets, sizes
// past the bytes) go to the header-only reader and to the full reader; each
// must fail cleanly, never over-allocate or write past the image.
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderTGA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ImageFileFuzz::run("tga", data, size, ImageLoaderTGA::info, ImageLoaderTGA::load);
    return 0;
}

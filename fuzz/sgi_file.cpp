// Hostile SGI files (header fields, scanline tables, run-length packets) go
// to the reader; it must fail cleanly, never over-allocate or overrun.
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderSGI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ImageFileFuzz::run("sgi", data, size, [](Image &, const char *) { return 0; }, ImageLoaderSGI::load);
    return 0;
}

// Hostile IES texts (version lines, keywords, header numbers, angle counts
// and tables, candela values) go to the header-only reader and to the full
// reader; each must fail cleanly or give a profile, never over-allocate.
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderIES.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ImageFileFuzz::run("ies", data, size, ImageLoaderIES::info, ImageLoaderIES::load);
    return 0;
}

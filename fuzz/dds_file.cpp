// Hostile DDS files: the first byte picks the first mip level to keep; the
// rest is the file, read by info, by the whole load and by the load from
// that level. Headers, masks, DX10 fields and packed records must fail
// cleanly, never over-allocate or overrun.
#include "core/File.h"
#include "fuzz/support/ImageFileFuzz.h"
#include "image/files/ImageLoaderDDS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    int min_mip = data[0] % 40 - 4;
    ImageFileFuzz::run(
        "dds", data + 1, size - 1,
        [](Image &image, const char *name) {
            Orvanel::File file;
            return ImageLoaderDDS::info(file, image, name);
        },
        [min_mip](Image &image, const char *name) {
            Orvanel::File file;
            ImageLoaderDDS::load(file, image, name);
            Image levels;
            Orvanel::File again;
            return ImageLoaderDDS::load(again, levels, name, min_mip);
        });
    return 0;
}

#pragma once
// Shared by the image file fuzz targets: the input is saved as a file with
// the reader's extension (one per process, removed at exit), then the
// header-only reader and the full reader each get it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "image/Image.h"
#include "image/ImageReadLimit.h"

namespace ImageFileFuzz {

// The engine's memory limit is far below the readers' default; the JPEG
// library may use a few times the decoded size for its coefficients.
constexpr int64_t DECODED_SIZE = int64_t(32) << 20;

struct ScratchFile {
    std::string name;
    explicit ScratchFile(const char *extension)
        : name("/tmp/orvanel-fuzz-image-" + std::to_string(getpid()) + "." + extension) {}
    ~ScratchFile() { unlink(name.c_str()); }
};

template <typename Info, typename Load>
void run(const char *extension, const uint8_t *data, size_t size, Info info, Load load) {
    static const ScratchFile file(extension);
    Orvanel::ImageReadLimit::setDecodedSize(DECODED_SIZE);
    FILE *out = fopen(file.name.c_str(), "wb");
    if (!out) return;
    bool written = fwrite(data, 1, size, out) == size;
    if (fclose(out) != 0 || !written) return;
    Image header;
    info(header, file.name.c_str());
    Image image;
    load(image, file.name.c_str());
}

}  // namespace ImageFileFuzz

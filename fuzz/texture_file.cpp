// Hostile texture files: the first byte picks min_mip and the packed format;
// the rest is read as a file by info_stream and by load_file, and as a
// PackedData record by unpackFileCompression. Every header, chunk length and payload must fail
// cleanly, never over-allocate or overrun.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "image/Image.h"
#include "image/ImageReadLimit.h"

namespace {

// The engine's memory limit is far below the readers' default.
constexpr int64_t FUZZ_DECODED_SIZE = int64_t(64) << 20;

// One file per process, removed when the process ends.
struct ScratchFile {
    std::string name = "/tmp/orvanel-fuzz-texture-" + std::to_string(getpid()) + ".texture";
    ~ScratchFile() { unlink(name.c_str()); }
};

const std::string &scratchFile() {
    static const ScratchFile file;
    return file.name;
}

bool writeFile(const uint8_t *data, size_t size) {
    FILE *file = fopen(scratchFile().c_str(), "wb");
    if (!file) return false;
    bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

// As the DDS reader hands it over: the record holds its packed bytes, and
// the image's shape is one row of the real format's unpacked size when that
// can be had, so that the payload gets unpacked.
void unpackRecord(int packedFormat, const uint8_t *data, size_t size) {
    if (size < sizeof(Image::PackedData)) return;
    Image image;
    auto *record = static_cast<unsigned char *>(::operator new(size));
    if (!record) return;
    memcpy(record, data, size);
    auto *header = reinterpret_cast<Image::PackedData *>(record);
    int64_t available = static_cast<int64_t>(size - sizeof(Image::PackedData));
    if (header->packed_size < 0 || header->packed_size > available) header->packed_size = static_cast<int32_t>(available);
    int pixelSize = Image::getFormatPixelSize(header->format);
    if (Image::isRawFormat(header->format) && header->size > 0 && header->size <= FUZZ_DECODED_SIZE)
        image.create2D(header->size / pixelSize, 1, header->format, 1, 0, 0);
    image.format = packedFormat;
    image.data = record;
    image.unpackFileCompression();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    Orvanel::ImageReadLimit::setDecodedSize(FUZZ_DECODED_SIZE);
    int min_mip = data[0] % 40 - 4;
    if (writeFile(data + 1, size - 1)) {
        Image info;
        info.info_stream(scratchFile().c_str());
        Image image;
        image.load_file(scratchFile().c_str(), min_mip);
    }
    unpackRecord(Image::IMAGE_FORMAT_PACKED_ZLC1 + data[0] % 3, data + 1, size - 1);
    return 0;
}

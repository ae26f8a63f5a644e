// Image::invert: every value flipped within its component range. Formats
// that store no plain components are decoded first and encoded back.
#include <cstdint>
#include <cstring>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

template <typename T>
void invertValues(unsigned char *data, int64_t size, T top) {
    int64_t count = size / int64_t(sizeof(T));
    for (int64_t i = 0; i < count; i++) {
        T value;
        memcpy(&value, data + i * int64_t(sizeof(T)), sizeof(T));
        value = static_cast<T>(top - value);
        memcpy(data + i * int64_t(sizeof(T)), &value, sizeof(T));
    }
}

}  // namespace

int Image::invert() {
    if (!isLoaded()) {
        Log::error("Image::invert(): image is not loaded\n");
        return 0;
    }
    int entry = format;
    // Blocks and combined pixels have no plain components to flip: decode,
    // invert, and convert back to the entry format; the inner result counts.
    if (isCompressedFormat(entry) || isCombinedFormat(entry)) {
        if (!(isCompressedFormat(entry) ? decompress() : decombine())) return 0;
        int result = invert();
        convertToFormat(entry);
        return result;
    }
    if (entry <= IMAGE_FORMAT_RGBA8) {
        invertValues<uint8_t>(data, getSize(), 255);
    } else if (isUShortFormat(entry)) {
        invertValues<uint16_t>(data, getSize(), 65535);
    } else if (isFloatFormat(entry)) {
        invertValues<float>(data, getSize(), 1.0f);
    } else {
        Log::error("Image::invert(): can't invert %s image\n", getFormatNameOrUnknown(entry));
        return 0;
    }
    return 1;
}

// Image::invertChannel, Image::sign and Image::normalize: in-place value
// changes over every level, face and layer of the block.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Log.h"
#include "image/Image.h"

using Orvanel::Log;

namespace {

template <typename T>
T loadValue(const unsigned char *at) {
    T value;
    memcpy(&value, at, sizeof(T));
    return value;
}

template <typename T>
void storeValue(unsigned char *at, T value) {
    memcpy(at, &value, sizeof(T));
}

// Complements elements channel, channel + n, ... that lie wholly inside the block.
template <typename T>
void invertStrided(unsigned char *data, int64_t size, int channel, int n, T top) {
    const int64_t count = size / int64_t(sizeof(T));
    for (int64_t i = channel; i < count; i += n) {
        unsigned char *at = data + i * int64_t(sizeof(T));
        storeValue<T>(at, static_cast<T>(top - loadValue<T>(at)));
    }
}

// XOR of the given byte positions of every `block`-byte group; the last,
// partial group too (ceil of the count), positions past the end skipped.
void flipBytes(unsigned char *data, int64_t size, int64_t block, const int *positions, int count) {
    for (int64_t start = 0; start < size; start += block) {
        for (int k = 0; k < count; k++) {
            if (start + positions[k] < size) data[start + positions[k]] ^= 0x80;
        }
    }
}

// One normal per pixel in single precision; T is uint8_t or uint16_t.
// With `rebuild` the third component comes from the first two (which stay),
// otherwise all three are scaled to unit length by one reciprocal.
template <typename T>
void normalizePixels(unsigned char *data, int64_t pixels, int pixel_size, bool rebuild) {
    const float k = sizeof(T) == 1 ? 1.0f / 255.0f : 1.0f / 65535.0f;
    const float M = sizeof(T) == 1 ? 127.5f : 32767.5f;
    const float top = sizeof(T) == 1 ? 255.0f : 65535.0f;
    // Stores clamp in floating point before truncation, NaN to 0.
    auto quantise = [top](float value) -> T {
        if (!(value > 0.0f)) return 0;
        return static_cast<T>(value >= top ? top : value);
    };
    for (int64_t i = 0; i < pixels; i++) {
        unsigned char *at = data + i * pixel_size;
        const float x = 2.0f * (float(loadValue<T>(at)) * k) - 1.0f;
        const float y = 2.0f * (float(loadValue<T>(at + sizeof(T))) * k) - 1.0f;
        if (rebuild) {
            const float t = 1.0f - x * x - y * y;
            const float z = t > 1e-6f ? std::sqrt(t) : 0.0f;
            storeValue<T>(at + 2 * sizeof(T), quantise((z + 1.0f) * M));
            continue;
        }
        const float z = 2.0f * (float(loadValue<T>(at + 2 * sizeof(T))) * k) - 1.0f;
        const float L = x * x + y * y + z * z;
        const float inverse = 1.0f / std::sqrt(L);
        storeValue<T>(at, quantise((x * inverse + 1.0f) * M));
        storeValue<T>(at + sizeof(T), quantise((y * inverse + 1.0f) * M));
        storeValue<T>(at + 2 * sizeof(T), quantise((z * inverse + 1.0f) * M));
    }
}

}  // namespace

int Image::invertChannel(unsigned char channel) {
    if (!isLoaded()) {
        Log::error("Image::invertChannel(): image is not loaded\n");
        return 0;
    }
    const int entry = format;
    if (isHalfFormat(entry) || isFloatFormat(entry)) {
        Log::error("Image::invertChannel(): can't invert %s image\n", getFormatNameOrUnknown(entry));
        return 0;
    }
    if (isCompressedFormat(entry) || isCombinedFormat(entry)) {
        if (isCompressedFormat(entry) && !decompress()) {
            Log::error("Image::invertChannel(): image can't be decompessed\n");
            return 0;
        }
        if (isCombinedFormat(entry) && !decombine()) {
            Log::error("Image::invertChannel(): image can't be decombined\n");
            return 0;
        }
        const int result = invertChannel(channel);
        convertToFormat(entry);
        return result;
    }
    const int n = getNumChannels();
    if (channel >= n) {
        Log::error("Image::invertChannel(): image can't invert %i channel\n", int(channel));
        return 0;
    }
    if (isUShortFormat(entry)) {
        invertStrided<uint16_t>(data, getSize(), channel, n, 65535);
    } else {
        invertStrided<uint8_t>(data, getSize(), channel, n, 255);
    }
    return 1;
}

int Image::sign() {
    if (signed_flag) return 1;
    if (!isLoaded()) {
        Log::error("Image::sign(): image is not loaded\n");
        return 0;
    }
    const int64_t size = getSize();
    if (format >= IMAGE_FORMAT_R8 && format <= IMAGE_FORMAT_RGBA8) {
        for (int64_t i = 0; i < size; i++) data[i] ^= 0x80;
    } else if (isUShortFormat()) {
        for (int64_t i = 0; i + 2 <= size; i += 2) storeValue<uint16_t>(data + i, static_cast<uint16_t>(loadValue<uint16_t>(data + i) ^ 0x8000));
    } else if (format == IMAGE_FORMAT_ATI1) {
        // Only the endpoints carry values; the index bits stay.
        static const int endpoints[2] = {0, 1};
        flipBytes(data, size, 8, endpoints, 2);
    } else if (format == IMAGE_FORMAT_ATI2) {
        static const int endpoints[4] = {0, 1, 8, 9};
        flipBytes(data, size, 16, endpoints, 4);
    } else {
        Log::error("Image::sign(): can't sign %s image\n", getFormatNameOrUnknown(format));
        return 0;
    }
    signed_flag = 1;
    return 1;
}

int Image::normalize() {
    if (!isLoaded()) {
        Log::error("Image::normalize(): image is not loaded\n");
        return 0;
    }
    const int entry = format;
    if (isCompressedFormat(entry) || isCombinedFormat(entry)) {
        if (!(isCompressedFormat(entry) ? decompress() : decombine())) return 0;
        const int result = normalize();
        convertToFormat(entry);
        return result;
    }
    bool rebuild = false;
    if (entry == IMAGE_FORMAT_RG8 || entry == IMAGE_FORMAT_RG16) {
        // The rebuilt third component needs a place: the image stays RGB.
        if (!convertToFormat(entry == IMAGE_FORMAT_RG8 ? IMAGE_FORMAT_RGB8 : IMAGE_FORMAT_RGB16)) return 0;
        rebuild = true;
    } else if (entry != IMAGE_FORMAT_RGB8 && entry != IMAGE_FORMAT_RGBA8 && entry != IMAGE_FORMAT_RGB16 &&
               entry != IMAGE_FORMAT_RGBA16) {
        Log::error("Image::normalize(): can't normalize %s image\n", getFormatNameOrUnknown(entry));
        return 0;
    }
    if (isUShortFormat()) {
        normalizePixels<uint16_t>(data, getNumPixels(), getPixelSize(), rebuild);
    } else {
        normalizePixels<uint8_t>(data, getNumPixels(), getPixelSize(), rebuild);
    }
    return 1;
}

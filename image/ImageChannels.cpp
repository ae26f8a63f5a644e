// Image::setChannelInt, Image::setChannelFloat and Image::swapChannels: one
// channel of every pixel filled, or two channels exchanged, across all
// levels, faces and layers. Block and combined images go through their
// plain form and are encoded back.
#include <cmath>
#include <cstring>
#include <utility>

#include "core/Log.h"
#include "core/math/Truncate.h"
#include "image/Image.h"
#include "image/ImagePlainDetour.h"

using Orvanel::Log;
using Orvanel::Math::half;

namespace {

// Calls visit(element pointer) for channel `channel` of every pixel of a
// block of elements of type T, `channels` elements per pixel.
template <class T, class Visit>
void forEachChannel(unsigned char *data, int64_t size, int channels, int channel, Visit visit) {
    const int64_t step = int64_t(sizeof(T)) * channels;
    for (int64_t at = int64_t(sizeof(T)) * channel; at + int64_t(sizeof(T)) <= size; at += step) visit(data + at);
}

template <class T>
void fill(unsigned char *data, int64_t size, int channels, int channel, T value) {
    forEachChannel<T>(data, size, channels, channel, [value](unsigned char *at) { memcpy(at, &value, sizeof(T)); });
}

template <class T>
void exchange(unsigned char *data, int64_t size, int channels, int a, int b) {
    const int64_t distance = int64_t(sizeof(T)) * (b - a);
    forEachChannel<T>(data, size, channels, a, [distance](unsigned char *at) {
        T first, second;
        memcpy(&first, at, sizeof(T));
        memcpy(&second, at + distance, sizeof(T));
        memcpy(at, &second, sizeof(T));
        memcpy(at + distance, &first, sizeof(T));
    });
}

// The ushort store of setChannelFloat: the low 16 bits of trunc(value),
// unscaled. Values beyond the int range clamp to it first (NaN to the lower
// end), so the conversion is always defined.
uint16_t truncatedLowBits(float value) {
    double clamped = std::isnan(value) ? -2147483648.0 : std::fmin(std::fmax(value, -2147483648.0), 2147483647.0);
    return static_cast<uint16_t>(static_cast<uint32_t>(Orvanel::Math::truncateToInt(clamped)));
}

// Both fills check the image and the channel before any decoding.
bool canSetChannel(const Image &image, int channel) {
    if (!image.isLoaded()) {
        Log::error("Image::setChannel(): image is not loaded\n");
        return false;
    }
    if (channel < 0 || channel >= image.getNumChannels()) {
        Log::error("Image::set(): can't set %d channel in %s image\n", channel,
                   Image::getFormatNameOrUnknown(image.format));
        return false;
    }
    return true;
}

// Fills the channel of every pixel of the plain image with the value that
// `store` makes for each element type.
template <class Store>
int fillChannel(Image &image, int channel, Store store) {
    if (!canSetChannel(image, channel)) return 0;
    return Orvanel::runOnPlainFormat(image, [&]() {
        const int channels = image.getNumChannels();
        const int64_t size = image.getSize();
        if (image.isUCharFormat())
            fill<uint8_t>(image.data, size, channels, channel, store.uchar());
        else if (image.isUShortFormat())
            fill<uint16_t>(image.data, size, channels, channel, store.ushort());
        else if (image.isHalfFormat())
            fill<uint16_t>(image.data, size, channels, channel, store.halfBits());
        else if (image.isFloatFormat())
            fill<float>(image.data, size, channels, channel, store.single());
        else {
            Log::error("Image::set(): can't set %d channel in %s image\n", channel,
                       Image::getFormatNameOrUnknown(image.format));
            return 0;
        }
        return 1;
    });
}

struct FloatStore {
    float value;
    // trunc(clamped x 255), NaN to 0.
    uint8_t uchar() const {
        float clamped = value > 0.0f ? std::fmin(value, 1.0f) : 0.0f;
        return static_cast<uint8_t>(clamped * 255.0f);
    }
    uint16_t ushort() const { return truncatedLowBits(value); }
    uint16_t halfBits() const { return half::fromFloat(value); }
    float single() const { return value; }
};

// The low bits of the value; half channels take them as a raw pattern.
struct IntStore {
    int value;
    uint8_t uchar() const { return static_cast<uint8_t>(value); }
    uint16_t ushort() const { return static_cast<uint16_t>(value); }
    uint16_t halfBits() const { return static_cast<uint16_t>(value); }
    float single() const { return static_cast<float>(value); }
};

}  // namespace

int Image::setChannelInt(int channel, int value) {
    return fillChannel(*this, channel, IntStore{value});
}

int Image::setChannelFloat(int channel, float value) {
    return fillChannel(*this, channel, FloatStore{value});
}

int Image::swapChannels(int a, int b) {
    if (!isLoaded()) {
        Log::error("Image::swapChannels(): image is not loaded\n");
        return 0;
    }
    const int channels = getNumChannels();
    if (a < 0 || a >= channels || b < 0 || b >= channels) {
        Log::error("Image::swapChannels(): can't swap %d and %d channels in %s image\n", a, b,
                   getFormatNameOrUnknown(format));
        return 0;
    }
    if (a > b) std::swap(a, b);
    return Orvanel::runOnPlainFormat(*this, [&]() {
        const int plainChannels = getNumChannels();
        switch (Orvanel::plainElementSize(format)) {
            case 1: exchange<uint8_t>(data, getSize(), plainChannels, a, b); return 1;
            case 2: exchange<uint16_t>(data, getSize(), plainChannels, a, b); return 1;
            case 4: exchange<uint32_t>(data, getSize(), plainChannels, a, b); return 1;
            default:
                Log::error("Image::swapChannels(): can't swap %s image\n", getFormatNameOrUnknown(format));
                return 0;
        }
    });
}

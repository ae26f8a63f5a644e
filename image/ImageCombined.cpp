// Combined pixel formats (RGB565, RGBA4, RGB5A1, RGB10A2, RG11B10F): packing
// plain pixels into them and unpacking them again. The four integer formats
// are one table of channel fields; RG11B10F has its small floats and dither.
#include <cmath>
#include <cstring>
#include <utility>

#include "core/Log.h"
#include "image/CombinedDither.h"
#include "image/Image.h"
#include "image/SmallFloat.h"

using Orvanel::Log;
using namespace Orvanel::Math;

namespace {

// How a channel of the plain pixel becomes its field.
enum FieldRule {
    SCALED,    // trunc(v x fieldMax / plainMax + 0.5), the factor a float
    NONZERO,   // 1 when the value is not 0
    TOP_BITS,  // the field's width of the value's top bits
};

struct Field {
    int shift;
    int bits;
    FieldRule rule;
};

// R, G, B, A; a field of 0 bits is absent.
struct IntegerLayout {
    int combined;
    int plain;
    int wordSize;
    Field fields[4];
};

constexpr IntegerLayout integerLayouts[] = {
    {Image::IMAGE_FORMAT_RGB565, Image::IMAGE_FORMAT_RGB8, 2, {{11, 5, SCALED}, {5, 6, SCALED}, {0, 5, SCALED}, {}}},
    {Image::IMAGE_FORMAT_RGBA4, Image::IMAGE_FORMAT_RGBA8, 2,
     {{8, 4, SCALED}, {4, 4, SCALED}, {0, 4, SCALED}, {12, 4, SCALED}}},
    {Image::IMAGE_FORMAT_RGB5A1, Image::IMAGE_FORMAT_RGBA8, 2,
     {{10, 5, SCALED}, {5, 5, SCALED}, {0, 5, SCALED}, {15, 1, NONZERO}}},
    {Image::IMAGE_FORMAT_RGB10A2, Image::IMAGE_FORMAT_RGBA16, 4,
     {{0, 10, SCALED}, {10, 10, SCALED}, {20, 10, SCALED}, {30, 2, TOP_BITS}}},
};

const IntegerLayout *integerLayout(int combined) {
    for (const IntegerLayout &layout : integerLayouts)
        if (layout.combined == combined) return &layout;
    return nullptr;
}

uint32_t readWord(const unsigned char *in, int size) {
    if (size == 2) {
        uint16_t word;
        memcpy(&word, in, 2);
        return word;
    }
    uint32_t word;
    memcpy(&word, in, 4);
    return word;
}

void writeWord(unsigned char *out, int size, uint32_t word) {
    if (size == 2) {
        auto half = static_cast<uint16_t>(word);
        memcpy(out, &half, 2);
    } else {
        memcpy(out, &word, 4);
    }
}

uint32_t readComponent(const unsigned char *in, int componentSize) {
    if (componentSize == 1) return *in;
    uint16_t value;
    memcpy(&value, in, 2);
    return value;
}

void writeComponent(unsigned char *out, int componentSize, uint32_t value) {
    if (componentSize == 1) {
        *out = static_cast<unsigned char>(value);
        return;
    }
    auto value16 = static_cast<uint16_t>(value);
    memcpy(out, &value16, 2);
}

void packIntegers(const IntegerLayout &layout, unsigned char *out, const unsigned char *in, int64_t pixels) {
    int channels = Image::getFormatChannels(layout.plain);
    int componentSize = Image::getFormatPixelSize(layout.plain) / channels;
    uint32_t plainMax = componentSize == 1 ? 255 : 65535;
    float factors[4];
    for (int c = 0; c < 4; c++)
        factors[c] = static_cast<float>((1u << layout.fields[c].bits) - 1) / static_cast<float>(plainMax);
    for (int64_t i = 0; i < pixels; i++, in += channels * componentSize, out += layout.wordSize) {
        uint32_t word = 0;
        for (int c = 0; c < channels; c++) {
            const Field &field = layout.fields[c];
            uint32_t value = readComponent(in + c * componentSize, componentSize);
            uint32_t packed;
            switch (field.rule) {
                case SCALED: packed = static_cast<uint32_t>(static_cast<float>(value) * factors[c] + 0.5f); break;
                case NONZERO: packed = value != 0; break;
                default: packed = value >> (componentSize * 8 - field.bits); break;
            }
            word |= packed << field.shift;
        }
        writeWord(out, layout.wordSize, word);
    }
}

// Every field widens by v x plainMax / fieldMax, floored: 4-bit fields give
// v x 17, the one alpha bit 0 or 255, the two alpha bits v x 21845.
void unpackIntegers(const IntegerLayout &layout, unsigned char *out, const unsigned char *in, int64_t pixels) {
    int channels = Image::getFormatChannels(layout.plain);
    int componentSize = Image::getFormatPixelSize(layout.plain) / channels;
    uint32_t plainMax = componentSize == 1 ? 255 : 65535;
    for (int64_t i = 0; i < pixels; i++, in += layout.wordSize, out += channels * componentSize) {
        uint32_t word = readWord(in, layout.wordSize);
        for (int c = 0; c < channels; c++) {
            const Field &field = layout.fields[c];
            uint32_t fieldMax = (1u << field.bits) - 1;
            uint32_t value = (word >> field.shift) & fieldMax;
            writeComponent(out + c * componentSize, componentSize, value * plainMax / fieldMax);
        }
    }
}

// Negative values and NaN store as 0.
float nonNegative(float value) {
    return value > 0.0f ? value : 0.0f;
}

// The pixel's dither offsets n0..n2 in 0..1: a table entry picked by the
// pixel index and its column within level 0, shuffled per 15 x 15 tile, and
// shifted by a golden-ratio step per tile.
void ditherOffsets(int64_t p, int64_t width, float n[3]) {
    int64_t a = p % 2147483647;
    int64_t x = p % width;
    int64_t ty = (a / 15) % 64, tx = (x / 15) % 64;
    const float *entry = Orvanel::combinedDither[(a % 15) * 16 + x % 15];
    float e[4] = {entry[0], entry[1], entry[2], entry[3]};
    if ((tx * ty) % 3 == 1) e[0] = entry[1], e[1] = entry[0], e[2] = entry[3], e[3] = entry[2];
    if ((tx + ty) & 1) std::swap(e[0], e[3]), std::swap(e[1], e[2]);
    float s = static_cast<float>(ty * 64 + tx) * 1.618034f;
    for (int k = 0; k < 3; k++) {
        float shifted = e[k] + s;
        n[k] = shifted - std::floor(shifted);
    }
}

void packSmallFloats(unsigned char *out, const unsigned char *in, int64_t pixels, int64_t width) {
    for (int64_t p = 0; p < pixels; p++, in += 12, out += 4) {
        float rgb[3];
        memcpy(rgb, in, 12);
        float n[3];
        ditherOffsets(p, width, n);
        // fmax ignores a NaN channel when picking the strength.
        float m = std::fmax(std::fmax(rgb[0], rgb[1]), rgb[2]) / 128.0f;
        float r = rgb[0] + m * (n[0] - 0.5f);
        float g = rgb[1] + m * (n[1] - 0.5f);
        float b = rgb[2] + m * (n[2] - 0.5f);
        uint32_t word = floatToFloat10(nonNegative(b)) << 22 | floatToFloat11(nonNegative(g)) << 11 |
                        floatToFloat11(nonNegative(r));
        memcpy(out, &word, 4);
    }
}

void unpackSmallFloats(unsigned char *out, const unsigned char *in, int64_t pixels) {
    for (int64_t p = 0; p < pixels; p++, in += 4, out += 12) {
        uint32_t word;
        memcpy(&word, in, 4);
        float rgb[3] = {float11ToFloat(word & 0x7FF), float11ToFloat((word >> 11) & 0x7FF),
                        float10ToFloat(word >> 22)};
        memcpy(out, rgb, 12);
    }
}

}  // namespace

// The format held decides what is packed; the argument only picks RGBA4 over
// RGB5A1 for RGBA8 and decides the early return.
int Image::combine(int target) {
    if (target == format || (target == IMAGE_AUTO_FORMAT && isCombinedFormat())) return 1;
    if (!data) {
        Log::error("Image::combine(): image is not loaded\n");
        return 0;
    }
    if (!decompress()) return 0;
    int packed;
    switch (format) {
        case IMAGE_FORMAT_RGB8: packed = IMAGE_FORMAT_RGB565; break;
        case IMAGE_FORMAT_RGBA8: packed = target == IMAGE_FORMAT_RGBA4 ? IMAGE_FORMAT_RGBA4 : IMAGE_FORMAT_RGB5A1; break;
        case IMAGE_FORMAT_RGBA16: packed = IMAGE_FORMAT_RGB10A2; break;
        case IMAGE_FORMAT_RGB32F: packed = IMAGE_FORMAT_RG11B10F; break;
        default:
            Log::error("Image::combine(): can't combine %s image\n", getFormatNameOrUnknown(format));
            return 0;
    }
    int64_t pixels = getNumPixels();
    auto *block = static_cast<unsigned char *>(::operator new(static_cast<size_t>(pixels) * getFormatPixelSize(packed)));
    if (!block) return 0;
    if (packed == IMAGE_FORMAT_RG11B10F)
        packSmallFloats(block, data, pixels, getWidth());
    else
        packIntegers(*integerLayout(packed), block, data, pixels);
    ::operator delete(data);
    data = block;
    format = packed;
    return 1;
}

int Image::decombine() {
    if (!isCombinedFormat()) return 1;
    if (!data) {
        Log::error("Image::decombine(): image is not loaded\n");
        return 0;
    }
    int plain = getFormatWithChannels(0, format);
    int64_t pixels = getNumPixels();
    auto *block = static_cast<unsigned char *>(::operator new(static_cast<size_t>(pixels) * getFormatPixelSize(plain)));
    if (!block) return 0;
    if (format == IMAGE_FORMAT_RG11B10F)
        unpackSmallFloats(block, data, pixels);
    else
        unpackIntegers(*integerLayout(format), block, data, pixels);
    ::operator delete(data);
    data = block;
    format = plain;
    return 1;
}

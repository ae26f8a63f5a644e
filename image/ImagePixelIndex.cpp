// The script-facing pixel views: get and set by linear pixel index with
// values in 0..1, and the single-channel views get8F, get16F and get32F of
// level 0. Scripts pass any numbers, so every index is checked or reduced
// into the block.
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "image/Image.h"
#include "image/ImagePlainDetour.h"

using Orvanel::Log;
using Orvanel::Math::dvec4;
using Orvanel::Math::half;
using Orvanel::Math::ivec2;
using Orvanel::Math::vec4;

namespace {

// trunc(value x scale) within 0..scale, clamped in floating point first so
// that NaN (to 0) and huge values are never converted out of range.
uint32_t scaleToInteger(double value, double scale) {
    const double scaled = value * scale;
    if (!(scaled > 0.0)) return 0;
    return scaled >= scale ? static_cast<uint32_t>(scale) : static_cast<uint32_t>(scaled);
}

// Element size of the plain formats 0..15; get and set refuse the rest (0).
int elementSize(int format) {
    return Orvanel::plainElementSize(format);
}

// Where pixel `index` starts, or null after the messages of `what`.
template <class Data>
Data *pixelAt(Data *data, const Image &image, int index, const char *what, const char *refusal) {
    if (!elementSize(image.format)) {
        Log::error(refusal, Image::getFormatNameOrUnknown(image.format));
        return nullptr;
    }
    if (!data || index < 0 || index >= image.getNumPixels()) {
        Log::error("Image::%s(): bad pixel index %d\n", what, index);
        return nullptr;
    }
    return data + int64_t(index) * image.getPixelSize();
}

// Level 0 of the first layer as a w x h grid whatever the format; each side
// counts as at least 1.
struct View {
    int64_t w, h;
    explicit View(const Image &image) : w(image.width > 1 ? image.width : 1), h(image.height > 1 ? image.height : 1) {}
    // The remainder made non-negative, so negative coordinates wrap.
    static int64_t wrap(int64_t value, int64_t size) {
        const int64_t r = value % size;
        return r < 0 ? r + size : r;
    }
    int64_t at(int64_t x, int64_t y) const { return wrap(x, w) + wrap(y, h) * w; }
};

// Element `index` of T, or 0 when it lies outside the block (a float view
// of an 8-bit image) or there is no block.
template <class T>
float element(const Image &image, int64_t index) {
    T value;
    if (!image.data || (index + 1) * int64_t(sizeof(T)) > image.getSize()) return 0.0f;
    memcpy(&value, image.data + index * int64_t(sizeof(T)), sizeof(T));
    return static_cast<float>(value);
}

// The 8-bit and 16-bit views reduce each coordinate on its own.
template <class T>
float scaledAt(const Image &image, const ivec2 &p, float scale) {
    return element<T>(image, View(image).at(p.x, p.y)) * scale;
}

template <class T>
void scaledQuad(const Image &image, const ivec2 &p, float scale, vec4 &out) {
    const View view(image);
    out.x = element<T>(image, view.at(p.x, p.y)) * scale;
    out.y = element<T>(image, view.at(int64_t(p.x) + 1, p.y)) * scale;
    out.z = element<T>(image, view.at(p.x, int64_t(p.y) + 1)) * scale;
    out.w = element<T>(image, view.at(int64_t(p.x) + 1, int64_t(p.y) + 1)) * scale;
}

// The float view indexes linearly, reduced modulo the grid's size.
float floatAt(const Image &image, int64_t index) {
    const View view(image);
    index = View::wrap(index, view.w * view.h);
    if (!image.data || (index + 1) * 4 > image.getSize()) return 0.0f;
    float value;
    memcpy(&value, image.data + index * 4, 4);
    return value;
}

}  // namespace

void Image::get(int index, dvec4 &out) const {
    const unsigned char *at =
        pixelAt(data, *this, index, "get", "Image::get(): can't get pixel from %s image\n");
    if (!at) return;
    const int size = elementSize(format);
    for (int c = 0; c < getNumChannels(); c++, at += size) {
        if (size == 1) {
            out[c] = at[0] * (1.0 / 255.0);
        } else if (size == 4) {
            float value;
            memcpy(&value, at, 4);
            out[c] = value;
        } else {
            uint16_t value;
            memcpy(&value, at, 2);
            out[c] = isHalfFormat() ? double(half::toFloat(value)) : value * (1.0 / 65535.0);
        }
    }
}

void Image::set(int index, const dvec4 &value) {
    unsigned char *at = pixelAt(data, *this, index, "set", "Image::set(): can't set pixel to %s image\n");
    if (!at) return;
    const int size = elementSize(format);
    for (int c = 0; c < getNumChannels(); c++, at += size) {
        if (size == 1) {
            at[0] = static_cast<uint8_t>(scaleToInteger(value[c], 255.0));
        } else if (size == 4) {
            const float single = static_cast<float>(value[c]);
            memcpy(at, &single, 4);
        } else {
            const uint16_t stored = isHalfFormat() ? half::fromFloat(static_cast<float>(value[c]))
                                                   : static_cast<uint16_t>(scaleToInteger(value[c], 65535.0));
            memcpy(at, &stored, 2);
        }
    }
}

float Image::get8F(const ivec2 &p) const {
    return scaledAt<uint8_t>(*this, p, 1.0f / 255.0f);
}

void Image::get8F(const ivec2 &p, vec4 &out) const {
    scaledQuad<uint8_t>(*this, p, 1.0f / 255.0f, out);
}

float Image::get16F(const ivec2 &p) const {
    return scaledAt<uint16_t>(*this, p, 1.0f / 65535.0f);
}

void Image::get16F(const ivec2 &p, vec4 &out) const {
    scaledQuad<uint16_t>(*this, p, 1.0f / 65535.0f, out);
}

float Image::get32F(const ivec2 &p) const {
    return floatAt(*this, int64_t(p.y) * View(*this).w + p.x);
}

void Image::get32F(const ivec2 &p, vec4 &out) const {
    const int64_t w = View(*this).w, i = int64_t(p.y) * w + p.x;
    out.x = floatAt(*this, i);
    out.y = floatAt(*this, i + 1);
    out.z = floatAt(*this, i + w);
    out.w = floatAt(*this, i + w + 1);
}

// Image::pack_pixel and Image::unpack_pixel: one pixel between normalised
// floats and the stored encoding of its format's component class.
#include <bit>
#include <cmath>

#include "image/Image.h"

using Orvanel::Math::half;
using Orvanel::Math::vec4;

namespace {

// trunc(value x scale) within 0..scale. The clamp happens in floating point,
// before the conversion, so huge values and NaN (to 0) are never converted
// out of range.
uint32_t scaleToInteger(float value, float scale) {
    float scaled = value * scale;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= scale) return static_cast<uint32_t>(scale);
    return static_cast<uint32_t>(scaled);
}

}  // namespace

Image::Pixel Image::pack_pixel(int format, const vec4 &value) {
    uint32_t words[4] = {};
    for (int i = 0; i < 4; i++) {
        if (isUCharFormat(format))
            words[i] = scaleToInteger(value[i], 255.0f);
        else if (isUShortFormat(format))
            words[i] = scaleToInteger(value[i], 65535.0f);
        else if (isHalfFormat(format))
            words[i] = half::fromFloat(value[i]);
        else if (isFloatFormat(format))
            words[i] = std::bit_cast<uint32_t>(value[i]);
    }
    return Pixel{words[0], words[1], words[2], words[3]};
}

vec4 Image::unpack_pixel(int format, const Pixel &pixel) {
    const uint32_t words[4] = {pixel.r, pixel.g, pixel.b, pixel.a};
    vec4 value;
    for (int i = 0; i < 4; i++) {
        if (isUCharFormat(format))
            value[i] = static_cast<float>(words[i]) * (1.0f / 255.0f);
        else if (isUShortFormat(format))
            value[i] = static_cast<float>(words[i]) * (1.0f / 65535.0f);
        else if (isHalfFormat(format))
            value[i] = half::toFloat(static_cast<uint16_t>(words[i]));
        else if (isFloatFormat(format))
            value[i] = std::bit_cast<float>(words[i]);
    }
    return value;
}

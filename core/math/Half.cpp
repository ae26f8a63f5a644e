#include "core/math/Math.h"

#include <cstring>

namespace Orvanel::Math {

// Truncating, non-saturating: the fraction bits below the half's ten are
// dropped, and exponents past the half's range keep only the float's top
// exponent bit and its four low ones, so they wrap instead of clamping.
uint16_t half::fromFloat(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    uint32_t exponent = (bits >> 23) & 0xFF;
    uint32_t h;
    if (exponent > 112) {
        h = (bits >> 13) & 0x3FFF;
    } else {
        // A half denormal: the mantissa with its hidden bit, shifted down by
        // 126 - e. From a shift of 24 nothing is left; a shift of 32 or more
        // would be undefined, so tiny magnitudes give 0 explicitly.
        uint32_t shift = 126 - exponent;
        h = shift >= 24 ? 0 : ((bits & 0x7FFFFF) | 0x800000) >> shift;
    }
    h |= (bits >> 16) & 0xC000;
    return static_cast<uint16_t>(h);
}

// The exponent field 31 is rebased like any other, so half infinities and
// NaNs read as finite floats in [65536, 131072).
float half::toFloat(uint16_t bits) {
    uint32_t sign = static_cast<uint32_t>(bits & 0x8000) << 16;
    uint32_t magnitude = bits & 0x7FFF;
    uint32_t result;
    if (magnitude >= 0x400) {
        result = sign | (magnitude + 0x1C000) << 13;
    } else if (magnitude == 0) {
        result = sign;
    } else {
        // Denormal: normalise the fraction until its bit 10 is set.
        int shifts = 0;
        while ((magnitude & 0x400) == 0) {
            magnitude <<= 1;
            shifts++;
        }
        result = sign | static_cast<uint32_t>(113 - shifts) << 23 | (magnitude & 0x3FF) << 13;
    }
    float value;
    memcpy(&value, &result, sizeof(value));
    return value;
}

}  // namespace Orvanel::Math

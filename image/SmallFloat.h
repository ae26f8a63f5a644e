#pragma once
// The unsigned 11-bit and 10-bit floats of RG11B10F: a 5-bit exponent (bias
// 15) above a 6-bit or 5-bit mantissa, no sign. Both widths share one rule
// set, parameterised by the mantissa width.
#include <bit>
#include <cstdint>

namespace Orvanel::Math {

namespace SmallFloatDetail {

// Mantissa bits M: 6 for the 11-bit float, 5 for the 10-bit one.
template <int M>
constexpr uint32_t fromFloat(float value) {
    constexpr int shift = 23 - M;                  // float mantissa bits dropped
    constexpr uint32_t largest = M == 6 ? 0x477E0000u : 0x477C0000u;  // the largest finite value
    constexpr uint32_t mask = (1u << (M + 5)) - 1;
    uint32_t f = std::bit_cast<uint32_t>(value);
    if (f & 0x80000000u) return 0;  // negatives and -0
    if (f >= largest) return mask & ~(1u << M);  // infinities and NaNs too: exponent 30, full mantissa
    uint32_t v;
    if (f < 0x38800000u) {
        // Below 2^-14 the value becomes a denormal; a shift of 32 or more
        // would be undefined and leaves nothing anyway.
        uint32_t denormalShift = 113 - (f >> 23);
        v = denormalShift >= 32 ? 0 : ((f & 0x7FFFFFu) | 0x800000u) >> denormalShift;
    } else {
        v = f - 0x38000000u;  // exponent rebased from 127 to 15
    }
    // Round to nearest, ties to even: add just under half, plus the lowest
    // kept bit.
    return ((v + ((1u << (shift - 1)) - 1) + ((v >> shift) & 1)) >> shift) & mask;
}

template <int M>
constexpr float toFloat(uint32_t bits) {
    constexpr uint32_t mantissaMask = (1u << M) - 1;
    uint32_t mantissa = bits & mantissaMask;
    uint32_t exponent = (bits >> M) & 31;
    uint32_t f;
    if (exponent == 31) {
        // Infinity or NaN bits; both widths place the mantissa at bit 17.
        f = 0x7F800000u | mantissa << 17;
    } else if (exponent > 0) {
        f = (exponent + 112) << 23 | mantissa << (23 - M);
    } else if (mantissa == 0) {
        f = 0;
    } else {
        uint32_t shifts = 0;
        do {
            mantissa <<= 1;
            shifts++;
        } while (!(mantissa & (1u << M)));
        f = (113 - shifts) << 23 | (mantissa & mantissaMask) << (23 - M);
    }
    return std::bit_cast<float>(f);
}

}  // namespace SmallFloatDetail

constexpr uint32_t floatToFloat11(float value) {
    return SmallFloatDetail::fromFloat<6>(value);
}
constexpr uint32_t floatToFloat10(float value) {
    return SmallFloatDetail::fromFloat<5>(value);
}
constexpr float float11ToFloat(uint32_t bits) {
    return SmallFloatDetail::toFloat<6>(bits);
}
constexpr float float10ToFloat(uint32_t bits) {
    return SmallFloatDetail::toFloat<5>(bits);
}

}  // namespace Orvanel::Math

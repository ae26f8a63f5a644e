// The math value types: layouts, defaults, element access and the half rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/math/Math.h"
#include "core/math/Truncate.h"

using namespace Orvanel;
using namespace Orvanel::Math;

namespace {

// Copies the bytes out because -0.0f == 0.0f holds: only the bit pattern tells the two zeros
// apart.
uint32_t bitsOf(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST(MathTest, LayoutsAndFieldOrder) {
    EXPECT_EQ(sizeof(vec2), 8u);
    EXPECT_EQ(sizeof(ivec2), 8u);
    // Three 4-byte components still take the room of four.
    EXPECT_EQ(sizeof(vec3), 16u);
    EXPECT_EQ(sizeof(ivec3), 16u);
    EXPECT_EQ(sizeof(dvec2), 16u);
    EXPECT_EQ(sizeof(quat), 16u);
    EXPECT_EQ(sizeof(dvec3), 32u);
    EXPECT_EQ(sizeof(dvec4), 32u);
    EXPECT_EQ(sizeof(mat4), 64u);
    // Twelve doubles: three rows by four columns are stored, and the fourth row is not.
    EXPECT_EQ(sizeof(dmat4), 96u);
    EXPECT_EQ(sizeof(Palette), 48u);
    EXPECT_EQ(sizeof(half), 2u);
    // These are upper bounds, so a smaller alignment passes as well.
    EXPECT_LE(alignof(dmat4), 16u);
    EXPECT_LE(alignof(dvec4), 16u);

    vec3 v;
    EXPECT_EQ(reinterpret_cast<char *>(&v.z) - reinterpret_cast<char *>(&v), 8);
    quat q;
    EXPECT_EQ(reinterpret_cast<char *>(&q.w) - reinterpret_cast<char *>(&q), 12);
    dvec3 d;
    EXPECT_EQ(reinterpret_cast<char *>(&d.z) - reinterpret_cast<char *>(&d), 16);
    Palette p;
    EXPECT_EQ(reinterpret_cast<char *>(&p.red) - reinterpret_cast<char *>(&p), 0);
    // Twelve consecutive floats put a field at four times its index: 20 is index 5, azure at 28 is
    // 7 and rose at 44 is 11.
    EXPECT_EQ(reinterpret_cast<char *>(&p.springGreen) - reinterpret_cast<char *>(&p), 20);
    EXPECT_EQ(reinterpret_cast<char *>(&p.azure) - reinterpret_cast<char *>(&p), 28);
    EXPECT_EQ(reinterpret_cast<char *>(&p.rose) - reinterpret_cast<char *>(&p), 44);
}

TEST(MathTest, DefaultsAreZeroVectorsAndIdentities) {
    vec4 v;
    ivec3 i;
    dvec4 d;
    Palette p;
    // The index runs to 3 for the ivec3 too, so its fourth, padding element must be readable and
    // zero.
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(v[k], 0.0f);
        EXPECT_EQ(i[k], 0);
        EXPECT_EQ(d[k], 0.0);
    }
    for (int k = 0; k < 12; k++) EXPECT_EQ(p[k], 0.0f);
    quat q;
    EXPECT_EQ(q.x + q.y + q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    mat4 m;
    dmat4 dm;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(m(r, c), r == c ? 1.0f : 0.0f);
            // The cast picks the const access, which can answer for the implied fourth row; that
            // row has no stored element to refer to.
            EXPECT_EQ(static_cast<const dmat4 &>(dm)(r, c), r == c ? 1.0 : 0.0);
        }
    }
    // Value-initialised forms give the same defaults.
    EXPECT_EQ(quat{}.w, 1.0f);
    EXPECT_EQ(mat4{}[15], 1.0f);
    EXPECT_EQ(half{}.bits, 0);
}

TEST(MathTest, ElementsByIndexAndByRowAndColumn) {
    mat4 m;
    // Each element holds its own index, so the value read back shows which slot a row and column
    // map to.
    for (int k = 0; k < 16; k++) m[k] = static_cast<float>(k);
    EXPECT_EQ(m(1, 2), 9.0f);  // 4c + r
    EXPECT_EQ(m(3, 0), 3.0f);
    // Row 2, column 3 is slot 4 * 3 + 2 = 14.
    m(2, 3) = -1.0f;
    EXPECT_EQ(m.m[14], -1.0f);

    dmat4 d;
    for (int k = 0; k < 12; k++) d[k] = k;
    const dmat4 &cd = d;
    EXPECT_EQ(cd(1, 2), 7.0);  // 3c + r
    EXPECT_EQ(cd(3, 1), 0.0);  // the implied fourth row
    EXPECT_EQ(cd(3, 3), 1.0);
    // With three stored rows, row 0 of column 3 is slot 3 * 3 + 0 = 9.
    d(0, 3) = 5.5;
    EXPECT_EQ(d.m[9], 5.5);

    vec3 v{{{1, 2, 3, 0}}};
    v[1] = 7;
    EXPECT_EQ(v.y, 7.0f);
    ivec4 iv{{{1, 2, 3, 4}}};
    EXPECT_EQ(iv[3], iv.w);
    quat q{{{1, 2, 3, 4}}};
    EXPECT_EQ(q[2], 3.0f);
}

// Half denormals count in steps of 2^-24, so 3 * 2^-20 is 48 steps, or 0x0030. 1 + 2^-11 lies
// midway between 1 and the next half, 1 + 2^-10, and must fall back to 1.
TEST(MathTest, FloatToHalfTruncatesAndDoesNotSaturate) {
    const std::pair<float, uint16_t> cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},
        {0.5f, 0x3800},
        {std::ldexp(1.0f, -24), 0x0001},           // smallest half denormal
        {std::ldexp(1.0f, -15), 0x0200},           // a half denormal
        {std::ldexp(1.0f, -14), 0x0400},           // smallest half normal
        {std::ldexp(1.0f, -25), 0x0000},           // below the denormals
        {-std::ldexp(1.0f, -25), 0x8000},          // only the sign is kept
        {std::ldexp(1.0f, -126), 0x0000},          // tiny: the shift would be 32 or more
        {-std::ldexp(1.0f, -149), 0x8000},         // float denormal
        {1.0f + std::ldexp(1.0f, -11), 0x3C00},    // truncated, not rounded up
        {std::nextafter(1.0f + std::ldexp(1.0f, -10), 0.0f), 0x3C00},
        {65536.0f, 0x7C00},                        // exponent 31, not saturated
        {131072.0f, 0x4000},                       // the bits of 2.0: the exponent wraps
        {std::ldexp(3.0f, -20), 0x0030},           // denormal with two bits
    };
    for (auto [value, expected] : cases) {
        // Results are compared as bit patterns, so the sign of a zero counts as well.
        EXPECT_EQ(half::fromFloat(value), expected) << value;
        EXPECT_EQ(half(value).bits, expected) << value;
    }
}

// Exponent field 31 is read like the others, as 2^(31 - 15). So 0x7C00 is 65536, where IEEE half
// precision has infinity, and 0x7FFF is 65536 * (1 + 1023/1024) = 131008.
TEST(MathTest, HalfToFloatReadsExponentThirtyOneAsFinite) {
    const std::pair<uint16_t, float> cases[] = {
        {0x3C00, 1.0f},
        {0x0001, std::ldexp(1.0f, -24)},
        {0x03FF, 1023 * std::ldexp(1.0f, -24)},
        {0x0400, std::ldexp(1.0f, -14)},
        {0x7BFF, 65504.0f},
        {0x7C00, 65536.0f},
        {0x7FFF, 131008.0f},
        {0xFC00, -65536.0f},
        {0xC000, -2.0f},
    };
    for (auto [bits, expected] : cases) {
        EXPECT_EQ(half::toFloat(bits), expected) << bits;
        EXPECT_EQ(static_cast<float>(half::fromBits(bits)), expected) << bits;
    }
    float negativeZero = half::toFloat(0x8000);
    EXPECT_EQ(bitsOf(negativeZero), 0x80000000u);
    EXPECT_EQ(bitsOf(half::toFloat(0x0000)), 0u);
}

TEST(MathTest, EveryHalfPatternSurvivesARoundTrip) {
    // The counter is wider than the pattern: a uint16_t would wrap from 0xFFFF to 0 and the loop
    // would not end.
    for (uint32_t bits = 0; bits <= 0xFFFF; bits++) {
        float value = half::toFloat(static_cast<uint16_t>(bits));
        ASSERT_TRUE(std::isfinite(value)) << bits;
        // A float holds each of these values exactly, so truncation has nothing to drop and the
        // same bits must return, both zeros included.
        ASSERT_EQ(half::fromFloat(value), bits) << bits;
    }
}

}  // namespace

TEST(MathTest, TruncationTowardZeroWithMostNegativeOutsideRange) {
    // The range applies to the truncated value, so 2147483647.9 still fits an int. The literal
    // 9223372036854775807.0 has no exact double and rounds up to 2^63, one past the largest
    // int64_t, hence INT64_MIN. A plain C++ cast is undefined for NaN, infinities and values out
    // of range, whereas these functions must give the most negative integer.
    const struct {
        double value;
        int asInt;
        int64_t asLong;
    } cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {2147483647.9, INT32_MAX, 2147483647},
        {-2147483648.9, INT32_MIN, -2147483648LL},
        {2147483648.0, INT32_MIN, 2147483648LL},
        {9223372036854775807.0, INT32_MIN, INT64_MIN},
        {-9223372036854775808.0, INT32_MIN, INT64_MIN},
        {NAN, INT32_MIN, INT64_MIN},
        {-INFINITY, INT32_MIN, INT64_MIN},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Orvanel::Math::truncateToInt(c.value), c.asInt) << c.value;
        EXPECT_EQ(Orvanel::Math::truncateToLong(c.value), c.asLong) << c.value;
    }
}

#pragma once
// Math value types as plain data. Layouts are a storage format: the stream
// forms, the script value cells and the mesh and image files rely on them.
// A three-component vector keeps a fourth slot so that it fills 16 (32) bytes.
// Every type is an aggregate whose default is its neutral value: zero vectors,
// the identity quaternion and the identity matrices.
#include <cstdint>

namespace Orvanel {

// One float per hue, in this order. Outside Math: class display names are
// derived from the type's own name.
struct Palette {
    union {
        struct {
            float red, orange, yellow, chartreuse, green, springGreen;
            float cyan, azure, blue, violet, magenta, rose;
        };
        float v[12] = {};
    };
    float &operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
};

namespace Math {

// Also reachable here, next to the other value types.
using Orvanel::Palette;

struct vec2 {
    union {
        struct { float x, y; };
        float v[2] = {};
    };
    float &operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
};

struct alignas(16) vec3 {
    union {
        struct { float x, y, z, w; };  // w is padding, never stored in streams
        float v[4] = {};
    };
    float &operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
};

struct alignas(16) vec4 {
    union {
        struct { float x, y, z, w; };
        float v[4] = {};
    };
    float &operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
};

struct alignas(16) dvec2 {
    union {
        struct { double x, y; };
        double v[2] = {};
    };
    double &operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
};

struct alignas(16) dvec3 {
    union {
        struct { double x, y, z, w; };  // w is padding
        double v[4] = {};
    };
    double &operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
};

struct alignas(16) dvec4 {
    union {
        struct { double x, y, z, w; };
        double v[4] = {};
    };
    double &operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
};

struct ivec2 {
    union {
        struct { int x, y; };
        int v[2] = {};
    };
    int &operator[](int i) { return v[i]; }
    int operator[](int i) const { return v[i]; }
};

// Shaped like vec3, so the float-vector stream writers serve it bit for bit.
struct alignas(16) ivec3 {
    union {
        struct { int x, y, z, w; };  // w is padding
        int v[4] = {};
    };
    int &operator[](int i) { return v[i]; }
    int operator[](int i) const { return v[i]; }
};

struct alignas(16) ivec4 {
    union {
        struct { int x, y, z, w; };
        int v[4] = {};
    };
    int &operator[](int i) { return v[i]; }
    int operator[](int i) const { return v[i]; }
};

// Identity is (0, 0, 0, 1).
struct alignas(16) quat {
    union {
        struct { float x, y, z, w; };
        float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    };
    float &operator[](int i) { return q[i]; }
    float operator[](int i) const { return q[i]; }
};

// 4x4 floats, column by column: element (row r, column c) is m[4 * c + r].
struct alignas(16) mat4 {
    float m[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                   0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    float &operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    float &operator()(int row, int column) { return m[4 * column + row]; }
    float operator()(int row, int column) const { return m[4 * column + row]; }
};

// Affine 3x4 doubles: rows 0-2 of each column, m[3 * c + r]; row 3 is (0, 0, 0, 1).
struct alignas(16) dmat4 {
    double m[12] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0};
    double &operator[](int i) { return m[i]; }
    double operator[](int i) const { return m[i]; }
    // Rows 0 to 2 only: the fourth row is not stored.
    double &operator()(int row, int column) { return m[3 * column + row]; }
    // Any row; the fourth reads as the implied (0, 0, 0, 1).
    double operator()(int row, int column) const {
        if (row == 3) return column == 3 ? 1.0 : 0.0;
        return m[3 * column + row];
    }
};

// 16-bit float: sign bit 15, exponent bits 14-10 (bias 15), fraction bits 9-0.
// Conversions truncate and do not saturate, and the exponent 31 reads as an
// ordinary finite exponent: the image formats store halves by these rules.
struct half {
    uint16_t bits = 0;

    half() = default;
    explicit half(float value) : bits(fromFloat(value)) {}
    operator float() const { return toFloat(bits); }

    static half fromBits(uint16_t bits) {
        half h;
        h.bits = bits;
        return h;
    }
    static uint16_t fromFloat(float value);
    static float toFloat(uint16_t bits);
};

static_assert(sizeof(vec2) == 8 && sizeof(vec3) == 16 && sizeof(vec4) == 16);
static_assert(sizeof(dvec2) == 16 && sizeof(dvec3) == 32 && sizeof(dvec4) == 32);
static_assert(sizeof(ivec2) == 8 && sizeof(ivec3) == 16 && sizeof(ivec4) == 16);
static_assert(sizeof(quat) == 16 && sizeof(mat4) == 64 && sizeof(dmat4) == 96);
static_assert(sizeof(Palette) == 48 && sizeof(half) == 2);
// The allocator hands out 16-byte aligned blocks and no more.
template <class... T>
constexpr bool fitsAllocatorAlignment = ((alignof(T) <= 16) && ...);
static_assert(fitsAllocatorAlignment<vec2, vec3, vec4, dvec2, dvec3, dvec4, ivec2, ivec3, ivec4, quat, mat4, dmat4,
                                     half, Palette>);

}  // namespace Math
}  // namespace Orvanel

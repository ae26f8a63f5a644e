// Plain-to-plain conversion: one kernel per pair of component classes and
// pair of channel counts, chosen once, walks the whole block as one run of
// pixels (every level is a whole number of pixels and both blocks share the
// layout). The per-component rules, bounds and channel mapping are the
// tables below; no kernel departs from them.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/math/Math.h"
#include "image/Image.h"

using Orvanel::Math::half;

namespace {

enum ComponentClass { UCHAR, USHORT, HALF, FLOAT, NUM_CLASSES };

template <int C>
struct Component;
template <>
struct Component<UCHAR> {
    using type = uint8_t;
    static constexpr type one = 255;
};
template <>
struct Component<USHORT> {
    using type = uint16_t;
    static constexpr type one = 65535;
};
template <>
struct Component<HALF> {
    using type = uint16_t;
    static constexpr type one = 0x3C00;
};
template <>
struct Component<FLOAT> {
    using type = float;
    static constexpr type one = 1.0f;
};

struct Bounds {
    float lower;
    float upper;
};

// Every converted component is clamped to its pair's bounds after rescaling.
// Integer pairs clamp as integers; the rest in float. Equal classes copy.
constexpr Bounds bounds[NUM_CLASSES][NUM_CLASSES] = {
    // to uchar       to ushort          to half             to float
    {{0, 255},        {0, 65535},        {-1e9f, 1e9f},       {-1e9f, 1e9f}},  // from uchar
    {{0, 255},        {0, 65535},        {-1e9f, 1e9f},       {-1e9f, 1e9f}},  // from ushort
    {{0.0f, 255.0f},  {0.0f, 65535.0f},  {0, 65535},          {-1e9f, 1e9f}},  // from half
    {{0.0f, 255.0f},  {0.0f, 65535.0f},  {-65503.0f, 65504.0f}, {-1e9f, 1e9f}},  // from float
};

// Integers to float multiply by the floats nearest 1/255 and 1/65535; floats
// to integers multiply by 255 and 65535. Products, never quotients.
constexpr float UCHAR_TO_FLOAT = std::bit_cast<float>(0x3B808081u);
constexpr float USHORT_TO_FLOAT = std::bit_cast<float>(0x37800080u);

template <int C>
constexpr float integerScale = C == UCHAR ? 255.0f : 65535.0f;

int componentClass(int format) {
    return format / 4;
}

constexpr int componentSize[NUM_CLASSES] = {1, 2, 2, 4};

// Not at least lower (a NaN too) gives lower.
inline float clampFloat(float value, float lower, float upper) {
    return !(value >= lower) ? lower : value > upper ? upper : value;
}

inline int clampInt(int value, int lower, int upper) {
    return value < lower ? lower : value > upper ? upper : value;
}

// A source component as a float: integers rescaled to 0..1, halves decoded.
template <int S>
inline float toFloat(typename Component<S>::type value) {
    if constexpr (S == UCHAR) return static_cast<float>(value) * UCHAR_TO_FLOAT;
    else if constexpr (S == USHORT) return static_cast<float>(value) * USHORT_TO_FLOAT;
    else if constexpr (S == HALF) return half::toFloat(value);
    else return value;
}

template <int S, int T>
inline typename Component<T>::type convertComponent(typename Component<S>::type value, Bounds b) {
    using Target = typename Component<T>::type;
    if constexpr (S == T) {
        return value;
    } else if constexpr (S == UCHAR && T == USHORT) {
        return static_cast<Target>(clampInt(value * 257, static_cast<int>(b.lower), static_cast<int>(b.upper)));
    } else if constexpr (S == USHORT && T == UCHAR) {
        return static_cast<Target>(clampInt(value * 255 / 65535, static_cast<int>(b.lower), static_cast<int>(b.upper)));
    } else if constexpr (T == FLOAT) {
        return clampFloat(toFloat<S>(value), b.lower, b.upper);
    } else if constexpr (T == HALF) {
        return half::fromFloat(clampFloat(toFloat<S>(value), b.lower, b.upper));
    } else {
        // Truncated toward zero after the clamp: 0.5 gives 127, not 128.
        return static_cast<Target>(clampFloat(toFloat<S>(value) * integerScale<T>, b.lower, b.upper));
    }
}

// Target channel k of a pixel: grey fills the first three channels; else
// channel k of the source; a missing fourth channel is one; other gaps stay
// zero, which the caller fills in.
template <int S, int T, int SC, int DC>
void convert_pixels(void *target, const void *source, uint64_t count, Bounds b) {
    using Source = typename Component<S>::type;
    using Target = typename Component<T>::type;
    const auto *in = static_cast<const Source *>(source);
    auto *out = static_cast<Target *>(target);
    for (uint64_t pixels = count / SC; pixels > 0; pixels--, in += SC, out += DC) {
        if constexpr (SC == 1) {
            Target grey = convertComponent<S, T>(in[0], b);
            for (int k = 0; k < DC && k < 3; k++) out[k] = grey;
        } else {
            for (int k = 0; k < DC && k < SC; k++) out[k] = convertComponent<S, T>(in[k], b);
        }
        if constexpr (DC == 4 && SC < 4) out[3] = Component<T>::one;
    }
}

using Kernel = void (*)(void *, const void *, uint64_t, Bounds);

// Index: source class, target class, source channels - 1, target channels - 1.
template <size_t... I>
constexpr std::array<Kernel, sizeof...(I)> makeKernels(std::index_sequence<I...>) {
    return {&convert_pixels<I / 64, I / 16 % 4, I / 4 % 4 + 1, I % 4 + 1>...};
}

constexpr auto kernels = makeKernels(std::make_index_sequence<NUM_CLASSES * NUM_CLASSES * 16>());

// The pair's kernel over count source components; channel counts outside
// 1..4 convert nothing.
void convert_format(int sourceClass, int targetClass, void *target, const void *source, uint64_t count,
                    int targetChannels, int sourceChannels) {
    if (sourceChannels < 1 || sourceChannels > 4 || targetChannels < 1 || targetChannels > 4) return;
    Kernel kernel = kernels[((sourceClass * NUM_CLASSES + targetClass) * 4 + sourceChannels - 1) * 4 +
                            targetChannels - 1];
    kernel(target, source, count, bounds[sourceClass][targetClass]);
}

}  // namespace

// Both formats are plain. A failed allocation leaves the image as it was.
int Image::convert_plain(int target) {
    uint64_t size = static_cast<uint64_t>(getSize());
    uint64_t newSize = size * getFormatPixelSize(target) / getPixelSize();
    auto *block = static_cast<unsigned char *>(::operator new(newSize ? newSize : 1));
    if (!block) return 0;
    // Only two channels spread over three or four leave a gap the kernel does
    // not write; elsewhere a zero fill would touch the whole block twice.
    if (getNumChannels() == 2 && getFormatChannels(target) > 2) memset(block, 0, newSize);
    int sourceClass = componentClass(format);
    convert_format(sourceClass, componentClass(target), block, data, size / componentSize[sourceClass],
                   getFormatChannels(target), getNumChannels());
    ::operator delete(data);
    data = block;
    format = target;
    return 1;
}

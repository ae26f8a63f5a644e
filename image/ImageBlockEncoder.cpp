// The block encoders. They are deterministic: the working scale (values x 4),
// the 565 quantisation in single precision, the search order and every tie
// rule below fix the bytes, so the same pixels always give the same blocks.
// No allocation and no division in the inner searches.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/BlockAlphaPalette.h"
#include "image/Image.h"

namespace {

constexpr int WORKING_MAX = 1023;
constexpr float R5_FACTOR = 31.0f / 255.0f;  // the floats nearest the fractions
constexpr float G6_FACTOR = 63.0f / 255.0f;
constexpr float ALPHA4_FACTOR = 1.0f / 17.0f;

struct Colour {
    int r, g, b;
};

using Weights = Image::ColourWeights;

int clampWorking(int v) {
    return std::clamp(v, 0, WORKING_MAX);
}

// Loads the block's texels with clipped positions repeating the first texel.
template <typename Load, typename T>
void loadBlock(T (&values)[16], const unsigned char *source, int width, int height, size_t step, size_t rowStep,
               Load load) {
    T first = load(source);
    for (T &value : values) value = first;
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) values[4 * r + c] = load(source + r * rowStep + c * step);
}

uint32_t colourError(const Colour &a, const Colour &b, const Weights &w) {
    auto dr = static_cast<uint32_t>(a.r - b.r), dg = static_cast<uint32_t>(a.g - b.g),
         db = static_cast<uint32_t>(a.b - b.b);
    return w.r * dr * dr + w.g * dg * dg + w.b * db * db;
}

int quantise565(const Colour &c) {
    auto r5 = static_cast<int>(static_cast<float>(c.r >> 2) * R5_FACTOR + 0.5f);
    auto g6 = static_cast<int>(static_cast<float>(c.g >> 2) * G6_FACTOR + 0.5f);
    auto b5 = static_cast<int>(static_cast<float>(c.b >> 2) * R5_FACTOR + 0.5f);
    return r5 << 11 | g6 << 5 | b5;
}

Colour widen565(int c) {
    return {4 * (((c >> 11) & 31) * 255 / 31), 4 * (((c >> 5) & 63) * 255 / 63), 4 * ((c & 31) * 255 / 31)};
}

// The four-colour palette in working values, whatever the endpoint order.
void getPaletteDXT1(int c0, int c1, Colour (&palette)[4]) {
    Colour e0 = widen565(c0), e1 = widen565(c1);
    palette[0] = e0;
    palette[1] = e1;
    palette[2] = {(2 * e0.r + e1.r) / 3, (2 * e0.g + e1.g) / 3, (2 * e0.b + e1.b) / 3};
    palette[3] = {(e0.r + 2 * e1.r) / 3, (e0.g + 2 * e1.g) / 3, (e0.b + 2 * e1.b) / 3};
}

// Smallest error to the palette and the entry that has it (lower on ties).
int nearestEntry(const Colour (&palette)[4], const Colour &texel, const Weights &w, uint32_t &error) {
    int best = 0;
    error = colourError(palette[0], texel, w);
    for (int i = 1; i < 4; i++) {
        uint32_t e = colourError(palette[i], texel, w);
        if (e < error) error = e, best = i;
    }
    return best;
}

uint32_t getErrorDXT1(int c0, int c1, const Colour (&texels)[16], const Weights &w) {
    Colour palette[4];
    getPaletteDXT1(c0, c1, palette);
    uint32_t sum = 0, error;
    for (const Colour &texel : texels) {
        nearestEntry(palette, texel, w, error);
        sum += error;
    }
    return sum;
}

void writeColourBlock(unsigned char *block, int c0, int c1, const Colour (&texels)[16], const Weights &w) {
    Colour palette[4];
    getPaletteDXT1(c0, c1, palette);
    uint32_t indices = 0, error;
    for (int k = 0; k < 16; k++) indices |= static_cast<uint32_t>(nearestEntry(palette, texels[k], w, error)) << (2 * k);
    uint16_t endpoints[2] = {static_cast<uint16_t>(c0), static_cast<uint16_t>(c1)};
    memcpy(block, endpoints, 4);
    memcpy(block + 4, &indices, 4);
}

// Nine candidates on the grey diagonal around the target colour; the pair
// whose palette holds the entry nearest the target wins.
void compressBlockSolidDXT1(unsigned char *block, const Colour &target, const Colour (&texels)[16], const Weights &w) {
    int candidates[9];
    for (int k = 0; k < 9; k++) {
        int q = -16 + 4 * k;
        candidates[k] =
            quantise565({clampWorking(target.r + q), clampWorking(target.g + q), clampWorking(target.b + q)});
    }
    int c0 = quantise565(target), c1 = c0;
    uint32_t best = INT32_MAX;
    for (int a = 0; a < 9; a++)
        for (int b = a + 1; b < 9; b++) {
            if (candidates[a] == candidates[b]) continue;
            Colour palette[4];
            getPaletteDXT1(candidates[a], candidates[b], palette);
            for (const Colour &entry : palette) {
                uint32_t e = colourError(entry, target, w);
                if (e < best) best = e, c0 = candidates[b], c1 = candidates[a];
            }
        }
    writeColourBlock(block, c0, c1, texels, w);
}

// The six-value and eight-value palettes of an interpolated block on working
// values, in index order.
void paletteAlpha6(int a, int b, int (&palette)[8]) {
    palette[0] = a;
    palette[1] = b;
    for (int i = 1; i <= 4; i++) palette[1 + i] = ((5 - i) * a + i * b) / 5;
    palette[6] = 0;
    palette[7] = WORKING_MAX;
}

void paletteAlpha8(int a, int b, int (&palette)[8]) {
    palette[0] = a;
    palette[1] = b;
    for (int i = 1; i <= 6; i++) palette[1 + i] = ((7 - i) * a + i * b) / 7;
}

int nearestValue(const int (&palette)[8], int value, int &error) {
    int best = 0;
    error = (palette[0] - value) * (palette[0] - value);
    for (int i = 1; i < 8; i++) {
        int e = (palette[i] - value) * (palette[i] - value);
        if (e < error) error = e, best = i;
    }
    return best;
}

int paletteError(const int (&palette)[8], const int (&values)[16]) {
    int sum = 0, error;
    for (int value : values) {
        nearestValue(palette, value, error);
        sum += error;
    }
    return sum;
}

int getErrorAlpha6(int lo, int hi, const int (&values)[16]) {
    int palette[8];
    paletteAlpha6(lo, hi, palette);
    return paletteError(palette, values);
}

int getErrorAlpha8(int lo, int hi, const int (&values)[16]) {
    int palette[8];
    paletteAlpha8(lo, hi, palette);
    return paletteError(palette, values);
}

}  // namespace

void Image::compressBlockDXT1(unsigned char *block, const unsigned char *source, int width, int height, size_t step,
                              size_t rowStep, const ColourWeights &w) {
    Colour texels[16];
    loadBlock(texels, source, width, height, step, rowStep,
              [](const unsigned char *p) { return Colour{p[0] * 4, p[1] * 4, p[2] * 4}; });

    // The farthest pair; while the best error is 0 every pair replaces it.
    int first = 0, second = 0;
    uint32_t farthest = 0;
    for (int i = 0; i < 16; i++)
        for (int j = i + 1; j < 16; j++) {
            uint32_t e = colourError(texels[i], texels[j], w);
            if (e > farthest || farthest == 0) farthest = e, first = i, second = j;
        }
    const Colour e0 = texels[first], e1 = texels[second];
    int c0 = quantise565(e0), c1 = quantise565(e1);
    if (c0 == c1) {
        compressBlockSolidDXT1(block, e0, texels, w);
        return;
    }

    uint32_t bestError = getErrorDXT1(c0, c1, texels, w);
    const Colour s = {std::max(1, std::abs(e1.r - e0.r) >> 4), std::max(1, std::abs(e1.g - e0.g) >> 4),
                      std::max(1, std::abs(e1.b - e0.b) >> 4)};
    for (int t = -2; t <= 2; t++)
        for (int dr = 1; dr >= -1; dr--)
            for (int dg = 2; dg >= -2; dg--)
                for (int db = 1; db >= -1; db--) {
                    int k0 = quantise565({clampWorking(e0.r + (t + dr) * s.r), clampWorking(e0.g + (t + dg) * s.g),
                                          clampWorking(e0.b + (t + db) * s.b)});
                    int k1 = quantise565({clampWorking(e1.r + (t - dr) * s.r), clampWorking(e1.g + (t - dg) * s.g),
                                          clampWorking(e1.b + (t - db) * s.b)});
                    if (k0 == c0 && k1 == c1) continue;
                    uint32_t e = getErrorDXT1(k0, k1, texels, w);
                    if (e < bestError) bestError = e, c0 = k0, c1 = k1;
                }
    // colour0 >= colour1 selects the four-colour palette the indices assume;
    // the 565 values compare as 0..65535.
    if (c0 < c1) std::swap(c0, c1);
    writeColourBlock(block, c0, c1, texels, w);
}

void Image::compressBlockAlpha4(unsigned char *block, const unsigned char *source, int width, int height, size_t step,
                                size_t rowStep) {
    int values[16];
    loadBlock(values, source, width, height, step, rowStep, [](const unsigned char *p) { return int(*p); });
    uint64_t word = 0;
    for (int k = 0; k < 16; k++)
        word |= static_cast<uint64_t>(static_cast<int>(static_cast<float>(values[k]) * ALPHA4_FACTOR + 0.5f)) << (4 * k);
    memcpy(block, &word, 8);
}

void Image::compressBlockAlpha8(unsigned char *block, const unsigned char *source, int width, int height, size_t step,
                                size_t rowStep) {
    int values[16];
    loadBlock(values, source, width, height, step, rowStep, [](const unsigned char *p) { return *p * 4; });
    const int l = *std::min_element(values, values + 16), m = *std::max_element(values, values + 16);

    int lo6 = l, hi6 = m, lo8 = l, hi8 = m;
    int best6 = getErrorAlpha6(l, m, values), best8 = getErrorAlpha8(l, m, values);
    const int s = std::max(4, (m - l) >> 4);
    for (int t = -2; t <= 2; t++)
        for (int d = 1; d >= -1; d--) {
            int lo = clampWorking(l + (t + d) * s), hi = clampWorking(m + (t - d) * s);
            int e6 = getErrorAlpha6(lo, hi, values), e8 = getErrorAlpha8(lo, hi, values);
            if (e6 < best6) best6 = e6, lo6 = lo, hi6 = hi;
            if (e8 < best8) best8 = e8, lo8 = lo, hi8 = hi;
        }

    if (best6 < best8) {
        block[0] = static_cast<unsigned char>(lo6 >> 2);
        block[1] = static_cast<unsigned char>(hi6 >> 2);
    } else {
        // Equal endpoints would select the six-value mode on decoding: push
        // them apart until endpoint0 lies above endpoint1.
        while (hi8 >> 2 == lo8 >> 2) hi8 = std::min(WORKING_MAX, hi8 + 1), lo8 = std::max(0, lo8 - 1);
        block[0] = static_cast<unsigned char>(hi8 >> 2);
        block[1] = static_cast<unsigned char>(lo8 >> 2);
    }
    // The indices are chosen against the palette the endpoint bytes decode
    // to, not the working one: a block of one value then reads back exactly.
    uint8_t decoded[8];
    Orvanel::blockAlphaPalette(block[0], block[1], decoded);
    int palette[8];
    for (int i = 0; i < 8; i++) palette[i] = decoded[i] * 4;
    uint64_t indices = 0;
    int error;
    for (int k = 0; k < 16; k++) indices |= static_cast<uint64_t>(nearestValue(palette, values[k], error)) << (3 * k);
    memcpy(block + 2, &indices, 6);
}

// The block decoders: each builds its block's palette and writes the texels
// that exist (a clipped block writes only its width x height corner).
#include <cstdint>
#include <cstring>

#include "image/BlockAlphaPalette.h"
#include "image/Image.h"

namespace {

// Writes palette entries (of `size` bytes each) by the block's indices.
template <int Bits, int Size, typename Entry>
void writeTexels(unsigned char *destination, uint64_t indices, const Entry (&palette)[1 << Bits], int width, int height,
                 size_t step, size_t rowStep) {
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) {
            // Texels are packed row by row from the lowest bit, four to a row even when width is
            // clipped. With 3-bit indices, row 1 column 2 is texel 6, so the shift is 18.
            unsigned index = (indices >> (Bits * (4 * r + c))) & ((1u << Bits) - 1);
            memcpy(destination + r * rowStep + c * step, &palette[index], Size);
        }
}

struct Rgba {
    unsigned char c[4];
};

// The division truncates: red 16 gives 16 * 255 / 31 = 131. The encoder widens its endpoints with
// the same division, so both sides agree on them.
Rgba widen565(unsigned colour) {
    return {{static_cast<unsigned char>(((colour >> 11) & 31) * 255 / 31),
             static_cast<unsigned char>(((colour >> 5) & 63) * 255 / 63),
             static_cast<unsigned char>((colour & 31) * 255 / 31), 255}};
}

}  // namespace

void Image::decompressBlockDXT1(unsigned char *destination, const unsigned char *block, int width, int height,
                                size_t step, size_t rowStep) {
    uint16_t colours[2];
    uint32_t indices;
    memcpy(colours, block, 4);
    memcpy(&indices, block + 4, 4);
    Rgba palette[4] = {widen565(colours[0]), widen565(colours[1])};
    const Rgba &e0 = palette[0], &e1 = palette[1];
    for (int k = 0; k < 3; k++) {
        // The raw 16-bit values choose the mode, and equal ones take the else branch. Channel ends
        // 255 and 0 give 170 and 85 here, but 127 and 0 there.
        if (colours[0] > colours[1]) {
            palette[2].c[k] = static_cast<unsigned char>((2 * e0.c[k] + e1.c[k]) / 3);
            palette[3].c[k] = static_cast<unsigned char>((e0.c[k] + 2 * e1.c[k]) / 3);
        } else {
            palette[2].c[k] = static_cast<unsigned char>((e0.c[k] + e1.c[k]) / 2);
            palette[3].c[k] = 0;
        }
    }
    palette[2].c[3] = 255;
    palette[3].c[3] = colours[0] > colours[1] ? 255 : 0;
    // Each texel writes four bytes, alpha included, so a step below 4 would spill into the next
    // pixel.
    writeTexels<2, 4>(destination, indices, palette, width, height, step, rowStep);
}

void Image::decompressBlockAlpha4(unsigned char *destination, const unsigned char *block, int width, int height,
                                  size_t step, size_t rowStep) {
    uint64_t values;
    memcpy(&values, block, 8);
    unsigned char palette[16];
    // 15 * 17 = 255, so the 4-bit range spreads evenly over 0 to 255; 9 becomes 153.
    for (int i = 0; i < 16; i++) palette[i] = static_cast<unsigned char>(i * 17);
    writeTexels<4, 1>(destination, values, palette, width, height, step, rowStep);
}

void Image::decompressBlockAlpha8(unsigned char *destination, const unsigned char *block, int width, int height,
                                  size_t step, size_t rowStep) {
    // Sixteen 3-bit indices fill just 48 bits, so the copy leaves two bytes that must start at
    // zero.
    uint64_t indices = 0;
    memcpy(&indices, block + 2, 6);
    uint8_t palette[8];
    // Endpoint order matters here, so the bytes are passed as stored. The encoder picks its
    // indices against this same palette.
    Orvanel::blockAlphaPalette(block[0], block[1], palette);
    writeTexels<3, 1>(destination, indices, palette, width, height, step, rowStep);
}

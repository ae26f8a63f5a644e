/*
 * Translates between the ways a DDS header can name a pixel format and the Image format numbers.
 * Constant tables hold the pairs, and the functions scan them from the top and return the first
 * row that fits, so no state changes at run time. A header being read goes through the FourCC,
 * DXGI or mask lookup; the opposite direction takes a format and gives a DXGI code or a legacy
 * block. A failed lookup gives -1, 0 or null, which the caller has to test before using the
 * result.
 */
#include "image/files/DDSFormats.h"

#include "image/Image.h"

namespace Orvanel {

namespace DDSFormats {

namespace {

// A code paired with an Image::IMAGE_FORMAT_ value. The FourCC and DXGI tables share the type but
// not the numbering: 34 is RG16 in the first and RG16F in the second.
struct CodeRow {
    uint32_t code;
    int format;
};

// Direct3D format numbers and the FourCCs of the block and packed formats.
const CodeRow fourCCTable[] = {
    {34, Image::IMAGE_FORMAT_RG16},
    {36, Image::IMAGE_FORMAT_RGBA16},
    {111, Image::IMAGE_FORMAT_R16F},
    {112, Image::IMAGE_FORMAT_RG16F},
    {113, Image::IMAGE_FORMAT_RGBA16F},
    {114, Image::IMAGE_FORMAT_R32F},
    {115, Image::IMAGE_FORMAT_RG32F},
    {116, Image::IMAGE_FORMAT_RGBA32F},
    {fourCC("DXT1"), Image::IMAGE_FORMAT_DXT1},
    {fourCC("DXT3"), Image::IMAGE_FORMAT_DXT3},
    {fourCC("DXT5"), Image::IMAGE_FORMAT_DXT5},
    {fourCC("ATI1"), Image::IMAGE_FORMAT_ATI1},
    {fourCC("ATI2"), Image::IMAGE_FORMAT_ATI2},
    {fourCC("ZLC1"), Image::IMAGE_FORMAT_PACKED_ZLC1},
    {fourCC("ZLC2"), Image::IMAGE_FORMAT_PACKED_ZLC2},
    {fourCC("LZ40"), Image::IMAGE_FORMAT_PACKED_LZ4},
};

// "RGB8" is the one code outside the published list.
const CodeRow dxgiTable[] = {
    {61, Image::IMAGE_FORMAT_R8},      {49, Image::IMAGE_FORMAT_RG8},      {fourCC("RGB8"), Image::IMAGE_FORMAT_RGB8},
    {28, Image::IMAGE_FORMAT_RGBA8},   {56, Image::IMAGE_FORMAT_R16},      {35, Image::IMAGE_FORMAT_RG16},
    {11, Image::IMAGE_FORMAT_RGBA16},  {54, Image::IMAGE_FORMAT_R16F},     {34, Image::IMAGE_FORMAT_RG16F},
    {10, Image::IMAGE_FORMAT_RGBA16F}, {41, Image::IMAGE_FORMAT_R32F},     {16, Image::IMAGE_FORMAT_RG32F},
    {2, Image::IMAGE_FORMAT_RGBA32F},  {85, Image::IMAGE_FORMAT_RGB565},   {86, Image::IMAGE_FORMAT_RGB5A1},
    {24, Image::IMAGE_FORMAT_RGB10A2}, {26, Image::IMAGE_FORMAT_RG11B10F}, {71, Image::IMAGE_FORMAT_DXT1},
    {74, Image::IMAGE_FORMAT_DXT3},    {77, Image::IMAGE_FORMAT_DXT5},     {80, Image::IMAGE_FORMAT_ATI1},
    {83, Image::IMAGE_FORMAT_ATI2},
};

// Bit i stands for masks[i], so the order red, green, blue, alpha must stay that of the mask
// arrays.
enum { R = 1, G = 2, B = 4, A = 8, RGB = R | G | B, RGBA = RGB | A };

// One rule for a header without a FourCC. Leaving a mask out of tested makes the rule looser: the
// RG8 row tests red and alpha only, so green and blue may be zero or repeat the red mask.
struct MaskRow {
    uint32_t bit_count;
    uint32_t masks[4];
    int tested;  // which masks must match; the others may hold anything
    int format;
};

// Tried in this order; the first match decides.
const MaskRow maskTable[] = {
    {8, {0xFF, 0, 0, 0}, R, Image::IMAGE_FORMAT_R8},
    {8, {0, 0, 0, 0xFF}, A, Image::IMAGE_FORMAT_R8},
    {16, {0xFFFF, 0, 0, 0}, R, Image::IMAGE_FORMAT_R16},
    {16, {0xFF, 0, 0, 0xFF00}, R | A, Image::IMAGE_FORMAT_RG8},
    {16, {0xF800, 0x7E0, 0x1F, 0}, RGB, Image::IMAGE_FORMAT_RGB565},
    {16, {0xF00, 0xF0, 0xF, 0xF000}, RGBA, Image::IMAGE_FORMAT_RGBA4},
    {16, {0x7C00, 0x3E0, 0x1F, 0x8000}, RGBA, Image::IMAGE_FORMAT_RGB5A1},
    {24, {0xFF0000, 0xFF00, 0xFF, 0}, RGB, Image::IMAGE_FORMAT_RGB8},
    {24, {0xFF, 0xFF00, 0xFF0000, 0}, RGB, Image::IMAGE_FORMAT_RGB8},
    {32, {0xFFFF, 0xFFFF0000, 0, 0}, RGB, Image::IMAGE_FORMAT_RG16},
    {32, {0xFF, 0xFF00, 0xFF0000, 0}, RGBA, Image::IMAGE_FORMAT_RGBA8},
    {32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, RGBA, Image::IMAGE_FORMAT_RGBA8},
    {32, {0xFF0000, 0xFF00, 0xFF, 0}, RGBA, Image::IMAGE_FORMAT_RGBA8},
    {32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, RGBA, Image::IMAGE_FORMAT_RGBA8},
    {32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, RGBA, Image::IMAGE_FORMAT_RGB10A2},
    {32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, RGBA, Image::IMAGE_FORMAT_RGB10A2},
    {32, {0x7FF, 0x3FF800, 0xFFC00000, 0}, RGBA, Image::IMAGE_FORMAT_RG11B10F},
};

// RGB8 and RGBA8 are stored blue first; RGB10A2 names red 0x3FF00000 so
// that our files read back without the bit exchange.
const LegacyPixelFormat legacyTable[] = {
    {Image::IMAGE_FORMAT_R8, 0x20000, 0, 8, {0xFF, 0, 0, 0}},
    {Image::IMAGE_FORMAT_RG8, 0x20001, 0, 16, {0xFF, 0, 0, 0xFF00}},
    {Image::IMAGE_FORMAT_RGB8, 0x40, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}},
    {Image::IMAGE_FORMAT_RGBA8, 0x41, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {Image::IMAGE_FORMAT_R16, 0x20000, 0, 16, {0xFFFF, 0, 0, 0}},
    {Image::IMAGE_FORMAT_RG16, 0x40, 0, 32, {0xFFFF, 0xFFFF0000, 0, 0}},
    {Image::IMAGE_FORMAT_RGBA16, 0x4, 36, 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_R16F, 0x4, 111, 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_RG16F, 0x4, 112, 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_RGBA16F, 0x4, 113, 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_R32F, 0x4, 114, 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_RG32F, 0x4, 115, 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_RGBA32F, 0x4, 116, 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_RGB565, 0x40, 0, 16, {0xF800, 0x7E0, 0x1F, 0}},
    {Image::IMAGE_FORMAT_RGBA4, 0x41, 0, 16, {0xF00, 0xF0, 0xF, 0xF000}},
    {Image::IMAGE_FORMAT_RGB5A1, 0x41, 0, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}},
    {Image::IMAGE_FORMAT_RGB10A2, 0x41, 0, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}},
    {Image::IMAGE_FORMAT_RG11B10F, 0x40, 0, 32, {0x7FF, 0x3FF800, 0xFFC00000, 0}},
    {Image::IMAGE_FORMAT_DXT1, 0x4, fourCC("DXT1"), 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_DXT3, 0x4, fourCC("DXT3"), 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_DXT5, 0x4, fourCC("DXT5"), 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_ATI1, 0x4, fourCC("ATI1"), 0, {0, 0, 0, 0}},
    {Image::IMAGE_FORMAT_ATI2, 0x4, fourCC("ATI2"), 0, {0, 0, 0, 0}},
};

}  // namespace

// Small numbers and packed characters can share the table because they can't collide:
// fourCC("DXT1") is 0x31545844, far above 116.
int formatOfFourCC(uint32_t fourcc) {
    for (const CodeRow &row : fourCCTable)
        if (row.code == fourcc) return row.format;
    return -1;
}

// Code 0 has no row and gives -1. ImageLoaderDDS needs that, since it takes a nonzero dxgi_format
// as the sign that a DX10 header was read.
int formatOfDXGI(uint32_t code) {
    for (const CodeRow &row : dxgiTable)
        if (row.code == code) return row.format;
    return -1;
}

// Searches the same rows by their other column. Each format stands in one row, so the code
// returned here reads back as the same format.
uint32_t dxgiOfFormat(int format) {
    for (const CodeRow &row : dxgiTable)
        if (row.format == format) return row.code;
    // IMAGE_FORMAT_RGBA4 ends here: it has no DXGI row, though the legacy table has a block for
    // it.
    return 0;
}

// For 32 bits and masks {0xFF0000, 0xFF00, 0xFF, 0} the rows of other bit counts are skipped, the
// RG16 row and the red-first rows fail on red, and the blue-first row without alpha gives RGBA8.
// The byte order itself is not returned, so the caller must keep the masks to rearrange the
// pixels.
int formatOfMasks(uint32_t bit_count, const uint32_t masks[4]) {
    for (const MaskRow &row : maskTable) {
        if (row.bit_count != bit_count) continue;
        bool match = true;
        // A mismatch counts only where the row tests that channel. An 8-bit file with just an
        // alpha mask of 0xFF fails the first row on red and matches the second, so it becomes R8.
        for (int i = 0; i < 4; i++)
            if ((row.tested & (1 << i)) && masks[i] != row.masks[i]) match = false;
        if (match) return row.format;
    }
    return -1;
}

// The pointer leads into the constant table: it stays valid for the whole run and must not be
// freed.
const LegacyPixelFormat *legacyOfFormat(int format) {
    for (const LegacyPixelFormat &row : legacyTable)
        if (row.format == format) return &row;
    return nullptr;
}

}  // namespace DDSFormats

}  // namespace Orvanel

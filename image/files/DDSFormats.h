#pragma once
// The DDS pixel-format tables: FourCC codes, DXGI codes (read and written
// alike), the mask rules the reader tries in order, and the legacy pixel
// format block the writer stores per format.
#include <cstdint>

namespace Orvanel {

namespace DDSFormats {

constexpr uint32_t fourCC(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

constexpr uint32_t FOURCC_DX10 = fourCC("DX10");

// The format a FourCC names, or -1 (also for "DX10", which names none).
int formatOfFourCC(uint32_t fourcc);
// DXGI code <-> format; -1 and 0 where the table has no row.
int formatOfDXGI(uint32_t code);
uint32_t dxgiOfFormat(int format);
// The first mask rule matching the bit count and masks (red, green, blue,
// alpha), or -1.
int formatOfMasks(uint32_t bit_count, const uint32_t masks[4]);

struct LegacyPixelFormat {
    int format;
    uint32_t flags;
    uint32_t fourcc;
    uint32_t bit_count;
    uint32_t masks[4];
};
// The writer's legacy block for a format, or null.
const LegacyPixelFormat *legacyOfFormat(int format);

}  // namespace DDSFormats

}  // namespace Orvanel

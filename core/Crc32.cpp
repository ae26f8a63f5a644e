#include "core/Crc32.h"

#include <array>
#include <cstring>

namespace Orvanel {

namespace {

// slices[k][n] is the CRC of the byte n followed by k zero bytes; slice 0 is the
// standard table. Eight slices let the loop take eight bytes per step with the
// same result as the byte-wise update.
constexpr std::array<std::array<uint32_t, 256>, 8> makeSlices() {
    std::array<std::array<uint32_t, 256>, 8> t{};
    t[0] = makeCrc32Table();
    for (int s = 1; s < 8; s++)
        for (int n = 0; n < 256; n++) t[s][n] = (t[s - 1][n] >> 8) ^ t[0][t[s - 1][n] & 0xFF];
    return t;
}

constexpr auto slices = makeSlices();

}  // namespace

void CRC32::update(const void *data, size_t length) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t c = value;
    while (length >= 8) {
        uint32_t lo, hi;
        memcpy(&lo, p, 4);
        memcpy(&hi, p + 4, 4);
        lo ^= c;  // the target is little-endian
        c = slices[7][lo & 0xFF] ^ slices[6][(lo >> 8) & 0xFF] ^ slices[5][(lo >> 16) & 0xFF] ^
            slices[4][lo >> 24] ^ slices[3][hi & 0xFF] ^ slices[2][(hi >> 8) & 0xFF] ^
            slices[1][(hi >> 16) & 0xFF] ^ slices[0][hi >> 24];
        p += 8;
        length -= 8;
    }
    while (length--) c = (c >> 8) ^ table[(c ^ *p++) & 0xFF];
    value = c;
}

}  // namespace Orvanel

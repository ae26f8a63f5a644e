#pragma once
// CRC-32 of zlib and IEEE 802.3 (reflected polynomial 0xEDB88320, initial value
// and final exclusive-or 0xFFFFFFFF).
#include <array>
#include <cstddef>
#include <cstdint>

namespace Orvanel {

constexpr std::array<uint32_t, 256> makeCrc32Table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

struct CRC32 {
    // The standard table: table[n] is the CRC step of the byte n.
    static constexpr std::array<uint32_t, 256> table = makeCrc32Table();

    uint32_t value = 0xFFFFFFFF;

    void init() { value = 0xFFFFFFFF; }
    void update(const void *data, size_t length);
    uint32_t finish() const { return value ^ 0xFFFFFFFF; }

    // CRC-32 of one buffer.
    static uint32_t of(const void *data, size_t length) {
        CRC32 crc;
        crc.update(data, length);
        return crc.finish();
    }
};

}  // namespace Orvanel

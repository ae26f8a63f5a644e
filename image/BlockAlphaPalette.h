#pragma once
// The eight alpha values an interpolated block (DXT5 alpha, ATI1, ATI2)
// decodes to from its two endpoint bytes. The encoder picks its indices
// against these very values, so what it writes reads back as chosen.
#include <cstdint>

namespace Orvanel {

inline void blockAlphaPalette(int a0, int a1, uint8_t (&palette)[8]) {
    palette[0] = static_cast<uint8_t>(a0);
    palette[1] = static_cast<uint8_t>(a1);
    for (int d = 2; d < 8; d++) {
        int value;
        if (a0 > a1)
            value = ((8 - d) * a0 + (d - 1) * a1) / 7;
        else
            value = d < 6 ? ((6 - d) * a0 + (d - 1) * a1) / 5 : d == 6 ? 0 : 255;
        palette[d] = static_cast<uint8_t>(value);
    }
}

}  // namespace Orvanel

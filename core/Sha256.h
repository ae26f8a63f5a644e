#pragma once
// SHA-256 digest state (FIPS 180).
#include "core/Digest.h"

namespace Orvanel {

struct SHA256 : BlockDigest<SHA256, 8, true> {
    SHA256() { init(); }
    void init();
    static void transform(uint32_t *state, const uint8_t *data, size_t blocks);
};

}  // namespace Orvanel

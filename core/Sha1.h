#pragma once
// SHA-1 digest state (FIPS 180).
#include "core/Digest.h"

namespace Orvanel {

struct SHA1 : BlockDigest<SHA1, 5, true> {
    SHA1() { init(); }
    void init();
    static void transform(uint32_t *state, const uint8_t *data, size_t blocks);
};

}  // namespace Orvanel

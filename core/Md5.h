#pragma once
// MD5 digest state (RFC 1321).
#include "core/Digest.h"

namespace Orvanel {

struct MD5 : BlockDigest<MD5, 4, false> {
    MD5() { init(); }
    void init();
    static void transform(uint32_t *state, const uint8_t *data, size_t blocks);
};

}  // namespace Orvanel

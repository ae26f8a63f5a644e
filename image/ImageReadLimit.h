#pragma once
// The one rule every image reader follows before it allocates: the decoded
// block must stay within one process-wide limit and within what the bytes
// left in the file can give. A hostile header then costs no more memory
// than the file could justify.
#include <cstdint>

namespace Orvanel {

class ImageReadLimit {
public:
    static constexpr int64_t DEFAULT_DECODED_SIZE = int64_t(16) << 30;

    // Largest decoded block a reader may allocate.
    static int64_t getDecodedSize();
    // Test seam: fuzz targets lower the limit to what their engine allows.
    static void setDecodedSize(int64_t size);

    // Whether a block of `size` bytes (-1: not computable) may be allocated
    // when the bytes left can give at most `capacity` bytes.
    static bool allows(int64_t size, int64_t capacity);
    // What `bytes` stored bytes can give at most when each packed byte
    // decodes to at most `ratio` bytes, plus `extra`; saturating.
    static int64_t capacity(int64_t bytes, int64_t ratio, int64_t extra = 0);
};

}  // namespace Orvanel

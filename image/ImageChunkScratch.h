#pragma once
// The texture file's chunk buffer: one per thread, shared by the writer and
// the reader, grown to the largest chunk seen and kept between calls, so a
// file of many levels costs one allocation. Freed when its thread ends.
#include <cstddef>

namespace Orvanel {

class ImageChunkScratch {
public:
    // At least `size` bytes, or null when they can't be allocated (the
    // allocator has said so; the old buffer stays).
    static unsigned char *reserve(size_t size);
    // Current capacity of this thread's buffer.
    static size_t getCapacity();
};

}  // namespace Orvanel

#pragma once
// How a DDS pixel block moves between memory and the stream: formats 4..11
// as 16-bit and 12..15 as 32-bit elements in the stream's byte order, legacy
// RGB8 and RGBA8 with red and blue exchanged, the rest as bytes.
#include <cstddef>

namespace Orvanel {

class Stream;

namespace DDSElements {

// After one raw read of the block: elements in the stream's order become
// the host's.
void toNative(const Stream &stream, unsigned char *data, size_t size, int format);
// Writes the block; a conversion goes through scratch of at most 12 MB
// (RGB8) or 16 MB, never a copy of the whole image. False when the scratch
// can't be had or the stream failed.
bool write(Stream &stream, const unsigned char *data, size_t size, int format, bool blue_first);

}  // namespace DDSElements

}  // namespace Orvanel

// Hostile compressed blobs: the first byte picks zlib or LZ4, the rest is the
// stored form (raw size, packed size, packed bytes). Decompression must fail
// cleanly on any header or payload, never over-allocate or overrun.
#include "core/Blob.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    Orvanel::Blob source;
    source.write(data + 1, 1, size - 1);
    source.seekSet(0);
    Orvanel::Blob target;
    if (data[0] & 1)
        target.decompressLz4(&source);
    else
        target.decompress(&source);
    return 0;
}

#pragma once
// Buffered reading of an open File for the run-length decoders, which take
// their packets a byte at a time: one stdio call per 64 KiB instead of one
// per byte. The File's position runs ahead of what has been taken.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Orvanel {
class File;
}

class ImageFileBytes {
public:
    explicit ImageFileBytes(Orvanel::File &file);

    // The next byte 0..255, or -1 when the file has ended.
    int next() { return position < end ? buffer[position++] : refill(); }
    // Takes `count` bytes into `dst` (nullptr: drops them); false when the
    // file ends first.
    bool read(uint8_t *dst, size_t count);

private:
    static constexpr size_t SIZE = 65536;
    bool fill();
    int refill();

    Orvanel::File &file;
    std::unique_ptr<uint8_t[]> buffer;
    size_t position = 0;
    size_t end = 0;
};

/*
 * Hands out a file's bytes from a refillable buffer, where position to end marks what is still
 * unread.
 */
#include "image/files/ImageFileBytes.h"

#include <algorithm>
#include <cstring>

#include "core/File.h"

ImageFileBytes::ImageFileBytes(Orvanel::File &file) : file(file), buffer(new uint8_t[SIZE]) {}

bool ImageFileBytes::fill() {
    position = 0;
    end = file.read(buffer.get(), 1, SIZE);
    return end > 0;
}

int ImageFileBytes::refill() {
    return fill() ? buffer[position++] : -1;
}

bool ImageFileBytes::read(uint8_t *dst, size_t count) {
    while (count > 0) {
        // Refills only an empty buffer. A failed read keeps the bytes already copied and does not
        // rewind.
        if (position == end && !fill()) return false;
        size_t take = std::min(count, end - position);
        if (dst) {
            memcpy(dst, buffer.get() + position, take);
            dst += take;
        }
        position += take;
        count -= take;
    }
    return true;
}

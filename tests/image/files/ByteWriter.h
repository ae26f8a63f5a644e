#pragma once
// Hand-made fixture bytes for the image file tests: big-endian fields and
// text appended to one growing byte vector.
#include <cstdint>
#include <string>
#include <vector>

struct ByteWriter {
    std::vector<uint8_t> bytes;

    ByteWriter &u8(unsigned v) {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    ByteWriter &u16(unsigned v) { return u8(v >> 8).u8(v); }
    ByteWriter &u32(uint32_t v) { return u16(v >> 16).u16(v & 0xffff); }
    ByteWriter &text(const std::string &s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteWriter &raw(const std::vector<uint8_t> &b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    ByteWriter &fill(size_t count, uint8_t v = 0) {
        bytes.insert(bytes.end(), count, v);
        return *this;
    }
};

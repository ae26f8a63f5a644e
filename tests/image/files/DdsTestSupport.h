#pragma once
// DDS files as the tests build them: the 32 header values by name, an
// optional DX10 header and the payload, written little-endian.
#include "ImageFileTestSupport.h"
#include "image/files/ImageLoaderDDS.h"

inline uint32_t fourCC(const char *text) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

struct DdsFile {
    ImageLoaderDDS::Header header{};
    ImageLoaderDDS::HeaderDX10 dx10{};
    bool hasDx10 = false;
    Bytes payload;

    // A 2D legacy file of width x height with the given pixel format block.
    static DdsFile legacy(uint32_t width, uint32_t height, uint32_t bits, uint32_t r, uint32_t g, uint32_t b,
                          uint32_t a, const Bytes &payload) {
        DdsFile f;
        f.header.magic = 0x20534444;
        f.header.size = 124;
        f.header.flags = 0x1007;
        f.header.width = width;
        f.header.height = height;
        f.header.pf_size = 32;
        f.header.pf_flags = 0x40;
        f.header.bit_count = bits;
        f.header.masks[0] = r, f.header.masks[1] = g, f.header.masks[2] = b, f.header.masks[3] = a;
        f.header.caps = 0x1000;
        f.payload = payload;
        return f;
    }
    static DdsFile withFourCC(uint32_t width, uint32_t height, uint32_t code, const Bytes &payload) {
        DdsFile f = legacy(width, height, 0, 0, 0, 0, 0, payload);
        f.header.pf_flags = 0x4;
        f.header.fourcc = code;
        return f;
    }
    static DdsFile withDXGI(uint32_t width, uint32_t height, uint32_t dxgi, uint32_t layers, const Bytes &payload) {
        DdsFile f = withFourCC(width, height, fourCC("DX10"), payload);
        f.hasDx10 = true;
        f.dx10 = {dxgi, 3, 0, layers, 0};
        return f;
    }
    DdsFile &mipmaps(uint32_t count) {
        header.flags |= 0x20000;
        header.mipmaps = count;
        return *this;
    }

    Bytes bytes() const {
        Bytes out;
        auto put = [&](uint32_t v) {
            for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
        };
        const uint32_t *values = &header.magic;
        for (size_t i = 0; i < sizeof(header) / 4; i++) put(values[i]);
        const uint32_t *fields = &dx10.dxgi_format;
        for (size_t i = 0; hasDx10 && i < sizeof(dx10) / 4; i++) put(fields[i]);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }
};

// Header value i (0 the magic) of a written file.
inline uint32_t headerValue(const Bytes &file, size_t index) {
    uint32_t v = 0;
    memcpy(&v, file.data() + index * 4, 4);
    return v;
}

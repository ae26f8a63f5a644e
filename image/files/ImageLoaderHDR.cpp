// The header is text lines up to the resolution line; pixels are RGBE
// quadruples with a shared exponent, flat or one run-length scanline per row
// with each component coded on its own.
#include "image/files/ImageLoaderHDR.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/File.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/files/ImageFileBytes.h"
#include "image/files/ImageFileCheck.h"

using Orvanel::File;
using Orvanel::ImageFileCheck;
using Orvanel::Log;

namespace {

constexpr char HDR_MAGIC[] = "#?RADIANCE";
constexpr char FORMAT[] = "FORMAT=32-bit_rle_rgbe";
constexpr int LINE_SIZE = 1024;
// Run-length scanlines exist only for widths that fit their 15-bit field
// and are worth coding.
constexpr int RLE_MIN_WIDTH = 8;
constexpr int RLE_MAX_WIDTH = 32767;

// The shared exponent scales all three mantissas: 2^(E - 136) in double,
// rounded to float, then one float product each. The 256 scales are made
// once.
struct Scales {
    float value[256];
    Scales() {
        for (int e = 0; e < 256; e++) value[e] = static_cast<float>(ldexp(1.0, e - 136));
    }
};

const Scales SCALES;

void convert(const uint8_t *rgbe, float *rgb) {
    float f = SCALES.value[rgbe[3]];
    rgb[0] = float(rgbe[0]) * f;
    rgb[1] = float(rgbe[1]) * f;
    rgb[2] = float(rgbe[2]) * f;
}

void convertRun(const uint8_t *rgbe, float *rgb, int64_t pixels) {
    for (int64_t i = 0; i < pixels; i++) convert(rgbe + i * 4, rgb + i * 3);
}

// Flat pixels from the current position on; the first may be given.
bool readFlat(ImageFileBytes &in, float *rgb, int64_t pixels) {
    uint8_t chunk[4096];
    while (pixels > 0) {
        int64_t count = std::min<int64_t>(pixels, sizeof(chunk) / 4);
        if (!in.read(chunk, size_t(count * 4))) return false;
        convertRun(chunk, rgb, count);
        rgb += count * 3;
        pixels -= count;
    }
    return true;
}

// One component of a run-length scanline into every fourth byte of the
// row: c > 128 repeats the next byte c - 128 times, 1..128 takes c literals,
// 0 ends the component early. Values past the width are read and dropped.
bool readComponent(ImageFileBytes &in, uint8_t *row, int width) {
    int done = 0;
    while (done < width) {
        int c = in.next();
        if (c < 0) return false;
        if (c == 0) break;
        if (c > 128) {
            int value = in.next();
            if (value < 0) return false;
            int end = std::min(width, done + c - 128);
            for (; done < end; done++) row[done * 4] = uint8_t(value);
        } else {
            for (int i = 0; i < c; i++) {
                int value = in.next();
                if (value < 0) return false;
                if (done < width) row[done++ * 4] = uint8_t(value);
            }
        }
    }
    return true;
}

void unexpectedEnd(const char *name) {
    Log::error("ImageLoaderHDR::load(): unexpected end of \"%s\" file\n", name);
}

}  // namespace

int ImageLoaderHDR::load(File &file, Image &image, const char *name) {
    if (!file.open(name, "rb")) {
        Log::error("ImageLoaderHDR::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    int result = read_pixels(file, image, name);
    file.close();
    return result;
}

// Everything of load between opening and closing the file.
int ImageLoaderHDR::read_pixels(File &file, Image &image, const char *name) {
    char magic[sizeof(HDR_MAGIC) - 1];
    if (file.read(magic, 1, sizeof(magic)) != sizeof(magic) || memcmp(magic, HDR_MAGIC, sizeof(magic)) != 0) {
        Log::error("ImageLoaderHDR::load(): wrong header in \"%s\" file\n", name);
        return 0;
    }
    bool formatSeen = false;
    int width = 0;
    int height = 0;
    while (true) {
        char line[LINE_SIZE + 1];
        file.readLine(line, sizeof(line));
        if (strncmp(line, FORMAT, sizeof(FORMAT) - 1) == 0) {
            formatSeen = true;
        } else if (strncmp(line, "-Y", 2) == 0 && sscanf(line, "-Y %d +X %d", &height, &width) == 2) {
            if (formatSeen) break;
            Log::error("ImageLoaderHDR::load(): wrong format in \"%s\" file\n", name);
            return 0;
        }
        if (file.eof()) {
            Log::error("ImageLoaderHDR::load(): wrong format in \"%s\" file\n", name);
            return 0;
        }
    }
    int64_t capacity = ImageFileCheck::fileCapacity(file.getSize());
    if (!ImageFileCheck::size("ImageLoaderHDR::load()", width, height, 1, Image::IMAGE_FORMAT_RGB32F, capacity, name))
        return 0;
    if (!image.create2D(width, height, Image::IMAGE_FORMAT_RGB32F, 1, 0, 1)) return 0;

    auto *pixels = reinterpret_cast<float *>(image.getMipData(0));
    ImageFileBytes in(file);
    bool complete = true;
    if (width < RLE_MIN_WIDTH || width > RLE_MAX_WIDTH) {
        complete = readFlat(in, pixels, int64_t(width) * height);
    } else {
        std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(width) * 4]());
        for (int y = 0; complete && y < height; y++) {
            float *out = pixels + int64_t(y) * width * 3;
            uint8_t head[4];
            if (!in.read(head, 4)) {
                complete = false;
                break;
            }
            if (head[0] != 2 || head[1] != 2 || head[2] >= 0x80) {
                // A flat file: this quadruple is its pixel, the rest follow.
                convert(head, out);
                complete = readFlat(in, out + 3, int64_t(height - y) * width - 1);
                break;
            }
            if (((head[2] << 8) | head[3]) != width) {
                Log::error("ImageLoaderHDR::load(): wrong scanline width in \"%s\" file\n", name);
                ImageFileCheck::dropPixels(image);
                return 0;
            }
            for (int component = 0; complete && component < 4; component++)
                complete = readComponent(in, row.get() + component, width);
            if (complete) convertRun(row.get(), out, width);
        }
    }
    if (!complete) {
        unexpectedEnd(name);
        ImageFileCheck::dropPixels(image);
        return 0;
    }
    return 1;
}

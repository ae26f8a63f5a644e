// The converter pipeline under hostile parameters: the input is a small
// image shape (type, format, width, height, depth or layers, mip count), the
// range mode and ranges (which the file does not hold), then
// a parameter file's text up to a NUL byte, then the image's bytes. The text
// goes through the JSON parser and the converter's loader, and runCpu runs
// with what it stored. None may crash, hang, index a table out of range, or
// read or write outside a block.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "documents/Json.h"
#include "fuzz/support/ImageShapeFuzz.h"
#include "image/Image.h"
#include "image/ImageConverter.h"

namespace {

constexpr size_t HEADER = 7;
constexpr int MAX_SIZE = 24;
// The loader stores sizes as read; a run may legitimately build any size up
// to 16384 x 16384. The fuzzer keeps targets small so that it explores the
// steps instead of allocating gigabytes.
constexpr int MAX_TARGET = 64;
constexpr int MAX_TARGET_DEPTH = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < HEADER) return 0;
    const char *text = reinterpret_cast<const char *>(data + HEADER);
    const size_t rest = size - HEADER;
    const size_t textLength = strnlen(text, rest);
    const std::string json(text, textLength);
    const uint8_t *pixels = data + HEADER + std::min(rest, textLength + 1);
    const size_t count = size - static_cast<size_t>(pixels - data);

    Image image;
    ImageShapeFuzz::create(image, data[0] % Image::NUM_IMAGE_TYPES, data[1] % Image::NUM_IMAGE_FORMATS,
                           1 + data[2] % MAX_SIZE, 1 + data[3] % MAX_SIZE, 1 + data[4] % 4, 1 + data[5] % 6);
    if (!image.data) return 0;
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = count ? pixels[i % count] : 0;

    Orvanel::Json root;
    if (!root.parse(json.c_str())) return 0;
    ImageConverter converter;
    converter.loadTree(root);
    // Ranges from one byte: reversed, empty (x == y) and NaN ones among them.
    const uint8_t r = data[6];
    converter.range_mode = r % 5;
    converter.mipmaps_sharp_only_lightness = r & 8;
    const double ends[] = {0.0, 1.0, 0.25, -2.0, 1e300, __builtin_nan("")};
    for (int c = 0; c < 4; c++) {
        Orvanel::Math::dvec4 range;
        for (int k = 0; k < 4; k++) range[k] = ends[(r / 5 + c * 3 + k) % 6];
        converter.setRange(c, range);
    }
    if (converter.resolution_mode != ImageConverter::IMAGE_CONVERTER_RESOLUTION_MODE_AUTO &&
        converter.resolution_mode != ImageConverter::IMAGE_CONVERTER_RESOLUTION_MODE_ORIGINAL) {
        converter.width = std::min(converter.width, MAX_TARGET);
        converter.height = std::min(converter.height, MAX_TARGET);
    }
    converter.depth = std::min(converter.depth, MAX_TARGET_DEPTH);
    converter.runCpu(image);
    return 0;
}

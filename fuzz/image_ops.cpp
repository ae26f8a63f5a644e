// Image format operations on any shape and bytes: the input builds a small
// image (type, format, size, mip count, then its bytes) and picks a sequence
// of conversions, packings, block codings, resizes and mip strip changes.
// None may crash, hang, read or write outside a block.
#include <cstdint>
#include <cstring>

#include "image/Image.h"

namespace {

constexpr size_t HEADER = 7;
constexpr size_t OPERATION = 3;
constexpr int MAX_SIZE = 24;
constexpr int MAX_RESIZE = 40;

struct Input {
    const uint8_t *data;
    size_t size;
    uint8_t at(size_t i) const { return i < size ? data[i] : 0; }
};

void create(Image &image, int type, int format, int width, int height, int extent, int mipmaps) {
    switch (type) {
        case Image::IMAGE_3D: image.create3D(width, height, extent, format, mipmaps, 0); break;
        case Image::IMAGE_CUBE: image.createCube(width, height, format, mipmaps, 0); break;
        case Image::IMAGE_2D_ARRAY: image.create2DArray(width, height, extent, format, mipmaps, 0); break;
        case Image::IMAGE_CUBE_ARRAY: image.createCubeArray(width, height, extent, format, mipmaps, 0); break;
        default: image.create2D(width, height, format, mipmaps, 0); break;
    }
}

// The block takes the pixel bytes in a cycle (zeros when there are none).
void fillBlock(Image &image, const uint8_t *bytes, size_t count) {
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = count ? bytes[i % count] : 0;
}

int formatArgument(uint8_t value) {
    return value % (Image::NUM_IMAGE_FORMATS + 1) - 1;  // -1 for the automatic choice
}

void run(Image &image, uint8_t operation, uint8_t a, uint8_t b, const uint8_t *bytes, size_t count) {
    switch (operation % 9) {
        case 0: image.convertToFormat(a % Image::NUM_IMAGE_FORMATS); break;
        case 1: image.combine(formatArgument(a)); break;
        case 2: image.decombine(); break;
        case 3: image.compress(formatArgument(a)); break;
        case 4: image.decompress(); break;
        case 5: image.resize(a % MAX_RESIZE - 1, b % MAX_RESIZE - 1, b / MAX_RESIZE); break;
        case 6: {
            Image source;
            create(source, b % 2 ? Image::IMAGE_CUBE : Image::IMAGE_2D, a % Image::NUM_IMAGE_FORMATS,
                   1 + b % MAX_RESIZE, 1 + a / 8 % 16, 1, 1);
            if (source.data && a & 1) fillBlock(source, bytes, count);
            if (a & 2) source.clearData(), ::operator delete(source.data), source.data = nullptr;
            image.resizeFrom(source, b % 5);
            break;
        }
        case 7: image.combineMipmaps(); break;
        default: image.decombineMipmaps(); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input input = {data, size};
    Image image;
    create(image, input.at(0) % Image::NUM_IMAGE_TYPES, input.at(1) % Image::NUM_IMAGE_FORMATS,
           1 + input.at(2) % MAX_SIZE, 1 + input.at(3) % MAX_SIZE, 1 + input.at(4) % 3, 1 + input.at(5) % 6);
    const size_t operations = input.at(6) % 8;
    const size_t pixelsAt = HEADER + operations * OPERATION;
    const uint8_t *bytes = size > pixelsAt ? data + pixelsAt : nullptr;
    const size_t count = size > pixelsAt ? size - pixelsAt : 0;
    if (image.data) fillBlock(image, bytes, count);
    for (size_t i = 0; i < operations; i++) {
        const size_t at = HEADER + i * OPERATION;
        run(image, input.at(at), input.at(at + 1), input.at(at + 2), bytes, count);
    }
    return 0;
}

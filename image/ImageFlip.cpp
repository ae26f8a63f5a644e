// The mirrors: Image::flipX and Image::flipY of 2D images and 2D arrays
// (every level of every layer), the cube-map mirrors flipCubemapX/Y/Z, and
// the movers flip_x, flip_y and flip_xy that work in place on one level,
// once per element type.
#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "image/Image.h"
#include "image/ImagePlainDetour.h"

using Orvanel::Log;

namespace {

// Pixel i of each row swaps with pixel w - 1 - i.
template <class T>
void mirrorRows(T *pixels, int64_t w, int64_t h, int64_t C) {
    if (h <= 0 || w <= 1) return;
    for (int64_t y = 0; y < h; y++) {
        T *row = pixels + y * w * C;
        for (int64_t i = 0; i < w / 2; i++) std::swap_ranges(row + i * C, row + (i + 1) * C, row + (w - 1 - i) * C);
    }
}

// Row i swaps with row h - 1 - i.
template <class T>
void mirrorColumns(T *pixels, int64_t w, int64_t h, int64_t C) {
    const int64_t stride = w * C;
    for (int64_t i = 0; i < h / 2; i++)
        std::swap_ranges(pixels + i * stride, pixels + (i + 1) * stride, pixels + (h - 1 - i) * stride);
}

// The mirror of one level in the element type of the image's class.
void mirrorLevel(int format, unsigned char *level, int w, int h, int pixelSize, bool inX) {
    const int element = Orvanel::plainElementSize(format);
    const int C = pixelSize / element;
    switch (element) {
        case 1:
            inX ? Image::flip_x(level, w, h, C) : Image::flip_y(level, w, h, C);
            break;
        case 2:
            inX ? Image::flip_x(reinterpret_cast<uint16_t *>(level), w, h, C)
                : Image::flip_y(reinterpret_cast<uint16_t *>(level), w, h, C);
            break;
        default: Image::flip_xy(reinterpret_cast<float *>(level), w, h, C, inX, !inX); break;
    }
}

int flip(Image &image, bool inX) {
    const char *name = inX ? "flipX" : "flipY";
    if (!image.isLoaded()) {
        Log::error("Image::%s(): image is not loaded\n", name);
        return 0;
    }
    if (!image.is2DType()) {
        Log::error("Image::%s(): can't flip %s image\n", name, image.getTypeName());
        return 0;
    }
    return Orvanel::runOnPlainFormat(image, [&]() {
        for (int layer = 0; layer < image.layers; layer++)
            for (int mip = 0; mip < image.mipmaps; mip++)
                mirrorLevel(image.format, image.getLayerMipData(layer, mip), image.getWidth(mip), image.getHeight(mip),
                            image.getPixelSize(), inX);
        return 1;
    });
}

// Per axis: which mirror each face pair gets (true: in x) and which face
// chains are exchanged afterwards. With the direction mapping of the cube
// reads, a direction then reads what its mirror across the axis read before.
struct CubeMirror {
    const char *name;
    bool inX[3];  // faces 0/1, 2/3, 4/5
    bool exchange[3];
};

constexpr CubeMirror cubeMirrors[3] = {
    {"flipCubemapX", {true, true, true}, {true, false, false}},
    {"flipCubemapY", {false, true, false}, {true, true, true}},
    {"flipCubemapZ", {false, false, false}, {false, true, false}},
};

int flipCube(Image &image, const CubeMirror &mirror) {
    if (!image.isLoaded()) {
        Log::error("Image::%s(): image is not loaded\n", mirror.name);
        return 0;
    }
    if (image.type != Image::IMAGE_CUBE) {
        Log::error("Image::%s(): can't flip %s image\n", mirror.name, image.getTypeName());
        return 0;
    }
    return Orvanel::runOnPlainFormat(image, [&]() {
        for (int face = 0; face < 6; face++)
            for (int mip = 0; mip < image.mipmaps; mip++)
                mirrorLevel(image.format, image.getFaceMipData(face, mip), image.getWidth(mip), image.getHeight(mip),
                            image.getPixelSize(), mirror.inX[face / 2]);
        const int64_t chain = image.getSize() / 6;
        for (int pair = 0; pair < 3; pair++) {
            unsigned char *first = image.data + 2 * pair * chain;
            if (mirror.exchange[pair]) std::swap_ranges(first, first + chain, first + chain);
        }
        return 1;
    });
}

}  // namespace

int Image::flipCubemapX() {
    return flipCube(*this, cubeMirrors[0]);
}

int Image::flipCubemapY() {
    return flipCube(*this, cubeMirrors[1]);
}

int Image::flipCubemapZ() {
    return flipCube(*this, cubeMirrors[2]);
}

int Image::flipX() {
    return flip(*this, true);
}

int Image::flipY() {
    return flip(*this, false);
}

void Image::flip_x(uint8_t *pixels, int w, int h, int C) {
    mirrorRows(pixels, w, h, C);
}
void Image::flip_x(uint16_t *pixels, int w, int h, int C) {
    mirrorRows(pixels, w, h, C);
}
void Image::flip_x(float *pixels, int w, int h, int C) {
    mirrorRows(pixels, w, h, C);
}
void Image::flip_y(uint8_t *pixels, int w, int h, int C) {
    mirrorColumns(pixels, w, h, C);
}
void Image::flip_y(uint16_t *pixels, int w, int h, int C) {
    mirrorColumns(pixels, w, h, C);
}
void Image::flip_y(float *pixels, int w, int h, int C) {
    mirrorColumns(pixels, w, h, C);
}

void Image::flip_xy(float *pixels, int w, int h, int C, int x, int y) {
    if (x) mirrorRows(pixels, w, h, C);
    if (y) mirrorColumns(pixels, w, h, C);
}

// Image::convertToType: slices, layers and faces stacked or split, cube
// faces laid out as a horizontal cross or read back from either cross, and
// an equirectangular panorama projected onto the six faces of a cube.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Log.h"
#include "image/CubeFaces.h"
#include "image/Image.h"
#include "image/ImageReadLimit.h"

using Orvanel::Log;

namespace {

// Cell (column, row) of each face in the horizontal and the vertical cross.
constexpr int horizontalCells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
constexpr int verticalCells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}};

// Copies a w x h face between a face buffer and its cell of a cross whose
// rows are `cross_row` bytes; `to_cross` picks the direction. `turned`
// (the -Z cell of a vertical cross) reverses rows and pixels.
void copyCell(unsigned char *face, unsigned char *cross, int64_t cross_row, int64_t w, int64_t h, int64_t pixel,
              bool to_cross, bool turned) {
    for (int64_t y = 0; y < h; y++) {
        unsigned char *face_row = face + y * w * pixel;
        unsigned char *cell_row = cross + (turned ? h - 1 - y : y) * cross_row;
        if (!turned) {
            if (to_cross) memcpy(cell_row, face_row, size_t(w * pixel));
            else memcpy(face_row, cell_row, size_t(w * pixel));
            continue;
        }
        for (int64_t x = 0; x < w; x++) {
            unsigned char *f = face_row + x * pixel, *c = cell_row + (w - 1 - x) * pixel;
            if (to_cross) memcpy(c, f, size_t(pixel));
            else memcpy(f, c, size_t(pixel));
        }
    }
}

// The smallest power of two at least H / 3 (at least 1), halved above 4.
int panoramaFaceSize(int height) {
    int64_t a = 1;
    while (a < height / 3) a *= 2;
    return int(a > 4 ? a / 2 : a);
}

}  // namespace

// The result's shape and pixels are built in a separate image; only then
// does this image take them, so every refusal leaves it as it was.
static void adopt(Image &image, Image &result) {
    image.type = result.type;
    image.width = result.width;
    image.height = result.height;
    image.depth = result.depth;
    image.mipmaps = result.mipmaps;
    image.layers = result.layers;
    image.faces = result.faces;
    std::swap(image.data, result.data);
}

int Image::convertToType(int new_type) {
    if (new_type < 0 || new_type >= NUM_IMAGE_TYPES) return 0;
    if (new_type == type) return 1;
    if (!isLoaded()) {
        Log::error("Image::convertToType(): image is not loaded\n");
        return 0;
    }
    // The plain format stays, whatever follows. A block image that can't be
    // decoded may still be relabelled, but never moved pixel by pixel.
    decombine();
    decompress();
    const bool blocks = isCompressedFormat();
    auto cannot = [&]() {
        Log::error("Image::convertToType(): can't convert %s to %s\n", getTypeName(type), getTypeName(new_type));
        return 0;
    };
    const int64_t pixel = getPixelSize();
    Image result;
    switch (type * NUM_IMAGE_TYPES + new_type) {
        case IMAGE_2D * NUM_IMAGE_TYPES + IMAGE_3D:
        case IMAGE_2D * NUM_IMAGE_TYPES + IMAGE_2D_ARRAY: {
            const bool volume = new_type == IMAGE_3D;
            if (height % width != 0) {
                Log::error(volume ? "Image::convertToType(): can't convert %dx%d 2D image to 3D\n"
                                  : "Image::convertToType(): can't convert %dx%d 2D image to 2D Array\n",
                           width, height);
                return 0;
            }
            if (blocks) return 0;
            const int count = height / width;
            if (!(volume ? result.create3D(width, width, count, format, 1, 0)
                         : result.create2DArray(width, width, count, format, 1, 0)))
                return 0;
            memcpy(result.data, data, size_t(result.getSize()));
            break;
        }
        case IMAGE_3D * NUM_IMAGE_TYPES + IMAGE_2D:
        case IMAGE_3D * NUM_IMAGE_TYPES + IMAGE_2D_ARRAY:
            if (blocks) return 0;
            if (!(new_type == IMAGE_2D ? result.create2D(width, height * depth, format, 1, 0)
                                       : result.create2DArray(width, height, depth, format, 1, 0)))
                return 0;
            memcpy(result.data, data, size_t(result.getSize()));
            break;
        case IMAGE_2D_ARRAY * NUM_IMAGE_TYPES + IMAGE_2D: {
            if (blocks || !result.create2D(width, height * layers, format, 1, 0)) return 0;
            const int64_t level = getSize(0);
            for (int l = 0; l < layers; l++) memcpy(result.data + l * level, getLayerMipData(l, 0), size_t(level));
            break;
        }
        case IMAGE_CUBE * NUM_IMAGE_TYPES + IMAGE_2D:
        case IMAGE_CUBE_ARRAY * NUM_IMAGE_TYPES + IMAGE_2D: {
            if (blocks || !result.create2D(width * 4, height * 3 * layers, format, 1, 1)) return 0;
            const int64_t row = int64_t(width) * 4 * pixel;
            for (int l = 0; l < layers; l++) {
                for (int f = 0; f < 6; f++) {
                    unsigned char *cell = result.data + (int64_t(3 * l + horizontalCells[f][1]) * height) * row +
                                          int64_t(horizontalCells[f][0]) * width * pixel;
                    copyCell(getFaceMipData(f, l, 0), cell, row, width, height, pixel, true, false);
                }
            }
            break;
        }
        case IMAGE_2D * NUM_IMAGE_TYPES + IMAGE_CUBE:
            if (blocks) return 0;
            if (!crossOrPanoramaToCube(result)) return 0;
            break;
        case IMAGE_CUBE * NUM_IMAGE_TYPES + IMAGE_2D_ARRAY:
            layers = 6, faces = 1, type = new_type;
            return 1;
        case IMAGE_CUBE * NUM_IMAGE_TYPES + IMAGE_CUBE_ARRAY:
            type = new_type;
            return 1;
        case IMAGE_2D_ARRAY * NUM_IMAGE_TYPES + IMAGE_CUBE:
        case IMAGE_2D_ARRAY * NUM_IMAGE_TYPES + IMAGE_CUBE_ARRAY: {
            const bool single = new_type == IMAGE_CUBE;
            if (width != height || (single ? layers != 6 : layers % 6 != 0)) {
                Log::error(single ? "Image::convertToType(): can't convert %dx%dx%d 2D Array image to Cube\n"
                                  : "Image::convertToType(): can't convert %dx%dx%d 2D Array image to Cube Array\n",
                           width, height, layers);
                return 0;
            }
            faces = 6, layers /= 6, type = new_type;
            return 1;
        }
        case IMAGE_CUBE_ARRAY * NUM_IMAGE_TYPES + IMAGE_2D_ARRAY:
            layers *= 6, faces = 1, type = new_type;
            return 1;
        case IMAGE_CUBE_ARRAY * NUM_IMAGE_TYPES + IMAGE_CUBE:
            if (layers != 1) {
                Log::error("Image::convertToType(): can't convert %dx%dx%d Cube Array image to Cube\n", width, height,
                           layers);
                return 0;
            }
            type = new_type;
            return 1;
        default:
            return cannot();
    }
    adopt(*this, result);
    return 1;
}

// 2D to cube: a horizontal cross, else a vertical one, else a panorama.
// `result` receives the cube; 0 after a message, this image unchanged.
int Image::crossOrPanoramaToCube(Image &result) const {
    const int64_t pixel = getPixelSize();
    const int W = width, H = height;
    const bool horizontal = W / 4 == H / 3, vertical = !horizontal && W / 3 == H / 4;
    if (horizontal || vertical) {
        const int w = horizontal ? W / 4 : W / 3, h = horizontal ? H / 3 : H / 4;
        // Cells of no pixel would make a cube without faces.
        if (w == 0 || h == 0) {
            Log::error("Image::convertToType(): can't convert %dx%d 2D image to Cube\n", W, H);
            return 0;
        }
        if (!result.createCube(w, h, format, 1, 1)) return 0;
        const int64_t row = int64_t(W) * pixel;
        for (int f = 0; f < 6; f++) {
            const int(&cell)[2] = horizontal ? horizontalCells[f] : verticalCells[f];
            const unsigned char *at = data + int64_t(cell[1]) * h * row + int64_t(cell[0]) * w * pixel;
            copyCell(result.getFaceMipData(f, 0), const_cast<unsigned char *>(at), row, w, h, pixel, false,
                     vertical && f == 5);
        }
        return 1;
    }
    const int a = panoramaFaceSize(H);
    const int64_t size = int64_t(a) * a * 6 * pixel;
    // The faces follow the panorama's height, not its byte count: bound them.
    if (!Orvanel::ImageReadLimit::allows(size, size) || !result.createCube(a, a, format, 1, 1)) {
        Log::error("Image::convertToType(): can't convert %dx%d 2D image to Cube\n", W, H);
        return 0;
    }
    const float step = 1.0f / float(a);
    for (int k = 0; k < 6; k++) {
        const float *m = Orvanel::cubeFaceTransforms[k].m;
        for (int i = 0; i < a; i++) {
            const float v = float(2 * i + 1) * step - 1.0f;
            for (int j = 0; j < a; j++) {
                const float u = float(2 * j + 1) * step - 1.0f;
                // d = face transform x (u, v, -1).
                float d[3];
                for (int r = 0; r < 3; r++) d[r] = m[r] * u + m[4 + r] * v + m[8 + r] * -1.0f;
                const float length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                const float scale = length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2);
                for (float &c : d) c *= scale;
                const float U = std::atan2(d[0], d[1]) * 0.15915494f + 0.5f;
                const float V = std::acos(d[2] < -1.0f ? -1.0f : d[2] > 1.0f ? 1.0f : d[2]) * 0.31830987f;
                result.setCubePixel(j, i, k, 0, get2DPixel(U, V));
            }
        }
    }
    return 1;
}

// Image::rotate: quarter turns of 2D images and axis cycles of cube maps,
// with the movers rotate_cw, rotate_ccw, rotate_cube_cw and rotate_cube_ccw.
#include <cstring>

#include "core/Log.h"
#include "image/Image.h"
#include "image/ImagePlainDetour.h"

using Orvanel::Log;

namespace {

// How a destination pixel finds its source: a quarter turn either way, a
// half turn or a plain copy. dw x dh is the destination's size.
enum class Turn { CW, CCW, HALF, COPY };

// Tiles keep the reads of a turn inside the cache: one tile of destination
// rows reads one tile of source columns.
constexpr int64_t TILE = 32;

// Moves whole pixels of B bytes; B is a constant in the common cases so that
// the copy compiles to a plain load and store.
template <int B>
void turnPixels(unsigned char *dst, const unsigned char *src, int64_t dw, int64_t dh, int64_t bytes, Turn turn) {
    const int64_t size = B ? B : bytes;
    // Source width in pixels: a quarter turn exchanges the sides.
    const int64_t sw = turn == Turn::CW || turn == Turn::CCW ? dh : dw;
    for (int64_t ty = 0; ty < dh; ty += TILE) {
        for (int64_t tx = 0; tx < dw; tx += TILE) {
            for (int64_t y = ty; y < ty + TILE && y < dh; y++) {
                for (int64_t x = tx; x < tx + TILE && x < dw; x++) {
                    int64_t sx, sy;
                    switch (turn) {
                        case Turn::CW: sx = y, sy = dw - 1 - x; break;
                        case Turn::CCW: sx = dh - 1 - y, sy = x; break;
                        case Turn::HALF: sx = dw - 1 - x, sy = dh - 1 - y; break;
                        default: sx = x, sy = y; break;
                    }
                    memcpy(dst + (y * dw + x) * size, src + (sy * sw + sx) * size, B ? B : size);
                }
            }
        }
    }
}

void turnLevel(unsigned char *dst, const unsigned char *src, int64_t dw, int64_t dh, int64_t bytes, Turn turn) {
    if (turn == Turn::COPY) {
        memcpy(dst, src, static_cast<size_t>(dw * dh * bytes));
        return;
    }
    switch (bytes) {
        case 1: turnPixels<1>(dst, src, dw, dh, bytes, turn); break;
        case 2: turnPixels<2>(dst, src, dw, dh, bytes, turn); break;
        case 3: turnPixels<3>(dst, src, dw, dh, bytes, turn); break;
        case 4: turnPixels<4>(dst, src, dw, dh, bytes, turn); break;
        case 6: turnPixels<6>(dst, src, dw, dh, bytes, turn); break;
        case 8: turnPixels<8>(dst, src, dw, dh, bytes, turn); break;
        case 12: turnPixels<12>(dst, src, dw, dh, bytes, turn); break;
        case 16: turnPixels<16>(dst, src, dw, dh, bytes, turn); break;
        default: turnPixels<0>(dst, src, dw, dh, bytes, turn); break;
    }
}

template <class T>
void turnElements(T *dst, const T *src, int64_t dw, int64_t dh, int C, Turn turn) {
    turnLevel(reinterpret_cast<unsigned char *>(dst), reinterpret_cast<const unsigned char *>(src), dw, dh,
              int64_t(C) * int64_t(sizeof(T)), turn);
}

// One step of the cube's axis cycle: the new face, how it is made and from
// which old face. The ccw step carries +X to +Y, +Y to +Z and +Z to +X; the
// cw step is its inverse.
struct CubeStep {
    Turn turn;
    int from;
};

constexpr CubeStep cubeCCW[6] = {{Turn::CCW, 4}, {Turn::CW, 5}, {Turn::HALF, 0},
                                 {Turn::COPY, 1}, {Turn::CCW, 2}, {Turn::CCW, 3}};
constexpr CubeStep cubeCW[6] = {{Turn::HALF, 2}, {Turn::COPY, 3}, {Turn::CW, 4},
                                {Turn::CW, 5},   {Turn::CW, 0},   {Turn::CCW, 1}};

// Faces lie `to_stride` apart in the new block and `from_stride` apart in the
// old one, whose chains may still hold mip levels.
template <class T>
void turnCube(T *dst, const T *src, int w, int h, int64_t to_stride, int64_t from_stride, int C, bool clockwise) {
    const CubeStep *steps = clockwise ? cubeCW : cubeCCW;
    auto *to = reinterpret_cast<unsigned char *>(dst);
    const auto *from = reinterpret_cast<const unsigned char *>(src);
    for (int face = 0; face < 6; face++)
        turnLevel(to + face * to_stride, from + steps[face].from * from_stride, w, h, int64_t(C) * int64_t(sizeof(T)),
                  steps[face].turn);
}

// One step on the plain image: mips dropped, a new block, the level moved.
int rotateStep(Image &image, bool clockwise) {
    const int64_t oldSize = image.getSize();
    const int oldMipmaps = image.mipmaps;
    image.mipmaps = 1;
    const int64_t size = image.getSize();
    auto *block = static_cast<unsigned char *>(::operator new(static_cast<size_t>(size)));
    if (!block) {
        image.mipmaps = oldMipmaps;
        return 0;
    }
    const int pixelBytes = image.getPixelSize();
    if (image.type == Image::IMAGE_CUBE) {
        turnCube(block, image.data, image.getWidth(), image.getHeight(), size / 6, oldSize / 6, pixelBytes, clockwise);
    } else {
        const int w = image.getWidth(), h = image.getHeight();
        turnElements(block, image.data, h, w, pixelBytes, clockwise ? Turn::CW : Turn::CCW);
        image.width = h;
        image.height = w;
    }
    ::operator delete(image.data);
    image.data = block;
    return 1;
}

// The steps on the plain image; the type is checked here, after the detour.
int rotatePlain(Image &image, int turns) {
    if (turns == 0) return 1;
    int steps;
    if (image.type == Image::IMAGE_2D) {
        steps = turns % 4;
    } else if (image.type == Image::IMAGE_CUBE) {
        steps = turns % 3;
    } else {
        Log::error("Image::rotate(): can't rotate %s image\n", Image::getTypeName(image.type));
        return 0;
    }
    if (steps < 0) steps = -steps;
    for (int i = 0; i < steps; i++)
        if (!rotateStep(image, turns > 0)) return 0;
    return 1;
}

}  // namespace

int Image::rotate(int turns) {
    if (!isLoaded()) {
        Log::error("Image::rotate(): image is not loaded\n");
        return 0;
    }
    return Orvanel::runOnPlainFormat(*this, [&]() { return rotatePlain(*this, turns); });
}

void Image::rotate_cw(uint8_t *destination, const uint8_t *source, int source_height, int source_width, int C) {
    turnElements(destination, source, source_height, source_width, C, Turn::CW);
}
void Image::rotate_cw(uint16_t *destination, const uint16_t *source, int source_height, int source_width, int C) {
    turnElements(destination, source, source_height, source_width, C, Turn::CW);
}
void Image::rotate_cw(float *destination, const float *source, int source_height, int source_width, int C) {
    turnElements(destination, source, source_height, source_width, C, Turn::CW);
}
void Image::rotate_ccw(uint8_t *destination, const uint8_t *source, int width, int height, int C) {
    turnElements(destination, source, width, height, C, Turn::CCW);
}
void Image::rotate_ccw(uint16_t *destination, const uint16_t *source, int width, int height, int C) {
    turnElements(destination, source, width, height, C, Turn::CCW);
}
void Image::rotate_ccw(float *destination, const float *source, int width, int height, int C) {
    turnElements(destination, source, width, height, C, Turn::CCW);
}

void Image::rotate_cube_cw(uint8_t *destination, const uint8_t *source, int width, int height, int64_t face_size,
                           int C) {
    turnCube(destination, source, width, height, face_size, face_size, C, true);
}
void Image::rotate_cube_cw(uint16_t *destination, const uint16_t *source, int width, int height, int64_t face_size,
                           int C) {
    turnCube(destination, source, width, height, face_size, face_size, C, true);
}
void Image::rotate_cube_cw(float *destination, const float *source, int width, int height, int64_t face_size,
                           int C) {
    turnCube(destination, source, width, height, face_size, face_size, C, true);
}
void Image::rotate_cube_ccw(uint8_t *destination, const uint8_t *source, int width, int height, int64_t face_size,
                            int C) {
    turnCube(destination, source, width, height, face_size, face_size, C, false);
}
void Image::rotate_cube_ccw(uint16_t *destination, const uint16_t *source, int width, int height,
                            int64_t face_size, int C) {
    turnCube(destination, source, width, height, face_size, face_size, C, false);
}
void Image::rotate_cube_ccw(float *destination, const float *source, int width, int height, int64_t face_size,
                            int C) {
    turnCube(destination, source, width, height, face_size, face_size, C, false);
}

// The cube form of Image::blur: each face is blurred inside a 3 x 3 cross of
// itself and its neighbours, turned to meet it edge to edge, so the blur
// runs across the face borders. Only level 0 survives.
#include <cstring>

#include "core/Memory.h"
#include "image/CubeCross.h"
#include "image/Image.h"
#include "image/ImagePlainDetour.h"

using Orvanel::Memory;

namespace Orvanel {

// Rows top to bottom, cells left to right; the centre is the face itself.
// The corner cells feed the side columns' vertical pass and reach the
// centre only through the horizontal one.
const CubeCrossCell cubeCrossTable[6][9] = {
    {{2, 0}, {2, 1}, {2, 2}, {4, 0}, {0, 0}, {5, 0}, {3, 0}, {3, -1}, {3, -2}},
    {{2, -2}, {2, -1}, {2, 0}, {5, 0}, {1, 0}, {4, 0}, {3, 2}, {3, 1}, {3, 0}},
    {{5, 1}, {5, 2}, {5, -1}, {1, 1}, {2, 0}, {0, -1}, {4, 1}, {4, 0}, {4, -1}},
    {{4, -1}, {4, 0}, {4, 1}, {1, -1}, {3, 0}, {0, 1}, {5, -1}, {5, 2}, {5, 1}},
    {{2, -1}, {2, 0}, {2, 1}, {1, 0}, {4, 0}, {0, 0}, {3, 1}, {3, 0}, {3, -1}},
    {{2, 1}, {2, 2}, {2, -1}, {0, 0}, {5, 0}, {1, 0}, {3, -1}, {3, -2}, {3, 1}},
};

}  // namespace Orvanel

namespace {

// The three working buffers of one call, each element typed.
template <class T>
struct CrossBuffers {
    T *first, *second, *turn;
};

// Face f of `faces` (level-0 faces `chain` elements apart) blurred into out.
template <class T>
void blurFace(T *out, const T *faces, int64_t chain, int n, int C, int f, int r, float gamma,
              const CrossBuffers<T> &b) {
    const int64_t row = int64_t(n) * C, crossRow = 3 * row;
    Orvanel::fillCubeCross(b.first, faces, chain, n, C, f, b.turn);
    Image::box_blur_y(b.second, b.first, 3 * n, 3 * n, r, C, gamma);
    // Only the middle band is needed from the horizontal pass.
    const int64_t band = int64_t(n) * crossRow;
    Image::box_blur_x(b.first + band, b.second + band, 3 * n, n, r, C, gamma);
    for (int y = 0; y < n; y++) memcpy(out + y * row, b.first + band + y * crossRow + row, sizeof(T) * row);
}

template <class T>
void blurFaces(unsigned char *out, const unsigned char *faces, int64_t chainBytes, int n, int C, int r, float gamma,
               const CrossBuffers<unsigned char> &bytes) {
    const CrossBuffers<T> b = {reinterpret_cast<T *>(bytes.first), reinterpret_cast<T *>(bytes.second),
                               reinterpret_cast<T *>(bytes.turn)};
    const int64_t faceElements = int64_t(n) * n * C;
    for (int f = 0; f < 6; f++)
        blurFace(reinterpret_cast<T *>(out) + f * faceElements, reinterpret_cast<const T *>(faces),
                 chainBytes / int64_t(sizeof(T)), n, C, f, r, gamma, b);
}

}  // namespace

// Every buffer is had before anything changes: a failed allocation leaves
// the image as it was.
int Image::blur_cube(int radius, float gamma) {
    const int n = getWidth(0);
    const int64_t faceBytes = getSize(0), chainBytes = getSize() / 6;
    const int elementSize = Orvanel::plainElementSize(format);
    const int C = getPixelSize() / elementSize;
    CrossBuffers<unsigned char> b = {};
    b.first = static_cast<unsigned char *>(Memory::allocate(static_cast<uint64_t>(faceBytes) * 9));
    b.second = b.first ? static_cast<unsigned char *>(Memory::allocate(static_cast<uint64_t>(faceBytes) * 9)) : nullptr;
    b.turn = b.second ? static_cast<unsigned char *>(Memory::allocate(static_cast<uint64_t>(faceBytes) * 2)) : nullptr;
    auto *block = b.turn ? static_cast<unsigned char *>(::operator new(static_cast<size_t>(faceBytes) * 6)) : nullptr;
    if (block) {
        if (elementSize == 1) blurFaces<uint8_t>(block, data, chainBytes, n, C, radius, gamma, b);
        else if (elementSize == 2) blurFaces<uint16_t>(block, data, chainBytes, n, C, radius, gamma, b);
        else blurFaces<float>(block, data, chainBytes, n, C, radius, gamma, b);
        ::operator delete(data);
        data = block;
        mipmaps = 1;
    }
    Memory::deallocate(b.turn);
    Memory::deallocate(b.second);
    Memory::deallocate(b.first);
    return block ? 1 : 0;
}

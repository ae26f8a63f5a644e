#pragma once
// The 3 x 3 cross the cube blur runs in: a face in the centre, its four
// neighbours around it turned to meet it edge to edge, and in the corners
// further copies of the middle row's outer faces. Built from level-0 faces
// of n x n pixels of C interleaved elements.
#include <cstdint>
#include <cstring>

#include "image/Image.h"

namespace Orvanel {

// The face whose level 0 fills a cell and its quarter turns (positive
// clockwise, negative counter-clockwise).
struct CubeCrossCell {
    int face;
    int turns;
};

// For each face 0..5 its nine cells, rows top to bottom, cells left to right.
extern const CubeCrossCell cubeCrossTable[6][9];

// The face turned as a cell says; two quarter turns pass through the turn
// buffer (two faces long). Answers where the turned face is.
template <class T>
const T *turnCubeFace(const T *face, T *turn, int n, int C, int turns) {
    if (turns == 0) return face;
    const int64_t faceElements = int64_t(n) * n * C;
    const T *from = face;
    T *to = turn;
    for (int i = 0; i < (turns < 0 ? -turns : turns); i++) {
        if (turns > 0) Image::rotate_cw(to, from, n, n, C);
        else Image::rotate_ccw(to, from, n, n, C);
        from = to;
        to = to == turn ? turn + faceElements : turn;
    }
    return from;
}

// The 3n x 3n cross of face f into cross; the faces' level 0 lie `chain`
// elements apart from `faces` on.
template <class T>
void fillCubeCross(T *cross, const T *faces, int64_t chain, int n, int C, int f, T *turn) {
    const int64_t row = int64_t(n) * C, crossRow = 3 * row;
    for (int cell = 0; cell < 9; cell++) {
        const CubeCrossCell &c = cubeCrossTable[f][cell];
        const T *face = turnCubeFace(faces + c.face * chain, turn, n, C, c.turns);
        T *corner = cross + int64_t(cell / 3) * n * crossRow + (cell % 3) * row;
        for (int y = 0; y < n; y++) memcpy(corner + y * crossRow, face + y * row, sizeof(T) * row);
    }
}

}  // namespace Orvanel

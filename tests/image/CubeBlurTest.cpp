// The cube blur: its crosses cell by cell on faces marked with their index
// and texel coordinates, the texels across each centre edge against the
// cube direction mapping, and the blur itself against a brute-force window
// over the cross.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "image/CubeCross.h"
#include "image/Image.h"

namespace {

// Tests how a cube face is surrounded by its neighbours before it is blurred, and then the blur
// that reads across those edges. The first tests fill a 3 by 3 cross from faces whose texels name
// themselves, so that each value read back tells which face and texel it came from. One test
// compares all nine cells with a table of faces and quarter turns, another derives the texels
// beside the centre from directions alone. The last one trusts the cross filler and uses it to
// recompute the blur by direct summing.
constexpr int N = 5;  // odd, so a wrong half turn can't pass for a right one

// Face f's texel (x, y) holds (f, x, y).
std::vector<uint16_t> markedFaces() {
    // Faces are packed one after another with no lower levels, three values per texel, so the step
    // from face to face is N * N * 3 = 75 elements.
    std::vector<uint16_t> faces(6 * N * N * 3);
    for (int f = 0; f < 6; f++)
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++) {
                uint16_t *t = &faces[((f * N + y) * N + x) * 3];
                t[0] = uint16_t(f), t[1] = uint16_t(x), t[2] = uint16_t(y);
            }
    return faces;
}

struct Mark {
    int face, x, y;
    bool operator==(const Mark &o) const { return face == o.face && x == o.x && y == o.y; }
};

// Reads one texel of a cross that is 3 * N = 15 texels wide. The centre face covers columns and
// rows 5 to 9, so (7, 7) is its middle texel (2, 2).
Mark markAt(const std::vector<uint16_t> &cross, int X, int Y) {
    const uint16_t *t = &cross[(size_t(Y) * 3 * N + X) * 3];
    return {t[0], t[1], t[2]};
}

std::vector<uint16_t> crossOf(int f) {
    const std::vector<uint16_t> faces = markedFaces();
    // The cross holds nine cells. The second buffer has room for two faces and is working space
    // handed to the filler; its contents are not examined.
    std::vector<uint16_t> cross(9 * N * N * 3), turn(2 * N * N * 3);
    Orvanel::fillCubeCross(cross.data(), faces.data(), int64_t(N) * N * 3, N, 3, f, turn.data());
    return cross;
}

TEST(CubeBlurTest, CellsHoldTheNamedFacesTurned) {
    // face/turns per cell, rows top to bottom.
    const int table[6][9][2] = {
        {{2, 0}, {2, 1}, {2, 2}, {4, 0}, {0, 0}, {5, 0}, {3, 0}, {3, -1}, {3, -2}},
        {{2, -2}, {2, -1}, {2, 0}, {5, 0}, {1, 0}, {4, 0}, {3, 2}, {3, 1}, {3, 0}},
        {{5, 1}, {5, 2}, {5, -1}, {1, 1}, {2, 0}, {0, -1}, {4, 1}, {4, 0}, {4, -1}},
        {{4, -1}, {4, 0}, {4, 1}, {1, -1}, {3, 0}, {0, 1}, {5, -1}, {5, 2}, {5, 1}},
        {{2, -1}, {2, 0}, {2, 1}, {1, 0}, {4, 0}, {0, 0}, {3, 1}, {3, 0}, {3, -1}},
        {{2, 1}, {2, 2}, {2, -1}, {0, 0}, {5, 0}, {1, 0}, {3, -1}, {3, -2}, {3, 1}},
    };
    for (int f = 0; f < 6; f++) {
        const std::vector<uint16_t> cross = crossOf(f);
        for (int cell = 0; cell < 9; cell++) {
            // Cells are numbered row by row, so cell 4 is the centre, which the table gives as
            // face f itself, unturned. The corner cells are checked only here, since the edge test
            // looks at the four sides.
            const int face = table[f][cell][0], turns = table[f][cell][1];
            for (int y = 0; y < N; y++)
                for (int x = 0; x < N; x++) {
                    // Where texel (x, y) of the turned face comes from.
                    Mark want = {face, x, y};
                    // A positive turn is clockwise: the cell's top left texel (0, 0) comes from
                    // (0, 4), the bottom left of the source face.
                    if (turns == 1) want.x = y, want.y = N - 1 - x;
                    // The opposite turn takes the cell's (0, 0) from (4, 0), the top right of the
                    // source face.
                    if (turns == -1) want.x = N - 1 - y, want.y = x;
                    // Half turns in either direction are the same mapping, so the sign in the
                    // table makes no difference.
                    if (turns == 2 || turns == -2) want.x = N - 1 - x, want.y = N - 1 - y;
                    const Mark got = markAt(cross, (cell % 3) * N + x, (cell / 3) * N + y);
                    ASSERT_EQ(got, want) << "face " << f << " cell " << cell << " at " << x << "," << y;
                }
        }
    }
}

// The texel just beyond each edge of the centre face, found through the
// direction of the point half a texel outside the face.
Mark beyond(int f, float u, float v) {
    // The coordinates lie outside 0..1 on purpose: the direction then points past the face's edge,
    // and looking up its face finds the neighbour.
    const Orvanel::Math::vec4 d = Image::getCubeDirection(u, v, f);
    Orvanel::Math::vec3 direction;
    direction.x = d.x, direction.y = d.y, direction.z = d.z;
    float fu, fv;
    const int face = Image::getCubeFace(direction, fu, fv);
    // The clamp keeps a coordinate of exactly 1, which would give texel 5, on the last texel.
    auto texel = [](float t) { return std::min(N - 1, std::max(0, int(std::floor(t * N)))); };
    return {face, texel(fu), texel(fv)};
}

TEST(CubeBlurTest, EdgeNeighboursFollowTheDirectionMapping) {
    for (int f = 0; f < 6; f++) {
        const std::vector<uint16_t> cross = crossOf(f);
        for (int t = 0; t < N; t++) {
            // With N = 5 the positions along the edge are 0.1, 0.3 and so on to 0.9, and the
            // points just outside are at -0.1 and 1.1.
            const float along = (float(t) + 0.5f) / N, before = -0.5f / N, after = 1.0f + 0.5f / N;
            EXPECT_EQ(markAt(cross, N + t, N - 1), beyond(f, along, before)) << f << " top " << t;
            EXPECT_EQ(markAt(cross, N + t, 2 * N), beyond(f, along, after)) << f << " bottom " << t;
            EXPECT_EQ(markAt(cross, N - 1, N + t), beyond(f, before, along)) << f << " left " << t;
            EXPECT_EQ(markAt(cross, 2 * N, N + t), beyond(f, after, along)) << f << " right " << t;
        }
    }
}

TEST(CubeDirectionTest, FacesAndOutsideFaces) {
    // Coordinates run over 0..1 and are spread to -1..1: (0, 0.25) on face 0 becomes (-1, -0.5)
    // and gives (1, 0.5, 1), which is not normalised. Faces outside 0..5 give the zero vector.
    const struct {
        float u, v;
        int face;
        float x, y, z;
    } cases[] = {
        {0.5f, 0.5f, 0, 1, 0, 0},    {0.5f, 0.5f, 1, -1, 0, 0},  {0.5f, 0.5f, 2, 0, 1, 0},
        {0.5f, 0.5f, 3, 0, -1, 0},   {0.5f, 0.5f, 4, 0, 0, 1},   {0.5f, 0.5f, 5, 0, 0, -1},
        {0.0f, 0.25f, 0, 1, 0.5f, 1}, {1.0f, 0.0f, 1, -1, 1, 1},  {0.75f, 0.0f, 2, 0.5f, 1, -1},
        {0.75f, 0.0f, 3, 0.5f, -1, 1}, {0.0f, 1.0f, 4, -1, -1, 1}, {0.0f, 1.0f, 5, 1, -1, -1},
        {0.5f, 0.5f, 6, 0, 0, 0},    {0.5f, 0.5f, -1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const Orvanel::Math::vec4 d = Image::getCubeDirection(c.u, c.v, c.face);
        EXPECT_EQ(d.x, c.x) << c.face << " " << c.u << " " << c.v;
        EXPECT_EQ(d.y, c.y) << c.face << " " << c.u << " " << c.v;
        EXPECT_EQ(d.z, c.z) << c.face << " " << c.u << " " << c.v;
        EXPECT_EQ(d.w, 0.0f);
    }
}

// Each face: the vertical then horizontal average over its cross, clamped
// at the cross's edges, straight from the definition.
TEST(CubeBlurTest, FacesAreBoxAveragesOverTheirCross) {
    Image cube;
    cube.createCube(N, N, Image::IMAGE_FORMAT_RG32F, 2);
    auto *values = reinterpret_cast<float *>(cube.data);
    // Floats from one face to the next, lower level included, which is why it is taken from the
    // total size and not from N * N * 2.
    const int64_t chain = cube.getSize() / 6 / 4;
    for (int f = 0; f < 6; f++)
        for (int i = 0; i < N * N * 2; i++) values[f * chain + i] = float((f * 31 + i * 7) % 23) / 22.0f;
    Image before(cube);
    const int r = 2;
    ASSERT_EQ(cube.blur(r), 1);
    // The blur leaves one level, so the faces of the result are packed at N * N * 2 floats while
    // the copy keeps the longer step.
    ASSERT_EQ(cube.mipmaps, 1);
    const auto *out = reinterpret_cast<const float *>(cube.data);
    const int side = 3 * N;
    for (int f = 0; f < 6; f++) {
        std::vector<float> cross(size_t(side) * side * 2), turn(size_t(2) * N * N * 2);
        Orvanel::fillCubeCross(cross.data(), reinterpret_cast<const float *>(before.data), chain, N, 2, f,
                               turn.data());
        // Repeats the border texel outside the cross. With r = 2 the window stays within 3..11 of
        // the 0..14 range, so the clamp would matter only for a radius above N.
        auto at = [&](int X, int Y, int c) {
            X = std::min(side - 1, std::max(0, X)), Y = std::min(side - 1, std::max(0, Y));
            return cross[(size_t(Y) * side + X) * 2 + c];
        };
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++)
                for (int c = 0; c < 2; c++) {
                    double sum = 0;
                    for (int dx = -r; dx <= r; dx++) {
                        // Averages five texels down each column, then the five column means, the
                        // same weight of 1/25 for each texel in the window.
                        double column = 0;
                        for (int dy = -r; dy <= r; dy++) column += at(N + x + dx, N + y + dy, c);
                        sum += column / (2 * r + 1);
                    }
                    EXPECT_NEAR(out[(size_t(f) * N * N + y * N + x) * 2 + c], sum / (2 * r + 1), 1e-5)
                        << f << " " << x << " " << y;
                }
    }
}

}  // namespace

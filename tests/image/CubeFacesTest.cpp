#include <gtest/gtest.h>

#include "image/CubeFaces.h"

namespace Orvanel {
namespace {

constexpr float E1 = 1.21679644e-08f, E2 = 2.43359288e-08f, E3 = 2.96118721e-16f;

// Columns 0 to 2, (x, y, z) each, face by face.
struct FaceRow {
    const char *face;
    float columns[3][3];
};

const FaceRow FACES[NUM_CUBE_FACES] = {
    {"+X", {{E1, 0, -1}, {E2, -1, E3}, {-1, -E2, -E1}}},
    {"-X", {{E1, 0, 1}, {-E2, -1, E3}, {1, -E2, -E1}}},
    {"+Y", {{1, 0, 0}, {0, E1, 1}, {0, -1, E1}}},
    {"-Y", {{1, 0, 0}, {0, E1, -1}, {0, 1, E1}}},
    {"+Z", {{1, 0, 0}, {0, -1, E2}, {0, -E2, -1}}},
    {"-Z", {{-1, E2, 0}, {-E2, -1, 0}, {0, 0, 1}}},
};

// Every element bit for bit: the residues are part of the data.
TEST(CubeFacesTest, EveryFaceHoldsItsTableColumnsAndAnAffineLastRowAndColumn) {
    for (int i = 0; i < NUM_CUBE_FACES; i++) {
        SCOPED_TRACE(FACES[i].face);
        const Math::mat4 &m = cubeFaceTransforms[i];
        for (int c = 0; c < 3; c++) {
            for (int r = 0; r < 3; r++) EXPECT_EQ(m(r, c), FACES[i].columns[c][r]) << "row " << r << " column " << c;
            EXPECT_EQ(m(3, c), 0.0f) << "column " << c;
        }
        EXPECT_EQ(m(0, 3), 0.0f);
        EXPECT_EQ(m(1, 3), 0.0f);
        EXPECT_EQ(m(2, 3), 0.0f);
        EXPECT_EQ(m(3, 3), 1.0f);
    }
}

// The residues are what quarter turns leave in single precision: each face
// is a rotation to within them (orthonormal columns, determinant 1).
TEST(CubeFacesTest, EveryFaceIsARotation) {
    for (int i = 0; i < NUM_CUBE_FACES; i++) {
        SCOPED_TRACE(FACES[i].face);
        const Math::mat4 &m = cubeFaceTransforms[i];
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) {
                double dot = 0;
                for (int r = 0; r < 3; r++) dot += static_cast<double>(m(r, a)) * m(r, b);
                EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-6);
            }
        const double det = m(0, 0) * (m(1, 1) * m(2, 2) - m(2, 1) * m(1, 2)) -
                           m(0, 1) * (m(1, 0) * m(2, 2) - m(2, 0) * m(1, 2)) +
                           m(0, 2) * (m(1, 0) * m(2, 1) - m(2, 0) * m(1, 1));
        EXPECT_NEAR(det, 1.0, 1e-6);
    }
}

}  // namespace
}  // namespace Orvanel

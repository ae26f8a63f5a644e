// The transform formulas shared by paths, meshes and the matrix built-ins:
// T R S matrices and their split, the Hamilton product, the two slerp forms.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/MatrixFormulas.h"

using namespace Orvanel;
using namespace Orvanel::MatrixFormulas;

namespace {

Math::quat makeQuat(float x, float y, float z, float w) {
    Math::quat q;
    q.x = x, q.y = y, q.z = z, q.w = w;
    return q;
}

}  // namespace

TEST(MatrixFormulasTest, TrsMatrixAndSplit) {
    struct Case {
        Math::quat rotation;
        Math::vec3 scale;
    };
    const Case cases[] = {
        {axisAngleQuat(0, 0, 1, 90), makeVec3(2, 3, 4)},
        {axisAngleQuat(1, 2, 3, 200), makeVec3(0.5f, 7, 1)},
        {axisAngleQuat(1, 0, 0, 179), makeVec3(1, 1, -2)},  // mirrored: a negative z scale
        {axisAngleQuat(0, 1, 0, -120), makeVec3(3, 3, 3)},
    };
    for (const Case &c : cases) {
        const TransformParts parts{makeVec3(1, -2, 3), c.rotation, c.scale};
        const Math::mat4 m = trsMatrix(parts);
        EXPECT_EQ(m[3], 0.0f);
        EXPECT_EQ(m[15], 1.0f);
        const TransformParts back = splitMatrix(m);
        const Math::mat4 again = trsMatrix(back);
        for (int i = 0; i < 16; i++) EXPECT_NEAR(again[i], m[i], 2e-5f) << i;
        for (int k = 0; k < 3; k++) EXPECT_NEAR(back.scale[k], c.scale[k], 1e-5f);
    }
    // The rotation columns as written: 1 - 2(y y + z z), 2(x y + w z) ...
    const Math::quat q = makeQuat(0.1f, 0.2f, 0.3f, 0.9f);
    const Math::mat4 m = trsMatrix({makeVec3(0, 0, 0), q, makeVec3(1, 1, 1)});
    EXPECT_EQ(m[0], 1.0f - 2.0f * (0.2f * 0.2f + 0.3f * 0.3f));
    EXPECT_EQ(m[6], 2.0f * (0.2f * 0.3f + 0.9f * 0.1f));

    // Zero and parallel columns: the guarded factor keeps the axes zero.
    Math::mat4 flat{{0}};
    flat[0] = 1.0f, flat[4] = 2.0f;
    const TransformParts degenerate = splitMatrix(flat);
    EXPECT_EQ(degenerate.scale.x, 1.0f);
    EXPECT_EQ(degenerate.scale.y, 0.0f);
    EXPECT_EQ(degenerate.scale.z, 0.0f);
    for (int k = 0; k < 4; k++) EXPECT_FALSE(std::isnan(degenerate.rotation[k]));
}

TEST(MatrixFormulasTest, HamiltonProduct) {
    const Math::quat i = makeQuat(1, 0, 0, 0), j = makeQuat(0, 1, 0, 0);
    const Math::quat k = quatProduct(i, j);
    EXPECT_EQ(k.z, 1.0f);
    EXPECT_EQ(quatProduct(j, i).z, -1.0f);
    // q conj(q) is the identity times |q|^2.
    const Math::quat q = makeQuat(1, 2, 3, 4);
    const Math::quat n = quatProduct(q, conjugate(q));
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.w, 30.0f);
    // Two turns of 45 degrees about z make one of 90.
    const Math::quat h = axisAngleQuat(0, 0, 1, 45);
    const Math::quat r = quatProduct(h, h);
    EXPECT_NEAR(r.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(r.w, std::sqrt(0.5f), 1e-6f);
}

// The product applies its right factor first; the affine inverse undoes a
// T R S matrix, and a singular block gives non-finite values, not a crash.
TEST(MatrixFormulasTest, MatrixProductAndAffineInverse) {
    const Math::mat4 t = translation(1.0f, 2.0f, 3.0f), r = axisAngleMatrix(0, 0, 1, 90);
    const Math::mat4 tr = matrixProduct(t, r);
    // (1, 0, 0) turns to (0, 1, 0), then moves to (1, 3, 3).
    EXPECT_NEAR(tr(0, 0) + tr(0, 3), 1.0f, 1e-6f);
    EXPECT_NEAR(tr(1, 0) + tr(1, 3), 3.0f, 1e-6f);
    EXPECT_EQ(tr(3, 3), 1.0f);
    const Math::mat4 rt = matrixProduct(r, t);
    EXPECT_NEAR(rt(0, 3), -2.0f, 1e-6f);
    TransformParts parts;
    parts.position = makeVec3(4, -5, 6);
    parts.rotation = axisAngleQuat(1, 2, 3, 70);
    parts.scale = makeVec3(2, 0.5f, 3);
    const Math::mat4 m = trsMatrix(parts);
    const Math::mat4 identity = matrixProduct(affineInverse(m), m);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(identity[i], Math::mat4()[i], 1e-5f) << i;
    Math::mat4 flat = m;
    for (int row = 0; row < 3; row++) flat(row, 2) = 0.0f;
    EXPECT_FALSE(std::isfinite(affineInverse(flat)[0]));
}

TEST(MatrixFormulasTest, QuotientSlerp) {
    const Math::quat a = axisAngleQuat(0, 0, 1, 10), b = axisAngleQuat(0, 1, 1, 150);
    // The ends, NaN included, give the stored quaternions as they are.
    for (float k : {0.0f, -1.0f, NAN}) EXPECT_EQ(boundedQuotientSlerp(a, b, k).z, a.z);
    EXPECT_EQ(boundedQuotientSlerp(a, b, 1.0f).y, b.y);
    // Between them both forms agree but for rounding.
    for (float k : {0.1f, 0.5f, 0.9f}) {
        const Math::quat q = boundedQuotientSlerp(a, b, k), s = boundedSlerp(a, b, k);
        for (int c = 0; c < 4; c++) EXPECT_NEAR(q[c], s[c], 1e-6f);
    }
    // Against a negated second quaternion the shorter arc is taken.
    const Math::quat minus = makeQuat(-b.x, -b.y, -b.z, -b.w);
    const Math::quat q = boundedQuotientSlerp(a, minus, 0.5f), s = boundedQuotientSlerp(a, b, 0.5f);
    for (int c = 0; c < 4; c++) EXPECT_NEAR(q[c], s[c], 1e-6f);
    EXPECT_EQ(clampedAcos(1.0000001f), 0.0f);
}

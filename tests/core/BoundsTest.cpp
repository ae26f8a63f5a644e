// The bounding volumes: growth, transforms and the containment tests, each
// comparison at its boundary with its own sense (strict or inclusive).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/math/Bounds.h"

using namespace Orvanel::Math;

namespace {

// NaN compares false with everything, itself included, so it can be an input to the tables below
// but never an expected value under EXPECT_EQ; a NaN result has to be checked with std::isnan.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// The fourth float is set to zero so that it holds a defined value, although expectVec leaves it
// out of the comparison.
vec3 v(float x, float y, float z) { return vec3{{{x, y, z, 0.0f}}}; }

// The corners go in as given and are not sorted. Several cases need that: a box with min above max
// stands for an empty or reversed one.
BoundBox box(vec3 lo, vec3 hi) {
    BoundBox b;
    b.set(lo, hi);
    return b;
}

// Zero and negative radii are passed on unchanged, because the tests use them to build spheres
// that are not valid.
BoundSphere sphere(vec3 c, float r) {
    BoundSphere s;
    s.set(c, r);
    return s;
}

// x, y and z exactly (the fourth float is no part of a point).
void expectVec(const vec3 &actual, const vec3 &expected, const std::string &what) {
    // The comparison is exact apart from the sign of zero: -0 equals 0, so a rotation or mirror
    // may produce either. A NaN component fails even where NaN was expected.
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
}

// For results that went through an inverse or a normalisation, where exact floats can't be
// expected. The tolerance is absolute, and count is 3 for points and 4 for planes, whose fourth
// float is the offset.
void expectNear(const float *actual, const float *expected, int count, const std::string &what) {
    for (int i = 0; i < count; i++) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " [" << i << "]";
}

void expectBox(const BoundBox &actual, const BoundBox &expected, const std::string &what) {
    expectVec(actual.min, expected.min, what + " min");
    expectVec(actual.max, expected.max, what + " max");
}

// The radius is compared exactly too, so an expected root must be the very float the code under
// test arrives at.
void expectSphere(const BoundSphere &actual, const BoundSphere &expected, const std::string &what) {
    expectVec(actual.getCenter(), expected.getCenter(), what + " centre");
    EXPECT_EQ(actual.radius, expected.radius) << what;
}

// A default mat4 is the identity, so only three diagonal entries are written and m(3, 3) stays 1.
// Callers that want a different matrix start from this one and overwrite entries.
mat4 scaling(float x, float y, float z) {
    mat4 m;
    m(0, 0) = x, m(1, 1) = y, m(2, 2) = z;
    return m;
}

// Indices are (row, column): the shift sits in column 3, so matrices act on column vectors.
mat4 translation(float x, float y, float z) {
    mat4 m;
    m(0, 3) = x, m(1, 3) = y, m(2, 3) = z;
    return m;
}

// Right-handed projection with a 90 degree field of view, near 1, far 10.
mat4 perspective() {
    // The depth row maps near to -1 and far to 1. At z = -1 it gives 11/9 - 20/9 = -1 with w = 1;
    // at z = -10 it gives 110/9 - 20/9 = 10 with w = 10, which divides to 1.
    mat4 m = scaling(1, 1, -11.0f / 9.0f);
    // scaling leaves 1 in m(3, 3); it must be cleared so that w is exactly -z.
    m(3, 3) = 0, m(3, 2) = -1, m(2, 3) = -20.0f / 9.0f;
    return m;
}

TEST(BoundsTest, NewVolumesAreEmpty) {
    const BoundBox b;
    // The empty box is reversed, with min at 1e9 and max at -1e9, so it fails the order check on x
    // without needing a separate flag.
    expectBox(b, box(v(1e9f, 1e9f, 1e9f), v(-1e9f, -1e9f, -1e9f)), "box");
    EXPECT_FALSE(b.isValid());
    const BoundSphere s;
    expectSphere(s, sphere(v(0, 0, 0), -1), "sphere");
    EXPECT_FALSE(s.isValid());
    // A radius of 0 is as invalid as the default -1: a sphere counts only when its radius is above
    // zero.
    EXPECT_FALSE(sphere(v(0, 0, 0), 0).isValid());
    const BoundFrustum f;
    EXPECT_FALSE(f.isValid());
    // Planes of all zeros give this sum. They put every point at distance 0, and the frustum tests
    // need a distance above 0, so even volumes around the origin are refused below.
    for (const vec4 &plane : f.planes) EXPECT_EQ(plane.x + plane.y + plane.z + plane.w, 0.0f);
    EXPECT_FALSE(f.inside(v(0, 0, 0)));
    EXPECT_FALSE(f.inside(sphere(v(0, 0, 0), 1)));
    EXPECT_FALSE(f.inside(box(v(-1, -1, -1), v(1, 1, 1))));
}

// isValid looks at x alone and lets a NaN pass; the steps need max.x >= min.x.
TEST(BoundsTest, BoxValidityInScriptsAndInSteps) {
    // The two flags part only for NaN. A box with min.x equal to max.x passes both, so a flat box
    // still counts as having volume.
    const struct {
        float minX, maxX;
        bool reported, used;
    } cases[] = {{0, 1, true, true}, {1, 1, true, true}, {2, 1, false, false}, {NaN, 1, true, false}, {0, NaN, true, false}};
    for (const auto &c : cases) {
        const BoundBox b = box(v(c.minX, 0, 0), v(c.maxX, 5, 5));
        EXPECT_EQ(b.isValid(), c.reported) << c.minX << " " << c.maxX;
        // hasVolume is the stricter question: with a NaN on either side, max.x >= min.x is false.
        EXPECT_EQ(b.hasVolume(), c.used) << c.minX << " " << c.maxX;
        // y and z never decide.
        EXPECT_EQ(box(v(c.minX, 9, 9), v(c.maxX, 0, 0)).isValid(), c.reported);
    }
}

TEST(BoundsTest, BoxExpands) {
    const BoundBox unit = box(v(0, 0, 0), v(1, 1, 1));
    // The padding around the first point, which keeps the new box from being flat. A valid box
    // grows without it: the point at x = 2 moves max.x to exactly 2.
    const float lo = 1e-4f;
    const struct {
        const char *name;
        BoundBox start;
        int kind;  // 0 point, 1 sphere, 2 box
        vec3 point;
        BoundSphere s;
        BoundBox b;
        BoundBox expected;
    } cases[] = {
        {"empty by point", BoundBox(), 0, v(1, 2, 3), {}, {}, box(v(1 - lo, 2 - lo, 3 - lo), v(1 + lo, 2 + lo, 3 + lo))},
        {"valid by point", unit, 0, v(2, -1, 0.5f), {}, {}, box(v(0, -1, 0), v(2, 1, 1))},
        {"valid by inner point", unit, 0, v(0.5f, 0.5f, 0.5f), {}, {}, unit},
        {"NaN box by point", box(v(NaN, 0, 0), v(1, 1, 1)), 0, v(5, 5, 5), {}, {}, box(v(5 - lo, 5 - lo, 5 - lo), v(5 + lo, 5 + lo, 5 + lo))},
        {"empty by sphere", BoundBox(), 1, {}, sphere(v(1, 1, 1), 2), {}, box(v(-1, -1, -1), v(3, 3, 3))},
        {"valid by sphere", unit, 1, {}, sphere(v(5, 0, 0), 1), {}, box(v(0, -1, -1), v(6, 1, 1))},
        {"by zero radius", unit, 1, {}, sphere(v(5, 0, 0), 0), {}, unit},
        {"by empty sphere", BoundBox(), 1, {}, BoundSphere(), {}, BoundBox()},
        {"valid by empty box", unit, 2, {}, {}, BoundBox(), unit},
        {"empty by valid box", BoundBox(), 2, {}, {}, box(v(2, 3, 4), v(5, 6, 7)), box(v(2, 3, 4), v(5, 6, 7))},
        {"valid by valid box", unit, 2, {}, {}, box(v(-1, 0.5f, 0.5f), v(0.5f, 3, 0.5f)), box(v(-1, 0, 0), v(1, 3, 1))},
        {"valid by NaN box", unit, 2, {}, {}, box(v(0, 0, 0), v(NaN, 9, 9)), unit},
    };
    for (const auto &c : cases) {
        BoundBox b = c.start;
        // Exactly one overload runs per row; the members for the other two kinds are left at their
        // defaults.
        if (c.kind == 0) b.expand(c.point);
        if (c.kind == 1) b.expand(c.s);
        if (c.kind == 2) b.expand(c.b);
        expectBox(b, c.expected, c.name);
    }
}

TEST(BoundsTest, BoxTransforms) {
    // Clearing the x and y diagonal first leaves x' = -y and y' = x. The box 0..1 by 0..2
    // therefore becomes -2..0 by 0..1.
    mat4 rotateZ = scaling(0, 0, 1);  // 90 degrees about z
    rotateZ(1, 0) = 1, rotateZ(0, 1) = -1;
    // Here x' = -2x + 1, so x = 0 goes to 1 and x = 1 goes to -1. The ends swap, and the result
    // must still come out with min below max.
    mat4 mirror = scaling(-2, 1, 1);
    mirror(0, 3) = 1;
    // The translated empty box is expected back unchanged because of rounding: floats near 1e9 are
    // 64 apart, so adding 5 is lost. A shift of more than half that step would show up in the
    // corners.
    const struct {
        const char *name;
        BoundBox start;
        mat4 m;
        BoundBox expected;
    } cases[] = {
        {"identity", box(v(0, 0, 0), v(1, 2, 3)), mat4(), box(v(0, 0, 0), v(1, 2, 3))},
        {"rotation", box(v(0, 0, 0), v(1, 2, 3)), rotateZ, box(v(-2, 0, 0), v(0, 1, 3))},
        {"mirror and shift", box(v(0, 0, 0), v(1, 2, 3)), mirror, box(v(-1, 0, 0), v(1, 2, 3))},
        {"degenerate", box(v(0, 0, 0), v(1, 2, 3)), scaling(0, 0, 0), box(v(0, 0, 0), v(0, 0, 0))},
        // No validity check: the empty box keeps negative half extents.
        {"empty by identity", BoundBox(), mat4(), BoundBox()},
        {"empty by translation", BoundBox(), translation(5, 0, 0), BoundBox()},
        {"empty by scale", BoundBox(), scaling(2, 2, 2), box(v(2e9f, 2e9f, 2e9f), v(-2e9f, -2e9f, -2e9f))},
    };
    for (const auto &c : cases) {
        BoundBox b = c.start;
        b.setTransform(c.m);
        expectBox(b, c.expected, c.name);
    }
    BoundBox empty;
    empty.setTransform(translation(5, 0, 0));
    EXPECT_FALSE(empty.isValid());
}

// A point outside gives the smallest sphere around the old one and the point. With radius 1 and
// the point at distance 3, the radius becomes (1 + 3) / 2 = 2 and the centre moves 1 towards the
// point. A point on the surface changes nothing, and neither does a NaN point, whose distance
// compares false.
TEST(BoundsTest, SphereGrowsByPoints) {
    const struct {
        const char *name;
        BoundSphere start;
        vec3 point;
        BoundSphere expected;
    } cases[] = {
        {"new sphere", BoundSphere(), v(5, 0, 0), sphere(v(5, 0, 0), 1e-4f)},
        {"zero radius is replaced", sphere(v(1, 1, 1), 0), v(2, 2, 2), sphere(v(2, 2, 2), 1e-4f)},
        {"outside", sphere(v(0, 0, 0), 1), v(3, 0, 0), sphere(v(1, 0, 0), 2)},
        {"inside", sphere(v(0, 0, 0), 1), v(0.5f, 0, 0), sphere(v(0, 0, 0), 1)},
        {"on the surface", sphere(v(0, 0, 0), 1), v(0, 1, 0), sphere(v(0, 0, 0), 1)},
        {"NaN point", sphere(v(0, 0, 0), 1), v(NaN, 0, 0), sphere(v(0, 0, 0), 1)},
    };
    for (const auto &c : cases) {
        BoundSphere s = c.start;
        s.expand(c.point);
        expectSphere(s, c.expected, c.name);
    }
}

TEST(BoundsTest, SphereMerges) {
    // Powers of two keep the distances exact on either side of 1e-6.
    const float below = std::ldexp(1.0f, -20), above = std::ldexp(1.0f, -19);
    // Two spheres apart give a radius of (distance + both radii) / 2: for distance 4 and radii of
    // 1 that is 3, centred at 2. Under 1e-6 the centres count as one, so the old centre stays and
    // the larger radius wins. At 2^-19, about 1.9e-6, the normal path runs and the containing
    // sphere is taken with its own centre.
    const struct {
        const char *name;
        BoundSphere start, other, expected;
    } cases[] = {
        {"inside the other", sphere(v(0, 0, 0), 1), sphere(v(0.5f, 0, 0), 3), sphere(v(0.5f, 0, 0), 3)},
        {"other inside", sphere(v(0, 0, 0), 5), sphere(v(1, 0, 0), 1), sphere(v(0, 0, 0), 5)},
        {"apart", sphere(v(0, 0, 0), 1), sphere(v(4, 0, 0), 1), sphere(v(2, 0, 0), 3)},
        {"overlapping", sphere(v(0, 0, 0), 2), sphere(v(2, 0, 0), 2), sphere(v(1, 0, 0), 3)},
        {"concentric larger", sphere(v(0, 0, 0), 1), sphere(v(0, 0, 0), 2), sphere(v(0, 0, 0), 2)},
        {"concentric smaller", sphere(v(0, 0, 0), 2), sphere(v(0, 0, 0), 1), sphere(v(0, 0, 0), 2)},
        {"just under 1e-6 apart", sphere(v(0, 0, 0), 1), sphere(v(below, 0, 0), 2), sphere(v(0, 0, 0), 2)},
        {"just over 1e-6 apart", sphere(v(0, 0, 0), 1), sphere(v(above, 0, 0), 2), sphere(v(above, 0, 0), 2)},
        {"other not valid", sphere(v(0, 0, 0), 1), sphere(v(9, 0, 0), 0), sphere(v(0, 0, 0), 1)},
        {"this not valid", sphere(v(3, 3, 3), 0), sphere(v(9, 0, 0), 2), sphere(v(9, 0, 0), 2)},
    };
    for (const auto &c : cases) {
        BoundSphere s = c.start;
        s.expand(c.other);
        expectSphere(s, c.expected, c.name);
    }
}

TEST(BoundsTest, SphereOfABox) {
    BoundSphere s;
    s.set(box(v(0, 0, 0), v(2, 2, 2)));
    // The sphere is centred on the box and reaches its corners: a side of 2 has a half diagonal of
    // sqrt(1 + 1 + 1).
    expectSphere(s, sphere(v(1, 1, 1), std::sqrt(3.0f)), "cube");
    // The same object is set again, which shows that an empty box resets the previous sphere
    // instead of leaving it in place.
    s.set(BoundBox());
    expectSphere(s, BoundSphere(), "empty box");
    // isValid alone would let this box through, as it accepts a NaN on x; the result has to follow
    // the stricter check.
    s.set(box(v(NaN, 0, 0), v(1, 1, 1)));
    expectSphere(s, BoundSphere(), "NaN box");

    // An invalid sphere takes the sphere of the box.
    BoundSphere grown = sphere(v(7, 7, 7), 0);
    grown.expand(box(v(0, 0, 0), v(2, 2, 2)));
    expectSphere(grown, sphere(v(1, 1, 1), std::sqrt(3.0f)), "invalid grown by box");
    grown.expand(BoundBox());
    expectSphere(grown, sphere(v(1, 1, 1), std::sqrt(3.0f)), "grown by empty box");

    BoundBox b;
    // The radius of -1 must not be used as an extent: that would give corners at 1 and -1 instead
    // of the standard empty box.
    b.set(BoundSphere());
    expectBox(b, BoundBox(), "box of empty sphere");
    b.set(sphere(v(1, 2, 3), 1));
    expectBox(b, box(v(0, 1, 2), v(2, 3, 4)), "box of sphere");
}

// Growth by a box is growth by its corners min, max, then by their bits;
// another order gives another sphere.
TEST(BoundsTest, SphereGrowsByBoxCornersInAFixedOrder) {
    const BoundBox b = box(v(0, 0, 0), v(4, 2, 1));
    const BoundSphere start = sphere(v(-1, 3, 0), 0.5f);
    BoundSphere expected = start;
    // Corners 0 and 7 come first, then 1 to 6 counted in bits, with x as the lowest bit. Each
    // growth may move the centre, so the next corner is measured from a different place.
    for (vec3 q : {v(0, 0, 0), v(4, 2, 1), v(4, 0, 0), v(0, 2, 0), v(4, 2, 0), v(0, 0, 1), v(4, 0, 1), v(0, 2, 1)})
        expected.expand(q);
    BoundSphere byBits = start;
    // The plain order, 0 to 7, kept for contrast.
    for (int k = 0; k < 8; k++) byBits.expand(v(k & 1 ? 4 : 0, k & 2 ? 2 : 0, k & 4 ? 1 : 0));
    BoundSphere s = start;
    s.expand(b);
    expectSphere(s, expected, "fixed order");
    // Guards the check above: if this start gave the same radius for both orders, the fixed order
    // would not really be tested.
    EXPECT_NE(s.radius, byBits.radius);
}

TEST(BoundsTest, SphereTransforms) {
    mat4 projective;  // column 0 is (0, 4, 0, 3): length 5 with row 3
    projective(0, 0) = 0, projective(1, 0) = 4, projective(3, 0) = 3;
    // The radius is multiplied by the length of the longest column, so scaling by 2, 3 and 4 turns
    // 2 into 8. Columns are measured over four rows: (0, 4, 0, 3) gives 5, not 4. Validity is not
    // checked, so a radius of -1 scales to -2.
    const struct {
        const char *name;
        BoundSphere start;
        mat4 m;
        BoundSphere expected;
    } cases[] = {
        {"identity", sphere(v(1, 2, 3), 2), mat4(), sphere(v(1, 2, 3), 2)},
        {"translation", sphere(v(1, 2, 3), 2), translation(1, 1, 1), sphere(v(2, 3, 4), 2)},
        {"largest column", sphere(v(1, 1, 1), 2), scaling(2, 3, 4), sphere(v(2, 3, 4), 8)},
        {"row 3 counts", sphere(v(0, 0, 0), 1), projective, sphere(v(0, 0, 0), 5)},
        {"negative radius", sphere(v(1, 0, 0), -1), scaling(2, 2, 2), sphere(v(2, 0, 0), -2)},
        {"degenerate", sphere(v(1, 2, 3), 2), scaling(0, 0, 0), sphere(v(0, 0, 0), 0)},
        {"non-square length", sphere(v(0, 0, 0), 1), scaling(3, 1, 1), sphere(v(0, 0, 0), 3)},
    };
    for (const auto &c : cases) {
        BoundSphere s = c.start;
        s.setTransform(c.m);
        expectSphere(s, c.expected, c.name);
    }
    // The exact root: a column of length sqrt(2) scales by the float nearest to it.
    mat4 skew;
    // Column 0 becomes (1, 1, 0, 0), while the other columns keep length 1.
    skew(1, 0) = 1;
    BoundSphere s = sphere(v(0, 0, 0), 1);
    s.setTransform(skew);
    EXPECT_EQ(s.radius, std::sqrt(2.0f));
}

TEST(BoundsTest, BoxTestsAtTheirBoundaries) {
    const BoundBox b = box(v(0, 0, 0), v(1, 1, 1));
    // Points and boxes may touch the box, but a sphere must reach in: from x = 2 the distance to
    // the face is 1, and 1 < 1 fails. The squared radius lets -2 through as 4. insideAll accepts a
    // sphere that touches the faces, yet refuses radius 0. With the empty box and 1e20f, a
    // distance comparison alone would say yes, so the refusal has to come from the validity check.
    const struct {
        const char *name;
        bool actual, expected;
    } cases[] = {
        {"point on a face", b.inside(v(1, 1, 1)), true},
        {"point past a face", b.inside(v(1.0001f, 0.5f, 0.5f)), false},
        {"NaN point", b.inside(v(NaN, 0.5f, 0.5f)), false},
        {"touching sphere", b.inside(sphere(v(2, 0.5f, 0.5f), 1)), false},
        {"overlapping sphere", b.inside(sphere(v(2, 0.5f, 0.5f), 1.01f)), true},
        {"negative radius is squared", b.inside(sphere(v(2, 0.5f, 0.5f), -2)), true},
        {"point and float", b.inside(v(2, 0.5f, 0.5f), 1.0f), false},
        {"point and larger float", b.inside(v(2, 0.5f, 0.5f), 1.5f), true},
        {"touching box", b.inside(box(v(1, 1, 1), v(2, 2, 2))), true},
        {"separate box", b.inside(box(v(1.01f, 0, 0), v(2, 1, 1))), false},
        {"empty box", b.inside(BoundBox()), false},
        {"point pair", b.inside(v(0.5f, 0.5f, 0.5f), v(0.6f, 0.6f, 0.6f)), true},
        {"point pair touching", b.inside(v(1, 1, 1), v(3, 3, 3)), true},
        {"point pair reversed", b.inside(v(2, 2, 2), v(-1, -1, -1)), false},
        {"whole sphere touching faces", b.insideAll(sphere(v(0.5f, 0.5f, 0.5f), 0.5f)), true},
        {"whole sphere too large", b.insideAll(sphere(v(0.5f, 0.5f, 0.5f), 0.51f)), false},
        {"whole sphere of radius 0", b.insideAll(sphere(v(0.5f, 0.5f, 0.5f), 0)), false},
        {"whole box itself", b.insideAll(b), true},
        {"whole box larger", b.insideAll(box(v(0, 0, 0), v(1, 1.01f, 1))), false},
        {"whole empty box", b.insideAll(BoundBox()), false},
        {"empty box holds no point", BoundBox().inside(v(0, 0, 0)), false},
        {"empty box meets no sphere", BoundBox().inside(v(0, 0, 0), 1e20f), false},
        {"empty box holds no box", BoundBox().insideAll(BoundBox()), false},
        {"NaN box holds nothing", box(v(0, 0, 0), v(NaN, 1, 1)).inside(v(0, 0, 0)), false},
    };
    for (const auto &c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(BoundsTest, SphereTestsAtTheirBoundaries) {
    const BoundSphere s = sphere(v(0, 0, 0), 1);
    // Its centre is at distance 0 from the point tested, so an inclusive comparison alone would
    // accept it; the radius must be checked first.
    const BoundSphere zero = sphere(v(0, 0, 0), 0);
    // The senses differ from the box: touching points and spheres count, touching boxes do not. A
    // negative float shortens the reach: 1 - 0.5 still meets a point at 0.5. For insideAll the
    // container must have the larger radius, so an equal sphere is refused even with the same
    // centre. Box corners at 0.5 lie about 0.87 from the centre, those at 0.6 about 1.04.
    const struct {
        const char *name;
        bool actual, expected;
    } cases[] = {
        {"point on the surface", s.inside(v(1, 0, 0)), true},
        {"point past the surface", s.inside(v(1.0001f, 0, 0)), false},
        {"touching sphere", s.inside(sphere(v(3, 0, 0), 2)), true},
        {"separate sphere", s.inside(sphere(v(3, 0, 0), 1.9f)), false},
        {"sphere of radius 0", s.inside(sphere(v(0, 0, 0), 0)), false},
        {"touching box", s.inside(box(v(1, -1, -1), v(2, 1, 1))), false},
        {"overlapping box", s.inside(box(v(0.9f, -1, -1), v(2, 1, 1))), true},
        {"empty box", s.inside(BoundBox()), false},
        {"point and float touching", s.inside(v(3, 0, 0), 2.0f), true},
        {"point and negative float", s.inside(v(0.5f, 0, 0), -0.5f), true},
        {"point and float apart", s.inside(v(3, 0, 0), 1.5f), false},
        {"point pair touching", s.inside(v(1, -1, -1), v(2, 1, 1)), false},
        {"point pair overlapping", s.inside(v(0.5f, 0.5f, 0.5f), v(2, 2, 2)), true},
        {"whole sphere touching inside", s.insideAll(sphere(v(0.5f, 0, 0), 0.5f)), true},
        {"whole sphere of equal radius", s.insideAll(sphere(v(0, 0, 0), 1)), false},
        {"whole sphere of radius 0", s.insideAll(sphere(v(0, 0, 0), 0)), false},
        {"whole box reaching the surface", s.insideAll(box(v(-0.5f, -0.5f, -0.5f), v(0.5f, 0.5f, 0.5f))), true},
        {"whole box too large", s.insideAll(box(v(-0.6f, -0.6f, -0.6f), v(0.6f, 0.6f, 0.6f))), false},
        {"whole empty box", s.insideAll(BoundBox()), false},
        {"radius 0 holds no point", zero.inside(v(0, 0, 0)), false},
        {"radius 0 meets no sphere", zero.inside(v(0, 0, 0), 5.0f), false},
        {"NaN centre holds nothing", sphere(v(NaN, 0, 0), 1).inside(v(0, 0, 0)), false},
    };
    for (const auto &c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(BoundsTest, FrustumOfTwoIdentities) {
    BoundFrustum f;
    f.set(mat4(), mat4());
    EXPECT_TRUE(f.isValid());
    expectVec(f.camera, v(0, 0, 0), "camera");
    // The bits of k choose the corner: bit 0 for x, bit 1 for y, bit 2 for z, a set bit meaning
    // the positive side.
    for (int k = 0; k < 8; k++)
        expectVec(f.points[k], v(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1), "point " + std::to_string(k));
    // Planes come in pairs for x, y and z, with unit normals pointing inwards. A point is inside
    // while the dot product plus the offset is positive: for the first plane, x + 1 > 0.
    const float planes[6][4] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
    for (int i = 0; i < 6; i++) expectNear(f.planes[i].v, planes[i], 4, "plane " + std::to_string(i));
    expectBox(f.bound_box, box(v(-1, -1, -1), v(1, 1, 1)), "bound box");

    // The identity moves nothing; the planes are renormalised.
    BoundFrustum moved = f;
    moved.setITransform(mat4());
    expectBox(moved.bound_box, f.bound_box, "moved box");
    for (int i = 0; i < 6; i++) expectNear(moved.planes[i].v, f.planes[i].v, 4, "moved plane " + std::to_string(i));
}

TEST(BoundsTest, FrustumOfAProjectionAndAView) {
    BoundFrustum f;
    f.set(perspective(), translation(0, 0, -5));  // the eye at z = 5, looking down -z
    // The clip-space origin taken back: 20/11 in front of the eye.
    const float camera[3] = {0, 0, 35.0f / 11.0f};
    expectNear(f.camera.v, camera, 3, "camera");
    // In view space the half width equals the distance, as the field of view is 90 degrees: 1 at
    // near and 10 at far. With the eye at z = 5, those planes lie at z = 4 and z = -5. Points 0 to
    // 3 are near and 4 to 7 far.
    const float near0[3] = {-1, -1, 4}, far7[3] = {10, 10, -5}, near3[3] = {1, 1, 4}, far4[3] = {-10, -10, -5};
    expectNear(f.points[0].v, near0, 3, "point 0");
    expectNear(f.points[3].v, near3, 3, "point 3");
    expectNear(f.points[4].v, far4, 3, "point 4");
    expectNear(f.points[7].v, far7, 3, "point 7");
    // The side planes stand at 45 degrees, so both parts of their normal are sqrt(0.5). The offset
    // 5 * h makes them pass through the eye: -h * 5 + 5 * h = 0.
    const float h = std::sqrt(0.5f);
    const float planes[6][4] = {{h, 0, -h, 5 * h}, {-h, 0, -h, 5 * h}, {0, h, -h, 5 * h},
                                {0, -h, -h, 5 * h}, {0, 0, -1, 4},       {0, 0, 1, 5}};
    for (int i = 0; i < 6; i++) expectNear(f.planes[i].v, planes[i], 4, "plane " + std::to_string(i));
    // The far corners set x, y and the lower z; the near plane sets the upper z.
    const float lo[3] = {-10, -10, -5}, hi[3] = {10, 10, 4};
    expectNear(f.bound_box.min.v, lo, 3, "box min");
    expectNear(f.bound_box.max.v, hi, 3, "box max");
    EXPECT_TRUE(f.inside(v(0, 0, 0)));
    // Only the near plane refuses this point: -4.5 + 4 is negative, while the side planes still
    // give 0.5 * h.
    EXPECT_FALSE(f.inside(v(0, 0, 4.5f)));  // between camera and near plane
    EXPECT_FALSE(f.inside(v(0, 0, 5)));     // the eye itself

    // Moving the frustum of the projection by the inverse of the view gives
    // the frustum of both.
    BoundFrustum moved;
    moved.set(perspective(), mat4());
    // The argument is the view matrix itself; setITransform applies its inverse, which moves the
    // frustum by +5 on z.
    moved.setITransform(translation(0, 0, -5));
    expectNear(moved.camera.v, f.camera.v, 3, "moved camera");
    for (int k = 0; k < 8; k++) expectNear(moved.points[k].v, f.points[k].v, 3, "moved point " + std::to_string(k));
    for (int i = 0; i < 6; i++) expectNear(moved.planes[i].v, f.planes[i].v, 4, "moved plane " + std::to_string(i));
    expectNear(moved.bound_box.min.v, lo, 3, "moved min");
    expectNear(moved.bound_box.max.v, hi, 3, "moved max");
}

TEST(BoundsTest, FrustumTestsAtTheirBoundaries) {
    BoundFrustum f;
    f.set(mat4(), mat4());  // the cube [-1, 1]
    // Comparisons against the planes are strict, so touching never counts. Sphere objects must
    // have a positive radius and box objects the right order, but the point and float form and the
    // point pair skip those checks. That is why -0.5 and a reversed pair are accepted as loose
    // values, while the same radius in a sphere is refused.
    const struct {
        const char *name;
        bool actual, expected;
    } cases[] = {
        {"centre", f.inside(v(0, 0, 0)), true},
        {"point on a plane", f.inside(v(1, 0, 0)), false},
        {"point just inside", f.inside(v(0.999f, 0, 0)), true},
        {"NaN point", f.inside(v(NaN, 0, 0)), false},
        {"sphere touching the box", f.inside(sphere(v(1.5f, 0, 0), 0.5f)), false},
        {"sphere reaching in", f.inside(sphere(v(1.5f, 0, 0), 0.6f)), true},
        {"sphere of radius 0", f.inside(sphere(v(0, 0, 0), 0)), false},
        {"negative sphere object", f.inside(sphere(v(0, 0, 0), -0.5f)), false},
        {"point and negative float", f.inside(v(0, 0, 0), -0.5f), true},
        {"point and float touching", f.inside(v(1.5f, 0, 0), 0.5f), false},
        {"box touching a corner", f.inside(box(v(1, 1, 1), v(2, 2, 2))), false},
        {"box reaching in", f.inside(box(v(0.5f, 0.5f, 0.5f), v(2, 2, 2))), true},
        {"empty box", f.inside(BoundBox()), false},
        {"point pair without the order check", f.inside(v(0.5f, 0.5f, 0.5f), v(0.4f, 0.4f, 0.4f)), true},
        {"whole sphere", f.insideAll(sphere(v(0, 0, 0), 0.5f)), true},
        {"whole sphere touching planes", f.insideAll(sphere(v(0, 0, 0), 1)), false},
        {"whole sphere of radius 0", f.insideAll(sphere(v(0, 0, 0), 0)), false},
        {"whole box", f.insideAll(box(v(-0.5f, -0.5f, -0.5f), v(0.5f, 0.5f, 0.5f))), true},
        {"whole box on the planes", f.insideAll(box(v(-1, -1, -1), v(1, 1, 1))), false},
        {"whole box reversed", f.insideAll(box(v(0.5f, 0, 0), v(-0.5f, 0, 0))), false},
    };
    for (const auto &c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Singular matrices are not detected: the non-numbers they give make every
// test fail, and nothing traps.
TEST(BoundsTest, SingularAndNonFiniteInputsFlowThrough) {
    BoundFrustum f;
    // A zero scale has no inverse, so the points and planes derived from it are not numbers, and
    // every comparison with them is false.
    f.set(scaling(0, 0, 0), mat4());
    EXPECT_FALSE(f.inside(v(0, 0, 0)));
    EXPECT_FALSE(f.inside(sphere(v(0, 0, 0), 1)));
    EXPECT_FALSE(f.insideAll(box(v(0, 0, 0), v(1, 1, 1))));
    // Moving by a singular matrix a frustum that already holds non-numbers must not bring it back
    // to a usable state.
    f.setITransform(scaling(0, 0, 0));
    EXPECT_FALSE(f.inside(v(0, 0, 0)));

    BoundBox b = box(v(0, 0, 0), v(1, 1, 1));
    b.setTransform(scaling(NaN, 1, 1));
    EXPECT_TRUE(std::isnan(b.min.x));
    // The origin was a corner of the box before; with NaN in min.x the box no longer holds any
    // point.
    EXPECT_FALSE(b.inside(v(0, 0, 0)));
    BoundSphere s = sphere(v(0, 0, 0), 1);
    s.setTransform(scaling(std::numeric_limits<float>::infinity(), 1, 1));
    // An infinite column length carries straight into the radius. Only the radius is checked,
    // since a centre at 0 times infinity gives NaN.
    EXPECT_TRUE(std::isinf(s.radius));
}

}  // namespace

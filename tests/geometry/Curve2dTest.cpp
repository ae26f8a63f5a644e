#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/Blob.h"
#include "documents/Xml.h"
#include "tests/geometry/Curve2dTestSupport.h"

using namespace Orvanel;
using namespace OrvanelTest;

namespace {

enum { CLAMP = Curve2d::CURVE2D_REPEAT_MODE_CLAMP, LOOP, PING_PONG };

const float NaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> keyXs(const Curve2d &curve) {
    std::vector<float> xs;
    for (int i = 0; i < curve.getNumKeys(); i++) xs.push_back(curve.getKeyPoint(i).x);
    return xs;
}

// y of a segment at x, solved in double precision: an oracle for the
// single-precision bisection.
double segmentOracle(const KeySpec &a, const KeySpec &b, double x) {
    const double px[4] = {a.x, a.x + a.rx, b.x + b.lx, b.x};
    const double py[4] = {a.y, a.y + a.ry, b.y + b.ly, b.y};
    auto at = [](const double *p, double s) {
        double u = 1 - s;
        return u * u * u * p[0] + 3 * u * u * s * p[1] + 3 * u * s * s * p[2] + s * s * s * p[3];
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 100; i++) {
        double s = (lo + hi) / 2;
        (at(px, s) < x ? lo : hi) = s;
    }
    return at(py, (lo + hi) / 2);
}

}  // namespace

TEST(Curve2d, NewCurve) {
    Curve2d curve;
    EXPECT_EQ(curve.getNumKeys(), 0);
    EXPECT_EQ(curve.getRepeatModeStart(), CLAMP);
    EXPECT_EQ(curve.getRepeatModeEnd(), CLAMP);
    EXPECT_EQ(curve.getEventChanged().getFlag(), 1);
    EXPECT_TRUE(curve.getEventChanged().isEmpty());
    EXPECT_EQ(curve.getHash(), 0);
}

// A key goes after the last key (anywhere in the list) whose x is below its
// own, so an equal x goes before.
TEST(Curve2d, AddKeyInsertionIndex) {
    struct Case {
        std::initializer_list<KeySpec> keys;
        float x;
        int index;
        std::vector<float> after;
    };
    const Case cases[] = {
        {{}, 4, 0, {4}},
        {{{0, 0}, {1, 0}, {2, 0}}, 1.5f, 2, {0, 1, 1.5f, 2}},
        {{{0, 0}, {1, 0}, {2, 0}}, 1, 1, {0, 1, 1, 2}},
        {{{0, 0}, {1, 0}, {2, 0}}, -1, 0, {-1, 0, 1, 2}},
        {{{0, 0}, {1, 0}, {2, 0}}, 7, 3, {0, 1, 2, 7}},
        {{{5, 0}, {1, 0}, {2, 0}}, 1.5f, 2, {5, 1, 1.5f, 2}},
        {{{5, 0}, {1, 0}, {2, 0}}, 3, 3, {5, 1, 2, 3}},
        {{{0, 0}, {1, 0}}, NaN, 0, {NaN, 0, 1}},
    };
    for (const Case &c : cases) {
        Curve2d curve;
        setKeys(curve, c.keys);
        SCOPED_TRACE(testing::Message() << "x " << c.x);
        EXPECT_EQ(curve.addKey(v2(c.x, 9)), c.index);
        std::vector<float> xs = keyXs(curve);
        ASSERT_EQ(xs.size(), c.after.size());
        for (size_t i = 0; i < xs.size(); i++) {
            if (std::isnan(c.after[i])) {
                EXPECT_TRUE(std::isnan(xs[i]));
            } else {
                EXPECT_EQ(xs[i], c.after[i]);
            }
        }
        EXPECT_EQ(curve.getKeyPoint(c.index).y, 9);
        EXPECT_EQ(curve.getKeyLeftTangent(c.index).x, 0);
        EXPECT_EQ(curve.getKeyRightTangent(c.index).y, 0);
    }
}

TEST(Curve2d, KeyEdits) {
    Curve2d curve;
    setKeys(curve, {{0, 10, -1, -2, 1, 2}, {1, 11, -3, -4, 3, 4}, {2, 12, -5, -6, 5, 6}});

    // A move keeps the tangents and lands by the insertion rule.
    EXPECT_EQ(curve.moveKey(0, v2(1.5f, 20)), 1);
    EXPECT_EQ(keyXs(curve), (std::vector<float>{1, 1.5f, 2}));
    EXPECT_EQ(curve.getKeyPoint(1).y, 20);
    EXPECT_EQ(curve.getKeyLeftTangent(1).y, -2);
    EXPECT_EQ(curve.getKeyRightTangent(1).x, 1);
    // The point may be the key's own.
    EXPECT_EQ(curve.moveKey(2, curve.getKeyPoint(2)), 2);
    EXPECT_EQ(curve.getKeyPoint(2).y, 12);

    curve.removeKey(0);
    EXPECT_EQ(keyXs(curve), (std::vector<float>{1.5f, 2}));

    // Setters do not re-sort: the range is then the first and last key in list order.
    curve.setKeyPoint(0, v2(5, 50));
    curve.setKeyLeftTangent(1, v2(7, 8));
    curve.setKeyRightTangent(1, v2(9, 10));
    EXPECT_EQ(keyXs(curve), (std::vector<float>{5, 2}));
    EXPECT_EQ(curve.getKeyLeftTangent(1).x, 7);
    EXPECT_EQ(curve.getKeyRightTangent(1).y, 10);
    EXPECT_EQ(curve.evaluate(3), 50);  // below key 0's x: start clamp
    EXPECT_EQ(curve.evaluate(6), 12);  // above key 1's x: end clamp

    curve.setRepeatModeStart(LOOP);
    curve.setRepeatModeEnd(17);
    EXPECT_EQ(curve.getRepeatModeStart(), LOOP);
    EXPECT_EQ(curve.getRepeatModeEnd(), 17);

    curve.clear();
    EXPECT_EQ(curve.getNumKeys(), 0);
    EXPECT_EQ(curve.getRepeatModeEnd(), 17);
}

// Equal x come out in the sort's own order (the insertion pass reverses them).
TEST(Curve2d, SortKeys) {
    Curve2d curve;
    setKeys(curve, {{3, 0}, {1, 1}, {1, 2}, {-2, 3}, {1, 4}, {2, 5}});
    curve.sortKeys();
    EXPECT_EQ(keyXs(curve), (std::vector<float>{-2, 1, 1, 1, 2, 3}));
    EXPECT_EQ(curve.getKeyPoint(1).y, 4);
    EXPECT_EQ(curve.getKeyPoint(2).y, 2);
    EXPECT_EQ(curve.getKeyPoint(3).y, 1);
}

TEST(Curve2d, Copy) {
    Curve2d source;
    setKeys(source, {{0, 1, 2, 3, 4, 5}, {6, 7}});
    source.setRepeatModeStart(PING_PONG);
    source.setRepeatModeEnd(9);
    Curve2d curve;
    setKeys(curve, {{1, 1}, {2, 2}, {3, 3}});
    curve.copy(source);
    EXPECT_EQ(curve.getNumKeys(), 2);
    EXPECT_EQ(curve.getKeyRightTangent(0).y, 5);
    EXPECT_EQ(curve.getRepeatModeStart(), PING_PONG);
    EXPECT_EQ(curve.getRepeatModeEnd(), 9);
    EXPECT_EQ(curve.getHash(), source.getHash());

    // From itself: the keys and modes stay.
    curve.copy(curve);
    EXPECT_EQ(curve.getNumKeys(), 2);
    EXPECT_EQ(curve.getKeyPoint(1).x, 6);
    EXPECT_EQ(curve.getRepeatModeEnd(), 9);
    EXPECT_EQ(curve.getHash(), source.getHash());
}

// Out-of-range indices report under the member's name and change nothing;
// the getters answer one shared zero vector.
TEST(Curve2d, BadKeyIndices) {
    CurveProbe curve;
    setKeys(curve, {{0, 1}, {1, 2}});
    int calls = 0;
    curve.getEventChanged().addCallback(new Spy(&calls));
    const int hash = curve.getHash();
    testing::internal::CaptureStderr();
    const Math::vec2 *zero = &curve.getKeyPoint(-1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(zero->x, 0);
    EXPECT_EQ(zero->y, 0);
    struct Case {
        const char *name;
        std::function<void(Curve2d &, int)> call;
    };
    const Case cases[] = {
        {"removeKey", [](Curve2d &c, int i) { c.removeKey(i); }},
        {"moveKey", [](Curve2d &c, int i) { EXPECT_EQ(c.moveKey(i, v2(0.5f, 0)), -1); }},
        {"setKeyPoint", [](Curve2d &c, int i) { c.setKeyPoint(i, v2(3, 3)); }},
        {"setKeyLeftTangent", [](Curve2d &c, int i) { c.setKeyLeftTangent(i, v2(3, 3)); }},
        {"setKeyRightTangent", [](Curve2d &c, int i) { c.setKeyRightTangent(i, v2(3, 3)); }},
        {"getKeyPoint", [&](Curve2d &c, int i) { EXPECT_EQ(&c.getKeyPoint(i), zero); }},
        {"getKeyLeftTangent", [&](Curve2d &c, int i) { EXPECT_EQ(&c.getKeyLeftTangent(i), zero); }},
        {"getKeyRightTangent", [&](Curve2d &c, int i) { EXPECT_EQ(&c.getKeyRightTangent(i), zero); }},
    };
    for (const Case &c : cases) {
        for (int index : {-1, 2, 1 << 30, -(1 << 30) - 5}) {
            testing::internal::CaptureStderr();
            c.call(curve, index);
            std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_EQ(printed, std::string("Curve2d::") + c.name + "(): bad key index " + std::to_string(index) + "\n");
        }
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(curve.hash_dirty, 0);
    EXPECT_EQ(keyXs(curve), (std::vector<float>{0, 1}));
    EXPECT_EQ(curve.getKeyPoint(1).y, 2);
    EXPECT_EQ(curve.getHash(), hash);
}

// Keys (0, 0) and (1, 1) with flat tangents unless a case gives others;
// expected is a value, or the value at sameAs.
TEST(Curve2d, Evaluate) {
    const std::initializer_list<KeySpec> unit = {{0, 0}, {1, 1}};
    const std::initializer_list<KeySpec> steep = {{0, 3}, {1, 1}};
    struct Case {
        std::initializer_list<KeySpec> keys;
        int start, end;
        float x;
        float expected;
        float sameAs = NaN;
        float tolerance = 0;
    };
    const Case cases[] = {
        {{}, CLAMP, CLAMP, 3, 0},
        {{{2, 7}}, LOOP, LOOP, -100, 7},
        {{{2, 7}}, CLAMP, CLAMP, NaN, 7},
        {unit, CLAMP, CLAMP, 0.5f, 0.5f},  // the first bisection step hits
        {unit, CLAMP, CLAMP, 0.25f, 0.25f, NaN, 1e-6f},
        {unit, CLAMP, CLAMP, 1, 1},
        {unit, CLAMP, CLAMP, 0, 0},
        {unit, CLAMP, CLAMP, 1.5f, 1},
        {unit, CLAMP, CLAMP, -5, 0},
        {unit, CLAMP, LOOP, 1.5f, 0.5f, 0.5f},
        {unit, CLAMP, LOOP, 2, 0},
        {unit, CLAMP, LOOP, 1000.25f, 0, 0.25f},
        {unit, CLAMP, PING_PONG, 1.25f, 0, 0.75f},
        {unit, CLAMP, PING_PONG, 2, 0},
        {unit, LOOP, CLAMP, -0.25f, 0, 0.75f},
        {unit, PING_PONG, CLAMP, -0.25f, 0, 0.25f},
        {unit, PING_PONG, CLAMP, -5, 1},
        // Beyond the int32 range the fraction is 0: x becomes key 0's x.
        {steep, CLAMP, LOOP, 1e10f, 3},
        {steep, LOOP, CLAMP, -1e10f, 3},
        {steep, PING_PONG, CLAMP, -3e9f, 3},
        // Another mode leaves x outside: the fallback segment gives key 0's y.
        {steep, 5, 5, 4, 3},
        {steep, -1, 5, -4, 3},
        {steep, CLAMP, CLAMP, NaN, 3},
        {{{0, 0, 0, 0, 1, 0}, {2, 4, -1, 0}}, CLAMP, CLAMP, 1, 2},
        // An x within 1e-6 of a segment end takes that key's y.
        {{{0, 0}, {1, 5}, {2, 9}}, CLAMP, CLAMP, 1 + 5e-7f, 5},
        {{{0, 0}, {1, 5}, {2, 9}}, CLAMP, CLAMP, 1.5f, 7, NaN, 1e-5f},
        // Unsorted: the search takes the first segment whose end lies above x.
        {{{0, 2}, {4, 6}, {3, 8}}, CLAMP, CLAMP, 2, 4},
    };
    for (const Case &c : cases) {
        Curve2d curve;
        setKeys(curve, c.keys);
        curve.setRepeatModeStart(c.start);
        curve.setRepeatModeEnd(c.end);
        SCOPED_TRACE(testing::Message() << "keys " << curve.getNumKeys() << " modes " << c.start << "/" << c.end
                                        << " x " << c.x);
        const float expected = std::isnan(c.sameAs) ? c.expected : curve.evaluate(c.sameAs);
        if (c.tolerance == 0) {
            EXPECT_EQ(curve.evaluate(c.x), expected);
        } else {
            EXPECT_NEAR(curve.evaluate(c.x), expected, c.tolerance);
        }
    }
}

// Curved segments against a double-precision solve: twenty bisection rounds
// pin s to about 1e-6.
TEST(Curve2d, EvaluateMatchesTheBezier) {
    const KeySpec a = {0, 0, 0, 0, 0.5f, 2};
    const KeySpec b = {1, 1, -0.25f, 0.5f};
    const KeySpec c = {3, -2, -1, -1};
    Curve2d curve;
    setKeys(curve, {a, b, c});
    for (float x = 0.05f; x < 3; x += 0.1f) {
        const double expected = x < 1 ? segmentOracle(a, b, x) : segmentOracle(b, c, x);
        EXPECT_NEAR(curve.evaluate(x), expected, 2e-5) << x;
    }
}

// The hash is zlib's crc32 of the modes and keys as little-endian bytes,
// taken only when an edit has marked it dirty.
TEST(Curve2d, Hash) {
    CurveProbe curve;
    EXPECT_EQ(curve.getHash(), 0);
    EXPECT_EQ(curve.hash_dirty, 0);
    curve.setRepeatModeStart(0);
    EXPECT_EQ(curve.getHash(), zlibCrc(Bytes(8, 0)));

    struct Case {
        int start, end;
        std::initializer_list<KeySpec> keys;
    };
    const Case cases[] = {
        {0, 0, {{0, 0}}},
        {1, 2, {{0.5f, -1.25f, 3, 4, -5, 6e7f}, {2, 1e-3f, 0, 0, 1, 1}}},
        {-7, 99, {{3, 1}, {-1, 2}, {1e30f, -0.0f}}},
    };
    for (const Case &c : cases) {
        setKeys(curve, c.keys);
        curve.setRepeatModeStart(c.start);
        curve.setRepeatModeEnd(c.end);
        EXPECT_EQ(curve.hash_dirty, 1);
        EXPECT_EQ(curve.getHash(), zlibCrc(curveBytes(c.start, c.end, c.keys, false)));
        EXPECT_EQ(curve.hash_dirty, 0);
    }

    // Reading leaves the cached value alone; every edit marks it dirty.
    const int real = curve.getHash();
    const std::vector<std::function<void(Curve2d &)>> reads = {
        [](Curve2d &c) { c.evaluate(0.5f); },
        [](Curve2d &c) { c.getKeyPoint(0); },
        [](Curve2d &c) {
            Blob blob;
            c.saveState(blob);
        },
        [](Curve2d &c) {
            Xml node("curve");
            c.save(&node);
        },
    };
    const std::vector<std::function<void(Curve2d &)>> edits = {
        [](Curve2d &c) { c.setRepeatModeStart(-7); },
        [](Curve2d &c) { c.setRepeatModeEnd(99); },
        [](Curve2d &c) { c.setKeyPoint(0, c.getKeyPoint(0)); },
        [](Curve2d &c) { c.setKeyLeftTangent(1, c.getKeyLeftTangent(1)); },
        [](Curve2d &c) { c.setKeyRightTangent(2, c.getKeyRightTangent(2)); },
        [](Curve2d &c) { c.moveKey(2, c.getKeyPoint(2)); },
        [](Curve2d &c) { c.copy(c); },
    };
    curve.hash = 12345;
    for (const auto &read : reads) read(curve);
    EXPECT_EQ(curve.getHash(), 12345);
    for (const auto &edit : edits) {
        curve.hash = 12345;
        edit(curve);
        EXPECT_EQ(curve.hash_dirty, 1);
        EXPECT_EQ(curve.getHash(), real);
    }

    curve.clear();
    EXPECT_EQ(curve.hash, 0);
    EXPECT_EQ(curve.hash_dirty, 0);
    EXPECT_EQ(curve.getHash(), 0);
}

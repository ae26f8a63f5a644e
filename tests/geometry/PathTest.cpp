// Path: frame editing, sampling with and without loop, velocities, frame
// matrices, bad indices, and the closest-point tree against brute force.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "core/math/MatrixFormulas.h"
#include "geometry/Path.h"
#include "tests/geometry/PathTestSupport.h"

using namespace Orvanel;
using MatrixFormulas::makeVec3;

namespace {

using OrvanelTest::captureErrors;
using OrvanelTest::makeQuat;
using OrvanelTest::expectVec;

// Frames at the given times whose x positions equal their times.
void timedPath(Path &path, std::initializer_list<float> times) {
    for (float t : times) {
        const int i = path.addFrame();
        path.setFrameTime(i, t);
        path.setFramePosition(i, makeVec3(t, 0.0f, 0.0f));
    }
}

}  // namespace

TEST(PathTest, EmptyAndSingleFrameSamples) {
    Path path;
    expectVec(path.getPosition(3.0f), 0, 0, 0);
    const Math::quat r = path.getRotation(3.0f);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.w, 1.0f);
    expectVec(path.getScale(3.0f), 1, 1, 1);
    const Math::mat4 m = path.getTransform(1.0f, 1);
    for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], Math::mat4()[i]);
    expectVec(path.getLinearVelocity(1.0f), 0, 0, 0);
    expectVec(path.getAngularVelocity(1.0f), 0, 0, 0);
    EXPECT_EQ(path.getClosestFrame(makeVec3(1, 2, 3)), 0);
    EXPECT_EQ(path.getClosestTime(makeVec3(1, 2, 3)), 0.0f);

    path.addFrame();
    path.setFramePosition(0, makeVec3(4, 5, 6));
    path.setFrameTime(0, 2.0f);
    for (float time : {-10.0f, 2.0f, 99.0f}) {
        expectVec(path.getPosition(time, 1), 4, 5, 6);
        expectVec(path.getScale(time), 1, 1, 1);
        expectVec(path.getLinearVelocity(time), 0, 0, 0);
    }
    EXPECT_FLOAT_EQ(path.getTransform(0.0f)(0, 3), 4.0f);
}

// The pairs and factors of the frame search, seen through the x position
// (which equals the frame time, so x = t0 + factor * (t1 - t0)).
TEST(PathTest, FrameSearchAndLoop) {
    struct Case {
        std::initializer_list<float> times;
        float time;
        int loop;
        float x;
    };
    const Case cases[] = {
        {{0, 2}, -0.5f, 1, 1.5f}, {{0, 2}, 2.5f, 1, 0.5f}, {{0, 2}, 4.0f, 1, 0.0f},
        {{0, 2}, -2.0f, 1, 2.0f}, {{0, 2}, -0.5f, 0, 0.0f}, {{0, 2}, 2.5f, 0, 2.0f},
        {{0, 1, 3, 7}, 3.0f, 0, 3.0f}, {{0, 1, 3, 7}, 5.0f, 0, 5.0f}, {{0, 1, 3, 7}, 8.0f, 1, 1.0f},
    };
    for (const Case &c : cases) {
        Path path;
        timedPath(path, c.times);
        EXPECT_FLOAT_EQ(path.getPosition(c.time, c.loop).x, c.x) << c.time << " loop " << c.loop;
    }

    // A time equal to times[k] gives the pair (k - 1, k) with factor 1.
    Path path;
    timedPath(path, {0, 1, 3, 7});
    int first, second;
    EXPECT_EQ(path.find_frames(3.0f, 0, first, second), 1.0f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST(PathTest, EqualFrameTimes) {
    Path path;
    timedPath(path, {1, 1});
    path.setFramePosition(1, makeVec3(9, 0, 0));
    int first, second;
    EXPECT_EQ(path.find_frames(1.0f, 0, first, second), 0.0f);  // 0 / 0
    EXPECT_EQ(path.find_frames(2.0f, 0, first, second), 1.0f);
    EXPECT_EQ(path.find_frames(0.0f, 0, first, second), 0.0f);
    // With loop and a zero span every time samples the first frame.
    for (float time : {-5.0f, 1.0f, 6.0f}) EXPECT_EQ(path.getPosition(time, 1).x, 1.0f) << time;
}

TEST(PathTest, RotationInterpolation) {
    Path path;
    timedPath(path, {0, 1});
    // q against -q: no turn, the second weight is negated.
    path.setFrameRotation(1, makeQuat(0, 0, 0, -1));
    const Math::quat same = path.getRotation(0.5f);
    EXPECT_FLOAT_EQ(same.w, 1.0f);
    EXPECT_EQ(same.z, 0.0f);
    // 90 degrees about z: halfway is 45 degrees, unit length without renormalising.
    const float h = std::sqrt(0.5f);
    path.setFrameRotation(1, makeQuat(0, 0, h, h));
    const Math::quat half = path.getRotation(0.5f);
    EXPECT_NEAR(half.z, std::sin(0.3926991f), 1e-6f);
    EXPECT_NEAR(half.w, std::cos(0.3926991f), 1e-6f);
    // The ends give the stored rotations bit for bit.
    EXPECT_EQ(path.getRotation(1.0f).z, h);
    EXPECT_EQ(path.getRotation(-1.0f).w, 1.0f);

    // (0, 0, -90): q0 conj(q1) turns back by the second rotation.
    expectVec(path.getAngularVelocity(0.3f), 0, 0, -90, 1e-3f);
    path.setFramePosition(1, makeVec3(2, 4, 0));
    path.setFrameTime(1, 2.0f);
    expectVec(path.getLinearVelocity(0.3f), 1, 2, 0);
    // A turn above 180 degrees is taken the other way round.
    path.setFrameRotation(1, makeQuat(0, 0, std::sin(2.0f), std::cos(2.0f)));
    const float degrees = 2 * 2.0f * 57.295776f - 360.0f;
    expectVec(path.getAngularVelocity(0.3f), 0, 0, -degrees / 2.0f, 1e-2f);
}

TEST(PathTest, SetNumFramesResetsEveryFrame) {
    Path path;
    timedPath(path, {3, 4});
    path.setFrameScale(0, makeVec3(2, 2, 2));
    path.setFrameRotation(1, makeQuat(1, 0, 0, 0));
    path.setNumFrames(3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(path.getFrameTime(i), 0.0f);
        expectVec(path.getFramePosition(i), 0, 0, 0);
        expectVec(path.getFrameScale(i), 1, 1, 1);
        EXPECT_EQ(path.getFrameRotation(i).w, 1.0f);
    }
    EXPECT_EQ(captureErrors([&] { path.setNumFrames(-1); }), "Path::setNumFrames(): bad number of frames -1\n");
    EXPECT_EQ(path.getNumFrames(), 3);
}

TEST(PathTest, FrameMatrices) {
    Path path;
    path.addFrame();
    // Rotation 90 degrees about z, scale (2, 3, 4), position (1, 2, 3).
    const float h = std::sqrt(0.5f);
    path.setFrameRotation(0, makeQuat(0, 0, h, h));
    path.setFrameScale(0, makeVec3(2, 3, 4));
    path.setFramePosition(0, makeVec3(1, 2, 3));
    const Math::mat4 m = path.getFrameTransform(0);
    const float expected[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;

    path.addFrame();
    path.setFrameTransform(1, m);
    expectVec(path.getFrameScale(1), 2, 3, 4);
    expectVec(path.getFramePosition(1), 1, 2, 3);
    EXPECT_NEAR(path.getFrameRotation(1).z, h, 1e-6f);
    EXPECT_NEAR(path.getFrameRotation(1).w, h, 1e-6f);

    // A mirrored third column: a negative z scale and a proper rotation.
    Math::mat4 mirrored;
    mirrored(2, 2) = -5.0f;
    path.setFrameTransform(1, mirrored);
    expectVec(path.getFrameScale(1), 1, 1, -5);
    EXPECT_EQ(path.getFrameRotation(1).w, 1.0f);
    // Degenerate columns stay zero through the guarded factor.
    path.setFrameTransform(1, Math::mat4{{0}});
    expectVec(path.getFrameScale(1), 0, 0, 0);
    EXPECT_FALSE(std::isnan(path.getFrameRotation(1).w));
}

TEST(PathTest, BadFrameIndices) {
    Path path;
    path.addFrame();
    path.setFramePosition(0, makeVec3(1, 1, 1));
    const std::string errors = captureErrors([&] {
        EXPECT_EQ(path.getFrameTime(1), 0.0f);
        expectVec(path.getFramePosition(-1), 0, 0, 0);
        expectVec(path.getFrameScale(5), 1, 1, 1);
        EXPECT_EQ(path.getFrameRotation(1).w, 1.0f);
        EXPECT_EQ(path.getFrameTransform(1)[0], 1.0f);
        path.setFramePosition(1, makeVec3(9, 9, 9));
        path.removeFrame(-1);
    });
    EXPECT_EQ(errors,
              "Path::getFrameTime(): bad frame index 1\n"
              "Path::getFramePosition(): bad frame index -1\n"
              "Path::getFrameScale(): bad frame index 5\n"
              "Path::getFrameRotation(): bad frame index 1\n"
              "Path::getFrameTransform(): bad frame index 1\n"
              "Path::setFramePosition(): bad frame index 1\n"
              "Path::removeFrame(): bad frame index -1\n");
    EXPECT_EQ(path.getNumFrames(), 1);
    expectVec(path.getFramePosition(0), 1, 1, 1);
}

TEST(PathTest, RemoveAndCopy) {
    Path path;
    timedPath(path, {0, 1, 2});
    path.removeFrame(1);
    EXPECT_EQ(path.getNumFrames(), 2);
    EXPECT_EQ(path.getFrameTime(1), 2.0f);
    path.getClosestFrame(makeVec3(0, 0, 0));
    Path copy(path);
    EXPECT_EQ(copy.getTreeNodes().size(), 0);
    EXPECT_EQ(copy.getFrameTime(1), 2.0f);
    path.clear();
    EXPECT_EQ(path.getNumFrames(), 0);
    EXPECT_EQ(copy.getNumFrames(), 2);
}

// Which edits drop the tree: positions, times and the frame list do,
// rotations and scales do not.
TEST(PathTest, EditsThatClearTheTree) {
    const std::pair<const char *, std::function<void(Path &)>> edits[] = {
        {"addFrame", [](Path &p) { p.addFrame(); }},
        {"removeFrame", [](Path &p) { p.removeFrame(0); }},
        {"clear", [](Path &p) { p.clear(); }},
        {"setNumFrames", [](Path &p) { p.setNumFrames(4); }},
        {"setFrameTime", [](Path &p) { p.setFrameTime(0, 1.0f); }},
        {"setFramePosition", [](Path &p) { p.setFramePosition(0, makeVec3(1, 0, 0)); }},
        {"setFrameTransform", [](Path &p) { p.setFrameTransform(0, Math::mat4()); }},
        {"setFrameRotation", [](Path &p) { p.setFrameRotation(0, makeQuat(1, 0, 0, 0)); }},
        {"setFrameScale", [](Path &p) { p.setFrameScale(0, makeVec3(3, 3, 3)); }},
    };
    for (const auto &[name, edit] : edits) {
        Path path;
        timedPath(path, {0, 1, 2, 3});
        path.getClosestTime(makeVec3(0, 1, 0));
        ASSERT_GT(path.getTreeNodes().size(), 0);
        edit(path);
        const bool kept = std::string(name) == "setFrameRotation" || std::string(name) == "setFrameScale";
        EXPECT_EQ(path.getTreeNodes().size() != 0, kept) << name;
    }
}

// Four segments along x, split at the box centre into halves and again.
TEST(PathTest, TreeOrder) {
    Path path;
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}) {
        const int i = path.addFrame();
        path.setFramePosition(i, makeVec3(x, 0, 0));
        path.setFrameTime(i, x * 10.0f);
    }
    path.update_tree();
    const Vector<Path::TreeNode> &nodes = path.getTreeNodes();
    ASSERT_EQ(nodes.size(), 7);
    // Pre-order: 0 root, 1 left (segments 0, 1), 2 and 3 its leaves, 4 right, 5 and 6 its leaves.
    const int links[7][2] = {{1, 4}, {2, 3}, {-1, -1}, {-1, -1}, {5, 6}, {-1, -1}, {-1, -1}};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(nodes[i].left, links[i][0]) << i;
        EXPECT_EQ(nodes[i].right, links[i][1]) << i;
    }
    // Only the first point widens the box by 0.0001.
    EXPECT_FLOAT_EQ(nodes[0].center[0], 1.99995f);
    EXPECT_FLOAT_EQ(nodes[0].radius, 2.00005f);
    const Vector<int> &segments = path.getTreeSegments();
    ASSERT_EQ(segments.size(), 4);
    for (int i = 0; i < 4; i++) EXPECT_EQ(segments[i], i);
    for (int leaf : {2, 3, 5, 6}) EXPECT_EQ(nodes[leaf].end - nodes[leaf].begin, 1);
    // The point nearest to the last frame names the last segment.
    EXPECT_EQ(path.getClosestFrame(makeVec3(9, 0, 0)), 3);
    EXPECT_FLOAT_EQ(path.getClosestTime(makeVec3(2.5f, 1, 0)), 25.0f);
}

namespace {

// The closest segment and its time by looking at every segment in order.
void bruteForce(const Path &path, const Math::vec3 &point, int &frame, float &time, float &best, float &second) {
    best = 1e9f, second = 1e9f, frame = 0, time = 0.0f;
    for (int s = 0; s + 1 < path.getNumFrames(); s++) {
        const Math::vec3 a = path.getFramePosition(s);
        const Math::vec3 d = MatrixFormulas::difference(path.getFramePosition(s + 1), a);
        const float l = MatrixFormulas::dot3(d, d);
        float t = 0.0f;
        if (l >= 1e-6f) t = std::fmin(std::fmax(MatrixFormulas::dot3(MatrixFormulas::difference(point, a), d) / l, 0.0f), 1.0f);
        const Math::vec3 e = MatrixFormulas::difference(makeVec3(a.x + d.x * t, a.y + d.y * t, a.z + d.z * t), point);
        const float distance = MatrixFormulas::dot3(e, e);
        if (distance < best) {
            second = best;
            best = distance, frame = s;
            time = path.getFrameTime(s) + (path.getFrameTime(s + 1) - path.getFrameTime(s)) * t;
        } else if (distance < second) {
            second = distance;
        }
    }
}

}  // namespace

TEST(PathTest, ClosestMatchesBruteForce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int count : {0, 1, 2, 3, 17, 200, 2000}) {
        Path path;
        path.setNumFrames(count);
        Math::vec3 p;
        for (int i = 0; i < count; i++) {
            // Repeated points and zero-length segments among the steps.
            if (random() % 5 != 0) p = makeVec3(p.x + unit(random), p.y + unit(random), p.z + unit(random));
            path.setFramePosition(i, p);
            path.setFrameTime(i, static_cast<float>(i));
        }
        for (int q = 0; q < 200; q++) {
            const Math::vec3 point = makeVec3(unit(random) * 20, unit(random) * 20, unit(random) * 20);
            int frame;
            float time, best, second;
            bruteForce(path, point, frame, time, best, second);
            // Near-ties may fall either way by the order of the walk.
            if (second - best < 1e-4f * (1.0f + best)) continue;
            EXPECT_EQ(path.getClosestFrame(point), frame) << count;
            EXPECT_EQ(path.getClosestTime(point), time) << count;
        }
    }
}

TEST(PathTest, TwoThreadsBuildTheTreeOnce) {
    for (int round = 0; round < 20; round++) {
        Path path;
        path.setNumFrames(3000);
        for (int i = 0; i < 3000; i++) path.setFramePosition(i, makeVec3(std::sin(i * 0.1f) * i, std::cos(i * 0.3f), i * 0.01f));
        Path single(path);
        single.update_tree();
        int a = -1, b = -1;
        std::thread first([&] { a = path.getClosestFrame(makeVec3(5, 0, 0)); });
        std::thread second([&] { b = path.getClosestFrame(makeVec3(5, 0, 0)); });
        first.join();
        second.join();
        EXPECT_EQ(a, b);
        EXPECT_EQ(path.getTreeNodes().size(), single.getTreeNodes().size());
        EXPECT_EQ(path.getTreeSegments().size(), 2999);
    }
}

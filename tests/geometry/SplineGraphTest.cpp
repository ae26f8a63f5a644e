// SplineGraph: evaluation and length, the editing operations with their
// index shifts, bounds messages, and the invariants after random edits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "core/math/MatrixFormulas.h"
#include "geometry/SplineGraph.h"
#include "tests/geometry/PathTestSupport.h"

using namespace Orvanel;
using MatrixFormulas::makeVec3;

namespace {

using OrvanelTest::captureErrors;
using OrvanelTest::expectVec;

// Builds small SplineGraphs in memory, edits them, and checks coordinates, indices, messages and
// the links between records. Points and segments are addressed by index, and a removal can move
// the last element into the freed slot, so the tests read indices again after an edit instead of
// keeping old ones. straight() supplies segments with predictable geometry, and expectInvariants()
// walks the point and segment records in both directions after the edits. The last test applies
// the same check after each of thousands of random operations.
const Math::vec3 UP = makeVec3(0, 1, 0);

// Tangents are offsets from their own end point, so a third of the chord at one end and minus a
// third at the other put the control points at one and two thirds of the line. From x = 0 to x = 4
// they are 4/3 and -4/3. Returns the new segment's index.
int straight(SplineGraph &g, int a, int b) {
    const Math::vec3 d = MatrixFormulas::difference(g.getPoint(b), g.getPoint(a));
    return g.addSegment(a, MatrixFormulas::scaled(d, 1.0f / 3.0f), UP, b, MatrixFormulas::scaled(d, -1.0f / 3.0f), UP);
}

// Index = position; every segment listed at both ends (twice for a loop)
// and nowhere else.
void expectInvariants(const SplineGraph &g) {
    // The ASSERT macros return from this helper only, not from the calling test, so a caller that
    // must stop has to check HasFatalFailure() itself.
    for (int i = 0; i < g.getNumPoints(); i++) {
        const SplineGraph::Point *p = g.getPointRecord(i);
        ASSERT_EQ(p->index, i);
        for (const SplineGraph::Segment *s : p->segments) {
            ASSERT_TRUE(s->start == p || s->end == p);
            // Compares addresses, not contents: a stale pointer to a moved or deleted record fails
            // even if its values look right.
            ASSERT_EQ(g.getSegmentRecord(s->index), s);
        }
    }
    for (int i = 0; i < g.getNumSegments(); i++) {
        const SplineGraph::Segment *s = g.getSegmentRecord(i);
        ASSERT_EQ(s->index, i);
        ASSERT_EQ(g.getPointRecord(s->start->index), s->start);
        ASSERT_EQ(g.getPointRecord(s->end->index), s->end);
        // A loop has both entries in one point's list, so the first pass already counts 2. Walking
        // the end point as well would count them again and give 4.
        int listed = 0;
        for (const SplineGraph::Segment *e : s->start->segments) listed += e == s;
        if (s->start != s->end)
            for (const SplineGraph::Segment *e : s->end->segments) listed += e == s;
        ASSERT_EQ(listed, 2);
    }
}

}  // namespace

TEST(SplineGraphTest, EvaluationAndLength) {
    SplineGraph g;
    g.addPoint(makeVec3(0, 0, 0));
    g.addPoint(makeVec3(3, 0, 0));
    const int s = g.addSegment(0, makeVec3(1, 0, 0), UP, 1, makeVec3(-1, 0, 0), UP);
    EXPECT_EQ(g.getLength(s), 3.0f);
    expectVec(g.calcSegmentPoint(s, 0.5f), 1.5f, 0, 0);
    // The derivative at the start is three times the start tangent, 3 * 1 = 3. With evenly spaced
    // control points it is the same at the middle.
    expectVec(g.calcSegmentTangent(s, 0.0f), 3, 0, 0);
    expectVec(g.calcSegmentTangent(s, 0.5f), 3, 0, 0);

    // A quarter circle of radius 1 with the usual control length.
    g.addPoint(makeVec3(0, 1, 0));
    const float k = 0.5522847f;
    // The segment is first added between (3, 0, 0) and (0, 1, 0) with zero tangents, then shaped
    // by the setters. The control points end up at (1, k, 0) and (k, 1, 0).
    const int arc = g.addSegment(1, makeVec3(0, 0, 0), UP, 2, makeVec3(0, 0, 0), UP);
    g.setSegmentStartPoint(arc, makeVec3(1, 0, 0));
    g.setSegmentStartTangent(arc, makeVec3(0, k, 0));
    g.setSegmentEndTangent(arc, makeVec3(k, 0, 0));
    // Flat pieces count as chords, so the sum stays a little short of the arc.
    EXPECT_NEAR(g.getLength(arc), 1.5708f, 3e-3f);
    // Moving the start point moved the point shared with the first segment.
    expectVec(g.getSegmentEndPoint(s), 1, 0, 0);

    // Same start and end point: 0 whatever the tangents; zero tangents: the chord.
    const int loop = g.addSegment(0, makeVec3(5, 5, 5), UP, 0, makeVec3(1, 2, 3), UP);
    EXPECT_EQ(g.getLength(loop), 0.0f);
    const int flat = g.addSegment(0, Math::vec3(), UP, 2, Math::vec3(), UP);
    // Points 0 and 2 are (0, 0, 0) and (0, 1, 0), so the chord is 1.
    EXPECT_EQ(g.getLength(flat), 1.0f);
    // Non-finite control points end at once with the chord.
    g.setSegmentStartTangent(flat, makeVec3(INFINITY, NAN, 0));
    EXPECT_EQ(g.getLength(flat), 1.0f);
}

TEST(SplineGraphTest, UpVectors) {
    SplineGraph g;
    g.addPoint(makeVec3(0, 0, 0));
    g.addPoint(makeVec3(1, 0, 0));
    const int s = g.addSegment(0, Math::vec3(), makeVec3(0, 2, 0), 1, Math::vec3(), makeVec3(0, 0, 3));
    expectVec(g.getSegmentStartUpVector(s), 0, 1, 0);
    // Halfway between +Y and +Z the vector has turned 45 degrees and kept its unit length; a plain
    // average would give 0.5 in both components.
    expectVec(g.calcSegmentUpVector(s, 0.5f), 0, std::sqrt(0.5f), std::sqrt(0.5f));
    expectVec(g.calcSegmentUpVector(s, 1.0f), 0, 0, 1);
    // Opposite ups: a zero axis, so start_up * cos(theta).
    g.setSegmentEndUpVector(s, makeVec3(0, -1, 0));
    // The expected value is close to zero, not a unit vector, so callers can't count on unit
    // length when the two ups are opposite.
    expectVec(g.calcSegmentUpVector(s, 0.5f), 0, std::cos(1.5707963f * 0.99999994f), 0);
    // Parallel ups give start_up; a zero up is stored as zero.
    g.setSegmentEndUpVector(s, makeVec3(0, 7, 0));
    expectVec(g.calcSegmentUpVector(s, 0.3f), 0, 1, 0);
    g.setSegmentStartUpVector(s, Math::vec3());
    expectVec(g.getSegmentStartUpVector(s), 0, 0, 0);
    // Nearly parallel unit ups whose rounded dot exceeds 1 still give numbers.
    g.setSegmentStartUpVector(s, makeVec3(0.1f, 0.7f, 0.3f));
    g.setSegmentEndUpVector(s, makeVec3(0.1f, 0.7f, 0.3f));
    EXPECT_FALSE(std::isnan(g.calcSegmentUpVector(s, 0.5f).x));
}

TEST(SplineGraphTest, RemovePointMovesTheLast) {
    SplineGraph g;
    for (int i = 0; i < 3; i++) g.addPoint(makeVec3(static_cast<float>(i), 0, 0));
    straight(g, 1, 2);
    // Point 2 is the last, so it moves into slot 0. The segment's end index follows it from 2 to
    // 0, while its start stays at 1.
    g.removePoint(0);
    EXPECT_EQ(g.getSegmentStartPointIndex(0), 1);
    EXPECT_EQ(g.getSegmentEndPointIndex(0), 0);
    expectVec(g.getPoint(0), 2, 0, 0);
    expectInvariants(g);
}

TEST(SplineGraphTest, RemovePointWithMerge) {
    SplineGraph g;
    for (int i = 0; i < 3; i++) g.addPoint(makeVec3(static_cast<float>(i), 0, 0));
    straight(g, 0, 1);
    // The end tangent and up differ from what straight() would give, so the checks below can tell
    // that the merged segment takes its end from this one.
    g.addSegment(1, Math::vec3(), UP, 2, makeVec3(-7, 0, 0), makeVec3(0, 0, 1));
    // Exactly two segments meet at point 1, so with the merge flag set they become a single
    // segment from point 0 to the old point 2.
    g.removePoint(1, 1);
    ASSERT_EQ(g.getNumSegments(), 1);
    ASSERT_EQ(g.getNumPoints(), 2);
    EXPECT_EQ(g.getSegmentStartPointIndex(0), 0);
    EXPECT_EQ(g.getSegmentEndPointIndex(0), 1);  // point 2 moved to index 1
    expectVec(g.getSegmentEndTangent(0), -7, 0, 0);
    expectVec(g.getSegmentEndUpVector(0), 0, 0, 1);
    expectInvariants(g);

    // One or three segments: merge has no effect, all of them go.
    SplineGraph star;
    for (int i = 0; i < 4; i++) star.addPoint(makeVec3(static_cast<float>(i), 1, 0));
    for (int i = 1; i < 4; i++) straight(star, 0, i);
    star.removePoint(0, 1);
    EXPECT_EQ(star.getNumSegments(), 0);
    EXPECT_EQ(star.getNumPoints(), 3);
    expectInvariants(star);
}

TEST(SplineGraphTest, RemoveSegmentKeepsSharedPoints) {
    SplineGraph g;
    for (int i = 0; i < 3; i++) g.addPoint(makeVec3(static_cast<float>(i), 0, 0));
    straight(g, 0, 1);
    straight(g, 1, 2);
    // With the second argument set, end points left without segments go too. Point 0 is removed,
    // but point 1 is still used by the other segment. Both removals shift indices, so the survivor
    // is checked by its start coordinate.
    g.removeSegment(0, 1);
    EXPECT_EQ(g.getNumPoints(), 2);
    EXPECT_EQ(g.getNumSegments(), 1);
    expectVec(g.getSegmentStartPoint(0), 1, 0, 0);
    expectInvariants(g);
}

TEST(SplineGraphTest, SplitPoint) {
    SplineGraph g;
    for (int i = 0; i < 4; i++) g.addPoint(makeVec3(static_cast<float>(i), 0, 0));
    for (int i = 1; i < 4; i++) straight(g, i, 0);
    // The first segment keeps point 0 and the other two get a copy each, appended at the end: 4
    // points become 6, with the copies at 4 and 5.
    g.splitPoint(0);
    ASSERT_EQ(g.getNumPoints(), 6);
    EXPECT_EQ(g.getSegmentEndPointIndex(0), 0);
    EXPECT_EQ(g.getSegmentEndPointIndex(1), 4);
    EXPECT_EQ(g.getSegmentEndPointIndex(2), 5);
    expectVec(g.getPoint(5), 0, 0, 0);
    expectInvariants(g);
}

TEST(SplineGraphTest, WeldPoints) {
    SplineGraph g;
    for (int i = 0; i < 6; i++) g.addPoint(makeVec3(static_cast<float>(i), 0, 0));
    straight(g, 0, 2);
    const int joining = straight(g, 2, 5);
    straight(g, 5, 1);
    Vector<int> list;
    // Given in descending order on purpose, to show that weldPoints() reorders the caller's list.
    list.append(5);
    list.append(2);
    Vector<int> removed;
    // An old entry, which must be gone afterwards: a successful weld replaces the contents of the
    // output list.
    removed.append(99);
    g.weldPoints(list, &removed);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[1], 5);
    ASSERT_EQ(removed.size(), 1);
    // The segment between the two welded points would collapse into a loop, so it is removed and
    // reported under the index it had before the call.
    EXPECT_EQ(removed[0], joining);
    ASSERT_EQ(g.getNumPoints(), 5);
    // The welded point sits at the average, (2 + 5) / 2 = 3.5, and keeps the lowest index of the
    // list.
    expectVec(g.getPoint(2), 3.5f, 0, 0);
    EXPECT_EQ(g.getNumSegments(), 2);
    // Formerly segment 2, from point 5 to point 1. It fills the slot of the removed segment and
    // now starts at the welded point.
    EXPECT_EQ(g.getSegmentStartPointIndex(1), 2);
    expectInvariants(g);

    // Bad and repeated indices change nothing.
    Vector<int> bad;
    bad.append(1);
    bad.append(9);
    EXPECT_EQ(captureErrors([&] { g.weldPoints(bad, &removed); }),
              "SplineGraph::weldPoints(): index \"9\" exceeded point array bounds\n");
    bad[1] = 1;
    EXPECT_EQ(captureErrors([&] { g.weldPoints(bad, &removed); }),
              "SplineGraph::weldPoints(): index \"1\" is repeated\n");
    EXPECT_EQ(g.getNumPoints(), 5);
    // A refused call leaves the output list alone, so the entry from the successful weld is still
    // there.
    EXPECT_EQ(removed.size(), 1);
}

TEST(SplineGraphTest, InsertPointToSegment) {
    SplineGraph g;
    g.addPoint(makeVec3(0, 0, 0));
    g.addPoint(makeVec3(4, 0, 0));
    straight(g, 0, 1);
    // The first segment is shortened to end at the new point, and the second half is appended as
    // segment 1, running to the old end point.
    g.insertPointToSegment(0, 0.5f);
    ASSERT_EQ(g.getNumPoints(), 3);
    ASSERT_EQ(g.getNumSegments(), 2);
    expectVec(g.getPoint(2), 2, 0, 0);
    // The tangents on the two sides of the new point are equal and opposite, so the direction
    // carries on through it.
    expectVec(g.getSegmentEndTangent(0), -1, 0, 0);
    expectVec(g.getSegmentStartTangent(1), 1, 0, 0);
    EXPECT_EQ(g.getSegmentStartPointIndex(1), 2);
    EXPECT_EQ(g.getSegmentEndPointIndex(1), 1);
    // The outer tangent keeps its old length of 4/3 although the segment it belongs to is now half
    // as long.
    expectVec(g.getSegmentEndTangent(1), -4.0f / 3.0f, 0, 0);
    expectInvariants(g);
}

TEST(SplineGraphTest, BoundsMessages) {
    SplineGraph g;
    g.addPoint(makeVec3(1, 1, 1));
    // All calls go into one capture, so the order of the messages is checked as well. Getters fall
    // back to a zero vector, -1 or 0.
    const std::string errors = captureErrors([&] {
        expectVec(g.getPoint(1), 0, 0, 0);
        EXPECT_EQ(g.getSegmentStartPointIndex(-1), -1);
        EXPECT_EQ(g.getSegmentEndPointIndex(0), -1);
        expectVec(g.calcSegmentPoint(0, 0.5f), 0, 0, 0);
        EXPECT_EQ(g.getLength(0), 0.0f);
        // Index 0 is valid and 1 is not, so the message has to name the end point.
        EXPECT_EQ(g.addSegment(0, UP, UP, 1, UP, UP), -1);
        g.removePoint(-1);
    });
    EXPECT_EQ(errors,
              "SplineGraph::getPoint(): index \"1\" exceeded point array bounds\n"
              "SplineGraph::getSegmentStartPointIndex(): index \"-1\" exceeded segment array bounds\n"
              "SplineGraph::getSegmentEndPointIndex(): index \"0\" exceeded segment array bounds\n"
              "SplineGraph::calcSegmentPoint(): index \"0\" exceeded segment array bounds\n"
              "SplineGraph::length(): index \"0\" exceeded segment array bounds\n"
              "SplineGraph::addSegment(): index \"1\" exceeded point array bounds\n"
              "SplineGraph::removePoint(): index \"-1\" exceeded point array bounds\n");
    Vector<int> out;
    out.append(7);
    captureErrors([&] { g.getPointSegmentsIndices(3, out); });
    // The list still holds its old element: a bad index returns before the output is cleared.
    EXPECT_EQ(out.size(), 1);
    EXPECT_EQ(g.getNumPoints(), 1);
    EXPECT_EQ(g.getNumSegments(), 0);
}

TEST(SplineGraphTest, RandomEditsKeepInvariants) {
    // A fixed seed makes a failure repeatable with the same build. Another compiler may evaluate
    // the random() calls inside one argument list in a different order and so take a different
    // path.
    std::mt19937 random(11);
    SplineGraph g;
    for (int step = 0; step < 3000; step++) {
        const int points = g.getNumPoints(), segments = g.getNumSegments();
        const int pick = static_cast<int>(random() % 9);
        // Adding a point when there are fewer than two keeps the divisors below from being zero;
        // the tests on segments do the same for removal and insertion. When there are no segments,
        // picks 5 and 7 change nothing.
        if (pick <= 1 || points < 2) {
            g.addPoint(makeVec3(random() % 10, random() % 10, random() % 10));
        } else if (pick <= 3) {
            // Start and end are drawn independently, so loops occur as well.
            g.addSegment(random() % points, makeVec3(1, 0, 0), UP, random() % points, makeVec3(0, 1, 0), UP);
        } else if (pick == 4) {
            g.removePoint(random() % points, random() % 2);
        } else if (pick == 5 && segments) {
            g.removeSegment(random() % segments, random() % 2);
        } else if (pick == 6) {
            g.splitPoint(random() % points);
        } else if (pick == 7 && segments) {
            g.insertPointToSegment(random() % segments, 0.25f);
        } else if (pick == 8) {
            Vector<int> list, removed;
            // Indices are collected in ascending order without repeats, since weldPoints() refuses
            // a repeated index. The list may well be empty or hold a single point.
            for (int i = 0; i < points; i++)
                if (random() % 4 == 0) list.append(i);
            g.weldPoints(list, &removed);
        }
        expectInvariants(g);
        // Ends the run at the first broken step; otherwise the loop would go on editing a graph
        // already known to be inconsistent.
        if (testing::Test::HasFatalFailure()) FAIL() << "after step " << step;
    }
    SplineGraph copy(g);
    // The check goes by address, so it also fails if records in the copy still point at records of
    // the original graph.
    expectInvariants(copy);
    EXPECT_EQ(copy.getNumSegments(), g.getNumSegments());
}

/*
 * Edits a graph whose points and segments link to each other by pointer, while callers address
 * both by index. The public members check the index first, then work on record pointers, because a
 * removal can renumber the last record. Two invariants tie the edits together: a record's index
 * equals its slot in its vector, and a segment stands once in its point's list for each of its
 * ends there. Edits that move an end therefore change the segment's pointer and the lists of both
 * points, and those that change an up vector also refresh the stored angle.
 */
#include "geometry/SplineGraph.h"

#include <algorithm>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"

namespace Orvanel {

using namespace MatrixFormulas;

namespace {

// Removes entry i by moving the last entry into its place.
template <class V>
void removeUnordered(V &list, int i) {
    // With i at the last entry this assigns the entry to itself and the pop drops it, so that case
    // needs no test. The list must not be empty.
    list[i] = list[list.size() - 1];
    list.pop();
}

}  // namespace

SplineGraph::SplineGraph() = default;

// The copies' lists follow segment order, whatever the source's lists hold.
SplineGraph::SplineGraph(const SplineGraph &other) : OrvanelBaseObject() {
    // Points go in first and in order, so each copy has the index of its source and the segment
    // loop can translate pointers through it.
    for (const Point *p : other.points) addPoint(p->position);
    for (const Segment *s : other.segments) {
        // The record copy brings over index, tangents, up vectors and angle, but its two point
        // pointers still lead into the other graph until the next two lines replace them.
        Segment *copy = new Segment(*s);
        copy->start = points[s->start->index];
        copy->end = points[s->end->index];
        segments.append(copy);
        copy->start->segments.append(copy);
        copy->end->segments.append(copy);
    }
}

SplineGraph::SplineGraph(const char *name) {
    load(name);
}

SplineGraph::~SplineGraph() {
    clear();
}

OrvanelWeakHolder *SplineGraph::createWeakHolder() {
    return nullptr;
}

void SplineGraph::clear() {
    // The records are freed straight from the vectors, with no unlinking or renumbering, since
    // both vectors are emptied right after.
    for (Segment *s : segments) delete s;
    for (Point *p : points) delete p;
    segments.clear();
    points.clear();
}

bool SplineGraph::checkPoint(int point, const char *function) const {
    if (point >= 0 && point < points.size()) return true;
    Log::error("SplineGraph::%s(): index \"%d\" exceeded point array bounds\n", function, point);
    return false;
}

bool SplineGraph::checkSegment(int segment, const char *function) const {
    if (segment >= 0 && segment < segments.size()) return true;
    Log::error("SplineGraph::%s(): index \"%d\" exceeded segment array bounds\n", function, segment);
    return false;
}

// Drops just the first match, so a loop keeps the entry for its other end. Without a match the
// list stays as it is.
void SplineGraph::unlink(Point *point, Segment *segment) {
    for (int i = 0; i < point->segments.size(); i++)
        if (point->segments[i] == segment) return removeUnordered(point->segments, i);
}

// The segment must touch from, because the else branch replaces the start without a test. For a
// loop, a first call moves the end and a second one the start. Neither point's list is changed
// here; callers do that.
void SplineGraph::relink(Segment *segment, Point *from, Point *to) {
    if (segment->end == from)
        segment->end = to;
    else
        segment->start = to;
}

// Limit: rounding can put the dot of two unit vectors just outside [-1, 1];
// the clamp keeps the angle a number.
void SplineGraph::updateAngle(Segment *segment) {
    segment->angle = clampedAcos(dot3(segment->start_up, segment->end_up));
}

int SplineGraph::addPoint(const Math::vec3 &position) {
    Point *p = new Point;
    // Taken before the append, so the index is the slot the record is about to get.
    p->index = points.size();
    p->position = position;
    points.append(p);
    return p->index;
}

void SplineGraph::removePointRecord(Point *point) {
    // The index is read before the record is freed. With four points, removing index 1 moves the
    // record of slot 3 into slot 1 and renumbers it to 1; removing index 3 moves nothing, and the
    // test below skips the renumbering.
    const int index = point->index;
    delete point;
    removeUnordered(points, index);
    if (index < points.size()) points[index]->index = index;
}

void SplineGraph::removeSegmentRecord(Segment *segment, int remove_points) {
    // For a loop both entries are the same point. The first pass leaves one list entry, so the
    // point cannot be removed until the second pass, after which it is no longer used.
    Point *ends[2] = {segment->start, segment->end};
    for (Point *p : ends) {
        unlink(p, segment);
        if (remove_points && p->segments.size() == 0) removePointRecord(p);
    }
    const int index = segment->index;
    delete segment;
    removeUnordered(segments, index);
    if (index < segments.size()) segments[index]->index = index;
}

void SplineGraph::removePoint(int point, int merge) {
    if (!checkPoint(point, "removePoint")) return;
    Point *p = points[point];
    // A copy, because unlinking and removing segments reorder and shrink the point's own list.
    VectorStack<Segment *, 4> list(p->segments);
    if (merge && list.size() == 2) {
        Segment *a = list[0];
        Segment *b = list[1];
        unlink(p, a);
        // If a runs from point 0 to 1 and b from 1 to 2, merging at point 1 turns a into 0 to 2,
        // with b's tangent and up vector at the far end. The two references below point into b,
        // which stays alive until the removal loop.
        const bool bEndsHere = b->end == p;
        Point *far = bEndsHere ? b->start : b->end;
        const Math::vec3 &farTangent = bEndsHere ? b->start_tangent : b->end_tangent;
        const Math::vec3 &farUp = bEndsHere ? b->start_up : b->end_up;
        if (a->end == p) {
            a->end = far;
            a->end_tangent = farTangent;
            a->end_up = farUp;
        } else {
            a->start = far;
            a->start_tangent = farTangent;
            a->start_up = farUp;
        }
        far->segments.append(a);
        updateAngle(a);
        // Reloaded so that a, no longer listed here, survives the removal below and only b goes.
        // If both entries were one loop, it was appended to this same point again and is still
        // removed.
        list = p->segments;
    }
    // A loop is listed twice but removed once.
    for (int i = 0; i < list.size(); i++)
        if (std::find(list.begin(), list.begin() + i, list[i]) == list.begin() + i) removeSegmentRecord(list[i], 0);
    // The removals above pass 0 for remove_points, which keeps p alive until this line even when
    // its last segment is gone.
    removePointRecord(p);
}

void SplineGraph::splitPoint(int point) {
    if (!checkPoint(point, "splitPoint")) return;
    Point *p = points[point];
    if (p->segments.size() <= 1) return;
    VectorStack<Segment *, 4> moved;
    for (int i = 1; i < p->segments.size(); i++) moved.append(p->segments[i]);
    // The first segment stays with the old point. Three entries thus give two new points at the
    // same position, and a loop is opened because its two entries part.
    p->segments.resize(1);
    for (Segment *s : moved) {
        Point *fresh = points[addPoint(p->position)];
        relink(s, p, fresh);
        fresh->segments.append(s);
    }
}

// Checked first: a bad or repeated index would make the removals below hit
// a wrong or already freed point.
void SplineGraph::weldPoints(Vector<int> &list, Vector<int> *removed) {
    // On this and the other early returns, removed keeps its previous contents.
    if (list.size() < 2) return;
    for (int i = 0; i < list.size(); i++) {
        if (!checkPoint(list[i], "weldPoints")) return;
        if (std::find(list.begin(), list.begin() + i, list[i]) != list.begin() + i) {
            Log::error("SplineGraph::weldPoints(): index \"%d\" is repeated\n", list[i]);
            return;
        }
    }
    if (removed) removed->clear();
    // The survivor keeps its index through the welding: the points removed later all have higher
    // indices, so the last record moved into a gap is never the survivor. The caller's list is
    // reordered by this swap.
    std::swap(list[0], *std::min_element(list.begin(), list.end()));

    // Pointers are collected before anything is removed, since the indices in the list go stale
    // once records move.
    Vector<Point *> welded;
    Vector<Segment *> entries;
    for (int i : list) {
        welded.append(points[i]);
        for (Segment *s : points[i]->segments) entries.append(s);
    }
    // A segment listed twice joins two welded points (or loops at one).
    Vector<Segment *> sorted(entries);
    // Sorted by address only to count entries quickly. The removals follow the order of entries,
    // so they don't depend on where the records were allocated.
    std::sort(sorted.begin(), sorted.end());
    Vector<Segment *> gone;
    for (Segment *s : entries) {
        if (std::upper_bound(sorted.begin(), sorted.end(), s) - std::lower_bound(sorted.begin(), sorted.end(), s) < 2)
            continue;
        // The second entry of a removed segment is a dangling pointer, so it is filtered out here
        // before s is dereferenced.
        if (std::find(gone.begin(), gone.end(), s) != gone.end()) continue;
        gone.append(s);
        // This is the index at the moment of removal. With five segments, removing 1 and then the
        // one that began as 4 reports 1 twice, so a reader must apply the indices in sequence.
        if (removed) removed->append(s->index);
        removeSegmentRecord(s, 0);
    }

    Point *survivor = welded[0];
    Math::vec3 sum = survivor->position;
    for (int i = 1; i < welded.size(); i++) {
        Point *p = welded[i];
        for (int k = 0; k < 3; k++) sum[k] += p->position[k];
        for (Segment *s : p->segments) {
            // Segments joining two welded points are already gone, so each one left has a single
            // end at p and one relink is enough.
            relink(s, p, survivor);
            survivor->segments.append(s);
        }
        p->segments.clear();
        removePointRecord(p);
    }
    const float count = static_cast<float>(welded.size());
    survivor->position = makeVec3(sum.x / count, sum.y / count, sum.z / count);
}

// p, d and u come from the segment before any edit; both halves then meet
// with unit tangents, so the point stays on the curve but the shape does not.
void SplineGraph::insertPointToSegment(int segment, float t) {
    if (!checkSegment(segment, "insertPointToSegment")) return;
    Segment *s = segments[segment];
    const Math::vec3 p = point(*s, t);
    const Math::vec3 d = normalized(tangent(*s, t));
    const Math::vec3 u = normalized(upVector(*s, t));
    const int middle = addPoint(p);
    // Must run before s is changed: the new second half takes over the old end point, tangent and
    // up vector.
    addSegment(middle, d, u, s->end->index, s->end_tangent, s->end_up);
    // For a loop this removes one of the two entries, and the other still stands for the start.
    unlink(s->end, s);
    s->end = points[middle];
    s->end->segments.append(s);
    // Negated because an end tangent points back into the curve, while d runs forward along it.
    s->end_tangent = scaled(d, -1.0f);
    s->end_up = u;
    updateAngle(s);
}

Math::vec3 SplineGraph::getPoint(int point) const {
    return checkPoint(point, "getPoint") ? points[point]->position : Math::vec3();
}

void SplineGraph::setPoint(int point, const Math::vec3 &position) {
    // Segments read the position through their point pointer, so nothing in them needs updating.
    if (checkPoint(point, "setPoint")) points[point]->position = position;
}

void SplineGraph::getPointSegmentsIndices(int point, Vector<int> &out) const {
    if (!checkPoint(point, "getPointSegmentsIndices")) return;
    // A bad index leaves out untouched. A loop puts its index in twice.
    out.clear();
    for (const Segment *s : points[point]->segments) out.append(s->index);
}

int SplineGraph::addSegment(int start_point, const Math::vec3 &start_tangent, const Math::vec3 &start_up,
                            int end_point, const Math::vec3 &end_tangent, const Math::vec3 &end_up) {
    // The second check is skipped when the first fails, so one call prints at most one message,
    // and nothing is allocated before both pass.
    if (!checkPoint(start_point, "addSegment") || !checkPoint(end_point, "addSegment")) return -1;
    Segment *s = new Segment;
    s->index = segments.size();
    s->start = points[start_point];
    s->start_tangent = start_tangent;
    s->start_up = normalized(start_up);
    s->end = points[end_point];
    s->end_tangent = end_tangent;
    s->end_up = normalized(end_up);
    updateAngle(s);
    segments.append(s);
    // With equal start and end points both appends go to the same list, which gives the loop its
    // two entries.
    s->start->segments.append(s);
    s->end->segments.append(s);
    return s->index;
}

void SplineGraph::removeSegment(int segment, int remove_points) {
    if (checkSegment(segment, "removeSegment")) removeSegmentRecord(segments[segment], remove_points);
}

int SplineGraph::getSegmentStartPointIndex(int segment) const {
    return checkSegment(segment, "getSegmentStartPointIndex") ? segments[segment]->start->index : -1;
}

int SplineGraph::getSegmentEndPointIndex(int segment) const {
    return checkSegment(segment, "getSegmentEndPointIndex") ? segments[segment]->end->index : -1;
}

Math::vec3 SplineGraph::getSegmentStartPoint(int segment) const {
    return checkSegment(segment, "getSegmentStartPoint") ? segments[segment]->start->position : Math::vec3();
}

Math::vec3 SplineGraph::getSegmentEndPoint(int segment) const {
    return checkSegment(segment, "getSegmentEndPoint") ? segments[segment]->end->position : Math::vec3();
}

void SplineGraph::setSegmentStartPoint(int segment, const Math::vec3 &position) {
    if (checkSegment(segment, "setSegmentStartPoint")) segments[segment]->start->position = position;
}

void SplineGraph::setSegmentEndPoint(int segment, const Math::vec3 &position) {
    if (checkSegment(segment, "setSegmentEndPoint")) segments[segment]->end->position = position;
}

Math::vec3 SplineGraph::getSegmentStartTangent(int segment) const {
    return checkSegment(segment, "getSegmentStartTangent") ? segments[segment]->start_tangent : Math::vec3();
}

Math::vec3 SplineGraph::getSegmentEndTangent(int segment) const {
    return checkSegment(segment, "getSegmentEndTangent") ? segments[segment]->end_tangent : Math::vec3();
}

void SplineGraph::setSegmentStartTangent(int segment, const Math::vec3 &tangent) {
    // The angle depends on the up vectors alone, so a tangent can change without refreshing it.
    if (checkSegment(segment, "setSegmentStartTangent")) segments[segment]->start_tangent = tangent;
}

void SplineGraph::setSegmentEndTangent(int segment, const Math::vec3 &tangent) {
    if (checkSegment(segment, "setSegmentEndTangent")) segments[segment]->end_tangent = tangent;
}

Math::vec3 SplineGraph::getSegmentStartUpVector(int segment) const {
    return checkSegment(segment, "getSegmentStartUpVector") ? segments[segment]->start_up : Math::vec3();
}

Math::vec3 SplineGraph::getSegmentEndUpVector(int segment) const {
    return checkSegment(segment, "getSegmentEndUpVector") ? segments[segment]->end_up : Math::vec3();
}

void SplineGraph::setSegmentStartUpVector(int segment, const Math::vec3 &up) {
    if (!checkSegment(segment, "setSegmentStartUpVector")) return;
    // Normalised before the angle is refreshed, because the dot product gives the cosine only for
    // unit vectors; perpendicular ones give 0 and an angle of about 1.571.
    segments[segment]->start_up = normalized(up);
    updateAngle(segments[segment]);
}

void SplineGraph::setSegmentEndUpVector(int segment, const Math::vec3 &up) {
    if (!checkSegment(segment, "setSegmentEndUpVector")) return;
    segments[segment]->end_up = normalized(up);
    updateAngle(segments[segment]);
}

}  // namespace Orvanel

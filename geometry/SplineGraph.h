#pragma once
// Points joined by cubic Bezier segments, each with a tangent and an up
// vector at both ends. Points may be shared by any number of segments. The
// records are allocated one by one, so their addresses survive every change
// of the vectors; a removal moves the last record into the freed slot and
// gives it the freed index.
#include "core/BaseObject.h"
#include "core/Vector.h"
#include "core/math/Math.h"

namespace Orvanel {

class SplineGraph : public OrvanelBaseObject {
public:
    struct Segment;

    struct Point {
        int index;
        Math::vec3 position;
        // Every segment that starts or ends here, twice for a loop; unordered.
        VectorStack<Segment *, 4> segments;
    };

    struct Segment {
        int index;
        Point *start;
        Math::vec3 start_tangent;  // as given
        Math::vec3 start_up;       // normalised when set
        Point *end;
        Math::vec3 end_tangent;  // points from the end back into the curve
        Math::vec3 end_up;
        float angle;  // between the two up vectors, radians
    };

    SplineGraph();
    SplineGraph(const SplineGraph &other);
    // An empty graph, then the file; the result is ignored.
    explicit SplineGraph(const char *name);
    ~SplineGraph() override;

    // Graphs carry no weak holder.
    OrvanelWeakHolder *createWeakHolder() override;

    // The JSON file (SplineGraphFile.cpp). load empties the graph first.
    int load(const char *name);
    int save(const char *name) const;

    void clear();

    // Points. Indices outside [0, count) print the member's bounds message
    // and change nothing.
    int getNumPoints() const { return points.size(); }
    int addPoint(const Math::vec3 &position);
    // Removes the point and every segment at it; with merge, a point joining
    // exactly two segments first hands the second one's far end to the first.
    void removePoint(int point, int merge = 0);
    // Every segment after the first at the point gets a point of its own.
    void splitPoint(int point);
    // The smallest index survives (swapped into points[0]) at the average
    // position; segments between welded points go, reported in removed.
    void weldPoints(Vector<int> &points, Vector<int> *removed);
    // Splits the segment at t with a new point and a new segment.
    void insertPointToSegment(int segment, float t);
    Math::vec3 getPoint(int point) const;
    void setPoint(int point, const Math::vec3 &position);
    void getPointSegmentsIndices(int point, Vector<int> &out) const;

    // Segments.
    int getNumSegments() const { return segments.size(); }
    // The index of the new segment, or -1 after a message for a point index
    // outside the points.
    int addSegment(int start_point, const Math::vec3 &start_tangent, const Math::vec3 &start_up, int end_point,
                   const Math::vec3 &end_tangent, const Math::vec3 &end_up);
    // remove_points also removes end points left without a segment.
    void removeSegment(int segment, int remove_points = 0);
    int getSegmentStartPointIndex(int segment) const;
    int getSegmentEndPointIndex(int segment) const;
    Math::vec3 getSegmentStartPoint(int segment) const;
    Math::vec3 getSegmentEndPoint(int segment) const;
    // Moves the point itself, so every segment sharing it follows.
    void setSegmentStartPoint(int segment, const Math::vec3 &position);
    void setSegmentEndPoint(int segment, const Math::vec3 &position);
    Math::vec3 getSegmentStartTangent(int segment) const;
    Math::vec3 getSegmentEndTangent(int segment) const;
    void setSegmentStartTangent(int segment, const Math::vec3 &tangent);
    void setSegmentEndTangent(int segment, const Math::vec3 &tangent);
    Math::vec3 getSegmentStartUpVector(int segment) const;
    Math::vec3 getSegmentEndUpVector(int segment) const;
    void setSegmentStartUpVector(int segment, const Math::vec3 &up);
    void setSegmentEndUpVector(int segment, const Math::vec3 &up);

    // Evaluation (SplineGraphCurve.cpp); t is not clamped.
    Math::vec3 calcSegmentPoint(int segment, float t) const;
    // The derivative, not normalised.
    Math::vec3 calcSegmentTangent(int segment, float t) const;
    Math::vec3 calcSegmentUpVector(int segment, float t) const;
    float getLength(int segment) const;

    // The records, for checks of the graph's invariants.
    const Point *getPointRecord(int point) const { return points[point]; }
    const Segment *getSegmentRecord(int segment) const { return segments[segment]; }

private:
    bool checkPoint(int point, const char *function) const;
    bool checkSegment(int segment, const char *function) const;
    // Record-level edits: pointers stay valid while removals move records.
    void removePointRecord(Point *point);
    void removeSegmentRecord(Segment *segment, int remove_points);
    static void unlink(Point *point, Segment *segment);
    // Moves the segment's end that lies at from to to (the end first).
    static void relink(Segment *segment, Point *from, Point *to);
    static void updateAngle(Segment *segment);

    static Math::vec3 point(const Segment &s, float t);
    static Math::vec3 tangent(const Segment &s, float t);
    static Math::vec3 upVector(const Segment &s, float t);

    VectorStack<Point *, 128> points;
    VectorStack<Segment *, 128> segments;
};

}  // namespace Orvanel

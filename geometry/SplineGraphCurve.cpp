// Evaluation of one SplineGraph segment: the cubic Bezier curve over P0 =
// start, P1 = start + start_tangent, P2 = end + end_tangent, P3 = end, its
// derivative, the up vector turned from start_up toward end_up, and the
// length by halving until the pieces are flat.
#include <cmath>

#include "core/Log.h"
#include "core/math/MatrixFormulas.h"
#include "geometry/SplineGraph.h"

namespace Orvanel {

using namespace MatrixFormulas;

namespace {

// Limit: the float just below 1, so that a turn by the full angle never
// overshoots the end vector by rounding.
constexpr float UP_ANGLE_SCALE = 0.99999994f;

// Limits of the length: a piece is flat when its end directions agree with
// the chord within this sum of cosines, or tiny below this length.
constexpr float FLAT_COSINES = 1.98f;
constexpr float TINY_LENGTH = 1e-6f;
// Halvings of one segment: past this depth a piece counts as its chord, and
// past this many pieces every further piece does, so that a curve which
// rounding keeps from ever looking flat still ends.
constexpr int MAX_DEPTH = 48;
constexpr int MAX_PIECES = 1 << 20;

struct Controls {
    Math::vec3 p[4];
};

Math::vec3 add(const Math::vec3 &a, const Math::vec3 &b) {
    return makeVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Math::vec3 middle(const Math::vec3 &a, const Math::vec3 &b) {
    return makeVec3((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f);
}

bool finite(const Controls &c) {
    for (const Math::vec3 &p : c.p)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

// The vector divided by its length when that is above 0.
Math::vec3 direction(const Math::vec3 &v, float length) {
    return length > 0.0f ? makeVec3(v.x / length, v.y / length, v.z / length) : v;
}

float length3(const Math::vec3 &v) {
    return std::sqrt(dot3(v, v));
}

float segment_length(const Controls &c, int depth, int &pieces) {
    const Math::vec3 chord = difference(c.p[3], c.p[0]);
    const Math::vec3 first = difference(c.p[1], c.p[0]);
    const Math::vec3 last = difference(c.p[3], c.p[2]);
    const float lc = length3(chord), la = length3(first), lb = length3(last);
    if (depth >= MAX_DEPTH || ++pieces > MAX_PIECES || !finite(c)) return lc;
    const Math::vec3 nc = direction(chord, lc);
    if (dot3(nc, direction(last, lb)) + dot3(nc, direction(first, la)) > FLAT_COSINES || lc <= TINY_LENGTH ||
        la <= TINY_LENGTH || lb <= TINY_LENGTH)
        return lc;
    const Math::vec3 p01 = middle(c.p[0], c.p[1]), p12 = middle(c.p[1], c.p[2]), p23 = middle(c.p[2], c.p[3]);
    const Math::vec3 p012 = middle(p01, p12), p123 = middle(p12, p23);
    const Math::vec3 m = middle(p012, p123);
    return segment_length({{c.p[0], p01, p012, m}}, depth + 1, pieces) +
           segment_length({{m, p123, p23, c.p[3]}}, depth + 1, pieces);
}

Controls controls(const SplineGraph::Segment &s) {
    return {{s.start->position, add(s.start->position, s.start_tangent), add(s.end->position, s.end_tangent),
             s.end->position}};
}

}  // namespace

Math::vec3 SplineGraph::point(const Segment &s, float t) {
    const Controls c = controls(s);
    const float u = 1.0f - t;
    const float b0 = u * u * u, b1 = 3.0f * u * u * t, b2 = 3.0f * u * t * t, b3 = t * t * t;
    Math::vec3 r;
    for (int k = 0; k < 3; k++) r[k] = b0 * c.p[0][k] + b1 * c.p[1][k] + b2 * c.p[2][k] + b3 * c.p[3][k];
    r.w = 0.0f;
    return r;
}

Math::vec3 SplineGraph::tangent(const Segment &s, float t) {
    const Math::vec3 &p0 = s.start->position, &p3 = s.end->position;
    const Math::vec3 &t0 = s.start_tangent, &t1 = s.end_tangent;
    const float u = 1.0f - t;
    Math::vec3 r;
    for (int k = 0; k < 3; k++)
        r[k] = 3.0f * (u * u * t0[k] + 2.0f * u * t * ((p3[k] - p0[k]) + (t1[k] - t0[k])) - t * t * t1[k]);
    r.w = 0.0f;
    return r;
}

// start_up turned about the axis of both up vectors (Rodrigues). Parallel
// vectors give a zero axis and angle 0, so start_up; opposite ones a zero
// axis, so start_up shrunk by cos(theta).
Math::vec3 SplineGraph::upVector(const Segment &s, float t) {
    const Math::vec3 &v = s.start_up;
    const Math::vec3 axis = normalized(cross3(v, s.end_up));
    const float theta = t * s.angle * UP_ANGLE_SCALE;
    const float c = std::cos(theta), sn = std::sin(theta);
    const Math::vec3 turn = cross3(axis, v);
    const float along = dot3(axis, v);
    Math::vec3 r;
    for (int k = 0; k < 3; k++) r[k] = v[k] * c + turn[k] * sn + axis[k] * along * (1.0f - c);
    r.w = 0.0f;
    return r;
}

Math::vec3 SplineGraph::calcSegmentPoint(int segment, float t) const {
    return checkSegment(segment, "calcSegmentPoint") ? point(*segments[segment], t) : Math::vec3();
}

Math::vec3 SplineGraph::calcSegmentTangent(int segment, float t) const {
    return checkSegment(segment, "calcSegmentTangent") ? tangent(*segments[segment], t) : Math::vec3();
}

Math::vec3 SplineGraph::calcSegmentUpVector(int segment, float t) const {
    return checkSegment(segment, "calcSegmentUpVector") ? upVector(*segments[segment], t) : Math::vec3();
}

float SplineGraph::getLength(int segment) const {
    if (!checkSegment(segment, "length")) return 0.0f;
    int pieces = 0;
    return segment_length(controls(*segments[segment]), 0, pieces);
}

}  // namespace Orvanel

#pragma once
// Bounding volumes: an axis-aligned box, a sphere and a view frustum. Every
// point lives in a 16-byte slot (the sphere keeps its radius in the fourth
// float of its centre), so the steps run four floats at a time; the fourth
// float of a point carries no meaning and results store 0 there.
//
// A new volume is empty: a box whose min lies above its max, a sphere whose
// radius is negative, a frustum whose box is empty. Nothing is checked for
// finiteness: NaN, infinite and singular inputs flow through the arithmetic.
#include <cstddef>

#include "core/math/Math.h"

namespace Orvanel {
namespace Math {

struct BoundSphere;

// Axis-aligned box.
struct BoundBox {
    vec3 min = {{{1e9f, 1e9f, 1e9f, 0.0f}}};
    vec3 max = {{{-1e9f, -1e9f, -1e9f, 0.0f}}};

    // What scripts see: only x decides, and a NaN there counts as valid.
    bool isValid() const { return !(min.x > max.x); }
    // What the steps use: false as well when either x is NaN.
    bool hasVolume() const { return max.x >= min.x; }

    // Back to the empty box.
    void clear() { *this = BoundBox(); }
    // The corners as given; no order is checked.
    void set(const vec3 &lo, const vec3 &hi);
    // Empty, then grown by the sphere.
    void set(const BoundSphere &sphere);

    // An empty box grows 1e-4 on each side of its first point.
    void expand(const vec3 &point);
    // Ignores a sphere whose radius is not > 0.
    void expand(const BoundSphere &sphere);
    // Ignores an empty box; an empty box becomes a copy.
    void expand(const BoundBox &box);
    // Centre through the affine part of m, half extents through its
    // absolute 3x3 block. An empty box keeps its negative half extents.
    void setTransform(const mat4 &m);

    // Faces count as inside.
    bool inside(const vec3 &point) const;
    // Strict: a sphere that only touches the box is outside. The sphere's
    // own validity is not checked.
    bool inside(const vec3 &center, float radius) const;
    bool inside(const BoundSphere &sphere) const;
    // Overlap, touching included; [lo, hi] is not checked for order.
    bool inside(const vec3 &lo, const vec3 &hi) const;
    bool inside(const BoundBox &box) const;
    bool insideAll(const BoundSphere &sphere) const;
    bool insideAll(const BoundBox &box) const;
};

// The radius shares the centre's slot as its fourth float.
struct alignas(16) BoundSphere {
    float center[3] = {0.0f, 0.0f, 0.0f};
    float radius = -1.0f;

    // A radius of exactly 0 is not valid.
    bool isValid() const { return radius > 0.0f; }
    vec3 getCenter() const { return vec3{{{center[0], center[1], center[2], 0.0f}}}; }

    void clear() { *this = BoundSphere(); }
    // Any radius, zero and negative ones included.
    void set(const vec3 &c, float r);
    // Centred on a valid box, reaching its corners; empty for an empty box.
    void set(const BoundBox &box);

    // Grows just enough to reach the point; an invalid sphere is replaced by
    // one of radius 1e-4 there.
    void expand(const vec3 &point);
    void expand(const BoundSphere &sphere);
    // Grows by the box's corners in a fixed order, which decides the result.
    void expand(const BoundBox &box);
    // Centre through the affine part of m; the radius, whatever its sign,
    // times the largest column length of m's first three columns.
    void setTransform(const mat4 &m);

    // The surface counts as inside.
    bool inside(const vec3 &point) const;
    bool inside(const vec3 &c, float r) const;
    bool inside(const BoundSphere &sphere) const;
    // Strict; [lo, hi] is not checked for order.
    bool inside(const vec3 &lo, const vec3 &hi) const;
    bool inside(const BoundBox &box) const;
    bool insideAll(const BoundSphere &sphere) const;
    bool insideAll(const BoundBox &box) const;
};

// A view frustum: the eight corners of the clip-space cube taken back to
// world space, the box around them and six inward planes (n, d), a point p
// lying inside a plane when n.p + d > 0. Corner k has clip x = +1 when bit 0
// of k is set (-1 otherwise), y from bit 1 and z from bit 2, so corners 0-3
// lie on the near plane. The camera takes part in no test.
struct BoundFrustum {
    enum Plane { LEFT, RIGHT, BOTTOM, TOP, NEAR, FAR, NUM_PLANES };
    static constexpr int NUM_POINTS = 8;

    vec3 camera;
    BoundBox bound_box;
    vec3 points[NUM_POINTS];
    vec4 planes[NUM_PLANES];

    bool isValid() const { return bound_box.isValid(); }

    // The frustum of projection * view.
    void set(const mat4 &projection, const mat4 &view);
    // Moves the frustum by the inverse of t: points through the inverse
    // without division, planes through the transpose of t, renormalised.
    void setITransform(const mat4 &t);

    // On a plane is outside; the box faces count as inside.
    bool inside(const vec3 &point) const;
    // The sphere test without the radius > 0 check.
    bool inside(const vec3 &center, float radius) const;
    bool inside(const BoundSphere &sphere) const;
    // The box test without the validity check.
    bool inside(const vec3 &lo, const vec3 &hi) const;
    bool inside(const BoundBox &box) const;
    bool insideAll(const BoundSphere &sphere) const;
    bool insideAll(const BoundBox &box) const;
};

// The layouts are a storage format (mesh files, script values) and the
// steps load whole slots.
static_assert(sizeof(BoundBox) == 32 && offsetof(BoundBox, max) == 16);
static_assert(sizeof(BoundSphere) == 16 && alignof(BoundSphere) == 16 && offsetof(BoundSphere, radius) == 12);
static_assert(offsetof(BoundFrustum, bound_box) == 16 && offsetof(BoundFrustum, points) == 48 &&
              offsetof(BoundFrustum, planes) == 176 && sizeof(BoundFrustum) == 272);

}  // namespace Math
}  // namespace Orvanel

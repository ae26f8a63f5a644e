// The steps of the bounding volumes, four floats at a time through the
// 16-byte slots. Comparisons look at x, y and z only; stored points get 0 in
// their fourth float. Every comparison keeps its stated sense (strict or
// not), so a NaN makes a test fail rather than pass.
#include "core/math/Bounds.h"

#include <emmintrin.h>

#include <cmath>

#include "core/math/MatrixFormulas.h"

namespace Orvanel {
namespace Math {

namespace {

constexpr int XYZ = 0x7;
// A new sphere's radius after its first point, and the half width of a new
// box around its first point.
constexpr float FIRST_POINT_SIZE = 1e-4f;
// Closer centres than this count as one when spheres merge: the direction
// between them is not defined.
constexpr float CONCENTRIC = 1e-6f;

inline __m128 load(const vec3 &v) { return _mm_load_ps(v.v); }
inline __m128 load(const vec4 &v) { return _mm_load_ps(v.v); }
inline __m128 load(const BoundSphere &s) { return _mm_load_ps(s.center); }
inline __m128 splat(float f) { return _mm_set1_ps(f); }

inline vec3 store(__m128 v) {
    vec3 result;
    _mm_store_ps(result.v, v);
    result.w = 0.0f;
    return result;
}

// True when the comparison holds in x, y and z.
inline bool all3(__m128 mask) { return (_mm_movemask_ps(mask) & XYZ) == XYZ; }
// True when it holds in any of x, y and z.
inline bool any3(__m128 mask) { return (_mm_movemask_ps(mask) & XYZ) != 0; }

inline float dot3(__m128 a, __m128 b) {
    alignas(16) float p[4];
    _mm_store_ps(p, _mm_mul_ps(a, b));
    return p[0] + p[1] + p[2];
}
inline float dist2(__m128 a, __m128 b) {
    const __m128 d = _mm_sub_ps(a, b);
    return dot3(d, d);
}
// The point of [lo, hi] nearest to c.
inline __m128 nearest(__m128 c, __m128 lo, __m128 hi) { return _mm_min_ps(_mm_max_ps(c, lo), hi); }

// x col0 + y col1 + z col2 + col3, all four rows.
inline __m128 affine(const mat4 &m, __m128 p) {
    alignas(16) float v[4];
    _mm_store_ps(v, p);
    __m128 r = _mm_mul_ps(_mm_loadu_ps(m.m), splat(v[0]));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_loadu_ps(m.m + 4), splat(v[1])));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_loadu_ps(m.m + 8), splat(v[2])));
    return _mm_add_ps(r, _mm_loadu_ps(m.m + 12));
}

// The sphere-against-box step shared by every volume: strictly less, so a
// sphere touching the box from outside does not meet it.
inline bool sphereMeetsBox(__m128 c, float r, __m128 lo, __m128 hi) {
    return dist2(nearest(c, lo, hi), c) - r * r < 0.0f;
}

// Overlap of two boxes, touching included.
inline bool boxesMeet(__m128 aLo, __m128 aHi, __m128 bLo, __m128 bHi) {
    return !any3(_mm_cmplt_ps(bHi, aLo)) && !any3(_mm_cmplt_ps(aHi, bLo));
}

// Corner k of [lo, hi]: x from hi when bit 0 of k is set, y bit 1, z bit 2.
inline vec3 corner(const BoundBox &box, int k) {
    return vec3{{{(k & 1 ? box.max : box.min).x, (k & 2 ? box.max : box.min).y, (k & 4 ? box.max : box.min).z,
                  0.0f}}};
}

// n.p + d of a plane.
inline float planeDistance(const vec4 &plane, __m128 p) { return dot3(load(plane), p) + plane.w; }

// Divided by the length of its normal, all four components.
vec4 normalizedPlane(__m128 plane) {
    const float length = std::sqrt(dot3(plane, plane));
    vec4 result;
    _mm_storeu_ps(result.v, _mm_div_ps(plane, splat(length)));
    return result;
}

// The box around the points, starting from the empty box.
BoundBox boxOfPoints(const vec3 *points, int count) {
    BoundBox box;
    __m128 lo = load(box.min), hi = load(box.max);
    for (int i = 0; i < count; i++) {
        lo = _mm_min_ps(lo, load(points[i]));
        hi = _mm_max_ps(hi, load(points[i]));
    }
    box.min = store(lo);
    box.max = store(hi);
    return box;
}

// M = a b, column by column.
mat4 product(const mat4 &a, const mat4 &b) {
    mat4 result;
    for (int c = 0; c < 4; c++) {
        __m128 column = _mm_mul_ps(_mm_loadu_ps(a.m), splat(b.m[4 * c]));
        for (int k = 1; k < 4; k++) column = _mm_add_ps(column, _mm_mul_ps(_mm_loadu_ps(a.m + 4 * k), splat(b.m[4 * c + k])));
        _mm_storeu_ps(result.m + 4 * c, column);
    }
    return result;
}

// (x, y, z, w) / w.
__m128 projected(__m128 p) {
    alignas(16) float v[4];
    _mm_store_ps(v, p);
    return _mm_div_ps(p, splat(v[3]));
}

}  // namespace

// Box -----------------------------------------------------------------------

void BoundBox::set(const vec3 &lo, const vec3 &hi) {
    min = store(load(lo));
    max = store(load(hi));
}

void BoundBox::set(const BoundSphere &sphere) {
    clear();
    expand(sphere);
}

void BoundBox::expand(const vec3 &point) {
    const __m128 p = load(point);
    if (hasVolume()) {
        min = store(_mm_min_ps(load(min), p));
        max = store(_mm_max_ps(load(max), p));
    } else {
        min = store(_mm_sub_ps(p, splat(FIRST_POINT_SIZE)));
        max = store(_mm_add_ps(p, splat(FIRST_POINT_SIZE)));
    }
}

void BoundBox::expand(const BoundSphere &sphere) {
    if (!(sphere.radius > 0.0f)) return;
    const __m128 c = load(sphere), e = splat(sphere.radius);
    const __m128 lo = _mm_sub_ps(c, e), hi = _mm_add_ps(c, e);
    if (hasVolume()) {
        min = store(_mm_min_ps(load(min), lo));
        max = store(_mm_max_ps(load(max), hi));
    } else {
        min = store(lo);
        max = store(hi);
    }
}

void BoundBox::expand(const BoundBox &box) {
    if (!box.hasVolume()) return;
    if (hasVolume()) {
        min = store(_mm_min_ps(load(min), load(box.min)));
        max = store(_mm_max_ps(load(max), load(box.max)));
    } else {
        *this = box;
    }
}

void BoundBox::setTransform(const mat4 &m) {
    const __m128 lo = load(min), hi = load(max);
    const __m128 c = _mm_mul_ps(_mm_add_ps(lo, hi), splat(0.5f));
    alignas(16) float h[4];
    _mm_store_ps(h, _mm_sub_ps(hi, c));
    // Clearing the sign bits gives |m| column by column.
    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 e = _mm_mul_ps(_mm_and_ps(_mm_loadu_ps(m.m), abs), splat(h[0]));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_and_ps(_mm_loadu_ps(m.m + 4), abs), splat(h[1])));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_and_ps(_mm_loadu_ps(m.m + 8), abs), splat(h[2])));
    const __m128 center = affine(m, c);
    min = store(_mm_sub_ps(center, e));
    max = store(_mm_add_ps(center, e));
}

bool BoundBox::inside(const vec3 &point) const {
    const __m128 p = load(point);
    return hasVolume() && all3(_mm_cmple_ps(load(min), p)) && all3(_mm_cmple_ps(p, load(max)));
}

bool BoundBox::inside(const vec3 &center, float radius) const {
    return hasVolume() && sphereMeetsBox(load(center), radius, load(min), load(max));
}

bool BoundBox::inside(const BoundSphere &sphere) const {
    return hasVolume() && sphereMeetsBox(load(sphere), sphere.radius, load(min), load(max));
}

bool BoundBox::inside(const vec3 &lo, const vec3 &hi) const {
    return hasVolume() && boxesMeet(load(min), load(max), load(lo), load(hi));
}

bool BoundBox::inside(const BoundBox &box) const {
    return hasVolume() && box.hasVolume() && boxesMeet(load(min), load(max), load(box.min), load(box.max));
}

bool BoundBox::insideAll(const BoundSphere &sphere) const {
    if (!hasVolume() || !(sphere.radius > 0.0f)) return false;
    const __m128 c = load(sphere), e = splat(sphere.radius);
    return all3(_mm_cmple_ps(load(min), _mm_sub_ps(c, e))) && all3(_mm_cmple_ps(_mm_add_ps(c, e), load(max)));
}

bool BoundBox::insideAll(const BoundBox &box) const {
    return hasVolume() && box.hasVolume() && all3(_mm_cmple_ps(load(min), load(box.min))) &&
           all3(_mm_cmple_ps(load(box.max), load(max)));
}

// Sphere --------------------------------------------------------------------

void BoundSphere::set(const vec3 &c, float r) {
    center[0] = c.x, center[1] = c.y, center[2] = c.z;
    radius = r;
}

void BoundSphere::set(const BoundBox &box) {
    if (!box.hasVolume()) {
        clear();
        return;
    }
    const __m128 hi = load(box.max);
    const __m128 c = _mm_mul_ps(_mm_add_ps(load(box.min), hi), splat(0.5f));
    set(store(c), std::sqrt(dist2(hi, c)));
}

// The new sphere touches the point and the far side of the old one.
void BoundSphere::expand(const vec3 &point) {
    if (!(radius > 0.0f)) {
        set(point, FIRST_POINT_SIZE);
        return;
    }
    const __m128 c = load(*this);
    const __m128 h = _mm_sub_ps(load(point), c);
    const float d = std::sqrt(dot3(h, h));
    if (!(d > radius)) return;
    const float a = (d - radius) * 0.5f;
    set(store(_mm_add_ps(c, _mm_mul_ps(h, splat(a / d)))), radius + a);
}

// The order of the cases decides which sphere wins when one holds the other.
void BoundSphere::expand(const BoundSphere &sphere) {
    if (!(sphere.radius > 0.0f)) return;
    if (!(radius > 0.0f)) {
        *this = sphere;
        return;
    }
    const __m128 c1 = load(*this), c2 = load(sphere);
    const __m128 h = _mm_sub_ps(c2, c1);
    const float d = std::sqrt(dot3(h, h));
    const float r2 = sphere.radius;
    if (!(d > CONCENTRIC)) {
        if (radius < r2) radius = r2;
        return;
    }
    if (radius + d < r2) {
        *this = sphere;
        return;
    }
    if (!(r2 + d > radius)) return;
    const __m128 far2 = _mm_add_ps(c2, _mm_mul_ps(h, splat(r2 / d)));
    const __m128 far1 = _mm_sub_ps(c1, _mm_mul_ps(h, splat(radius / d)));
    const __m128 c = _mm_mul_ps(_mm_add_ps(far1, far2), splat(0.5f));
    set(store(c), std::sqrt(dist2(far2, c)));
}

void BoundSphere::expand(const BoundBox &box) {
    if (!box.hasVolume()) return;
    if (!(radius > 0.0f)) {
        set(box);
        return;
    }
    // min, max, then the remaining corners by their bits.
    static constexpr int ORDER[8] = {0, 7, 1, 2, 3, 4, 5, 6};
    for (int k : ORDER) expand(corner(box, k));
}

// The exact root: an estimate could leave the sphere smaller than what it
// has to hold, and would print differently between processors.
void BoundSphere::setTransform(const mat4 &m) {
    float s2 = 0.0f;
    for (int c = 0; c < 3; c++) {
        const __m128 column = _mm_loadu_ps(m.m + 4 * c);
        alignas(16) float p[4];
        _mm_store_ps(p, _mm_mul_ps(column, column));
        const float length2 = p[0] + p[1] + p[2] + p[3];
        if (c == 0 || length2 > s2) s2 = length2;
    }
    const float r = radius;
    set(store(affine(m, load(*this))), r * std::sqrt(s2));
}

bool BoundSphere::inside(const vec3 &point) const {
    return radius > 0.0f && dist2(load(*this), load(point)) <= radius * radius;
}

bool BoundSphere::inside(const vec3 &c, float r) const {
    const float reach = radius + r;
    return radius > 0.0f && dist2(load(*this), load(c)) <= reach * reach;
}

bool BoundSphere::inside(const BoundSphere &sphere) const {
    const float reach = radius + sphere.radius;
    return radius > 0.0f && sphere.radius > 0.0f && dist2(load(*this), load(sphere)) <= reach * reach;
}

bool BoundSphere::inside(const vec3 &lo, const vec3 &hi) const {
    return radius > 0.0f && sphereMeetsBox(load(*this), radius, load(lo), load(hi));
}

bool BoundSphere::inside(const BoundBox &box) const {
    return radius > 0.0f && box.hasVolume() && sphereMeetsBox(load(*this), radius, load(box.min), load(box.max));
}

bool BoundSphere::insideAll(const BoundSphere &sphere) const {
    const float room = radius - sphere.radius;
    return radius > 0.0f && sphere.radius > 0.0f && room > 0.0f && dist2(load(*this), load(sphere)) <= room * room;
}

bool BoundSphere::insideAll(const BoundBox &box) const {
    if (!(radius > 0.0f) || !box.hasVolume()) return false;
    const __m128 c = load(*this);
    const float r2 = radius * radius;
    for (int k = 0; k < 8; k++)
        if (!(dist2(c, load(corner(box, k))) <= r2)) return false;
    return true;
}

// Frustum -------------------------------------------------------------------

void BoundFrustum::set(const mat4 &projection, const mat4 &view) {
    const mat4 m = product(projection, view);
    const mat4 mi = MatrixFormulas::inverse4x4(m);
    camera = store(projected(_mm_loadu_ps(mi.m + 12)));
    for (int k = 0; k < NUM_POINTS; k++) {
        const vec3 q{{{k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f, 0.0f}}};
        points[k] = store(projected(affine(mi, load(q))));
    }
    // Row i of m, gathered from the columns.
    __m128 rows[4];
    for (int i = 0; i < 4; i++) rows[i] = _mm_setr_ps(m(i, 0), m(i, 1), m(i, 2), m(i, 3));
    for (int axis = 0; axis < 3; axis++) {
        planes[2 * axis] = normalizedPlane(_mm_add_ps(rows[3], rows[axis]));
        planes[2 * axis + 1] = normalizedPlane(_mm_sub_ps(rows[3], rows[axis]));
    }
    bound_box = boxOfPoints(points, NUM_POINTS);
}

void BoundFrustum::setITransform(const mat4 &t) {
    const mat4 ti = MatrixFormulas::inverse4x4(t);
    camera = store(affine(ti, load(camera)));
    for (vec3 &point : points) point = store(affine(ti, load(point)));
    for (vec4 &plane : planes) {
        const __m128 p = load(plane);
        alignas(16) float moved[4];
        for (int c = 0; c < 4; c++) {
            alignas(16) float terms[4];
            _mm_store_ps(terms, _mm_mul_ps(p, _mm_loadu_ps(t.m + 4 * c)));
            moved[c] = terms[0] + terms[1] + terms[2] + terms[3];
        }
        plane = normalizedPlane(_mm_load_ps(moved));
    }
    bound_box = boxOfPoints(points, NUM_POINTS);
}

bool BoundFrustum::inside(const vec3 &point) const {
    const __m128 p = load(point);
    if (!(all3(_mm_cmple_ps(load(bound_box.min), p)) && all3(_mm_cmple_ps(p, load(bound_box.max))))) return false;
    for (const vec4 &plane : planes)
        if (!(planeDistance(plane, p) > 0.0f)) return false;
    return true;
}

bool BoundFrustum::inside(const vec3 &center, float radius) const {
    const __m128 c = load(center);
    if (!sphereMeetsBox(c, radius, load(bound_box.min), load(bound_box.max))) return false;
    for (const vec4 &plane : planes)
        if (!(planeDistance(plane, c) > -radius)) return false;
    return true;
}

bool BoundFrustum::inside(const BoundSphere &sphere) const {
    return sphere.radius > 0.0f && inside(sphere.getCenter(), sphere.radius);
}

// Each plane sees the corner of [lo, hi] furthest along its normal.
bool BoundFrustum::inside(const vec3 &lo, const vec3 &hi) const {
    const __m128 l = load(lo), h = load(hi);
    if (!boxesMeet(load(bound_box.min), load(bound_box.max), l, h)) return false;
    for (const vec4 &plane : planes) {
        const __m128 n = load(plane);
        alignas(16) float reach[4];
        _mm_store_ps(reach, _mm_max_ps(_mm_mul_ps(n, l), _mm_mul_ps(n, h)));
        if (!(reach[0] + reach[1] + reach[2] > -plane.w)) return false;
    }
    return true;
}

bool BoundFrustum::inside(const BoundBox &box) const { return box.hasVolume() && inside(box.min, box.max); }

bool BoundFrustum::insideAll(const BoundSphere &sphere) const {
    if (!(sphere.radius > 0.0f)) return false;
    const __m128 c = load(sphere);
    if (!sphereMeetsBox(c, sphere.radius, load(bound_box.min), load(bound_box.max))) return false;
    for (const vec4 &plane : planes)
        if (!(planeDistance(plane, c) > sphere.radius)) return false;
    return true;
}

bool BoundFrustum::insideAll(const BoundBox &box) const {
    if (!(box.min.x <= box.max.x)) return false;
    if (!all3(_mm_cmple_ps(load(bound_box.min), load(box.min))) || !all3(_mm_cmple_ps(load(box.max), load(bound_box.max))))
        return false;
    for (int k = 0; k < 8; k++)
        if (!inside(corner(box, k))) return false;
    return true;
}

}  // namespace Math
}  // namespace Orvanel

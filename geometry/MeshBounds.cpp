// Surface and mesh bounds. A surface's box encloses the positions of all its
// targets, used by the indices or not; its sphere is centred on the box and
// reaches the farthest position, so it is not the smallest enclosing sphere.
// The mesh bounds only grow, so the mesh sphere depends on the surface order.
#include <cmath>

#include "core/Log.h"
#include "geometry/Mesh.h"

namespace Orvanel {

namespace {

using Math::BoundBox;
using Math::BoundSphere;
using Math::vec3;

vec3 point(float x, float y, float z) {
    return vec3{{{x, y, z, 0.0f}}};
}

vec3 center(const BoundSphere &sphere) {
    return point(sphere.center[0], sphere.center[1], sphere.center[2]);
}

void setCenter(BoundSphere &sphere, const vec3 &c) {
    sphere.center[0] = c.x;
    sphere.center[1] = c.y;
    sphere.center[2] = c.z;
}

float length(const vec3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Merges a valid box into another: component-wise when the other is valid
// (its max.x >= min.x, false for NaN), else the other becomes a copy.
void mergeBox(BoundBox &into, const BoundBox &box) {
    if (!(into.max.x >= into.min.x)) {
        into = box;
        return;
    }
    for (int i = 0; i < 3; i++) {
        if (box.min[i] < into.min[i]) into.min[i] = box.min[i];
        if (box.max[i] > into.max[i]) into.max[i] = box.max[i];
    }
}

BoundBox boxOf(const Vector<vec3> &vertices) {
    BoundBox box;
    for (const vec3 &p : vertices) {
        for (int i = 0; i < 3; i++) {
            if (p[i] < box.min[i]) box.min[i] = p[i];
            if (p[i] > box.max[i]) box.max[i] = p[i];
        }
    }
    return box;
}

// Grows the mesh sphere m by the surface sphere s, in this order of
// operations: same centre, s holds m, neither holds the other, m holds s.
void growSphere(BoundSphere &m, const BoundSphere &s) {
    if (!(s.radius > 0.0f)) return;
    if (!(m.radius > 0.0f)) {
        m = s;
        return;
    }
    vec3 cs = center(s), cm = center(m);
    vec3 o = point(cs.x - cm.x, cs.y - cm.y, cs.z - cm.z);
    float d = length(o);
    if (d <= 1e-6f) {
        if (s.radius > m.radius) m.radius = s.radius;
    } else if (d + m.radius < s.radius) {
        m = s;
    } else if (m.radius < d + s.radius) {
        float inverse = 1.0f / d;
        float fs = inverse * s.radius, gm = inverse * m.radius;
        vec3 f = point(cs.x + o.x * fs, cs.y + o.y * fs, cs.z + o.z * fs);
        vec3 g = point(cm.x - o.x * gm, cm.y - o.y * gm, cm.z - o.z * gm);
        vec3 c = point((g.x + f.x) * 0.5f, (g.y + f.y) * 0.5f, (g.z + f.z) * 0.5f);
        setCenter(m, c);
        m.radius = length(point(f.x - c.x, f.y - c.y, f.z - c.z));
    }
}

}  // namespace

int Mesh::createBounds(int surface) {
    if (!checkSurface("createBounds", surface, true)) return 0;
    if (surface != -1) return createSurfaceBounds(surface);
    bound_box = BoundBox();
    bound_sphere = BoundSphere();
    for (int i = 0; i < surfaces.size(); i++) {
        if (!createSurfaceBounds(i)) return 0;
    }
    return 1;
}

int Mesh::createSurfaceBounds(int number) {
    Surface &surface = surfaces[number];
    if (surface.targets.size() == 0 || surface.targets[0].vertices.size() == 0) {
        Log::error("Mesh::createBounds(): surface is empty\n");
        return 0;
    }
    BoundBox box;
    for (const Target &target : surface.targets) {
        BoundBox targetBox = boxOf(target.vertices);
        if (targetBox.min.x <= targetBox.max.x) mergeBox(box, targetBox);
    }
    vec3 c = point((box.max.x + box.min.x) * 0.5f, (box.max.y + box.min.y) * 0.5f, (box.max.z + box.min.z) * 0.5f);
    float farthest = 0.0f;
    for (const Target &target : surface.targets) {
        for (const vec3 &p : target.vertices) {
            float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
            float distance = dx * dx + dy * dy + dz * dz;
            if (distance > farthest) farthest = distance;
        }
    }
    surface.bound_box = box;
    setCenter(surface.bound_sphere, c);
    surface.bound_sphere.radius = std::sqrt(farthest);
    if (box.max.x >= box.min.x) mergeBox(bound_box, box);
    growSphere(bound_sphere, surface.bound_sphere);
    return 1;
}

}  // namespace Orvanel

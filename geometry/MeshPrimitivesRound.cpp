// The swept primitives: sphere and capsule (rings of tangent frames, no
// normals), cylinder and prism (two caps and a wall or flat sides). They
// index their own grids, one list for both vertex spaces.
#include <cmath>

#include "core/math/MatrixFormulas.h"
#include "geometry/Mesh.h"
#include "geometry/MeshPrimitiveBuilder.h"

namespace Orvanel {

namespace {

using namespace MatrixFormulas;
using Math::quat;
using Math::vec2;
using Math::vec3;

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;
constexpr float HALF_PI = 1.5707964f;

vec2 makeTexcoord(float x, float y) { return vec2{{{x, y}}}; }

// The rotation with the columns t, b, n as a quaternion, each branch
// dividing by four times its largest component.
quat columnsQuat(const vec3 &t, const vec3 &b, const vec3 &n) {
    quat q;
    if (t.x + b.y + n.z > 0.0f) {
        q.w = std::sqrt(t.x + b.y + n.z + 1.0f) / 2.0f;
        const float k = 1.0f / (4.0f * q.w);
        q.x = (b.z - n.y) * k, q.y = (n.x - t.z) * k, q.z = (t.y - b.x) * k;
    } else if (t.x > b.y && t.x > n.z) {
        q.x = std::sqrt(t.x - b.y - n.z + 1.0f) / 2.0f;
        const float k = 1.0f / (4.0f * q.x);
        q.w = (b.z - n.y) * k, q.y = (b.x + t.y) * k, q.z = (n.x + t.z) * k;
    } else if (n.z < b.y) {
        q.y = std::sqrt(b.y - t.x - n.z + 1.0f) / 2.0f;
        const float k = 1.0f / (4.0f * q.y);
        q.w = (n.x - t.z) * k, q.x = (b.x + t.y) * k, q.z = (n.y + b.z) * k;
    } else {
        q.z = std::sqrt(n.z - t.x - b.y + 1.0f) / 2.0f;
        const float k = 1.0f / (4.0f * q.z);
        q.w = (t.y - b.x) * k, q.x = (n.x + t.z) * k, q.y = (n.y + b.z) * k;
    }
    return q;
}

// The tangent quaternion of the normal n whose texture v grows along w; the
// handedness comes from which side of the frame w lies on.
quat sweptTangent(vec3 n, const vec3 &w) {
    n = normalized(n);
    vec3 t = normalized(cross3(n, w));
    const float h = dot3(n, cross3(t, w));
    vec3 b;
    if (h > 0.0f) {
        b = normalized(cross3(n, t));
        t = normalized(cross3(b, n));
    } else {
        const vec3 s = cross3(t, n);
        t = normalized(cross3(n, s));
        b = normalized(cross3(n, t));
    }
    quat q = columnsQuat(t, b, n);
    if (q.w < 0.0f) q.x = -q.x, q.y = -q.y, q.z = -q.z, q.w = -q.w;
    if (q.w < 0.001f) q.w = 0.001f;
    if (h <= 0.0f) q.x = -q.x, q.y = -q.y, q.z = -q.z, q.w = -q.w;
    return q;
}

bool checkRings(const char *member, int stacks, int slices) {
    return MeshPrimitiveBuilder::checkCount(member, "stacks", stacks, 1) &&
           MeshPrimitiveBuilder::checkCount(member, "slices", slices, 1) &&
           MeshPrimitiveBuilder::checkVertices(member, (stacks + 1.0) * (slices + 1.0));
}

// Sphere rows from pole to pole; the capsule moves each hemisphere away from
// the middle by half the height (-0 counts as the lower half). The
// triangles that would collapse at the poles are left out.
int addRings(Mesh &mesh, const char *name, float radius, float height, bool capsule, int stacks, int slices) {
    MeshPrimitiveBuilder builder(mesh, name);
    const int base = builder.count();
    const float fs = 1.0f / static_cast<float>(stacks), fl = 1.0f / static_cast<float>(slices);
    for (int i = 0; i <= stacks; i++) {
        const float phi = fs * static_cast<float>(i) * PI - HALF_PI;
        const float sp = std::sin(phi), cp = std::cos(phi);
        for (int j = 0; j <= slices; j++) {
            const float u = fl * static_cast<float>(j);
            const float lambda = u * TWO_PI;
            const float sl = std::sin(lambda), cl = std::cos(lambda);
            const vec3 n = makeVec3(cp * cl, -cp * sl, sp);
            vec3 p = makeVec3(radius * n.x, radius * n.y, radius * n.z);
            if (capsule) p.z = radius * sp + (std::signbit(sp) ? -1.0f : 1.0f) * height * 0.5f;
            builder.vertex(p, makeTexcoord(1.0f - u, 1.0f - fs * static_cast<float>(i)),
                           sweptTangent(n, makeVec3(cl * sp, -sl * sp, -cp)));
        }
    }
    for (int i = 0; i < stacks; i++) {
        for (int j = 0; j < slices; j++) {
            const int a = base + i * (slices + 1) + j, below = a + slices + 1;
            if (i > 0) builder.triangle(a, below, a + 1);
            if (i + 1 < stacks) builder.triangle(below + 1, a + 1, below);
        }
    }
    builder.shareIndices();
    mesh.createBounds(builder.number);
    return builder.number;
}

// The two caps of the cylinder and the prism: a fan around a centre each,
// the triangles listed before their vertices. The top ring runs from -pi/2
// counter-clockwise seen from above, the bottom ring mirrored so that it
// winds the other way.
void addCaps(MeshPrimitiveBuilder &builder, float top_radius, float bottom_radius, float h, int m) {
    const float f = 1.0f / static_cast<float>(m);
    int c = builder.count();
    for (int i = 0; i < m; i++) builder.triangle(c, c + i + 1, c + i + 2);
    builder.vertex(makeVec3(0.0f, 0.0f, h), makeVec3(0.0f, 0.0f, 1.0f), makeTexcoord(0.5f, 0.5f));
    for (int i = 0; i <= m; i++) {
        const float a = f * static_cast<float>(i) * TWO_PI - HALF_PI;
        const float ca = std::cos(a), sa = std::sin(a);
        builder.vertex(makeVec3(top_radius * ca, top_radius * sa, h), makeVec3(0.0f, 0.0f, 1.0f),
                       makeTexcoord((ca + 1.0f) * 0.5f, 0.5f - sa * 0.5f));
    }
    c = builder.count();
    for (int i = 0; i < m; i++) builder.triangle(c, c + i + 1, c + i + 2);
    builder.vertex(makeVec3(0.0f, 0.0f, -h), makeVec3(0.0f, 0.0f, -1.0f), makeTexcoord(0.5f, 0.5f));
    for (int i = 0; i <= m; i++) {
        const float b = f * static_cast<float>(i) * TWO_PI - PI;
        const float sb = std::sin(b), cb = std::cos(b);
        builder.vertex(makeVec3(bottom_radius * sb, bottom_radius * cb, -h), makeVec3(0.0f, 0.0f, -1.0f),
                       makeTexcoord((sb + 1.0f) * 0.5f, (cb + 1.0f) * 0.5f));
    }
}

// The completion of the swept shapes with normals: frames, then bounds.
int finishSwept(Mesh &mesh, MeshPrimitiveBuilder &builder) {
    builder.shareIndices();
    mesh.createTangents(builder.number, -1);
    mesh.createBounds(builder.number);
    return builder.number;
}

}  // namespace

int Mesh::addSphereSurface(const char *name, float radius, int stacks, int slices) {
    if (!checkRings("addSphereSurface", stacks, slices)) return -1;
    return addRings(*this, name, radius, 0.0f, false, stacks, slices);
}

int Mesh::addCapsuleSurface(const char *name, float radius, float height, int stacks, int slices) {
    if (!checkRings("addCapsuleSurface", stacks, slices)) return -1;
    return addRings(*this, name, radius, height, true, stacks, slices);
}

int Mesh::addCylinderSurface(const char *name, float radius, float height, int stacks, int slices) {
    if (!MeshPrimitiveBuilder::checkCount("addCylinderSurface", "stacks", stacks, 1) ||
        !MeshPrimitiveBuilder::checkCount("addCylinderSurface", "slices", slices, 1) ||
        !MeshPrimitiveBuilder::checkVertices("addCylinderSurface", 2.0 * (slices + 2.0) + (stacks + 1.0) * (slices + 1.0)))
        return -1;
    MeshPrimitiveBuilder builder(*this, name);
    const float h = height * 0.5f;
    const int m = slices;
    addCaps(builder, radius, radius, h, m);
    builder.gridTriangles(builder.count(), stacks, m);
    // The wall's texture wraps U times around, at least once.
    const float U = std::fmax(std::floor(radius * PI / height), 1.0f);
    const float f = 1.0f / static_cast<float>(m), fs = 1.0f / static_cast<float>(stacks);
    for (int i = 0; i <= stacks; i++) {
        const float t = fs * static_cast<float>(i);
        for (int j = 0; j <= m; j++) {
            const float a = f * static_cast<float>(j) * TWO_PI - HALF_PI;
            const float ca = std::cos(a), sa = std::sin(a);
            builder.vertex(makeVec3(radius * ca, radius * sa, h - t * height), makeVec3(ca, sa, 0.0f),
                           makeTexcoord(f * static_cast<float>(j) * U, t));
        }
    }
    return finishSwept(*this, builder);
}

int Mesh::addPrismSurface(const char *name, float size_0, float size_1, float height, int sides) {
    if (!MeshPrimitiveBuilder::checkCount("addPrismSurface", "sides", sides, 3)) return -1;
    if (!MeshPrimitiveBuilder::checkVertices("addPrismSurface", 2.0 * (sides + 2.0) + 4.0 * sides)) return -1;
    MeshPrimitiveBuilder builder(*this, name);
    const int m = sides;
    const float h = height * 0.5f;
    const float f = 1.0f / static_cast<float>(m);
    // Circumradii of polygons with the given edge lengths.
    const float top = (1.0f / std::sin(f * PI)) * size_0 * 0.5f;
    const float bottom = (1.0f / std::sin(f * PI)) * size_1 * 0.5f;
    addCaps(builder, top, bottom, h, m);
    const int first = builder.count();
    for (int i = 0; i < m; i++) {
        const int c = first + 4 * i;
        builder.triangle(c, c + 1, c + 2);
        builder.triangle(c + 2, c + 3, c);
    }
    // No lower limit on U here, unlike the cylinder.
    const float U = std::floor(std::fmax(top, bottom) * PI / height);
    for (int i = 0; i < m; i++) {
        const float a0 = f * static_cast<float>(i) * TWO_PI - HALF_PI, a1 = f * static_cast<float>(i + 1) * TWO_PI - HALF_PI;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        const vec3 n = normalized(makeVec3(c0 + c1, s0 + s1, 0.0f));
        const float u0 = f * static_cast<float>(i) * U, u1 = f * static_cast<float>(i + 1) * U;
        builder.vertex(makeVec3(top * c0, top * s0, h), n, makeTexcoord(u0, 0.0f));
        builder.vertex(makeVec3(bottom * c0, bottom * s0, -h), n, makeTexcoord(u0, 1.0f));
        builder.vertex(makeVec3(bottom * c1, bottom * s1, -h), n, makeTexcoord(u1, 1.0f));
        builder.vertex(makeVec3(top * c1, top * s1, h), n, makeTexcoord(u1, 0.0f));
    }
    return finishSwept(*this, builder);
}

}  // namespace Orvanel

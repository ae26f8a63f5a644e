// Surface and mesh bounds: the box over every target, the sphere around the
// box centre, the growth of the mesh bounds and the pass over all surfaces.
#include <cmath>

#include "tests/geometry/MeshTestSupport.h"

namespace {

using namespace MeshTest;

// Builds tiny meshes from literal points, runs createBounds on one surface or on all, and compares
// the result with boxes and spheres worked out by hand. addPoints supplies the geometry, sphereOf
// seeds a starting sphere, and expectBox and expectSphere compare component by component. A call
// with a surface number merges that surface into whatever mesh bounds exist, while the pass over
// all surfaces starts them afresh. The bounds a mesh holds before the call are therefore part of
// each expected value.
int addPoints(Mesh &mesh, std::vector<vec3> points) {
    int s = mesh.addSurface();
    for (const vec3 &p : points) mesh.addVertex(p, s);
    return s;
}

void expectBox(const Mesh::BoundBox &box, vec3 min, vec3 max) {
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(box.min[i], min[i]) << "min " << i;
        EXPECT_FLOAT_EQ(box.max[i], max[i]) << "max " << i;
    }
}

void expectSphere(const Mesh::BoundSphere &sphere, vec3 center, float radius) {
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(sphere.center[i], center[i]) << "centre " << i;
    EXPECT_FLOAT_EQ(sphere.radius, radius);
}

Mesh::BoundSphere sphereOf(vec3 center, float radius) {
    Mesh::BoundSphere sphere;
    for (int i = 0; i < 3; i++) sphere.center[i] = center[i];
    sphere.radius = radius;
    return sphere;
}

TEST(MeshBoundsTest, SurfaceBoundsEncloseEveryTarget) {
    Mesh line;
    addPoints(line, {v3(0, 0, 0), v3(2, 0, 0)});
    EXPECT_EQ(line.createBounds(0), 1);
    expectBox(line.surfaces[0].bound_box, v3(0, 0, 0), v3(2, 0, 0));
    // The box centre is (1, 0, 0) and both points lie 1 away from it. The mesh sphere was still
    // invalid, so it takes over the surface sphere as it is.
    expectSphere(line.surfaces[0].bound_sphere, v3(1, 0, 0), 1);
    expectBox(line.bound_box, v3(0, 0, 0), v3(2, 0, 0));
    expectSphere(line.bound_sphere, v3(1, 0, 0), 1);

    // A morph target reaches beyond target 0; an empty target is skipped.
    Mesh morph;
    int s = addPoints(morph, {v3(0, 0, 0), v3(1, 0, 0)});
    morph.addSurfaceTarget(s);
    // The new target already has two zeroed vertices, matching target 0, so only vertex 1 has to
    // be set.
    morph.surfaces[s].targets[1].vertices[1] = v3(0, 4, 0);
    morph.surfaces[s].targets.append(Mesh::Target());
    EXPECT_EQ(morph.createBounds(), 1);
    expectBox(morph.surfaces[s].bound_box, v3(0, 0, 0), v3(1, 4, 0));
    // The box centre is (0.5, 2, 0). The points (0, 0, 0), (1, 0, 0) and (0, 4, 0) are all
    // sqrt(0.25 + 4) away from it.
    expectSphere(morph.surfaces[s].bound_sphere, v3(0.5f, 2, 0), std::sqrt(4.25f));

    Mesh none;
    // A mesh without surfaces succeeds, unlike one that holds an empty surface.
    EXPECT_EQ(none.createBounds(), 1);
    expectInvalidBounds(none.bound_box, none.bound_sphere);
}

TEST(MeshBoundsTest, TwoSurfacesGrowTheMeshSphere) {
    Mesh mesh;
    addPoints(mesh, {v3(-1, 0, 0), v3(1, 0, 0)});
    addPoints(mesh, {v3(3, 0, 0), v3(5, 0, 0)});
    EXPECT_EQ(mesh.createBounds(), 1);
    expectSphere(mesh.surfaces[0].bound_sphere, v3(0, 0, 0), 1);
    expectSphere(mesh.surfaces[1].bound_sphere, v3(4, 0, 0), 1);
    // The two spheres reach from x = -1 to x = 5, so the joint one has radius (1 + 4 + 1) / 2 = 3
    // and centre 2.
    expectSphere(mesh.bound_sphere, v3(2, 0, 0), 3);
    expectBox(mesh.bound_box, v3(-1, 0, 0), v3(5, 0, 0));

    // The same sphere merged again: same centre, equal radius, nothing moves.
    Mesh once;
    addPoints(once, {v3(1, 2, 3), v3(4, -2, 0)});
    once.createBounds(0);
    Mesh twice(once);
    twice.createBounds(0);
    expectSameMesh(once, twice);
}

// The surface sphere is ((0, 0, 0), 1); each case starts the mesh sphere elsewhere.
TEST(MeshBoundsTest, MeshSphereGrowthTakesEachBranch) {
    struct Case {
        const char *what;
        Mesh::BoundSphere before;
        vec3 center;
        float radius;
    };
    // A start 0.5e-6 off counts as the same centre: the radius grows to 1 but the centre stays
    // put. From 0.2 with radius 0.5, 0.2 + 0.5 < 1, so the surface sphere replaces it. From 3 with
    // radius 1, the span -1 to 4 gives centre 1.5 and radius 2.5. From 0.5 with radius 5, 0.5 + 1
    // < 5 and nothing changes.
    const Case cases[] = {
        {"invalid mesh sphere", Mesh::BoundSphere(), v3(0, 0, 0), 1},
        {"zero radius counts as invalid", sphereOf(v3(9, 9, 9), 0), v3(0, 0, 0), 1},
        {"same centre, smaller mesh sphere", sphereOf(v3(0, 0, 0.5e-6f), 0.5f), v3(0, 0, 0.5e-6f), 1},
        {"same centre, larger mesh sphere", sphereOf(v3(0, 0, 0), 3), v3(0, 0, 0), 3},
        {"surface holds mesh", sphereOf(v3(0.2f, 0, 0), 0.5f), v3(0, 0, 0), 1},
        {"neither holds the other", sphereOf(v3(3, 0, 0), 1), v3(1.5f, 0, 0), 2.5f},
        {"mesh holds surface", sphereOf(v3(0.5f, 0, 0), 5), v3(0.5f, 0, 0), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        addPoints(mesh, {v3(-1, 0, 0), v3(1, 0, 0)});
        // Seeding works only because the call below names a surface; the pass over all surfaces
        // would reset this sphere.
        mesh.bound_sphere = c.before;
        EXPECT_EQ(mesh.createBounds(0), 1);
        expectSphere(mesh.bound_sphere, c.center, c.radius);
    }
}

// -1 resets the mesh bounds first and stops at the first empty surface; a
// single surface only grows them.
TEST(MeshBoundsTest, AllSurfacesPassStopsAtAnEmptySurface) {
    Mesh mesh;
    addPoints(mesh, {v3(0, 0, 0), v3(2, 0, 0)});
    mesh.addSurface("empty");
    addPoints(mesh, {v3(10, 0, 0), v3(12, 0, 0)});
    // Oversized bounds make a missing reset visible, since merging smaller surfaces could never
    // shrink them.
    mesh.bound_box.min = v3(-100, -100, -100);
    mesh.bound_box.max = v3(100, 100, 100);
    mesh.bound_sphere = sphereOf(v3(0, 0, 0), 100);
    // A marker sphere: it survives only if the pass really ends before surface 2.
    mesh.surfaces[2].bound_sphere = sphereOf(v3(7, 7, 7), 7);
    int result = -1;
    EXPECT_EQ(captureLog([&] { result = mesh.createBounds(); }), "Mesh::createBounds(): surface is empty\n");
    EXPECT_EQ(result, 0);
    // The failed pass still leaves the bounds of surface 0 merged into the mesh.
    expectBox(mesh.bound_box, v3(0, 0, 0), v3(2, 0, 0));
    expectSphere(mesh.bound_sphere, v3(1, 0, 0), 1);
    expectSphere(mesh.surfaces[2].bound_sphere, v3(7, 7, 7), 7);
    expectInvalidBounds(mesh.surfaces[1].bound_box, mesh.surfaces[1].bound_sphere);

    EXPECT_EQ(mesh.createBounds(2), 1);
    expectBox(mesh.bound_box, v3(0, 0, 0), v3(12, 0, 0));
    // Spheres at x = 1 and x = 11, each of radius 1, span 0 to 12.
    expectSphere(mesh.bound_sphere, v3(6, 0, 0), 6);
}

TEST(MeshBoundsTest, EmptyOrBadSurfacesChangeNothing) {
    Mesh mesh;
    addPoints(mesh, {v3(1, 1, 1)});
    mesh.surfaces.append(Mesh::Surface());  // no target at all
    mesh.createBounds(0);
    Mesh reference(mesh);
    struct Case {
        int surface;
        const char *message;
    };
    // With two surfaces, 2 is the first number past the end; -1 means all surfaces, so -2 is the
    // first bad negative one.
    const Case cases[] = {{1, "Mesh::createBounds(): surface is empty\n"},
                          {2, "Mesh::createBounds(): bad surface 2\n"},
                          {-2, "Mesh::createBounds(): bad surface -2\n"}};
    for (const Case &c : cases) {
        int result = -1;
        EXPECT_EQ(captureLog([&] { result = mesh.createBounds(c.surface); }), c.message);
        EXPECT_EQ(result, 0);
        expectSameMesh(mesh, reference);
    }
    // A single point: a zero-size box and a zero radius, which does not enter the mesh sphere.
    expectBox(mesh.bound_box, v3(1, 1, 1), v3(1, 1, 1));
    EXPECT_EQ(mesh.surfaces[0].bound_sphere.radius, 0.0f);
    // The box grew but the sphere kept its initial invalid radius, so a valid mesh box does not
    // imply a valid mesh sphere.
    EXPECT_EQ(mesh.bound_sphere.radius, -1.0f);
}

}  // namespace

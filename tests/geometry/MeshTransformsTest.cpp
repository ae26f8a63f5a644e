// Bone matrices (local T R S, world through the parents, animation frames)
// and whole-surface transforms.
#include <cmath>
#include <random>

#include "core/math/MatrixFormulas.h"
#include "geometry/MeshFrame.h"
#include "tests/geometry/MeshTestSupport.h"

using namespace MeshTest;
using Orvanel::Math::mat4;
namespace MF = Orvanel::MatrixFormulas;

namespace {

mat4 move(float x, float y, float z) {
    return MF::translation(x, y, z);
}

void expectMatrix(const mat4 &a, const mat4 &b, float tolerance, const std::string &where = "") {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a[i], b[i], tolerance) << where << " element " << i;
}

// Rotation about a random axis, scale in [0.5, 2], translation in [-5, 5].
mat4 randomTransform(std::mt19937 &random) {
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    MF::TransformParts parts;
    parts.rotation = MF::axisAngleQuat(any(random), any(random), any(random) + 0.01f, 180.0f * any(random));
    parts.scale = v3(1.25f + 0.75f * any(random), 1.25f + 0.75f * any(random), 1.25f + 0.75f * any(random));
    parts.position = v3(5 * any(random), 5 * any(random), 5 * any(random));
    return MF::trsMatrix(parts);
}

// A chain root <- 1 <- 2 and a second root 3.
void addSkeleton(Mesh &mesh) {
    int root = mesh.addBone("root");
    int one = mesh.addBone("one", root);
    mesh.addBone("two", one);
    mesh.addBone("other");
}

}  // namespace

TEST(MeshTransforms, BoneTransformRoundTripsAndMirrors) {
    std::mt19937 random(11);
    Mesh mesh;
    int b = mesh.addBone("b");
    for (int i = 0; i < 50; i++) {
        mat4 m = randomTransform(random);
        if (i % 2) {
            for (int r = 0; r < 3; r++) m(r, 2) = -m(r, 2);  // a mirror
        }
        mesh.setBoneTransform(b, m);
        EXPECT_EQ(mesh.bones[b].scale.z < 0, i % 2 == 1);
        expectMatrix(mesh.getBoneTransform(b), m, 1e-5f, "case " + std::to_string(i));
    }
}

// A new bone has scale 0: its first three columns are zero. A chain of
// identity locals composes to identity worlds.
TEST(MeshTransforms, NewBonesAndChains) {
    Mesh mesh;
    addSkeleton(mesh);
    const mat4 zero = mesh.getBoneTransform(0);
    for (int i = 0; i < 12; i++) EXPECT_EQ(zero[i], 0.0f);
    EXPECT_EQ(zero[15], 1.0f);
    for (int b = 0; b < 4; b++) mesh.setBoneTransform(b, mat4());
    Vector<mat4> world;
    world.resize(7);  // the list takes the bone count
    ASSERT_EQ(mesh.getBoneTransforms(world), 1);
    ASSERT_EQ(world.size(), 4);
    for (const mat4 &m : world) expectMatrix(m, mat4(), 0);
}

// World matrices compose from the root down, also when a parent comes after
// its child; set and get are inverse to each other.
TEST(MeshTransforms, WorldMatricesRoundTrip) {
    std::mt19937 random(5);
    Mesh mesh;
    int late_child = mesh.addBone("late child");
    addSkeleton(mesh);
    mesh.bones[late_child].parent = 3;  // "two"
    Vector<mat4> locals;
    for (int b = 0; b < mesh.bones.size(); b++) {
        mesh.setBoneTransform(b, randomTransform(random));
        locals.append(mesh.getBoneTransform(b));
    }
    Vector<mat4> world;
    ASSERT_EQ(mesh.getBoneTransforms(world), 1);
    const mat4 expected = MF::matrixProduct(MF::matrixProduct(MF::matrixProduct(locals[1], locals[2]), locals[3]), locals[0]);
    expectMatrix(world[late_child], expected, 1e-4f, "late child");
    expectMatrix(world[4], locals[4], 0, "root");

    Mesh copy(mesh);
    for (Mesh::Bone &bone : copy.bones) bone = Mesh::Bone{bone.name, bone.parent, v3(0, 0, 0), q4(0, 0, 0, 1), v3(1, 1, 1)};
    ASSERT_EQ(copy.setBoneTransforms(world), 1);
    for (int b = 0; b < mesh.bones.size(); b++) expectMatrix(copy.getBoneTransform(b), locals[b], 2e-4f, "bone " + std::to_string(b));
}

// A bone that is its own parent, or a cycle, never reaches a root and keeps
// its local matrix; a parent outside the bones counts as a root.
TEST(MeshTransforms, CyclesAndStrayParents) {
    std::mt19937 random(9);
    Mesh mesh;
    for (int b = 0; b < 5; b++) mesh.addBone();
    const int parents[5] = {0, 2, 1, 40, 3};
    Vector<mat4> locals;
    for (int b = 0; b < 5; b++) {
        mesh.bones[b].parent = static_cast<int16_t>(parents[b]);
        mesh.setBoneTransform(b, randomTransform(random));
        locals.append(mesh.getBoneTransform(b));
    }
    Vector<mat4> world;
    ASSERT_EQ(mesh.getBoneTransforms(world), 1);
    for (int b = 0; b < 4; b++) expectMatrix(world[b], locals[b], 0, "bone " + std::to_string(b));
    expectMatrix(world[4], MF::matrixProduct(locals[3], locals[4]), 1e-5f, "child of the stray root");
    Mesh copy(mesh);
    ASSERT_EQ(copy.setBoneTransforms(world), 1);
    expectMatrix(copy.getBoneTransform(3), locals[3], 1e-5f, "stray root");
    expectMatrix(copy.getBoneTransform(4), locals[4], 1e-4f, "its child");
}

TEST(MeshTransforms, AnimationFrames) {
    Mesh mesh;
    addSkeleton(mesh);
    for (int b = 0; b < 4; b++) mesh.setBoneTransform(b, move(float(b), 0, 0));
    int a = mesh.addAnimation("walk");
    for (short bone : {short(1), short(9), short(3)}) mesh.animations[a].bones.append(bone);
    mesh.setNumAnimationFrames(a, 2);
    Mesh::AnimationFrame &frame = mesh.animations[a].frames[1];
    frame.positions.append(v3(0, 5, 0));  // bone 1; the others read as defaults
    frame.scales.append(v3(2, 2, 2));
    frame.scales.append(v3(3, 3, 3));
    frame.scales.append(v3(4, 4, 4));
    Vector<mat4> world;
    ASSERT_EQ(mesh.getBoneTransforms(world, a, 1), 1);
    // Bone 1: translate (0, 5, 0), scale 2, under the root at 0; bone 2 (2, 0, 0) under it.
    EXPECT_EQ(world[1][12], 0.0f);
    EXPECT_EQ(world[1][13], 5.0f);
    EXPECT_EQ(world[1][0], 2.0f);
    EXPECT_EQ(world[2][12], 2.0f * 2.0f);
    EXPECT_EQ(world[2][13], 5.0f);
    EXPECT_EQ(world[3][0], 4.0f);
    EXPECT_EQ(world[3][12], 0.0f);
    // Empty frame vectors: identity locals for the animated bones.
    ASSERT_EQ(mesh.getBoneTransforms(world, a, 0), 1);
    expectMatrix(world[1], move(0, 0, 0), 0, "default frame");

    // Writing back touches only the vectors the frame stores.
    world[1] = MF::matrixProduct(world[0], move(0, 7, 0));
    ASSERT_EQ(mesh.setBoneTransforms(world, a, 1), 1);
    EXPECT_NEAR(frame.positions[0].y, 7.0f, 1e-6f);
    EXPECT_EQ(frame.rotations.size(), 0);
    EXPECT_NEAR(frame.scales[0].x, 1.0f, 1e-6f);
    EXPECT_EQ(frame.scales[1].x, 3.0f);  // the stray entry 9 is left alone
    EXPECT_EQ(mesh.bones[1].position.x, 1.0f);  // the bind pose is untouched

    Mesh before(mesh);
    Vector<mat4> short_list(3);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.setBoneTransforms(short_list), 0); }),
              "Mesh::setBoneTransforms(): bad number of bone transforms 4 3\n");
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.getBoneTransforms(world, a, 2), 0); }), "Mesh::getBoneTransforms(): bad frame 2\n");
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.setBoneTransforms(world, 5, 0), 0); }),
              "Mesh::setBoneTransforms(): bad animation 5\n");
    expectSameMesh(mesh, before);
}

// A translation moves positions and leaves tangents and (unit) normals as
// they were; a quarter turn about x matches flipYZ.
TEST(MeshTransforms, SurfaceTransforms) {
    Mesh mesh;
    int s = addFramedCube(mesh);
    mesh.surfaces[s].targets[0].normals[1] = v3(0, 0, 0);
    Mesh moved(mesh);
    ASSERT_EQ(moved.setSurfaceTransform(move(1, 2, 3), s, -1), 1);
    const Mesh::Target &a = mesh.surfaces[s].targets[0], &b = moved.surfaces[s].targets[0];
    for (int i = 0; i < a.vertices.size(); i++) {
        EXPECT_EQ(b.vertices[i].x, a.vertices[i].x + 1.0f);
        EXPECT_EQ(b.vertices[i].z, a.vertices[i].z + 3.0f);
    }
    // Equal values (a zero may change its sign).
    for (int i = 0; i < a.tangents.size(); i++)
        for (int k = 0; k < 4; k++) EXPECT_EQ(b.tangents[i][k], a.tangents[i][k]) << i;
    for (int i = 0; i < a.normals.size(); i++)
        for (int k = 0; k < 3; k++) EXPECT_EQ(b.normals[i][k], a.normals[i][k]) << i;

    Mesh turned(mesh), flipped(mesh);
    ASSERT_EQ(turned.setSurfaceTransform(MF::axisAngleMatrix(1, 0, 0, 90), -1, -1), 1);
    ASSERT_EQ(flipped.flipYZ(s), 1);
    const Mesh::Target &t = turned.surfaces[s].targets[0], &f = flipped.surfaces[s].targets[0];
    for (int i = 0; i < t.vertices.size(); i++)
        for (int k = 0; k < 3; k++) EXPECT_NEAR(t.vertices[i][k], f.vertices[i][k], 1e-6f);
    for (int i = 0; i < t.normals.size(); i++)
        for (int k = 0; k < 3; k++) EXPECT_NEAR(t.normals[i][k], f.normals[i][k], 1e-6f);
    for (int i = 0; i < t.tangents.size(); i++)
        for (int k = 0; k < 4; k++) EXPECT_NEAR(t.tangents[i][k], f.tangents[i][k], 1e-6f) << i;
}

// The whole-mesh form moves the roots of the bind pose and of every frame;
// children keep their locals. A failing surface stops the run after the
// skeleton moved.
TEST(MeshTransforms, WholeMeshMovesSkeletonAndFrames) {
    Mesh mesh;
    addSkeleton(mesh);
    for (int b = 0; b < 4; b++) mesh.setBoneTransform(b, move(0, float(b), 0));
    int a = mesh.addAnimation("a");
    mesh.animations[a].bones.append(short(0));
    mesh.animations[a].bones.append(short(2));
    mesh.setNumAnimationFrames(a, 2);
    for (Mesh::AnimationFrame &frame : mesh.animations[a].frames) {
        frame.positions.append(v3(1, 0, 0));
        frame.positions.append(v3(2, 0, 0));
    }
    addFan(mesh, "first", 4);
    int empty = mesh.addSurface("empty");
    addFan(mesh, "last", 4);
    const mat4 m = move(10, 0, 0);
    Mesh before(mesh);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.setSurfaceTransform(m), 0); }), "Mesh::setSurfaceTransform(): surface is empty\n");
    EXPECT_NEAR(mesh.bones[0].position.x, 10.0f, 1e-6f);
    EXPECT_NEAR(mesh.bones[3].position.x, 10.0f, 1e-6f);
    EXPECT_EQ(mesh.bones[1].position.x, 0.0f);
    for (const Mesh::AnimationFrame &frame : mesh.animations[a].frames) {
        EXPECT_NEAR(frame.positions[0].x, 11.0f, 1e-6f);
        EXPECT_NEAR(frame.positions[1].x, 2.0f, 1e-6f);
    }
    EXPECT_EQ(mesh.surfaces[0].targets[0].vertices[1].x, 11.0f);
    EXPECT_TRUE(sameBytes(mesh.surfaces[2].targets[0].vertices, before.surfaces[2].targets[0].vertices));
    (void)empty;
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.setSurfaceTransform(m, 0, 3), 0); }), "Mesh::setSurfaceTransform(): bad target 3\n");
}

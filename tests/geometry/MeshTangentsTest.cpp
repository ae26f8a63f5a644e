// Tangent frames from texture mappings, and the frame edits flipTangent and
// flipYZ.
#include <cmath>
#include <random>

#include "core/math/MatrixFormulas.h"
#include "geometry/MeshFrame.h"
#include "tests/geometry/MeshTestSupport.h"

using namespace MeshTest;
namespace Frame = Orvanel::MeshFrame;
namespace MF = Orvanel::MatrixFormulas;

namespace {

// One triangle over (0, 0, 0), (1, 0, 0), (0, 1, 0) with the given texcoords.
int addTexturedTriangle(Mesh &mesh, std::vector<vec2> texcoords) {
    int s = mesh.addSurface("t");
    for (vec3 p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)}) mesh.addVertex(p, s);
    for (vec2 c : texcoords) mesh.addTexCoord0(c, s);
    for (int i : {0, 1, 2}) mesh.addIndex(i, s);
    return s;
}

void expectQuat(const quat &q, const quat &expected, float tolerance) {
    for (int k = 0; k < 4; k++) EXPECT_NEAR(q[k], expected[k], tolerance) << "component " << k;
}

}  // namespace

// The plain mapping gives the identity frame; the mapping mirrored in u
// gives a half turn about z (w = 0) stored with w raised and the sign of
// the mirror: (0, 0, -1, -0.001). Signs of zeros do not matter.
TEST(MeshTangents, TextureTriangleAndItsMirror) {
    struct Case {
        std::vector<vec2> texcoords;
        quat expected;
    } cases[] = {
        {{v2(0, 0), v2(1, 0), v2(0, 1)}, q4(0, 0, 0, 1)},
        {{v2(0, 0), v2(-1, 0), v2(0, 1)}, q4(0, 0, -1, -0.001f)},
    };
    for (const Case &c : cases) {
        Mesh mesh;
        int s = addTexturedTriangle(mesh, c.texcoords);
        ASSERT_EQ(mesh.createTangents(s, 0), 1);
        const Mesh::Target &target = mesh.surfaces[s].targets[0];
        ASSERT_EQ(target.normals.size(), 3);
        ASSERT_EQ(target.tangents.size(), 3);
        for (int i = 0; i < 3; i++) {
            for (int k = 0; k < 3; k++) EXPECT_EQ(target.normals[i][k], k == 2 ? 1.0f : 0.0f);
            expectQuat(target.tangents[i], c.expected, 1e-6f);
        }
    }
}

// Every stored tangent is a unit rotation (before the w raise) whose z axis
// is the stored normal, whose x axis follows u on the surface, with |w| at
// least 0.001 and the sign of the mapping's handedness.
TEST(MeshTangents, FramesFollowTheMapping) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    for (int round = 0; round < 50; round++) {
        Mesh mesh;
        int s = mesh.addSurface("r");
        vec3 p[3];
        for (vec3 &v : p) v = v3(any(random), any(random), any(random));
        for (const vec3 &v : p) mesh.addVertex(v, s);
        const float mirror = round % 2 ? -1.0f : 1.0f;
        for (vec2 c : {v2(0, 0), v2(mirror, 0), v2(0, 1)}) mesh.addTexCoord0(c, s);
        for (int i : {0, 1, 2}) mesh.addIndex(i, s);
        ASSERT_EQ(mesh.createTangents(s, -1), 1);
        const Mesh::Target &target = mesh.surfaces[s].targets[0];
        const vec3 n = Frame::faceNormal(p[0], p[1], p[2]);
        // With u along p1 - p0 (times the mirror) the tangent is that edge without its normal part.
        const vec3 e = MF::scaled(MF::difference(p[1], p[0]), mirror);
        const vec3 u = MF::normalized(MF::difference(e, MF::scaled(n, MF::dot3(n, e))));
        for (int i = 0; i < 3; i++) {
            const quat q = target.tangents[i];
            EXPECT_GE(std::fabs(q.w), 0.001f);
            EXPECT_EQ(q.w < 0, mirror < 0) << "round " << round;
            const vec3 z = Frame::tangentNormal(q), x = tangentAxis(q);
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(z[k], target.normals[i][k], 2e-3f) << "round " << round;
                EXPECT_NEAR(x[k], u[k], 2e-3f) << "round " << round;
            }
        }
    }
}

// Without texcoords the default frame of the face is used; morph targets get
// frames of their own positions; corners past the last whole triangle are
// ignored.
TEST(MeshTangents, DefaultFramesPerTarget) {
    Mesh mesh;
    int s = mesh.addSurface("d");
    mesh.addSurfaceTarget(s);
    for (vec3 p : {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)}) mesh.addVertex(p, s, 0);
    for (vec3 p : {v3(0, 0, 0), v3(0, 0, 1), v3(0, 1, 0)}) mesh.addVertex(p, s, 1);
    for (int i : {0, 1, 2, 0}) mesh.addIndex(i, s);
    ASSERT_EQ(mesh.createTangents(-1, -1), 1);
    for (int t = 0; t < 2; t++) {
        const Mesh::Target &target = mesh.surfaces[s].targets[t];
        ASSERT_EQ(target.tangents.size(), 3) << "target " << t;
        const vec3 n = t == 0 ? v3(0, 0, 1) : v3(-1, 0, 0);
        const vec3 expectedTangent = Frame::defaultTangent(n);
        for (int i = 0; i < 3; i++) {
            const vec3 z = Frame::tangentNormal(target.tangents[i]), x = tangentAxis(target.tangents[i]);
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(z[k], n[k], 1e-6f) << "target " << t;
                EXPECT_NEAR(x[k], expectedTangent[k], 1e-6f) << "target " << t;
            }
        }
    }
}

// Normals too short to give a frame, and votes that cancel, fall back to an
// axis; the stored normal is used as it is.
TEST(MeshTangents, VertexTangentFallbacks) {
    struct Case {
        vec3 normal;
        vec4 sum;
        vec3 tangent;
        bool mirrored;
    } cases[] = {
        {v3(0, 0, 1), vec4{{{1, 0, 0, 2}}}, v3(1, 0, 0), false},
        {v3(0, 0, 1), vec4{{{0, 1, 0, -2}}}, v3(0, 1, 0), true},
        {v3(0, 0, 1), vec4{{{0, 1, 0, 0}}}, v3(1, 0, 0), false},        // tied votes
        {v3(0, 1, 0), vec4{{{1e-4f, 0, 0, 1}}}, v3(0, 0, 1), false},  // too short: axis z
        {v3(0, 0.6f, 0.8f), vec4{}, v3(1, 0, 0), false},
    };
    for (const Case &c : cases) {
        const quat q = Frame::vertexTangent(c.normal, c.sum);
        EXPECT_EQ(q.w < 0, c.mirrored);
        const vec3 x = tangentAxis(q);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(x[k], c.tangent[k], 1e-5f);
    }
}

TEST(MeshTangents, FlipTangentTwiceIsExact) {
    Mesh mesh;
    int s = addFramedCube(mesh);
    Mesh before(mesh);
    ASSERT_EQ(mesh.flipTangent(-1), 1);
    const Mesh::Target &target = mesh.surfaces[s].targets[0];
    for (int i = 0; i < target.tangents.size(); i++) EXPECT_EQ(target.tangents[i].w, -before.surfaces[s].targets[0].tangents[i].w);
    ASSERT_EQ(mesh.flipTangent(s), 1);
    expectSameMesh(mesh, before);
}

// A quarter turn: (x, y, z) -> (x, -z, y) with tangents turned and their
// handedness kept; four turns bring positions and normals back. The
// whole-mesh form turns root bones and their animation entries, nothing
// else of the skeleton.
TEST(MeshTangents, FlipYZ) {
    Mesh mesh;
    int s = addFramedCube(mesh);
    int root = mesh.addBone("root");
    int child = mesh.addBone("child", root);
    mesh.bones[root].position = v3(1, 2, 3);
    mesh.bones[child].position = v3(4, 5, 6);
    int stray = mesh.addBone("stray", 40);  // a parent no bone has: a root
    mesh.bones[stray].position = v3(0, 1, 0);
    int a = mesh.addAnimation("a");
    mesh.animations[a].bones.append(static_cast<short>(child));
    mesh.animations[a].bones.append(static_cast<short>(root));
    mesh.animations[a].bones.append(short(77));  // names no bone
    mesh.setNumAnimationFrames(a, 1);
    Mesh::AnimationFrame &frame = mesh.animations[a].frames[0];
    frame.positions.append(v3(7, 8, 9));
    frame.positions.append(v3(1, 0, 2));  // the root's; the 77 entry is missing
    frame.scales.append(v3(1, 1, 1));
    Mesh before(mesh);

    ASSERT_EQ(mesh.flipYZ(-1), 1);
    const Mesh::Target &turned = mesh.surfaces[s].targets[0], &old = before.surfaces[s].targets[0];
    for (int i = 0; i < old.vertices.size(); i++) {
        EXPECT_EQ(turned.vertices[i].y, -old.vertices[i].z);
        EXPECT_EQ(turned.vertices[i].z, old.vertices[i].y);
    }
    for (int i = 0; i < old.tangents.size(); i++) {
        const quat &q = turned.tangents[i];
        EXPECT_EQ(q.w < 0, old.tangents[i].w < 0) << i;
        const vec3 n = Frame::tangentNormal(q), was = Frame::tangentNormal(old.tangents[i]);
        // A frame stored with w raised to 0.001 is off by up to about 2|w|.
        EXPECT_NEAR(n.y, -was.z, 3e-3f);
        EXPECT_NEAR(n.z, was.y, 3e-3f);
    }
    EXPECT_EQ(mesh.bones[root].position.y, -3.0f);
    EXPECT_NEAR(mesh.bones[root].rotation.x, 0.70710677f, 1e-7f);
    EXPECT_EQ(mesh.bones[child].position.y, 5.0f);
    EXPECT_EQ(mesh.bones[stray].position.z, 1.0f);
    EXPECT_EQ(frame.positions[0].y, 8.0f);
    EXPECT_EQ(mesh.animations[a].frames[0].positions[1].y, -2.0f);
    EXPECT_EQ(mesh.animations[a].frames[0].rotations.size(), 0);

    for (int i = 0; i < 3; i++) ASSERT_EQ(mesh.flipYZ(s), 1);
    for (int i = 0; i < old.vertices.size(); i++)
        for (int k = 0; k < 3; k++) EXPECT_NEAR(turned.vertices[i][k], old.vertices[i][k], 1e-6f);
    for (int i = 0; i < old.normals.size(); i++)
        for (int k = 0; k < 3; k++) EXPECT_NEAR(turned.normals[i][k], old.normals[i][k], 1e-6f);
    for (int i = 0; i < old.tangents.size(); i++) EXPECT_EQ(turned.tangents[i].w < 0, old.tangents[i].w < 0);
}

// TVertex i takes the smooth normal of the position it stands for, also when
// the two numberings differ.
TEST(MeshTangents, AddsNormalsThroughTheVertexMap) {
    Mesh mesh;
    int s = mesh.addSurface("map");
    for (vec3 p : {v3(0, 1, 0), v3(0, 0, 0), v3(1, 0, 0)}) mesh.addVertex(p, s);
    for (int c : {1, 2, 0}) mesh.addCIndex(c, s);
    for (int t : {0, 1, 2}) mesh.addTIndex(t, s);
    for (int i = 0; i < 3; i++) mesh.addTexCoord0(v2(0, 0), s);
    ASSERT_EQ(mesh.createTangents(s, 0), 1);
    ASSERT_EQ(mesh.surfaces[s].targets[0].normals.size(), 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(mesh.surfaces[s].targets[0].normals[i].z, 1.0f);
}

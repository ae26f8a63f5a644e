// smesh and sanim files: the six versions, bone conversion into parent space,
// quantised deltas, weights, index widths, unknown magics and hostile input.
#include <cmath>

#include "core/math/MatrixFormulas.h"
#include "geometry/files/MeshFileSMESH.h"
#include "tests/geometry/files/MeshFileLegacyTestSupport.h"

namespace MeshTest {
namespace {

using Orvanel::MeshFileSMESH;
namespace MF = Orvanel::MatrixFormulas;
using Orvanel::Math::mat4;

// Assembles smesh and sanim files byte by byte, loads them and checks bones, frames, weights and
// surfaces. bonesOf() writes the skeleton, and poses02() or poses04() the frames that follow it in
// the ms files; the quantised as files are spelled out in their tests. Where a version stores
// poses in model space, modelMatrix() multiplies the loaded parent-relative poses back together,
// and the product must match what was written. The order of the writes is the file layout, so it
// cannot be changed freely.
class MeshSmesh : public testing::Test {
protected:
    ScratchDir dir;

    int load(Mesh &mesh, const Bytes &bytes, const char *file = "m.smesh", std::string *log = nullptr) {
        writeFile(dir(file), bytes.bytes);
        // A value the loader does not return, so an unassigned result fails both kinds of check.
        int result = -1;
        const std::string printed = captureLog([&] { result = mesh.load(dir(file).c_str()); });
        if (log) *log = printed;
        return result;
    }
};

// A bone pose as the files give it: position (with the uniform scale in w
// for the versions that have one), rotation, scale.
struct Pose {
    // poses02() writes the first three values only; poses04() writes all four.
    float p[4];
    float q[4];
    // Not written by poses04(), so poses meant for it can leave this empty.
    float s[3];
};

// Writes the bone count, then a name and a parent index for each bone. Names are in the name128
// form, or the lengthString form when lengthNames is set, as the ms08 and as04 files here need.
// The buffer is returned so that further writes can be chained.
Bytes &bonesOf(Bytes &b, const std::vector<int> &parents, bool lengthNames = false) {
    b.i32(static_cast<int32_t>(parents.size()));
    for (size_t i = 0; i < parents.size(); i++) {
        const std::string name = "bone" + std::to_string(i);
        lengthNames ? lengthString(b, name) : name128(b, name);
        b.i32(parents[i]);
    }
    return b;
}

// "ms02" frames: position, rotation and scale per bone.
Bytes &poses02(Bytes &b, const std::vector<std::vector<Pose>> &frames) {
    // The number of frames is stored but not the number of poses in a frame, so each frame must
    // hold exactly one pose per bone.
    b.i32(static_cast<int32_t>(frames.size()));
    for (const auto &frame : frames) {
        for (const Pose &pose : frame) {
            b.vec3(pose.p[0], pose.p[1], pose.p[2]);
            for (float v : pose.q) b.f32(v);
            b.vec3(pose.s[0], pose.s[1], pose.s[2]);
        }
    }
    return b;
}

// "ms04"/"ms08" frames: position with the scale in w, rotation.
Bytes &poses04(Bytes &b, const std::vector<std::vector<Pose>> &frames) {
    b.i32(static_cast<int32_t>(frames.size()));
    for (const auto &frame : frames) {
        for (const Pose &pose : frame) {
            // Writing all four values puts the uniform scale right behind the position.
            for (float v : pose.p) b.f32(v);
            for (float v : pose.q) b.f32(v);
        }
    }
    return b;
}

mat4 poseMatrix(const vec3 &position, const quat &rotation, const vec3 &scale) {
    MF::TransformParts parts;
    parts.position = position;
    parts.rotation = rotation;
    parts.scale = scale;
    return MF::trsMatrix(parts);
}

mat4 poseMatrix(const Pose &pose) {
    return poseMatrix(v3(pose.p[0], pose.p[1], pose.p[2]), q4(pose.q[0], pose.q[1], pose.q[2], pose.q[3]),
                      v3(pose.s[0], pose.s[1], pose.s[2]));
}

// The model-space matrix of a bone: its parent-relative poses multiplied
// from the root down.
mat4 modelMatrix(const Mesh &mesh, int bone, int frame = -1) {
    mat4 m;
    // Climbs from the bone to its root, where the parent is -1. A skeleton whose parents form a
    // cycle would never end this loop, so such bones are checked by their raw values instead.
    for (int b = bone; b != -1; b = mesh.bones[b].parent) {
        const Mesh::Bone &record = mesh.bones[b];
        mat4 local = poseMatrix(record.position, record.rotation, record.scale);
        // Frame -1 stands for the pose in the bones themselves; 0 and up picks a frame of the
        // first animation.
        if (frame >= 0) {
            const Mesh::AnimationFrame &f = mesh.animations[0].frames[frame];
            local = poseMatrix(f.positions[b], f.rotations[b], f.scales[b]);
        }
        // The ancestor goes on the left, so bone 2 of a chain ends as local0 * local1 * local2.
        m = MF::matrixProduct(local, m);
    }
    return m;
}

void expectSameMatrix(const mat4 &a, const mat4 &b, const std::string &what) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << what << " element " << i;
}

// A rotation of the given angle (degrees) about a unit axis.
Pose pose(float x, float y, float z, float degrees, vec3 axis, vec3 scale) {
    // A quaternion holds the sine and cosine of half the angle, here in radians.
    const float h = degrees * 0.5f * 3.14159265f / 180.0f;
    return Pose{{x, y, z, 1}, {axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)}, {scale.x, scale.y, scale.z}};
}

// A three-level chain with rotations and scales, stored in model space.
const std::vector<Pose> CHAIN = {
    pose(1, 2, 3, 30, v3(0, 0, 1), v3(2, 2, 2)),
    pose(-1, 0.5f, 2, 75, v3(0.6f, 0.8f, 0), v3(0.5f, 0.5f, 0.5f)),
    pose(0.25f, -3, 1, -120, v3(0, 1, 0), v3(1, 2, 3)),
};

// The file holds model-space poses and the mesh parent-relative ones. The uneven scale (1, 2, 3)
// sits on the last bone of CHAIN: above a rotated child it would cause shear, which position,
// rotation and scale cannot express, and the matrices would no longer match.
TEST_F(MeshSmesh, Ms02ChainBecomesParentRelative) {
    Bytes b;
    b.magic("ms02");
    bonesOf(b, {-1, 0, 1});
    // Two frames are needed to get an animation; a single frame goes into the bones alone.
    poses02(b, {CHAIN, CHAIN});
    // No surfaces.
    b.i32(0);
    Mesh mesh;
    ASSERT_EQ(load(mesh, b), 1);
    ASSERT_EQ(mesh.bones.size(), 3);
    EXPECT_EQ(text(mesh.bones[2].name), "bone2");
    EXPECT_EQ(mesh.bones[2].parent, 1);
    ASSERT_EQ(mesh.animations.size(), 1);
    EXPECT_EQ(text(mesh.animations[0].name), "m.smesh");
    for (int bone = 0; bone < 3; bone++) {
        expectSameMatrix(modelMatrix(mesh, bone), poseMatrix(CHAIN[bone]), "bone " + std::to_string(bone));
        expectSameMatrix(modelMatrix(mesh, bone, 1), poseMatrix(CHAIN[bone]), "frame 1 bone " + std::to_string(bone));
    }
    // 0.5 in model space under a parent of scale 2 is 0.5 / 2 = 0.25.
    EXPECT_NEAR(mesh.bones[1].scale.x, 0.25f, 1e-6f) << "relative to a parent of scale 2";
    EXPECT_EQ(mesh.surfaces.size(), 0);

    // The child at (1, 0, 0) of a root at (1, 0, 0) sits at the parent's origin.
    Bytes simple;
    simple.magic("ms02");
    bonesOf(simple, {-1, 0});
    const Pose at = pose(1, 0, 0, 0, v3(1, 0, 0), v3(1, 1, 1));
    poses02(simple, {{at, at}}).i32(0);
    Mesh two;
    ASSERT_EQ(load(two, simple), 1);
    // (1, 0, 0) - (1, 0, 0) is exactly zero, so no tolerance is needed.
    for (int k = 0; k < 3; k++) EXPECT_EQ(two.bones[1].position[k], 0.0f);
    EXPECT_EQ(two.bones[0].position.x, 1.0f);
    EXPECT_EQ(two.animations.size(), 0) << "one frame lives in the bones only";
}

// ms04/ms08 take the uniform scale from w; ms04 surfaces carry 40-byte
// vertices with int32 weight pairs, of which four are kept.
TEST_F(MeshSmesh, Ms04PosesAndSurfaces) {
    Bytes b;
    b.magic("ms04");
    bonesOf(b, {-1, 0});
    const Pose scaled{{1, 2, 3, 0.5f}, {0, 0, 0, 1}, {}};
    poses04(b, {{scaled, scaled}});
    b.i32(2);
    // Zero vertices and zero triangles; this surface must vanish without disturbing the reading of
    // the next one.
    name128(b, "empty").i32(0).i32(0);
    name128(b, "skin").i32(3);
    for (int i = 0; i < 3; i++) {
        // Ten floats make the 40 bytes: position, normal and two texcoord pairs. The last float is
        // the vertex number, which shows up again as texcoords_1 y.
        b.vec3(float(i), float(i == 2), 0).vec3(0, 0, 1).f32(0.5f).f32(0.25f).f32(1).f32(float(i));
        // Two pairs leave slots free, six exceed the four that are kept, and none tests an empty
        // list.
        const int pairs = i == 0 ? 2 : (i == 1 ? 6 : 0);
        b.i32(pairs);
        for (int j = 0; j < pairs; j++) b.i32(j + 1).f32(0.1f * float(j + 1));
    }
    b.i32(1).i32(0).i32(1).i32(2);
    Mesh mesh;
    ASSERT_EQ(load(mesh, b), 1);
    for (int bone = 0; bone < 2; bone++) {
        // Both bones keep the stored z of 3, so ms04 poses are taken as already relative to the
        // parent. A conversion would have put the child at 0.
        EXPECT_EQ(mesh.bones[bone].position.z, 3.0f);
        EXPECT_EQ(mesh.bones[bone].scale.y, 0.5f);
    }
    EXPECT_EQ(mesh.animations.size(), 0);
    ASSERT_EQ(mesh.surfaces.size(), 1) << "the surface without vertices is dropped";
    const Mesh::Surface &s = mesh.surfaces[0];
    EXPECT_EQ(text(s.name), "skin");
    EXPECT_EQ(s.texcoords_1[s.tindices[2]].y, 2.0f);
    ASSERT_EQ(s.weights.size(), 3);
    // Weights are looked up through cindices, so the test holds even if the loader reorders
    // vertices.
    const Mesh::Weight &two = s.weights[s.cindices[0]], &six = s.weights[s.cindices[1]], &none = s.weights[s.cindices[2]];
    EXPECT_EQ(two.count, 2);
    EXPECT_EQ(two.bones[1], 2);
    // Unused slots hold bone -1.
    EXPECT_EQ(two.bones[2], -1);
    EXPECT_EQ(six.count, 4);
    EXPECT_EQ(six.bones[3], 4);
    // The first four pairs are kept in file order and not rescaled: the fourth stays at 0.4
    // although the kept weights add up to 1.0 and the file's six to 2.1.
    EXPECT_FLOAT_EQ(six.weights[3], 0.4f);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.bones[0], -1);
    EXPECT_TRUE(s.bound_box.isValid());
}

// One ms08 surface of V vertices whose indices take the width V demands.
Bytes ms08(int vertices, const std::vector<std::pair<int, int>> &weights) {
    Bytes b;
    b.magic("ms08");
    bonesOf(b, {-1, 0}, true);
    b.i32(0).i32(1);
    lengthString(b, "body");
    b.i32(vertices);
    for (int i = 0; i < vertices; i++) {
        // Gives each vertex a position of its own, from which its number can be read back: vertex
        // 65535 sits at (535, 65).
        b.vec3(float(i % 1000), float(i / 1000), 0);
        // Components are stored as 16 bits spanning -1 to 1, so 32767 is almost 0 and 65535 is 1,
        // a normal along +z.
        for (int c : {32767, 32767, 65535}) u16(b, c);
        b.u8(static_cast<int>(weights.size()));
        for (const auto &[bone, weight] : weights) u16(b, bone).u8(weight);
    }
    // Two texcoord counts of zero, then one triangle.
    b.i32(0).i32(0).i32(1);
    // Up to 65535 vertices the indices take 16 bits, above that 32. Using the last vertex as a
    // corner exposes a wrong width.
    for (int i : {0, 1, vertices - 1}) vertices <= 65535 ? u16(b, i) : b.i32(i);
    return b;
}

// Byte weights are divided by the sum of those kept: 128 / 255 = 0.50196. With five pairs the
// fifth is dropped before dividing, so each is 51 / 204 = 0.25. A sum of zero must leave zeros
// rather than divide. The counts 65535 and 65536 lie on either side of the change in index width.
TEST_F(MeshSmesh, Ms08WeightsAndIndexWidths) {
    const struct {
        int vertices;
        std::vector<std::pair<int, int>> weights;
        std::vector<float> expected;
    } cases[] = {
        {3, {{0, 128}, {1, 127}}, {0.50196f, 0.49804f, 0, 0}},
        {3, {{0, 0}, {1, 0}}, {0, 0, 0, 0}},
        {3, {{3, 51}, {4, 51}, {5, 51}, {6, 51}, {7, 255}}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {65535, {{1, 255}}, {1, 0, 0, 0}},
        {65536, {{1, 255}}, {1, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vertices);
        Mesh mesh;
        ASSERT_EQ(load(mesh, ms08(c.vertices, c.weights)), 1);
        EXPECT_EQ(text(mesh.bones[1].name), "bone1");
        ASSERT_EQ(mesh.surfaces.size(), 1);
        const Mesh::Surface &s = mesh.surfaces[0];
        EXPECT_EQ(text(s.name), "body");
        ASSERT_EQ(s.cindices.size(), 3);
        EXPECT_EQ(s.targets[0].vertices[s.cindices[2]].x, float((c.vertices - 1) % 1000));
        EXPECT_EQ(s.targets[0].vertices[s.cindices[2]].y, float((c.vertices - 1) / 1000));
        EXPECT_EQ(s.targets[0].normals[s.tindices[0]].z, 1.0f);
        const Mesh::Weight &w = s.weights[s.cindices[0]];
        EXPECT_EQ(w.count, std::min<int>(static_cast<int>(c.weights.size()), 4));
        for (int j = 0; j < 4; j++) EXPECT_NEAR(w.weights[j], c.expected[j], 1e-5f) << j;
        // Fewer than four pairs leave the last slot without a bone.
        if (c.weights.size() < 4) EXPECT_EQ(w.bones[3], -1);
    }
}

// as04: the first frame sets everything, later frames flag nothing and
// carry it; the scale moves out of w after all frames.
TEST_F(MeshSmesh, As04DeltasCarryAndNameTheAnimation) {
    Bytes b;
    b.magic("as04");
    bonesOf(b, {-1, 0}, true);
    // Lower bounds of x, y, z and scale, followed by their extents. A stored value v becomes lower
    // + v / 65535 * extent, so for the scale 16383 gives about 4 * 0.25 = 1.
    for (float v : {-1.0f, -1.0f, -1.0f, 0.0f}) b.f32(v);
    for (float v : {2.0f, 2.0f, 2.0f, 4.0f}) b.f32(v);
    b.i32(3);
    for (int bone = 0; bone < 2; bone++) {
        // All eight components are flagged, so eight 16-bit values follow: position with scale,
        // then rotation.
        b.u8(0xFF);
        for (int c : {65535, 0, 32767, 16383}) u16(b, c);  // (1, -1, ~0, ~1)
        for (int c : {32767, 32767, 32767, 65535}) u16(b, c);
    }
    for (int f = 1; f < 3; f++) {
        // No flags for bone 0, so no values follow and it keeps the previous frame's pose.
        b.u8(0);
        b.u8(f == 2 ? 0x01 : 0);  // bone 1 moves along x in frame 2
        // The value 0 is the lower bound, moving x from 1 to -1.
        if (f == 2) u16(b, 0);
    }
    Mesh mesh;
    ASSERT_EQ(load(mesh, b, "walk.sanim"), 1);
    EXPECT_EQ(mesh.surfaces.size(), 0);
    // Without surfaces there is nothing to bound.
    EXPECT_FALSE(mesh.bound_box.isValid());
    ASSERT_EQ(mesh.animations.size(), 1);
    const Mesh::Animation &animation = mesh.animations[0];
    EXPECT_EQ(text(animation.name), "walk.sanim");
    EXPECT_EQ(items(animation.bones), (std::vector<short>{0, 1}));
    ASSERT_EQ(animation.frames.size(), 3);
    for (int f = 0; f < 3; f++) {
        SCOPED_TRACE(f);
        for (int bone = 0; bone < 2; bone++) {
            const Mesh::AnimationFrame &frame = animation.frames[f];
            EXPECT_NEAR(frame.positions[bone].x, f == 2 && bone == 1 ? -1.0f : 1.0f, 1e-6f);
            EXPECT_EQ(frame.positions[bone].y, -1.0f);
            // The scale came in through w and must end up in all three axes; z stands for them
            // here.
            EXPECT_NEAR(frame.scales[bone].z, 1.0f, 1e-4f);
            EXPECT_NEAR(frame.rotations[bone].w, 1.0f, 1e-4f);
        }
    }
    // Bone 1 ends the animation at x = -1, so the value 1 shows that the last frame did not
    // overwrite the bones.
    EXPECT_NEAR(mesh.bones[1].position.x, 1.0f, 1e-6f) << "bones take frame 0";
}

// as02 stores model space quantised; unflagged components carry the
// previous frame's model-space values, also for a child.
TEST_F(MeshSmesh, As02DeltasStayInModelSpace) {
    Bytes b;
    b.magic("as02");
    bonesOf(b, {-1, 0});
    // Lower bound and extent for position, then the same for scale. An extent of 65535 makes each
    // stored integer its own value, so 3 means 3.
    b.vec3(0, 0, 0).vec3(65535, 65535, 65535).vec3(0, 0, 0).vec3(65535, 65535, 65535);
    b.i32(2);
    // Frame 0: root at (1, 0, 0) scale 2, child at (3, 0, 0) scale 2, both
    // without rotation; frame 1 moves only the child's y.
    for (int x : {1, 3}) {
        // Bits 0 to 2 flag the position components and bits 3 to 5 the scale; bit 6 covers the
        // whole rotation. All seven bits therefore bring 3 + 3 + 4 = 10 values.
        b.u8(0x7F);
        for (int c : {x, 0, 0, 2, 2, 2, 32767, 32767, 32767, 65535}) u16(b, c);
    }
    // The root has no flags and the child only its y, so the child's x must be carried over.
    b.u8(0).u8(0x02);
    u16(b, 4);
    Mesh mesh;
    ASSERT_EQ(load(mesh, b, "a.sanim"), 1);
    ASSERT_EQ(mesh.animations.size(), 1);
    // The stored rotation: snorm cannot hold 0, so it is a hair from the identity.
    const float near0 = 32767.0f * (1.0f / 65535.0f) * 2.0f - 1.0f;
    const quat none = MF::normalized(q4(near0, near0, near0, 1));
    const vec3 two = v3(2, 2, 2);
    expectSameMatrix(modelMatrix(mesh, 1, 0), poseMatrix(v3(3, 0, 0), none, two), "frame 0");
    // The child's x has to carry as 3. Had the parent-relative 1 from frame 0 been carried
    // instead, the bone would land at x = 1.
    expectSameMatrix(modelMatrix(mesh, 1, 1), poseMatrix(v3(3, 4, 0), none, two), "frame 1");
    EXPECT_NEAR(mesh.animations[0].frames[1].positions[1].x, 1.0f, 1e-4f) << "(3 - 1) / 2 from the parent";
}

// A file without frames leaves the new bone pose; zero scales and parents
// that reach no root convert nothing into non-numbers.
TEST_F(MeshSmesh, UnusualSkeletons) {
    Bytes noFrames;
    noFrames.magic("ms04");
    bonesOf(noFrames, {-1}).i32(0).i32(0);
    Mesh mesh;
    ASSERT_EQ(load(mesh, noFrames), 1);
    EXPECT_EQ(mesh.bones[0].rotation.w, 1.0f);
    // Scale 0 and an identity rotation are what a bone starts with when no frame sets it.
    EXPECT_EQ(mesh.bones[0].scale.x, 0.0f);

    // Bones: a root of scale 0, its child, one of parent 70000 (kept in 16
    // bits), a self-parented one and a cycle of two.
    Bytes odd;
    odd.magic("as02");
    // 70000 does not fit in 16 bits and becomes 70000 - 65536 = 4464, which is no bone of this
    // file. Bone 3 is its own parent, and bones 4 and 5 name each other.
    bonesOf(odd, {-1, 0, 70000, 3, 5, 4});
    odd.vec3(0, 0, 0).vec3(1, 1, 1).vec3(0, 0, 0).vec3(1, 1, 1).i32(2);
    for (int f = 0; f < 2; f++) {
        for (int bone = 0; bone < 6; bone++) {
            odd.u8(bone == 0 ? 0x07 : 0x7F);  // the root's scale stays 0
            // The root gets three values for its three flags and the others ten. The scale
            // components are numbers 3 to 5, so they start at 33000.
            for (int c = 0; c < (bone == 0 ? 3 : 10); c++) u16(odd, 30000 + 1000 * c);
        }
    }
    // The mesh already holds the skeleton loaded above. The index checks below hold only if this
    // load replaces it.
    ASSERT_EQ(load(mesh, odd, "odd.sanim"), 1);
    EXPECT_EQ(mesh.bones[2].parent, static_cast<int16_t>(70000));
    for (const Mesh::AnimationFrame &frame : mesh.animations[0].frames) {
        for (int bone = 0; bone < 6; bone++) {
            for (int k = 0; k < 3; k++) {
                // Making bone 1 relative to a parent of scale 0 would divide by zero, which is
                // where infinities or NaNs would come from.
                EXPECT_TRUE(std::isfinite(frame.positions[bone][k])) << bone;
                EXPECT_TRUE(std::isfinite(frame.scales[bone][k])) << bone;
            }
            for (int k = 0; k < 4; k++) EXPECT_TRUE(std::isfinite(frame.rotations[bone][k])) << bone;
        }
    }
    // Bones no root reaches keep their model-space values.
    EXPECT_NEAR(mesh.bones[3].position.x, 30000.0f / 65535.0f, 1e-6f);
    EXPECT_NEAR(mesh.bones[4].scale.x, 33000.0f / 65535.0f, 1e-6f);
}

// The longest chain a mesh can number converts without nesting calls.
TEST_F(MeshSmesh, LongChainConvertsIteratively) {
    // The largest int16 value. The bones are numbered 0 to 32766, so each parent index still fits
    // in 16 bits.
    constexpr int chain = 32767;
    std::vector<int> parents(chain);
    // Bone 0 gets parent -1 and is the root; the others hang from the bone before.
    for (int i = 0; i < chain; i++) parents[i] = i - 1;
    Bytes b;
    b.magic("as02");
    bonesOf(b, parents);
    b.vec3(0, 0, 0).vec3(65535, 65535, 65535).vec3(0, 0, 0).vec3(65535, 65535, 65535).i32(1);
    for (int i = 0; i < chain; i++) {
        b.u8(0x39);  // x position and the scale
        // Bone i lies at model-space x = i with scale 1, so relative to its parent it is i - (i -
        // 1) = 1 away.
        for (int c : {i, 1, 1, 1}) u16(b, c);
    }
    Mesh mesh;
    ASSERT_EQ(load(mesh, b, "long.sanim"), 1);
    ASSERT_EQ(mesh.bones.size(), chain);
    EXPECT_NEAR(mesh.bones[chain - 1].position.x, 1.0f, 1e-2f) << "one step beyond its parent";
    EXPECT_NEAR(mesh.bones[chain - 1].scale.x, 1.0f, 1e-6f);
}

// A file may claim far more than it contains or use a negative count. Those must fail with the
// reader's message and leave the mesh empty. A magic of no known version, or a file with no bytes,
// is reported by MeshFileMESH; the magic prints as a little-endian number, so "ms03" reads
// 0x3330736d.
TEST_F(MeshSmesh, UnknownMagicsAndHostileCounts) {
    const std::string path = dir("m.smesh");
    const std::string bad = "MeshFileSMESH::load(): bad data in \"" + path + "\" file\n";
    auto skeleton = [](const char *magic, std::vector<int> parents) {
        Bytes b;
        b.magic(magic);
        // The lambda returns by value, so the reference from bonesOf() is copied before the local
        // buffer goes away.
        return bonesOf(b, parents, std::string(magic) == "ms08" || std::string(magic) == "as04");
    };
    // One bone more than the 32767 that the chain test loads.
    std::vector<int> tooMany(32768, -1);
    const struct {
        const char *what;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"ms03", Bytes().magic("ms03"), "MeshFileMESH::load(): unknown magic 0x3330736d in \"" + path + "\" file\n"},
        {"empty", Bytes(), "MeshFileMESH::load(): unknown magic 0x0000 in \"" + path + "\" file\n"},
        {"negative bones", Bytes().magic("ms02").i32(-1), bad},
        {"bones near 2^31", Bytes().magic("as04").i32(0x7FFFFFFF), bad},
        {"more bones than int16", skeleton("as02", tooMany), bad},
        {"frames near 2^31", skeleton("ms04", {-1}).i32(0x7FFFFFF0), bad},
        {"frames without bones", skeleton("ms04", {}).i32(0x7FFFFFF0), bad},
        {"as02 frames", skeleton("as02", {-1}).vec3(0, 0, 0).vec3(0, 0, 0).vec3(0, 0, 0).vec3(0, 0, 0).i32(1000), bad},
        {"negative surfaces", skeleton("ms02", {}).i32(0).i32(-4), bad},
        {"surfaces near 2^31", skeleton("ms08", {}).i32(0).i32(0x7FFFFFFF), bad},
        {"vertices near 2^31",
         [&] {
             Bytes b = skeleton("ms04", {});
             b.i32(0).i32(1);
             name128(b, "s").i32(0x7FFFFFF0).i32(0);
             return b;
         }(),
         bad},
        {"weight pairs near 2^31",
         [&] {
             Bytes b = skeleton("ms04", {});
             b.i32(0).i32(1);
             // A pair takes 8 bytes, so 0x40000000 of them are 2^33 bytes, which wraps to 0 in 32
             // bits. A size check done in 32 bits would let this through.
             name128(b, "s").i32(1).vec3(0, 0, 0).vec3(0, 0, 0).vec3(0, 0, 0).f32(0).i32(0x40000000);
             return b;
         }(),
         bad},
        {"negative ms08 texcoords",
         [&] {
             Bytes b = skeleton("ms08", {});
             b.i32(0).i32(1);
             // Zero vertices come first, so the negative value is the first texcoord count.
             lengthString(b, "s").i32(0).i32(-1);
             return b;
         }(),
         bad},
        {"ms08 triangles near 2^31",
         [&] {
             Bytes b = skeleton("ms08", {});
             b.i32(0).i32(1);
             // The vertex and both texcoord counts are zero; the triangle count, times three
             // indices, no longer fits an int.
             lengthString(b, "s").i32(0).i32(0).i32(0).i32(0x7FFFFFFF);
             return b;
         }(),
         bad},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        std::string log;
        EXPECT_EQ(load(mesh, c.bytes, "m.smesh", &log), 0);
        EXPECT_EQ(log.substr(0, c.message.size()), c.message) << "the reader's own message comes first";
        // Sizes cannot cancel out, so a sum of 0 means all three lists are empty.
        EXPECT_EQ(mesh.bones.size() + mesh.surfaces.size() + mesh.animations.size(), 0);
    }
}

// A file cut before a count reads it as 0 and still loads: here the
// triangle count of the last surface.
TEST_F(MeshSmesh, ShortFileReadsZeros) {
    Bytes b;
    b.magic("ms04");
    bonesOf(b, {-1});
    poses04(b, {{Pose{{5, 0, 0, 1}, {0, 0, 0, 1}, {}}}});
    b.i32(1);
    // One complete vertex with no weight pairs, after which the file ends where the triangle count
    // would stand.
    name128(b, "cut").i32(1).vec3(1, 2, 3).vec3(0, 0, 1).vec3(0, 0, 0).f32(0).i32(0);
    Mesh mesh;
    ASSERT_EQ(load(mesh, b), 1);
    EXPECT_EQ(mesh.bones[0].position.x, 5.0f);
    // Having a vertex is enough to be kept, even with no triangles.
    ASSERT_EQ(mesh.surfaces.size(), 1);
    ASSERT_EQ(mesh.surfaces[0].targets[0].vertices.size(), 1);
    EXPECT_EQ(mesh.surfaces[0].targets[0].vertices[0].z, 3.0f);
}

TEST_F(MeshSmesh, UnreadableNameThrowsAndClosesTheFile) {
    for (const char *magic : {"ms08", "as08"}) {
        Bytes b;
        // The name claims 0x1000 = 4096 bytes, but only 203 follow.
        b.magic(magic).i32(1).i32(0x1000).raw("abc", 3);
        b.raw(std::string(200, 'x').data(), 200);
        writeFile(dir("m.sanim"), b.bytes);
        Mesh mesh;
        // Called without the dispatch, so the exception reaches the test straight from the reader.
        MeshFileSMESH reader;
        EXPECT_ANY_THROW(reader.load(mesh, dir("m.sanim").c_str())) << magic;
        // The bone count had already been read, yet no bones may remain in the mesh after the
        // throw.
        EXPECT_EQ(mesh.bones.size(), 0);
    }
}

}  // namespace
}  // namespace MeshTest

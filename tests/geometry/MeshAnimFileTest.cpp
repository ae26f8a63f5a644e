// The native animation file: exact bytes, the q16 ranges and codes, the
// delta rule on codes, and the refused files.
#include "core/File.h"
#include "tests/geometry/MeshFileTestSupport.h"

namespace MeshTest {
namespace {

class MeshAnimFile : public testing::Test {
protected:
    ScratchDir dir;
    // Members initialise in declaration order and this one calls dir, so dir has to stay declared
    // above it.
    std::string name = dir("walk.anim");
};

TEST_F(MeshAnimFile, EmptyMeshIs54Bytes) {
    Mesh mesh;
    mesh.bound_box.min = v3(-1, -2, -3);
    mesh.bound_box.max = v3(1, 2, 3);
    mesh.bound_sphere = {{0, 0, 0}, 4};
    ASSERT_EQ(mesh.save_anim(name.c_str()), 1);
    Bytes b;
    // The sizes add up as 4 for the magic, 24 for the box, 16 for the sphere, 1 for each zero
    // count and 4 for each of the two closing magics: 54. With no bones or animations, nothing
    // stands between those last two.
    b.magic("an10").vec3(-1, -2, -3).vec3(1, 2, 3).vec3(0, 0, 0).f32(4).varint(0).varint(0).magic("an10").magic("an10");
    EXPECT_EQ(b.bytes.size(), 54u);
    EXPECT_EQ(readFile(name), b.bytes);
    Mesh loaded;
    ASSERT_EQ(loaded.load_anim(name.c_str()), 1);
    expectSameMesh(loaded, mesh);
}

// Positions on x run from 0 to 1 (range 2, so 1 codes as 32767); y sits at the minimum and reads back exactly; scales are
// not stored, so their minimum 1e9 and range -2e9 are written unused. The
// last frame moves x back by less than one code: no position bits.
TEST_F(MeshAnimFile, RangesCodesAndDeltas) {
    Mesh mesh;
    mesh.addBone("root");
    mesh.bones[0].scale = v3(1, 1, 1);
    mesh.addAnimation("walk");
    Mesh::Animation &walk = mesh.animations[0];
    walk.bones.append(0);
    walk.frames.resize(3);
    // With a range of 2, 1.0 codes as 1 / 2 * 65535 = 32767.5, cut to 32767, and 0.99999 gives
    // 32767.17, the same code.
    const float xs[3] = {0.0f, 1.0f, 0.99999f};
    for (int f = 0; f < 3; f++) {
        walk.frames[f].positions.append(v3(xs[f], 5, 0));
        walk.frames[f].rotations.append(f == 1 ? q4(0, 1, 0, 0) : q4(0, 0, 0, 1));
    }
    ASSERT_EQ(mesh.save_anim(name.c_str()), 1);
    Bytes b;
    b.magic("an10").invalidBounds().varint(1).string("root").i16(-1).varint(1).string("walk").magic("an10");
    // The bone's own pose as plain floats: position, rotation, scale.
    b.vec3(0, 0, 0).f32(0).f32(0).f32(0).f32(1).vec3(1, 1, 1);
    b.varint(1).i16(0);
    // Minimum and range of the positions, then of the scales. The position ranges are the span
    // plus one: 1 - 0 + 1 = 2 on x, and 1 on y and z, which do not move, so the range never
    // becomes a zero divisor there.
    b.vec3(0, 5, 0).vec3(2, 1, 1).vec3(1e9f, 1e9f, 1e9f).vec3(-2e9f, -2e9f, -2e9f);
    // The low three bits stand for the position axes, with 0x01 for x, and 0x08 for the rotation.
    // This byte covers the whole animation; each frame record then starts with its own.
    b.u8(0x0F).varint(3);
    b.u8(0x0F).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(32767);
    // Only x and the rotation changed, so y and z are left out. Rotation components are coded as
    // signed values times 32767, without a range.
    b.u8(0x09).i16(32767).i16(0).i16(32767).i16(0).i16(0);
    // x has the same code as in the frame before, so only the rotation is written.
    b.u8(0x08).i16(0).i16(0).i16(0).i16(32767);
    b.magic("an10");
    const std::string written = readFile(name);
    EXPECT_EQ(written, b.bytes) << firstDifference(written, b.bytes);

    Mesh loaded;
    ASSERT_EQ(loaded.load_anim(name.c_str()), 1);
    const Mesh::Animation &back = loaded.animations[0];
    EXPECT_EQ(back.frames[0].positions[0].x, 0.0f);
    EXPECT_EQ(back.frames[0].positions[0].y, 5.0f);
    // Spelled out as the same float product, since the comparison is exact.
    EXPECT_EQ(back.frames[1].positions[0].x, 32767.0f * (1.0f / 65535.0f) * 2.0f);
    // An axis missing from a record keeps the value of the previous frame.
    EXPECT_EQ(back.frames[2].positions[0].x, back.frames[1].positions[0].x);
    EXPECT_EQ(back.frames[1].rotations[0].y, 1.0f);
    EXPECT_EQ(back.frames[2].scales.size(), 0);
    EXPECT_EQ(loaded.surfaces.size(), 0);
}

// The exact spec example: positions from exactly 0 to exactly 1.
TEST_F(MeshAnimFile, UnitRangeReadsOneStepLow) {
    Mesh mesh;
    mesh.addBone("b");
    mesh.addAnimation("a");
    mesh.animations[0].bones.append(0);
    mesh.animations[0].frames.resize(2);
    mesh.animations[0].frames[0].positions.append(v3(0, 0, 0));
    mesh.animations[0].frames[1].positions.append(v3(1, 0, 0));
    ASSERT_EQ(mesh.save_anim(name.c_str()), 1);
    Mesh loaded;
    ASSERT_EQ(loaded.load_anim(name.c_str()), 1);
    // The range is 2 again, so 1 is stored as 32767 and returns as 65534 / 65535.
    EXPECT_EQ(loaded.animations[0].frames[1].positions[0].x, 0.99998474f);
}

// Bones, animations and their frames survive within one code; the mesh
// that had surfaces has none after the load.
TEST_F(MeshAnimFile, SkeletonRoundTripReplacesTheMesh) {
    Mesh mesh;
    // The parent is the last bone added so far: -1 for "a", 0 for "b", 1 for "c", which makes a
    // chain.
    for (const char *bone : {"a", "b", "c"}) mesh.addBone(bone, mesh.bones.size() - 1);
    mesh.bones[2].position = v3(1, 2, 3);
    mesh.bones[2].rotation = q4(0, 0.6f, 0, 0.8f);
    for (const char *animation : {"idle", "jump"}) mesh.addAnimation(animation);
    for (Mesh::Animation &animation : mesh.animations) {
        // Bone 2 comes before bone 0, so k below is a place in this list and not a bone number.
        for (short b : {2, 0}) animation.bones.append(b);
        animation.frames.resize(4);
        for (int f = 0; f < 4; f++) {
            for (int k = 0; k < 2; k++) {
                animation.frames[f].positions.append(v3(static_cast<float>(f * k), -3, 0.5f * static_cast<float>(f)));
                animation.frames[f].scales.append(v3(1, 1 + 0.25f * static_cast<float>(f), 1));
            }
        }
    }
    ASSERT_EQ(mesh.save_anim(name.c_str()), 1);
    Mesh loaded;
    // Gives the target mesh a surface that the load has to remove.
    addFan(loaded, "old", 4);
    ASSERT_EQ(loaded.load(name.c_str()), 1);
    EXPECT_EQ(loaded.surfaces.size(), 0);
    ASSERT_EQ(loaded.bones.size(), 3);
    // The bone pose is stored as floats, so it compares exactly, unlike the frame values below.
    EXPECT_EQ(loaded.bones[2].rotation.y, 0.6f);
    EXPECT_EQ(loaded.bones[1].parent, 0);
    for (int a = 0; a < 2; a++) {
        for (int f = 0; f < 4; f++) {
            const Mesh::AnimationFrame &x = mesh.animations[a].frames[f], &y = loaded.animations[a].frames[f];
            ASSERT_EQ(y.positions.size(), 2);
            EXPECT_EQ(y.rotations.size(), 0);
            for (int k = 0; k < 2; k++) {
                for (int axis = 0; axis < 3; axis++) {
                    // x runs from 0 to 3, so its range is 4 and one code is 4 / 65535. The other
                    // axes have smaller ranges and fit the same bound.
                    EXPECT_NEAR(y.positions[k][axis], x.positions[k][axis], 4.0f / 65535.0f);
                    EXPECT_NEAR(y.scales[k][axis], x.scales[k][axis], 2.0f / 65535.0f);
                }
            }
        }
    }
}

// The defaults describe a valid file with one bone and one rotation-only frame, so a case needs to
// change only what it tests.
struct AnimVariant {
    const char *first = "an10", *second = "an10", *third = "an10";
    int boneCount = 1, frameCount = 1, animationFlags = 0x08, recordFlags = 0x08, animatedBones = 1;
};

// Each count is written as given, but its data follows only when the count is 1. A count of 100000
// thus claims entries that the file does not hold.
std::string animVariantFile(const AnimVariant &v) {
    Bytes b;
    b.magic(v.first).invalidBounds().varint(v.boneCount);
    if (v.boneCount == 1) b.string("bone").i16(-1);
    b.varint(1).string("a").magic(v.second);
    if (v.boneCount == 1) b.vec3(0, 0, 0).f32(0).f32(0).f32(0).f32(1).vec3(1, 1, 1);
    b.varint(v.animatedBones);
    if (v.animatedBones == 1) b.i16(0);
    b.vec3(0, 0, 0).vec3(1, 1, 1).vec3(0, 0, 0).vec3(1, 1, 1).u8(v.animationFlags).varint(v.frameCount);
    // Four rotation codes follow whatever recordFlags says.
    if (v.frameCount == 1) b.u8(v.recordFlags).i16(0).i16(0).i16(0).i16(32767);
    b.magic(v.third);
    return b.bytes;
}

TEST_F(MeshAnimFile, RefusedFilesLeaveAnEmptyMesh) {
    const std::string bad = "Mesh::load_anim(): bad data in \"" + name + "\" file\n";
    // The number in the first magic's message is "ms12" read as a little-endian word, with "m"
    // (0x6d) in the lowest byte.
    struct Case {
        const char *what;
        std::function<void(AnimVariant &)> change;
        std::string message;
    } cases[] = {
        {"valid", [](AnimVariant &) {}, ""},
        {"first magic", [](AnimVariant &v) { v.first = "ms12"; },
         "Mesh::info_anim(): wrong first magic 0x3231736d in \"" + name + "\" file\n"},
        {"second magic", [](AnimVariant &v) { v.second = "an11"; }, "Mesh::info_anim(): wrong second magic in \"" + name + "\" file\n"},
        {"third magic", [](AnimVariant &v) { v.third = "an11"; }, "Mesh::load_anim(): wrong third magic in \"" + name + "\" file\n"},
        {"negative bone count", [](AnimVariant &v) { v.boneCount = -5; }, "Mesh::info_anim(): bad data in \"" + name + "\" file\n"},
        {"animated bones beyond the file", [](AnimVariant &v) { v.animatedBones = 100000; }, bad},
        {"frames beyond the file", [](AnimVariant &v) { v.frameCount = 100000; }, bad},
        {"frames without bones over the cap", [](AnimVariant &v) { v.animatedBones = 0, v.frameCount = 65537; }, bad},
        {"record flags outside the animation's", [](AnimVariant &v) { v.recordFlags = 0x09; }, bad},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AnimVariant v;
        c.change(v);
        writeFile(name, animVariantFile(v));
        Mesh mesh;
        // A refused load must drop this surface as well as anything already read; the third magic,
        // for one, is checked only after the bones and animations.
        mesh.addSurface("stale");
        int result = -1;
        EXPECT_EQ(captureLog([&] { result = mesh.load_anim(name.c_str()); }), c.message);
        EXPECT_EQ(result, c.message.empty() ? 1 : 0);
        if (!c.message.empty()) EXPECT_EQ(mesh.bones.size() + mesh.animations.size() + mesh.surfaces.size(), 0);
    }
    AnimVariant atCap;
    // With no animated bones a frame takes up no bytes, so the file's size can't limit the frame
    // count and only the cap does. 65536 is the largest count accepted; 65537 is refused above.
    atCap.animatedBones = 0;
    atCap.frameCount = 65536;
    writeFile(name, animVariantFile(atCap));
    Mesh mesh;
    ASSERT_EQ(mesh.load_anim(name.c_str()), 1);
    EXPECT_EQ(mesh.animations[0].frames.size(), 65536);
}

TEST_F(MeshAnimFile, InfoAndWriterRefusals) {
    writeFile(name, animVariantFile(AnimVariant()));
    Mesh mesh;
    ASSERT_EQ(mesh.info_anim(name.c_str()), 1);
    EXPECT_EQ(text(mesh.bones[0].name), "bone");
    // The file holds one frame, but info_anim stops at the names and bones and leaves the frames
    // empty.
    EXPECT_EQ(mesh.animations[0].frames.size(), 0);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.info_anim(dir("none.anim").c_str()), 0); }),
              "Mesh::info_anim(): can't open \"" + dir("none.anim") + "\" file\n");

    // The failed open above left the mesh as it was, so this animation gets number 1.
    mesh.addAnimation("bad");
    mesh.animations[1].bones.append(0);
    mesh.animations[1].frames.resize(2);
    // Frame 1 has a rotation and frame 0 has none; the writer refuses an animation whose frames
    // disagree.
    mesh.animations[1].frames[1].rotations.append(q4(0, 0, 0, 1));
    // The file written at the start would otherwise still be there, and the last check could not
    // show that the refused save creates none.
    unlink(name.c_str());
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.save_anim(name.c_str()), 0); }), "Mesh::save_anim(): bad frames in animation 1\n");
    EXPECT_FALSE(fileExists(name));
}

}  // namespace
}  // namespace MeshTest

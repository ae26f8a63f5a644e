// The native mesh file: exact bytes of small meshes, index widths, omitted
// lists, the delta-coded frames, a rich round trip within the quantisation,
// "ms11" files, and the files and meshes that are refused.
#include <cmath>
#include <limits>

#include "core/File.h"
#include "tests/geometry/MeshFileTestSupport.h"

namespace MeshTest {
namespace {

class MeshNativeFile : public testing::Test {
protected:
    ScratchDir dir;
    std::string name = dir("model.mesh");
};

// Bone, animation and surface records before the bone transforms.
Bytes emptyHeader(const char *magic) {
    Bytes b;
    b.magic(magic).invalidBounds().varint(0).varint(0).varint(0).magic(magic);
    return b;
}

TEST_F(MeshNativeFile, ClearedMeshIs55BytesAndReadsBack) {
    Mesh mesh;
    mesh.addSurface("gone");
    mesh.clear();
    ASSERT_EQ(mesh.save_mesh(name.c_str()), 1);
    Bytes expected = emptyHeader("ms12");
    expected.magic("ms12");
    EXPECT_EQ(expected.bytes.size(), 55u);
    EXPECT_EQ(readFile(name), expected.bytes);

    Mesh loaded;
    loaded.addBone("old");
    loaded.clear();
    EXPECT_EQ(loaded.load_mesh(name.c_str()), 1);
    expectSameMesh(loaded, mesh);
}

// One bone with a two-byte name length, an animation whose second frame
// moves y and turns, and a surface with clamped tangents, weights of 0 to 4
// slots, an omitted second texture set and colours.
TEST_F(MeshNativeFile, SmallMeshGoldenBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Mesh mesh;
    mesh.bound_box.min = v3(0, 0, 0);
    mesh.bound_box.max = v3(1, 1, 0);
    mesh.bound_sphere = {{0.5f, 0.5f, 0.0f}, 0.75f};
    const std::string boneName(62, 'b');
    mesh.addBone(boneName.c_str());
    mesh.bones[0].position = v3(1, 2, 3);
    mesh.bones[0].scale = v3(1, 1, 1);
    mesh.addAnimation("walk");
    Mesh::Animation &walk = mesh.animations[0];
    walk.bones.append(0);
    walk.frames.resize(2);
    walk.frames[0].positions.append(v3(1, 0, 0));
    walk.frames[0].rotations.append(q4(0, 0, 0, 1));
    walk.frames[1].positions.append(v3(1, 0.5f, 0));
    walk.frames[1].rotations.append(q4(0, 0, 0.6f, 0.8f));
    for (auto &frame : walk.frames) frame.scales.append(v3(1, 1, 1));

    int s = mesh.addSurface("s");
    Mesh::Surface &surface = mesh.surfaces[s];
    surface.lightmap_uv_channel = 1;
    surface.lightmap_resolution = 3;
    surface.targets[0].name = "base";
    for (int i = 0; i < 3; i++) mesh.addVertex(v3(static_cast<float>(i), 1, 0), s);
    for (quat q : {q4(0, 0, 0, 1), q4(1.5f, -2, nan, 0.5f), q4(0, 0, 0, -1)}) mesh.addTangent(q, s);
    const std::vector<std::vector<std::pair<int, float>>> weights = {
        {}, {{0, 1.5f}}, {{1, 0.5f}, {2, -1.0f}}, {{0, 0.2f}, {1, 0.3f}, {2, 0.5f}}, {{0, 0.25f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}}};
    for (const auto &slots : weights) {
        Mesh::Weight weight;
        for (size_t i = 0; i < slots.size(); i++) weight.bones[i] = static_cast<int16_t>(slots[i].first), weight.weights[i] = slots[i].second;
        weight.count = static_cast<int>(slots.size());
        surface.weights.append(weight);
    }
    for (int i = 0; i < 3; i++) {
        mesh.addTexCoord0(v2(0.25f * static_cast<float>(i), 0.5f), s);
        mesh.addTexCoord1(v2(0, 5e-7f), s);
        surface.colors.append(Mesh::Color{static_cast<uint8_t>(i), 2, 3, 4});
    }
    for (int i : {0, 1, 2}) mesh.addIndex(i, s);

    ASSERT_EQ(mesh.save_mesh(name.c_str()), 1);
    Bytes b;
    b.magic("ms12").vec3(0, 0, 0).vec3(1, 1, 0).vec3(0.5f, 0.5f, 0).f32(0.75f);
    b.varint(1).raw("\xBF\x00", 2).raw(boneName.c_str(), 63).i16(-1);
    b.varint(1).string("walk");
    b.varint(1).string("s").u8(1).u8(3).invalidBounds().varint(1).string("base");
    b.magic("ms12");
    b.vec3(1, 2, 3).f32(0).f32(0).f32(0).f32(1).vec3(1, 1, 1);
    // animation: bones, flags (positions and rotations), frames
    b.varint(1).i16(0).u8(0x0F).varint(2);
    b.u8(0x0F).vec3(1, 0, 0).i16(0).i16(0).i16(0).i16(32767);
    b.u8(0x0A).f32(0.5f).i16(0).i16(0).i16(19660).i16(26213);
    // surface: target, tangents, weights, texcoords, colours, indices
    b.varint(3).vec3(0, 1, 0).vec3(1, 1, 0).vec3(2, 1, 0);
    b.varint(3).i16(0).i16(0).i16(0).i16(32767).i16(32767).i16(-32767).i16(0).i16(16383).i16(0).i16(0).i16(0).i16(-32767);
    b.varint(5).u8(0).u8(1).i16(0).i16(65535).u8(2).i16(1).i16(32767).i16(2).i16(0);
    b.u8(3).i16(0).i16(13107).i16(1).i16(19660).i16(2).i16(32767);
    b.u8(4).i16(0).i16(16383).i16(1).i16(16383).i16(2).i16(16383).i16(3).i16(16383);
    b.varint(3).f32(0).f32(0.5f).f32(0.25f).f32(0.5f).f32(0.5f).f32(0.5f);
    b.varint(0);
    b.varint(3).u8(0).u8(2).u8(3).u8(4).u8(1).u8(2).u8(3).u8(4).u8(2).u8(2).u8(3).u8(4);
    b.varint(3).u8(0).u8(1).u8(2).varint(3).u8(0).u8(1).u8(2);
    b.magic("ms12");
    const std::string written = readFile(name);
    EXPECT_EQ(written, b.bytes) << firstDifference(written, b.bytes);

    Mesh loaded;
    ASSERT_EQ(loaded.load_mesh(name.c_str()), 1);
    const Mesh::Surface &back = loaded.surfaces[0];
    EXPECT_EQ(back.lightmap_uv_channel, 1);
    EXPECT_EQ(back.lightmap_resolution, 3);
    EXPECT_EQ(back.texcoords_1.size(), 0);
    // Identity reads back exactly; weights renormalised; unused slots bone -1.
    EXPECT_TRUE(sameBytes(&back.targets[0].tangents[0], &mesh.surfaces[0].targets[0].tangents[0], sizeof(quat)));
    EXPECT_EQ(back.weights[1].weights[0], 1.0f);
    EXPECT_EQ(back.weights[2].weights[0], 1.0f);
    EXPECT_EQ(back.weights[2].weights[1], 0.0f);
    EXPECT_EQ(back.weights[0].count, 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(back.weights[0].bones[i], -1);
    EXPECT_EQ(back.weights[1].bones[1], -1);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(back.weights[4].weights[i], 0.25f, 1e-7f);
    const Mesh::AnimationFrame &second = loaded.animations[0].frames[1];
    EXPECT_EQ(second.positions[0].x, 1.0f);  // carried from frame 0
    EXPECT_EQ(second.positions[0].y, 0.5f);
    EXPECT_EQ(second.scales.size(), 0);
    EXPECT_NEAR(second.rotations[0].z, 0.6f, 1e-4f);
}

// The width of each index list follows the larger of its counts as stored;
// an index at the top of its width is written whole.
TEST_F(MeshNativeFile, IndexWidthsAtTheirLimits) {
    struct Case {
        int cvertex, tvertex, cwidth, twidth;
    } cases[] = {{255, 255, 1, 1}, {256, 255, 2, 1}, {3, 256, 1, 2}, {65535, 3, 2, 1}, {65536, 65535, 4, 2}, {3, 65536, 1, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cvertex) + " CVertex, " + std::to_string(c.tvertex) + " TVertex");
        Mesh mesh;
        int s = mesh.addSurface("s");
        mesh.surfaces[s].weights.resize(c.cvertex);
        mesh.addVertex(v3(0, 0, 0), s);
        for (int i = 0; i < c.tvertex; i++) mesh.addTexCoord0(v2(1, 1), s);
        ASSERT_EQ(mesh.save_mesh(name.c_str()), 1);
        const size_t bare = readFile(name).size();
        mesh.surfaces[s].cindices.clear();
        for (int i : {0, c.cvertex - 1, c.cvertex - 1}) mesh.surfaces[s].cindices.append(i);
        for (int i : {c.tvertex - 1, 0, c.tvertex - 1}) mesh.surfaces[s].tindices.append(i);
        ASSERT_EQ(mesh.save_mesh(name.c_str()), 1);
        EXPECT_EQ(readFile(name).size() - bare, static_cast<size_t>(3 * c.cwidth + 3 * c.twidth));
        Mesh loaded;
        ASSERT_EQ(loaded.load_mesh(name.c_str()), 1);
        EXPECT_EQ(ints(loaded.surfaces[0].cindices), ints(mesh.surfaces[s].cindices));
        EXPECT_EQ(ints(loaded.surfaces[0].tindices), ints(mesh.surfaces[s].tindices));
    }
}

// Two surfaces, a morph target, a four-weight skin, colours, both texture
// sets and three frames: everything comes back within one quantisation
// step, and a second round trip moves nothing by more than one step.
Mesh richMesh() {
    Mesh mesh;
    for (const char *bone : {"hip", "leg", "foot", "toe"}) mesh.addBone(bone, mesh.bones.size() - 1);
    mesh.addAnimation("run");
    Mesh::Animation &run = mesh.animations[0];
    for (short b : {0, 2}) run.bones.append(b);
    run.frames.resize(3);
    for (int f = 0; f < 3; f++) {
        for (int k = 0; k < 2; k++) {
            const float t = static_cast<float>(f + k);
            run.frames[f].positions.append(v3(t, 0.5f * t, -t));
            const float a = 0.3f * t, c = std::cos(a), sn = std::sin(a);
            run.frames[f].rotations.append(q4(sn * 0.6f, 0, sn * 0.8f, c));
            run.frames[f].scales.append(v3(1 + t, 1, 2));
        }
    }
    for (int s = 0; s < 2; s++) {
        int id = addFan(mesh, s ? "second" : "first", 5 + s, static_cast<float>(s));
        const int count = mesh.surfaces[id].targets[0].vertices.size();
        for (int i = 0; i < count; i++) {
            const float a = 0.4f * static_cast<float>(i);
            mesh.addTangent(q4(0, std::sin(a), 0, std::cos(a)), id);
        }
        mesh.addSurfaceTarget(id, "smile");
        Mesh::Surface &surface = mesh.surfaces[id];
        for (int i = 0; i < count; i++) {
            const float a = 0.4f * static_cast<float>(i);
            surface.targets[1].vertices[i] = v3(static_cast<float>(i), 2, 0.25f);
            surface.targets[1].tangents[i] = q4(std::sin(a), 0, 0, -std::cos(a));
            mesh.addTexCoord1(v2(0.1f * static_cast<float>(i), 3), id);
            surface.colors.append(Mesh::Color{static_cast<uint8_t>(10 * i), 20, 30, 255});
            Mesh::Weight &w = surface.weights[i];
            w.count = 4;
            const float share[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            for (int k = 0; k < 4; k++) w.bones[k] = static_cast<int16_t>(k), w.weights[k] = share[k];
        }
        mesh.surfaces[id].tindices = mesh.surfaces[id].cindices;
    }
    mesh.createBounds(-1);
    return mesh;
}

void expectNear(const quat &a, const quat &b, float step) {
    for (int k = 0; k < 4; k++) EXPECT_NEAR(a[k], b[k], step);
}

void expectWithinSteps(const Mesh &a, const Mesh &b, float quatStep, float weightStep) {
    ASSERT_EQ(a.surfaces.size(), b.surfaces.size());
    for (int s = 0; s < a.surfaces.size(); s++) {
        const Mesh::Surface &x = a.surfaces[s], &y = b.surfaces[s];
        ASSERT_EQ(x.targets.size(), y.targets.size());
        for (int t = 0; t < x.targets.size(); t++) {
            EXPECT_TRUE(sameBytes(x.targets[t].vertices, y.targets[t].vertices));
            ASSERT_EQ(x.targets[t].tangents.size(), y.targets[t].tangents.size());
            for (int i = 0; i < x.targets[t].tangents.size(); i++) expectNear(x.targets[t].tangents[i], y.targets[t].tangents[i], quatStep);
            EXPECT_EQ(y.targets[t].normals.size(), 0);
        }
        ASSERT_EQ(x.weights.size(), y.weights.size());
        for (int i = 0; i < x.weights.size(); i++) {
            EXPECT_EQ(x.weights[i].count, y.weights[i].count);
            for (int k = 0; k < 4; k++) {
                EXPECT_EQ(x.weights[i].bones[k], y.weights[i].bones[k]);
                EXPECT_NEAR(x.weights[i].weights[k], y.weights[i].weights[k], weightStep);
            }
        }
        EXPECT_TRUE(sameBytes(x.texcoords_0, y.texcoords_0));
        EXPECT_TRUE(sameBytes(x.texcoords_1, y.texcoords_1));
        EXPECT_TRUE(sameBytes(x.colors, y.colors));
        EXPECT_EQ(ints(x.cindices), ints(y.cindices));
        EXPECT_EQ(ints(x.tindices), ints(y.tindices));
        EXPECT_TRUE(sameBytes(&x.bound_box, &y.bound_box, sizeof(x.bound_box)));
    }
    ASSERT_EQ(a.animations.size(), b.animations.size());
    for (int i = 0; i < a.animations.size(); i++) {
        ASSERT_EQ(a.animations[i].frames.size(), b.animations[i].frames.size());
        for (int f = 0; f < a.animations[i].frames.size(); f++) {
            const Mesh::AnimationFrame &x = a.animations[i].frames[f], &y = b.animations[i].frames[f];
            EXPECT_TRUE(sameBytes(x.positions, y.positions));
            EXPECT_TRUE(sameBytes(x.scales, y.scales));
            ASSERT_EQ(x.rotations.size(), y.rotations.size());
            for (int k = 0; k < x.rotations.size(); k++) expectNear(x.rotations[k], y.rotations[k], quatStep);
        }
    }
}

TEST_F(MeshNativeFile, RichMeshRoundTripsWithinTheQuantisation) {
    Mesh mesh = richMesh();
    ASSERT_EQ(mesh.save_mesh(name.c_str()), 1);
    Mesh once;
    ASSERT_EQ(once.load_mesh(name.c_str()), 1);
    for (int i = 0; i < mesh.bones.size(); i++) EXPECT_EQ(once.bones[i].parent, mesh.bones[i].parent);
    // A tangent or rotation step is 1/32767 before normalising; weights 1/65535 before renormalising.
    expectWithinSteps(mesh, once, 2.0f / 32767.0f, 3.0f / 65535.0f);
    ASSERT_EQ(once.save_mesh(name.c_str()), 1);
    Mesh twice;
    ASSERT_EQ(twice.load_mesh(name.c_str()), 1);
    expectWithinSteps(once, twice, 1.0f / 32767.0f, 1.0f / 65535.0f);
}

// An "ms11" file has no lightmap bytes; it reads with both fields 0 and is
// saved again as "ms12".
TEST_F(MeshNativeFile, Ms11ReadsWithoutLightmapBytes) {
    Bytes b;
    b.magic("ms11").invalidBounds().varint(0).varint(0).varint(1).string("old").invalidBounds().varint(1).string("");
    b.magic("ms11");
    b.varint(3).vec3(0, 0, 0).vec3(1, 0, 0).vec3(0, 1, 0).varint(0);
    b.varint(0).varint(0).varint(0).varint(0).varint(3).u8(0).u8(1).u8(2).varint(3).u8(0).u8(1).u8(2);
    b.magic("ms11");
    writeFile(name, b.bytes);
    Mesh mesh;
    mesh.addSurface("before");
    mesh.surfaces[0].lightmap_resolution = 5;
    mesh.clear();
    ASSERT_EQ(mesh.load_mesh(name.c_str()), 1);
    ASSERT_EQ(mesh.surfaces.size(), 1);
    EXPECT_EQ(text(mesh.surfaces[0].name), "old");
    EXPECT_EQ(mesh.surfaces[0].lightmap_uv_channel, 0);
    EXPECT_EQ(mesh.surfaces[0].lightmap_resolution, 0);
    EXPECT_EQ(ints(mesh.surfaces[0].tindices), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(mesh.save_mesh(name.c_str()), 1);
    EXPECT_EQ(readFile(name).substr(0, 4), "ms12");
}

// setWeightCount stores any count; the file holds only the slots that exist.
TEST_F(MeshNativeFile, WeightCountsOutsideTheSlotsAreClamped) {
    Mesh mesh;
    int s = addFan(mesh, "fan", 3);
    mesh.surfaces[s].weights[0] = weightOf({1, 2, 3, 4});
    mesh.surfaces[s].weights[0].count = 7;
    mesh.surfaces[s].weights[1].count = -2;
    ASSERT_EQ(mesh.save_mesh(name.c_str()), 1);
    Mesh loaded;
    ASSERT_EQ(loaded.load_mesh(name.c_str()), 1);
    EXPECT_EQ(loaded.surfaces[0].weights[0].count, 4);
    EXPECT_EQ(loaded.surfaces[0].weights[0].bones[3], 4);
    EXPECT_EQ(loaded.surfaces[0].weights[1].count, 0);
    EXPECT_EQ(loaded.surfaces[0].weights[2].count, 1);
}

// Zero colours and near-zero texture coordinates are stored as omitted;
// normals are never stored.
TEST_F(MeshNativeFile, OmittedListsAndDroppedNormals) {
    Mesh mesh;
    int s = addFan(mesh, "fan", 4);
    for (vec2 &t : mesh.surfaces[s].texcoords_0) t = v2(9e-7f, -9e-7f);
    mesh.surfaces[s].colors.resize(4);
    ASSERT_EQ(mesh.save_mesh(name.c_str()), 1);
    Mesh loaded;
    ASSERT_EQ(loaded.load_mesh(name.c_str()), 1);
    EXPECT_EQ(loaded.surfaces[0].texcoords_0.size(), 0);
    EXPECT_EQ(loaded.surfaces[0].colors.size(), 0);
    EXPECT_EQ(loaded.surfaces[0].targets[0].normals.size(), 0);
    EXPECT_EQ(loaded.surfaces[0].weights.size(), 4);
}

// Identity frames store no group (each record is the byte 0 and the frames
// read back empty); a position that creeps by less than 1e-6 per frame is
// not written again.
TEST_F(MeshNativeFile, FrameRecordsCarryOnlyWhatChanged) {
    Mesh mesh;
    mesh.addBone("a");
    mesh.addAnimation("still");
    mesh.addAnimation("creep");
    for (Mesh::Animation &animation : mesh.animations) {
        animation.bones.append(0);
        animation.frames.resize(3);
    }
    for (Mesh::AnimationFrame &frame : mesh.animations[0].frames) {
        frame.positions.append(v3(0, 0, 0));
        frame.rotations.append(q4(0, 0, 0, 1));
        frame.scales.append(v3(1, 1, 1));
    }
    for (int f = 0; f < 3; f++) mesh.animations[1].frames[f].positions.append(v3(2.0f + 5e-7f * static_cast<float>(f), 0, 0));
    ASSERT_EQ(mesh.save_mesh(name.c_str()), 1);

    Bytes b;
    b.magic("ms12").invalidBounds().varint(1).string("a").i16(-1).varint(2).string("still").string("creep").varint(0).magic("ms12");
    b.vec3(0, 0, 0).f32(0).f32(0).f32(0).f32(1).vec3(0, 0, 0);
    b.varint(1).i16(0).u8(0).varint(3).u8(0).u8(0).u8(0);
    b.varint(1).i16(0).u8(0x07).varint(3).u8(0x07).vec3(2, 0, 0).u8(0).u8(0);
    b.magic("ms12");
    EXPECT_EQ(readFile(name), b.bytes) << firstDifference(readFile(name), b.bytes);

    Mesh loaded;
    ASSERT_EQ(loaded.load_mesh(name.c_str()), 1);
    for (const Mesh::AnimationFrame &frame : loaded.animations[0].frames)
        EXPECT_EQ(frame.positions.size() + frame.rotations.size() + frame.scales.size(), 0);
    for (const Mesh::AnimationFrame &frame : loaded.animations[1].frames) {
        ASSERT_EQ(frame.positions.size(), 1);
        EXPECT_EQ(frame.positions[0].x, 2.0f);
        EXPECT_EQ(frame.rotations.size(), 0);
    }
}

// A valid one-surface file with hooks for the hostile variants below.
struct Variant {
    int boneCount = 0, surfaceCount = 1, targetCount = 1, vertexCount = 3, weightSlots = 1, frameCount = 1;
    int animationFlags = 0x07, recordFlags = 0x07;
    const char *second = "ms12", *third = "ms12";
    bool withAnimation = true;
};

std::string variantFile(const Variant &v) {
    Bytes b;
    b.magic("ms12").invalidBounds().varint(v.boneCount);
    if (v.boneCount == 1) b.string("bone").i16(-1);
    b.varint(v.withAnimation ? 1 : 0);
    if (v.withAnimation) b.string("anim");
    b.varint(v.surfaceCount).string("s").u8(0).u8(0).invalidBounds().varint(v.targetCount);
    for (int t = 0; t < v.targetCount; t++) b.string("t");
    b.magic(v.second);
    if (v.boneCount == 1) b.vec3(0, 0, 0).f32(0).f32(0).f32(0).f32(1).vec3(1, 1, 1);
    if (v.withAnimation) {
        b.varint(1).i16(0).u8(v.animationFlags).varint(v.frameCount);
        if (v.frameCount > 0) b.u8(v.recordFlags).vec3(1, 2, 3);
    }
    b.varint(v.vertexCount).vec3(0, 0, 0).vec3(1, 0, 0).vec3(0, 1, 0).varint(0);
    b.varint(1).u8(v.weightSlots);
    for (int i = 0; i < v.weightSlots; i++) b.i16(0).i16(65535);
    b.varint(0).varint(0).varint(0).varint(3).u8(0).u8(1).u8(2).varint(0);
    b.magic(v.third);
    return b.bytes;
}

TEST_F(MeshNativeFile, VariantBaseLoads) {
    writeFile(name, variantFile(Variant()));
    Mesh mesh;
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.load_mesh(name.c_str()), 1); }), "");
    EXPECT_EQ(mesh.surfaces[0].weights[0].weights[0], 1.0f);
    EXPECT_EQ(mesh.animations[0].frames[0].positions[0].z, 3.0f);
}

// Each refused file: its message, 0 and an empty mesh; no count is trusted
// beyond the bytes the file has left.
TEST_F(MeshNativeFile, RefusedFilesLeaveAnEmptyMesh) {
    const std::string bad = "Mesh::load_mesh(): bad data in \"" + name + "\" file\n";
    const std::string badHeader = "Mesh::info_mesh(): bad data in \"" + name + "\" file\n";
    struct Case {
        const char *what;
        std::function<void(Variant &)> change;
        std::string message;
    } cases[] = {
        {"negative bone count", [](Variant &v) { v.boneCount = -1; }, badHeader},
        {"huge surface count", [](Variant &v) { v.surfaceCount = 50000000; }, badHeader},
        {"negative target count", [](Variant &v) { v.targetCount = -2; }, badHeader},
        {"no targets", [](Variant &v) { v.targetCount = 0; },
         "Mesh::info_mesh(): wrong number of surface targets in \"" + name + "\" file\n"},
        {"vertex count beyond the file", [](Variant &v) { v.vertexCount = 1000000; }, bad},
        {"negative vertex count", [](Variant &v) { v.vertexCount = -3; }, bad},
        {"five weight slots", [](Variant &v) { v.weightSlots = 5; }, bad},
        {"frame count beyond the file", [](Variant &v) { v.frameCount = 2000000000; }, bad},
        {"negative frame count", [](Variant &v) { v.frameCount = -1; }, bad},
        {"record flags outside the animation's", [](Variant &v) { v.recordFlags = 0x0F; }, bad},
        {"second magic", [](Variant &v) { v.second = "ms11"; }, "Mesh::info_mesh(): wrong second magic in \"" + name + "\" file\n"},
        {"third magic", [](Variant &v) { v.third = "ms13"; }, "Mesh::load_mesh(): wrong third magic in \"" + name + "\" file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Variant v;
        c.change(v);
        writeFile(name, variantFile(v));
        Mesh mesh;
        mesh.addBone("stale");
        int result = -1;
        EXPECT_EQ(captureLog([&] { result = mesh.load_mesh(name.c_str()); }), c.message);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(mesh.bones.size() + mesh.animations.size() + mesh.surfaces.size(), 0);
    }
}

TEST_F(MeshNativeFile, UnknownMagicIsSilentAndCutNameThrows) {
    writeFile(name, "mi08" + std::string(60, '\0'));
    Mesh mesh;
    int magic = 0;
    {
        Orvanel::File file(name.c_str(), "rb");
        EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.info_mesh(file, magic), 0); }), "");
        EXPECT_EQ(magic, 0x3830696D);
    }
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.load_mesh(name.c_str()), 0); }), "");
    const std::string whole = variantFile(Variant());
    writeFile(name, whole.substr(0, 4 + 40 + 1 + 1 + 3));
    EXPECT_STREQ([&]() -> const char * {
        try {
            mesh.load_mesh(name.c_str());
        } catch (const char *message) {
            return message;
        }
        return "";
    }(), "Stream::readString2(): can't read string\n");
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.load_mesh(dir("missing.mesh").c_str()), 0); }),
              "Mesh::load_mesh(): can't open \"" + dir("missing.mesh") + "\" file\n");
}

TEST_F(MeshNativeFile, InfoReadsTheHeaderOnly) {
    Mesh mesh = richMesh();
    ASSERT_EQ(mesh.save_mesh(name.c_str()), 1);
    Mesh info;
    info.addSurface("stale");
    ASSERT_EQ(info.info_mesh(name.c_str()), 1);
    ASSERT_EQ(info.surfaces.size(), 2);
    EXPECT_EQ(text(info.bones[3].name), "toe");
    EXPECT_EQ(info.bones[3].parent, 2);
    EXPECT_EQ(info.animations[0].frames.size(), 0);
    EXPECT_EQ(text(info.surfaces[1].targets[1].name), "smile");
    EXPECT_EQ(info.surfaces[1].targets[0].vertices.size(), 0);
    EXPECT_EQ(info.surfaces[1].cindices.size(), 0);
    EXPECT_TRUE(sameBytes(&info.surfaces[1].bound_box, &mesh.surfaces[1].bound_box, sizeof(mesh.surfaces[1].bound_box)));
    Variant v;
    v.second = "xx12";
    writeFile(name, variantFile(v));
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(info.info_mesh(name.c_str()), 0); }),
              "Mesh::info_mesh(): wrong second magic in \"" + name + "\" file\n");
    EXPECT_EQ(info.surfaces.size(), 0);
}

// Meshes that cannot be written are refused before the file is created.
TEST_F(MeshNativeFile, UnwritableMeshesCreateNoFile) {
    struct Case {
        const char *what;
        std::function<void(Mesh &)> make;
        const char *message;
    } cases[] = {
        {"surface without targets", [](Mesh &m) { addFan(m, "a", 3); m.addSurface("b"); m.surfaces[1].targets.clear(); },
         "Mesh::save_mesh(): surface 1 has no targets\n"},
        {"frame vector missing in one frame",
         [](Mesh &m) {
             m.addAnimation("x");
             m.animations[0].bones.append(0);
             m.animations[0].frames.resize(2);
             m.animations[0].frames[0].positions.append(v3(1, 0, 0));
         },
         "Mesh::save_mesh(): bad frames in animation 0\n"},
        {"frame vector of the wrong length",
         [](Mesh &m) {
             m.addAnimation("x");
             m.addAnimation("y");
             m.animations[1].bones.append(0);
             m.animations[1].frames.resize(1);
             m.animations[1].frames[0].scales.resize(2);
         },
         "Mesh::save_mesh(): bad frames in animation 1\n"},
        {"too many frames without bones", [](Mesh &m) { m.addAnimation("x"); m.animations[0].frames.resize(65537); },
         "Mesh::save_mesh(): bad frames in animation 0\n"},
        {"index beyond a byte", [](Mesh &m) { addFan(m, "a", 3); m.surfaces[0].cindices[1] = 256; },
         "Mesh::save_mesh(): bad indices in surface 0\n"},
        {"negative index", [](Mesh &m) { addFan(m, "a", 3); m.surfaces[0].tindices.append(-1); },
         "Mesh::save_mesh(): bad indices in surface 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        c.make(mesh);
        unlink(name.c_str());
        int result = -1;
        EXPECT_EQ(captureLog([&] { result = mesh.save_mesh(name.c_str()); }), c.message);
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(fileExists(name));
    }
    Mesh mesh;
    mesh.addAnimation("x");
    mesh.animations[0].frames.resize(65536);
    EXPECT_EQ(mesh.save_mesh(name.c_str()), 1);
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(mesh.save_mesh(dir("no/such/dir.mesh").c_str()), 0); }),
              "Mesh::save_mesh(): can't create \"" + dir("no/such/dir.mesh") + "\" file\n");
}

}  // namespace
}  // namespace MeshTest

namespace MeshTest {
namespace {

// A faceted sphere read from OBJ with one normal per face and no texture
// coordinates: 62 CVertex but 264 TVertex, numbered by its normals, which
// the file does not hold. The writer stores tangents made from them, so the
// TVertex count (and the index width) survives and every tangent's Z axis is
// its normal.
TEST_F(MeshNativeFile, NormalsWithoutTangentsAreWrittenAsTangents) {
    const int rings = 6, segments = 12;
    const float pi = 3.14159265f;
    std::vector<vec3> points = {v3(0, 0, 1)};
    for (int r = 1; r < rings; r++) {
        for (int s = 0; s < segments; s++) {
            const float a = pi * static_cast<float>(r) / rings, b = 2 * pi * static_cast<float>(s) / segments;
            points.push_back(v3(std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)));
        }
    }
    points.push_back(v3(0, 0, -1));
    auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    std::vector<std::vector<int>> faces;
    for (int s = 0; s < segments; s++) {
        faces.push_back({0, ring(1, s), ring(1, s + 1)});
        faces.push_back({static_cast<int>(points.size()) - 1, ring(rings - 1, s + 1), ring(rings - 1, s)});
        for (int r = 1; r + 1 < rings; r++) faces.push_back({ring(r, s), ring(r + 1, s), ring(r + 1, s + 1), ring(r, s + 1)});
    }
    char line[160];
    std::string obj;
    for (const vec3 &p : points) {
        snprintf(line, sizeof(line), "v %.9g %.9g %.9g\n", p.x, p.y, p.z);
        obj += line;
    }
    for (size_t f = 0; f < faces.size(); f++) {
        const vec3 &a = points[faces[f][0]], &b = points[faces[f][1]], &c = points[faces[f][2]];
        const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        snprintf(line, sizeof(line), "vn %.9g %.9g %.9g\nf", n[0] / length, n[1] / length, n[2] / length);
        obj += line;
        for (int v : faces[f]) obj += " " + std::to_string(v + 1) + "//" + std::to_string(f + 1);
        obj += "\n";
    }
    writeFile(dir("ball.obj"), obj);
    Mesh ball;
    ASSERT_EQ(ball.load(dir("ball.obj").c_str()), 1);
    const Mesh::Surface &surface = ball.surfaces[0];
    ASSERT_EQ(surface.getNumCVertex(), 62);
    ASSERT_GT(surface.getNumTVertex(), 256);
    ASSERT_EQ(surface.targets[0].tangents.size(), 0);

    ASSERT_EQ(ball.save_mesh(name.c_str()), 1);
    Mesh loaded;
    ASSERT_EQ(loaded.load_mesh(name.c_str()), 1);
    const Mesh::Surface &back = loaded.surfaces[0];
    EXPECT_EQ(ints(back.cindices), ints(surface.cindices));
    EXPECT_EQ(ints(back.tindices), ints(surface.tindices));
    ASSERT_EQ(back.targets[0].tangents.size(), surface.targets[0].normals.size());
    for (int i = 0; i < back.targets[0].tangents.size(); i++) {
        const quat &q = back.targets[0].tangents[i];
        const vec3 &normal = surface.targets[0].normals[i];
        const float z[3] = {2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x), 1 - 2 * (q.x * q.x + q.y * q.y)};
        for (int k = 0; k < 3; k++) EXPECT_NEAR(z[k], normal[k], 4e-4f) << "TVertex " << i;
    }
}

}  // namespace
}  // namespace MeshTest

// Counts, element getters and setters, resizers, names, bone parents and
// animation bone lists.
#include <cmath>
#include <limits>

#include "tests/geometry/MeshTestSupport.h"

namespace {

using namespace MeshTest;
using Orvanel::Math::ivec4;

// Components go in as x, y, z, w; where the value is a color, the color test reads them back as r,
// g, b, a.
vec4 v4(float x, float y, float z, float w) {
    return vec4{{{x, y, z, w}}};
}

ivec4 i4(int x, int y, int z, int w) {
    return ivec4{{{x, y, z, w}}};
}

// One surface with two of everything, a morph target, one bone and one
// animation; every element different from zero.
Mesh sample() {
    Mesh mesh;
    int s = mesh.addSurface("body");
    // The surface already has an unnamed target 0, so "smile" becomes target 1, the number the
    // tests below pass.
    int t = mesh.addSurfaceTarget(s, "smile");
    for (int i = 0; i < 2; i++) {
        const float f = static_cast<float>(i + 1);
        // Vertices, normals and tangents belong to a target, so both targets are filled; the lists
        // after this loop belong to the surface and grow once per pass.
        for (int target : {0, t}) {
            mesh.addVertex(v3(f, f, f), s, target);
            mesh.addNormal(v3(0, 0, f), s, target);
            mesh.addTangent(q4(f, 0, 0, 1), s, target);
        }
        mesh.addTexCoord0(v2(f, 0), s);
        mesh.addTexCoord1(v2(0, f), s);
        mesh.addColor(v4(1, 1, 1, 1), s);
        mesh.surfaces[s].weights.append(weightOf({static_cast<int16_t>(i + 1)}));
        // Appends to cindices and tindices alike, so both end as 0, 1.
        mesh.addIndex(i, s);
    }
    mesh.addBone("root");
    int a = mesh.addAnimation("walk");
    // Two frames with an empty bone list: enough for the frame counts, with no bone data to keep
    // in step.
    mesh.animations[a].frames.resize(2);
    return mesh;
}

// Every element number that is not in its array: the message, the zero
// answer, and no change to the mesh.
TEST(MeshAccessTest, BadElementNumbers) {
    // An empty message means the call must be silent, as the weight count accessors are for a bad
    // element number. Setters have no answer to check, so their lambdas end in "true" and rely on
    // the message and the unchanged mesh.
    const struct {
        const char *message;
        std::function<bool(Mesh &)> call;  // true when a getter answered zero
    } cases[] = {
        {"Mesh::getCIndex(): bad index\n", [](Mesh &m) { return m.getCIndex(2, 0) == 0; }},
        {"Mesh::getTIndex(): bad index\n", [](Mesh &m) { return m.getTIndex(-1, 0) == 0; }},
        {"Mesh::getIndex(): bad index\n", [](Mesh &m) { return m.getIndex(5, 0) == 0; }},
        {"Mesh::getNormal(): bad index\n", [](Mesh &m) { return m.getNormal(2, 0, 1).z == 0.0f; }},
        {"Mesh::getTangent(): bad index\n",
         [](Mesh &m) {
             // The answer must be all zero, not the identity that a default quat holds, so w is
             // checked as well as x.
             quat q = m.getTangent(-3, 0);
             return q.x == 0.0f && q.w == 0.0f;
         }},
        {"Mesh::getTexCoord0(): bad index\n", [](Mesh &m) { return m.getTexCoord0(2, 0).x == 0.0f; }},
        {"Mesh::getTexCoord1(): bad index\n", [](Mesh &m) { return m.getTexCoord1(2, 0).y == 0.0f; }},
        {"Mesh::getColor(): bad index\n", [](Mesh &m) { return m.getColor(2, 0).w == 0.0f; }},
        {"Mesh::getWeightBones(): bad index\n", [](Mesh &m) { return m.getWeightBones(2, 0).x == 0; }},
        {"Mesh::getWeightWeights(): bad index\n", [](Mesh &m) { return m.getWeightWeights(2, 0).x == 0.0f; }},
        {"", [](Mesh &m) { return m.getWeightCount(2, 0) == 0 && m.getWeightCount(-1, 0) == 0; }},
        {"Mesh::setCIndex(): bad index\n", [](Mesh &m) { return m.setCIndex(2, 1, 0), true; }},
        {"Mesh::setTIndex(): bad index\n", [](Mesh &m) { return m.setTIndex(2, 1, 0), true; }},
        {"Mesh::setIndex(): bad index\n", [](Mesh &m) { return m.setIndex(-1, 1, 0), true; }},
        {"Mesh::setVertex(): bad index\n", [](Mesh &m) { return m.setVertex(2, v3(9, 9, 9), 0, 1), true; }},
        {"Mesh::setNormal(): bad index\n", [](Mesh &m) { return m.setNormal(2, v3(9, 9, 9), 0), true; }},
        {"Mesh::setTangent(): bad index\n", [](Mesh &m) { return m.setTangent(2, q4(9, 9, 9, 9), 0), true; }},
        {"Mesh::setTexCoord0(): bad index\n", [](Mesh &m) { return m.setTexCoord0(2, v2(9, 9), 0), true; }},
        {"Mesh::setTexCoord1(): bad index\n", [](Mesh &m) { return m.setTexCoord1(2, v2(9, 9), 0), true; }},
        {"Mesh::setColor(): bad index\n", [](Mesh &m) { return m.setColor(2, v4(0, 0, 0, 0), 0), true; }},
        {"Mesh::setWeightBones(): bad index\n", [](Mesh &m) { return m.setWeightBones(2, i4(9, 9, 9, 9), 0), true; }},
        {"Mesh::setWeightWeights(): bad index\n", [](Mesh &m) { return m.setWeightWeights(2, v4(9, 9, 9, 9), 0), true; }},
        {"", [](Mesh &m) { return m.setWeightCount(2, 3, 0), true; }},
        // Surface and target numbers go through the mesh's own checks.
        {"Mesh::getNormal(): bad surface 1\n", [](Mesh &m) { return m.getNormal(0, 1).z == 0.0f; }},
        {"Mesh::setVertex(): bad target 2\n", [](Mesh &m) { return m.setVertex(0, v3(9, 9, 9), 0, 2), true; }},
        {"Mesh::getWeightCount(): bad surface -1\n", [](Mesh &m) { return m.getWeightCount(0, -1) == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh mesh for each case keeps a stray write in one from reaching the next.
        Mesh mesh = sample();
        const Mesh before(mesh);
        // Starts false, so the check below passes only if the call ran and answered as expected.
        bool zero = false;
        EXPECT_EQ(captureLog([&] { zero = c.call(mesh); }), c.message);
        EXPECT_TRUE(zero);
        expectSameMesh(mesh, before);
    }
}

TEST(MeshAccessTest, ElementsRoundTrip) {
    Mesh mesh = sample();
    // The last argument is the target. Reading the arrays directly here shows where the value
    // landed, which a setter and getter sharing the same mistake would hide.
    mesh.setVertex(1, v3(4, 5, 6), 0, 1);
    EXPECT_EQ(mesh.surfaces[0].targets[1].vertices[1].y, 5.0f);
    mesh.setNormal(0, v3(3, 0, 0), 0);  // not normalised
    EXPECT_EQ(mesh.getNormal(0, 0).x, 3.0f);
    mesh.setTangent(1, q4(0, 0, 2, 0), 0, 1);
    EXPECT_EQ(mesh.getTangent(1, 0, 1).z, 2.0f);
    mesh.setTexCoord0(1, v2(7, 8), 0);
    mesh.setTexCoord1(0, v2(-1, 2), 0);
    EXPECT_EQ(mesh.getTexCoord0(1, 0).y, 8.0f);
    EXPECT_EQ(mesh.getTexCoord1(0, 0).x, -1.0f);

    // Truncated, then clamped; NaN is 0 and no float outside the byte
    // range is ever converted.
    mesh.setColor(0, v4(1.0f, 0.999f, -0.5f, 2.0f), 0);
    const Mesh::Color &stored = mesh.surfaces[0].colors[0];
    // 0.999 * 255 is 254.745, which truncates to 254 where rounding would give 255; -0.5 and 2.0
    // end at the limits 0 and 255.
    EXPECT_EQ((std::vector<int>{stored.r, stored.g, stored.b, stored.a}), (std::vector<int>{255, 254, 0, 255}));
    const vec4 color = mesh.getColor(0, 0);
    EXPECT_EQ(color.x, 1.0f);
    // The way back multiplies by about 1/255, so 0.999 returns as roughly 0.996. Byte 255 still
    // gives exactly 1.
    EXPECT_EQ(color.y, 254 * 0.003921569f);
    EXPECT_EQ(color.z, 0.0f);
    EXPECT_EQ(color.w, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Converting a float to an integer type that can't hold it is undefined in C++, so the limits
    // have to be applied before the cast. NaN compares false with everything and can slip through
    // a plain clamp, hence its own expected value, 0.
    mesh.setColor(1, v4(nan, inf, -inf, 1e30f), 0);
    const Mesh::Color &odd = mesh.surfaces[0].colors[1];
    EXPECT_EQ((std::vector<int>{odd.r, odd.g, odd.b, odd.a}), (std::vector<int>{0, 255, 0, 255}));

    // Bone numbers keep 16 bits: 70000 - 65536 = 4464. The -1 must come back as -1, so the stored
    // value is signed.
    mesh.setWeightBones(0, i4(70000, -1, 2, 3), 0);
    const ivec4 bones = mesh.getWeightBones(0, 0);
    EXPECT_EQ((std::vector<int>{bones.x, bones.y, bones.z, bones.w}), (std::vector<int>{4464, -1, 2, 3}));
    mesh.setWeightWeights(0, v4(0.5f, 0.25f, 0.125f, 0.125f), 0);
    EXPECT_EQ(mesh.getWeightWeights(0, 0).z, 0.125f);
    // 77 is more than the four bones and weights the accessors handle. The setter does not clamp
    // it, so code that loops up to this count can't take it to be at most four.
    mesh.setWeightCount(1, 77, 0);
    EXPECT_EQ(mesh.getWeightCount(1, 0), 77) << "stored as given";
}

// The one-list view of the two index lists reports, and still answers,
// when the lists disagree.
TEST(MeshAccessTest, IndicesView) {
    Mesh mesh = sample();
    // Writes the same value to both lists, which the next two lines read separately.
    mesh.setIndex(1, 7, 0);
    EXPECT_EQ(mesh.getCIndex(1, 0), 7);
    EXPECT_EQ(mesh.getTIndex(1, 0), 7);
    // Changes cindices alone: element 1 is now 8 there and still 7 in tindices.
    mesh.setCIndex(1, 8, 0);
    int index = 0;
    EXPECT_EQ(captureLog([&] { index = mesh.getIndex(1, 0); }), "Mesh::getIndex(): bad indices\n");
    // On a disagreement the cindices entry is the answer.
    EXPECT_EQ(index, 8);
    // Only the lengths are compared here, so the differing values at element 1 bring no message.
    EXPECT_EQ(captureLog([&] { index = mesh.getNumIndices(0); }), "");
    EXPECT_EQ(index, 2);
    // Appends the value 0 to surface 0's cindices only, making the lengths 3 and 2; the count
    // answered below is that of cindices.
    mesh.addCIndex(0, 0);
    EXPECT_EQ(captureLog([&] { index = mesh.getNumIndices(0); }), "Mesh::getNumIndices(): bad number of indices\n");
    EXPECT_EQ(index, 3);
    // An entry that tindices lacks is as inconsistent as a differing one;
    // setIndex writes only where tindices reaches.
    EXPECT_EQ(captureLog([&] { index = mesh.getIndex(2, 0); }), "Mesh::getIndex(): bad indices\n");
    EXPECT_EQ(index, 0);
    // Element 2 exists in cindices only. The 5 is stored there, and tindices must not grow to
    // match.
    mesh.setIndex(2, 5, 0);
    EXPECT_EQ(mesh.getCIndex(2, 0), 5);
    EXPECT_EQ(mesh.getNumTIndices(0), 2);
}

TEST(MeshAccessTest, Counts) {
    Mesh mesh = sample();
    EXPECT_EQ(mesh.getNumBones(), 1);
    EXPECT_EQ(mesh.getNumAnimationFrames(0), 2);
    EXPECT_EQ(mesh.getNumSurfaceTargets(0), 2);
    for (int target : {0, 1}) {
        EXPECT_EQ(mesh.getNumVertex(0, target), 2);
        EXPECT_EQ(mesh.getNumNormals(0, target), 2);
        EXPECT_EQ(mesh.getNumTangents(0, target), 2);
    }
    // Four lists of two entries each.
    EXPECT_EQ(mesh.getNumWeights(0) + mesh.getNumTexCoords0(0) + mesh.getNumTexCoords1(0) + mesh.getNumColors(0), 8);
    EXPECT_EQ(mesh.getNumCIndices(0) + mesh.getNumTIndices(0), 4);

    // The vertex spaces follow their largest arrays.
    Mesh spaces;
    int s = spaces.addSurface();
    // The sizes all differ, 4 vertices, 5 weights and 6 texture coordinates, so each result below
    // can come from one array only: 6 for the texture space, 5 for the coordinate space.
    for (int i = 0; i < 4; i++) spaces.addVertex(v3(0, 0, 0), s);
    for (int i = 0; i < 6; i++) spaces.addTexCoord0(v2(0, 0), s);
    spaces.surfaces[s].weights.resize(5);
    EXPECT_EQ(spaces.getNumTVertex(s), 6);
    EXPECT_EQ(spaces.getNumCVertex(s), 5);

    // Starts at 1, so the zero checked below must be the getter's answer and not the initial
    // value.
    int count = 1;
    EXPECT_EQ(captureLog([&] { count = mesh.getNumVertex(0, 2); }), "Mesh::getNumVertex(): bad target 2\n");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(captureLog([&] { count = mesh.getNumAnimationFrames(1); }), "Mesh::getNumAnimationFrames(): bad animation 1\n");
    EXPECT_EQ(count, 0);
}

// Growth past the capacity makes it exact; shrinking keeps it. New entries
// take their zero values (tangents the identity).
TEST(MeshAccessTest, Resizers) {
    Mesh mesh = sample();
    Mesh::Surface &surface = mesh.surfaces[0];
    // Grows from 2 entries to 5. The loop below starts at 2 because entries 0 and 1 keep their old
    // values.
    mesh.setNumTangents(5, 0);
    EXPECT_EQ(surface.targets[0].tangents.getCapacity(), 5);
    const quat identity;
    for (int i = 2; i < 5; i++) EXPECT_TRUE(sameBytes(&surface.targets[0].tangents[i], &identity, sizeof(quat))) << i;
    mesh.setNumTangents(1, 0);
    EXPECT_EQ(surface.targets[0].tangents.size(), 1);
    EXPECT_EQ(surface.targets[0].tangents.getCapacity(), 5);
    // The surviving entry is the one sample() added in its first pass, with x = 1.
    EXPECT_EQ(surface.targets[0].tangents[0].x, 1.0f);

    // Entries that the plain vector would leave unset come out zero.
    surface.cindices.resize(0);
    // Leaves -7 in the storage before the list is emptied again. A slot reused without being
    // cleared would show up as -7 instead of 0.
    surface.cindices.append(-7);
    surface.cindices.resize(0);
    mesh.setNumCIndices(3, 0);
    // Resizes both lists, each from its own length: cindices goes from 3 to 4, while tindices goes
    // from 2 to 4 and keeps its 0, 1.
    mesh.setNumIndices(4, 0);
    EXPECT_EQ(ints(surface.cindices), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(ints(surface.tindices), (std::vector<int>{0, 1, 0, 0}));
    mesh.setNumWeights(3, 0);
    // A default Weight is the reference for a new entry; comparing bytes covers all of its fields
    // at once.
    const Mesh::Weight zero;
    EXPECT_TRUE(sameBytes(&surface.weights[2], &zero, sizeof(zero)));

    // Each resizer is paired with the getter that counts the same list. The sizes lie on both
    // sides of the sample's two entries, so growing and shrinking are both covered.
    const struct {
        const char *what;
        std::function<void(Mesh &)> resize;
        std::function<int(const Mesh &)> count;
        int expected;
    } cases[] = {
        {"setNumVertex", [](Mesh &m) { m.setNumVertex(3, 0, 1); }, [](const Mesh &m) { return m.getNumVertex(0, 1); }, 3},
        {"setNumNormals", [](Mesh &m) { m.setNumNormals(4, 0); }, [](const Mesh &m) { return m.getNumNormals(0); }, 4},
        {"setNumTexCoords0", [](Mesh &m) { m.setNumTexCoords0(0, 0); }, [](const Mesh &m) { return m.getNumTexCoords0(0); }, 0},
        {"setNumTexCoords1", [](Mesh &m) { m.setNumTexCoords1(6, 0); }, [](const Mesh &m) { return m.getNumTexCoords1(0); }, 6},
        {"setNumColors", [](Mesh &m) { m.setNumColors(3, 0); }, [](const Mesh &m) { return m.getNumColors(0); }, 3},
        {"setNumTIndices", [](Mesh &m) { m.setNumTIndices(1, 0); }, [](const Mesh &m) { return m.getNumTIndices(0); }, 1},
        {"setNumSurfaceTargets", [](Mesh &m) { m.setNumSurfaceTargets(0, 1); }, [](const Mesh &m) { return m.getNumSurfaceTargets(0); }, 1},
        {"setNumAnimationFrames", [](Mesh &m) { m.setNumAnimationFrames(0, 0); }, [](const Mesh &m) { return m.getNumAnimationFrames(0); }, 0},
    };
    for (const auto &c : cases) {
        Mesh other = sample();
        // A valid resize must log nothing.
        EXPECT_EQ(captureLog([&] { c.resize(other); }), "") << c.what;
        EXPECT_EQ(c.count(other), c.expected) << c.what;
    }
    Mesh other = sample();
    // Target 1 still has its two normals, so entry 2 is new.
    mesh.setNumNormals(3, 0, 1);
    EXPECT_EQ(mesh.surfaces[0].targets[1].normals[2].z, 0.0f);
    mesh.setNumColors(3, 0);
    // New colors are zero in alpha too, not opaque.
    EXPECT_EQ(mesh.surfaces[0].colors[2].a, 0);
    // Dropping the morph targets keeps target 0 as it was.
    other.setNumSurfaceTargets(0, 1);
    // The temporary sample() lives until the end of the full expression, so its vertices are still
    // valid while they are compared.
    EXPECT_TRUE(sameBytes(other.surfaces[0].targets[0].vertices, sample().surfaces[0].targets[0].vertices));

    // A negative count is reported and changes nothing.
    const Mesh before(other);
    // One capture takes all five calls, so the messages must also come in call order.
    // setNumIndices reports once under its own name, not once for each list it resizes.
    EXPECT_EQ(captureLog([&] {
                  other.setNumVertex(-1, 0);
                  other.setNumIndices(-2, 0);
                  other.setNumWeights(-3, 0);
                  other.setNumSurfaceTargets(0, -4);
                  other.setNumAnimationFrames(0, -5);
              }),
              "Mesh::setNumVertex(): bad number -1\nMesh::setNumIndices(): bad number -2\n"
              "Mesh::setNumWeights(): bad number -3\nMesh::setNumSurfaceTargets(): bad number -4\n"
              "Mesh::setNumAnimationFrames(): bad number -5\n");
    expectSameMesh(other, before);
}

TEST(MeshAccessTest, NamesAndLookup) {
    Mesh mesh;
    EXPECT_EQ(mesh.findSurface(""), -1) << "an empty list";
    mesh.addSurface("hull");
    // The names end up as "hull", "", "hull", "". The repeats show that a search returns the
    // lowest matching number.
    mesh.addSurface();
    mesh.addSurface("hull");
    mesh.addSurface();
    EXPECT_EQ(mesh.findSurface("hull"), 0);
    EXPECT_EQ(mesh.findSurface(""), 1);
    // A null name searches like an empty one.
    EXPECT_EQ(mesh.findSurface(nullptr), 1);
    EXPECT_EQ(mesh.findSurface("Hull"), -1) << "case matters";
    mesh.setSurfaceName(0, "deck");
    // With surface 0 renamed, the second "hull" is now the first match.
    EXPECT_EQ(mesh.findSurface("hull"), 2);

    int t = mesh.addSurfaceTarget(2, "open");
    EXPECT_EQ(mesh.findSurfaceTarget(2, "open"), t);
    // Target 0 came with the surface and has no name, so the empty name finds it.
    EXPECT_EQ(mesh.findSurfaceTarget(2, ""), 0);
    mesh.setSurfaceTargetName(2, t, "shut");
    EXPECT_STREQ(mesh.getSurfaceTargetName(2, t), "shut");

    mesh.addBone("root");
    // The second argument is the parent bone.
    mesh.addBone("arm", 0);
    mesh.setBoneName(1, "leg");
    EXPECT_EQ(mesh.findBone("leg"), 1);
    EXPECT_STREQ(mesh.getBoneName(1), "leg");
    mesh.addAnimation("walk");
    mesh.setAnimationName(0, "run");
    EXPECT_EQ(mesh.findAnimation("run"), 0);
    EXPECT_EQ(mesh.findAnimation("walk"), -1);

    // Starts as "x", so the empty string below must come from the getter. EXPECT_STREQ tells a
    // null pointer from "", so the answer for a bad bone has to be a real string.
    const char *name = "x";
    EXPECT_EQ(captureLog([&] { name = mesh.getBoneName(2); }), "Mesh::getBoneName(): bad bone 2\n");
    EXPECT_STREQ(name, "");
    EXPECT_EQ(captureLog([&] { mesh.setAnimationName(3, "a"); }), "Mesh::setAnimationName(): bad animation 3\n");
}

TEST(MeshAccessTest, BoneParentsAndAnimationBones) {
    Mesh mesh;
    EXPECT_EQ(mesh.addBone("root"), 0);
    // A bone added without a parent argument is a root, marked by -1.
    EXPECT_EQ(mesh.getBoneParent(0), -1);
    mesh.setBoneParent(0, 70000);
    EXPECT_EQ(mesh.getBoneParent(0), 4464) << "the low 16 bits";
    // 0xFFFE is 65534, and 65534 - 65536 = -2. Parent numbers above 32767 therefore read back
    // negative.
    mesh.setBoneParent(0, 0xFFFE);
    EXPECT_EQ(mesh.getBoneParent(0), -2) << "read back sign-extended";

    int a = mesh.addAnimation("walk");
    mesh.animations[a].frames.resize(2);
    // Three positions in one frame give the check below something to lose if setting the bone list
    // resized the frames.
    mesh.animations[a].frames[1].positions.resize(3);
    Vector<short> list;
    for (short bone : {4, -1, 2}) list.append(bone);
    mesh.setAnimationBones(a, list);
    // The stored list is sized to its 3 entries, whatever capacity the appends gave the source.
    EXPECT_EQ(mesh.animations[a].bones.getCapacity(), 3);
    EXPECT_EQ(mesh.animations[a].frames[1].positions.size(), 3) << "frames are not touched";
    Vector<short> out;
    // The 9 must be gone afterwards: the getter replaces the caller's list instead of appending to
    // it.
    out.append(9);
    mesh.getAnimationBones(a, out);
    EXPECT_EQ(items(out), (std::vector<short>{4, -1, 2}));
    list.clear();
    // An empty list is valid and clears the stored one; reading it back must also empty the three
    // entries left in out.
    mesh.setAnimationBones(a, list);
    mesh.getAnimationBones(a, out);
    EXPECT_EQ(out.size(), 0);
}

}  // namespace

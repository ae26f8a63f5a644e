// COLLADA skins, morphs and bones: the weight rules, the checks against the
// geometry, joints mapped onto bones, bind transforms and morph targets.
#include <cmath>

#include "tests/geometry/files/MeshFileDAETestSupport.h"

namespace MeshTest {
namespace {

using namespace Dae;

// Row-by-row text of a translation.
std::vector<float> translationRows(float x, float y, float z) {
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

struct SkinSpec {
    std::string id = "skin";
    std::string source = "#g";
    std::vector<std::string> joints = {"j1", "j2"};
    std::vector<float> binds;  // row by row, 16 per joint; the inverse of each joint's world by default
    int bindStride = 16;
    std::vector<float> weights = {1.0f};
    std::vector<int> vcount = {1, 1, 1};
    std::vector<int> v = {0, 0, 1, 0, 0, 0};  // (joint, weight) pairs
    int weightOffset = 1;
    std::string bindShape = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
};

std::string skinController(const SkinSpec &s) {
    std::vector<float> binds = s.binds;
    if (binds.empty())
        for (size_t j = 0; j < s.joints.size(); j++) {
            const std::vector<float> m = translationRows(0, 0, -float(j + 1));
            binds.insert(binds.end(), m.begin(), m.end());
        }
    const std::string id = s.id;
    return "<controller id=\"" + id + "\"><skin source=\"" + s.source + "\"><bind_shape_matrix>" + s.bindShape +
           "</bind_shape_matrix>" + nameSource(id + "-joints", s.joints) +
           floatSource(id + "-binds", binds, s.bindStride, {"TRANSFORM:float4x4"}) +
           floatSource(id + "-weights", s.weights, 1, {"WEIGHT"}) + "<joints>" + input("JOINT", id + "-joints") +
           input("INV_BIND_MATRIX", id + "-binds") + "</joints><vertex_weights count=\"" + std::to_string(s.vcount.size()) +
           "\">" + input("JOINT", id + "-joints", 1 - s.weightOffset == 0 ? 0 : (s.weightOffset == 0 ? 1 : 0)) +
           input("WEIGHT", id + "-weights", s.weightOffset) + "<vcount>" + ints(s.vcount) + "</vcount><v>" + ints(s.v) +
           "</v></vertex_weights></skin></controller>";
}

// j1 at z 1, j2 below it at z 2 (world), "loose" a JOINT elsewhere.
std::string skeleton() {
    return node("j1", "<translate>0 0 1</translate>" + node("j2", "<translate>0 0 1</translate>", " type=\"JOINT\""),
                " type=\"JOINT\"");
}

std::string skinnedDocument(const std::vector<SkinSpec> &skins, const std::string &nodes) {
    std::string controllers;
    for (const SkinSpec &s : skins) controllers += skinController(s);
    return document(library("library_geometries", geometry("g", TRIANGLE, triangles("g", 1, {0, 1, 2}))) +
                    library("library_controllers", controllers) + scene(nodes));
}

std::string instanceController(const std::string &id) {
    return "<instance_controller url=\"#" + id + "\"/>";
}

// Influence lists of one vertex and the weights it keeps.
TEST_F(DaeTest, WeightRules) {
    struct Case {
        const char *what;
        std::vector<float> weights;  // the WEIGHT array; influence k uses weight k, joint k % 2
        int weightOffset;
        std::vector<int> extraPairs;  // appended (first, second) pairs of the v text
        std::vector<float> kept;
        std::vector<int> joints;
    } cases[] = {
        // A larger weight takes the slot of the smallest held one.
        {"six keep the four largest", {0.1f, 0.6f, 0.05f, 0.4f, 0.3f, 0.2f}, 1, {}, {0.2f / 1.5f, 0.6f / 1.5f, 0.3f / 1.5f, 0.4f / 1.5f}, {1, 1, 0, 1}},
        {"small ones go first", {0.0005f, 0.5f, 0.0009f, 0.5f}, 1, {}, {0.5f, 0.5f}, {1, 1}},
        {"all small", {0.0005f, 0.0001f}, 1, {}, {}, {}},
        {"five equal keep the first four", {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 1, {}, {0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 0, 1}},
        {"weight offset 0 swaps the pair", {0.5f, 0.5f}, 0, {}, {0.5f, 0.5f}, {0, 1}},
        {"weight offset 2 skips all", {0.5f, 0.5f}, 2, {}, {}, {}},
        {"weight index beyond the array", {0.5f, 0.5f}, 1, {0, 7}, {0.5f, 0.5f}, {0, 1}},
        {"joint index beyond the skin", {0.5f, 0.5f}, 1, {5, 0, -1, 1}, {0.5f, 0.5f}, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SkinSpec s;
        s.weights = c.weights;
        s.weightOffset = c.weightOffset;
        std::vector<int> v;
        const int tuple = c.weightOffset == 2 ? 3 : 2;
        for (size_t k = 0; k < c.weights.size(); k++) {
            const int joint = int(k % 2), weight = int(k);
            if (tuple == 3) v.insert(v.end(), {joint, 0, weight});
            else if (c.weightOffset == 1) v.insert(v.end(), {joint, weight});
            else v.insert(v.end(), {weight, joint});
        }
        v.insert(v.end(), c.extraPairs.begin(), c.extraPairs.end());
        s.v = v;
        s.vcount = {int(v.size() / tuple)};
        ASSERT_EQ(load(skinnedDocument({s}, skeleton())), 1);
        ASSERT_EQ(reader->skins.size(), 1);
        const MeshFileDAE::SkinWeight &w = reader->skins[0].weights[0];
        ASSERT_EQ(w.count, int(c.kept.size()));
        for (int m = 0; m < w.count; m++) {
            EXPECT_NEAR(w.weights[m], c.kept[m], 1e-6f) << m;
            EXPECT_EQ(w.joints[m], c.joints[m]) << m;
        }
        for (int m = w.count; m < 4; m++) EXPECT_EQ(w.weights[m], 0.0f);
    }
}

// A usable skin: bones in order of use, parents along the node tree, bind
// transforms relative to the parent bone, weights per corner.
TEST_F(DaeTest, SkinnedSurface) {
    SkinSpec s;
    s.weights = {0.25f, 0.75f};
    s.vcount = {2, 1, 1};
    s.v = {0, 0, 1, 1, 1, 0, 0, 0};
    s.bindShape = "1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1";
    ASSERT_EQ(load(skinnedDocument({s}, node("mesh", "<translate>100 0 0</translate>" + instanceController("skin")) + skeleton())), 1);
    EXPECT_EQ(log, "");
    ASSERT_EQ(mesh.surfaces.size(), 1);
    const Mesh::Surface &surface = mesh.surfaces[0];
    // The bind shape matrix places the vertices, not the node.
    EXPECT_TRUE(near3(cornerVertices(surface)[0], 5, 0, 0));
    ASSERT_EQ(surface.weights.size(), 3);
    const Mesh::Weight &w = surface.weights[surface.cindices[0]];
    ASSERT_EQ(w.count, 2);
    EXPECT_EQ(w.bones[0], 0);
    EXPECT_EQ(w.bones[1], 1);
    EXPECT_FLOAT_EQ(w.weights[0], 0.25f);
    ASSERT_EQ(mesh.bones.size(), 2);
    EXPECT_EQ(text(mesh.bones[0].name), "j1");
    EXPECT_EQ(mesh.bones[0].parent, -1);
    EXPECT_EQ(mesh.bones[1].parent, 0);
    // inverse(bind j1) is z 1; bind j1 x inverse(bind j2) is z 1 again.
    EXPECT_TRUE(near3(mesh.bones[0].position, 0, 0, 1));
    EXPECT_TRUE(near3(mesh.bones[1].position, 0, 0, 1));
    EXPECT_TRUE(near3(mesh.bones[1].scale, 1, 1, 1));
}

// Each check that keeps a skin from its node, with its message; the
// geometry is still built by the bind shape matrix.
TEST_F(DaeTest, SkinChecks) {
    SkinSpec threeJoints;
    threeJoints.joints = {"j1", "j2", "j1"};
    threeJoints.binds = std::vector<float>(32, 0.0f);
    SkinSpec stride12;
    stride12.bindStride = 12;
    stride12.binds = std::vector<float>(24, 0.0f);
    SkinSpec twoVertices;
    twoVertices.vcount = {1, 1};
    twoVertices.v = {0, 0, 1, 0};
    SkinSpec missingJoint;
    missingJoint.joints = {"j1", "nobody"};
    SkinSpec bySid;
    bySid.joints = {"j1", "second"};
    struct Case {
        const char *what;
        SkinSpec skin;
        const char *message;
        bool weights;
        int bones;
    } cases[] = {
        {"three joints, two matrices", threeJoints, "MeshFileDAE::load(): bad number of transformations 3 2\n", false, 0},
        {"stride 12", stride12, "MeshFileDAE::parse_joints(): unknown bind matrix stride 12\n", false, 0},
        {"two weights for three positions", twoVertices, "MeshFileDAE::load(): bad number of weights 2 3\n", false, 0},
        {"a joint naming no node", missingJoint, "MeshFileDAE::load(): can't find \"nobody\" joint\n", false, 1},
        {"a joint named by its sid", bySid, "", true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string nodes = node("mesh", instanceController("skin")) +
                                  node("j1", "<translate>0 0 1</translate><node id=\"j2id\" sid=\"second\" type=\"JOINT\"/>",
                                       " type=\"JOINT\"");
        ASSERT_EQ(load(skinnedDocument({c.skin}, nodes)), 1);
        if (*c.message) {
            EXPECT_TRUE(printed(c.message)) << log;
        }
        ASSERT_EQ(mesh.surfaces.size(), 1);
        EXPECT_EQ(mesh.surfaces[0].weights.size() > 0, c.weights);
        EXPECT_EQ(mesh.bones.size(), c.bones);
        EXPECT_TRUE(near3(cornerVertices(mesh.surfaces[0])[0], 0, 0, 0));
    }
}

// Two skins sharing a joint share its bone; the first skin's bind wins.
TEST_F(DaeTest, SharedBones) {
    SkinSpec first, second;
    second.id = "skin2";
    second.joints = {"j2", "j1"};
    second.binds = translationRows(0, 0, -7);
    const std::vector<float> other = translationRows(0, 0, -9);
    second.binds.insert(second.binds.end(), other.begin(), other.end());
    const std::string nodes = node("a", instanceController("skin")) + node("b", instanceController("skin2")) + skeleton();
    ASSERT_EQ(load(skinnedDocument({first, second}, nodes)), 1);
    ASSERT_EQ(mesh.bones.size(), 2);
    EXPECT_TRUE(near3(mesh.bones[0].position, 0, 0, 1));
    ASSERT_EQ(mesh.surfaces.size(), 2);
    const Mesh::Surface &b = mesh.surfaces[1];
    ASSERT_EQ(b.weights.size(), 3);
    EXPECT_EQ(b.weights[0].bones[0], 1);  // joint 0 of skin2 is j2, bone 1
}

// A document with only a skeleton: one bone per JOINT node.
TEST_F(DaeTest, JointOnlySkeleton) {
    const std::string nodes = node("root", "<translate>0 0 3</translate>" + skeleton() +
                                               node("j3", "<rotate>0 0 1 90</rotate>", " type=\"JOINT\""));
    ASSERT_EQ(load(document(scene(nodes))), 1);
    ASSERT_EQ(mesh.bones.size(), 3);
    EXPECT_EQ(text(mesh.bones[2].name), "j3");
    EXPECT_EQ(mesh.bones[0].parent, -1);  // its parent node is no joint
    EXPECT_EQ(mesh.bones[1].parent, 0);
    EXPECT_EQ(mesh.bones[2].parent, -1);
    EXPECT_TRUE(near3(mesh.bones[0].position, 0, 0, 4));
    EXPECT_TRUE(near3(mesh.bones[1].position, 0, 0, 1));
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(mesh.bones[2].rotation.z, h, 1e-5f);
    EXPECT_NEAR(mesh.bones[2].rotation.w, h, 1e-5f);
}

// Bone transforms split into position, rotation and scale after the axis
// and unit conversion; a mirror shows as a negative z scale.
TEST_F(DaeTest, BoneDecomposition) {
    const float h = std::sqrt(0.5f);
    struct Case {
        const char *what;
        std::string transforms;
        std::string asset;
        vec3 position, scale;
        quat rotation;
    } cases[] = {
        {"scale", "<scale>2 3 4</scale>", asset("Z_UP", 0.01f), v3(0, 0, 0), v3(2, 3, 4), q4(0, 0, 0, 1)},
        {"mirror", "<scale>1 1 -1</scale>", asset("Z_UP", 0.01f), v3(0, 0, 0), v3(1, 1, -1), q4(0, 0, 0, 1)},
        {"rotation about x", "<rotate>1 0 0 90</rotate>", asset("Z_UP", 0.01f), v3(0, 0, 0), v3(1, 1, 1), q4(h, 0, 0, h)},
        {"Y_UP in metres", "<translate>0 1 0</translate><rotate>0 1 0 90</rotate>", asset("Y_UP", 1.0f), v3(0, 0, 100),
         v3(1, 1, 1), q4(0, 0, h, h)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load(document(scene(node("j", c.transforms, " type=\"JOINT\"")), c.asset)), 1);
        ASSERT_EQ(mesh.bones.size(), 1);
        const Mesh::Bone &bone = mesh.bones[0];
        EXPECT_TRUE(near3(bone.position, c.position.x, c.position.y, c.position.z));
        EXPECT_TRUE(near3(bone.scale, c.scale.x, c.scale.y, c.scale.z));
        for (int i = 0; i < 4; i++) EXPECT_NEAR(bone.rotation[i], c.rotation[i], 1e-5f) << i;
    }
}

std::string morphController(const std::string &id, const std::string &source, const std::vector<std::string> &targets) {
    return "<controller id=\"" + id + "\"><morph source=\"" + source + "\">" + nameSource(id + "-targets", targets, "IDREF") +
           floatSource(id + "-weights", std::vector<float>(targets.size(), 0.5f), 1, {"MORPH_WEIGHT"}) + "<targets>" +
           input("MORPH_TARGET", id + "-targets") + input("MORPH_WEIGHT", id + "-weights") + "</targets></morph></controller>";
}

// Morph targets: the accepted ones become surface targets with names;
// missing and mismatched ones are left out with their messages.
TEST_F(DaeTest, MorphTargets) {
    const std::string geometries = library(
        "library_geometries",
        geometry("g", TRIANGLE, triangles("g", 1, {0, 1, 2}), "", "base") +
            geometry("up", {0, 0, 1, 1, 0, 1, 0, 1, 1}, triangles("up", 1, {0, 1, 2}), "", "raised") +
            geometry("two", TRIANGLE, triangles("two", 1, {0, 1, 2}) + triangles("two", 1, {0, 2, 1})) +
            geometry("more", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}, triangles("more", 1, {0, 1, 2})));
    SkinSpec s;
    s.source = "#morph";
    const std::string controllers = library("library_controllers", skinController(s) +
                                                                       morphController("morph", "#g", {"up", "missing", "two", "more"}));
    ASSERT_EQ(load(document(geometries + controllers + scene(node("mesh", instanceController("skin")) + skeleton()))), 1);
    EXPECT_TRUE(printed("MeshFileDAE::load(): can't find \"missing\" geometry\n"));
    EXPECT_TRUE(printed("MeshFileDAE::load(): bad number of \"two\" morph target surfaces\n"));
    EXPECT_TRUE(printed("MeshFileDAE::load(): bad number of \"more\" morph target arrays\n"));
    EXPECT_EQ(text(reader->nodes[1].skin_url), "#skin");
    EXPECT_EQ(text(reader->nodes[1].morph_url), "#morph");
    EXPECT_EQ(text(reader->nodes[1].geometry_url), "#g");
    ASSERT_EQ(mesh.surfaces.size(), 1);
    const Mesh::Surface &surface = mesh.surfaces[0];
    ASSERT_EQ(surface.targets.size(), 2);
    EXPECT_EQ(text(surface.targets[0].name), "base");
    EXPECT_EQ(text(surface.targets[1].name), "raised");
    EXPECT_TRUE(near3(cornerVertices(surface, 1)[0], 0, 0, 1));
    EXPECT_EQ(surface.weights.size(), 3);
}

// Real COLLADA: assimp reads the skinned document with the same triangles.
TEST_F(DaeTest, AssimpReadsTheSkin) {
    SkinSpec s;
    expectAssimpAgrees(skinnedDocument({s}, node("mesh", instanceController("skin")) + skeleton()));
}

}  // namespace
}  // namespace MeshTest

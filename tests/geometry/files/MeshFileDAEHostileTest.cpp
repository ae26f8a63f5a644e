// Hostile COLLADA documents: reference cycles, exponential instancing,
// level caps, huge counts and strides, caps on corners and bones; the id
// index against Xml::find; the deepest document on a 1 MB stack.
#include <pthread.h>

#include <random>

#include "geometry/files/MeshFileDAEIds.h"
#include "tests/geometry/files/MeshFileDAETestSupport.h"

namespace MeshTest {
namespace {

using namespace Dae;
using Orvanel::Xml;

std::string triangleGeometry() {
    return library("library_geometries", geometry("g", TRIANGLE, triangles("g", 1, {0, 1, 2})));
}

// Caps lowered for one test, restored after it.
class DaeHostile : public DaeTest {
protected:
    MeshFileDAE::Limits saved = MeshFileDAE::limits;
    ~DaeHostile() override { MeshFileDAE::limits = saved; }
};

// instance_node cycles end with a message; the rest is still read.
TEST_F(DaeHostile, InstanceCycles) {
    struct Case {
        const char *what;
        std::string nodes;
        int surfaces;
    } cases[] = {
        {"itself", node("a", instanceGeometry("g") + "<instance_node url=\"#a\"/>"), 1},
        {"an ancestor", node("a", node("b", instanceGeometry("g") + "<instance_node url=\"#a\"/>")), 1},
        {"each other", node("a", "<instance_node url=\"#b\"/>") + node("b", instanceGeometry("g") + "<instance_node url=\"#a\"/>"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load(document(triangleGeometry() + scene(c.nodes))), 1);
        EXPECT_TRUE(printed("MeshFileDAE::parse_node(): recursive reference \"#")) << log;
        EXPECT_EQ(mesh.surfaces.size(), c.surfaces);
    }
}

// Controllers naming themselves or each other.
TEST_F(DaeHostile, ControllerCycles) {
    const std::string self = "<controller id=\"c\"><morph source=\"#c\"/></controller>";
    const std::string pair = "<controller id=\"d\"><skin source=\"#e\"/></controller><controller id=\"e\"><morph source=\"#d\"/></controller>";
    for (const char *url : {"#c", "#d"}) {
        SCOPED_TRACE(url);
        const std::string nodes = node("n", std::string("<instance_controller url=\"") + url + "\"/>");
        ASSERT_EQ(load(document(triangleGeometry() + library("library_controllers", self + pair) + scene(nodes))), 1);
        EXPECT_TRUE(printed(std::string("MeshFileDAE::parse_node(): recursive reference \"") + url + "\"\n")) << log;
    }
}

// Library nodes that each instance the next one twice, 40 levels deep: the
// node cap stops the doubling with one message.
TEST_F(DaeHostile, ExponentialInstancing) {
    MeshFileDAE::limits.nodes = 5000;
    std::string lib;
    for (int i = 0; i < 40; i++) {
        const std::string next = "<instance_node url=\"#l" + std::to_string(i + 1) + "\"/>";
        lib += node("l" + std::to_string(i), instanceGeometry("g") + next + next);
    }
    lib += node("l40", instanceGeometry("g"));
    ASSERT_EQ(load(document(triangleGeometry() + library("library_nodes", lib) + scene("<node><instance_node url=\"#l0\"/></node>"))), 1);
    EXPECT_EQ(log, "MeshFileDAE::parse_node(): too many nodes\n");
    EXPECT_EQ(reader->nodes.size(), 5000);
    EXPECT_EQ(mesh.surfaces.size(), 4998);
}

// A chain of instances deeper than the level cap: the nodes past it are
// skipped, the rest of the scene is read.
TEST_F(DaeHostile, InstanceLevels) {
    std::string lib;
    for (int i = 0; i < 300; i++) lib += node("l" + std::to_string(i), "<instance_node url=\"#l" + std::to_string(i + 1) + "\"/>");
    lib += node("l300", instanceGeometry("g"));
    const std::string nodes = "<node><instance_node url=\"#l0\"/></node>" + node("after", instanceGeometry("g"));
    ASSERT_EQ(load(document(triangleGeometry() + library("library_nodes", lib) + scene(nodes))), 1);
    EXPECT_EQ(log, "MeshFileDAE::parse_node(): too many nodes\n");
    EXPECT_EQ(reader->nodes.size(), 1 + 256 + 1);
    ASSERT_EQ(mesh.surfaces.size(), 1);  // only "after"
}

// Counts and indices no text can hold: refused before anything is sized.
TEST_F(DaeHostile, HugeCounts) {
    const std::string bigArray = "<source id=\"g-pos\"><float_array id=\"a\" count=\"2147483647\">0 0 0</float_array>"
                                 "<technique_common><accessor source=\"#a\" stride=\"3\"/></technique_common></source>";
    const std::string g = "<geometry id=\"g\"><mesh>" + bigArray + "<vertices id=\"g-vtx\">" + input("POSITION", "g-pos") +
                          "</vertices>" + triangles("g", 2147483647, {0, 0, 0}) + "<polylist count=\"3\">" +
                          input("VERTEX", "g-vtx", 2147483646) + "<vcount>2147483647 2147483647 2147483647</vcount><p>0</p></polylist>" +
                          "<polylist count=\"1\">" + input("VERTEX", "g-vtx", 0) + "<vcount>-3</vcount><p>0 0 0</p></polylist>" +
                          "<triangles count=\"-5\">" + input("VERTEX", "g-vtx", 0) + "<p>0 0 0</p></triangles></mesh></geometry>";
    const std::string skin = "<controller id=\"s\"><skin source=\"#g\"><vertex_weights count=\"2147483647\">" +
                             input("WEIGHT", "w", 1) + "<vcount>1</vcount><v>0 0</v></vertex_weights>" +
                             floatSource("w", {1}, 1, {"WEIGHT"}) + "</skin></controller>";
    ASSERT_EQ(load(document(library("library_geometries", g) + library("library_controllers", skin) +
                            scene(node("n", instanceGeometry("g"))))), 1);
    EXPECT_TRUE(printed("MeshFileDAE::parse_source(): can't read 2147483647 elements\n"));
    EXPECT_EQ(reader->geometries.size(), 0);
    EXPECT_EQ(reader->skins.size(), 0);
    EXPECT_EQ(mesh.surfaces.size(), 0);
}

// Lists shorter than their counts are filled with 0, but only as far as the
// file itself could have held the numbers: many short lists with large
// counts stop there with the filled triangles of the first ones kept.
TEST_F(DaeHostile, ShortListsStayWithinTheFile) {
    std::string primitives;
    for (int i = 0; i < 400; i++) primitives += triangles("g", 1000, {0, 1, 2});
    const std::string text = document(library("library_geometries", geometry("g", TRIANGLE, primitives)));
    ASSERT_EQ(load(text), 1);
    EXPECT_TRUE(printed("Xml::getIntArrayData(): too few array elements in \"p\" node\n"));
    ASSERT_EQ(reader->geometries.size(), 1);
    const auto &kept = reader->geometries[0].primitives;
    ASSERT_GT(kept.size(), 0);
    EXPECT_LT(kept.size(), 400);
    int64_t corners = 0;
    for (const MeshFileDAE::Primitive &p : kept) {
        EXPECT_EQ(p.corners.size(), 3000);
        EXPECT_EQ(p.corners[2].position, 2);
        EXPECT_EQ(p.corners[2999].position, 0);
        corners += p.corners.size();
    }
    EXPECT_LE(corners, static_cast<int64_t>(text.size()) / 2 + 3 * 400);
}

// A "p" read before any input: its corners have no position, and the
// normals made later pass them by.
TEST_F(DaeHostile, PBeforeInputs) {
    const std::string primitive = "<polygons count=\"2\"><p>0 1 2</p>" + input("VERTEX", "g-vtx", 0) + "<p>0 1 2</p></polygons>";
    ASSERT_EQ(load(document(library("library_geometries", geometry("g", TRIANGLE, primitive)) + scene(node("n", instanceGeometry("g"))))), 1);
    ASSERT_EQ(reader->geometries.size(), 1);
    const MeshFileDAE::Primitive &p = reader->geometries[0].primitives[0];
    ASSERT_EQ(p.corners.size(), 6);
    EXPECT_EQ(p.corners[0].position, -1);
    EXPECT_EQ(p.corners[0].normal, -1);
    EXPECT_EQ(p.corners[3].normal, 0);
    EXPECT_TRUE(near3(p.normals[0], 0, 0, 1));
    ASSERT_EQ(mesh.surfaces.size(), 1);
    EXPECT_EQ(mesh.surfaces[0].targets[0].vertices.size() > 0, true);
}

// Caps on assembled corners and on bones.
TEST_F(DaeHostile, CornerAndBoneCaps) {
    MeshFileDAE::limits.corners = 7;
    const std::string nodes = node("a", instanceGeometry("g")) + node("b", instanceGeometry("g")) + node("c", instanceGeometry("g"));
    ASSERT_EQ(load(document(triangleGeometry() + scene(nodes))), 1);
    EXPECT_EQ(log, "MeshFileDAE::load(): too many vertices\n");
    EXPECT_EQ(mesh.surfaces.size(), 2);
    MeshFileDAE::limits = saved;
    MeshFileDAE::limits.bones = 2;
    std::string joints;
    for (int i = 0; i < 5; i++) joints += node("j" + std::to_string(i), "", " type=\"JOINT\"");
    ASSERT_EQ(load(document(scene(joints))), 1);
    EXPECT_EQ(log, "MeshFileDAE::load(): too many bones\n");
    EXPECT_EQ(mesh.bones.size(), 2);
}

// The id index gives what the two Xml::find searches give, on random trees
// with repeated ids and ids that need entity encoding.
TEST(DaeIds, SameAsFind) {
    const char *const IDS[] = {"a", "b", "a b", "x&y", "q\"t", "<", "", "long/id.with:parts"};
    std::mt19937 random(7);
    for (int round = 0; round < 40; round++) {
        Xml root("COLLADA");
        std::vector<Xml *> all = {&root};
        const int count = 20 + int(random() % 200);
        for (int i = 0; i < count; i++) {
            Xml *parent = all[random() % all.size()];
            Xml *child = parent->addChild(random() % 2 ? "node" : "source");
            if (random() % 3) child->setArg("id", IDS[random() % 8]);
            all.push_back(child);
        }
        Orvanel::MeshFileDAEIds ids;
        ids.build(&root);
        for (Xml *scope : all) {
            for (const char *id : IDS) {
                const std::string path = "* id=\"" + std::string(Xml::encode(id).get()) + "\"";
                Xml *expected = scope->find(path.c_str());
                if (!expected) expected = root.find(path.c_str());
                Xml *got = ids.find(scope, id, int(strlen(id)));
                if (!got) got = ids.find(&root, id, int(strlen(id)));
                ASSERT_EQ(got, expected) << "round " << round << " id " << id;
            }
        }
    }
}

struct DeepLoad {
    std::string file;
    int result = -1;
    int nodes = 0;
    int surfaces = 0;
};

void *loadDeep(void *argument) {
    DeepLoad *job = static_cast<DeepLoad *>(argument);
    Mesh mesh;
    MeshFileDAE dae;
    testing::internal::CaptureStderr();
    job->result = dae.load(mesh, job->file.c_str());
    testing::internal::GetCapturedStderr();
    job->nodes = dae.nodes.size();
    job->surfaces = mesh.surfaces.size();
    return nullptr;
}

// Nodes nested to the document's depth limit, the deepest instancing a
// library chain up to the level cap, read on a thread with a 1 MB stack.
TEST_F(DaeHostile, DeepestDocumentOnSmallStack) {
    // COLLADA, library_visual_scenes and visual_scene above, the deepest
    // node's own children below.
    const int levels = Xml::MAX_DEPTH - 4;
    std::string open, close;
    for (int i = 0; i < levels - 1; i++) open += "<node>", close += "</node>";
    std::string lib;
    for (int i = 0; i < 10; i++) lib += node("l" + std::to_string(i), "<instance_node url=\"#l" + std::to_string(i + 1) + "\"/>");
    lib += node("l10", instanceGeometry("g"));
    const std::string nodes = open + "<node>" + instanceGeometry("g") + "<instance_node url=\"#l0\"/></node>" + close;
    writeFile(dir("deep.dae"), "<COLLADA>" + triangleGeometry() + library("library_nodes", lib) +
                                    "<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
                                    "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>");
    DeepLoad job;
    job.file = dir("deep.dae");
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, loadDeep, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(job.result, 1);
    EXPECT_EQ(job.nodes, 1 + 256);  // levels 1 to 256; the chain stops at the cap
    EXPECT_EQ(job.surfaces, 1);
}

}  // namespace
}  // namespace MeshTest

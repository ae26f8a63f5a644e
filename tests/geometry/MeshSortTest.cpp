// Sorting animations and surfaces by name.
#include "tests/geometry/MeshTestSupport.h"

namespace {

using namespace MeshTest;

// Lists the names in record order, so one comparison checks both the order and that no record was
// lost or doubled.
std::vector<std::string> animationNames(const Mesh &mesh) {
    std::vector<std::string> names;
    for (const Mesh::Animation &a : mesh.animations) names.push_back(text(a.name));
    return names;
}

std::vector<std::string> surfaceNames(const Mesh &mesh) {
    std::vector<std::string> names;
    for (const Mesh::Surface &s : mesh.surfaces) names.push_back(text(s.name));
    return names;
}

TEST(MeshSortTest, AnimationsInByteOrder) {
    // Bytes compare as unsigned: "Zoo" (0x5a) comes before "zoo" (0x7a), and a name starting with
    // 0xc3 comes after both, where signed chars would put it first. A name that is the start of
    // another sorts before it, and the empty name leads.
    const struct {
        std::vector<const char *> given;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}},
        {{"only"}, {"only"}},
        {{"run", "Idle", "jump"}, {"Idle", "jump", "run"}},
        {{"\xc3\xa9t\xc3\xa9", "zoo", "Zoo", ""}, {"", "Zoo", "zoo", "\xc3\xa9t\xc3\xa9"}},
        {{"walk", "walkBack", "wal"}, {"wal", "walk", "walkBack"}},
    };
    for (const auto &c : cases) {
        Mesh mesh;
        for (const char *name : c.given) mesh.addAnimation(name);
        mesh.sortAnimations();
        EXPECT_EQ(animationNames(mesh), c.expected);
    }
}

// Equal names: two change places, and so does every list the insertion
// sort handles alone (up to 33 records), which comes out reversed.
TEST(MeshSortTest, EqualNamesComeOutReversed) {
    for (int count : {2, 5, 33}) {
        Mesh mesh;
        for (int i = 0; i < count; i++) {
            int a = mesh.addAnimation("same");
            // The names are equal, so the place in the original order is kept as the animation's
            // one bone. With 5 records, 0 1 2 3 4 comes out as 4 3 2 1 0, so slot i holds count -
            // 1 - i.
            mesh.animations[a].bones.append(static_cast<short>(i));
        }
        mesh.sortAnimations();
        for (int i = 0; i < count; i++) EXPECT_EQ(mesh.animations[i].bones[0], count - 1 - i) << count;
    }
}

// Each record moves whole: its arrays change hands (the very buffers), and
// its name, lightmap bytes and bounds come along. The mesh's own bones and
// bounds and the other list stay.
TEST(MeshSortTest, SurfacesMoveWhole) {
    Mesh mesh;
    addCornerCube(mesh, "cube");
    addFan(mesh, "", 5);
    addFan(mesh, "Arm", 4);
    mesh.addBone("root");
    mesh.addAnimation("b");
    mesh.addAnimation("a");
    ASSERT_EQ(mesh.createIndices(-1), 1);
    ASSERT_EQ(mesh.createBounds(-1), 1);
    // Values and sizes differ from surface to surface, so a field left behind shows up. Surface 0
    // gets 1 node and 3 colors, surface 2 gets 3 nodes and 5 colors.
    for (int s = 0; s < 3; s++) {
        Mesh::Surface &surface = mesh.surfaces[s];
        surface.lightmap_uv_channel = static_cast<char>(s + 1);
        surface.lightmap_resolution = static_cast<int8_t>(s + 2);
        surface.intersection_triangles.append(s);
        surface.intersection_nodes.resize(s + 1);
        surface.texcoords_1.resize(s);
        surface.colors.resize(s + 3);
    }
    const Mesh before(mesh);
    // Taken from the mesh itself after its last resize, since the deep copy above has buffers of
    // its own and can vouch for values only.
    std::vector<const void *> buffers[3];
    for (int s = 0; s < 3; s++) {
        const Mesh::Surface &surface = mesh.surfaces[s];
        buffers[s] = {surface.targets.get(), surface.weights.get(), surface.texcoords_0.get(), surface.texcoords_1.get(),
                      surface.colors.get(), surface.cindices.get(), surface.tindices.get(), surface.intersection_nodes.get(),
                      surface.intersection_triangles.get()};
    }
    int hooked = 0;
    mesh.setSurfacesHook([](Mesh *, void *data) { ++*static_cast<int *>(data); }, &hooked);
    mesh.sortSurfaces();
    // The hook must go before the test ends: the counter is declared after the mesh and so dies
    // first, and the mesh destructor would call the hook with a dangling pointer.
    mesh.setSurfacesHook(nullptr, nullptr);
    EXPECT_EQ(hooked, 1) << "handles into surface records hear of the move first";
    EXPECT_EQ(surfaceNames(mesh), (std::vector<std::string>{"", "Arm", "cube"}));
    // Maps sorted slots to old ones: "" was surface 1, "Arm" was 2 and "cube" was 0.
    const int from[] = {1, 2, 0};
    Mesh expected;
    // Starting from a full copy keeps the bones, animations and mesh bounds as they were. The
    // surfaces are then read from the untouched snapshot, so no slot is read after being
    // overwritten.
    expected.assignFrom(before);
    for (int i = 0; i < 3; i++) expected.surfaces[i] = before.surfaces[from[i]];
    expectSameMesh(mesh, expected);
    for (int i = 0; i < 3; i++) {
        const Mesh::Surface &surface = mesh.surfaces[i];
        const std::vector<const void *> now = {surface.targets.get(), surface.weights.get(), surface.texcoords_0.get(),
                                               surface.texcoords_1.get(), surface.colors.get(), surface.cindices.get(),
                                               surface.tindices.get(), surface.intersection_nodes.get(),
                                               surface.intersection_triangles.get()};
        EXPECT_EQ(now, buffers[from[i]]) << "surface " << i;
    }
    // The animations were added as "b", "a" and stay unsorted, which shows that sortSurfaces()
    // leaves the other list alone.
    EXPECT_EQ(animationNames(mesh), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(text(mesh.bones[0].name), "root");
}

}  // namespace

// The mesh record: defaults, constants, deep copies, clear, growth by moves,
// release, the surfaces hook, findNearVec3 and the index checks.
#include <cmath>
#include <limits>
#include <type_traits>

#include "tests/geometry/MeshTestSupport.h"

namespace {

using namespace MeshTest;

// A mesh that uses every field, intersection trees and names included.
void fillRich(Mesh &mesh) {
    mesh.addBone("root");
    // The second argument is the parent: addBone returns the new bone's index, and the child hangs
    // from bone 0, the root added just above.
    int child = mesh.addBone("child", 0);
    mesh.bones[child].position = v3(1, 2, 3);
    // A new bone starts with scale 0, so the scale is set here to give the copies a value other
    // than the default to carry over.
    mesh.bones[child].scale = v3(1, 1, 1);
    int a = mesh.addAnimation("walk");
    mesh.animations[a].bones.append(1);
    mesh.animations[a].frames.append(Mesh::AnimationFrame());
    mesh.animations[a].frames[0].positions.append(v3(4, 5, 6));
    mesh.animations[a].frames[0].rotations.append(q4(0, 0, 1, 0));
    // One short name and one long one, so that a copied mesh has to reproduce a short string as
    // well as one that needs its own storage.
    for (const char *name : {"first", "a surface name longer than any inline buffer"}) {
        int s = addFan(mesh, name, 5);
        Mesh::Surface &surface = mesh.surfaces[s];
        surface.lightmap_uv_channel = 1;
        surface.lightmap_resolution = Mesh::MESH_LIGHTMAP_RESOLUTION_MODE_256;
        // The surface already has target 0, so the added target is number 1. The next line writes
        // its vertex 2, which needs the new target to hold vertices already.
        mesh.addSurfaceTarget(s, "smile");
        surface.targets[1].vertices[2] = v3(0, 9, 0);
        mesh.addTangent(q4(0, 0, 0, 1), s);
        mesh.addTexCoord1(v2(0.25f, 0.75f), s);
        mesh.addColor(vec4{{{1, 0, 0.5f, 1}}}, s);
        Mesh::IntersectionNode node;
        node.bound_box.min = v3(-1, -1, -1);
        node.begin = 0;
        node.end = 3;
        surface.intersection_nodes.append(node);
        for (int triangle : {0, 3, 6}) surface.intersection_triangles.append(triangle);
    }
    // Runs last, when the surfaces have their vertices. The clear test depends on this: it first
    // asserts a bound sphere radius above 0.
    mesh.createBounds();
}

// Sizes are never negative, so a sum of 0 proves that each list in it is empty. The same trick is
// used for the other defaults below.
TEST(MeshRecordTest, NewAndClearedMeshesHoldNothingAndInvalidBounds) {
    Mesh fresh;
    EXPECT_EQ(fresh.bones.size() + fresh.animations.size() + fresh.surfaces.size(), 0);
    expectInvalidBounds(fresh.bound_box, fresh.bound_sphere);

    Mesh mesh;
    fillRich(mesh);
    // Without valid bounds at this point, finding them invalid after clear() would prove nothing.
    ASSERT_EQ(mesh.bound_sphere.radius > 0.0f, true);
    // clear() drops the records but keeps the storage of the three lists, so the capacities read
    // here must still hold afterwards. Numbering starts over as well: the next surface added is 0.
    int capacities[] = {mesh.bones.getCapacity(), mesh.animations.getCapacity(), mesh.surfaces.getCapacity()};
    mesh.clear();
    EXPECT_EQ(mesh.bones.size() + mesh.animations.size() + mesh.surfaces.size(), 0);
    expectInvalidBounds(mesh.bound_box, mesh.bound_sphere);
    EXPECT_EQ(mesh.bones.getCapacity(), capacities[0]);
    EXPECT_EQ(mesh.animations.getCapacity(), capacities[1]);
    EXPECT_EQ(mesh.surfaces.getCapacity(), capacities[2]);
    EXPECT_EQ(mesh.addSurface("again"), 0);
}

TEST(MeshRecordTest, NewRecordsHoldTheirDefaults) {
    // The position and scale are compared with this vector byte by byte, so a negative zero in a
    // new bone would fail although it equals 0 as a number.
    const vec3 zero;
    Mesh mesh;
    EXPECT_EQ(mesh.addBone(), 0);
    // addBone takes a parent that names no bone. 70000 does not fit in 16 bits: 70000 - 65536 =
    // 4464 is what the bone stores.
    EXPECT_EQ(mesh.addBone("arm", 70000), 1);
    const Mesh::Bone &bone = mesh.bones[0];
    EXPECT_EQ(text(bone.name), "");
    EXPECT_EQ(bone.parent, -1);
    EXPECT_TRUE(sameBytes(&bone.position, &zero, sizeof(vec3)));
    EXPECT_EQ(bone.rotation.w, 1.0f);
    EXPECT_EQ(bone.rotation.x + bone.rotation.y + bone.rotation.z, 0.0f);
    EXPECT_TRUE(sameBytes(&bone.scale, &zero, sizeof(vec3))) << "a new bone's scale is 0, not 1";
    EXPECT_EQ(text(mesh.bones[1].name), "arm");
    EXPECT_EQ(mesh.bones[1].parent, static_cast<int16_t>(70000)) << "the parent is cut to 16 bits";

    EXPECT_EQ(mesh.addAnimation(), 0);
    EXPECT_EQ(mesh.addAnimation("run"), 1);
    EXPECT_EQ(text(mesh.animations[1].name), "run");
    EXPECT_EQ(mesh.animations[1].bones.size() + mesh.animations[1].frames.size(), 0);

    // Built directly rather than through addSurface(), so this shows the bare record, which has no
    // targets yet.
    const Mesh::Surface surface;
    EXPECT_EQ(surface.lightmap_uv_channel, 0);
    EXPECT_EQ(surface.lightmap_resolution, 0);
    expectInvalidBounds(surface.bound_box, surface.bound_sphere);
    EXPECT_EQ(surface.targets.size() + surface.weights.size() + surface.texcoords_0.size() +
                  surface.texcoords_1.size() + surface.colors.size() + surface.cindices.size() +
                  surface.tindices.size() + surface.intersection_nodes.size() +
                  surface.intersection_triangles.size(),
              0);
    const Mesh::Weight weight;
    EXPECT_EQ(weight.count, 0);
}

// The layout that readers, writers and the script class rely on.
TEST(MeshRecordTest, FieldsInTheirOrderWithTheirElementTypes) {
    Mesh mesh;
    // The addresses are compared as byte pointers and must rise strictly, so moving one of these
    // five fields fails the test at run time. The types and sizes below are checked while
    // compiling, before a test can run.
    const char *fields[] = {reinterpret_cast<const char *>(&mesh.bones),
                            reinterpret_cast<const char *>(&mesh.animations),
                            reinterpret_cast<const char *>(&mesh.surfaces),
                            reinterpret_cast<const char *>(&mesh.bound_box),
                            reinterpret_cast<const char *>(&mesh.bound_sphere)};
    for (int i = 1; i < 5; i++) EXPECT_LT(fields[i - 1], fields[i]) << "field " << i;
    static_assert(std::is_same_v<decltype(Mesh::Bone::parent), int16_t>);
    static_assert(std::is_same_v<decltype(Mesh::Animation::bones), Vector<short>>);
    static_assert(std::is_same_v<decltype(Mesh::Surface::lightmap_resolution), int8_t>);
    static_assert(std::is_same_v<decltype(Mesh::Surface::texcoords_0), Vector<vec2>>);
    static_assert(std::is_same_v<decltype(Mesh::Target::tangents), Vector<quat>>);
    static_assert(sizeof(Mesh::Color) == 4 && sizeof(Mesh::Weight) == 28);
    // Being trivially copyable allows weights to be moved and copied as plain bytes. A member with
    // its own copy constructor or destructor would stop the build here.
    static_assert(std::is_trivially_copyable_v<Mesh::Weight>);

    struct Constant {
        int value, expected;
    };
    // The resolution modes count up from 0 without gaps, so mode m names the size 32 << m: mode 3
    // gives 32 << 3 = 256 and mode 7 gives 4096. The numbers are written out so that reordering
    // the enumeration shows up.
    const Constant constants[] = {
        {Mesh::MESH_LIGHTMAP_RESOLUTION_MODE_32, 0},   {Mesh::MESH_LIGHTMAP_RESOLUTION_MODE_64, 1},
        {Mesh::MESH_LIGHTMAP_RESOLUTION_MODE_128, 2},  {Mesh::MESH_LIGHTMAP_RESOLUTION_MODE_256, 3},
        {Mesh::MESH_LIGHTMAP_RESOLUTION_MODE_512, 4},  {Mesh::MESH_LIGHTMAP_RESOLUTION_MODE_1024, 5},
        {Mesh::MESH_LIGHTMAP_RESOLUTION_MODE_2048, 6}, {Mesh::MESH_LIGHTMAP_RESOLUTION_MODE_4096, 7},
        {Mesh::MESH_VERTEX_CACHE, 1},                  {Mesh::MESH_BACK_TO_FRONT, 2},
        {Mesh::MESH_NUM_WEIGHTS, 4},
    };
    for (const Constant &constant : constants) EXPECT_EQ(constant.value, constant.expected);
}

// One change to a source mesh. The label goes into the failure trace, so a broken copy can be tied
// to the edit that reached it.
struct Edit {
    const char *what;
    std::function<void(Mesh &)> apply;
};

// Each edit of the source after copying must leave the copy as it was.
const Edit sourceEdits[] = {
    {"vertex", [](Mesh &m) { m.surfaces[0].targets[0].vertices[1] = v3(7, 7, 7); }},
    {"morph vertex", [](Mesh &m) { m.surfaces[1].targets[1].vertices[0].x = 5; }},
    {"surface name", [](Mesh &m) { m.surfaces[1].name = "renamed"; }},
    {"target name", [](Mesh &m) { m.surfaces[0].targets[1].name.append("!"); }},
    {"weight", [](Mesh &m) { m.surfaces[0].weights[0].bones[0] = 1; }},
    {"colour", [](Mesh &m) { m.surfaces[0].colors[0].g = 9; }},
    {"index", [](Mesh &m) { m.surfaces[1].cindices[0] = 4; }},
    {"tree node", [](Mesh &m) { m.surfaces[0].intersection_nodes[0].end = 1; }},
    {"tree triangle", [](Mesh &m) { m.surfaces[0].intersection_triangles.append(9); }},
    {"bone name", [](Mesh &m) { m.bones[0].name = "other"; }},
    {"frame", [](Mesh &m) { m.animations[0].frames[0].positions[0].y = 0; }},
    {"new surface", [](Mesh &m) { m.addSurface("more"); }},
    {"clear", [](Mesh &m) { m.clear(); }},
};

// Each edit gets a newly filled source, because the edits are destructive and would otherwise pile
// up. The reference is filled separately by the same function and so shares no storage with a
// source or its copies.
TEST(MeshRecordTest, CopiesAreDeepAndIndependent) {
    Mesh reference;
    fillRich(reference);
    for (const Edit &edit : sourceEdits) {
        SCOPED_TRACE(edit.what);
        Mesh source;
        fillRich(source);
        Mesh copied(source);
        Mesh assigned;
        // The target of the assignment starts with a larger fan and a bone of its own, so
        // leftovers that assignFrom() failed to replace would show in the comparison.
        addFan(assigned, "old content", 40);
        assigned.addBone("old bone");
        assigned.assignFrom(source);
        // The comparisons before the edit prove that the copies are complete, those after it that
        // they share nothing with the source. Without the first pair, a wrong copy would look like
        // a sharing problem.
        expectSameMesh(copied, reference);
        expectSameMesh(assigned, reference);
        edit.apply(source);
        expectSameMesh(copied, reference);
        expectSameMesh(assigned, reference);
    }
}

TEST(MeshRecordTest, AssigningAMeshToItselfChangesNothing) {
    Mesh mesh;
    fillRich(mesh);
    Mesh reference(mesh);
    // Equal contents alone would not show whether the arrays were rebuilt. The unchanged address
    // shows that self-assignment leaves this buffer in place instead of freeing what it is about
    // to read.
    const vec3 *vertices = mesh.surfaces[0].targets[0].vertices.get();
    mesh.assignFrom(mesh);
    expectSameMesh(mesh, reference);
    EXPECT_EQ(mesh.surfaces[0].targets[0].vertices.get(), vertices);
}

// Growth of the record vectors moves strings and arrays: their buffers stay.
TEST(MeshRecordTest, GrowingSurfacesMovesTheRecords) {
    Mesh mesh;
    // The name has to be long: a string kept inside the record would change its address when the
    // record moves, even if the move were right.
    addFan(mesh, "a name that needs a heap buffer of its own", 100);
    const vec3 *vertices = mesh.surfaces[0].targets[0].vertices.get();
    const Mesh::Weight *weights = mesh.surfaces[0].weights.get();
    const char *name = mesh.surfaces[0].name.get();
    // Fifty more records push the list past its earlier capacity, so surface 0 has to move. The
    // bones get the same treatment below, with the address taken after the first one is added.
    for (int i = 0; i < 50; i++) mesh.addSurface("more");
    mesh.addBone("first bone with a long heap name");
    const char *bone = mesh.bones[0].name.get();
    for (int i = 0; i < 50; i++) mesh.addBone();
    EXPECT_EQ(mesh.surfaces[0].targets[0].vertices.get(), vertices);
    EXPECT_EQ(mesh.surfaces[0].weights.get(), weights);
    EXPECT_EQ(mesh.surfaces[0].name.get(), name);
    EXPECT_EQ(mesh.bones[0].name.get(), bone);
    EXPECT_EQ(mesh.surfaces[0].targets[0].vertices.size(), 100);
}

// What the hook has seen: how often it ran and how many surfaces the mesh held at each call.
struct HookLog {
    int calls = 0;
    std::vector<int> surfaceCounts;
};

// Reads the mesh during the call, so the hook has to run while the surface list is still usable.
// The data pointer must be the HookLog given to setSurfacesHook().
void countCall(Mesh *mesh, void *data) {
    auto *log = static_cast<HookLog *>(data);
    log->calls++;
    log->surfaceCounts.push_back(mesh->surfaces.size());
}

// The hook runs before surface records move or go away, and only then.
TEST(MeshRecordTest, SurfacesHookRunsBeforeRecordsMoveOrGo) {
    // Declared outside the inner block because the mesh destructor calls the hook at the closing
    // brace and still writes to this log.
    HookLog log;
    {
        Mesh mesh;
        mesh.setSurfacesHook(countCall, &log);
        mesh.addSurface("s0");  // grows from no storage
        EXPECT_EQ(log.calls, 1);
        // Filling the list exactly to its capacity makes the next append the one that must grow,
        // whatever growth step the vector uses.
        int capacity = mesh.surfaces.getCapacity();
        while (mesh.surfaces.size() < capacity) mesh.addSurface();
        EXPECT_EQ(log.calls, 1) << "appends within the capacity move nothing";
        // The list is full, so this append moves the records while its source is surface 0 of the
        // same mesh. It still counts as one call.
        mesh.addMeshSurface("copy", mesh, 0);
        EXPECT_EQ(log.calls, 2);
        // Bones, animations and vertices live outside the surface list, so changing them leaves
        // the count at 2.
        mesh.addBone();
        mesh.addAnimation();
        mesh.addVertex(v3(1, 1, 1), 0);
        EXPECT_EQ(log.calls, 2);

        Mesh copy(mesh);
        copy.clear();
        EXPECT_EQ(log.calls, 2) << "a copy does not take the hook";
        mesh.assignFrom(mesh);
        EXPECT_EQ(log.calls, 2);
        // The copy was cleared, so this assignment brings in no surfaces, yet it takes away those
        // the mesh had. That is why the hook runs.
        mesh.assignFrom(copy);
        EXPECT_EQ(log.calls, 3);
        mesh.addSurface();
        EXPECT_EQ(log.calls, 3) << "the assigned storage had room";
        mesh.clear();
        EXPECT_EQ(log.calls, 4);
    }
    EXPECT_EQ(log.calls, 5) << "the destructor runs it too";
    // The first call came from adding "s0" and saw 0 surfaces: the hook runs before the new record
    // is counted.
    EXPECT_EQ(log.surfaceCounts.front(), 0);
}

TEST(MeshRecordTest, ReleaseDeletesOnlyAMeshWithoutAnId) {
    Mesh *unnamed = new Mesh();
    addFan(*unnamed, "s", 4);
    unnamed->release();  // the leak checker of the sanitizer build sees it if it survives

    Mesh *held = new Mesh();
    // Asking for the ID is what changes the outcome of release(): the mesh can now be looked up by
    // number, so release() leaves it alive and the test has to delete it. After that the lookup
    // gives null.
    int id = held->getID();
    held->release();
    EXPECT_EQ(Orvanel::OrvanelBaseObject::getObject(id), held);
    EXPECT_EQ(held->createWeakHolder(), nullptr);
    delete held;
    EXPECT_EQ(Orvanel::OrvanelBaseObject::getObject(id), nullptr);
}

TEST(MeshRecordTest, FindNearVec3TakesTheFirstWithinTheTolerance) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        std::vector<vec3> list;
        vec3 v;
        int expected;
    };
    // A match needs a difference strictly below 1e-6 on all three axes, which also rules out NaN,
    // since comparisons with it are false. In the third case 3.0000005f lies about 4.8e-7 from 3,
    // so entry 1 wins although entry 2 is exact.
    const Case cases[] = {
        {"empty list", {}, v3(0, 0, 0), -1},
        {"exact", {v3(1, 2, 3)}, v3(1, 2, 3), 0},
        {"first of two near ones", {v3(5, 5, 5), v3(1, 2, 3.0000005f), v3(1, 2, 3)}, v3(1, 2, 3), 1},
        {"exactly 1e-6 on x is different", {v3(1e-6f, 0, 0)}, v3(0, 0, 0), -1},
        {"exactly 1e-6 on z is different", {v3(0, 0, -1e-6f), v3(0, 0, 0)}, v3(0, 0, 0), 1},
        {"just below 1e-6", {v3(0, 0.99e-6f, 0)}, v3(0, 0, 0), 0},
        {"one axis off", {v3(0, 1, 0)}, v3(0, 0, 0), -1},
        {"NaN never matches", {v3(nan, 0, 0), v3(0, 0, 0)}, v3(0, 0, 0), 1},
    };
    for (const Case &c : cases) {
        Orvanel::VectorStack<vec3, 8> list;
        for (const vec3 &p : c.list) list.append(p);
        EXPECT_EQ(Mesh::findNearVec3(list, c.v), c.expected) << c.what;
    }
}

// One checker for every member that takes a number.
TEST(MeshRecordTest, IndexChecksPrintOneLineAndRefuse) {
    // Ends up with one surface of two targets, one bone, and one animation of two frames. The
    // first bad numbers are therefore surface 1, target 2, bone 1, animation 1 and frame 2.
    Mesh mesh;
    addFan(mesh, "s", 3);
    mesh.addSurfaceTarget(0);
    mesh.addBone();
    int a = mesh.addAnimation();
    mesh.animations[a].frames.resize(2);
    struct Case {
        std::function<bool()> check;
        bool expected;
        const char *message;
    };
    // The trailing true lets -1 through, but not -2. In checkTarget() it applies to the target
    // alone, so surface -1 is still refused. A bad surface or animation is the one named in the
    // message, not the target or frame inside it.
    const Case cases[] = {
        {[&] { return mesh.checkSurface("getVertex", 0); }, true, ""},
        {[&] { return mesh.checkSurface("getVertex", 1); }, false, "Mesh::getVertex(): bad surface 1\n"},
        {[&] { return mesh.checkSurface("getVertex", -1); }, false, "Mesh::getVertex(): bad surface -1\n"},
        {[&] { return mesh.checkSurface("createNormals", -1, true); }, true, ""},
        {[&] { return mesh.checkSurface("createNormals", -2, true); }, false,
         "Mesh::createNormals(): bad surface -2\n"},
        {[&] { return mesh.checkTarget("setVertex", 0, 1); }, true, ""},
        {[&] { return mesh.checkTarget("setVertex", 0, 2); }, false, "Mesh::setVertex(): bad target 2\n"},
        {[&] { return mesh.checkTarget("setVertex", 3, 0); }, false, "Mesh::setVertex(): bad surface 3\n"},
        {[&] { return mesh.checkTarget("createTangents", -1, 0, true); }, false,
         "Mesh::createTangents(): bad surface -1\n"},
        {[&] { return mesh.checkTarget("createTangents", 0, -1, true); }, true, ""},
        {[&] { return mesh.checkBone("getBoneName", 1); }, false, "Mesh::getBoneName(): bad bone 1\n"},
        {[&] { return mesh.checkBone("getBoneName", 0); }, true, ""},
        {[&] { return mesh.checkAnimation("setAnimationName", 1); }, false,
         "Mesh::setAnimationName(): bad animation 1\n"},
        {[&] { return mesh.checkFrame("getFrame", 0, 1); }, true, ""},
        {[&] { return mesh.checkFrame("getFrame", 0, 2); }, false, "Mesh::getFrame(): bad frame 2\n"},
        {[&] { return mesh.checkFrame("getFrame", 0, -1, true); }, true, ""},
        {[&] { return mesh.checkFrame("getFrame", 4, 0); }, false, "Mesh::getFrame(): bad animation 4\n"},
    };
    for (const Case &c : cases) {
        bool result = false;
        std::string log = captureLog([&] { result = c.check(); });
        EXPECT_EQ(result, c.expected) << c.message;
        // An exact comparison: an accepted number must print nothing, and a refused one prints its
        // single line and no more.
        EXPECT_EQ(log, c.message);
    }
}

}  // namespace

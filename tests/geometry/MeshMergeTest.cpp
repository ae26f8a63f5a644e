// Copying and merging surfaces between meshes: index shifts, padding, target
// selection, the skeleton match and bone re-binding, a mesh merged with
// itself, and the refusals.
#include <climits>

#include "tests/geometry/MeshTestSupport.h"

namespace {

using namespace MeshTest;

// n positions, m normals, the given index lists.
int addShape(Mesh &mesh, const char *name, int n, int m, std::vector<int> cindices, std::vector<int> tindices) {
    int s = mesh.addSurface(name);
    // Each position's x is its own index, so a test can tell by x alone which shape a merged
    // vertex came from.
    for (int i = 0; i < n; i++) mesh.addVertex(v3(static_cast<float>(i), 0, 0), s);
    for (int i = 0; i < m; i++) mesh.addNormal(v3(0, 0, static_cast<float>(i)), s);
    // The two index lists are filled independently and may differ in length. The values go in as
    // given, so a test can also pass indices that have no vertex behind them.
    for (int c : cindices) mesh.addCIndex(c, s);
    for (int t : tindices) mesh.addTIndex(t, s);
    return s;
}

// The end is exclusive: range(0, 3) gives 0, 1, 2, and the list is empty when from is not below
// to.
std::vector<int> range(int from, int to) {
    std::vector<int> values;
    for (int i = from; i < to; i++) values.push_back(i);
    return values;
}

// The list is taken by value, so the caller's own list stays as it was and can be compared again
// with another offset.
std::vector<int> plus(std::vector<int> values, int offset) {
    for (int &value : values) value += offset;
    return values;
}

// Flattens the used bone entries of all weights in order, without separators. The limit of four
// keeps the loop inside the entries when a weight has a larger count.
std::vector<int16_t> bonesOf(const Vector<Mesh::Weight> &weights) {
    std::vector<int16_t> bones;
    for (const Mesh::Weight &weight : weights) {
        for (int j = 0; j < weight.count && j < 4; j++) bones.push_back(weight.bones[j]);
    }
    return bones;
}

TEST(MeshMergeTest, MergeShiftsTheAppendedIndices) {
    Mesh d;
    addShape(d, "d", 10, 12, plus(range(0, 30), 0), range(0, 30));
    // Wraps the thirty running numbers into the ten positions and twelve normals. The two counts
    // differ on purpose in effect: a shift taken from the wrong list would show.
    for (int &c : d.surfaces[0].cindices) c %= 10;
    for (int &t : d.surfaces[0].tindices) t %= 12;
    Mesh s;
    std::vector<int> quad = {0, 1, 2, 0, 2, 3};
    addShape(s, "s", 4, 4, quad, quad);
    // Saved now because the merge extends these lists in place.
    std::vector<int> cBefore = ints(d.surfaces[0].cindices), tBefore = ints(d.surfaces[0].tindices);

    EXPECT_EQ(d.addMeshSurface(0, s, 0), 0);
    const Mesh::Surface &merged = d.surfaces[0];
    ASSERT_EQ(merged.cindices.size(), 36);
    ASSERT_EQ(merged.tindices.size(), 36);
    std::vector<int> c = ints(merged.cindices), t = ints(merged.tindices);
    EXPECT_EQ(std::vector<int>(c.begin(), c.begin() + 30), cBefore);
    EXPECT_EQ(std::vector<int>(t.begin(), t.begin() + 30), tBefore);
    // The quad 0, 1, 2, 0, 2, 3 becomes 10, 11, 12, 10, 12, 13 in cindices, past d's ten
    // positions, and 12, 13, 14, 12, 14, 15 in tindices.
    EXPECT_EQ(std::vector<int>(c.begin() + 30, c.end()), plus(quad, 10));
    EXPECT_EQ(std::vector<int>(t.begin() + 30, t.end()), plus(quad, 12));
    EXPECT_EQ(merged.targets[0].vertices.size(), 14);
    EXPECT_EQ(merged.targets[0].normals.size(), 16);
    // d's own x values run from 0 to 9, so a 0 at index 10 is the source's first vertex.
    EXPECT_EQ(merged.targets[0].vertices[10].x, 0.0f);
}

// Arrays that the source has are padded to t0 before appending; afterwards
// every array that is not empty is padded to the new TVertex count. Normals
// are never padded.
TEST(MeshMergeTest, MergePadsTexcoordsAndColours) {
    Mesh d;
    // d has second texture coordinates but no first ones and no colours. The source below has the
    // opposite, so each array is missing on exactly one side.
    int ds = addShape(d, "d", 3, 3, {0, 1, 2}, {0, 1, 2});
    for (int i = 0; i < 3; i++) d.addTexCoord1(v2(1, 1), ds);
    Mesh s;
    int ss = addShape(s, "s", 2, 0, {0, 1, 1}, {0, 1, 1});
    s.addTexCoord0(v2(5, 6), ss);
    s.addTexCoord0(v2(7, 8), ss);
    s.addColor(vec4{{{1, 1, 1, 1}}}, ss);
    s.addColor(vec4{{{0, 1, 0, 1}}}, ss);

    EXPECT_EQ(d.addMeshSurface(0, s, 0), 0);
    const Mesh::Surface &m = d.surfaces[0];
    ASSERT_EQ(m.texcoords_0.size(), 5);
    // Three zero entries must come first, because the source's tindices 0, 1, 1 become 3, 4, 4 and
    // have to find the source's coordinates there.
    for (int i = 0; i < 3; i++) EXPECT_EQ(m.texcoords_0[i].x + m.texcoords_0[i].y, 0.0f) << i;
    EXPECT_EQ(m.texcoords_0[3].x, 5.0f);
    EXPECT_EQ(m.texcoords_0[4].y, 8.0f);
    ASSERT_EQ(m.colors.size(), 5);
    EXPECT_EQ(m.colors[2].a, 0);
    EXPECT_EQ(m.colors[3].a, 255);
    // The source has no second coordinates, so d's three entries keep their places and two zero
    // entries follow, up to the count of 3 + 2.
    ASSERT_EQ(m.texcoords_1.size(), 5) << "padded afterwards to the new TVertex count";
    EXPECT_EQ(m.texcoords_1[2].x, 1.0f);
    EXPECT_EQ(m.texcoords_1[4].x, 0.0f);
    EXPECT_EQ(m.targets[0].normals.size(), 3);
    EXPECT_EQ(ints(m.tindices), std::vector<int>({0, 1, 2, 3, 4, 4}));

    // Nothing to pad: arrays that stay empty stay empty.
    Mesh plain;
    addShape(plain, "p", 3, 0, {0, 1, 2}, {0, 1, 2});
    plain.addMeshSurface(0, plain, 0);
    EXPECT_EQ(plain.surfaces[0].texcoords_0.size() + plain.surfaces[0].colors.size(), 0);
    EXPECT_EQ(plain.surfaces[0].weights.size(), 0);
}

// A source with three named targets.
void addTargets(Mesh &mesh) {
    int s = addShape(mesh, "three", 2, 1, {0, 1, 1}, {0, 0, 0});
    mesh.surfaces[s].targets[0].name = "base";
    for (const char *name : {"a", "b"}) {
        int t = mesh.addSurfaceTarget(s, name);
        // Marks each added target with its own number in the first x: 1 for "a", 2 for "b", while
        // "base" keeps 0. The write relies on addSurfaceTarget having given the new target its
        // vertices.
        mesh.surfaces[s].targets[t].vertices[0] = v3(static_cast<float>(t), 0, 0);
    }
}

TEST(MeshMergeTest, CopySelectsTargets) {
    Mesh source;
    addTargets(source);
    struct Case {
        int target;
        std::vector<std::string> names;
        float firstX;
    };
    // -1 takes every target. A single chosen target becomes target 0 of the copy, so choosing 2
    // gives "b" with x 2 in front. 3 is one past the source's last target and is not refused: the
    // copy just has no targets.
    const Case cases[] = {{-1, {"base", "a", "b"}, 0}, {2, {"b"}, 2}, {0, {"base"}, 0}, {3, {}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        Mesh mesh;
        mesh.addSurface("existing");
        EXPECT_EQ(mesh.addMeshSurface("copy", source, 0, c.target), 1);
        const Mesh::Surface &copy = mesh.surfaces[1];
        EXPECT_EQ(text(copy.name), "copy");
        ASSERT_EQ(copy.targets.size(), static_cast<int>(c.names.size()));
        for (size_t k = 0; k < c.names.size(); k++) EXPECT_EQ(text(copy.targets[k].name), c.names[k]);
        if (!c.names.empty()) {
            EXPECT_EQ(copy.targets[0].vertices[0].x, c.firstX);
        }
        EXPECT_EQ(ints(copy.cindices), std::vector<int>({0, 1, 1})) << "the rest is copied all the same";
    }
}

TEST(MeshMergeTest, MergeSelectsTargets) {
    Mesh source;
    addTargets(source);
    struct Case {
        int target;
        std::vector<int> counts;  // vertices of D's targets after the merge
    };
    // Both sides start with two vertices in each target. -1 extends all three to four, 1 extends
    // only target 1, and 7, which the source lacks, extends none.
    const Case cases[] = {{-1, {4, 4, 4}}, {1, {2, 4, 2}}, {7, {2, 2, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        Mesh mesh;
        addTargets(mesh);
        EXPECT_EQ(mesh.addMeshSurface(0, source, 0, c.target), 0);
        const Mesh::Surface &d = mesh.surfaces[0];
        for (int k = 0; k < 3; k++) EXPECT_EQ(d.targets[k].vertices.size(), c.counts[k]) << "target " << k;
        // The index lists grow in every case, whichever targets were chosen, and are shifted by
        // d's two old vertices.
        EXPECT_EQ(ints(d.cindices), std::vector<int>({0, 1, 1, 2, 3, 3}));
    }
}

// Both lightmap bytes and both bounds come along; the intersection tree does not.
TEST(MeshMergeTest, CopyTakesTheSurfaceFieldsButNoTree) {
    Mesh source;
    int s = addFan(source, "src", 5);
    source.addTexCoord1(v2(1, 2), s);
    source.addColor(vec4{{{1, 0, 0, 1}}}, s);
    source.surfaces[s].lightmap_uv_channel = 1;
    source.surfaces[s].lightmap_resolution = Mesh::MESH_LIGHTMAP_RESOLUTION_MODE_4096;
    // A made-up node and triangle entry are enough here, since the tree only has to be non-empty
    // for a wrongly copied one to show.
    source.surfaces[s].intersection_nodes.append(Mesh::IntersectionNode());
    source.surfaces[s].intersection_triangles.append(0);
    source.createBounds();

    Mesh mesh;
    EXPECT_EQ(mesh.addMeshSurface(nullptr, source, s), 0);
    Mesh expected(source);
    // A null name passed to the copy form gives the new surface an empty name.
    expected.surfaces[0].name = "";
    expected.surfaces[0].intersection_nodes.clear();
    expected.surfaces[0].intersection_triangles.clear();
    // The surface's bounds are copied, but those of the whole mesh are not updated by adding a
    // surface, so they keep their default values.
    expected.bound_box = Mesh::BoundBox();
    expected.bound_sphere = Mesh::BoundSphere();
    expectSameMesh(mesh, expected);
}

// Bones "root" <- "arm" <- "hand"; weights name arm and hand, hand on three vertices.
void addSkinned(Mesh &mesh) {
    // The second argument is the parent's index, so a parent is added before its children.
    mesh.addBone("root");
    mesh.addBone("arm", 0);
    mesh.addBone("hand", 1);
    int s = addShape(mesh, "skin", 4, 0, {0, 1, 2, 0, 2, 3}, {0, 1, 2, 0, 2, 3});
    Vector<Mesh::Weight> &weights = mesh.surfaces[s].weights;
    // One weight for each of the four positions. bonesOf gives 1, 2, 1, 2, 1, 2, 1 for them before
    // any re-binding.
    weights.append(weightOf({1}));
    for (int i = 0; i < 3; i++) weights.append(weightOf({2, 1}));
}

// One destination skeleton, as bone names with parent indices, and what adding the skinned surface
// to it must give.
struct Skeleton {
    const char *what;
    std::vector<std::pair<const char *, int>> bones;
    std::vector<int16_t> expected;  // the copy's bone entries
    const char *message;
};

// Equal parent links keep the numbers even when the names differ; otherwise bones are found by
// name. In "reordered", hand is 0 and arm is 2, so {1} becomes {2} and {2, 1} becomes {0, 2}. In
// the last row hand is not found and its three uses fall back to bone 0 with a single message.
const Skeleton skeletons[] = {
    {"same skeleton", {{"root", -1}, {"arm", 0}, {"hand", 1}}, {1, 2, 1, 2, 1, 2, 1}, ""},
    {"other names, same parents", {{"r", -1}, {"a", 0}, {"h", 1}}, {1, 2, 1, 2, 1, 2, 1}, ""},
    {"reordered", {{"hand", -1}, {"root", -1}, {"arm", 1}}, {2, 0, 2, 0, 2, 0, 2}, ""},
    {"first match wins", {{"x", -1}, {"arm", 0}, {"arm", 0}, {"hand", 2}}, {1, 3, 1, 3, 1, 3, 1}, ""},
    {"missing bone printed once", {{"root", -1}, {"arm", 0}}, {1, 0, 1, 0, 1, 0, 1},
     "Mesh::addMeshSurface(): can't find \"hand\" bone\n"},
};

TEST(MeshMergeTest, WeightsAreReboundWhenTheSkeletonsDiffer) {
    Mesh source;
    addSkinned(source);
    for (const Skeleton &c : skeletons) {
        SCOPED_TRACE(c.what);
        // Both forms must re-bind alike. The merge returns the destination index s, while the copy
        // lands behind the existing surface at s + 1.
        for (bool merge : {false, true}) {
            Mesh mesh;
            for (auto &[name, parent] : c.bones) mesh.addBone(name, parent);
            int s = mesh.addSurface("target");
            std::string log = captureLog([&] {
                int result = merge ? mesh.addMeshSurface(s, source, 0) : mesh.addMeshSurface("copy", source, 0);
                EXPECT_EQ(result, merge ? s : s + 1);
            });
            EXPECT_EQ(log, c.message);
            // The result is the last surface in both forms. The merge target was empty, so it
            // holds only the source's weights.
            EXPECT_EQ(bonesOf(mesh.surfaces[mesh.surfaces.size() - 1].weights), c.expected);
        }
    }
}

// Source numbers outside the source's bones are printed once each and bind
// bone 0; a count beyond four re-binds only the four entries.
TEST(MeshMergeTest, BadSourceBonesBindBoneZero) {
    Mesh source;
    source.addBone("a");
    source.addBone("b");
    int s = addShape(source, "s", 3, 0, {0, 1, 2}, {0, 1, 2});
    // Bone 1 is "b", which the destination below has at 2, so this weight becomes 0, 2, 0, 0.
    // Number 5 comes up again in the next weight and still gives only one message.
    source.surfaces[s].weights.append(weightOf({5, 1, -1, 5}));
    source.surfaces[s].weights.append(weightOf({-1, 5}));
    Mesh::Weight wide = weightOf({1, 1, 1, 1});
    wide.count = 9;
    source.surfaces[s].weights.append(wide);

    Mesh mesh;
    // Three bones against the source's two, so the skeletons differ and re-binding takes place.
    for (const char *name : {"z", "y", "b"}) mesh.addBone(name);
    std::string log = captureLog([&] { EXPECT_EQ(mesh.addMeshSurface("copy", source, 0), 0); });
    EXPECT_EQ(log, "Mesh::addMeshSurface(): bad bone 5\nMesh::addMeshSurface(): bad bone -1\n");
    EXPECT_EQ(bonesOf(mesh.surfaces[0].weights), std::vector<int16_t>({0, 2, 0, 0, 0, 0, 2, 2, 2, 2}));
    EXPECT_EQ(mesh.surfaces[0].weights[2].count, 9) << "the count itself is copied as it is";

    // Two meshes without bones match: nothing is re-bound or printed.
    Mesh boneless;
    Mesh unskinned;
    int u = addShape(unskinned, "u", 1, 0, {}, {});
    // Bone 7 exists on neither side, yet it must come through unchanged.
    unskinned.surfaces[u].weights.append(weightOf({7}));
    EXPECT_EQ(captureLog([&] { boneless.addMeshSurface("copy", unskinned, u); }), "");
    EXPECT_EQ(boneless.surfaces[0].weights[0].bones[0], 7);
}

// A destination with fewer weights than CVertices gets empty weights first, so
// the source weights stay on the source's (shifted) CVertices.
TEST(MeshMergeTest, MergePadsMissingWeightsBeforeTheSources) {
    Mesh source;
    addSkinned(source);
    Mesh mesh;
    // Only hand and arm, in the opposite order to the source: source bone 2 becomes 0, and source
    // bone 1 stays 1.
    mesh.addBone("hand");
    mesh.addBone("arm");
    int s = addShape(mesh, "d", 4, 0, {0, 1, 2}, {0, 1, 2});
    mesh.surfaces[s].weights.append(weightOf({1}));
    mesh.surfaces[s].weights.append(weightOf({0}));
    EXPECT_EQ(mesh.addMeshSurface(s, source, 0), s);
    const Vector<Mesh::Weight> &weights = mesh.surfaces[s].weights;
    // Two existing weights, two empty ones for positions 2 and 3, then the source's four starting
    // at 4, the first shifted CVertex.
    ASSERT_EQ(weights.size(), 8);
    EXPECT_EQ(mesh.surfaces[s].getNumCVertex(), 8);
    EXPECT_EQ(weights[0].bones[0], 1) << "existing weights are not re-bound";
    EXPECT_EQ(weights[2].count + weights[3].count, 0);
    EXPECT_EQ(weights[4].bones[0], 1);  // arm
    EXPECT_EQ(weights[5].bones[0], 0);  // hand
}

// Merging or copying within one mesh gives what a separate, identical mesh gives.
TEST(MeshMergeTest, AMeshMergedWithItselfActsLikeASeparateCopy) {
    Mesh original;
    addSkinned(original);
    addFan(original, "fan", 6);
    original.addTexCoord1(v2(1, 1), 1);
    original.addColor(vec4{{{1, 1, 1, 1}}}, 1);
    int shortWeights = addShape(original, "short weights", 4, 0, {0, 1, 2}, {0, 1, 2});
    original.surfaces[shortWeights].weights.append(weightOf({2}));
    while (original.surfaces.size() < original.surfaces.getCapacity()) original.addSurface("filler");
    struct Case {
        const char *what;
        std::function<int(Mesh &, const Mesh &)> call;
    };
    // Surface 0 is the skinned shape, 1 the fan and 2 the one with a single weight for four
    // positions. When a surface is merged into itself, the arrays being read are the ones that
    // grow, so sizes and offsets must come from before the growth.
    const Case cases[] = {
        {"copy form, storage grows", [](Mesh &m, const Mesh &src) { return m.addMeshSurface("dup", src, 1); }},
        {"merge into itself", [](Mesh &m, const Mesh &src) { return m.addMeshSurface(1, src, 1); }},
        {"merge into another surface", [](Mesh &m, const Mesh &src) { return m.addMeshSurface(0, src, 1, 0); }},
        {"merge into itself, padding its weights",
         [](Mesh &m, const Mesh &src) { return m.addMeshSurface(2, src, 2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // self is both source and destination. other starts out equal but reads from a third mesh
        // that the call does not change, which gives the expected result.
        Mesh self(original), other(original);
        const Mesh separate(original);
        int a = c.call(self, self);
        int b = c.call(other, separate);
        EXPECT_EQ(a, b);
        // Two refusals would also leave equal meshes, so the call must be shown to have succeeded.
        EXPECT_NE(a, -1);
        expectSameMesh(self, other);
    }
}

// Each refusal prints one line, returns -1 and changes nothing.
TEST(MeshMergeTest, RefusedMergesChangeNothing) {
    Mesh source;
    addTargets(source);
    // The destination below has five positions, and INT_MAX - 3 shifted by 5 would not fit in an
    // int.
    int big = addShape(source, "big", 1, 0, {INT_MAX - 3}, {0});
    struct Case {
        std::function<int(Mesh &)> call;
        const char *message;
    };
    // The destination has one surface with one target. Merging all three source targets therefore
    // fails and names 2, and choosing 1 fails because the source has that target but the
    // destination does not.
    const Case cases[] = {
        {[&](Mesh &m) { return m.addMeshSurface(2, source, 0); }, "Mesh::addMeshSurface(): bad surface 2\n"},
        {[&](Mesh &m) { return m.addMeshSurface(0, source, 5); }, "Mesh::addMeshSurface(): bad surface 5\n"},
        {[&](Mesh &m) { return m.addMeshSurface(0, source, 0, -2); }, "Mesh::addMeshSurface(): bad target -2\n"},
        {[&](Mesh &m) { return m.addMeshSurface(0, source, 0); }, "Mesh::addMeshSurface(): bad target 2\n"},
        {[&](Mesh &m) { return m.addMeshSurface(0, source, 0, 1); }, "Mesh::addMeshSurface(): bad target 1\n"},
        {[&](Mesh &m) { return m.addMeshSurface(0, source, big); }, "Mesh::addMeshSurface(): surface is too big\n"},
        {[&](Mesh &m) { return m.addMeshSurface("copy", source, -1); }, "Mesh::addMeshSurface(): bad surface -1\n"},
        {[&](Mesh &m) { return m.addMeshSurface("copy", source, 0, -3); }, "Mesh::addMeshSurface(): bad target -3\n"},
    };
    Mesh reference;
    addShape(reference, "d", 5, 0, {0, 1, 2}, {0, 1, 2});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Mesh mesh(reference);
        // Starts at a value other than -1, so the check below can only pass through the call's own
        // result.
        int result = 0;
        EXPECT_EQ(captureLog([&] { result = c.call(mesh); }), c.message);
        EXPECT_EQ(result, -1);
        expectSameMesh(mesh, reference);
    }
}

// On a surface whose lists differ in length, each list is shifted from its own old end.
TEST(MeshMergeTest, InconsistentIndexListsShiftOnlyTheAppendedEntries) {
    Mesh mesh;
    addShape(mesh, "d", 3, 0, {0, 1, 2, 2, 1, 0}, {0, 1, 2});
    Mesh source;
    addShape(source, "s", 3, 0, {0, 1, 2}, {0, 1, 2});
    EXPECT_EQ(mesh.addMeshSurface(0, source, 0), 0);
    // The appended entries begin at 6 here but at 3 in tindices. Shifting both lists from 6 would
    // leave the new tindices at 0, 1, 2.
    EXPECT_EQ(ints(mesh.surfaces[0].cindices), std::vector<int>({0, 1, 2, 2, 1, 0, 3, 4, 5}));
    EXPECT_EQ(ints(mesh.surfaces[0].tindices), std::vector<int>({0, 1, 2, 3, 4, 5}));
}

}  // namespace

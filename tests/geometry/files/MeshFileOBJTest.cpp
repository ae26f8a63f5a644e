// OBJ reading and writing: statements, face forms and index rules, groups
// and materials, UTF-16 text, hostile lines, every writer face form, and a
// cross-check of our files with assimp's reader.
#include <array>
#include <cstdio>

#include "geometry/files/MeshFileOBJ.h"
#include "tests/geometry/MeshFileTestSupport.h"

namespace MeshTest {
namespace {

using Orvanel::MeshFileOBJ;

// Puts OBJ text and hand-built meshes through the reader and writer and checks what comes out.
// Reading tests call load(), which writes the text to a scratch file, runs Mesh::load on it and
// returns the mesh. Results are mostly compared corner by corner through cornerPositions() and
// cornerNormals(), so they do not depend on how the loader numbers its vertices. Writing tests
// fill a Mesh, save it and then compare the bytes or load the file again.
class MeshObj : public testing::Test {
protected:
    ScratchDir dir;

    // Loads the text through the dispatch from a file of that name.
    Mesh load(const std::string &text, const char *file = "tri.obj") {
        writeFile(dir(file), text);
        Mesh mesh;
        // An ASSERT here would not compile, because it returns without a value from a function
        // that returns a Mesh. A failed load is recorded and the mesh still goes back, so callers
        // check the surface count before indexing.
        EXPECT_EQ(mesh.load(dir(file).c_str()), 1);
        return mesh;
    }
};

using Corners = std::vector<std::array<float, 3>>;

// The positions (or normals) of every corner, through the index lists.
Corners cornerPositions(const Mesh::Surface &s) {
    // Resolving the indices first means a loader may merge or reorder vertices freely, as long as
    // triangle and corner order stay the same.
    Corners out;
    for (int c : s.cindices) out.push_back({s.targets[0].vertices[c].x, s.targets[0].vertices[c].y, s.targets[0].vertices[c].z});
    return out;
}

Corners cornerNormals(const Mesh::Surface &s) {
    Corners out;
    // Normals follow tindices, not cindices: the two lists run in parallel, one entry per corner,
    // but point into different arrays.
    for (int t : s.tindices) out.push_back({s.targets[0].normals[t].x, s.targets[0].normals[t].y, s.targets[0].normals[t].z});
    return out;
}

// Positions 1 to 4 go counter-clockwise round a unit square and 5 is the tip that makes a
// pentagon. With five positions, index -5 means position 1 and -6 falls before the first.
const char *const OBJ_SQUARE = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\n";

std::string repeat(const std::string &piece, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += piece;
    return out;
}

// Faces and index forms: what triangles come out, in which corner order.
TEST_F(MeshObj, FacesAndIndexForms) {
    const Corners triangle = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // A fan keeps the first corner in all its triangles: 1 2 3 4 becomes 1 2 3 and 1 3 4.
    const Corners quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Rows with a bad face end in a good "f 1 2 3", which shows that the bad face is dropped and
    // reading goes on. In the long token row the final 3 lies beyond the cut, so the index reads
    // as 0 and the face goes; read whole, it would add a second triangle. The last row shows that
    // a keyword counts only in lower case and followed by a space, not a tab.
    struct Case {
        const char *what;
        std::string faces;
        Corners corners;
    } cases[] = {
        {"triangle", "f 1 2 3\n", triangle},
        {"negative indices", "f -5 -4 -3\n", triangle},
        {"quad fan", "f 1 2 3 4\n", quad},
        {"pentagon fan", "f 1 2 3 4 5\n", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0.5f, 2, 0}}},
        {"slashed forms and blanks", "f 1/1 2//1  3/1/1\t\r\nf 1/ 3/ 4/\n", quad},
        {"zero names one past the end", "f 0 1 2\nf 1 2 3\n", triangle},
        {"index too negative", "f -6 1 2\nf 1 2 3\n", triangle},
        {"index beyond int", "f 1 2 99999999999\nf -2147483648 1 2\nf 1 2 3\n", triangle},
        {"two corners add nothing", "f 1 2\nf 1 2 3\n", triangle},
        {"2000-byte token is cut to its zeros", "f 1 2 " + std::string(1997, '0') + "3\nf 1 2 3\n", triangle},
        {"case and blank after the keyword", "F 1 2 4\nf\t1 2 4\nv\t9 9 9\nf 1 2 3\n", triangle},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh mesh = load(OBJ_SQUARE + c.faces);
        // Stops this test before surfaces[0] is touched on an empty list.
        ASSERT_EQ(mesh.surfaces.size(), 1);
        EXPECT_EQ(cornerPositions(mesh.surfaces[0]), c.corners);
    }
}

// More than 1024 references on a line: the first 1024 make the fan.
TEST_F(MeshObj, LongFaceLineStopsAt1024Corners) {
    std::string text;
    // The x coordinate equals the zero-based position number, so a corner's x tells which
    // reference it came from.
    for (int i = 0; i < 1100; i++) text += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0\n";
    text += "f";
    for (int i = 1; i <= 1100; i++) text += " " + std::to_string(i);
    text += "\n";
    Mesh mesh = load(text);
    // A fan of 1024 corners has 1024 - 2 = 1022 triangles of three corners.
    EXPECT_EQ(mesh.surfaces[0].cindices.size(), 3 * 1022);
    // The last corner kept is reference 1024, which is zero-based position 1023.
    EXPECT_EQ(cornerPositions(mesh.surfaces[0]).back()[0], 1023.0f);
}

// Generated normals without vn; with vn lines an omitted normal index is the first normal.
TEST_F(MeshObj, NormalsAndTexcoords) {
    // With no vn lines the normal comes from the triangle itself, which runs counter-clockwise in
    // the xy plane and so faces +z.
    Mesh generated = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.75\nf 1/1 2/1 3/1\n");
    const Mesh::Surface &g = generated.surfaces[0];
    EXPECT_EQ(text(g.name), "tri.obj");
    EXPECT_EQ(cornerNormals(g), (Corners{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    // Without this check an empty tindices would skip the loop below and pass.
    ASSERT_EQ(g.tindices.size(), 3);
    for (int t : g.tindices) {
        EXPECT_EQ(g.texcoords_0[t].x, 0.25f);
        // The v coordinate is flipped on reading: 1 - 0.75 = 0.25.
        EXPECT_EQ(g.texcoords_0[t].y, 0.25f);
    }

    // The first face names no normal and gets vn 1, the second asks for vn 2. In the third, one
    // corner's index 7 is past the two vn lines, and all three corners fall back to the triangle's
    // own normal (0, 0, 1).
    Mesh given = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 1 0 0\nvn 0 1 0\nf 1/1 2/1 3/1\nf 1//2 2//2 3//2\nf 1 2 3//7\n");
    EXPECT_EQ(cornerNormals(given.surfaces[0]),
              (Corners{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    // The faces refer to vt 1, but with no vt line in the file no texcoords are made.
    EXPECT_EQ(given.surfaces[0].texcoords_0.size(), 0);
}

// A surface is named group-material, or by whichever of the two is known, or by the file. Surfaces
// come from runs of faces, so a group without faces leaves none, and a name given before any face
// replaces the previous one. Leading blanks of a name are dropped and trailing ones kept.
TEST_F(MeshObj, GroupsAndMaterials) {
    const std::string tri = "f 1 2 3\n";
    struct Case {
        const char *what;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"group with two materials", "g body\nusemtl skin\n" + tri + "usemtl cloth\n" + tri, {"body-skin", "body-cloth"}},
        {"material without group", "usemtl skin\n" + tri, {"skin"}},
        {"faces before any group keep the file name", tri + "g  legs and feet \n" + tri, {"tri.obj", "legs and feet "}},
        {"consecutive names rename one group", "g a\ng b\nusemtl m\n" + tri + "g empty\n", {"b-m"}},
        {"remembered group name carries on", "g arm\n" + tri + "g\t\nusemtl x\n" + tri + "usemtl y\n" + tri, {"arm", "arm-x", "arm-y"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh mesh = load(OBJ_SQUARE + c.text);
        std::vector<std::string> names;
        for (const Mesh::Surface &s : mesh.surfaces) names.push_back(text(s.name));
        EXPECT_EQ(names, c.names);
    }
}

// Faces that miss every position still make a surface, with nothing in it.
TEST_F(MeshObj, FacesWithoutPositionsStillLoad) {
    // The second face has one valid corner, position 1, yet the vertex list stays empty: a
    // position is not stored for a dropped face.
    Mesh mesh = load("v 0 0 0\nf 4 5 6\nf 1 7 8\n");
    ASSERT_EQ(mesh.surfaces.size(), 1);
    EXPECT_EQ(mesh.surfaces[0].targets[0].vertices.size(), 0);
    EXPECT_EQ(mesh.surfaces[0].cindices.size(), 0);
}

// UTF-16 in either byte order reads like its UTF-8 form, names included;
// CR LF endings and an odd last byte change nothing.
TEST_F(MeshObj, Utf16Text) {
    // The name mixes two-byte and three-byte UTF-8 characters, so the conversion is checked beyond
    // ASCII.
    const std::u16string source = u"g \u00e9t\u00e9\u4e2d\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n";
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : source) {
            const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            // Building from a list of chars keeps zero bytes; 'g' is 00 67 in big-endian order,
            // and a C string would end at the 00.
            bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        // Half a UTF-16 unit: the first byte a further line feed would have in that byte order.
        bytes += bigEndian ? '\0' : '\x0A';
        Mesh mesh = load(bytes, "wide.obj");
        ASSERT_EQ(mesh.surfaces.size(), 1);
        EXPECT_EQ(text(mesh.surfaces[0].name), "\xC3\xA9t\xC3\xA9\xE4\xB8\xAD");
        EXPECT_EQ(cornerPositions(mesh.surfaces[0]), (Corners{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    }
}

TEST_F(MeshObj, MissingFile) {
    Mesh mesh;
    // The reader is called directly, so the log holds just its own message and can be compared
    // whole.
    MeshFileOBJ reader;
    const std::string name = dir("none.obj");
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(reader.load(mesh, name.c_str()), 0); }),
              "MeshFileOBJ::load(): can't open \"" + name + "\" file\n");
    // Nothing creates the directory "no", so the file cannot be opened for writing.
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(reader.save(mesh, dir("no/dir.obj").c_str()), 0); }),
              "MeshFileOBJ::save(): can't create \"" + dir("no/dir.obj") + "\" file\n");
}

// Every face form, the bases across surfaces (an empty surface in between
// moves none), normals from tangents, and vt written as (u, 1 - v).
TEST_F(MeshObj, WriterFaceFormsAndBases) {
    Mesh mesh;
    int full = mesh.addSurface("full");
    for (int i = 0; i < 3; i++) mesh.addVertex(v3(static_cast<float>(i), 0, 0), full);
    mesh.addNormal(v3(0, 0, 1), full);
    mesh.addTexCoord0(v2(0.25f, 0.25f), full);
    // All three corners share normal 0 and texcoord 0, giving the v/vt/vn form 1/1/1 to 3/1/1.
    for (int i = 0; i < 3; i++) mesh.addCIndex(i, full), mesh.addTIndex(0, full);
    mesh.addSurface("empty");
    int normal = mesh.addSurface("normal");
    for (int i = 0; i < 4; i++) mesh.addVertex(v3(0, static_cast<float>(i), 0), normal);
    mesh.addTangent(q4(0, 0, 0, 1), normal);
    // A quarter turn about x, which takes the normal from +z to -y. The identity above leaves it
    // at +z.
    mesh.addTangent(q4(0.70710678f, 0, 0, 0.70710678f), normal);
    // Bases are now 3 positions and 1 normal, so corner 0 with normal 0 is written as 4//2 and
    // corner 1 with normal 1 as 5//3.
    for (int i : {0, 1, 2, 0, 2, 3}) mesh.addCIndex(i, normal), mesh.addTIndex(i % 2, normal);
    int texcoord = mesh.addSurface("texcoord");
    mesh.addVertex(v3(1, 1, 1), texcoord);
    mesh.addTexCoord0(v2(0, 1), texcoord);
    // Seven positions and one vt came before, hence 8/2. The v of 1 is written as 1 - 1 = 0.
    for (int i = 0; i < 3; i++) mesh.addCIndex(0, texcoord), mesh.addTIndex(0, texcoord);
    int plain = mesh.addSurface("plain");
    mesh.addVertex(v3(2, 2, 2), plain);
    mesh.addNormal(v3(1, 0, 0), plain);
    for (int i = 0; i < 3; i++) mesh.addCIndex(0, plain);
    mesh.addTIndex(0, plain);  // one per corner is missing: plain faces
    int unindexed = mesh.addSurface("unindexed");
    // Without indices its position is written but no f line follows.
    mesh.addVertex(v3(3, 3, 3), unindexed);

    const std::string name = dir("out.obj");
    ASSERT_EQ(mesh.save(name.c_str()), 1);
    const std::string expected =
        "# Orvanel OBJ export\n"
        "g full\nv 0.000000 0.000000 0.000000\nv 1.000000 0.000000 0.000000\nv 2.000000 0.000000 0.000000\n"
        "vn 0.000000 0.000000 1.000000\nvt 0.250000 0.750000\nf 1/1/1 2/1/1 3/1/1\n"
        "g normal\nv 0.000000 0.000000 0.000000\nv 0.000000 1.000000 0.000000\nv 0.000000 2.000000 0.000000\n"
        "v 0.000000 3.000000 0.000000\nvn 0.000000 0.000000 1.000000\nvn 0.000000 -1.000000 0.000000\n"
        "f 4//2 5//3 6//2\nf 4//2 6//2 7//3\n"
        "g texcoord\nv 1.000000 1.000000 1.000000\nvt 0.000000 0.000000\nf 8/2 8/2 8/2\n"
        "g plain\nv 2.000000 2.000000 2.000000\nvn 1.000000 0.000000 0.000000\nf 9 9 9\n"
        "g unindexed\nv 3.000000 3.000000 3.000000\n";
    EXPECT_EQ(readFile(name), expected);
}

// Reads back what it writes: the welded cube keeps its triangles and corners.
TEST_F(MeshObj, WrittenFileReadsBack) {
    Mesh mesh;
    addCornerCube(mesh, "cube");
    addFan(mesh, "fan", 6, 3.0f);
    // Must come before save(), since faces are written from the index lists.
    ASSERT_EQ(mesh.createIndices(-1), 1);
    const std::string name = dir("cube.obj");
    ASSERT_EQ(mesh.save(name.c_str()), 1);
    Mesh loaded;
    ASSERT_EQ(loaded.load(name.c_str()), 1);
    ASSERT_EQ(loaded.surfaces.size(), 2);
    for (int s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(text(loaded.surfaces[s].name), text(mesh.surfaces[s].name));
        // The comparison is exact, so the coordinates have to survive being written with six
        // decimals.
        EXPECT_EQ(cornerPositions(loaded.surfaces[s]), cornerPositions(mesh.surfaces[s]));
        EXPECT_EQ(cornerNormals(loaded.surfaces[s]), cornerNormals(mesh.surfaces[s]));
    }
}

// assimp's OBJ reader, run on our files and on triangle-only texts, counts
// as many faces as we read triangles.
TEST_F(MeshObj, AssimpCountsTheSameFaces) {
    if (!haveAssimp()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    Mesh mesh;
    addCornerCube(mesh, "cube");
    addCornerCube(mesh, "bare", false, false);
    addFan(mesh, "fan", 7, 2.0f);
    ASSERT_EQ(mesh.createIndices(-1), 1);
    const std::string written = dir("ours.obj");
    ASSERT_EQ(mesh.save(written.c_str()), 1);
    std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\n";
    // Five triangles and no larger polygon: a quad is one face in the file but two triangles in
    // our mesh, and the counts would differ.
    text += "g a\nf 1/1/1 2/1/1 3/1/1\nf -4//1 -2//1 -1//1\ng b\nusemtl m\nf 1/1 2/1 4/1\nf 2 3 4\nf 1 3 4\n";
    const std::string hand = dir("hand.obj");
    writeFile(hand, text);
    for (const std::string &name : {written, hand}) {
        SCOPED_TRACE(name);
        Mesh loaded;
        ASSERT_EQ(loaded.load(name.c_str()), 1);
        int triangles = 0;
        for (const Mesh::Surface &s : loaded.surfaces) triangles += s.cindices.size() / 3;
        // Keeps two empty results from counting as agreement.
        EXPECT_GT(triangles, 0);
        EXPECT_EQ(assimpFaces(name), triangles);
    }
}

}  // namespace
}  // namespace MeshTest

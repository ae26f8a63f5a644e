// PLY reading: the header, vertex and face lines, fans, the failures of each
// part, hostile counts and indices, and a cross-check with assimp.
#include <cstdio>

#include "geometry/files/MeshFilePLY.h"
#include "tests/geometry/MeshFileTestSupport.h"

namespace MeshTest {
namespace {

// Builds small ASCII PLY files from header() plus vertex and face lines, loads them through
// Mesh::load and checks either the resulting surface or the error message. load() writes the text
// to shape.ply, returns the loader's result and can hand back what was logged. The file stays in
// the scratch directory, and the assimp test relies on that to read the same bytes afterwards.
class MeshPly : public testing::Test {
protected:
    ScratchDir dir;

    int load(Mesh &mesh, const std::string &text, std::string *log = nullptr) {
        writeFile(dir("shape.ply"), text);
        // Neither success (1) nor failure (0), so a result that was never assigned cannot pass for
        // either.
        int result = -1;
        const std::string printed = captureLog([&] { result = mesh.load(dir("shape.ply").c_str()); });
        if (log) *log = printed;
        return result;
    }
};

// The counts are strings, so a test can spell values such as -4 or 2000000000 straight into the
// header.
std::string header(const std::string &format, const std::string &v, const std::string &f, const char *eol = "\n") {
    std::string h;
    // The plain literals are wrapped because a braced list in a range-for needs elements of one
    // type, and the joined lines are std::string.
    for (std::string l : {std::string("ply"), "format " + format + " 1.0", std::string("comment made here"),
                          "element vertex " + v, std::string("property float x"), std::string("property float y"),
                          std::string("property float z"), "element face " + f,
                          std::string("property list uchar int vertex_indices"), std::string("end_header")})
        h += l + eol;
    return h;
}

// The first vertex line has six numbers more than the three declared properties. The reader has to
// skip to the line end, or they would be taken for the next vertices.
const char *const PLY_SQUARE = "0 0 0 0 0 1 255 0 0\n1 0 0\n1 1 0\n0 1 0\n";

// A face line that runs short is filled with index 0, so "3 0 1" gives 0 1 0. The face count in
// the header decides how many lines are read: the surplus "3 9 9 9" would fail on its indices if
// it were looked at.
TEST_F(MeshPly, TrianglesFansAndExtras) {
    struct Case {
        const char *what;
        std::string text;
        std::vector<int> indices;
    } cases[] = {
        {"triangle", header("ascii", "4", "1") + PLY_SQUARE + "3 0 1 2\n", {0, 1, 2}},
        {"quad fan", header("ascii", "4", "1") + PLY_SQUARE + "4 0 1 2 3\n", {0, 1, 2, 0, 2, 3}},
        {"missing index", header("ascii", "4", "1") + PLY_SQUARE + "3 0 1\n", {0, 1, 0}},
        {"extra faces unread", header("ascii", "4", "1") + PLY_SQUARE + "3 0 1 2\n3 9 9 9\n", {0, 1, 2}},
        {"crlf", header("ascii", "4", "2", "\r\n") + "0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n3 0 1 2\r\n3 0 2 3\r\n",
         {0, 1, 2, 0, 2, 3}},
    };
    for (Case &c : cases) {
        Mesh mesh;
        ASSERT_EQ(load(mesh, c.text), 1) << c.what;
        ASSERT_EQ(mesh.surfaces.size(), 1);
        const Mesh::Surface &s = mesh.surfaces[0];
        EXPECT_EQ(text(s.name), "shape.ply");
        // All four vertices are kept, even where the faces use three of them.
        EXPECT_EQ(s.targets[0].vertices.size(), 4) << c.what;
        EXPECT_EQ(ints(s.cindices), c.indices) << c.what;
        // Here both index lists are the same, as normals are held per vertex.
        EXPECT_EQ(ints(s.tindices), c.indices) << c.what;
        EXPECT_EQ(s.targets[0].tangents.size(), s.targets[0].normals.size()) << c.what;
        EXPECT_GT(s.targets[0].normals.size(), 0) << c.what;
        EXPECT_TRUE(s.bound_box.isValid()) << c.what;
    }
}

// The message tells which part gave up: header, vertices or faces. A header without its final line
// end fails as header, while the same header with it fails as vertices. A binary file gets past
// the header and fails at the vertices. Counts in the billions must fail on the few lines present.
TEST_F(MeshPly, FailuresAndHostileFiles) {
    const std::string parse = "can't parse \"", vertices = "can't parse vertices from \"",
                      faces = "can't parse faces from \"";
    struct Case {
        const char *what;
        std::string text;
        std::string message;
    } cases[] = {
        {"zero vertices", header("ascii", "0", "1") + "3 0 1 2\n", parse},
        {"negative vertices", header("ascii", "-4", "1") + PLY_SQUARE + "3 0 1 2\n", parse},
        {"negative faces", header("ascii", "4", "-1") + PLY_SQUARE + "3 0 1 2\n", parse},
        {"no format", "ply\nelement vertex 3\nelement face 1\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", parse},
        {"header cut", "ply\nformat ascii 1.0\n", parse},
        {"nothing after header", header("ascii", "4", "1").substr(0, header("ascii", "4", "1").size() - 1), parse},
        {"only a line end after header", header("ascii", "4", "1"), vertices},
        {"binary", header("binary_little_endian", "4", "1") + PLY_SQUARE + "3 0 1 2\n", vertices},
        {"ends after vertices", header("ascii", "4", "1") + PLY_SQUARE, vertices},
        {"short vertex line", header("ascii", "4", "1") + "0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n", vertices},
        {"billions of vertices", header("ascii", "2000000000", "1") + PLY_SQUARE + "3 0 1 2\n", vertices},
        {"two corners", header("ascii", "4", "1") + PLY_SQUARE + "2 0 1\n", faces},
        {"too few faces", header("ascii", "4", "3") + PLY_SQUARE + "3 0 1 2\n", faces},
        {"billions of corners", header("ascii", "4", "1") + PLY_SQUARE + "2000000000 0 1 2\n", faces},
        {"index past vertices", header("ascii", "4", "1") + PLY_SQUARE + "3 0 1 4\n", faces},
        {"negative index", header("ascii", "4", "1") + PLY_SQUARE + "3 0 -1 2\n", faces},
        {"billions of faces", header("ascii", "4", "2000000000") + PLY_SQUARE + "3 0 1 2\n", faces},
    };
    for (Case &c : cases) {
        Mesh mesh;
        std::string log;
        EXPECT_EQ(load(mesh, c.text, &log), 0) << c.what;
        // The dispatch's own "unknown format" line follows the reader's.
        EXPECT_EQ(log.rfind("MeshFilePLY::load(): " + c.message + dir("shape.ply") + "\" file\n", 0), 0u) << c.what << ": " << log;
        // A failed load must not leave a half-built surface behind.
        EXPECT_EQ(mesh.surfaces.size(), 0) << c.what;
    }
}

TEST_F(MeshPly, LongTokensAreCut) {
    Mesh mesh;
    const std::string zeros(5000, '0');
    // Read whole, the token would be index 1. Cut, nothing but zeros remain and it reads as 0.
    ASSERT_EQ(load(mesh, header("ascii", "4", "1") + PLY_SQUARE + "3 " + zeros + "1 1 2\n"), 1);
    EXPECT_EQ(mesh.surfaces[0].cindices[0], 0);
}

// assimp's command line reader counts the same vertices and faces.
TEST_F(MeshPly, AssimpAgreesOnCounts) {
    if (system("command -v assimp >/dev/null 2>&1") != 0) GTEST_SKIP() << "assimp not installed";
    std::string text = header("ascii", "4", "2", "\r\n");
    // Inserted before "element face", the two properties belong to the vertex element, so each
    // vertex line below carries two extra columns.
    text.insert(text.find("element face"), "property float u\r\nproperty float v\r\n");
    text += "0 0 0 7 8\r\n1 0 0 7 8\r\n1 1 0 7 8\r\n0 1 0 7 8\r\n"
                             "3 0 1 2\r\n3 0 2 3\r\n";
    Mesh mesh;
    // Has to run before assimp, because load() is what writes shape.ply.
    ASSERT_EQ(load(mesh, text), 1);
    const std::string out = dir("info.txt");
    ASSERT_EQ(system(("assimp info '" + dir("shape.ply") + "' > '" + out + "' 2>&1").c_str()), 0);
    const std::string info = readFile(out);
    // Starting at -1 makes a failed sscanf show up as a mismatch.
    int vertices = -1, faces = -1;
    const size_t v = info.find("Vertices:"), f = info.find("Faces:");
    // Adding npos to the text pointer below would point far outside the string, so a missing label
    // ends the test here.
    ASSERT_NE(v, std::string::npos) << info;
    ASSERT_NE(f, std::string::npos) << info;
    sscanf(info.c_str() + v, "Vertices: %d", &vertices);
    sscanf(info.c_str() + f, "Faces: %d", &faces);
    // The file holds triangles only, so its face count equals our triangle count.
    EXPECT_EQ(faces, mesh.surfaces[0].cindices.size() / 3);
    EXPECT_EQ(vertices, mesh.surfaces[0].targets[0].vertices.size());
}

}  // namespace
}  // namespace MeshTest

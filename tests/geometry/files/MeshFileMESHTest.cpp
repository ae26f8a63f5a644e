// Legacy mesh files: the three versions, names, quantised normals, index
// widths, dropped surfaces, unknown magics and hostile counts.
#include "geometry/files/MeshFileMESH.h"
#include "tests/geometry/files/MeshFileLegacyTestSupport.h"

namespace MeshTest {
namespace {

using Orvanel::MeshFileMESH;

// Each test assembles a file image in a byte buffer, writes it to the scratch directory and reads
// it back into a mesh. The expected values are worked out from the numbers the builders put in, so
// a change to a builder's layout or formula has to be matched in the tests that use it. Loads
// yield 1 on success and 0 on refusal, and a refused file must leave the mesh without surfaces.
class MeshLegacy : public testing::Test {
protected:
    ScratchDir dir;

    // Rewrites the same m.mesh on every call, so a test can loop over images. The result starts at
    // -1, which neither outcome uses, and the printed text is copied out only when a log is
    // passed.
    int load(Mesh &mesh, const Bytes &bytes, std::string *log = nullptr) {
        writeFile(dir("m.mesh"), bytes.bytes);
        int result = -1;
        const std::string printed = captureLog([&] { result = mesh.load(dir("m.mesh").c_str()); });
        if (log) *log = printed;
        return result;
    }
};

// One mi01/mi04 surface of one triangle with distinct corners.
void triangleSurface(Bytes &b, const std::string &name, bool second) {
    // After the name come the vertex count, the interleaved vertices, then the triangle count and
    // its indices. Corner i sits at (i, i*i, 1), so corner 2 is (2, 4, 1) and a mixed-up order
    // shows.
    name128(b, name).i32(3);
    for (int i = 0; i < 3; i++) {
        b.vec3(float(i), float(i * i), 1).vec3(0, 0, 1).f32(0.25f * i).f32(0.5f);
        if (second) b.f32(0.1f * i).f32(0.75f);
    }
    // The count and three indices take 16 bytes, the length ShortFileReadsZeros cuts off.
    b.i32(1).i32(0).i32(1).i32(2);
}

TEST_F(MeshLegacy, Mi01AndMi04DropEmptySurfacesAndKeepTexcoords) {
    for (bool second : {false, true}) {
        Bytes b;
        b.magic(second ? "mi04" : "mi01").i32(2);
        // Zero vertices and zero triangles: this surface must vanish, leaving "tri" at index 0.
        name128(b, "empty").i32(0).i32(0);
        triangleSurface(b, "tri", second);
        Mesh mesh;
        ASSERT_EQ(load(mesh, b), 1) << second;
        ASSERT_EQ(mesh.surfaces.size(), 1);
        const Mesh::Surface &s = mesh.surfaces[0];
        EXPECT_EQ(text(s.name), "tri");
        ASSERT_EQ(s.targets[0].vertices.size(), 3);
        EXPECT_EQ(s.targets[0].vertices[2].y, 4.0f);
        EXPECT_EQ(ints(s.cindices), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(s.texcoords_0.size(), 3);
        EXPECT_EQ(s.texcoords_1.size(), second ? 3 : 0);
        if (second) EXPECT_EQ(s.texcoords_1[1].y, 0.75f);
        EXPECT_TRUE(s.bound_box.isValid());
    }
}

TEST_F(MeshLegacy, Name128WithoutNulKeeps127Bytes) {
    Bytes b;
    b.magic("mi01").i32(1);
    // All 128 bytes are filled, so the field holds no terminator and the last character is lost.
    triangleSurface(b, std::string(128, 'n'), false);
    Mesh mesh;
    ASSERT_EQ(load(mesh, b), 1);
    EXPECT_EQ(text(mesh.surfaces[0].name), std::string(127, 'n'));
}

// mi08: length names, dropped bounds, quantised normals, separate texcoord
// lists and indices whose width follows the vertex count.
Bytes mi08(int vertices, int normal[3]) {
    Bytes b;
    b.magic("mi08").invalidBounds().i32(1);
    lengthString(b, "body").invalidBounds();
    b.i32(vertices);
    for (int i = 0; i < vertices; i++) {
        // The position encodes the index: vertex 65534 lies at (534, 65, 0), which lets the test
        // tell which vertex an index reached.
        b.vec3(float(i % 1000), float(i / 1000), 0);
        for (int k = 0; k < 3; k++) u16(b, normal[k]);
    }
    // Two empty texcoord lists, then one triangle.
    b.i32(0).i32(0).i32(1);
    // The vertex count decides, not the largest index: 65536 vertices use 32-bit indices although
    // 65535 would still fit in 16 bits.
    const bool narrow = vertices < 65536;
    for (int i : {0, 1, vertices - 1}) narrow ? u16(b, i) : b.i32(i);
    return b;
}

TEST_F(MeshLegacy, Mi08NormalsAndIndexWidths) {
    struct Case {
        int vertices;
        int normal[3];
        float expected[3];
    } cases[] = {
        {3, {0, 0, 0}, {-0.57735f, -0.57735f, -0.57735f}},
        {3, {32767, 32767, 65535}, {0, 0, 1}},
        {65535, {65535, 32767, 32767}, {1, 0, 0}},
        {65536, {32767, 65535, 32767}, {0, 1, 0}},
    };
    for (Case &c : cases) {
        Mesh mesh;
        ASSERT_EQ(load(mesh, mi08(c.vertices, c.normal)), 1) << c.vertices;
        ASSERT_EQ(mesh.surfaces.size(), 1);
        const Mesh::Surface &s = mesh.surfaces[0];
        EXPECT_EQ(text(s.name), "body");
        ASSERT_EQ(s.cindices.size(), 3);
        EXPECT_EQ(s.targets[0].vertices[s.cindices[2]].x, float((c.vertices - 1) % 1000)) << c.vertices;
        EXPECT_EQ(s.targets[0].vertices[s.cindices[2]].y, float((c.vertices - 1) / 1000)) << c.vertices;
        const vec3 n = s.targets[0].normals[s.tindices[0]];
        for (int k = 0; k < 3; k++) EXPECT_NEAR(n[k], c.expected[k], 1e-4) << c.vertices << " " << k;
    }
}

TEST_F(MeshLegacy, UnknownMagicsAndHostileCounts) {
    struct Case {
        const char *what;
        Bytes bytes;
        std::string message;
    };
    // Must name the file that load() writes, since the expected messages quote it.
    const std::string path = dir("m.mesh");
    Bytes cut;
    cut.magic("mi01").i32(1);
    // Three vertices are announced but no vertex data follows, so the count exceeds what the file
    // can hold.
    name128(cut, "a").i32(3);
    Case cases[] = {
        {"mi02", Bytes().magic("mi02"), "unknown magic 0x3230696d in \"" + path + "\" file\n"},
        {"empty", Bytes(), "unknown magic 0x0000 in \"" + path + "\" file\n"},
        {"negative surfaces", Bytes().magic("mi01").i32(-1), "bad data in \"" + path + "\" file\n"},
        {"huge surfaces", Bytes().magic("mi04").i32(0x7FFFFFF0), "bad data in \"" + path + "\" file\n"},
        {"huge vertices", Bytes(cut).raw("", 0), "bad data in \"" + path + "\" file\n"},
        {"huge triangles", [] {
             Bytes b;
             b.magic("mi01").i32(1);
             // Three indices per triangle make 0x90000000, beyond a signed 32-bit integer.
             name128(b, "a").i32(0).i32(0x30000000);
             return b;
         }(), "bad data in \"" + path + "\" file\n"},
        {"mi08 texcoords", [] {
             Bytes b;
             b.magic("mi08").invalidBounds().i32(1);
             lengthString(b, "a").invalidBounds().i32(0).i32(-5);
             return b;
         }(), "bad data in \"" + path + "\" file\n"},
    };
    for (Case &c : cases) {
        Mesh mesh;
        std::string log;
        EXPECT_EQ(load(mesh, c.bytes, &log), 0) << c.what;
        EXPECT_NE(log.find("MeshFileMESH::load(): " + c.message), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(mesh.surfaces.size(), 0) << c.what;
    }
}

// A file cut before its triangle count reads the count as 0 and loads.
TEST_F(MeshLegacy, ShortFileReadsZeros) {
    Bytes b;
    b.magic("mi01").i32(1);
    triangleSurface(b, "cut", false);
    b.bytes.resize(b.bytes.size() - 16);
    Mesh mesh;
    ASSERT_EQ(load(mesh, b), 1);
    ASSERT_EQ(mesh.surfaces.size(), 1);
    // Vertices alone keep a surface, unlike the wholly empty one dropped earlier.
    EXPECT_EQ(mesh.surfaces[0].targets[0].vertices.size(), 3);
}

TEST_F(MeshLegacy, UnreadableMi08NameThrowsAndClosesTheFile) {
    Bytes b;
    // The name claims 4096 bytes while only 203 follow. This ends in an exception, not in a 0
    // result.
    b.magic("mi08").invalidBounds().i32(1).i32(0x1000).raw("abc", 3);
    b.raw(std::string(200, 'x').data(), 200);
    writeFile(dir("m.mesh"), b.bytes);
    Mesh mesh;
    MeshFileMESH reader;
    EXPECT_ANY_THROW(reader.load(mesh, dir("m.mesh").c_str()));
    EXPECT_EQ(mesh.surfaces.size(), 0);
}

}  // namespace
}  // namespace MeshTest

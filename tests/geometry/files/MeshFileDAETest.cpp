// COLLADA documents: primitives and their inputs, the scene's node tree and
// instances, the axes and units, and the surfaces built from them.
#include <cmath>

#include "tests/geometry/files/MeshFileDAETestSupport.h"

namespace MeshTest {
namespace {

using namespace Dae;

// The corners run counterclockwise as seen from +z, so a fan over them gives triangles 0 1 2 and 0
// 2 3 with normals along +z. Several expected values below depend on this order.
const std::vector<float> QUAD = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// Builds a document body with one geometry "g" over QUAD and one node "n" that instances it. The
// extra text goes into the geometry, where tests put further sources. The node body goes in front
// of the instance, which is where transforms belong.
std::string quadScene(const std::string &primitives, const std::string &extra = "", const std::string &nodeBody = "") {
    return library("library_geometries", geometry("g", QUAD, primitives, extra)) +
           scene(node("n", nodeBody + instanceGeometry("g")));
}

// Triangles, polylists and polygons: the corners they make, by position.
TEST_F(DaeTest, PrimitiveForms) {
    // The quad 0 1 2 3 split as a fan from its first corner: 0 1 2, then 0 2 3. Cases that
    // describe the same quad in another form must arrive at exactly these six corners.
    const std::vector<vec3> two = {v3(0, 0, 0), v3(1, 0, 0), v3(1, 1, 0), v3(0, 0, 0), v3(1, 1, 0), v3(0, 1, 0)};
    const std::string vcountQuad = "<vcount>4</vcount>";
    // In the "4 and 3 and 2" case the vcount text is 4 2 3, so the p list splits into 0 1 2 3,
    // then 0 1, then 1 2 3. The two-corner polygon makes no triangle, but its two indices must
    // still be consumed, or the last triangle would start at the wrong place. The result is 6 + 0
    // + 3 = 9 corners. In the index cases, valid positions are 0 to 3, so 4 and -1 each cost their
    // own triangle and leave the neighbour whole.
    struct Case {
        const char *what;
        std::string primitive;
        std::vector<vec3> corners;
    } cases[] = {
        {"triangles", triangles("g", 2, {0, 1, 2, 0, 2, 3}), two},
        {"polylist quad", "<polylist count=\"1\">" + input("VERTEX", "g-vtx", 0) + vcountQuad + "<p>0 1 2 3</p></polylist>", two},
        {"polylist 4 and 3 and 2", "<polylist count=\"3\">" + input("VERTEX", "g-vtx", 0) +
                                       "<vcount>4 2 3</vcount><p>0 1 2 3 0 1 1 2 3</p></polylist>",
         {v3(0, 0, 0), v3(1, 0, 0), v3(1, 1, 0), v3(0, 0, 0), v3(1, 1, 0), v3(0, 1, 0), v3(1, 0, 0), v3(1, 1, 0), v3(0, 1, 0)}},
        {"polygons with commas", "<polygons count=\"1\">" + input("VERTEX", "g-vtx", 0) + "<p>0,1,2,3</p></polygons>", two},
        {"polygons with blanks", "<polygons count=\"1\">" + input("VERTEX", "g-vtx", 0) + "<p>0 1\n2  3 </p></polygons>", two},
        {"two p of polygons", "<polygons count=\"2\">" + input("VERTEX", "g-vtx", 0) + "<p>0 1 2</p><p>0 2 3</p></polygons>", two},
        {"index beyond the array drops its triangle", triangles("g", 2, {0, 1, 4, 0, 2, 3}), {v3(0, 0, 0), v3(1, 1, 0), v3(0, 1, 0)}},
        {"negative index drops its triangle", triangles("g", 2, {0, 1, 2, 0, -1, 3}), {v3(0, 0, 0), v3(1, 0, 0), v3(1, 1, 0)}},
    };
    // Each case is loaded into the same fixture, so the checks see only the surfaces of the latest
    // document.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load(document(quadScene(c.primitive))), 1);
        ASSERT_EQ(mesh.surfaces.size(), 1);
        const std::vector<vec3> got = cornerVertices(mesh.surfaces[0]);
        // This has to be an ASSERT: the loop below indexes the expected corners by the size of the
        // result.
        ASSERT_EQ(got.size(), c.corners.size());
        for (size_t i = 0; i < got.size(); i++) EXPECT_TRUE(near3(got[i], c.corners[i].x * 1, c.corners[i].y, c.corners[i].z)) << i;
    }
}

// Offsets, direct sources, texture coordinate slots, strides and colors,
// seen in the reader's primitive records.
TEST_F(DaeTest, PrimitiveInputs) {
    // The arrays have different lengths on purpose: two normals and two entries in g-uv0, but one
    // entry in g-uv1, g-uv2 and g-col. A shared index of 1 is therefore valid for some roles and
    // out of range for others.
    const std::string sources = floatSource("g-nrm", {0, 0, 1, 0, 0, -1}, 3) +
                                floatSource("g-uv0", {0.25f, 0.75f, 1, 1}, 2, {"S", "T"}) +
                                floatSource("g-uv1", {0.5f, 0.5f}, 2, {"S", "T"}) +
                                floatSource("g-uv2", {9, 9}, 2, {"S", "T"}) +
                                floatSource("g-col", {1.5f, 0.5f, -0.2f}, 3, {"R", "G", "B"});
    // Five inputs use only the offsets 1 and 2, and the vertex input uses 0. The tuple width
    // follows the largest offset, not the number of inputs, so it is 3 indices: 2 triangles x 3
    // corners x 3 = 18.
    const std::string inputs = input("NORMAL", "g-nrm", 1) + input("TEXCOORD", "g-uv0", 2) + input("TEXCOORD", "g-uv1", 2) +
                               input("TEXCOORD", "g-uv2", 2) + input("COLOR", "g-col", 2);
    // Tuples (vertex, normal, shared): count 2 reads 18 indices.
    ASSERT_EQ(load(document(quadScene(triangles("g", 2, {0, 1, 0, 1, 1, 1, 2, 1, 0, 0, 0, 0, 2, 0, 0, 3, 0, 0}, inputs), sources))), 1);
    ASSERT_EQ(reader->geometries.size(), 1);
    // The reference points into the reader's own records, so it must not be used after another
    // load.
    const MeshFileDAE::Primitive &p = reader->geometries[0].primitives[0];
    EXPECT_EQ(p.positions.size(), 4);
    EXPECT_EQ(p.normals.size(), 2);
    // Three TEXCOORD inputs are given, but a corner has only two texture coordinate slots. The
    // sizes 2 and 1 show g-uv0 in the first slot and a one-entry array in the second.
    EXPECT_EQ(p.texcoords0.size(), 2);
    EXPECT_EQ(p.texcoords1.size(), 1);
    ASSERT_EQ(p.colors.size(), 1);
    EXPECT_EQ(p.colors[0].w, 0.0f);  // stride 3: alpha 0
    // The first triangle names texcoord1 and color entry 1, beyond their
    // one-entry arrays: dropped. The second: vertex 0, 2, 3 and entry 0 of the rest.
    ASSERT_EQ(p.corners.size(), 3);
    // Corner 1 of the surviving triangle comes from the tuple (2, 0, 0): vertex 2, normal 0 and
    // entry 0 for each role at offset 2.
    EXPECT_EQ(p.corners[1].position, 2);
    EXPECT_EQ(p.corners[1].normal, 0);
    EXPECT_EQ(p.corners[1].texcoord0, 0);
    EXPECT_EQ(p.corners[1].texcoord1, 0);
    EXPECT_EQ(p.corners[1].color, 0);
    // A role without an input is marked -1, which is different from index 0, a real entry.
    EXPECT_EQ(p.corners[1].tangent, -1);
    ASSERT_EQ(mesh.surfaces.size(), 1);
    const Mesh::Surface &s = mesh.surfaces[0];
    EXPECT_EQ(s.cindices.size(), 3);
    ASSERT_GT(s.texcoords_0.size(), 0);
    // Entry 0 of g-uv0 is (0.25, 0.75). The surface holds (0.25, 0.25) because v is flipped: 1 -
    // 0.75 = 0.25.
    EXPECT_EQ(s.texcoords_0[s.tindices[0]].x, 0.25f);
    EXPECT_EQ(s.texcoords_0[s.tindices[0]].y, 0.25f);
    ASSERT_GT(s.colors.size(), 0);
    // Colors have no index list of their own here; they are reached through tindices like the
    // texture coordinates. The floats are clamped to 0..1 and cut rather than rounded: 1.5 gives
    // 255, 0.5 x 255 = 127.5 gives 127, and -0.2 gives 0.
    const Mesh::Color color = s.colors[s.tindices[0]];
    EXPECT_EQ(color.r, 255);
    EXPECT_EQ(color.g, 127);
    EXPECT_EQ(color.b, 0);
    EXPECT_EQ(color.a, 0);
}

// Source strides and offsets: fewer components than the array's width are
// 0, more are cut; stride 0 and a negative offset read nothing.
TEST_F(DaeTest, SourceStrides) {
    // The six numbers 0 to 5 are cut by stride. Stride 2 gives (0, 1), (2, 3) and (4, 5), three
    // positions with z 0, although the accessor's count says 2: the array's length decides. Stride
    // 4 starts at 0 and 4, so it gives two positions even though the second is incomplete, and the
    // first has z 2.
    struct Case {
        int stride;
        const char *offset;
        int positions;
        float z;
    } cases[] = {{2, "", 3, 0.0f}, {4, "", 2, 2.0f}, {0, "", 0, 0.0f}, {-3, "", 0, 0.0f}, {3, " offset=\"-1\"", 0, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stride);
        const std::string source = "<source id=\"g-pos\"><float_array id=\"a\" count=\"6\">0 1 2 3 4 5</float_array>"
                                   "<technique_common><accessor source=\"#a\" count=\"2\" stride=\"" +
                                   std::to_string(c.stride) + "\"" + c.offset + "/></technique_common></source>";
        // The triangle uses only the indices 0 and 1, which exist for both two and three
        // positions, so no case loses it to an index out of range.
        const std::string text = document(library("library_geometries", "<geometry id=\"g\"><mesh>" + source +
                                                  "<vertices id=\"g-vtx\">" + input("POSITION", "g-pos") + "</vertices>" +
                                                  triangles("g", 1, {0, 1, 0}) + "</mesh></geometry>") +
                                          scene(node("n", instanceGeometry("g"))));
        ASSERT_EQ(load(text), 1);
        // A source read as empty leaves its role out: corners without positions.
        ASSERT_EQ(reader->geometries.size(), 1);
        const MeshFileDAE::Primitive &p = reader->geometries[0].primitives[0];
        ASSERT_EQ(p.positions.size(), c.positions);
        // An empty source differs from a bad index: the corners stay in the record with position
        // -1 instead of being dropped with their triangle.
        EXPECT_EQ(p.corners[0].position, c.positions ? 0 : -1);
        if (c.positions) {
            EXPECT_EQ(p.positions[0].z, c.z);
        }
    }
}

// Without NORMAL input a flat quad gets one unit normal at every corner,
// also for the triangles of a later "p".
TEST_F(DaeTest, GeneratedNormals) {
    // Two separate p elements cover the quad, so the normals have to take in triangles that arrive
    // after the first p was read.
    ASSERT_EQ(load(document(quadScene("<polygons count=\"2\">" + input("VERTEX", "g-vtx", 0) + "<p>0 1 2</p><p>0 2 3</p></polygons>"))), 1);
    const MeshFileDAE::Primitive &p = reader->geometries[0].primitives[0];
    // Four normals for six corners: the count matches the positions, and the corners at positions
    // 0 and 2 appear in both triangles.
    ASSERT_EQ(p.normals.size(), 4);
    for (const MeshFileDAE::Corner &corner : p.corners) {
        // Must stop the test on -1, since the next line uses the value as an index.
        ASSERT_NE(corner.normal, -1);
        EXPECT_TRUE(near3(p.normals[corner.normal], 0, 0, 1));
    }
    // The same normals have to survive the step from the reader's record to the finished surface.
    for (const vec3 &n : cornerNormals(mesh.surfaces[0])) EXPECT_TRUE(near3(n, 0, 0, 1));
}

// Elements that make no primitive, and their messages.
TEST_F(DaeTest, SkippedPrimitives) {
    // The good triangles stand between the unsupported trifans and the polylist without a vcount,
    // which shows that a refused element does not end the reading of its mesh.
    const std::string text = document(
        library("library_geometries",
                geometry("lines", QUAD, "<lines count=\"1\">" + input("VERTEX", "lines-vtx", 0) + "<p>0 1</p></lines>") +
                    geometry("g", QUAD, "<trifans count=\"1\"><p>0 1 2</p></trifans>" + triangles("g", 1, {0, 1, 2}) +
                                            "<polylist count=\"1\">" + input("VERTEX", "g-vtx", 0) + "<p>0 1 2</p></polylist>")) +
        scene(node("n", instanceGeometry("g"))));
    ASSERT_EQ(load(text), 1);
    EXPECT_TRUE(printed("MeshFileDAE::parse_geometries(): \"trifans\" primitives are not supported\n"));
    EXPECT_TRUE(printed("MeshFileDAE::parse_primitive(): can't find vcount node\n"));
    // Only "g" is kept: a geometry whose elements yield no primitive, here the one with lines,
    // leaves no record.
    ASSERT_EQ(reader->geometries.size(), 1);
    EXPECT_EQ(reader->geometries[0].primitives.size(), 1);
}

// Up axes and units: a vertex (1, 2, 3) and a translated node.
TEST_F(DaeTest, AxesAndUnits) {
    // Read from the expected values, Y_UP turns (x, y, z) into (x, -z, y), X_UP into (-z, y, x),
    // and Z_UP changes nothing. Lengths come out in centimetres, a factor of meter x 100: 1.0
    // gives 100 and 0.0254 gives 2.54, so z 3 becomes 7.62. Without an asset, or with an unknown
    // axis and no meter value, the result is Y_UP at factor 1.
    struct Case {
        std::string asset;
        vec3 expected;
    } cases[] = {
        {"", v3(1, -3, 2)},
        {asset("Y_UP", 1.0f), v3(100, -300, 200)},
        {asset("X_UP", 0.01f), v3(-3, 2, 1)},
        {asset("Z_UP", 0.0254f), v3(2.54f, 5.08f, 7.62f)},
        {"<asset><unit name=\"inch\"/><up_axis>Q_UP</up_axis></asset>", v3(1, -3, 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asset);
        // All three vertices are the same point, so vertices[0] can be checked directly, whatever
        // order the surface stores them in.
        const std::string body = library("library_geometries", geometry("g", {1, 2, 3, 1, 2, 3, 1, 2, 3}, triangles("g", 1, {0, 1, 2}))) +
                                 scene(node("n", instanceGeometry("g")));
        ASSERT_EQ(load("<COLLADA>" + body + c.asset + "</COLLADA>"), 1);  // the asset after the libraries still applies
        ASSERT_EQ(mesh.surfaces.size(), 1);
        EXPECT_TRUE(near3(mesh.surfaces[0].targets[0].vertices[0], c.expected.x, c.expected.y, c.expected.z));
    }
    // The log holds only the messages of the latest load, so the Q_UP case has to stay last in the
    // table.
    EXPECT_TRUE(printed("MeshFileDAE::parse_asset(): unknown up axis \"Q_UP\"\n"));
}

// translate then rotate: the world matrix is T x R.
TEST_F(DaeTest, NodeTransforms) {
    // Three equal points again, so that the first vertex alone shows the transform.
    const std::string geometryText = geometry("g", {1, 0, 0, 1, 0, 0, 1, 0, 0}, triangles("g", 1, {0, 1, 2}));
    const std::string transforms = "<translate>0 0 5</translate><rotate>0 0 1 90</rotate>";
    ASSERT_EQ(load(document(library("library_geometries", geometryText) + scene(node("n", transforms + instanceGeometry("g"))))), 1);
    // The rotation takes (1, 0, 0) to (0, 1, 0) and the translation adds 5 to z.
    EXPECT_TRUE(near3(mesh.surfaces[0].targets[0].vertices[0], 0, 1, 5));
    // A matrix is written row by row.
    const std::string matrix = "<matrix>1 0 0 10 0 1 0 20 0 0 1 30 0 0 0 1</matrix><scale>2 2 2</scale>";
    ASSERT_EQ(load(document(library("library_geometries", geometryText) + scene(node("n", matrix + instanceGeometry("g"))))), 1);
    // The scale applies first: (1, 0, 0) becomes (2, 0, 0), and the matrix then adds (10, 20, 30).
    // The opposite order would give (22, 40, 60), and reading the matrix by columns would lose the
    // translation.
    EXPECT_TRUE(near3(mesh.surfaces[0].targets[0].vertices[0], 12, 20, 30));
    // Y_UP, meter 1: (0, 2, 0) lands at (0, 0, 200).
    const std::string up = library("library_geometries", geometry("g", {0, 2, 0, 0, 2, 0, 0, 2, 0}, triangles("g", 1, {0, 1, 2})));
    ASSERT_EQ(load(document(up + scene(node("n", instanceGeometry("g"))), asset("Y_UP", 1.0f))), 1);
    EXPECT_TRUE(near3(mesh.surfaces[0].targets[0].vertices[0], 0, 0, 200));
}

// The matrix conversion for Y_UP: A M A^T, translation converted the same.
TEST_F(DaeTest, ConvertTransform) {
    // The conversion is called on a bare reader without loading a document; the up axis is the
    // only state set for it.
    MeshFileDAE dae;
    dae.up_axis = MeshFileDAE::Y_UP;
    const float rows[16] = {1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 0, 0, 0, 1};
    const Orvanel::Math::mat4 m = dae.convert_transform(MeshFileDAE::transposed_matrix(rows));
    // Listed column by column, unlike the rows above. With A taking (x, y, z) to (x, -z, y), the
    // first column (1, 4, 7) becomes (1, -7, 4), and the translation (10, 20, 30) becomes (10,
    // -30, 20).
    const float expected[16] = {1, -7, 4, 0, -3, 9, -6, 0, 2, -8, 5, 0, 10, -30, 20, 1};
    // Exact comparison works because the conversion only swaps and negates small whole numbers.
    for (int i = 0; i < 16; i++) EXPECT_EQ(m.m[i], expected[i]) << i;
}

// Instances: one geometry twice, a library node twice, two geometries on
// one node (the second on a further node after the nodes before it).
TEST_F(DaeTest, Instances) {
    // Geometry "b" has no name of its own and two primitives, so its surfaces must take their
    // names from the primitives: one from the material, one from the name attribute.
    const std::string geometries = library("library_geometries",
                                           geometry("a", QUAD, triangles("a", 1, {0, 1, 2}), "", "Body") +
                                               geometry("b", QUAD, triangles("b", 1, {0, 2, 3}, "", " material=\"mat\"") +
                                                                       triangles("b", 1, {0, 1, 3}, "", " name=\"second\"")));
    const std::string library_nodes =
        library("library_nodes", node("lib", "<translate>0 0 1</translate>" + instanceGeometry("a")));
    const std::string nodes = node("n1", "<translate>10 0 0</translate>" + instanceGeometry("a") + instanceGeometry("b") +
                                             node("child", instanceGeometry("a"))) +
                              node("n2", "<instance_node url=\"#lib\"/><instance_node url=\"#lib\"/><instance_node url=\"#none\"/>");
    ASSERT_EQ(load(document(geometries + library_nodes + scene(nodes))), 1);
    EXPECT_TRUE(printed("MeshFileDAE::get_node_id(): can't find \"#none\" node\n"));
    // Nodes: 0, n1, further (b, made at once), child, n2, lib, lib.
    ASSERT_EQ(reader->nodes.size(), 7);
    EXPECT_EQ(text(reader->nodes[2].geometry_url), "#b");
    // The further node hangs below n1, so geometry "b" inherits the translation of 10 along x.
    EXPECT_EQ(reader->nodes[2].parent, 1);
    EXPECT_EQ(text(reader->nodes[3].id), "child");
    // One surface per primitive of each instance: 1 for n1, 2 for the further node with "b", 1 for
    // child and 1 for each copy of lib.
    ASSERT_EQ(mesh.surfaces.size(), 6);
    const char *names[] = {"Body", "mat", "second", "Body", "Body", "Body"};
    for (int i = 0; i < 6; i++) EXPECT_EQ(text(mesh.surfaces[i].name), names[i]) << i;
    EXPECT_TRUE(near3(mesh.surfaces[0].targets[0].vertices[0], 10, 0, 0));
    EXPECT_TRUE(near3(mesh.surfaces[1].targets[0].vertices[0], 10, 0, 0));
    EXPECT_TRUE(near3(mesh.surfaces[4].targets[0].vertices[0], 0, 0, 1));
    EXPECT_TRUE(near3(mesh.surfaces[5].targets[0].vertices[0], 0, 0, 1));
}

// The root, the scene and the load's result.
TEST_F(DaeTest, Documents) {
    // The root's name is matched with its case, so a lower-case root is refused and the load
    // returns 0.
    EXPECT_EQ(load("<collada/>"), 0);
    EXPECT_TRUE(printed("MeshFileDAE::load(): bad COLLADA file"));
    // Text that does not parse gives the same "can't open" message as the absent file below.
    EXPECT_EQ(load("<COLLADA><unclosed></COLLADA>"), 0);
    EXPECT_TRUE(printed("MeshFileDAE::load(): can't open"));
    // Geometries without a scene: no surface, still 1.
    EXPECT_EQ(load(document(library("library_geometries", geometry("g", QUAD, triangles("g", 1, {0, 1, 2}))))), 1);
    EXPECT_EQ(mesh.surfaces.size(), 0);
    Mesh missing;
    EXPECT_NE(captureLog([&] { EXPECT_EQ(missing.load(dir("absent.dae").c_str()), 0); }).find("MeshFileDAE::load(): can't open"), std::string::npos);
}

// Sources read directly: name splitting, count checks, strides, params.
TEST_F(DaeTest, Sources) {
    MeshFileDAE dae;
    // The text is parsed directly instead of loaded from a file, so each source can be read by
    // itself and its messages checked one at a time.
    ASSERT_EQ(dae.parse(
                  "<COLLADA>"
                  "<source id=\"commas\"><Name_array id=\"c\" count=\"3\">a,b,c</Name_array>"
                  "<technique_common><accessor source=\"#c\"><param name=\"JOINT\"/></accessor></technique_common></source>"
                  "<source id=\"blanks\"><IDREF_array id=\"b\" count=\"3\"> a \n b\t, c </IDREF_array>"
                  "<technique_common><accessor source=\"#b\" stride=\"2\" offset=\"1\" count=\"9\"/></technique_common></source>"
                  "<source id=\"short\"><Name_array id=\"s\" count=\"3\">a, b</Name_array>"
                  "<technique_common><accessor source=\"#s\"/></technique_common></source>"
                  "<source id=\"floats\"><float_array id=\"f\" count=\"3\">1 2 3</float_array>"
                  "<technique_common><accessor source=\"#f\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>"
                  "<source id=\"toomany\"><float_array id=\"t\" count=\"4\">1 2 3</float_array>"
                  "<technique_common><accessor source=\"#t\"/></technique_common></source>"
                  "<source id=\"negative\"><float_array id=\"n\" count=\"-1\">1</float_array>"
                  "<technique_common><accessor source=\"#n\"/></technique_common></source>"
                  "<source id=\"bare\"><float_array id=\"x\" count=\"1\">1</float_array></source>"
                  "<source id=\"elsewhere\"><technique_common><accessor source=\"other.dae#f\" count=\"5\"/></technique_common></source>"
                  "</COLLADA>"),
              1);
    // The ids must be indexed after the parse and before the first lookup. The reader is itself
    // the root of the tree, so it is passed as its own argument.
    dae.index_ids(&dae);
    auto source = [&](const char *id) { return dae.get_node_id(&dae, id); };
    // One record is used for all the name readings on purpose: it shows which fields a new reading
    // replaces and which it keeps.
    MeshFileDAE::NameSource names;
    std::string out = captureLog([&] { dae.parse_source(source("#commas"), names); });
    EXPECT_EQ(out, "");
    ASSERT_EQ(names.names.size(), 3);
    EXPECT_EQ(text(names.names[2]), "c");
    out = captureLog([&] { dae.parse_source(source("#blanks"), names); });
    EXPECT_EQ(out, "");
    // Blanks, line breaks and commas all separate names, and a run of them counts as one
    // separator: " a \n b\t, c " gives a, b and c with no empty names between.
    ASSERT_EQ(names.names.size(), 3);
    EXPECT_EQ(text(names.names[1]), "b");
    EXPECT_EQ(names.stride, 2);
    EXPECT_EQ(names.offset, 1);
    // The accessor's count is recorded as written. It is not checked against the three names
    // actually present.
    EXPECT_EQ(names.count, 9);
    EXPECT_EQ(names.params.size(), 1);  // kept from the first reading
    out = captureLog([&] { dae.parse_source(source("#short"), names); });
    EXPECT_EQ(out, "MeshFileDAE::parse_source(): can't read 3 elements\n");
    // A short name list prints its message but keeps the names it found.
    EXPECT_EQ(names.names.size(), 2);
    // A missing stride attribute means 1; the 2 from the reading before must not remain.
    EXPECT_EQ(names.stride, 1);
    MeshFileDAE::Source floats;
    dae.parse_source(source("#floats"), floats);
    dae.parse_source(source("#floats"), floats);
    EXPECT_EQ(floats.data.size(), 3);
    EXPECT_EQ(floats.params.size(), 2);  // appended by each reading
    // Here 4 numbers are announced but 3 present, or the count is negative. Unlike names, such
    // floats are refused as a whole, and the three values of the earlier reading are cleared.
    for (const char *refused : {"#toomany", "#negative"}) {
        out = captureLog([&] { dae.parse_source(source(refused), floats); });
        EXPECT_NE(out.find("MeshFileDAE::parse_source(): can't read"), std::string::npos) << refused;
        EXPECT_EQ(floats.data.size(), 0) << refused;
    }
    // A source without an accessor reads as empty and prints nothing.
    out = captureLog([&] { dae.parse_source(source("#bare"), floats); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(floats.data.size(), 0);
    out = captureLog([&] { dae.parse_source(source("#elsewhere"), floats); });
    EXPECT_EQ(out, "MeshFileDAE::get_node_id(): bad address \"other.dae#f\"\n");
    // Only addresses within the document resolve. Since the accessor's address is refused, its
    // count of 5 is not taken over either.
    EXPECT_EQ(floats.count, 0);
    // Lookups drop one '#'; an empty url finds a record without id.
    dae.geometries.resize(2);
    dae.geometries[1].id = "body";
    EXPECT_EQ(dae.find_geometry("#body"), 1);
    EXPECT_EQ(dae.find_geometry("body"), 1);
    // Only the first '#' is dropped, so "#body" is compared with "body" and nothing matches.
    EXPECT_EQ(dae.find_geometry("##body"), -1);
    EXPECT_EQ(dae.find_geometry("#"), 0);
    EXPECT_EQ(dae.find_geometry(""), 0);
}

// Tangent frames from TEXTANGENT and TEXBINORMAL, the handedness from the
// binormal's side; normals alone give no tangents.
TEST_F(DaeTest, Tangents) {
    // The normal is +z and the tangent +x, so normal x tangent is +y. Binormal entry 0 is +y and
    // agrees with it; entry 1 is -y and stands for a mirrored frame.
    const std::string sources = floatSource("g-nrm", {0, 0, 1}, 3) + floatSource("g-tan", {1, 0, 0}, 3) +
                                floatSource("g-bin", {0, 1, 0, 0, -1, 0}, 3);
    struct Case {
        const char *what;
        std::string inputs;
        int binormal;
        float w;  // 0: no tangents
    } cases[] = {
        {"right-handed", input("NORMAL", "g-nrm", 1) + input("TEXTANGENT", "g-tan", 1) + input("TEXBINORMAL", "g-bin", 2), 0, 1.0f},
        {"mirrored", input("NORMAL", "g-nrm", 1) + input("TEXTANGENT", "g-tan", 1) + input("TEXBINORMAL", "g-bin", 2), 1, -1.0f},
        {"no tangent input", input("NORMAL", "g-nrm", 1) + input("TEXBINORMAL", "g-bin", 2), 0, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int b = c.binormal;
        // Each tuple is (vertex, normal and tangent, binormal), and b picks the binormal for all
        // three corners. In the case without a tangent input, offset 1 serves the normal alone.
        ASSERT_EQ(load(document(quadScene(triangles("g", 1, {0, 0, b, 1, 0, b, 2, 0, b}, c.inputs), sources))), 1);
        ASSERT_EQ(mesh.surfaces.size(), 1);
        const Mesh::Target &target = mesh.surfaces[0].targets[0];
        EXPECT_GT(target.normals.size(), 0);
        // A w of 0 marks the case without tangents. The loop moves on here because there is no
        // tangents[0] to look at.
        if (c.w == 0.0f) {
            EXPECT_EQ(target.tangents.size(), 0);
            continue;
        }
        ASSERT_GT(target.tangents.size(), 0);
        // The handedness is kept in w: 1 where the binormal lies along normal x tangent, -1 where
        // it lies opposite.
        EXPECT_NEAR(target.tangents[0].w, c.w, 1e-6f);
        EXPECT_NEAR(target.tangents[0].z, 0.0f, 1e-6f);
    }
}

// Real COLLADA: assimp's reader counts the same triangles.
TEST_F(DaeTest, AssimpCountsTheSameFaces) {
    // All three primitive kinds in one mesh: 2 triangles, then 2 + 1 from the polylist's 4 and 3
    // corners, then 2 from the polygon, 7 in all.
    const std::string primitives = triangles("g", 2, {0, 1, 2, 0, 2, 3}) + "<polylist count=\"2\">" + input("VERTEX", "g-vtx", 0) +
                                   "<vcount>4 3</vcount><p>0 1 2 3 0 2 3</p></polylist><polygons count=\"1\">" +
                                   input("VERTEX", "g-vtx", 0) + "<p>0 1 2 3</p></polygons>";
    expectAssimpAgrees(document(quadScene(primitives, "", "<translate>1 2 3</translate>"), asset("Y_UP", 1.0f)));
}

}  // namespace
}  // namespace MeshTest

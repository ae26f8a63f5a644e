#pragma once
// Shared by the COLLADA tests: builders of small documents (sources,
// primitives, nodes, controllers, animations) written as text, and a load
// through the reader that keeps its records for inspection.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/files/MeshFileDAE.h"
#include "tests/geometry/MeshFileTestSupport.h"

namespace MeshTest {

using Orvanel::MeshFileDAE;

namespace Dae {

// The positions of one triangle in the xy plane.
const std::vector<float> TRIANGLE = {0, 0, 0, 1, 0, 0, 0, 1, 0};

inline std::string numbers(const std::vector<float> &values) {
    std::ostringstream out;
    for (size_t i = 0; i < values.size(); i++) out << (i ? " " : "") << values[i];
    return out.str();
}

inline std::string ints(const std::vector<int> &values) {
    std::ostringstream out;
    for (size_t i = 0; i < values.size(); i++) out << (i ? " " : "") << values[i];
    return out.str();
}

// A float source whose accessor has one param per name (type "float"
// unless the name carries its own ":type").
inline std::string floatSource(const std::string &id, const std::vector<float> &values, int stride,
                               const std::vector<std::string> &params = {"X", "Y", "Z"}) {
    std::string out = "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" +
                      std::to_string(values.size()) + "\">" + numbers(values) + "</float_array>";
    out += "<technique_common><accessor source=\"#" + id + "-array\" count=\"" +
           std::to_string(stride ? values.size() / stride : 0) + "\" stride=\"" + std::to_string(stride) + "\">";
    for (const std::string &param : params) {
        const size_t colon = param.find(':');
        const std::string name = param.substr(0, colon);
        const std::string type = colon == std::string::npos ? "float" : param.substr(colon + 1);
        out += "<param name=\"" + name + "\" type=\"" + type + "\"/>";
    }
    return out + "</accessor></technique_common></source>";
}

// A Name_array source of blank-separated names, one per tuple.
inline std::string nameSource(const std::string &id, const std::vector<std::string> &names, const char *param = "JOINT") {
    std::string text;
    for (size_t i = 0; i < names.size(); i++) text += (i ? " " : "") + names[i];
    return "<source id=\"" + id + "\"><Name_array id=\"" + id + "-array\" count=\"" + std::to_string(names.size()) +
           "\">" + text + "</Name_array><technique_common><accessor source=\"#" + id + "-array\" count=\"" +
           std::to_string(names.size()) + "\" stride=\"1\"><param name=\"" + param +
           "\" type=\"name\"/></accessor></technique_common></source>";
}

inline std::string input(const char *semantic, const std::string &source, int offset = -1) {
    return std::string("<input semantic=\"") + semantic + "\" source=\"#" + source + "\"" +
           (offset >= 0 ? " offset=\"" + std::to_string(offset) + "\"" : std::string()) + "/>";
}

// A geometry whose mesh holds the given sources, a "vertices" element with
// POSITION from "<id>-pos", and the primitives.
inline std::string geometry(const std::string &id, const std::vector<float> &positions, const std::string &primitives,
                            const std::string &extraSources = "", const std::string &name = "") {
    return "<geometry id=\"" + id + "\"" + (name.size() ? " name=\"" + name + "\"" : std::string()) + "><mesh>" +
           floatSource(id + "-pos", positions, 3) + extraSources + "<vertices id=\"" + id + "-vtx\">" +
           input("POSITION", id + "-pos") + "</vertices>" + primitives + "</mesh></geometry>";
}

inline std::string triangles(const std::string &geometryId, int count, const std::vector<int> &p,
                             const std::string &moreInputs = "", const std::string &attributes = "") {
    return "<triangles count=\"" + std::to_string(count) + "\"" + attributes + ">" +
           input("VERTEX", geometryId + "-vtx", 0) + moreInputs + "<p>" + ints(p) + "</p></triangles>";
}

inline std::string library(const char *name, const std::string &body) {
    return std::string("<") + name + ">" + body + "</" + name + ">";
}

// The visual scene with the given top-level nodes, instanced by "scene".
inline std::string scene(const std::string &nodes) {
    return "<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene>";
}

inline std::string node(const std::string &id, const std::string &body, const std::string &attributes = "") {
    return "<node id=\"" + id + "\" sid=\"" + id + "\"" + attributes + ">" + body + "</node>";
}

inline std::string instanceGeometry(const std::string &id) {
    return "<instance_geometry url=\"#" + id + "\"/>";
}

inline std::string asset(const char *upAxis, float meter = 1.0f) {
    std::ostringstream out;
    out << "<asset><unit meter=\"" << meter << "\"/><up_axis>" << upAxis << "</up_axis></asset>";
    return out.str();
}

inline std::string document(const std::string &body, const std::string &assetText = asset("Z_UP", 0.01f)) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\">" + assetText + body + "</COLLADA>\n";
}

}  // namespace Dae

// The corner positions (or normals) of a surface through its index lists.
inline std::vector<vec3> cornerVertices(const Mesh::Surface &s, int target = 0) {
    std::vector<vec3> out;
    for (int c : s.cindices) out.push_back(s.targets[target].vertices[c]);
    return out;
}

inline std::vector<vec3> cornerNormals(const Mesh::Surface &s, int target = 0) {
    std::vector<vec3> out;
    for (int t : s.tindices) out.push_back(s.targets[target].normals[t]);
    return out;
}

inline ::testing::AssertionResult near3(const vec3 &a, float x, float y, float z, float eps = 1e-4f) {
    if (std::fabs(a.x - x) <= eps && std::fabs(a.y - y) <= eps && std::fabs(a.z - z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << x << ", " << y
                                         << ", " << z << ")";
}

inline int triangleCount(const Mesh &mesh) {
    int count = 0;
    for (const Mesh::Surface &s : mesh.surfaces) count += s.cindices.size() / 3;
    return count;
}

class DaeTest : public testing::Test {
protected:
    ScratchDir dir;
    Mesh mesh;
    std::unique_ptr<MeshFileDAE> reader;
    std::string log;

    // Loads the document through the reader (its records stay for
    // inspection); what it printed goes to log.
    int load(const std::string &text, const char *file = "doc.dae") {
        writeFile(dir(file), text);
        mesh.clear();
        reader = std::make_unique<MeshFileDAE>();
        int result = -1;
        log = captureLog([&] { result = reader->load(mesh, dir(file).c_str()); });
        return result;
    }
    bool printed(const std::string &line) const { return log.find(line) != std::string::npos; }
    // assimp reads the same document with as many triangles as we do.
    void expectAssimpAgrees(const std::string &text) {
        if (!haveAssimp()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
        ASSERT_EQ(load(text, "cross.dae"), 1);
        ASSERT_GT(triangleCount(mesh), 0);
        EXPECT_EQ(assimpFaces(dir("cross.dae")), triangleCount(mesh));
    }
};

}  // namespace MeshTest

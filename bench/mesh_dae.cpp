// COLLADA documents of growing size: a grid of up to about a million
// triangles skinned to a chain of 100 joints, each turning over a
// 10-second animation (301 frames). The load time should grow linearly
// with the triangle count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "geometry/Mesh.h"

namespace {

using Orvanel::Mesh;

// One count for the skin's joint names and bind matrices, the animations and the scene nodes,
// which refer to each other as j0 to j99 and so must agree.
constexpr int JOINTS = 100;

// The process id keeps simultaneous runs apart, and the side keeps the grid sizes apart.
std::string scratch(int side) {
    return "/tmp/orvanel-bench-dae-" + std::to_string(getpid()) + "-" + std::to_string(side) + ".dae";
}

// Writes the document for a grid of side x side quads; its file name.
std::string writeDocument(int side) {
    const std::string name = scratch(side);
    FILE *file = fopen(name.c_str(), "wb");
    // The name comes back even when the file cannot be opened, so the caller sees no difference
    // here and depends on the check of the load.
    if (!file) return name;
    // A side of n quads has n + 1 points: 708 gives 709 * 709 = 502,681 vertices.
    const int vertices = (side + 1) * (side + 1);
    fprintf(file, "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><asset><unit meter=\"1\"/><up_axis>Z_UP</up_axis></asset>\n");
    fprintf(file, "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"%d\">", vertices * 3);
    // Points go out row by row, so point (x, y) has index y * (side + 1) + x, which the triangle
    // loop below relies on. The heights cycle through 0, 1 and 2, so the grid is not flat.
    for (int y = 0; y <= side; y++)
        for (int x = 0; x <= side; x++) fprintf(file, "%d %d %d ", x, y, (x + y) % 3);
    fprintf(file, "</float_array><technique_common><accessor source=\"#pa\" count=\"%d\" stride=\"3\"/></technique_common></source>", vertices);
    fprintf(file, "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices><triangles count=\"%d\">", side * side * 2);
    fprintf(file, "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>");
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const int v = y * (side + 1) + x;
            // Two triangles that share the diagonal from v to v + side + 2. With side 2, x 1 and y
            // 0, v is 1 and the triangles are 1 2 5 and 1 5 4.
            fprintf(file, "%d %d %d %d %d %d ", v, v + 1, v + side + 2, v, v + side + 2, v + side + 1);
        }
    }
    fprintf(file, "</p></triangles></mesh></geometry></library_geometries>\n<library_controllers><controller id=\"s\"><skin source=\"#g\">");
    fprintf(file, "<source id=\"j\"><Name_array id=\"ja\" count=\"%d\">", JOINTS);
    for (int j = 0; j < JOINTS; j++) fprintf(file, "j%d ", j);
    fprintf(file, "</Name_array><technique_common><accessor source=\"#ja\" count=\"%d\"/></technique_common></source>", JOINTS);
    fprintf(file, "<source id=\"b\"><float_array id=\"ba\" count=\"%d\">", JOINTS * 16);
    for (int j = 0; j < JOINTS; j++) fprintf(file, "1 0 0 0 0 1 0 0 0 0 1 %d 0 0 0 1 ", -j);
    fprintf(file, "</float_array><technique_common><accessor source=\"#ba\" count=\"%d\" stride=\"16\"/></technique_common></source>", JOINTS);
    // Two weights serve the whole skin. They add up to 1, and the vertices refer to them by index
    // 0 and 1.
    fprintf(file, "<source id=\"w\"><float_array id=\"wa\" count=\"2\">0.25 0.75</float_array><technique_common><accessor source=\"#wa\" "
                  "count=\"2\"><param name=\"WEIGHT\" type=\"float\"/></accessor></technique_common></source>");
    fprintf(file, "<joints><input semantic=\"JOINT\" source=\"#j\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#b\"/></joints>");
    fprintf(file, "<vertex_weights count=\"%d\"><input semantic=\"JOINT\" source=\"#j\" offset=\"0\"/><input semantic=\"WEIGHT\" "
                  "source=\"#w\" offset=\"1\"/><vcount>", vertices);
    // Two influences for each vertex, which must match the two pairs per vertex written to the v
    // element next.
    for (int v = 0; v < vertices; v++) fprintf(file, "2 ");
    fprintf(file, "</vcount><v>");
    // Pairs of joint index and weight index: vertex 5 takes joint 5 at 0.25 and joint 6 at 0.75.
    // The remainder wraps the chain, so vertex 99 takes joints 99 and 0.
    for (int v = 0; v < vertices; v++) fprintf(file, "%d 0 %d 1 ", v % JOINTS, (v + 1) % JOINTS);
    fprintf(file, "</v></vertex_weights></skin></controller></library_controllers>\n<library_animations>");
    // Each joint gets its own time, angle and interpolation sources, with its number in every id
    // to keep them unique. The angle goes from 0 to 90 degrees at 5 seconds and back to 0 at 10.
    for (int j = 0; j < JOINTS; j++) {
        fprintf(file, "<animation id=\"a%d\"><source id=\"a%d-i\"><float_array id=\"a%d-ia\" count=\"3\">0 5 10</float_array><technique_common>"
                      "<accessor source=\"#a%d-ia\" count=\"3\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>",
                j, j, j, j);
        fprintf(file, "<source id=\"a%d-o\"><float_array id=\"a%d-oa\" count=\"3\">0 90 0</float_array><technique_common><accessor "
                      "source=\"#a%d-oa\" count=\"3\"><param name=\"ANGLE\" type=\"float\"/></accessor></technique_common></source>",
                j, j, j);
        fprintf(file, "<source id=\"a%d-n\"><Name_array id=\"a%d-na\" count=\"3\">LINEAR LINEAR LINEAR</Name_array><technique_common>"
                      "<accessor source=\"#a%d-na\" count=\"3\"/></technique_common></source>",
                j, j, j);
        // The target names the node by its id and the rotation by its sid, so j%d and r must stay
        // the same as in the scene nodes written below.
        fprintf(file, "<sampler id=\"a%d-s\"><input semantic=\"INPUT\" source=\"#a%d-i\"/><input semantic=\"OUTPUT\" source=\"#a%d-o\"/>"
                      "<input semantic=\"INTERPOLATION\" source=\"#a%d-n\"/></sampler><channel source=\"#a%d-s\" target=\"j%d/r.ANGLE\"/></animation>",
                j, j, j, j, j, j);
    }
    fprintf(file, "</library_animations>\n<library_visual_scenes><visual_scene id=\"vs\"><node id=\"m\"><instance_controller url=\"#s\"/></node>");
    // The nodes are left open here and closed together by the next loop, which nests each joint
    // inside the one before and makes a chain 100 deep.
    for (int j = 0; j < JOINTS; j++) fprintf(file, "<node id=\"j%d\" type=\"JOINT\"><translate>0 0 1</translate><rotate sid=\"r\">0 0 1 0</rotate>", j);
    for (int j = 0; j < JOINTS; j++) fprintf(file, "</node>");
    fprintf(file, "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>\n");
    // Closing flushes the buffered text; the load opens the file by name and needs all of it on
    // disk.
    fclose(file);
    return name;
}

// state.range(0) is the grid side: 2 side^2 triangles.
void loadDae(benchmark::State &state) {
    // The document is written once, before the timing, and all passes read the same file. The mesh
    // is local to the pass, so its construction and destruction are timed along with the load.
    const int side = static_cast<int>(state.range(0));
    const std::string name = writeDocument(side);
    for (auto _ : state) {
        Mesh mesh;
        // The 100 animation elements are expected to arrive as a single animation of the mesh;
        // another count is reported as a failure too.
        if (!mesh.load(name.c_str()) || mesh.animations.size() != 1) state.SkipWithError("load failed");
    }
    // The triangle count is the N of the complexity fit. It is widened to 64 bits before the
    // multiplications.
    state.SetComplexityN(int64_t(side) * side * 2);
    unlink(name.c_str());
}

}  // namespace

// Each side is twice the one before, so the triangles grow fourfold: 62,658, then 250,632, then
// 1,002,528. The fit is made against a linear curve.
BENCHMARK(loadDae)->Arg(177)->Arg(354)->Arg(708)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

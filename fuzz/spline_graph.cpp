// Hostile SplineGraph files: the input is loaded as a graph file, every
// segment is evaluated and measured, a point is inserted and the graph is
// welded, split and saved; a saved graph that reads back (non-finite values
// make the text unreadable) must have the same counts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Vector.h"
#include "geometry/SplineGraph.h"

using Orvanel::SplineGraph;

namespace {

std::string scratchName(const char *suffix) {
    return "/tmp/orvanel-fuzz-graph-" + std::to_string(getpid()) + suffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input = scratchName(".in");
    const std::string output = scratchName(".out");
    FILE *file = fopen(input.c_str(), "wb");
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    SplineGraph graph;
    graph.load(input.c_str());
    for (int s = 0; s < graph.getNumSegments(); s++) {
        for (float t : {0.0f, 0.3f, 1.0f}) {
            graph.calcSegmentPoint(s, t);
            graph.calcSegmentTangent(s, t);
            graph.calcSegmentUpVector(s, t);
        }
        graph.getLength(s);
    }
    if (graph.getNumSegments()) graph.insertPointToSegment(0, 0.5f);
    if (graph.getNumPoints()) graph.splitPoint(0);
    Orvanel::Vector<int> weld, removed;
    for (int i = 0; i < graph.getNumPoints(); i += 2) weld.append(i);
    graph.weldPoints(weld, &removed);
    if (graph.getNumPoints()) graph.removePoint(graph.getNumPoints() - 1, 1);

    graph.save(output.c_str());
    SplineGraph again;
    if (again.load(output.c_str()) &&
        (again.getNumPoints() != graph.getNumPoints() || again.getNumSegments() != graph.getNumSegments()))
        abort();
    unlink(input.c_str());
    unlink(output.c_str());
    return 0;
}

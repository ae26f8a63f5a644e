// The SplineGraph JSON file: round trip, the saved text, skipped elements
// and index shifts, and files that cannot be read or written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/math/MatrixFormulas.h"
#include "geometry/SplineGraph.h"
#include "tests/geometry/PathTestSupport.h"

using namespace Orvanel;
using MatrixFormulas::makeVec3;

namespace {

using OrvanelTest::captureErrors;

// Drives SplineGraph::save() and load() against one scratch JSON file on disk and checks the
// values, the exact text and the error messages. A test either saves a graph and reads it back
// through load() or read(), or builds a document with segment(), stores it with write() and loads
// that. SetUp() chooses the path before a test body runs and TearDown() removes the file after it,
// so tests share a path but no contents. load() replaces what the graph held, which lets a single
// graph be reused for several files.
class SplineGraphFileTest : public testing::Test {
protected:
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    void SetUp() override { name = testing::TempDir() + "orvanel-graph-" + std::to_string(getpid()) + ".json"; }
    void TearDown() override { unlink(name.c_str()); }

    // Returns an empty string when the file can't be opened, so a comparison with expected text
    // fails instead of the test crashing.
    std::string read() const {
        std::string text;
        FILE *file = fopen(name.c_str(), "rb");
        if (!file) return text;
        char buffer[4096];
        // The count passed to append() matters: the last block is usually shorter than the buffer,
        // which isn't zero-terminated.
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        fclose(file);
        return text;
    }
    void write(const std::string &text) const {
        // Mode "wb" truncates, so a later call replaces the earlier document instead of adding to
        // it.
        FILE *file = fopen(name.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }

    std::string name;
};

// One segment whose fields are all given, for documents built by hand.
std::string segment(const std::string &start, const std::string &end, const std::string &startUp = "[0, 1, 0]",
                    const std::string &extra = "") {
    // Indices are pasted in as raw JSON text, so a caller can pass 1.9, 1e10 or a quoted string.
    // There is no end_up unless extra supplies one, so a call with only two arguments gives an
    // incomplete segment.
    return "{\"start_index\": " + start + ", \"start_tangent\": [1, 0, 0], \"start_up\": " + startUp +
           ", \"end_index\": " + end + ", \"end_tangent\": [-1, 0, 0]" + extra + "}";
}

}  // namespace

TEST_F(SplineGraphFileTest, RoundTrip) {
    SplineGraph g;
    // 0.1f and 1e-7f have no exact decimal form of a few digits. The exact comparison of points
    // below therefore needs the file to carry enough digits to restore the same float.
    g.addPoint(makeVec3(0.1f, 2, -3));
    g.addPoint(makeVec3(4, 5, 6.25f));
    g.addPoint(makeVec3(1e-7f, 0, 0));
    g.addSegment(0, makeVec3(1, 0.3f, 0), makeVec3(0, 3, 4), 1, makeVec3(-1, 0, 0), makeVec3(1, 0, 0));
    // A segment that starts and ends at the same point must survive the trip too, as must its zero
    // start tangent.
    g.addSegment(2, Math::vec3(), makeVec3(0, 0, 1), 2, makeVec3(0.5f, 0, 0), makeVec3(0, 0, 1));
    ASSERT_EQ(g.save(name.c_str()), 1);
    SplineGraph loaded(name.c_str());
    ASSERT_EQ(loaded.getNumPoints(), 3);
    ASSERT_EQ(loaded.getNumSegments(), 2);
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++) EXPECT_EQ(loaded.getPoint(i)[k], g.getPoint(i)[k]);
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(loaded.getSegmentStartPointIndex(s), g.getSegmentStartPointIndex(s));
        EXPECT_EQ(loaded.getSegmentEndPointIndex(s), g.getSegmentEndPointIndex(s));
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(loaded.getSegmentStartTangent(s)[k], g.getSegmentStartTangent(s)[k]);
            EXPECT_EQ(loaded.getSegmentEndTangent(s)[k], g.getSegmentEndTangent(s)[k]);
            // Up vectors are normalized when set and again when loaded: (0, 3, 4) becomes (0, 0.6,
            // 0.8), and dividing by a length near 1 once more can change the last bit. Tangents
            // are stored as given, so they compare exactly.
            EXPECT_FLOAT_EQ(loaded.getSegmentStartUpVector(s)[k], g.getSegmentStartUpVector(s)[k]);
            EXPECT_FLOAT_EQ(loaded.getSegmentEndUpVector(s)[k], g.getSegmentEndUpVector(s)[k]);
        }
    }
}

TEST_F(SplineGraphFileTest, SavedText) {
    SplineGraph g;
    ASSERT_EQ(g.save(name.c_str()), 1);
    const std::string empty = read();
    EXPECT_NE(empty.find("\"points\""), std::string::npos);
    // An empty graph must still write both arrays, because load() returns 0 for a document that
    // lacks one of them.
    EXPECT_EQ(g.load(name.c_str()), 1);

    g.addPoint(makeVec3(1, 2, 3));
    // The up vector (0, 2, 0) is stored at unit length, which is why the text below has 0, 1, 0.
    g.addSegment(0, makeVec3(0.5f, 0, 0), makeVec3(0, 2, 0), 0, makeVec3(-1, 0, 0), makeVec3(0, 0, 1));
    ASSERT_EQ(g.save(name.c_str()), 1);
    // Compares the whole file, so key order, tab indentation, number format and the missing final
    // newline are all fixed here.
    EXPECT_EQ(read(),
              "{\n"
              "\t\"points\": [\n\t\t[\n\t\t\t1,\n\t\t\t2,\n\t\t\t3\n\t\t]\n\t],\n"
              "\t\"segments\": [\n\t\t{\n"
              "\t\t\t\"start_index\": 0,\n"
              "\t\t\t\"start_tangent\": [\n\t\t\t\t0.5,\n\t\t\t\t0,\n\t\t\t\t0\n\t\t\t],\n"
              "\t\t\t\"start_up\": [\n\t\t\t\t0,\n\t\t\t\t1,\n\t\t\t\t0\n\t\t\t],\n"
              "\t\t\t\"end_index\": 0,\n"
              "\t\t\t\"end_tangent\": [\n\t\t\t\t-1,\n\t\t\t\t0,\n\t\t\t\t0\n\t\t\t],\n"
              "\t\t\t\"end_up\": [\n\t\t\t\t0,\n\t\t\t\t0,\n\t\t\t\t1\n\t\t\t]\n"
              "\t\t}\n\t]\n"
              "}");
}

// Invalid elements are skipped silently; skipped points shift the indices
// of those after them, and indices that name no point skip the segment.
TEST_F(SplineGraphFileTest, SkippedElements) {
    // Two of the five points are malformed, so the kept ones are x = 0, 5 and 7 at indices 0, 1
    // and 2. Index 3 would fit the five listed elements but names no kept point. Of the nine
    // segment entries only the first and the eighth pass; the others fail on a missing end_up, a
    // string index, an index out of range, an up vector of four numbers, or not being an object.
    write("{\"points\": [[0, 0, 0], [1, 2], [1, \"a\", 3], [5, 0, 0], [7, 0, 0]],\n"
          " \"segments\": [" +
          segment("1.9", "0", "[0, 5, 0]", ", \"end_up\": [0, 1, 0]") + ", " + segment("0", "1") + ", " +
          segment("\"0\"", "1", "[0, 1, 0]", ", \"end_up\": [0, 1, 0]") + ", " +
          segment("0", "3", "[0, 1, 0]", ", \"end_up\": [0, 1, 0]") + ", " +
          segment("-1", "0", "[0, 1, 0]", ", \"end_up\": [0, 1, 0]") + ", " +
          segment("1e10", "0", "[0, 1, 0]", ", \"end_up\": [0, 1, 0]") + ", " +
          segment("2", "-0.5", "[0, 1, 0]", ", \"end_up\": [0, 0, 1, 0]") + ", " +
          segment("2", "-0.5", "[0, 1, 0]", ", \"end_up\": [0, 0, 9]") + ", 7]}");
    SplineGraph g;
    EXPECT_EQ(captureErrors([&] { EXPECT_EQ(g.load(name.c_str()), 1); }), "");
    ASSERT_EQ(g.getNumPoints(), 3);
    EXPECT_EQ(g.getPoint(1).x, 5.0f);
    ASSERT_EQ(g.getNumSegments(), 2);
    // The file says 1.9: fractions are cut off, not rounded.
    EXPECT_EQ(g.getSegmentStartPointIndex(0), 1);
    EXPECT_EQ(g.getSegmentEndPointIndex(0), 0);
    EXPECT_EQ(g.getSegmentStartUpVector(0).y, 1.0f);
    EXPECT_EQ(g.getSegmentStartPointIndex(1), 2);
    // -0.5 is cut to 0 before the range check, so it counts as a valid index, while -1 does not.
    EXPECT_EQ(g.getSegmentEndPointIndex(1), 0);
    EXPECT_EQ(g.getSegmentEndUpVector(1).z, 1.0f);
}

TEST_F(SplineGraphFileTest, UnreadableFiles) {
    SplineGraph g;
    // Gives the graph something to lose, so the count of 0 below shows that a failed load empties
    // it.
    g.addPoint(makeVec3(1, 1, 1));
    // The parent directory doesn't exist, so the path can be neither opened nor created.
    const std::string missing = name + ".missing/x";
    EXPECT_EQ(captureErrors([&] { EXPECT_EQ(g.load(missing.c_str()), 0); }),
              "Json::load(): can't open \"" + missing + "\" file\nSplineGraph::load(): can't open \"" + missing +
                  "\" file\n");
    EXPECT_EQ(g.getNumPoints(), 0);
    const std::string saveErrors = captureErrors([&] { EXPECT_EQ(g.save(missing.c_str()), 0); });
    // Searches for the graph's own line only, so other output around it doesn't matter.
    EXPECT_NE(saveErrors.find("SplineGraph::save(): can't create \"" + missing + "\" file\n"), std::string::npos);
    // A constructor has no return value, so the messages are the only sign of failure here.
    EXPECT_EQ(captureErrors([&] { SplineGraph fromMissing(missing.c_str()); }),
              "Json::load(): can't open \"" + missing + "\" file\nSplineGraph::load(): can't open \"" + missing +
                  "\" file\n");

    // Parsed, but without both arrays: empty, 0, no message of the graph's own.
    for (const char *text : {"{\"points\": []}", "{\"points\": [], \"segments\": {}}", "[1, 2]"}) {
        write(text);
        // The previous load left the graph empty, so a point is added again before each document.
        g.addPoint(makeVec3(1, 1, 1));
        EXPECT_EQ(captureErrors([&] { EXPECT_EQ(g.load(name.c_str()), 0); }), "") << text;
        EXPECT_EQ(g.getNumPoints(), 0);
    }
    write("{\"points\": [");
    // Text cut off in the middle fails in the parser, and the graph reports it with the same
    // message as a file that can't be opened.
    const std::string parseErrors = captureErrors([&] { EXPECT_EQ(g.load(name.c_str()), 0); });
    EXPECT_NE(parseErrors.find("SplineGraph::load(): can't open \"" + name + "\" file\n"), std::string::npos);
}

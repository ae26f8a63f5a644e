// Every saver a script reaches, on a disk that fills up: the save answers
// failure, the file it would have replaced keeps its old bytes, a new name
// stays absent and no temporary file stays behind. With room, each replaces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/math/MatrixFormulas.h"
#include "documents/Json.h"
#include "documents/Xml.h"
#include "geometry/Mesh.h"
#include "geometry/Path.h"
#include "geometry/SplineGraph.h"
#include "image/Image.h"
#include "image/ImageConverter.h"
#include "tests/core/FileSizeLimit.h"
#include "tests/core/ScratchFolderTest.h"

using namespace Orvanel;
namespace fs = std::filesystem;

namespace {

// Captures stderr through a pipe: the size limit that fills the disk would
// cut a capture that goes through a file.
class StderrPipe {
public:
    // Flushing first sends text already buffered to the real stderr, so it does not end up in the
    // capture. If no pipe can be made, stderr stays where it was and the captured text is empty.
    StderrPipe() {
        fflush(stderr);
        saved = dup(2);
        if (pipe(ends) == 0) dup2(ends[1], 2);
    }
    // Puts stderr back when a scope is left without a call to take(); after one, this does
    // nothing.
    ~StderrPipe() { take(); }
    // What was printed so far; ends the capture. The messages fit the pipe.
    std::string take() {
        // A negative descriptor marks the capture as over, so a second call returns the text
        // already gathered.
        if (saved < 0) return text;
        // Buffered output has to go into the pipe before descriptor 2 points elsewhere.
        fflush(stderr);
        // Descriptor 2 is itself a write end of the pipe. Both it and ends[1] must be gone before
        // the loop reads, or read would wait for more data instead of reporting the end.
        dup2(saved, 2);
        close(saved);
        close(ends[1]);
        saved = -1;
        char buffer[4096];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof(buffer))) > 0;) text.append(buffer, size_t(n));
        close(ends[0]);
        return text;
    }

private:
    int saved = -1;
    int ends[2] = {-1, -1};
    std::string text;
};

// The save function returns 1 on success and 0 on failure, whatever class is behind it.
struct Saver {
    const char *file;
    std::function<int(const char *)> save;
};

// Fills the pixels with varied bytes, not one flat value. The sum wraps at 256: byte 64 gets 64 *
// 37 + 1 * 11 = 2379, stored as 75. The format plays no part, so float pixels simply get these
// bits.
Image pattern(int format) {
    Image image;
    image.create2D(64, 64, format);
    for (int64_t i = 0; i < image.getSize(); i++) image.data[i] = static_cast<unsigned char>(i * 37 + (i >> 6) * 11);
    return image;
}

// With 200 children the document runs far beyond the 16 bytes the test allows.
Xml document() {
    Xml root("root");
    for (int i = 0; i < 200; i++) root.addChild("item", "value=\"some text to make the file long\"");
    return root;
}

// One mesh is saved under three extensions, so it carries a surface as well as a bone and an
// animation. The animation must be added before its frames are set, as index 0 refers to it.
Mesh boxes() {
    Mesh mesh;
    mesh.addBoxSurface("box", MatrixFormulas::makeVec3(1.0f, 2.0f, 3.0f));
    mesh.addBone("root");
    mesh.addAnimation("still");
    mesh.setNumAnimationFrames(0, 64);
    return mesh;
}

// Each entry builds its object anew on every call, so the three saves in the test share no state.
// A new saver needs only a line here, provided its output exceeds 16 bytes.
const Saver savers[] = {
    {"a.xml", [](const char *n) { return document().save(n); }},
    {"a.xbin", [](const char *n) { return document().save(n, 1); }},
    {"a.json", [](const char *n) {
         Json root;
         for (int i = 0; i < 200; i++) root.addChild(("k" + std::to_string(i)).c_str(), i);
         return root.save(n);
     }},
    {"a.converter", [](const char *n) { return ImageConverter().save(n); }},
    {"a.mesh", [](const char *n) { return boxes().save(n); }},
    {"a.anim", [](const char *n) { return boxes().save(n); }},
    {"a.obj", [](const char *n) { return boxes().save(n); }},
    {"a.path", [](const char *n) {
         Path path;
         path.setNumFrames(100);
         return path.save(n);
     }},
    {"a.spline", [](const char *n) {
         SplineGraph graph;
         for (int i = 0; i < 50; i++) graph.addPoint(MatrixFormulas::makeVec3(float(i), 1.0f, 2.0f));
         return graph.save(n);
     }},
    {"a.texture", [](const char *n) { return pattern(Image::IMAGE_FORMAT_RGBA8).saveAs(n); }},
    {"a.dds", [](const char *n) { return pattern(Image::IMAGE_FORMAT_RGBA8).saveAs(n); }},
    {"a.tga", [](const char *n) { return pattern(Image::IMAGE_FORMAT_RGBA8).saveAs(n); }},
    {"a.png", [](const char *n) { return pattern(Image::IMAGE_FORMAT_RGBA8).saveAs(n); }},
    {"a.jpg", [](const char *n) { return pattern(Image::IMAGE_FORMAT_RGB8).saveAs(n); }},
    {"a.tif", [](const char *n) { return pattern(Image::IMAGE_FORMAT_RGBA8).saveAs(n); }},
    {"a.exr", [](const char *n) { return pattern(Image::IMAGE_FORMAT_RGBA32F).saveAs(n); }},
    {"a.psd", [](const char *n) { return pattern(Image::IMAGE_FORMAT_RGBA8).saveAs(n); }},
};

class SaversKeepFiles : public OrvanelTest::ScratchFolderTest {
protected:
    // Counts whatever is in the scratch folder, so a leftover temporary file is noticed under any
    // name.
    int entries() const { return static_cast<int>(std::distance(fs::directory_iterator(dir), {})); }
};

TEST_F(SaversKeepFiles, AFullDiskLeavesTheOldFile) {
    for (const Saver &saver : savers) {
        SCOPED_TRACE(saver.file);
        const std::string old = path(saver.file), fresh = path(std::string("new-") + saver.file);
        // The unnamed stream closes at the end of the statement, so the three bytes are on disk
        // before the limit applies.
        std::ofstream(old, std::ios::binary) << "old";
        // Results are kept in variables so that the checks run after the block, with the size
        // limit lifted and stderr back in place.
        int replaced, created;
        std::string messages;
        {
            // No file may grow past 16 bytes while this object lives. The pipe is declared after
            // it and so is destroyed first.
            OrvanelTest::FileSizeLimit limit(16);
            StderrPipe pipe;
            replaced = saver.save(old.c_str());
            created = saver.save(fresh.c_str());
            messages = pipe.take();
        }
        EXPECT_EQ(replaced, 0);
        EXPECT_EQ(created, 0);
        // Each failure says so.
        EXPECT_NE(messages.find(old), std::string::npos) << messages;
        EXPECT_NE(messages.find(fresh), std::string::npos) << messages;
        EXPECT_EQ(contents(saver.file), "old");
        EXPECT_FALSE(fs::exists(fresh));
        // The one entry is the old file, which rules out both the new name and any temporary.
        EXPECT_EQ(entries(), 1);

        // The same saver to the same path, now with room, shows that the failure above came from
        // the limit.
        EXPECT_EQ(saver.save(old.c_str()), 1);
        // An output of 16 bytes or less would have fitted under the limit and tested nothing.
        EXPECT_GT(fs::file_size(old), 16u);
        EXPECT_EQ(entries(), 1);
        // The next saver starts with an empty folder again, which the counts of 1 depend on.
        fs::remove(old);
    }
}

}  // namespace

// The path file: golden bytes, quantised rotations, change flags, the old
// magic, the messages, truncated and hostile files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/math/MatrixFormulas.h"
#include "geometry/Path.h"
#include "tests/geometry/PathTestSupport.h"

using namespace Orvanel;
using MatrixFormulas::makeVec3;

namespace {

using OrvanelTest::captureErrors;

class PathFileTest : public testing::Test {
protected:
    void SetUp() override { name = testing::TempDir() + "orvanel-path-" + std::to_string(getpid()) + ".path"; }
    void TearDown() override { unlink(name.c_str()); }

    std::string read() const {
        std::string bytes;
        FILE *file = fopen(name.c_str(), "rb");
        if (!file) return bytes;
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
        fclose(file);
        return bytes;
    }
    void write(const std::string &bytes) const {
        FILE *file = fopen(name.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }

    std::string name;
};

std::string le32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

std::string f32(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return le32(bits);
}
using OrvanelTest::makeQuat;

}  // namespace

TEST_F(PathFileTest, EmptyPathBytes) {
    Path path;
    ASSERT_EQ(path.save(name.c_str()), 1);
    EXPECT_EQ(read(), std::string("pt05") + le32(0) + "pt05");
    path.addFrame();
    ASSERT_EQ(path.load(name.c_str()), 1);
    EXPECT_EQ(path.getNumFrames(), 0);
}

// The first record carries everything; unchanged frames take 5 bytes.
TEST_F(PathFileTest, UnchangedFramesBytes) {
    Path path;
    path.setNumFrames(3);
    for (int i = 0; i < 3; i++) {
        path.setFramePosition(i, makeVec3(1, 2, 3));
        path.setFrameTime(i, static_cast<float>(i));
    }
    ASSERT_EQ(path.save(name.c_str()), 1);
    const std::string first = std::string("\x7F") + f32(0) + f32(1) + f32(2) + f32(3) +
                              std::string("\0\0\0\0\0\0\xFF\x7F", 8) + f32(1) + f32(1) + f32(1);
    const std::string later = std::string(1, '\0') + f32(1) + std::string(1, '\0') + f32(2);
    EXPECT_EQ(read(), std::string("pt05") + le32(3) + first + later + "pt05");

    Path loaded(name.c_str());
    ASSERT_EQ(loaded.getNumFrames(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(loaded.getFrameTime(i), static_cast<float>(i));
        EXPECT_EQ(loaded.getFramePosition(i).z, 3.0f);
        EXPECT_EQ(loaded.getFrameRotation(i).w, 1.0f);
        EXPECT_EQ(loaded.getFrameScale(i).y, 1.0f);
    }
}

TEST_F(PathFileTest, QuantisedRotations) {
    Path path;
    path.setNumFrames(5);
    path.setFrameRotation(0, makeQuat(0.5f, 0.5f, 0.5f, 0.5f));
    // Below the 16-bit step: not written again.
    path.setFrameRotation(1, makeQuat(0.500001f, 0.5f, 0.5f, 0.5f));
    // Beyond the range and not a number: clamped, NaN stored as 0.
    path.setFrameRotation(2, makeQuat(3.0f, -3.0f, NAN, 0.0f));
    path.setFrameRotation(3, makeQuat(-0.99999f, 0, 0, 0.0f));
    ASSERT_EQ(path.save(name.c_str()), 1);
    const std::string bytes = read();
    // Frame 0: flags, time, position, then the rotation as four times 16383.
    EXPECT_EQ(bytes.substr(8 + 1 + 4 + 12, 8), std::string("\xFF\x3F\xFF\x3F\xFF\x3F\xFF\x3F", 8));
    // Frame 1 is flags 0 and its time; frame 2 carries the clamped rotation.
    EXPECT_EQ(bytes[45], '\0');
    EXPECT_EQ(bytes.substr(50, 1 + 4 + 8), std::string("\x08", 1) + f32(0) + std::string("\xFF\x7F\x01\x80\0\0\0\0", 8));
    // Truncation toward zero: -0.99999 * 32767 = -32766.67 stores -32766.
    EXPECT_EQ(bytes.substr(63 + 5, 8), std::string("\x02\x80\0\0\0\0\0\0", 8));

    Path loaded;
    ASSERT_EQ(loaded.load(name.c_str()), 1);
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(loaded.getFrameRotation(0)[k], 0.5f);
    EXPECT_EQ(loaded.getFrameRotation(1).x, loaded.getFrameRotation(0).x);
    EXPECT_NEAR(loaded.getFrameRotation(2).x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(loaded.getFrameRotation(2).y, -std::sqrt(0.5f), 1e-6f);
    // Identity reads back exactly.
    EXPECT_EQ(loaded.getFrameRotation(4).w, 1.0f);
    EXPECT_EQ(loaded.getFrameRotation(4).x, 0.0f);
}

// Each step is below 1e-6, so the value is never written and stays at the
// first frame's on loading.
TEST_F(PathFileTest, DriftNeverStored) {
    Path path;
    path.setNumFrames(10);
    for (int i = 0; i < 10; i++) path.setFramePosition(i, makeVec3(1.0f + 5e-7f * i, 0, 0));
    ASSERT_EQ(path.save(name.c_str()), 1);
    EXPECT_EQ(read().size(), 12u + 37u + 9u * 5u);
    Path loaded(name.c_str());
    EXPECT_EQ(loaded.getFramePosition(9).x, 1.0f);
}

TEST_F(PathFileTest, OldMagicAndMessages) {
    const std::string frame = std::string("\x11") + f32(4) + f32(7) + f32(2);
    write(std::string("pt04") + le32(1) + frame + "pt04");
    Path path;
    ASSERT_EQ(path.load(name.c_str()), 1);
    EXPECT_EQ(path.getFramePosition(0).x, 7.0f);
    // The first record starts from the plain frame: scale y and z stay 0.
    EXPECT_EQ(path.getFrameScale(0).x, 2.0f);
    EXPECT_EQ(path.getFrameScale(0).y, 0.0f);

    write(std::string("pt04") + le32(1) + frame + "pt05");
    EXPECT_EQ(captureErrors([&] { EXPECT_EQ(path.load(name.c_str()), 0); }),
              "Path::load_path(): wrong second magic in \"" + name + "\" file\n");
    EXPECT_EQ(path.getNumFrames(), 1);

    write(std::string("pt06") + le32(0) + "pt06");
    EXPECT_EQ(captureErrors([&] { EXPECT_EQ(path.load(name.c_str()), 0); }),
              "Path::load_path(): wrong first magic 0x36307470 in \"" + name + "\" file\n");

    const std::string missing = name + ".missing/x";
    EXPECT_EQ(captureErrors([&] { EXPECT_EQ(path.load(missing.c_str()), 0); }),
              "Path::load_path(): can't open \"" + missing + "\" file\n");
    EXPECT_EQ(captureErrors([&] { EXPECT_EQ(path.save(missing.c_str()), 0); }),
              "Path::save_path(): can't create \"" + missing + "\" file\n");
    EXPECT_EQ(captureErrors([&] { Path fromMissing(missing.c_str()); }),
              "Path::load_path(): can't open \"" + missing + "\" file\n");
}

// A cut file keeps the frames read: later records repeat their predecessor
// with time 0, then the trailing magic is missing.
TEST_F(PathFileTest, TruncatedFile) {
    Path path;
    path.setNumFrames(6);
    for (int i = 0; i < 6; i++) {
        path.setFramePosition(i, makeVec3(5, 5, 5));
        path.setFrameTime(i, 1.0f + i);
    }
    ASSERT_EQ(path.save(name.c_str()), 1);
    const std::string bytes = read();
    write(bytes.substr(0, bytes.size() - 4 - 10));
    Path loaded;
    EXPECT_EQ(captureErrors([&] { EXPECT_EQ(loaded.load(name.c_str()), 0); }),
              "Path::load_path(): wrong second magic in \"" + name + "\" file\n");
    ASSERT_EQ(loaded.getNumFrames(), 6);
    EXPECT_EQ(loaded.getFrameTime(3), 4.0f);
    EXPECT_EQ(loaded.getFrameTime(5), 0.0f);
    EXPECT_EQ(loaded.getFramePosition(5).y, 5.0f);
}

// Counts the file cannot hold are refused before anything is allocated.
TEST_F(PathFileTest, HostileCounts) {
    for (int32_t count : {-1, 2, 0x7FFFFFFF}) {
        write(std::string("pt05") + le32(count) + std::string(6, '\0') + "pt05");
        Path path;
        EXPECT_EQ(captureErrors([&] { EXPECT_EQ(path.load(name.c_str()), 0); }),
                  "Path::load_path(): bad number of frames " + std::to_string(count) + " in \"" + name + "\" file\n");
        EXPECT_EQ(path.getNumFrames(), 0);
    }
}

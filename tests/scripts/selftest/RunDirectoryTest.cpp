// The temporary directory of one script run: where it is made, what the
// "// file:" texts put into it, and that it goes away with everything in
// it, also when the run was killed at its time limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/scripts/driver/ChildProcess.h"
#include "tests/scripts/driver/RunDirectory.h"

using namespace Orvanel;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty, so the comparisons below expect content that is not
// empty.
std::string contentOf(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RunDirectory, FreshFilledAndRemoved) {
    // Declared outside the block so that the path can still be checked after the destructors have
    // run.
    std::string path;
    {
        RunDirectory first;
        RunDirectory second;
        ASSERT_TRUE(first.ok()) << first.error();
        ASSERT_TRUE(second.ok()) << second.error();
        path = first.path();
        EXPECT_NE(first.path(), second.path());
        EXPECT_EQ(fs::path(path).parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(fs::is_empty(path));
        // The first and third entries share a name: "one" and its newline, then an empty text and
        // its newline, give "one\n\n". The second needs the directories d and d/e made first.
        ASSERT_TRUE(first.writeFiles({{1, "a.txt", "one"}, {2, "d/e/f.txt", "x=y"}, {3, "a.txt", ""}}));
        EXPECT_EQ(contentOf(fs::path(path) / "a.txt"), "one\n\n");
        EXPECT_EQ(contentOf(fs::path(path) / "d/e/f.txt"), "x=y\n");
        EXPECT_TRUE(fs::is_empty(second.path()));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(RunDirectory, RemovedAfterATimedOutRun) {
    std::string path;
    {
        RunDirectory directory;
        ASSERT_TRUE(directory.ok());
        path = directory.path();
        ChildRequest request;
        // The && chain reaches the sleep only after the file is written, so the time limit strikes
        // with the directory already filled.
        request.argv = {"/bin/sh", "-c", "mkdir -p \"$TEST_TMPDIR/made\" && echo x > \"$TEST_TMPDIR/made/f\" && sleep 30"};
        request.environment = {"TEST_TMPDIR=" + path};
        request.timeoutSeconds = 0.5;
        const ChildResult result = runChild(request);
        EXPECT_EQ(result.end, ChildResult::End::TimedOut);
        // Shows that there was something to remove; without it the last check could pass on a run
        // that wrote nothing.
        EXPECT_TRUE(fs::exists(fs::path(path) / "made/f"));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(RunDirectory, ScriptCopyKeepsItsName) {
    RunDirectory source, target;
    ASSERT_TRUE(source.writeFiles({{1, "main.ovs", "// expect: x"}}));
    ASSERT_TRUE(target.copyScript(source.path() + "/main.ovs", "main.ovs"));
    EXPECT_EQ(contentOf(fs::path(target.path()) / "main.ovs"), "// expect: x\n");
    // A failed copy returns false and also leaves the target itself no longer ok().
    EXPECT_FALSE(target.copyScript(source.path() + "/missing.ovs", "missing.ovs"));
    EXPECT_FALSE(target.ok());
}

}  // namespace

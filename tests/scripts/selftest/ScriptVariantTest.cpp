/*
 * Checks on real directories that ScriptVariant copies a script's directory, appends a line to the
 * script in the copy and removes the copy when it is destroyed. The fixture builds a small tree in
 * the system's temporary directory and deletes it afterwards. The tests hold the variant in an
 * inner block, so they can look at the disk once its destructor has run.
 */
#include "tests/scripts/driver/ScriptVariant.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>

using namespace Orvanel;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which fails against the non-empty texts expected here.
std::string readAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream closes when the function returns, so the text can be read back at once.
void writeAll(const fs::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// An area directory with a script, a neighbour and a subdirectory.
class ScriptVariantTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so no tree is shared between tests. The
    // pattern must be a modifiable string because mkdtemp writes the final name over its X
    // characters.
    ScriptVariantTest() {
        std::string pattern = (fs::temp_directory_path() / "variant-test-XXXXXX").string();
        root = mkdtemp(pattern.data());
        area = root / "area";
        fs::create_directories(area / "include");
        // The last line has no newline, so the copy must gain one before the appended line;
        // otherwise the two would run together.
        writeAll(area / "main.ovs", "line 1\nline 2 without newline");
        writeAll(area / "other.ovs", "untouched\n");
        writeAll(area / "include" / "helper.h", "helper\n");
    }
    ~ScriptVariantTest() override { fs::remove_all(root); }

    fs::path root;
    fs::path area;
};

TEST_F(ScriptVariantTest, CopiesTheDirectoryUnderItsOwnNameAndAppendsTheLineToTheScriptOnly) {
    // Declared outside the block because the path is still needed after the variant is gone.
    std::string copy;
    {
        ScriptVariant variant(area.string(), "main.ovs", "#pragma no_optimize");
        ASSERT_TRUE(variant.ok()) << variant.error();
        copy = variant.directory();
        EXPECT_EQ(fs::path(copy).filename(), "area");
        // The copy keeps the name "area", so it needs a parent directory other than root, where
        // that name is taken.
        EXPECT_NE(fs::path(copy).parent_path(), root);
        EXPECT_EQ(readAll(fs::path(copy) / "main.ovs"), "line 1\nline 2 without newline\n#pragma no_optimize\n");
        EXPECT_EQ(readAll(fs::path(copy) / "other.ovs"), "untouched\n");
        EXPECT_EQ(readAll(fs::path(copy) / "include" / "helper.h"), "helper\n");
        // The original stays as it was.
        EXPECT_EQ(readAll(area / "main.ovs"), "line 1\nline 2 without newline");
    }
    // Both the copy and the directory made to hold it must be gone.
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
}

TEST_F(ScriptVariantTest, AMissingDirectoryIsReportedAndLeavesNothingBehind) {
    std::string scratch;
    {
        // A failed copy shows through ok() and error() after construction. The variant still names
        // its directory, from which the test gets the scratch path that must be gone after the
        // block.
        ScriptVariant variant((root / "missing").string(), "main.ovs", "#pragma no_optimize");
        EXPECT_FALSE(variant.ok());
        EXPECT_NE(variant.error().find("cannot copy"), std::string::npos) << variant.error();
        scratch = fs::path(variant.directory()).parent_path().string();
    }
    EXPECT_FALSE(fs::exists(scratch));
}

} // namespace

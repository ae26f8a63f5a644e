/*
 * Checks the POSIX helpers for renaming without replacement and for recognising symbolic links
 * against real files in a scratch folder. The two rename functions go through the same
 * table-driven body, so a difference between them shows up as a failure under the name of one of
 * them. Results are then confirmed through std::filesystem, independently of the return values.
 */
#include "core/platform/FileSystemOs.h"
#include "tests/core/ScratchFolderTest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace Orvanel;
namespace fs = std::filesystem;

namespace {

using FileSystemOsTest = OrvanelTest::ScratchFolderTest;

}  // namespace

// Both ways of renaming, the system's no-replace flag and the fallback for
// file systems without it, must behave alike.
TEST_F(FileSystemOsTest, BothRenamesMoveButNeverReplace) {
    using Rename = int (*)(const char *, const char *);
    const std::pair<const char *, Rename> renames[] = {
        {"no-replace flag", Platform::renameNoReplace},
        {"fallback", Platform::renameWithoutFlag},
    };
    for (const auto &[name, rename] : renames) {
        SCOPED_TRACE(name);
        // Starts both passes from the same empty folder, since the moves of the first pass would
        // otherwise change what the second one finds.
        fs::remove_all(dir);
        fs::create_directory(dir);
        put("one", "first");
        put("two", "second");
        fs::create_directory(path("d"));
        fs::create_directory(path("e"));
        fs::create_symlink(path("one"), path("link"));

        // The refusals come first and return 0: a target that exists as a file or a directory, and
        // a missing source. A plain POSIX rename would overwrite "two" and replace the empty
        // directory "e".
        EXPECT_EQ(rename(path("one").c_str(), path("two").c_str()), 0);
        EXPECT_EQ(rename(path("one").c_str(), path("d").c_str()), 0);
        EXPECT_EQ(rename(path("d").c_str(), path("e").c_str()), 0);
        EXPECT_EQ(rename(path("d").c_str(), path("two").c_str()), 0);
        EXPECT_EQ(rename(path("missing").c_str(), path("m").c_str()), 0);
        EXPECT_EQ(contents("one"), "first");
        EXPECT_EQ(contents("two"), "second");
        EXPECT_TRUE(fs::is_directory(path("d")));

        // A successful move returns 1. It also takes away the file that "link" names, so the link
        // is dangling when it is moved below.
        EXPECT_EQ(rename(path("one").c_str(), path("moved").c_str()), 1);
        EXPECT_FALSE(fs::exists(path("one")));
        EXPECT_EQ(contents("moved"), "first");
        EXPECT_EQ(rename(path("d").c_str(), path("e/d").c_str()), 1);
        EXPECT_TRUE(fs::is_directory(path("e/d")));
        // A link moves as a link, also when it no longer points anywhere.
        EXPECT_EQ(rename(path("link").c_str(), path("link2").c_str()), 1);
        EXPECT_TRUE(fs::is_symlink(path("link2")));
        EXPECT_EQ(fs::read_symlink(path("link2")), fs::path(path("one")));
    }
}

TEST_F(FileSystemOsTest, FallbackKeepsTheSourceWhenItCannotBeUnlinked) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    fs::create_directory(path("locked"));
    fs::create_directory(path("open"));
    put("locked/f", "data");
    // Without write permission on the folder, its file can still be found and read, but its name
    // cannot be removed.
    fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Platform::renameWithoutFlag(path("locked/f").c_str(), path("open/f").c_str()), 0);
    // Restores write access, without which the folder's contents could not be deleted later.
    fs::permissions(path("locked"), fs::perms::owner_all);
    EXPECT_EQ(contents("locked/f"), "data");
    // A refused move must not leave the file reachable under both names.
    EXPECT_FALSE(fs::exists(path("open/f")));
}

TEST_F(FileSystemOsTest, SymbolicLinksAreToldApartFromWhatTheyNameTrailingSlashOrNot) {
    fs::create_directory(path("d"));
    put("f", "x");
    fs::create_directory_symlink(path("d"), path("dl"));
    fs::create_symlink(path("f"), path("fl"));
    fs::create_symlink(path("gone"), path("broken"));
    struct Row {
        std::string name;
        bool link;
    };
    // A trailing slash makes the system resolve a link to its directory, so lstat on "dl/" would
    // describe "d". Such slashes have to be disregarded for the link to be seen, while a real
    // directory with a slash must still count as no link.
    const Row rows[] = {{"dl", true}, {"dl/", true}, {"dl//", true}, {"fl", true}, {"broken", true},
                        {"d", false}, {"d/", false}, {"f", false},   {"missing", false}};
    for (const Row &row : rows) EXPECT_EQ(Platform::isSymbolicLink(path(row.name).c_str()), row.link) << row.name;
    EXPECT_FALSE(Platform::isSymbolicLink(""));
    EXPECT_FALSE(Platform::isSymbolicLink(nullptr));
}

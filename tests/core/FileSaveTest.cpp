// Saving through openForSave and commit: the target holds either its old
// bytes or all of the new ones, and nothing else is left in its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/File.h"
#include "tests/core/FileSizeLimit.h"
#include "tests/core/ScratchFolderTest.h"

using namespace Orvanel;
namespace fs = std::filesystem;

namespace {

class FileSaveTest : public OrvanelTest::ScratchFolderTest {
protected:
    // Every entry of the folder, hidden ones included.
    std::vector<std::string> entries() const {
        // Directory iteration has no fixed order, so the names are sorted to allow comparison with
        // a literal list.
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static mode_t modeOf(const std::string &name) {
        // Zeroed first, so a failed stat gives mode 0 instead of random bits. The mask drops the
        // file type and keeps the permission and set-id bits.
        struct stat info {};
        stat(name.c_str(), &info);
        return info.st_mode & 07777;
    }
};

TEST_F(FileSaveTest, CommitReplacesWholeAndKeepsTheMode) {
    put("t", "old contents");
    chmod(path("t").c_str(), 0640);
    File file;
    ASSERT_EQ(file.openForSave(path("t").c_str()), 1);
    EXPECT_STREQ(file.getName(), path("t").c_str());
    file.puts("new");
    // Until the commit the target keeps its old bytes.
    EXPECT_EQ(contents("t"), "old contents");
    // The target and the unfinished new file, which lies in the same folder until the commit.
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_EQ(file.commit(), 1);
    EXPECT_EQ(file.isOpened(), 0);
    EXPECT_EQ(contents("t"), "new");
    EXPECT_EQ(modeOf(path("t")), 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"t"});

    // A new name gets the mode a plain create gives it.
    const mode_t mask = umask(022);
    // The mask can be read only by setting it, so the old value is put back at once. With a mask
    // of 022 the expected mode is 0644.
    umask(mask);
    File fresh;
    ASSERT_EQ(fresh.openForSave(path("n").c_str()), 1);
    EXPECT_EQ(fresh.commit(), 1);
    EXPECT_EQ(modeOf(path("n")), 0666u & ~mask);
}

TEST_F(FileSaveTest, AbandonedSavesLeaveNothing) {
    put("t", "old");
    struct Case {
        const char *what;
        void (*finish)(File &);
    } cases[] = {
        {"close without commit", [](File &f) { f.close(); }},
        {"end of the object", [](File &) {}},
        {"a failed write", [](File &f) {
             char byte;
             f.read(&byte, 1, 1);  // a read on a write-only file fails and sets the error flag
             EXPECT_EQ(f.commit(), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each ending is tried over an existing file, which must keep its bytes, and over a new
        // name, which must not appear.
        for (const char *name : {"t", "new"}) {
            // Declared inside the loop, so its destructor has run before the folder is checked;
            // the second case depends on that alone.
            File file;
            ASSERT_EQ(file.openForSave(path(name).c_str()), 1);
            file.puts("partial");
            c.finish(file);
        }
        EXPECT_EQ(contents("t"), "old");
        EXPECT_EQ(entries(), std::vector<std::string>{"t"});
    }
    File closed;
    EXPECT_EQ(closed.commit(), 0);
}

TEST_F(FileSaveTest, FullDiskKeepsTheOldFile) {
    put("t", "old");
    File file;
    ASSERT_EQ(file.openForSave(path("t").c_str()), 1);
    {
        OrvanelTest::FileSizeLimit limit(16);
        file.write(std::string(100000, 'x').data(), 1, 100000);
        // The commit stays inside the block so that it too runs under the limit. The result of
        // write is not looked at: the failure must show here at the latest.
        EXPECT_EQ(file.commit(), 0);
    }
    EXPECT_EQ(contents("t"), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"t"});
}

TEST_F(FileSaveTest, LinksStayLinksAndDevicesAreWrittenInPlace) {
    put("real", "old");
    fs::create_symlink(path("real"), path("link"));
    File file;
    ASSERT_EQ(file.openForSave(path("link").c_str()), 1);
    file.puts("through the link");
    ASSERT_EQ(file.commit(), 1);
    // The save goes to the file behind the link. Putting a new file in place of the name itself
    // would turn the link into a regular file and leave "real" with its old bytes.
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(contents("real"), "through the link");

    File device;
    ASSERT_EQ(device.openForSave("/dev/null"), 1);
    device.puts("gone");
    EXPECT_EQ(device.commit(), 1);
    // A device must not be replaced by a regular file, so here the bytes go straight to it.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FileSaveTest, RefusedFolders) {
    fs::create_directory(path("sub"));
    // One File is used for all the attempts, each of which must be refused.
    File file;
    EXPECT_EQ(file.openForSave(path("sub").c_str()), 0);
    EXPECT_EQ(file.openForSave(path("missing/x").c_str()), 0);
    EXPECT_EQ(file.openForSave(nullptr), 0);
    // The superuser writes into any folder: the refusal shows only for others.
    if (geteuid() == 0) return;
    put("t", "old");
    // Without write permission on the folder no new entry can be made in it, so the save is
    // refused at the open even though t exists.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(file.openForSave(path("t").c_str()), 0);
    EXPECT_EQ(contents("t"), "old");
}

TEST_F(FileSaveTest, LongNamesStillSave) {
    // Common file systems allow 255 bytes for one name, so a temporary name made by adding more
    // than 5 characters to this one would be too long to create.
    const std::string name(250, 'n');
    File file;
    ASSERT_EQ(file.openForSave(path(name.c_str()).c_str()), 1);
    file.puts("x");
    EXPECT_EQ(file.commit(), 1);
    EXPECT_EQ(contents(name.c_str()), "x");
}

}  // namespace

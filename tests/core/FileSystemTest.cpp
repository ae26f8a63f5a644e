/*
 * These tests pin down what the FileSystem calls return and what they leave on disk, using real
 * files in a scratch folder. A test builds its starting state with put and std::filesystem, calls
 * FileSystem, then checks both the return value and the disk through a separate route such as
 * stat, contents or fs::exists. The calls answer 1 for success and 0 for failure, the reverse of
 * the POSIX calls used beside them, which answer 0 for success. The working folder is shared by
 * the whole process, so the fixture records it before each test and restores it after. Only the
 * isAbsolute test does without the fixture, since it looks at path text alone.
 */
#include "core/FileSystem.h"
#include "tests/core/ScratchFolderTest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace Orvanel;
namespace fs = std::filesystem;

namespace {

// Tests that change the working folder put it back after them.
class FileSystemTest : public OrvanelTest::ScratchFolderTest {
protected:
    // The base runs first, then the current folder is recorded. The fatal assertion stops a test
    // from starting without a folder to return to.
    void SetUp() override {
        ScratchFolderTest::SetUp();
        ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    }
    // The process goes back before the base tears down, so that the base does not run while the
    // process still stands in a folder the test entered. This is the POSIX chdir, hence 0 for
    // success.
    void TearDown() override {
        EXPECT_EQ(::chdir(previous), 0);
        ScratchFolderTest::TearDown();
    }

    // Absolute path of the folder the process was in before the test, valid once SetUp has passed;
    // PATH_MAX counts the terminating null.
    char previous[PATH_MAX];
};

}  // namespace

TEST_F(FileSystemTest, ChdirAndCurrdir) {
    EXPECT_EQ(FileSystem::chdir(dir.c_str()), 1);
    EXPECT_STREQ(currdir(), dir.c_str());
    fs::create_directory(path("sub"));
    EXPECT_EQ(FileSystem::chdir("sub"), 1);
    EXPECT_EQ(std::string(currdir()), path("sub"));
    EXPECT_EQ(FileSystem::chdir(".."), 1);
    EXPECT_STREQ(currdir(), dir.c_str());

    // Each refused target, whether missing, empty, null or a plain file, must leave the working
    // folder alone, which the currdir check after them confirms.
    EXPECT_EQ(FileSystem::chdir(path("missing").c_str()), 0);
    EXPECT_EQ(FileSystem::chdir(""), 0);
    EXPECT_EQ(FileSystem::chdir(nullptr), 0);
    put("file", "x");
    EXPECT_EQ(FileSystem::chdir(path("file").c_str()), 0);
    EXPECT_STREQ(currdir(), dir.c_str());
    EXPECT_EQ(FileSystem::chdir("/"), 1);
    EXPECT_STREQ(currdir(), "/");
}

// The working folder is one per process but the returned text is one per thread: equal words at
// different addresses.
TEST_F(FileSystemTest, CurrdirTextBelongsToTheCallingThread) {
    const char *mine = currdir();
    EXPECT_EQ(currdir(), mine);
    const char *theirs = nullptr;
    std::string theirText;
    std::thread([&] {
        theirs = currdir();
        // The text is copied while its thread still runs, because the thread's buffer may end with
        // it. After the join only the pointer's value is compared; it is not followed.
        theirText = theirs;
    }).join();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirText, std::string(mine));
}

TEST_F(FileSystemTest, Copy) {
    // Larger than one 1 MiB block, with a tail.
    std::string big(0x100000 + 12345, 0);
    // The i / 7 term stretches the pattern's period from 256 to 1792 bytes. 1 MiB is not a
    // multiple of that (256 bytes remain), so a tail wrongly taken from the start of the file
    // would not match.
    for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>(i * 131 + i / 7);
    put("big", big);
    EXPECT_EQ(FileSystem::copy(path("big").c_str(), path("copy").c_str()), 1);
    EXPECT_EQ(contents("copy"), big);

    // The destination is truncated; an empty source copies to an empty file.
    put("empty", "");
    EXPECT_EQ(FileSystem::copy(path("empty").c_str(), path("copy").c_str()), 1);
    EXPECT_EQ(contents("copy"), "");

    // A missing source must fail before the destination is created, so no empty file is left
    // behind.
    EXPECT_EQ(FileSystem::copy(path("missing").c_str(), path("never").c_str()), 0);
    EXPECT_FALSE(fs::exists(path("never")));
    EXPECT_EQ(FileSystem::copy(path("big").c_str(), path("no/such/dir").c_str()), 0);
    EXPECT_EQ(FileSystem::copy(dir.c_str(), path("fromdir").c_str()), 0);
    EXPECT_EQ(FileSystem::copy(nullptr, path("x").c_str()), 0);
}

TEST_F(FileSystemTest, CopyEndsWithFailureOnAReadError) {
    // The first page of the address space is unmapped: reading it is an
    // error, not the end of the file.
    const char *source = "/proc/self/mem";
    if (!fs::exists(source)) GTEST_SKIP() << "no process memory file";
    // Here the source opens but its first read fails. A loop that took every zero-length result
    // for the end would report 1, as for the empty source in Copy.
    EXPECT_EQ(FileSystem::copy(source, path("mem").c_str()), 0);
    EXPECT_EQ(contents("mem"), "");
}

// Opening the destination for writing would empty the source before a byte was read. The second
// spelling, with "/./", names the same file by different text, so comparing the two strings is not
// enough to notice it.
TEST_F(FileSystemTest, CopyOntoItselfKeepsTheData) {
    put("same", "precious");
    EXPECT_EQ(FileSystem::copy(path("same").c_str(), path("same").c_str()), 0);
    EXPECT_EQ(FileSystem::copy(path("same").c_str(), (dir + "/./same").c_str()), 0);
    EXPECT_EQ(contents("same"), "precious");
}

TEST_F(FileSystemTest, MkdirPlain) {
    put("file", "x");
    struct Case {
        std::string path;
        int result;
        bool isDir;
    };
    // The rows run in order and share the disk: the second one succeeds only because the first has
    // already made the folder.
    const Case cases[] = {
        {path("new"), 1, true},
        {path("new"), 1, true},  // already there as a directory
        {path("new2/"), 1, true},
        {path("file"), 0, false},
        {path("missing/child"), 0, false},
        {"", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileSystem::mkdir(c.path.c_str()), c.result);
        // Checked after the call, so a refused row also proves that no directory appeared and that
        // the plain file was not replaced.
        EXPECT_EQ(fs::is_directory(c.path), c.isDir);
    }
    EXPECT_EQ(FileSystem::mkdir(nullptr), 0);
}

TEST_F(FileSystemTest, MkdirRecursive) {
    EXPECT_EQ(FileSystem::mkdir(path("a/b/c").c_str(), true), 1);
    EXPECT_TRUE(fs::is_directory(path("a/b/c")));
    // Doubled and trailing slashes count as one separator, so this makes x and then x/y.
    EXPECT_EQ(FileSystem::mkdir(path("x//y/").c_str(), true), 1);
    EXPECT_TRUE(fs::is_directory(path("x/y")));
    EXPECT_EQ(FileSystem::mkdir(path("a/b/c").c_str(), true), 1);

    // Relative prefixes are created from the left.
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    EXPECT_EQ(FileSystem::mkdir("r1/r2", true), 1);
    EXPECT_TRUE(fs::is_directory(path("r1/r2")));

    put("file", "x");
    // A plain file in the middle of the path stops the walk, and one at its end is no success
    // either, though an existing directory is.
    EXPECT_EQ(FileSystem::mkdir(path("file/sub").c_str(), true), 0);
    EXPECT_EQ(FileSystem::mkdir(path("file").c_str(), true), 0);
    // The answer is that of the last step, after earlier ones succeeded.
    put("a/b/leaf", "x");
    EXPECT_EQ(FileSystem::mkdir(path("a/b/leaf").c_str(), true), 0);
}

TEST_F(FileSystemTest, RemoveRenameRmdir) {
    put("f", "data");
    fs::create_directory(path("d"));
    fs::create_directory(path("full"));
    put("full/inner", "");

    // The refusals come first because d and f must survive them to be renamed below. remove takes
    // files and not directories; rmdir takes only empty directories.
    EXPECT_EQ(FileSystem::remove(path("d").c_str()), 0);
    EXPECT_EQ(FileSystem::remove(path("missing").c_str()), 0);
    EXPECT_EQ(FileSystem::rmdir(path("full").c_str()), 0);
    EXPECT_EQ(FileSystem::rmdir(path("f").c_str()), 0);
    EXPECT_EQ(FileSystem::rmdir(path("missing").c_str()), 0);

    EXPECT_EQ(FileSystem::rename(path("f").c_str(), path("g").c_str()), 1);
    EXPECT_FALSE(fs::exists(path("f")));
    EXPECT_EQ(contents("g"), "data");
    EXPECT_EQ(FileSystem::rename(path("d").c_str(), path("e").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(path("e")));
    EXPECT_EQ(FileSystem::rename(path("missing").c_str(), path("m2").c_str()), 0);

    EXPECT_EQ(FileSystem::remove(path("g").c_str()), 1);
    EXPECT_FALSE(fs::exists(path("g")));
    EXPECT_EQ(FileSystem::rmdir(path("e").c_str()), 1);
    EXPECT_FALSE(fs::exists(path("e")));
    EXPECT_EQ(FileSystem::remove(nullptr), 0);
    EXPECT_EQ(FileSystem::rmdir(""), 0);
    EXPECT_EQ(FileSystem::rename(nullptr, path("x").c_str()), 0);
}

// POSIX rename would silently replace an existing file, so the refusal has to come from
// FileSystem::rename. Both contents are compared because a lost target could otherwise hide behind
// a correct return value.
TEST_F(FileSystemTest, RenameNeverReplacesATarget) {
    put("one", "first");
    put("two", "second");
    fs::create_directory(path("dir"));
    EXPECT_EQ(FileSystem::rename(path("one").c_str(), path("two").c_str()), 0);
    EXPECT_EQ(contents("one"), "first");
    EXPECT_EQ(contents("two"), "second");
    EXPECT_EQ(FileSystem::rename(path("one").c_str(), path("dir").c_str()), 0);
    EXPECT_EQ(FileSystem::rename(path("dir").c_str(), path("two").c_str()), 0);
    EXPECT_EQ(contents("one"), "first");
    EXPECT_TRUE(fs::is_directory(path("dir")));
}

TEST_F(FileSystemTest, Attributes) {
    put("plain", "x");
    put(".hidden", "x");
    fs::create_directory(path(".hiddendir"));
    struct Case {
        std::string path;
        int mask;
    };
    // Hidden follows from a leading dot in the last path component, with a trailing slash ignored.
    // The lone "." names the folder itself and does not count, and a missing path gives 0 rather
    // than an error value.
    const Case cases[] = {
        {path("plain"), 0},
        {path(".hidden"), FileSystem::ATTRIBUTE_HIDDEN},
        {path(".hiddendir/"), FileSystem::ATTRIBUTE_HIDDEN},
        {dir + "/.", 0},
        {path("missing"), 0},
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileSystem::getAttributes(c.path.c_str()), c.mask);
    }
    EXPECT_EQ(FileSystem::getAttributes(nullptr), 0);

    std::string plain = path("plain");
    EXPECT_EQ(FileSystem::setAttributes(plain.c_str(), FileSystem::ATTRIBUTE_READONLY), 1);
    EXPECT_EQ(FileSystem::getAttributes(plain.c_str()), FileSystem::ATTRIBUTE_READONLY);
    struct stat info;
    ASSERT_EQ(stat(plain.c_str(), &info), 0);
    // 0222 covers the write bits of owner, group and others: read-only must clear all three.
    EXPECT_EQ(info.st_mode & 0222, 0u);

    // Hidden and temporary cannot be set here; the call still succeeds.
    EXPECT_EQ(FileSystem::setAttributes(plain.c_str(), FileSystem::ATTRIBUTE_HIDDEN | FileSystem::ATTRIBUTE_TEMPORARY),
              1);
    // The mask is applied as a whole, not added to the old one: leaving out ATTRIBUTE_READONLY
    // gives the owner write permission back.
    EXPECT_EQ(FileSystem::getAttributes(plain.c_str()), 0);
    ASSERT_EQ(stat(plain.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    // Asking for hidden must not rename the file to a dotted name.
    EXPECT_TRUE(fs::exists(plain));

    EXPECT_EQ(FileSystem::setAttributes(path("missing").c_str(), 0), 0);
    EXPECT_EQ(FileSystem::setAttributes(nullptr, 0), 0);
}

TEST_F(FileSystemTest, ModificationTimes) {
    put("f", "x");
    fs::create_directory(path("d"));
    EXPECT_EQ(FileSystem::setMTime(path("f").c_str(), 1000000000), 1);
    EXPECT_EQ(FileSystem::getMTime(path("f").c_str()), 1000000000);
    struct stat info;
    // setMTime moves the access time along with the modification time.
    ASSERT_EQ(stat(path("f").c_str(), &info), 0);
    EXPECT_EQ(info.st_atime, 1000000000);
    // The value is above 2147483647, so a time squeezed into 32 signed bits would come back
    // changed.
    EXPECT_EQ(FileSystem::setMTime(path("f").c_str(), 4102444800LL), 1);  // past 2038
    EXPECT_EQ(FileSystem::getMTime(path("f").c_str()), 4102444800LL);

    EXPECT_EQ(FileSystem::getMTime(path("missing").c_str()), -1);
    EXPECT_EQ(FileSystem::getMTime(nullptr), -1);
    EXPECT_EQ(FileSystem::setMTime(path("missing").c_str(), 5), 0);
    // Directories are refused for setting but can be queried. A time still above 5 shows that the
    // refused call changed nothing.
    EXPECT_EQ(FileSystem::setMTime(path("d").c_str(), 5), 0);
    EXPECT_GT(FileSystem::getMTime(path("d").c_str()), 5);
}

TEST_F(FileSystemTest, IsFileAndIsDir) {
    put("f", "x");
    fs::create_directory(path("d"));
    fs::create_symlink(path("f"), path("link"));
    fs::create_symlink(path("nowhere"), path("broken"));
    struct Case {
        const char *name;
        const char *path;
        int isFile;
        int isDir;
    };
    // These strings must outlive the table, which keeps bare pointers into them; c_str() of a
    // temporary would dangle once its row was built.
    std::string f = path("f"), d = path("d"), dSlash = path("d/"), fSlash = path("f/"), missing = path("missing"),
                link = path("link"), broken = path("broken");
    // Links are followed, so a link to a file is a file and a broken one is neither. A file path
    // with a trailing slash is neither too.
    const Case cases[] = {
        {"null", nullptr, 0, 0},
        {"empty", "", 0, 0},
        {"file", f.c_str(), 1, 0},
        {"dir", d.c_str(), 0, 1},
        {"dir with slash", dSlash.c_str(), 0, 1},
        {"file with slash", fSlash.c_str(), 0, 0},
        {"missing", missing.c_str(), 0, 0},
        {"link to file", link.c_str(), 1, 0},
        {"broken link", broken.c_str(), 0, 0},
        {"root", "/", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileSystem::isFile(c.path), c.isFile);
        EXPECT_EQ(FileSystem::isDir(c.path), c.isDir);
    }
}

TEST(FileSystemPathTest, IsAbsolute) {
    struct Case {
        const char *path;
        int result;
    };
    // Accepted are a drive letter with colon and slash, a doubled slash of either kind, and a
    // single forward slash. A drive without a slash ("c:x") and a single backslash stay relative.
    const Case cases[] = {
        {"c:/x", 1}, {"C:\\x", 1}, {"z:/", 1},  {"//server", 1}, {"\\\\server", 1}, {"/x", 1},
        {"/", 1},    {"x:", 0},    {"c:x", 0},  {"C:", 0},       {"\\x", 0},        {"x", 0},
        {"./x", 0},  {"", 0},      {nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        EXPECT_EQ(FileSystem::isAbsolute(c.path), c.result);
    }
}

/*
 * Checks how Dir lists a folder on a real file system: names, times, sizes, the total, and what it
 * answers when closed or given a bad index. Each fixture test starts from a new folder under /tmp
 * holding two files and two subfolders, one of which has a file of its own. The helpers turn a
 * listing into a set or a map, so the comparisons do not depend on the order in which entries come
 * back. One test changes the working directory, so the fixture records it at the start and
 * restores it before deleting the folder.
 */
#include "core/Dir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

using namespace Orvanel;
namespace fs = std::filesystem;

namespace {

// The loop bound matters: getDirName answers null past the end, and a std::string cannot be built
// from null. A set also merges repeated names, so a test that cares about duplicates has to
// compare getNumDirs as well.
std::set<std::string> dirNames(const Dir &dir) {
    std::set<std::string> names;
    for (int i = 0; i < dir.getNumDirs(); i++) names.insert(dir.getDirName(i));
    return names;
}

struct FileInfo {
    int64_t mtime;
    uint64_t size;
    // EXPECT_EQ on two maps of FileInfo needs this comparison.
    bool operator==(const FileInfo &other) const { return mtime == other.mtime && size == other.size; }
};

std::map<std::string, FileInfo> fileEntries(const Dir &dir) {
    std::map<std::string, FileInfo> files;
    for (int i = 0; i < dir.getNumFiles(); i++)
        files[dir.getFileName(i)] = {dir.getFileMTime(i), dir.getFileSize(i)};
    return files;
}

class DirTest : public testing::Test {
protected:
    // The top level holds 3 + 10 = 13 bytes, the total that several tests expect. The 5 bytes of
    // d1/inner.txt lie one level down and are not part of it.
    void SetUp() override {
        char pattern[] = "/tmp/orvanel-dir-XXXXXX";
        // mkdtemp replaces the X characters in the array itself, so the pattern must be a writable
        // local array and is copied to root afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
        put("a.txt", "abc", 1000);
        put("b.bin", "0123456789", 2000000000);
        fs::create_directory(path("d1"));
        fs::create_directory(path("d2"));
        put("d1/inner.txt", "12345", 1234567);
    }
    // The working directory is restored first, because a test may have moved into root, which is
    // about to be deleted.
    void TearDown() override {
        EXPECT_EQ(chdir(previous), 0);
        fs::remove_all(root);
    }

    std::string path(const std::string &name) const { return root + "/" + name; }
    // The folder part of name must already exist, since opening the stream does not create it.
    void put(const std::string &name, const std::string &content, int64_t mtime) const {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file. The time is set after that, because a later write would replace it with the
        // current time.
        std::ofstream(path(name), std::ios::binary) << content;
        struct timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
        utimensat(AT_FDCWD, path(name).c_str(), times, 0);
    }

    std::string root;
    char previous[PATH_MAX];
};

}  // namespace

TEST_F(DirTest, ListsNamesSizesTimesAndTotal) {
    // A missing final slash is added, while slashes already given are kept, so a root ending in
    // "//" stays that way in every listed name.
    for (const std::string &given : {root, root + "/", root + "//"}) {
        SCOPED_TRACE(given);
        Dir dir(given.c_str());
        ASSERT_EQ(dir.isOpened(), 1);
        EXPECT_EQ(std::string(dir.getName()), given.back() == '/' ? given : given + "/");
        EXPECT_EQ(dirNames(dir), (std::set<std::string>{dir.getName() + std::string("d1/"),
                                                        dir.getName() + std::string("d2/")}));
        std::map<std::string, FileInfo> expected = {
            {dir.getName() + std::string("a.txt"), {1000, 3}},
            {dir.getName() + std::string("b.bin"), {2000000000, 10}},
        };
        EXPECT_EQ(fileEntries(dir), expected);
        // 3 + 10 bytes; the file inside d1 is not counted, so the total does not descend into
        // subfolders.
        EXPECT_EQ(dir.getSize(), 13u);
    }
}

TEST_F(DirTest, BackslashesAndRelativePaths) {
    // The backslash in the given path comes back as a slash in getName and in the file names.
    Dir dir((root + "\\d1").c_str());
    ASSERT_EQ(dir.isOpened(), 1);
    EXPECT_EQ(std::string(dir.getName()), root + "/d1/");
    EXPECT_EQ(dir.getNumDirs(), 0);
    ASSERT_EQ(dir.getNumFiles(), 1);
    EXPECT_EQ(std::string(dir.getFileName(0)), root + "/d1/inner.txt");
    EXPECT_EQ(dir.getFileMTime(0), 1234567);
    EXPECT_EQ(dir.getFileSize(0), 5u);

    // The relative paths below resolve against root from here on; TearDown moves back.
    ASSERT_EQ(chdir(root.c_str()), 0);
    Dir relative("d1");
    ASSERT_EQ(relative.isOpened(), 1);
    EXPECT_STREQ(relative.getName(), "d1/");
    EXPECT_STREQ(relative.getFileName(0), "d1/inner.txt");

    // The empty path lists the current directory with bare names.
    Dir current("");
    ASSERT_EQ(current.isOpened(), 1);
    EXPECT_STREQ(current.getName(), "");
    EXPECT_EQ(dirNames(current), (std::set<std::string>{"d1/", "d2/"}));
    EXPECT_EQ(fileEntries(current).count("a.txt"), 1u);
}

TEST_F(DirTest, FailuresLeaveItClosed) {
    // The last case names a regular file with a slash after it, which must be refused just like
    // the file without one.
    const std::string cases[] = {path("missing"), path("a.txt"), path("a.txt/")};
    for (const std::string &name : cases) {
        SCOPED_TRACE(name);
        Dir dir;
        EXPECT_EQ(dir.open(name.c_str()), 0);
        EXPECT_EQ(dir.isOpened(), 0);
        EXPECT_EQ(dir.getName(), nullptr);
        // A failed open leaves empty lists and a zero total, not merely a cleared open state.
        EXPECT_EQ(dir.getNumFiles() + dir.getNumDirs(), 0);
        EXPECT_EQ(dir.getSize(), 0u);
    }
    Dir none(nullptr);
    EXPECT_EQ(none.isOpened(), 0);
}

TEST_F(DirTest, CloseAndReopen) {
    Dir dir;
    EXPECT_EQ(dir.close(), 0);
    ASSERT_EQ(dir.open(root.c_str()), 1);
    // An open on an already open Dir is refused and leaves the first listing alone, which the
    // unchanged total of 13 confirms.
    EXPECT_EQ(dir.open(path("d1").c_str()), 0);  // already open
    EXPECT_EQ(dir.getSize(), 13u);
    EXPECT_EQ(dir.close(), 1);
    EXPECT_EQ(dir.close(), 0);
    EXPECT_EQ(dir.isOpened(), 0);
    EXPECT_EQ(dir.getNumDirs() + dir.getNumFiles(), 0);
    EXPECT_EQ(dir.getSize(), 0u);

    // The counts start afresh on reopening: the total is 5, not 13 + 5 = 18.
    ASSERT_EQ(dir.open(path("d1").c_str()), 1);
    EXPECT_EQ(dir.getSize(), 5u);
    EXPECT_EQ(dir.getNumFiles(), 1);
    EXPECT_EQ(dir.getNumDirs(), 0);
}

TEST_F(DirTest, IndicesOutsideTheListsAnswerNothing) {
    Dir dir(root.c_str());
    EXPECT_EQ(dir.getDirName(-1), nullptr);
    EXPECT_EQ(dir.getDirName(dir.getNumDirs()), nullptr);
    EXPECT_EQ(dir.getFileName(dir.getNumFiles()), nullptr);
    // A bad index gives -1 as the time but 0 as the size, so the size alone cannot tell it from an
    // empty file.
    EXPECT_EQ(dir.getFileMTime(-1), -1);
    EXPECT_EQ(dir.getFileSize(99), 0u);
}

// Only folders and regular files, reached directly or through links, are
// listed: a FIFO would block whoever opens it, and a broken link, a socket
// or a device has no file contents to give.
TEST_F(DirTest, ListsOnlyFoldersAndRegularFilesThroughLinks) {
    fs::create_directory(path("links"));
    fs::create_symlink(path("b.bin"), path("links/tofile"));
    fs::create_symlink(path("d1"), path("links/todir"));
    fs::create_symlink(path("nowhere"), path("links/broken"));
    fs::create_symlink("/dev/null", path("links/todevice"));
    ASSERT_EQ(mkfifo(path("links/fifo").c_str(), 0600), 0);
    fs::create_symlink(path("links/fifo"), path("links/tofifo"));
    // Binding a Unix socket to a path creates an entry of socket type there, the one kind that the
    // calls above do not make.
    int unixSocket = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(unixSocket, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("links/socket");
    // The strict comparison leaves room for the terminating zero that strcpy writes.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(unixSocket, reinterpret_cast<struct sockaddr *>(&address), sizeof(address)), 0);

    Dir dir(path("links").c_str());
    close(unixSocket);
    ASSERT_EQ(dir.isOpened(), 1);
    std::string base = path("links/");
    EXPECT_EQ(dirNames(dir), (std::set<std::string>{base + "todir/"}));
    // For a link, the time and size are those of its target: tofile reports the 10 bytes and the
    // time given to b.bin.
    EXPECT_EQ(fileEntries(dir), (std::map<std::string, FileInfo>{{base + "tofile", {2000000000, 10}}}));
    EXPECT_EQ(dir.getSize(), 10u);
}

TEST_F(DirTest, LongNamesAreKeptWhole) {
    std::string deep = root;
    std::string component(200, 'n');
    // Each level adds a slash and 201 characters, so five levels give 1010, and the leaf adds 241
    // more. The full name passes 1023 characters although no single component exceeds 240.
    for (int i = 0; i < 5; i++) {
        deep += "/" + component + std::to_string(i);
        fs::create_directory(deep);
    }
    std::string leaf(240, 'f');
    std::ofstream(deep + "/" + leaf) << "xy";
    Dir dir(deep.c_str());
    ASSERT_EQ(dir.isOpened(), 1);
    ASSERT_EQ(dir.getNumFiles(), 1);
    std::string name = dir.getFileName(0);
    EXPECT_GT(name.size(), 1023u);
    EXPECT_EQ(name, deep + "/" + leaf);
    EXPECT_TRUE(fs::exists(name));
}

TEST_F(DirTest, ManyEntries) {
    fs::create_directory(path("many"));
    for (int i = 0; i < 600; i++) std::ofstream(path("many/f" + std::to_string(i))) << std::string(i % 3, 'x');
    for (int i = 0; i < 300; i++) fs::create_directory(path("many/d" + std::to_string(i)));
    Dir dir(path("many").c_str());
    EXPECT_EQ(dir.getNumFiles(), 600);
    EXPECT_EQ(dir.getNumDirs(), 300);
    // The sizes repeat as 0, 1, 2, so the total is 200 * (0 + 1 + 2) = 600.
    EXPECT_EQ(dir.getSize(), 600u);  // 200 of each size 0, 1 and 2
    // As many distinct names as entries means that none was listed twice in place of another.
    EXPECT_EQ(fileEntries(dir).size(), 600u);
    EXPECT_EQ(dirNames(dir).size(), 300u);
}

// The path is already a slash, so no second one may be added: the entries read "/tmp/" and not
// "//tmp/". The machine must have both /tmp and /etc.
TEST_F(DirTest, RootListsTheRootDirectory) {
    Dir dir("/");
    ASSERT_EQ(dir.isOpened(), 1);
    EXPECT_STREQ(dir.getName(), "/");
    std::set<std::string> names = dirNames(dir);
    EXPECT_EQ(names.count("/tmp/"), 1u);
    EXPECT_EQ(names.count("/etc/"), 1u);
    for (const std::string &name : names) {
        EXPECT_EQ(name.front(), '/');
        EXPECT_EQ(name.back(), '/');
    }
}

TEST_F(DirTest, ReleaseDeletesAListingWithoutAnId) {
    Dir *loose = new Dir(root.c_str());
    loose->release();  // deleted: a leak would show in the sanitizer build
    Dir kept(root.c_str());
    // Once getID has been called, release must leave the object in place: kept lives on the stack,
    // and getObject still finds it under its id.
    int id = kept.getID();
    kept.release();
    EXPECT_EQ(OrvanelBaseObject::getObject(id), &kept);
    EXPECT_EQ(kept.getWeakHolder(), nullptr);
}

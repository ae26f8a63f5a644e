/*
 * These tests drive File, the Stream kept on disk, through opening, seeking, reading, writing and
 * closing, and check the bytes it leaves with contents. Much of the weight is on failure: a File
 * that is closed, read-only or at its end must answer with a fixed value and raise its error flag
 * where the test asks for it. That flag stays up until close. Written data is compared on disk
 * after the writing File has been closed or destroyed, so that nothing is still waiting in a
 * buffer.
 */
#include "core/File.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/core/ScratchFolderTest.h"

using namespace Orvanel;
namespace fs = std::filesystem;

namespace {

using FileTest = OrvanelTest::ScratchFolderTest;

}  // namespace

TEST_F(FileTest, OpenAndClose) {
    File file;
    EXPECT_EQ(file.getType(), Stream::STREAM_FILE);
    EXPECT_EQ(file.isOpened(), 0);
    EXPECT_EQ(file.getName(), nullptr);
    // Closing a File that was never opened, or closing it twice, counts as success.
    EXPECT_EQ(file.close(), 0);

    EXPECT_EQ(file.open(path("missing").c_str(), "rb"), 0);
    EXPECT_EQ(file.isOpened(), 0);
    EXPECT_EQ(file.getName(), nullptr);

    std::string name = path("a.bin");
    ASSERT_EQ(file.open(name.c_str(), "wb"), 1);
    EXPECT_EQ(file.isOpened(), 1);
    EXPECT_STREQ(file.getName(), name.c_str());
    // An open file is not opened again over itself.
    EXPECT_EQ(file.open(path("b.bin").c_str(), "wb"), 0);
    EXPECT_STREQ(file.getName(), name.c_str());
    EXPECT_FALSE(fs::exists(path("b.bin")));
    EXPECT_EQ(file.puts("hello"), true);
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(file.isOpened(), 0);
    EXPECT_EQ(file.getName(), nullptr);
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(contents("a.bin"), "hello");

    File opened(name.c_str(), "rb");
    EXPECT_EQ(opened.isOpened(), 1);
    // A constructor has no return value, so isOpened is the way to learn that opening failed.
    File failed(path("none").c_str(), "rb");
    EXPECT_EQ(failed.isOpened(), 0);
}

TEST_F(FileTest, NamesAreKeptAsGivenAlsoWhenRelative) {
    put("rel.txt", "x");
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    File file;
    int opened = file.open("./rel.txt", "rb");
    // The name is copied before close, which resets it to null; the fallback is there because a
    // std::string must not be built from null. The checks wait until the old folder is restored,
    // since a fatal one in between would leave the process in the scratch folder.
    std::string name = file.getName() ? file.getName() : "";
    file.close();
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(name, "./rel.txt");
}

TEST_F(FileTest, LongNamesOpen) {
    std::string deep = dir;
    for (int i = 0; i < 6; i++) {
        // Six levels of 201 characters add 1206 to the path, past the 1023 asserted below, while
        // each single name stays under the usual limit of 255 bytes.
        deep += "/" + std::string(200, static_cast<char>('a' + i));
        ASSERT_TRUE(fs::create_directory(deep));
    }
    std::string name = deep + "/\xC3\xA9t\xC3\xA9.bin";  // UTF-8 bytes as given
    ASSERT_GT(name.size(), 1023u);
    File out;
    ASSERT_EQ(out.open(name.c_str(), "wb"), 1);
    EXPECT_EQ(std::string(out.getName()), name);
    EXPECT_TRUE(out.puts("long"));
    EXPECT_EQ(out.close(), 0);
    File in(name.c_str(), "rb");
    ASSERT_EQ(in.isOpened(), 1);
    EXPECT_EQ(in.getSize(), 4);
}

// On Linux fopen opens a directory for reading without complaint, so the "rb" case needs a check
// of its own; "wb" is already refused by the system.
TEST_F(FileTest, DirectoriesAreRefused) {
    File file;
    EXPECT_EQ(file.open(dir.c_str(), "rb"), 0);
    EXPECT_EQ(file.isOpened(), 0);
    EXPECT_EQ(file.open(dir.c_str(), "wb"), 0);
}

TEST_F(FileTest, SeeksTellAndSize) {
    put("data", "0123456789");
    File file(path("data").c_str(), "rb");
    ASSERT_TRUE(file.isOpened());
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(file.getSize(), 10);

    struct Step {
        const char *name;
        int (File::*seek)(int64_t);
        int64_t offset;
        int64_t position;
        int next;
    };
    // Relative rows depend on the getc that ended the row before. Set 3 reads '3' and stands at 4,
    // so cur +2 gives 6; that read leads to 7, so cur -3 gives 4. The last row shows that a seek
    // makes the file readable again after getc has hit the end.
    const Step steps[] = {
        {"set", &File::seekSet, 3, 3, '3'},
        {"cur forward", &File::seekCur, 2, 6, '6'},
        {"cur back", &File::seekCur, -3, 4, '4'},
        {"end -4", &File::seekEnd, -4, 6, '6'},
        {"end 0", &File::seekEnd, 0, 10, -1},
        {"set 0", &File::seekSet, 0, 0, '0'},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ((file.*step.seek)(step.offset), 1);
        EXPECT_EQ(file.tell(), step.position);
        // getSize leaves the position where it was.
        EXPECT_EQ(file.getSize(), 10);
        EXPECT_EQ(file.tell(), step.position);
        EXPECT_EQ(file.getc(), step.next);
    }
    EXPECT_EQ(file.seekSet(-1), 0);
    // 10 - 11 would land before the first byte.
    EXPECT_EQ(file.seekEnd(-11), 0);
}

TEST_F(FileTest, ReadingPastTheEndSetsTheErrorFlagUntilClose) {
    put("three", "abc");
    File file(path("three").c_str(), "rb");
    char buffer[8] = {};
    EXPECT_EQ(file.isAvailable(), 1);
    EXPECT_EQ(file.read(buffer, 1, 2), 2u);
    EXPECT_EQ(file.isError(), 0);
    EXPECT_EQ(file.eof(), 0);
    // Four bytes are asked for and one is left: the call returns that one and raises the flag, so
    // a short read delivers its data and still counts as an error.
    EXPECT_EQ(file.read(buffer, 1, 4), 1u);
    EXPECT_EQ(buffer[0], 'c');
    EXPECT_EQ(file.isError(), 1);
    EXPECT_NE(file.eof(), 0);
    EXPECT_EQ(file.isAvailable(), 0);
    EXPECT_EQ(file.getc(), -1);

    EXPECT_EQ(file.close(), 0);
    // close clears the flag, so the same object can be opened again with no trace of the earlier
    // failure.
    EXPECT_EQ(file.isError(), 0);
    ASSERT_EQ(file.open(path("three").c_str(), "rb"), 1);
    EXPECT_EQ(file.isError(), 0);
    EXPECT_EQ(file.isAvailable(), 1);
    EXPECT_EQ(file.getc(), 'a');
}

TEST_F(FileTest, ShortWritesSetTheErrorFlag) {
    put("ro", "abc");
    File file(path("ro").c_str(), "rb");
    EXPECT_EQ(file.write("xy", 1, 2), 0u);
    EXPECT_EQ(file.isError(), 1);
    EXPECT_FALSE(file.writeInt(5));
}

TEST_F(FileTest, OverflowingRequestsAreRefused) {
    put("x", "abcdef");
    File file(path("x").c_str(), "rb");
    char buffer[8];
    // Size times count does not fit in size_t here. A wrapped product could pass for a valid
    // length, so the request must fail whole, with the position still at 0.
    EXPECT_EQ(file.read(buffer, SIZE_MAX / 2, 3), 0u);
    EXPECT_EQ(file.isError(), 1);
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(file.write(buffer, 3, SIZE_MAX / 2), 0u);
}

// The failure value differs by call: -1 from getc, tell and flush, 0 from the others. A 0 from
// readInt or getSize therefore looks the same as a stored zero or an empty file, and callers need
// isOpened or isError to tell them apart.
TEST_F(FileTest, ClosedFileAnswersFailure) {
    File file;
    char buffer[4];
    EXPECT_EQ(file.read(buffer, 1, 4), 0u);
    EXPECT_EQ(file.isError(), 1);
    EXPECT_EQ(file.write("ab", 1, 2), 0u);
    EXPECT_EQ(file.getc(), -1);
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.getSize(), 0);
    EXPECT_EQ(file.seekSet(0), 0);
    EXPECT_EQ(file.seekCur(0), 0);
    EXPECT_EQ(file.seekEnd(0), 0);
    EXPECT_EQ(file.eof(), 0);
    EXPECT_EQ(file.isAvailable(), 0);
    EXPECT_EQ(file.flush(), -1);
    EXPECT_EQ(file.readInt(), 0);
}

TEST_F(FileTest, TypedFormsOnDisk) {
    std::string name = path("typed");
    {
        File out(name.c_str(), "wb");
        out.setByteOrder(Stream::STREAM_MSB);
        EXPECT_TRUE(out.writeInt(0x01020304));
        EXPECT_TRUE(out.writeString("hi"));
        EXPECT_TRUE(out.writeInt2(-63));
        // The fourth component, 5.0f, must not reach the disk: a vec3 takes 12 bytes.
        EXPECT_TRUE(out.writeVec3({{{1.0f, 0.0f, 0.0f, 5.0f}}}));
        EXPECT_TRUE(out.printf("%s\r\n", "line"));
        EXPECT_EQ(out.flush(), 0);
    }
    const unsigned char expected[] = {
        0x01, 0x02, 0x03, 0x04,                          // int, MSB
        0x00, 0x00, 0x00, 0x03, 'h', 'i', 0x00,          // string record
        0xFF, 0x00,                                      // Int2 -63
        0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // vec3: three floats, MSB
        0x00, 0x00, 0x00, 0x00,                          //
        'l', 'i', 'n', 'e', '\r', '\n',
    };
    // The length is passed explicitly because the data holds zero bytes; without it the string
    // would end at the fifth byte.
    EXPECT_EQ(contents("typed"), std::string(reinterpret_cast<const char *>(expected), sizeof(expected)));

    File in(name.c_str(), "rb");
    // The byte order belongs to the File object and is not recorded in the data, so the reader has
    // to set it again.
    in.setByteOrder(Stream::STREAM_MSB);
    EXPECT_EQ(in.readInt(), 0x01020304);
    EXPECT_STREQ(in.readString().get(), "hi");
    EXPECT_EQ(in.readInt2(), -63);
    EXPECT_EQ(in.readVec3().x, 1.0f);
    // "\r\n" comes back as "\n". At the end of the file readLine gives an empty string, not null.
    EXPECT_STREQ(in.readLine().get(), "line\n");
    EXPECT_STREQ(in.readLine().get(), "");
    EXPECT_EQ(in.isAvailable(), 0);
}

TEST_F(FileTest, CopiesBetweenFilesThroughStreams) {
    std::string big(10000, 'z');
    big[9999] = 'e';
    put("src", big);
    File source(path("src").c_str(), "rb");
    File destination(path("dst").c_str(), "wb");
    // The request is twice what the source holds; the return value is the number of bytes really
    // moved. The odd last byte 'e' shows that the tail arrived.
    EXPECT_EQ(source.readStream(&destination, 1, 20000), 10000u);
    destination.close();
    EXPECT_EQ(contents("dst"), big);
}

TEST_F(FileTest, ReleaseDeletesAFileWithoutAnId) {
    File *file = new File(path("r").c_str(), "wb");
    // release deletes the object, so it must come from new and must not be used afterwards. The
    // file on disk stays.
    file->release();  // no leak, no crash: the object is gone
    EXPECT_TRUE(fs::exists(path("r")));
}

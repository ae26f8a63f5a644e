// The File and Dir rows: listings with whole normalised paths, the checks
// every wrapper makes first, index checks, and file positions and sizes.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "tests/corelib/support/CoreScripts.h"

using CoreScriptsTest::CoreScripts;

namespace {

// Runs small scripts against real files and directories and compares either one formatted result
// or the error text. Most success cases pack many calls into a single script whose return string
// is checked whole, so a failure shows all the values together. The refusals go through
// expectMessages, which runs every call as a script of its own after the same setup, since an
// error ends the script it occurs in. Each test has its own CoreScripts, and the files it needs
// are written before the scripts run.
void expectMessages(CoreScripts &scripts, const std::string &setup,
                    std::initializer_list<std::pair<const char *, const char *>> rows) {
    for (const auto &[call, message] : rows) {
        // The closing return keeps the script valid when the call raises no error. The result then
        // lacks the message, and the check below fails with the text it got.
        const std::string got = scripts.runMain(setup + call + "; return \"\";");
        EXPECT_NE(got.find(message), std::string::npos) << call << "\n" << got;
    }
}

// Subdirectories end in '/', files carry their size and time; the script
// sorts the system's order before printing.
TEST(DirClass, ListsWholeNormalisedPaths) {
    CoreScripts scripts;
    // The parent comes first, because mkdir creates one level only and the files below need both
    // the directory and its place.
    mkdir(scripts.path("tree").c_str(), 0755);
    mkdir(scripts.path("tree/sub").c_str(), 0755);
    scripts.files.write("tree/a.txt", "hello");
    scripts.files.write("tree/b.bin", "abc");
    const std::string tree = scripts.path("tree");
    // The file time is only compared with a fixed past moment, as its exact value depends on when
    // the test runs. The second open follows a close on the same object, and its path already ends
    // in a slash.
    const std::string got = scripts.runMain(
        "Dir d = new Dir(\"" + tree + "\"); string names[0];"
        " for (int i = 0; i < d.getNumFiles(); i++) names.append(format(\"%s=%d\", d.getFileName(i), d.getFileSize(i)));"
        " names.sort(); string s = format(\"%s|%d|%d|%s\", d.getName(), d.getSize(), d.getNumDirs(), d.getDirName(0));"
        " for (int i = 0; i < names.size(); i++) s += \"|\" + names[i];"
        " int recent = d.getFileMTime(0) > 1600000000; d.close(); int reopened = d.open(\"" + tree + "/sub/\");"
        " return s + format(\"|%d|%d|%d|%d\", recent, reopened, d.getNumFiles(), d.getNumDirs());");
    // The sizes 5 and 3 add up to the 8 of getSize, and getName gains a final slash that the path
    // given to the constructor lacked. The last four numbers are the recent time, the successful
    // reopening, and the zero files and zero directories of the empty sub. The outer quotes belong
    // to the way a string result is printed.
    EXPECT_EQ(got, "'" + tree + "/|8|1|" + tree + "/sub/|" + tree + "/a.txt=5|" + tree + "/b.bin=3|1|1|0|0'");

    // The root lists its directories; a missing path opens nothing, quietly.
    EXPECT_EQ(scripts.runMain("Dir d = new Dir(\"/\"); int found = 0;"
                              " for (int i = 0; i < d.getNumDirs(); i++) found += d.getDirName(i) == \"/tmp/\";"
                              " Dir none = new Dir(\"" + tree + "/missing\"); Dir empty = new Dir();"
                              " return format(\"%s %d %d %d\", d.getName(), found, none.isOpened(), empty.isOpened());"),
              "'/ 1 0 0'");
}

TEST(DirClass, EveryWrapperChecksTheListingAndItsIndices) {
    CoreScripts scripts;
    expectMessages(scripts, "Dir d = new Dir(); ",
                   {{"d.close()", "Dir::close(): directory is not opened\n"},
                    {"d.getName()", "Dir::getName(): directory is not opened\n"},
                    {"d.getSize()", "Dir::getSize(): directory is not opened\n"},
                    {"d.getNumDirs()", "Dir::getNumDirs(): directory is not opened\n"},
                    {"d.getDirName(0)", "Dir::getDirName(): directory is not opened\n"},
                    {"d.getNumFiles()", "Dir::getNumFiles(): directory is not opened\n"},
                    {"d.getFileName(0)", "Dir::getFileName(): directory is not opened\n"},
                    {"d.getFileMTime(0)", "Dir::getFileMTime(): directory is not opened\n"},
                    {"d.getFileSize(0)", "Dir::getFileSize(): directory is not opened\n"}});
    // The cases below hold only while this directory has no subdirectory and at most one file,
    // because they expect directory 0 and file 1 to be refused. A test that writes more files here
    // would break them.
    const std::string opened = "Dir d = new Dir(\"" + scripts.files.dir + "\"); ";
    expectMessages(scripts, opened,
                   {{"d.open(\"/\")", "Dir::open(): directory is already opened\n"},
                    {"d.getDirName(0)", "Dir::getDirName(): bad directory number 0\n"},
                    {"d.getFileName(1)", "Dir::getFileName(): bad file number 1\n"},
                    {"d.getFileName(-1)", "Dir::getFileName(): bad file number -1\n"},
                    {"d.getFileMTime(9)", "Dir::getFileMTime(): bad file number 9\n"},
                    {"d.getFileSize(1)", "Dir::getFileSize(): bad file number 1\n"}});
}

TEST(FileClass, PositionsSizesAndTheCheckBeforeEachRow) {
    CoreScripts scripts;
    const std::string name = scripts.files.write("data.txt", "abcdef");
    // With six bytes, seekEnd(-2) lands on 4 and reads e, and seekSet(1) followed by seekCur(1)
    // lands on 2 and reads c. At position 6 eof is still 0, because only a read that finds nothing
    // sets it: getc returns -1, and then eof is 1.
    EXPECT_EQ(scripts.runMain("File f = new File(\"" + name + "\", \"rb\"); f.seekEnd(0); long end = f.tell();"
                              " f.seekEnd(-2); int c = f.getc(); f.seekSet(1); f.seekCur(1); int d = f.getc();"
                              " f.seekSet(6); int e1 = f.eof(); int last = f.getc(); int e2 = f.eof(); long size = f.getSize();"
                              " string n = f.getName(); int fl = f.flush(); f.close();"
                              " return format(\"%d %c %c %d %d %d %d %d %d %d\", end, c, d, e1, last, e2, size, n == \"" +
                              name + "\", fl, f.isOpened());"),
              "'6 e c 0 -1 1 6 1 0 0'");
    // A file that cannot be opened leaves the object closed, without a message.
    EXPECT_EQ(scripts.runMain("File f = new File(\"" + scripts.path("missing") + "\", \"rb\");"
                              " File g = new File(); int o = g.open(\"" + name + "\", \"rb\");"
                              " return format(\"%d %d\", f.isOpened(), o);"),
              "'0 1'");
    expectMessages(scripts, "File f = new File(); ",
                   {{"f.close()", "File::close(): file is not opened\n"},
                    {"f.getName()", "File::getName(): file is not opened\n"},
                    {"f.getSize()", "File::getSize(): file is not opened\n"},
                    {"f.eof()", "File::eof(): file is not opened\n"},
                    {"f.getc()", "File::getc(): file is not opened\n"},
                    {"f.seekSet(0)", "File::seekSet(): file is not opened\n"},
                    {"f.seekEnd(0)", "File::seekEnd(): file is not opened\n"},
                    {"f.seekCur(0)", "File::seekCur(): file is not opened\n"},
                    {"f.tell()", "File::tell(): file is not opened\n"},
                    {"f.flush()", "File::flush(): file is not opened\n"}});
    // The file has to exist, since a failed open in the constructor would leave f closed and the
    // second open would not be refused with this message.
    expectMessages(scripts, "File f = new File(\"" + name + "\", \"rb\"); ",
                   {{"f.open(\"x\", \"rb\")", "File::open(): file is already opened\n"}});
}

// Writes go through the Stream rows; the file holds exactly what was written.
TEST(FileClass, WritesReachTheFile) {
    CoreScripts scripts;
    const std::string name = scripts.path("out.bin");
    // The int is stored low byte first, so 0x64636261 becomes the bytes 61 62 63 64, which read as
    // abcd, and puts adds the e without a terminator. Closing before the second open makes sure
    // the written bytes are in the file when it is read back.
    EXPECT_EQ(scripts.runMain("File f = new File(\"" + name + "\", \"wb\"); f.writeInt(0x64636261); f.puts(\"e\"); f.close();"
                              " f.open(\"" + name + "\", \"rb\"); return f.gets();"),
              "'abcde'");
}

}  // namespace

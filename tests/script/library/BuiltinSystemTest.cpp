// System, time and file built-ins, run through the adapters that register
// them. File-touching cases work inside a fresh temporary directory that is
// also the current directory, so relative names stay inside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/binding/ExternFunction.h"
#include "script/library/BuiltinSystem.h"
#include "tests/script/library/support/AdapterFixture.h"

namespace Orvanel::LibraryTest {
namespace {

namespace fs = std::filesystem;

// 2024-03-05 (a Tuesday) 09:07:03 UTC.
constexpr int64_t MARCH_5 = 1709629623;

// Checks the system, time and file built-ins against the real operating system: they start
// programs, sleep, and create, copy and delete files. Before a test runs, the fixture fixes the
// time zone to UTC and moves into a new temporary directory; afterwards it puts both back and
// deletes the directory. Tests prepare files with put() or std::filesystem, call the built-ins
// through tables or call(), and then look at the disk with contents() and exists(), so a return
// value alone is not relied on. Environment, time zone and current directory belong to the whole
// process, so tests must not run in parallel threads.
class SystemTest : public AdapterTest {
protected:
    void SetUp() override {
        const char *zone = std::getenv("TZ");
        // Copied at once, because the setenv() below may invalidate the pointer that getenv()
        // returned.
        savedZone = zone ? zone : "";
        // Tells an unset TZ from an empty one, which savedZone cannot do; TearDown needs the
        // difference.
        hadZone = zone != nullptr;
        setenv("TZ", "UTC0", 1);
        // Makes the C library take up the new TZ, so the expected dates do not depend on the
        // machine's own zone.
        tzset();
        // A writable array, since mkdtemp() replaces the X characters in place with the name it
        // created.
        char pattern[] = "/tmp/orvanel-bs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        char resolved[PATH_MAX];
        // Resolves links in the path, for instance where /tmp is one itself. Otherwise comparing
        // dir with the current directory would fail.
        ASSERT_NE(realpath(pattern, resolved), nullptr);
        dir = resolved;
        // Has to come before the chdir() below, which loses the place that TearDown returns to.
        ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
        ASSERT_EQ(::chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        // Leaves the directory before deleting it, so the process does not stay in one that no
        // longer exists.
        EXPECT_EQ(::chdir(previous), 0);
        fs::remove_all(dir);
        if (hadZone) setenv("TZ", savedZone.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

    // The stream is a temporary that closes at the end of the statement, so the data is written
    // out before a built-in looks at the file. An existing file is overwritten; a missing parent
    // directory is not created.
    static void put(const std::string &name, const std::string &content) {
        std::ofstream(name, std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string, so absence has to be tested with
    // exists().
    static std::string contents(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir;
    char previous[PATH_MAX];
    std::string savedZone;
    bool hadZone = false;
};

TEST_F(SystemTest, DateRendersConversions) {
    // Case matters: %M is the month and %m the minute. Numbers accept printf-like flags, width and
    // precision, so day 5 becomes "5   " with %-4D and "005" with %.3D, while names such as %05a
    // ignore them. %W counts weekdays from Sunday as 1, hence 3 for this Tuesday; two days earlier
    // is a Sunday. A null format gives an empty text.
    runTable({
        {plain(&Builtin::date_2), {S("%Y-%02M-%02D"), L(MARCH_5)}, "'2024-03-05'"},
        {plain(&Builtin::date_2), {S("%h:%m:%s|%02h:%02m:%02s"), L(MARCH_5)}, "'9:7:3|09:07:03'"},
        {plain(&Builtin::date_2), {S("%-4D|%4D|%.3D"), L(MARCH_5)}, "'5   |   5|005'"},
        {plain(&Builtin::date_2), {S("%W %a %b"), L(MARCH_5)}, "'3 Tue Mar'"},
        {plain(&Builtin::date_2), {S("%W"), L(MARCH_5 - 2 * 86400)}, "'1'"},  // a Sunday
        {plain(&Builtin::date_2), {S("%d"), L(MARCH_5)}, "'Tue Mar 5, 09:07'"},
        {plain(&Builtin::date_2), {S("%d"), L(0)}, "'Thu Jan 1, 00:00'"},
        {plain(&Builtin::date_2), {S("%05a|%3b|100%%"), L(0)}, "'Thu|Jan|100%'"},
        {plain(&Builtin::date_2), {S("no conversions"), L(0)}, "'no conversions'"},
        {plain(&Builtin::date_2), {I(0), L(0)}, "''"},
        {plain(&Builtin::date_2), {S("%Y"), L(INT64_MAX)}, "''"},  // beyond the local-time conversion
    });
}

TEST_F(SystemTest, DateReportsBadFormats) {
    std::string result;
    // stderrOf() returns what was printed, so the call's own result leaves the lambda through the
    // captured variable.
    std::string printed = ScriptTest::stderrOf([&] { result = call(plain(&Builtin::date_2), {S("a%xb%Y"), L(0)}); });
    // Only the unknown conversion is dropped; formatting goes on behind it, and %Y still yields
    // 1970.
    EXPECT_EQ(result, "'ab1970'");
    EXPECT_EQ(printed, "date(): unknown format \"x\" in \"a%xb%Y\" string\n");
    printed = ScriptTest::stderrOf([&] { result = call(plain(&Builtin::date_2), {S("abc%02"), L(0)}); });
    // A format that ends inside a conversion keeps the text before it.
    EXPECT_EQ(result, "'abc'");
    EXPECT_EQ(printed, "date(): bad format \"abc%02\"\n");
}

TEST_F(SystemTest, CurrentTimeAndClock) {
    // The two readings around the call bracket it, so the check holds even if a second passes in
    // between.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const std::string now = call(plain(&Builtin::time), {});
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    ASSERT_EQ(now.back(), 'L');
    // stoll() stops at the 'L' that marks a long in the rendered result.
    const int64_t seconds = std::stoll(now);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);

    // date(format) is date(format, time()): the year and day cannot both change in a test.
    const std::string today = call(plain(&Builtin::date_1), {S("%Y-%M-%D")});
    EXPECT_EQ(today, call(plain(&Builtin::date_2), {S("%Y-%M-%D"), L(after)}));

    // Reads the built-in clock as seconds; stod() stops at the 'd' that marks a double.
    auto clock = [&] {
        const std::string text = call(ret(&Builtin::clock), {});
        EXPECT_EQ(text.back(), 'd');
        return std::stod(text);
    };
    // Measures on the steady clock, which changes to the system time do not disturb, and returns
    // the elapsed time so that each caller sets its own bound.
    auto usleep = [&](int microseconds) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(call(plain(&Builtin::usleep), {I(microseconds)}), "0");
        return std::chrono::steady_clock::now() - start;
    };
    const double first = clock();
    EXPECT_GE(usleep(20000), std::chrono::milliseconds(20));
    // The built-in clock must advance during a sleep, so it cannot be measuring processor time.
    // One millisecond of slack allows for the two clocks being different.
    EXPECT_GE(clock() - first, 0.019);
    // Below one millisecond, and below zero, the call only yields.
    EXPECT_LT(usleep(999), std::chrono::milliseconds(500));
    // Taken as unsigned 32-bit, this value would be 2294967296 microseconds, a sleep of about 38
    // minutes.
    EXPECT_LT(usleep(-2000000000), std::chrono::milliseconds(500));
}

TEST_F(SystemTest, SystemStartsProgramsWithoutAShell) {
    // With 1 as second argument the call waits and returns the exit status; with 0 it returns 0
    // without it, even for "exit 3". Quotes only group words: the fourth row passes sh a script,
    // then "sh" as $0 and "a b" as $1, and the test succeeds only if the space survived. A missing
    // program, an open quote and a blank or null line all give -1.
    runTable({
        {ret(&Builtin::system), {S("sh -c 'exit 3'"), I(1)}, "3"},
        {ret(&Builtin::system), {S("sh -c 'exit 3'"), I(0)}, "0"},
        {ret(&Builtin::system), {S("true"), I(1)}, "0"},
        {ret(&Builtin::system), {S("sh -c 'test \"$1\" = \"a b\"' sh \"a b\""), I(1)}, "0"},
        {ret(&Builtin::system), {S("orvanel-no-such-program"), I(1)}, "-1"},
        {ret(&Builtin::system), {S("sh -c 'exit 3"), I(1)}, "-1"},  // quote never closed
        {ret(&Builtin::system), {S("  "), I(1)}, "-1"},
        {ret(&Builtin::system), {I(0), I(1)}, "-1"},
    });
    // No shell reads the line: its operators are plain arguments.
    EXPECT_EQ(call(ret(&Builtin::system), {S("touch made; touch also"), I(1)}), "0");
    // touch received "made;", "touch" and "also" as three names, so the semicolon became part of a
    // file name.
    EXPECT_TRUE(fs::exists("made;"));
    EXPECT_TRUE(fs::exists("also"));
    EXPECT_FALSE(fs::exists("made"));
}

TEST_F(SystemTest, EnvironmentVariables) {
    setenv("ORVANEL_BS_VALUE", "v\xC3\xA9 x", 1);
    // Removes a value that may have been inherited from the environment of the test run.
    unsetenv("ORVANEL_BS_UNSET");
    runTable({
        {ret(&Builtin::getenv), {S("ORVANEL_BS_VALUE")}, "'v\xC3\xA9 x'"},
        {ret(&Builtin::getenv), {S("ORVANEL_BS_UNSET")}, "''"},
        {ret(&Builtin::getenv), {I(0)}, "''"},
    });
    // The fixture restores only TZ, so the test clears its own variable.
    unsetenv("ORVANEL_BS_VALUE");
}

TEST_F(SystemTest, DirectoriesAreMadeAndRemoved) {
    // The rows build on each other and must keep their order. The second argument of mkdir allows
    // missing parents to be created, and with it an existing directory counts as success. With 0,
    // rmdir removes empty directories only, so "a" stays and is filled below.
    runTable({
        {ret(&Builtin::mkdir), {S("a/b/c"), I(0)}, "0"},
        {ret(&Builtin::mkdir), {S("a/b/c"), I(1)}, "1"},
        {ret(&Builtin::mkdir), {S("a/b/c"), I(1)}, "1"},
        {ret(&Builtin::mkdir), {S("a/b/d/"), I(1)}, "1"},
        {ret(&Builtin::mkdir), {S("single"), I(0)}, "1"},
        {ret(&Builtin::mkdir), {S(""), I(1)}, "0"},
        {ret(&Builtin::is_dir), {S("a/b/c")}, "1"},
        {ret(&Builtin::is_dir), {S("a/b/d")}, "1"},
        {ret(&Builtin::rmdir), {S("a"), I(0)}, "0"},
        {ret(&Builtin::rmdir), {S("single"), I(0)}, "1"},
        {ret(&Builtin::rmdir), {S("single"), I(0)}, "0"},
        {ret(&Builtin::rmdir), {I(0), I(1)}, "0"},
    });
    put("a/top.txt", "1");
    put("a/b/c/deep.txt", "2");
    // A name with a leading dot, which the recursive removal must find too, or its parent would
    // not be empty.
    put("a/b/.hidden", "3");
    EXPECT_EQ(call(ret(&Builtin::rmdir), {S("a"), I(0)}), "0");
    EXPECT_TRUE(fs::exists("a/b/c/deep.txt"));
    EXPECT_EQ(call(ret(&Builtin::rmdir), {S("a"), I(1)}), "1");
    EXPECT_FALSE(fs::exists("a"));
    // Removing a tree that is already gone is reported as a failure.
    EXPECT_EQ(call(ret(&Builtin::rmdir), {S("a"), I(1)}), "0");
    fs::create_directory("f");
    put("f/x", "file");
    EXPECT_EQ(call(ret(&Builtin::rmdir), {S("f/x"), I(1)}), "0");  // a file is no directory
    EXPECT_TRUE(fs::exists("f/x"));
}

TEST_F(SystemTest, RecursiveRemovalStaysInsideTheTree) {
    fs::create_directories("outside/inner");
    put("outside/keep.txt", "precious");
    put("outside/inner/keep2.txt", "precious");
    fs::create_directories("tree/sub");
    put("tree/sub/f", "x");
    // The link targets are absolute because a relative one would be resolved from the link's own
    // directory, not from the current one.
    fs::create_directory_symlink(dir + "/outside", "tree/sub/dirlink");
    fs::create_symlink(dir + "/outside/keep.txt", "tree/filelink");
    // The links inside the tree must be removed as links. Following dirlink would empty "outside",
    // which the checks below would show.
    EXPECT_EQ(call(ret(&Builtin::rmdir), {S("tree"), I(1)}), "1");
    EXPECT_FALSE(fs::exists("tree"));
    EXPECT_EQ(contents("outside/keep.txt"), "precious");
    EXPECT_EQ(contents("outside/inner/keep2.txt"), "precious");

    // A link named as the tree itself is not followed either.
    fs::create_directory_symlink(dir + "/outside", "link");
    EXPECT_EQ(call(ret(&Builtin::rmdir), {S("link"), I(1)}), "0");
    EXPECT_EQ(contents("outside/keep.txt"), "precious");

    // A '\' is an ordinary name byte here: "a\b" is not the directory "a/b".
    fs::create_directories("a/b");
    put("a/b/keep.txt", "precious");
    fs::create_directory("a\\b");
    put("a\\b/f", "x");
    // If '\' were turned into '/', this call would delete a/b/keep.txt.
    EXPECT_EQ(call(ret(&Builtin::rmdir), {S("a\\b"), I(1)}), "0");
    EXPECT_EQ(contents("a/b/keep.txt"), "precious");
}

TEST_F(SystemTest, FilesAreRemovedRenamedAndCopied) {
    put("one", "first");
    put("two", "second");
    // The odd 17 bytes leave a short last piece for a copy done in blocks. The pattern below
    // repeats every 251 bytes, which does not divide a power of two, so a swapped or repeated
    // block would show.
    std::string big(3 * 1048576 + 17, '\0');
    for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>(i * 31 % 251);
    put("big", big);
    // The rows run in order on the same files. rename refuses an existing target, so "one" is
    // still there for the third row, while copy overwrites "two". Copying a file onto itself
    // fails, and the check of "moved" below shows that its content survives.
    runTable({
        {ret(&Builtin::rename), {S("one"), S("two")}, "0"},
        {ret(&Builtin::rename), {S("missing"), S("x")}, "0"},
        {ret(&Builtin::rename), {S("one"), S("moved")}, "1"},
        {ret(&Builtin::copy), {S("moved"), S("two")}, "1"},
        {ret(&Builtin::copy), {S("big"), S("big2")}, "1"},
        {ret(&Builtin::copy), {S("missing"), S("x")}, "0"},
        {ret(&Builtin::copy), {S("moved"), S("nodir/x")}, "0"},
        {ret(&Builtin::copy), {S("moved"), S("moved")}, "0"},
        {ret(&Builtin::remove), {S("missing")}, "0"},
        {ret(&Builtin::remove), {S("big")}, "1"},
        {ret(&Builtin::remove), {I(0)}, "0"},
        {ret(&Builtin::chmod), {S("moved"), I(0)}, "0"},
        {ret(&Builtin::getmod), {S("moved")}, "0"},
    });
    EXPECT_FALSE(fs::exists("one"));
    EXPECT_FALSE(fs::exists("big"));
    EXPECT_EQ(contents("moved"), "first");
    // Held "second" at first; the copy replaced it after the rename had been refused.
    EXPECT_EQ(contents("two"), "first");
    // Compared with the buffer in memory, since the source file has been removed by now.
    EXPECT_EQ(contents("big2"), big);
    EXPECT_NE(fs::status("moved").permissions() & fs::perms::owner_write, fs::perms::none);  // chmod changed nothing
}

TEST_F(SystemTest, PathTests) {
    put("file", "x");
    put(".dotfile", "x");
    fs::create_directory("sub");
    // A drive needs a separator to be absolute, so "C:" is not. is_hidden requires the file to
    // exist: ".missing" gives 0 in spite of its dot.
    runTable({
        {ret(&Builtin::is_dir), {S("sub")}, "1"},
        {ret(&Builtin::is_dir), {S("file")}, "0"},
        {ret(&Builtin::is_dir), {S("")}, "0"},
        {ret(&Builtin::is_dir), {I(0)}, "0"},
        {ret(&Builtin::is_file), {S("file")}, "1"},
        {ret(&Builtin::is_file), {S("sub")}, "0"},
        {ret(&Builtin::is_file), {S("missing")}, "0"},
        {ret(&Builtin::is_file), {S("")}, "0"},
        {ret(&Builtin::is_absolute), {S("C:/x")}, "1"},
        {ret(&Builtin::is_absolute), {S("C:\\x")}, "1"},
        {ret(&Builtin::is_absolute), {S("//host/x")}, "1"},
        {ret(&Builtin::is_absolute), {S("\\\\host\\x")}, "1"},
        {ret(&Builtin::is_absolute), {S("/x")}, "1"},
        {ret(&Builtin::is_absolute), {S("C:")}, "0"},
        {ret(&Builtin::is_absolute), {S("x")}, "0"},
        {ret(&Builtin::is_absolute), {S("")}, "0"},
        {ret(&Builtin::is_absolute), {I(0)}, "0"},
        {ret(&Builtin::is_hidden), {S(".dotfile")}, "1"},
        {ret(&Builtin::is_hidden), {S("file")}, "0"},
        {ret(&Builtin::is_hidden), {S(".missing")}, "0"},
        // Hidden is the name's leading '.': asking for the state it has works,
        // asking for the other one fails rather than claiming a change.
        {ret(&Builtin::set_hidden), {S(".dotfile"), I(1)}, "1"},
        {ret(&Builtin::set_hidden), {S("file"), I(0)}, "1"},
        {ret(&Builtin::set_hidden), {S("file"), I(1)}, "0"},
        {ret(&Builtin::set_hidden), {S(".dotfile"), I(0)}, "0"},
        {ret(&Builtin::set_hidden), {S("missing"), I(0)}, "0"},
        {ret(&Builtin::is_hidden), {S(".dotfile")}, "1"},
        {ret(&Builtin::is_hidden), {S("file")}, "0"},
    });
}

TEST_F(SystemTest, ModificationTimes) {
    put("f", "x");
    fs::create_directory("d");
    // The plain int 86400 is accepted where a long is expected. A missing or null name reads as
    // -1, and setting the time of a missing file fails.
    runTable({
        {ret(&Builtin::set_mtime), {S("f"), L(MARCH_5)}, "1"},
        {ret(&Builtin::get_mtime), {S("f")}, std::to_string(MARCH_5) + "L"},
        {ret(&Builtin::set_mtime), {S("f"), I(86400)}, "1"},
        {ret(&Builtin::get_mtime), {S("f")}, "86400L"},
        {ret(&Builtin::get_mtime), {S("missing")}, "-1L"},
        {ret(&Builtin::get_mtime), {I(0)}, "-1L"},
        {ret(&Builtin::set_mtime), {S("missing"), L(MARCH_5)}, "0"},
    });
    struct stat st;
    ASSERT_EQ(stat("f", &st), 0);
    // 86400 comes from the last successful set_mtime row for "f".
    EXPECT_EQ(st.st_atime, 86400);  // the access time follows too
}

TEST_F(SystemTest, ChdirMovesTheCurrentDirectory) {
    fs::create_directory("sub");
    // The failed calls must leave the current directory alone, or the relative name "sub" in the
    // last row would not be found.
    runTable({
        {ret(&Builtin::chdir), {S("missing")}, "0"},
        {ret(&Builtin::chdir), {S("")}, "0"},
        {ret(&Builtin::chdir), {S("sub")}, "1"},
    });
    // Both sides are free of links, because SetUp resolved dir.
    EXPECT_EQ(fs::current_path(), fs::path(dir + "/sub"));
    EXPECT_EQ(call(ret(&Builtin::chdir), {S("..")}), "1");
    EXPECT_EQ(fs::current_path(), fs::path(dir));
}

TEST_F(SystemTest, PreprocessorOverTextsAndFiles) {
    // A source whose first non-blank character is '#' is taken as the text itself; other sources
    // are file names, as further below. The second argument lists definitions separated by commas:
    // "A=2,B" gives A the value 2 and defines B as empty, so "b:B;" becomes "b:;". With a null
    // list the expected results still take NDEBUG and _LINUX as defined.
    runTable({
        {ret(&Builtin::preprocessor), {S("#ifdef NDEBUG\nyes\n#else\nno\n#endif\n"), I(0)}, "'yes\n\n'"},
        {ret(&Builtin::preprocessor), {S("\n\n  #ifdef _LINUX\n  linux\n#endif\n"), I(0)}, "'linux\n\n'"},
        {ret(&Builtin::preprocessor), {S("#if A == 2\na\n#endif\n#ifdef B\nb:B;\n#endif\n"), S("A=2,B")},
         "'a\n\n\nb:;\n\n'"},
        {ret(&Builtin::preprocessor), {S("#ifdef A\na\n#endif\nz\n"), S("")}, "'z\n'"},
    });
    put("source.ovs", "#define TWICE(x) x x\nTWICE(hi)\n");
    EXPECT_EQ(call(ret(&Builtin::preprocessor), {S("source.ovs"), I(0)}), "'hi hi\n'");

    struct Failure {
        Variable source;
        const char *message;
    };
    fs::create_directory("folder");
    // A directory fails like a missing file, a null source is reported with an empty name, and a
    // source given as text is called "memory".
    const std::vector<Failure> failures = {
        {S("missing.txt"), "preprocessor(): can't open \"missing.txt\" file\n"},
        {S("folder"), "preprocessor(): can't open \"folder\" file\n"},
        {I(0), "preprocessor(): can't open \"\" file\n"},
        {S("#error boom\n"), "preprocessor(): can't parse \"memory\" file\n"},
    };
    for (const Failure &failure : failures) {
        std::string result;
        const std::string printed = ScriptTest::stderrOf(
            [&] { result = call(ret(&Builtin::preprocessor), {failure.source, I(0)}); });
        EXPECT_EQ(result, "''");
        const std::string message = failure.message;
        // Without this stop, a shorter output would make the start position below wrap around, and
        // substr() would throw.
        ASSERT_GE(printed.size(), message.size());
        // Only the end of the output is compared, so other messages may be printed before this
        // one.
        EXPECT_EQ(printed.substr(printed.size() - message.size()), message);
    }
}

}  // namespace
}  // namespace Orvanel::LibraryTest

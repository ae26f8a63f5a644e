/*
 * Runs real programs through spawnProcess and checks what comes back: exit codes, deaths by
 * signal, failures to start, inherited descriptors and the reaping of children nobody waits for.
 * The run helper adds the terminating null to an argument list, and the other two helpers poll for
 * effects that appear some time after the call has returned.
 */
#include "core/platform/SpawnOs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace Orvanel;
namespace fs = std::filesystem;

namespace {

int run(std::vector<const char *> argv, bool wait = true) {
    argv.push_back(nullptr);
    return Platform::spawnProcess(argv.data(), wait);
}

// Whether some child of this process is still waitable (running or a zombie);
// WNOWAIT leaves it for its own reaper.
bool anyChildLeft() {
    siginfo_t info{};
    // With children present but none finished, waitid returns 0 because of WNOHANG. Only a failure
    // with ECHILD means that there are none left.
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

bool eventually(const std::function<bool()> &condition) {
    // Up to 500 pauses of 10 milliseconds, about five seconds, with one last check after the final
    // pause.
    for (int i = 0; i < 500; i++) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

TEST(SpawnOsTest, ExitCodesSignalsAndFailuresToStart) {
    struct Row {
        std::vector<const char *> argv;
        int expected;
    };
    // A signal is reported as 128 plus its number, so kill -9 gives 137. A program that cannot
    // start gives -1, which stays distinct from a real exit code of 255. The row with "a b" shows
    // that an argument containing a space arrives in one piece.
    const std::vector<Row> rows = {
        {{"true"}, 0},
        {{"false"}, 1},
        {{"sh", "-c", "exit 3"}, 3},
        {{"sh", "-c", "exit 255"}, 255},
        {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
        {{"sh", "-c", "test \"$1\" = 'a b'", "sh", "a b"}, 0},
        {{"orvanel-no-such-program"}, -1},
        {{"/nonexistent/dir/prog"}, -1},
        {{""}, -1},
    };
    for (const Row &row : rows) EXPECT_EQ(run(row.argv), row.expected) << row.argv[0];
    EXPECT_EQ(Platform::spawnProcess(nullptr, true), -1);
    const char *empty[] = {nullptr};
    EXPECT_EQ(Platform::spawnProcess(empty, true), -1);
}

TEST(SpawnOsTest, OnlyTheStandardStreamsAreHandedOn) {
    const int fd = open("/dev/null", O_RDONLY);  // inheritable: no close-on-exec
    ASSERT_GE(fd, 3);
    const std::string probe = "test -e /proc/self/fd/" + std::to_string(fd);
    // In the child, test exits with 1 when the descriptor's entry does not exist, so 1 means it
    // was not inherited.
    EXPECT_EQ(run({"sh", "-c", probe.c_str()}), 1);
    EXPECT_EQ(run({"sh", "-c", "test -e /proc/self/fd/1 && test -e /proc/self/fd/2"}), 0);
    close(fd);
}

TEST(SpawnOsTest, AChildNotWaitedForRunsAndIsReaped) {
    char pattern[] = "/tmp/orvanel-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string marker = std::string(pattern) + "/done";
    const std::string script = "sleep 0.2; echo x > " + marker;
    // No child may exist beforehand, or the later wait for none to be left would depend on a
    // foreign process.
    ASSERT_FALSE(anyChildLeft());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run({"sh", "-c", script.c_str()}, false), 0);
    // The script sleeps for 200 milliseconds, so returning within 150 shows that the call did not
    // wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_TRUE(eventually([&] { return fs::exists(marker); }));
    EXPECT_TRUE(eventually([] { return !anyChildLeft(); }));
    // A failed start is reported even when the caller does not wait for the program to end.
    EXPECT_EQ(run({"orvanel-no-such-program"}, false), -1);
    fs::remove_all(pattern);
}

}  // namespace

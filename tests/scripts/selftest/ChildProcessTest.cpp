/*
 * Exercises runChild with real shell commands: captured output, exit codes, signals, both limits,
 * failed starts and cleanup. The shell helper builds the requests, and noChildLeft checks after
 * many of the runs that the child was reaped. The limit tests use commands that would run far
 * longer than the limit, so a limit that did not work would show.
 */
#include "tests/scripts/driver/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Orvanel;

namespace {

ChildRequest shell(const std::string &command, double timeout = 10) {
    ChildRequest request;
    request.argv = {"/bin/sh", "-c", command};
    request.timeoutSeconds = timeout;
    return request;
}

// True when no child of this process is left unreaped.
bool noChildLeft() {
    // With WNOHANG, waitpid returns 0 for a child still running and a pid for one that had ended
    // unreaped; only ECHILD means there is none.
    return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

} // namespace

TEST(ChildProcess, CapturesBothStreamsAndTheExitCode) {
    ChildResult r = runChild(shell("printf 'a\\nb'; printf 'e\\n' >&2; exit 42"));
    EXPECT_EQ(r.end, ChildResult::End::Exited);
    EXPECT_EQ(r.code, 42);
    EXPECT_EQ(r.out, "a\nb");
    EXPECT_EQ(r.err, "e\n");
    EXPECT_TRUE(noChildLeft());
}

// Shells use 127 for a command not found, yet here it must come back as an ordinary exit, not as a
// failed start.
TEST(ChildProcess, ExitCodesKeepEightBits) {
    for (int code : {0, 1, 127, 255}) {
        ChildResult r = runChild(shell("exit " + std::to_string(code)));
        EXPECT_EQ(r.end, ChildResult::End::Exited);
        EXPECT_EQ(r.code, code);
    }
}

TEST(ChildProcess, RunsInTheDirectoryWithNullInputAndDefaultSignals) {
    // The caller ignores SIGPIPE; the child must not inherit that.
    struct sigaction old;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    // Our stdin is a pipe nobody closes: a child reading it would hang.
    int savedStdin = dup(0);
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    // held[1] stays open in this process, so reading this stdin would never reach its end; the
    // "cat" in the command returns only if the child got another input.
    dup2(held[0], 0);
    ChildRequest request = shell("pwd; cat; grep SigIgn /proc/self/status", 5);
    request.directory = "/tmp";
    ChildResult r = runChild(request);
    // Stdin and the SIGPIPE handling are put back before the assertions on the result, because a
    // failing ASSERT leaves the function at once.
    dup2(savedStdin, 0);
    close(savedStdin), close(held[0]), close(held[1]);
    sigaction(SIGPIPE, &old, nullptr);
    ASSERT_EQ(r.end, ChildResult::End::Exited);
    EXPECT_EQ(r.out.substr(0, 5), "/tmp\n");
    // SigIgn of grep itself: SIGPIPE (bit 13) must be clear.
    size_t at = r.out.find("SigIgn:");
    ASSERT_NE(at, std::string::npos);
    // Skips the 7 characters of "SigIgn:" and reads the hexadecimal mask. Signal n has bit n - 1
    // counted from 0, so SIGPIPE, 13, is 0x1000.
    unsigned long long ignored = std::strtoull(r.out.c_str() + at + 7, nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

TEST(ChildProcess, ReportsSignals) {
    ChildResult r = runChild(shell("kill -SEGV $$"));
    EXPECT_EQ(r.end, ChildResult::End::Signalled);
    EXPECT_EQ(r.code, SIGSEGV);
}

TEST(ChildProcess, KillsAtTheTimeLimitWithGrandchildrenHoldingThePipes) {
    auto start = std::chrono::steady_clock::now();
    // The background sleep keeps stdout open after the shell is gone.
    ChildRequest request = shell("echo started; sleep 30 & sleep 30", 0.5);
    ChildResult r = runChild(request);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.end, ChildResult::End::TimedOut);
    EXPECT_EQ(r.out, "started\n");
    // Far below the 30 seconds of the sleeps, so the run cannot have waited for them to close the
    // pipes.
    EXPECT_LT(took, 5.0);
    EXPECT_EQ(describeEnd(r, request), "timed out after 0.5 s (killed)");
    EXPECT_TRUE(noChildLeft());
}

TEST(ChildProcess, TimesOutAChildThatClosedItsPipes) {
    // Both streams end at once while the shell lives on, so the end of output must not be taken
    // for the end of the child, and the time limit must still hold.
    ChildResult r = runChild(shell("exec >&- 2>&-; sleep 30", 0.5));
    EXPECT_EQ(r.end, ChildResult::End::TimedOut);
    EXPECT_TRUE(noChildLeft());
}

TEST(ChildProcess, StopsARunawayWriter) {
    ChildRequest request = shell("yes", 30);
    request.maxOutputBytes = 100000;
    ChildResult r = runChild(request);
    EXPECT_EQ(r.end, ChildResult::End::OutputLimit);
    // The output read so far is kept, including what went past the limit.
    EXPECT_GT(r.out.size(), 100000u);
    EXPECT_EQ(describeEnd(r, request), "wrote more than 100000 bytes to stdout (killed)");
    EXPECT_TRUE(noChildLeft());
}

TEST(ChildProcess, LargeOutputOnBothStreamsDoesNotDeadlock) {
    // More than a pipe buffer on each stream, written in turns.
    ChildResult r = runChild(shell("i=0; while [ $i -lt 2000 ]; do echo 0123456789012345678901234567890123456789; "
                                   "echo 0123456789012345678901234567890123456789 >&2; i=$((i+1)); done"));
    EXPECT_EQ(r.end, ChildResult::End::Exited);
    // 40 digits and a newline make 41 bytes, so each stream carries 82000. Draining one stream to
    // its end before the other would leave the child blocked on a full pipe.
    EXPECT_EQ(r.out.size(), 2000u * 41);
    EXPECT_EQ(r.err.size(), 2000u * 41);
}

TEST(ChildProcess, StartFailuresAreReported) {
    ChildRequest missing;
    missing.argv = {"/nonexistent/orvanel"};
    ChildResult r = runChild(missing);
    EXPECT_EQ(r.end, ChildResult::End::StartFailed);
    EXPECT_EQ(r.startError, "cannot run /nonexistent/orvanel: No such file or directory");

    ChildRequest badDirectory = shell("true");
    badDirectory.directory = "/nonexistent-dir";
    r = runChild(badDirectory);
    EXPECT_EQ(r.end, ChildResult::End::StartFailed);
    EXPECT_EQ(r.startError, "cannot change to directory /nonexistent-dir: No such file or directory");
    EXPECT_TRUE(noChildLeft());
}

TEST(ChildProcess, NoBackgroundProcessOutlivesTheRun) {
    // The sleep writes to /dev/null and so holds no pipe open: the run ends normally with the
    // shell, and "$!" tells which process must be gone as well.
    ChildResult r = runChild(shell("sleep 30 >/dev/null 2>&1 & echo $!"));
    ASSERT_EQ(r.end, ChildResult::End::Exited);
    pid_t stray = static_cast<pid_t>(std::atol(r.out.c_str()));
    ASSERT_GT(stray, 0);
    // The orphan is reaped by init once killed; give that a moment.
    bool gone = false;
    for (int i = 0; i < 200 && !gone; i++) {
        // Signal 0 only asks whether the process exists, and one killed but not yet reaped still
        // does. Hence up to 200 tries, 10 ms apart, about 2 seconds.
        gone = kill(stray, 0) != 0 && errno == ESRCH;
        if (!gone)
            usleep(10000);
    }
    EXPECT_TRUE(gone);
    if (!gone)
        kill(stray, SIGKILL);
}

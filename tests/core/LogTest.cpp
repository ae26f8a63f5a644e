/*
 * Runs each logging call with the process's stdout and stderr descriptors swapped for temporary
 * files and compares the bytes that arrive there with the expected text. Redirect makes the swap
 * for one scope and undoes it, and errorVia builds the va_list that errorv takes. The fatal case
 * needs a child process instead, because the call ends the process that makes it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Log.h"

using Orvanel::Log;

namespace {

// Points stdout and stderr at temporary files for the scope (optionally one
// file for both). The files are read through their descriptors, never through
// the C streams, so only what Log itself flushed is seen.
class Redirect {
public:
    explicit Redirect(bool shared = false) {
        // Text still buffered from before the swap would otherwise be flushed into the temporary
        // files and counted as log output.
        std::fflush(stdout);
        std::fflush(stderr);
        for (int i = 0; i < 2; i++) {
            int fd = i == 0 ? STDOUT_FILENO : STDERR_FILENO;
            saved[i] = dup(fd);
            if (i == 1 && shared) {
                // A dup shares the file offset with files[0], so writes through either stream land
                // one after the other instead of overwriting from offset 0.
                files[1] = dup(files[0]);
            } else {
                char name[] = "/tmp/orvanel-log-XXXXXX";
                files[i] = mkstemp(name);
                // The name can go at once: the file itself lives until its last descriptor is
                // closed.
                unlink(name);
            }
            dup2(files[i], fd);
        }
    }
    ~Redirect() {
        // Flushing has to come before the descriptors are restored, or leftover text would reach
        // the real streams.
        std::fflush(stdout);
        std::fflush(stderr);
        for (int i = 0; i < 2; i++) {
            dup2(saved[i], i == 0 ? STDOUT_FILENO : STDERR_FILENO);
            close(saved[i]);
            close(files[i]);
        }
    }
    std::string out() const { return read(files[0]); }
    std::string err() const { return read(files[1]); }

private:
    static std::string read(int fd) {
        std::string text;
        char buffer[4096];
        off_t at = 0;
        ssize_t got;
        // pread takes its own offset and leaves the shared one alone, so reading does not move
        // where the next write goes.
        while ((got = pread(fd, buffer, sizeof buffer, at)) > 0) {
            text.append(buffer, got);
            at += got;
        }
        return text;
    }
    int saved[2];
    int files[2];
};

void errorVia(const char *format, ...) __attribute__((format(printf, 1, 2)));
void errorVia(const char *format, ...) {
    va_list args;
    va_start(args, format);
    Log::errorv(format, args);
    va_end(args);
}

}  // namespace

// Each text must be in its file as soon as the call returns: no newline, no
// flush by the test.
TEST(Log, WritesTheFormattedTextToItsStreamAndFlushes) {
    struct Case {
        const char *name;
        void (*call)();
        bool toStdout;
        std::string text;
    } cases[] = {
        {"error", [] { Log::error("%d\n", 5); }, false, "5\n"},
        {"message", [] { Log::message("%s=%03d", "count", 7); }, true, "count=007"},
        {"warning", [] { Log::warning("Class::method(): %s %x", "bad", 255); }, false,
         "Class::method(): bad ff"},
        {"errorv", [] { errorVia("%.2f%%", 2.5); }, false, "2.50%"},
        {"long field", [] { Log::message("%5000d", 1); }, true, std::string(4999, ' ') + "1"},
        {"no arguments", [] { Log::error("plain"); }, false, "plain"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Redirect redirect;
        c.call();
        EXPECT_EQ(c.toStdout ? redirect.out() : redirect.err(), c.text);
        EXPECT_EQ(c.toStdout ? redirect.err() : redirect.out(), "");
    }
}

TEST(Log, CallsKeepTheirOrderAcrossStdoutAndStderr) {
    Redirect redirect(true);
    Log::message("1 ");
    Log::error("2 ");
    Log::message("3 ");
    Log::warning("4 ");
    errorVia("%d ", 5);
    Log::message("6");
    EXPECT_EQ(redirect.out(), "1 2 3 4 5 6");
}

TEST(LogDeathTest, FatalWritesItsMessageThenAborts) {
    // In this style the child runs the test binary anew up to this statement, rather than carrying
    // on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Log::fatal("fatal: %s %d", "code", 42), testing::KilledBySignal(SIGABRT), "^fatal: code 42$");
}

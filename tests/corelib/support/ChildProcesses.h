#pragma once
// Child processes for tests that talk to other programs: each child is
// started with its standard streams on files or a pipe, every wait for it is
// bounded, and each one is ended by its own process id and reaped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace ChildProcessesTest {

// A running child; its destructor ends it if nobody waited for it.
class Child {
public:
    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() { stop(); }

    // Runs the program found on PATH with stdout and stderr on the files;
    // stdin is a pipe (keep it open with keepInput) or empty.
    bool spawn(const std::vector<std::string> &words, const std::string &out, const std::string &err,
               bool keepInput = false) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char *> argv;
        for (const std::string &word : words) argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[0]);
        if (failed) pid = -1;
        if (failed || !keepInput) {
            close(pipeEnds[1]);
        } else {
            input = pipeEnds[1];
        }
        return pid > 0;
    }

    // Runs body in a forked copy of this process with stdout and stderr on
    // the files; its result is the exit code. The copy starts with the
    // default action for SIGPIPE, as a program of its own would.
    bool fork(const std::function<int()> &body, const std::string &out, const std::string &err) {
        fflush(stdout);
        fflush(stderr);
        pid = ::fork();
        if (pid != 0) return pid > 0;
        signal(SIGPIPE, SIG_DFL);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFd < 0 || errFd < 0) _exit(126);
        dup2(outFd, 1);
        dup2(errFd, 2);
        const int code = body();
        fflush(stdout);
        fflush(stderr);
        _exit(code);
    }

    // Writes to the child's stdin; false once it is gone.
    bool write(const std::string &text) {
        return input >= 0 && ::write(input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    void closeInput() {
        if (input >= 0) close(input);
        input = -1;
    }

    // The exit code, or -1 when the child is still running after limitMs
    // (it keeps running) or ended by a signal.
    int wait(int limitMs) {
        if (pid <= 0) return status;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            int raw = 0;
            const pid_t done = waitpid(pid, &raw, WNOHANG);
            if (done != 0) {
                status = done == pid && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                pid = -1;
                return status;
            }
            if (std::chrono::steady_clock::now() >= end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Asks the child to end, then forces it after two seconds; reaps it.
    void stop() {
        closeInput();
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        if (wait(2000) == -1 && pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    bool running() const { return pid > 0; }

private:
    pid_t pid = -1;
    int input = -1;
    int status = -1;
};

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace ChildProcessesTest
